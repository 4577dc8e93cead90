#include "persist/scenefile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win/winbase.h"

namespace vorerar {

namespace {

// Closes a file or mapping handle at the end of a scope.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    Close();
    h_ = other.h_;
    other.h_ = nullptr;
    return *this;
  }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  bool Close() {
    bool closed = h_ == nullptr || CloseHandle(h_) != 0;
    h_ = nullptr;
    return closed;
  }

 private:
  HANDLE h_;
};

// Unmaps a filter's current view at the end of a scope, also when a
// section throws.
class ScopedView {
 public:
  explicit ScopedView(zimShowSerializeFilter& f) : f_(f) {}
  ~ScopedView() { f_.UnmapView(); }
  ScopedView(const ScopedView&) = delete;
  ScopedView& operator=(const ScopedView&) = delete;

 private:
  zimShowSerializeFilter& f_;
};

// The folder part of a path, with its separator ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A new file beside `path`, in the same folder so that the rename over the
// target stays on one file system and never copies. Removed again unless it
// was moved over its target.
class SiblingFile {
 public:
  explicit SiblingFile(const std::string& path) {
    const std::string folder = FolderOf(path);
    // The name carries the process and a count of its attempts, so that
    // saves of other processes and files left by a save that was killed
    // are passed over; any other failure means the folder takes no new
    // file.
    static unsigned next = 0;
    const std::string stem = folder + "~vorerar" + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 1000; ++attempt) {
      std::string name = stem + std::to_string(next++) + ".tmp";
      HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        name_ = std::move(name);
        handle_ = h;
        return;
      }
      error_ = GetLastError();
      if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS) return;
    }
  }
  ~SiblingFile() {
    CloseFile();
    if (!name_.empty()) DeleteFileA(name_.c_str());
  }
  SiblingFile(const SiblingFile&) = delete;
  SiblingFile& operator=(const SiblingFile&) = delete;

  HANDLE handle() const { return handle_; }
  // Why there is no file.
  DWORD error() const { return error_ != ERROR_SUCCESS ? error_ : ERROR_FILE_EXISTS; }
  bool CloseFile() {
    bool closed = handle_ == nullptr || CloseHandle(handle_) != 0;
    handle_ = nullptr;
    return closed;
  }
  // Puts the file in the place of `target` in one step: over an existing
  // file it keeps that file's permissions and owner; the folder's entry is
  // on the disk on return. From then on the file is the target's.
  bool MoveOver(const std::string& target, bool replacing) {
    if (name_.empty() || !CloseFile()) return false;
    const BOOL moved = replacing ? ReplaceFileA(target.c_str(), name_.c_str(), nullptr,
                                                REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)
                                 : MoveFileExA(name_.c_str(), target.c_str(),
                                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (moved == 0) return false;
    name_.clear();
    return true;
  }

 private:
  std::string name_;
  HANDLE handle_ = nullptr;
  DWORD error_ = ERROR_SUCCESS;
};

// What a save finds at its path. Only a regular file that the process may
// write is replaced; anything else (a folder, a device, a pipe, a file
// nobody may write) is refused, never removed.
struct SaveTarget {
  DWORD error = ERROR_SUCCESS;  // why it cannot be saved to
  bool exists = false;
  std::string path;            // the file itself: symbolic links resolved
  ScopedHandle file{nullptr};  // open for reading and writing when it exists
  DWORD links = 0;
};

void FindTarget(const char* path, SaveTarget& t) {
  t.path = path;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = GetLastError();
    // Nothing there yet: a new file (a missing folder fails later).
    if (e != ERROR_FILE_NOT_FOUND) t.error = e;
    return;
  }
  // Checked before the file is opened: opening a device may do something.
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0 ||
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    t.error = ERROR_ACCESS_DENIED;
    return;
  }
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    t.error = GetLastError();
    return;
  }
  t.file = ScopedHandle(h);
  t.exists = true;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h, &info) == 0) {
    t.error = GetLastError();
    return;
  }
  // What was opened is what counts, should the name have changed since.
  if ((info.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY)) != 0) {
    t.error = ERROR_ACCESS_DENIED;
    return;
  }
  t.links = info.nNumberOfLinks;
  char resolved[4096];
  const DWORD n = GetFinalPathNameByHandleA(h, resolved, sizeof resolved, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= sizeof resolved) {
    t.error = n == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    return;
  }
  t.path.assign(resolved, n);
}

