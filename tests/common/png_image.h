// Reading the PNG pictures that hosts and tools write, to look at pixels.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vorerar::testing {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // top row first
  Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool Holds(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Reads an 8-bit RGB or RGBA PNG; false for anything else or a damaged file.
inline bool ReadPng(const std::string& path, PngImage* image) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // Kept outside the part that libpng may leave by longjmp on a damaged file.
  std::vector<png_byte> row;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    const int channels = type == PNG_COLOR_TYPE_RGB ? 3 : type == PNG_COLOR_TYPE_RGBA ? 4 : 0;
    if (channels != 0 && png_get_bit_depth(png, info) == 8) {
      image->width = static_cast<int>(png_get_image_width(png, info));
      image->height = static_cast<int>(png_get_image_height(png, info));
      image->pixels.assign(static_cast<std::size_t>(image->width) * image->height, Rgb{});
      row.resize(static_cast<std::size_t>(image->width) * channels);
      for (int y = 0; y < image->height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < image->width; ++x) {
          const png_byte* p = &row[static_cast<std::size_t>(x) * channels];
          image->pixels[static_cast<std::size_t>(y) * image->width + x] = Rgb{p[0], p[1], p[2]};
        }
      }
      ok = true;
    }
  }
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  std::fclose(file);
  return ok;
}

}  // namespace vorerar::testing
