// Writing a picture as a PNG file: all of it or nothing, by the rules of
// tools/safefile.h (written beside its target and renamed over it, links,
// permissions and hard links kept, devices and read-only files refused), so
// a failure leaves whatever was at the path as it was.
#pragma once

#include <string>

#include "tools/vorerar/scene.h"

namespace vorerar::cli {

// Throws CommandError (kFileFailed) when the file cannot be written.
void WritePicture(const std::string& path, const Frame& frame);

// "-" is standard output; any other path is written as WritePicture does.
void WritePictureOrOutput(const std::string& path, const Frame& frame);

// Whether a picture's name promises a format other than PNG (OUT.jpg):
// the reason to refuse it, or nothing.
std::string NotAPngName(const std::string& path);

}  // namespace vorerar::cli
