/*
 * Creates a uniquely named temporary file in the target's folder, has WritePng fill it by path,
 * then renames it; a failed write or rename removes it.
 */
#include "tools/vorerar/picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/png.h"

namespace vorerar::cli {

void WritePicture(const std::string& path, const Frame& frame) {
  if (frame.pixels == nullptr) throw CommandError(kFileFailed, "nothing was drawn");
  const std::size_t slash = path.rfind('/');
  // "out/a.png" gives "out/", and "a.png" gives an empty folder, the current one. Sharing the
  // folder lets rename replace the target directly.
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string passing = folder + ".vorerar-XXXXXX";
  const int fd = mkstemp(passing.data());
  if (fd < 0) throw CommandError(kFileFailed, "cannot write " + path + ": " + std::strerror(errno));
  // The permissions a new file would get, not mkstemp's private ones.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is restored at once; 022 gives 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  if (!WritePng(passing, frame.pixels, frame.width, frame.height, frame.pitch)) {
    unlink(passing.c_str());
    throw CommandError(kFileFailed, "cannot write " + path);
  }
  if (std::rename(passing.c_str(), path.c_str()) != 0) {
    // Saved first, because unlink may change errno.
    const int error = errno;
    unlink(passing.c_str());
    throw CommandError(kFileFailed, "cannot write " + path + ": " + std::strerror(error));
  }
}

}  // namespace vorerar::cli
