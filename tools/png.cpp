#include "png.h"

#include <png.h>

#include <cstdio>
#include <vector>

bool WritePngTo(std::FILE* file, const std::uint32_t* pixels, int width, int height,
                int pitchBytes) {
  if (file == nullptr || pixels == nullptr || width <= 0 || height <= 0) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Drawings are mostly flat areas and thin lines: the fastest zlib level
    // with the Sub filter packs them about as well as the defaults in a
    // fraction of the time, which is most of a one-shot render's cost.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* src =
          reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(pixels) +
                                                 static_cast<std::size_t>(y) * pitchBytes);
      for (int x = 0; x < width; ++x) {
        std::uint32_t p = src[x];
        row[3 * x] = static_cast<png_byte>((p >> 16) & 0xFF);
        row[3 * x + 1] = static_cast<png_byte>((p >> 8) & 0xFF);
        row[3 * x + 2] = static_cast<png_byte>(p & 0xFF);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  return ok && std::fflush(file) == 0 && std::ferror(file) == 0;
}
