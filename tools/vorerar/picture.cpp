#include "tools/vorerar/picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/png.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vorerar::cli {

void WritePicture(const std::string& path, const Frame& frame) {
  if (frame.pixels == nullptr) throw CommandError(kFileFailed, "nothing was drawn");
#ifdef _WIN32
  const std::size_t slash = path.find_last_of("/\\");
#else
  const std::size_t slash = path.rfind('/');
#endif
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string passing = folder + ".vorerar-XXXXXX";
  const int fd = mkstemp(passing.data());
  if (fd < 0) throw CommandError(kFileFailed, "cannot write " + path + ": " + std::strerror(errno));
#ifndef _WIN32
  // The permissions a new file would get, not mkstemp's private ones.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
#endif
  close(fd);
  if (!WritePng(passing, frame.pixels, frame.width, frame.height, frame.pitch)) {
    unlink(passing.c_str());
    throw CommandError(kFileFailed, "cannot write " + path);
  }
#ifdef _WIN32
  // rename does not replace an existing file there.
  if (MoveFileExA(passing.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
    errno = EACCES;
#else
  if (std::rename(passing.c_str(), path.c_str()) != 0) {
#endif
    const int error = errno;
    unlink(passing.c_str());
    throw CommandError(kFileFailed, "cannot write " + path + ": " + std::strerror(error));
  }
}

}  // namespace vorerar::cli
