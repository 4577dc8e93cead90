// Writing a picture as a PNG file: all of it or nothing. The file is written
// beside its target under a passing name and renamed over it when complete,
// so a failure leaves whatever was at the path as it was.
#pragma once

#include <string>

#include "tools/vorerar/scene.h"

namespace vorerar::cli {

// Throws CommandError (kFileFailed) when the file cannot be written.
void WritePicture(const std::string& path, const Frame& frame);

}  // namespace vorerar::cli