// Writes the file of `length` bytes into `file` through mapped windows.
// ERROR_SUCCESS when every byte counted was written to the file (the caller
// flushes it to the disk), else the reason.
DWORD WriteMapped(HANDLE file, std::uint64_t length, DWORD windowSize,
                  const unsigned char* thumbnail, const SceneSection& section,
                  ProgressReport::Function progress) {
  ProgressReport report(progress, length);
  // The mapping sets the file's length and allocates it on the disk, so a
  // full disk fails here and never in the middle of the writing.
  ScopedHandle mapping(
      CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(length), nullptr));
  if (!mapping) return GetLastError();
  const std::uint64_t first = std::min<std::uint64_t>(windowSize, length);
  void* view = MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(first));
  if (view == nullptr) return GetLastError();
  zimShowSerializeFilter f(0, view, static_cast<DWORD>(length),
                           length > windowSize ? mapping.get() : nullptr, windowSize);
  {
    ScopedView unmap(f);
    f.ReportProgress(&report);
    SerializeSceneFile(f, thumbnail, section);
    // A window that could not be had leaves items unwritten: the writing
    // then ends short of the counted length.
    const bool whole = std::uint64_t{f.windowOffset} + f.position == length && f.view != nullptr;
    const DWORD e = GetLastError();
    if (!whole) return e != ERROR_SUCCESS ? e : ERROR_WRITE_FAULT;
    // The last view: flushed and unmapped, and whether its bytes went.
    if (!f.UnmapView()) return GetLastError();
  }
  return mapping.Close() ? ERROR_SUCCESS : GetLastError();
}

// Writes the file over the target's own bytes, for a target the usual way
// cannot replace: one with other hard links (which must keep seeing it), or
// in a folder that takes no new file. A longer file grows first, so that a
// full disk fails before a byte changes; a shorter one is cut at its end.
DWORD WriteInPlace(HANDLE file, std::uint64_t length, DWORD windowSize,
                   const unsigned char* thumbnail, const SceneSection& section,
                   ProgressReport::Function progress) {
  if (const DWORD e = WriteMapped(file, length, windowSize, thumbnail, section, progress);
      e != ERROR_SUCCESS) {
    return e;
  }
  LONG high = 0;
  if (SetFilePointer(file, static_cast<LONG>(length), &high, FILE_BEGIN) ==
          INVALID_SET_FILE_POINTER &&
      GetLastError() != ERROR_SUCCESS) {
    return GetLastError();
  }
  if (SetEndOfFile(file) == 0 || FlushFileBuffers(file) == 0) return GetLastError();
  return ERROR_SUCCESS;
}

}  // namespace

void SerializeSceneFile(zimShowSerializeFilter& f, const unsigned char* thumbnail,
                        const SceneSection& section) {
  if (f.IsLoading()) {
    f.Read4(&f.version);
    f.Skip(kThumbnailBytes);
  } else {
    LONG version = kSceneFileVersion;
    f.Item(version);
    std::vector<unsigned char> zeros;
    if (thumbnail == nullptr) zeros.resize(kThumbnailBytes);
    f.Transfer(const_cast<unsigned char*>(thumbnail != nullptr ? thumbnail : zeros.data()),
               kThumbnailBytes);
  }
  if (section) section(f);
}

