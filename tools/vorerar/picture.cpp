#include "tools/vorerar/picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/png.h"

namespace vorerar::cli {

void WritePicture(const std::string& path, const Frame& frame) {
  if (frame.pixels == nullptr) throw CommandError(kFileFailed, "nothing was drawn");
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string passing = folder + ".vorerar-XXXXXX";
  const int fd = mkstemp(passing.data());
  if (fd < 0) throw CommandError(kFileFailed, "cannot write " + path + ": " + std::strerror(errno));
  // The permissions a new file would get, not mkstemp's private ones.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  if (!WritePng(passing, frame.pixels, frame.width, frame.height, frame.pitch)) {
    unlink(passing.c_str());
    throw CommandError(kFileFailed, "cannot write " + path);
  }
  if (std::rename(passing.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(passing.c_str());
    throw CommandError(kFileFailed, "cannot write " + path + ": " + std::strerror(error));
  }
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
