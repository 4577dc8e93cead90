// Writes 32-bit blue-green-red-x pixels as an RGB PNG file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              int pitchBytes);
// The same into an open file (standard output), flushed, left open.
bool WritePngTo(FILE* file, const std::uint32_t* pixels, int width, int height, int pitchBytes);
