#include "tools/vorerar/picture.h"

#include <cctype>
#include <cstdio>

#include "tools/png.h"
#include "tools/safefile.h"

namespace vorerar::cli {

void WritePicture(const std::string& path, const Frame& frame) {
  if (frame.pixels == nullptr) throw CommandError(kFileFailed, "nothing was drawn");
  const std::string failed = WriteFileSafely(path, [&](std::FILE* file) {
    return WritePngTo(file, frame.pixels, frame.width, frame.height, frame.pitch);
  });
  if (!failed.empty()) throw CommandError(kFileFailed, "cannot write " + path + ": " + failed);
}

void WritePictureOrOutput(const std::string& path, const Frame& frame) {
  if (path != "-") return WritePicture(path, frame);
  if (frame.pixels == nullptr) throw CommandError(kFileFailed, "nothing was drawn");
  if (!WritePngTo(stdout, frame.pixels, frame.width, frame.height, frame.pitch)) {
    throw CommandError(kFileFailed, "cannot write the picture to standard output");
  }
}

std::string NotAPngName(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* other : {"jpg", "jpeg", "gif", "bmp", "tif", "tiff", "webp", "ppm", "pdf"}) {
    if (ext == other) {
      return path + ": pictures are written as PNG only; name it ." + std::string("png");
    }
  }
  return {};
}

}  // namespace vorerar::cli
