#include "safefile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

// Windows has no links to follow, owners to keep or folders to flush here:
// the new content goes into a file of its own beside the target and replaces
// it in one step; a folder or a read-only file is refused and never touched.
std::string WriteFileSafely(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  if (path.empty()) return "no file name";
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a folder";
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return "is not a regular file";
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return "is read-only";
  }
  const std::size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  static unsigned attempt = 0;
  const std::string passing = folder + ".vorerar-" + std::to_string(GetCurrentProcessId()) + "-" +
                              std::to_string(++attempt) + ".tmp";
  std::FILE* file = std::fopen(passing.c_str(), "wb");
  if (file == nullptr) return std::strerror(errno);
  bool ok = write(file) && std::fflush(file) == 0;
  ok = std::fclose(file) == 0 && ok;
  if (ok && MoveFileExA(passing.c_str(), path.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return {};
  }
  DeleteFileA(passing.c_str());
  return ok ? "cannot replace the file" : "the content could not be written";
}

#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Flushes the folder's entries to the disk; a folder that cannot be opened
// for that (some file systems) is left as it is.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes through the stream of `fd` (which it takes over), flushed to the
// disk; in place, the file is cut where the content ends.
std::string WriteThrough(int fd, const std::function<bool(std::FILE*)>& write, bool inPlace) {
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int e = errno;
    ::close(fd);
    return Reason(e);
  }
  errno = 0;
  bool ok = write(file) && std::fflush(file) == 0;
  if (ok && inPlace) {
    const off_t end = ::ftello(file);
    ok = end >= 0 && ::ftruncate(fd, end) == 0;
  }
  ok = ok && ::fsync(fd) == 0;
  int e = errno;
  // Closing writes what the stream still holds: a full disk may show here.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok) return {};
  return e != 0 ? Reason(e) : "the content could not be written";
}

}  // namespace

std::string WriteFileSafely(const std::string& path, const std::function<bool(std::FILE*)>& write) {
  if (path.empty()) return "no file name";
  std::string target = path;
  struct stat st {};
  bool exists = false;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0) {
    if (::stat(path.c_str(), &st) != 0) return "is a symbolic link that names no file";
    exists = true;
    if (S_ISLNK(link.st_mode)) {
      char* resolved = ::realpath(path.c_str(), nullptr);
      if (resolved == nullptr) return Reason(errno);
      target = resolved;
      std::free(resolved);
    }
    // Checked before anything is opened: opening a device may do something.
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    if ((st.st_mode & 0222) == 0) return "is read-only";
    if (::access(target.c_str(), W_OK) != 0) return Reason(errno);
  } else if (errno != ENOENT) {
    return Reason(errno);
  }

  auto inPlace = [&]() -> std::string {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return Reason(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return "is not a regular file";
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return WriteThrough(fd, write, true);
  };
  // Every name of a file with other hard links must see the new content.
  if (exists && st.st_nlink > 1) return inPlace();

  const std::string folder = FolderOf(target);
  std::string passing = folder + ".vorerar-" + std::to_string(::getpid()) + "-XXXXXX";
  const int fd = ::mkstemp(passing.data());
  if (fd < 0) {
    const int e = errno;
    if (exists && (e == EACCES || e == EPERM || e == EROFS)) return inPlace();
    return Reason(e);
  }
  // The old file's owner (where the process may) and permissions, or those
  // a new file would get.
  mode_t mode = 0;
  if (exists) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) {
      const int e = errno;
      ::close(fd);
      ::unlink(passing.c_str());
      return Reason(e);
    }
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(passing.c_str());
    return Reason(e);
  }
  std::string written = WriteThrough(fd, write, false);
  if (written.empty() && ::rename(passing.c_str(), target.c_str()) != 0) written = Reason(errno);
  if (!written.empty()) {
    ::unlink(passing.c_str());
    return written;
  }
  SyncFolder(folder);
  return {};
}
#endif