namespace {

DWORD Store(const char* path, const unsigned char* thumbnail, const SceneSection& section,
            DWORD windowSize, ProgressReport::Function progress) {
  if (path == nullptr || path[0] == '\0') return ERROR_PATH_NOT_FOUND;
  if (windowSize == 0) return ERROR_INVALID_PARAMETER;
  zimShowSerializeFileSize count(0, windowSize);
  SerializeSceneFile(count, thumbnail, section);
  const std::uint64_t length = std::uint64_t{count.windowOffset} + count.position;
  if (length == 0 || length > 0xFFFFFFFFull) return ERROR_FILE_TOO_LARGE;

  SaveTarget target;
  FindTarget(path, target);
  if (target.error != ERROR_SUCCESS) return target.error;
  // A file with other names is written where it is, so that every name
  // sees the new scene.
  if (target.exists && target.links > 1) {
    return WriteInPlace(target.file.get(), length, windowSize, thumbnail, section, progress);
  }
  SiblingFile file(target.path);
  if (file.handle() == nullptr) {
    // A folder that takes no new file, with a target that can be written.
    if (target.exists && file.error() == ERROR_ACCESS_DENIED) {
      return WriteInPlace(target.file.get(), length, windowSize, thumbnail, section, progress);
    }
    return file.error();
  }
  if (const DWORD e = WriteMapped(file.handle(), length, windowSize, thumbnail, section, progress);
      e != ERROR_SUCCESS) {
    return e;
  }
  if (FlushFileBuffers(file.handle()) == 0) return GetLastError();
  target.file.Close();
  return file.MoveOver(target.path, target.exists) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace

bool StoreSceneFile(const char* path, const unsigned char* thumbnail, const SceneSection& section,
                    DWORD windowSize, ProgressReport::Function progress) {
  const DWORD error = Store(path, thumbnail, section, windowSize, progress);
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

namespace {

// The checks that can be made before anything is cleared: the file still
// holds the `size` bytes it had when it was opened (at least the version and
// the thumbnail), and its version is one this library reads. ERROR_SUCCESS,
// ERROR_BAD_FORMAT, ERROR_HANDLE_EOF for a file that shrank, or the reason a
// read failed. `version` receives the file's first 4 bytes.
DWORD CheckHeader(HANDLE file, DWORD size, LONG& version) {
  OVERLAPPED start{};
  DWORD got = 0;
  if (ReadFile(file, &version, sizeof version, &got, &start) == 0) return GetLastError();
  if (got != sizeof version) return ERROR_HANDLE_EOF;
  DWORD high = 0;
  const DWORD now = GetFileSize(file, &high);
  if (high == 0 && now < size) return ERROR_HANDLE_EOF;
  return IsKnownSceneVersion(version) ? ERROR_SUCCESS : ERROR_BAD_FORMAT;
}

DWORD LoadFromFile(const char* path, const SceneSection& section, DWORD windowSize,
                   ProgressReport::Function progress, LoadReport* loadReport) {
  if (path == nullptr || path[0] == '\0') return ERROR_PATH_NOT_FOUND;
  if (windowSize == 0) return ERROR_INVALID_PARAMETER;
  ScopedHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  DWORD high = 0;
  const DWORD size = GetFileSize(file.get(), &high);
  if (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return GetLastError();
  // Scene files hold their length in 32 bits.
  if (high != 0) return ERROR_FILE_TOO_LARGE;
  if (size < kSceneHeaderBytes) return ERROR_BAD_FORMAT;
  ProgressReport report(progress, size);
  LONG version = 0;
  if (const DWORD e = CheckHeader(file.get(), size, version); e != ERROR_SUCCESS) return e;
  // The filter reads the file itself, each byte once: into the room of the
  // lists it loads, or through its buffer for small items.
  zimShowSerializeFilter f(zimShowSerializeFilter::FileSource{file.get(), size}, windowSize);
  f.Prime(&version, sizeof version);
  f.ReportProgress(&report);
  SerializeSceneFile(f, nullptr, section);
  if (loadReport != nullptr) *loadReport = f.Report();
  // A read that could not be had ends the file there for the filter: the
  // file was cut short (or shrank while it was read).
  return f.EndedShort() ? ERROR_HANDLE_EOF : ERROR_SUCCESS;
}

}  // namespace

bool IsKnownSceneVersion(LONG version) { return version >= 1 && version <= kSceneFileVersion; }

LoadResult LoadSceneFile(const char* path, const SceneSection& section, DWORD windowSize,
                         ProgressReport::Function progress, LoadReport* report) {
  bool ran = false;
  const SceneSection noting = [&](zimShowSerializeFilter& f) {
    ran = true;
    if (section) section(f);
  };
  const DWORD error = LoadFromFile(path, noting, windowSize, progress, report);
  SetLastError(error);
  if (error == ERROR_SUCCESS) return LoadResult::kWhole;
  return ran ? LoadResult::kShort : LoadResult::kNotLoaded;
}

std::string ThumbnailFileName(const char* path) {
  if (path == nullptr) return {};
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return {};
  return std::string(path, static_cast<std::size_t>(dot - path)) + ".kx";
}

namespace {

DWORD ReadThumbnail(const char* path, unsigned char* buffer) {
  if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
  const std::string name = ThumbnailFileName(path);
  if (name.empty()) return ERROR_PATH_NOT_FOUND;
  ScopedHandle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  DWORD high = 0;
  const DWORD size = GetFileSize(file.get(), &high);
  if (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return GetLastError();
  if (high == 0 && size < kSceneHeaderBytes) return ERROR_BAD_FORMAT;
  ScopedHandle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return GetLastError();
  const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, kSceneHeaderBytes);
  if (view == nullptr) return GetLastError();
  std::memcpy(buffer, static_cast<const unsigned char*>(view) + 4, kThumbnailBytes);
  UnmapViewOfFile(view);
  return ERROR_SUCCESS;
}

}  // namespace

bool ReadSceneThumbnail(const char* path, unsigned char* buffer) {
  const DWORD error = ReadThumbnail(path, buffer);
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

}  // namespace vorerar
