// WritePng without libpng, for the Windows build (Debian has no MinGW build
// of libpng): an RGB PNG whose image data is zlib's "stored" form, deflate
// blocks without compression, so that no compressor is needed. The file is
// larger than libpng's (three bytes a pixel and a filter byte a row), and
// every PNG reader opens it.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "png.h"

namespace {

std::uint32_t Crc32(const unsigned char* data, std::size_t n, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::vector<std::uint32_t> t(256);
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBig32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(v >> shift));
}

void PutChunk(std::vector<unsigned char>& out, const char type[4],
              const std::vector<unsigned char>& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

bool WritePngTo(std::FILE* out, const std::uint32_t* pixels, int width, int height,
                int pitchBytes) {
  if (out == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
  // The filtered rows: filter type 0 (none), then red, green, blue.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3 + 1;
  std::vector<unsigned char> raw(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* src = reinterpret_cast<const std::uint32_t*>(
        reinterpret_cast<const unsigned char*>(pixels) + static_cast<std::size_t>(y) * pitchBytes);
    unsigned char* row = raw.data() + static_cast<std::size_t>(y) * rowBytes;
    row[0] = 0;
    for (int x = 0; x < width; ++x) {
      row[1 + 3 * x] = static_cast<unsigned char>(src[x] >> 16);
      row[2 + 3 * x] = static_cast<unsigned char>(src[x] >> 8);
      row[3 + 3 * x] = static_cast<unsigned char>(src[x]);
    }
  }
  // zlib stream: header, stored blocks of at most 65535 bytes, Adler-32.
  std::vector<unsigned char> z = {0x78, 0x01};
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521u;
    b = (b + a) % 65521u;
  }
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<unsigned char>(n));
    z.push_back(static_cast<unsigned char>(n >> 8));
    z.push_back(static_cast<unsigned char>(~n));
    z.push_back(static_cast<unsigned char>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    if (last) break;
  }
  PutBig32(z, (b << 16) | a);

  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  PutBig32(header, static_cast<std::uint32_t>(width));
  PutBig32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filters, no interlace
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", z);
  PutChunk(file, "IEND", {});

  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return written && std::fflush(out) == 0 && std::ferror(out) == 0;
}
