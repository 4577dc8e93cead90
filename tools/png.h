// Writes 32-bit blue-green-red-x pixels as an RGB PNG file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "safefile.h"

// The PNG into an open file (standard output, or the safe writer's file),
// flushed, left open. Each build has its own writer: libpng on Linux, a
// small one of uncompressed deflate blocks on Windows.
bool WritePngTo(std::FILE* file, const std::uint32_t* pixels, int width, int height,
                int pitchBytes);

// The file at `path`, written by the rules of safefile.h: false, with
// whatever was there left alone, when it cannot be.
inline bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
                     int pitchBytes) {
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  return WriteFileSafely(
             path,
             [&](std::FILE* file) { return WritePngTo(file, pixels, width, height, pitchBytes); })
      .empty();
}
