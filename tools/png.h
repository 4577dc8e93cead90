// Writes 32-bit blue-green-red-x pixels as an RGB PNG file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The file at `path`, written by the rules of safefile.h: false, with
// whatever was there left alone, when it cannot be.
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              int pitchBytes);
// The PNG into an open file (standard output, or the safe writer's file),
// flushed, left open.
bool WritePngTo(std::FILE* file, const std::uint32_t* pixels, int width, int height,
                int pitchBytes);
