/*
 * Finds the picture file an IMAGE names, decodes it to RGBA and reduces it to a grid of palette
 * colours. PictureBeside turns the name into a canonical path, ReadPicture loads that file whole
 * and picks a decoder by its leading bytes, and Resample works on the decoded pixels alone. They
 * share no state, but ReadPicture needs a path whose last part is no link, as PictureBeside
 * returns. Failure shows as an empty path, as false with an emptied Raster, or as a grid without
 * cells.
 */
#include "tools/dxf/raster.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <filesystem>

namespace dxf {

namespace {

namespace fs = std::filesystem;

// Compares whole path components, so with root /a/b the path /a/bc is outside and /a/b/c inside.
// Both paths must be canonical, because a ".." left in one would pass as an ordinary component.
bool Inside(const fs::path& root, const fs::path& p) {
  auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
  return r == root.end();
}

// The whole file, opened without following a last link (the path is
// canonical already) nor waiting on a pipe, when it is a regular file of a
// size a picture may have.
bool ReadWhole(const std::string& path, std::vector<unsigned char>& out) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Type and size come from the open descriptor, so they describe the file being read even if its
  // name is replaced meanwhile.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            static_cast<std::uint64_t>(st.st_size) <= kMostPictureBytes;
  if (ok) {
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (ok && done < out.size()) {
      // A read may return less than asked, hence the loop; 0 before the buffer is full means the
      // file shrank, and that fails.
      ssize_t n = read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
  }
  close(fd);
  return ok;
}

bool ReadPng(const std::vector<unsigned char>& data, Raster& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
  image.format = PNG_FORMAT_RGBA;
  // Widened before multiplying: 65536 by 65537 would wrap to 65536 in 32 bits and pass the limit,
  // which must hold before the buffer is sized.
  const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
  if (pixels == 0 || pixels > kMostPicturePixels) {
    png_image_free(&image);
    return false;
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, as Resample expects them.
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

// libjpeg reports a damaged file by calling its error handler, which must
// not return: it jumps back to the decoder's start, which gives up.
struct JpegError {
  // Must stay the first member: JpegFailed casts the library's pointer to it back to the whole
  // JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf back;
};
[[noreturn]] void JpegFailed(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}
void JpegQuiet(j_common_ptr) {}

// Nothing with a destructor lives between the jump and its target: the
// pixels are the caller's.
bool ReadJpeg(const std::vector<unsigned char>& data, Raster& out, int leastSide) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFailed;
  error.manager.output_message = JpegQuiet;
  // Set before the decompressor is created, since creation can already report an error; the zeroed
  // info lets the destroy call work at that point too.
  if (setjmp(error.back) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_RGBA;
  info.scale_num = 8;
  info.scale_denom = 8;
  // Tries an eighth, a quarter and a half in turn. For 4000 by 3000 and a least side of 700, an
  // eighth gives 500 by 375, too small; a quarter gives 1000 by 750 and is taken.
  for (unsigned num : {1u, 2u, 4u}) {
    const unsigned least = static_cast<unsigned>(leastSide);
    if (leastSide > 0 && info.image_width * num / 8 >= least &&
        info.image_height * num / 8 >= least) {
      info.scale_num = num;
      break;
    }
  }
  jpeg_calc_output_dimensions(&info);
  const std::uint64_t pixels = std::uint64_t{info.output_width} * info.output_height;
  if (pixels == 0 || pixels > kMostPicturePixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.rgba.resize(static_cast<size_t>(pixels) * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgba.data() + std::size_t{info.output_scanline} * info.output_width * 4;
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
  }
  bool whole = info.output_scanline == info.output_height;
  // Finishing before the last scanline is itself an error to libjpeg, so an incomplete picture is
  // only destroyed.
  if (whole) jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return whole;
}

}  // namespace

std::string PictureBeside(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty()) return {};
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return {};
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  // A drive letter counts as absolute too: for C:\pics\a.png only a.png in the folder is tried,
  // while img/a.png is tried as it stands and then as a.png.
  const bool absolute = path.front() == '/' || (path.size() > 1 && path[1] == ':');
  const size_t slash = path.find_last_of('/');
  const std::string bare = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<fs::path> candidates;
  if (!absolute) candidates.push_back(root / path);
  if (!bare.empty() && bare != "." && bare != ".." && bare != path) {
    candidates.push_back(root / bare);
  }
  for (const fs::path& candidate : candidates) {
    // Resolving comes before the containment test, so a name with ".." or a link is judged by
    // where it ends; a missing file fails here.
    const fs::path real = fs::canonical(candidate, ec);
    if (ec || !Inside(root, real) || !fs::is_regular_file(real, ec)) continue;
    return real.string();
  }
  return {};
}

bool ReadPicture(const std::string& path, Raster& out, int leastSide) {
  out = Raster{};
  std::vector<unsigned char> data;
  if (!ReadWhole(path, data)) return false;
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  bool ok = false;
  if (data.size() >= 8 && std::equal(kPng, kPng + 8, data.begin())) {
    ok = ReadPng(data, out);
  } else if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    ok = ReadJpeg(data, out, leastSide);
  }
  // A decoder may have set the size and some pixels before it failed.
  if (!ok) out = Raster{};
  return ok;
}

PictureCells Resample(const Raster& picture, long mostCells, int mostColours) {
  PictureCells out;
  const long w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0 || mostCells <= 0 || mostColours <= 0 ||
      picture.rgba.size() != static_cast<size_t>(w * h * 4)) {
    return out;
  }
  // Square blocks of `step` pixels on a side.
  long step = 1;
  while (((w + step - 1) / step) * ((h + step - 1) / step) > mostCells) ++step;
  // Rounded up, so the last column and row may cover fewer pixels: 10 by 6 pixels with at most 8
  // cells take step 3 and make 4 by 2 cells.
  out.columns = static_cast<int>((w + step - 1) / step);
  out.rows = static_cast<int>((h + step - 1) / step);
  const size_t n = static_cast<size_t>(out.columns) * out.rows;
  // Sums of the pixels' colours weighted by their alpha, and of alpha.
  std::vector<std::uint64_t> sum(n * 4, 0);
  std::vector<std::uint32_t> count(n, 0);
  for (long y = 0; y < h; ++y) {
    const std::uint8_t* px = picture.rgba.data() + static_cast<size_t>(y) * w * 4;
    const size_t row = static_cast<size_t>(y / step) * out.columns;
    for (long x = 0; x < w; ++x, px += 4) {
      // Weighting by alpha keeps the hidden colour of transparent pixels from tinting the cell.
      std::uint64_t* s = &sum[(row + x / step) * 4];
      s[0] += std::uint64_t{px[0]} * px[3];
      s[1] += std::uint64_t{px[1]} * px[3];
      s[2] += std::uint64_t{px[2]} * px[3];
      s[3] += px[3];
      ++count[row + x / step];
    }
  }
  std::vector<Rgb> colour(n);
  std::vector<bool> shown(n, false);
  constexpr int kBins = 32 * 32 * 32;
  std::vector<long> binCount(kBins, 0);
  std::vector<std::uint64_t> binSum(kBins * 3, 0);
  // Keeps the top five bits of each component: (200, 100, 50) becomes 25, 12, 6 and bin 25990.
  auto bin = [](Rgb c) { return (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3); };
  for (size_t i = 0; i < n; ++i) {
    const std::uint64_t* s = &sum[i * 4];
    // Mostly transparent cells show what lies under them.
    if (count[i] == 0 || s[3] * 2 < std::uint64_t{count[i]} * 255) continue;
    shown[i] = true;
    // The test above leaves s[3] above zero, so the division is defined; adding half the divisor
    // rounds to the nearest.
    colour[i] = Rgb{static_cast<std::uint8_t>((s[0] + s[3] / 2) / s[3]),
                    static_cast<std::uint8_t>((s[1] + s[3] / 2) / s[3]),
                    static_cast<std::uint8_t>((s[2] + s[3] / 2) / s[3])};
    const int b = bin(colour[i]);
    ++binCount[b];
    binSum[b * 3] += colour[i].r;
    binSum[b * 3 + 1] += colour[i].g;
    binSum[b * 3 + 2] += colour[i].b;
  }
  std::vector<int> used;
  for (int b = 0; b < kBins; ++b) {
    if (binCount[b] > 0) used.push_back(b);
  }
  // Stable, so bins with equal counts stay in ascending order and the palette is the same on each
  // run.
  std::stable_sort(used.begin(), used.end(),
                   [&](int a, int b) { return binCount[a] > binCount[b]; });
  if (used.size() > static_cast<size_t>(mostColours)) used.resize(mostColours);
  std::vector<int> index(kBins, -1);
  for (int b : used) {
    index[b] = static_cast<int>(out.palette.size());
    const long c = binCount[b];
    out.palette.push_back(Rgb{static_cast<std::uint8_t>((binSum[b * 3] + c / 2) / c),
                              static_cast<std::uint8_t>((binSum[b * 3 + 1] + c / 2) / c),
                              static_cast<std::uint8_t>((binSum[b * 3 + 2] + c / 2) / c)});
  }
  out.cells.assign(n, -1);
  for (size_t i = 0; i < n; ++i) {
    if (!shown[i]) continue;
    // A reference, so the nearest colour found for one cell is kept for its whole bin; later cells
    // of that bin skip the search. The palette holds a colour whenever a cell is shown.
    int& k = index[bin(colour[i])];
    if (k < 0) {
      // A bin left out of the palette takes its nearest colour, once.
      long best = -1;
      for (size_t p = 0; p < out.palette.size(); ++p) {
        const Rgb q = out.palette[p];
        const long dr = q.r - colour[i].r, dg = q.g - colour[i].g, db = q.b - colour[i].b;
        const long d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
        if (best < 0 || d < best) {
          best = d;
          k = static_cast<int>(p);
        }
      }
    }
    out.cells[i] = k;
  }
  return out;
}

}  // namespace dxf
