#include "tools/vorerar/picture.h"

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

}  // namespace vorerar::cli
