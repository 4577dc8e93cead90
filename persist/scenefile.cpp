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

// A new file beside `path`, in the same folder so that the rename over the
// target stays on one file system and never copies. Removed again unless
// Keep() is called.
class SiblingFile {
 public:
  explicit SiblingFile(const char* path) {
    const char* slash = std::strrchr(path, '/');
    std::string folder(path, slash != nullptr ? static_cast<std::size_t>(slash - path + 1) : 0);
    // Names another save (of this process or another) holds are passed
    // over; any other failure means the folder takes no new file.
    static unsigned next = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      std::string name = folder + "~vorerar" + std::to_string(next++) + ".tmp";
      HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        name_ = std::move(name);
        handle_ = h;
        return;
      }
      error_ = GetLastError();
      if (error_ != ERROR_FILE_EXISTS) return;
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
  // Renames the file over `target`; from then on it is the target's.
  bool MoveOver(const char* target) {
    if (name_.empty() || !CloseFile()) return false;
    if (MoveFileExA(name_.c_str(), target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
        0) {
      return false;
    }
    name_.clear();
    return true;
  }

 private:
  std::string name_;
  HANDLE handle_ = nullptr;
  DWORD error_ = ERROR_SUCCESS;
};

// Writes the file of `length` bytes into `file` through mapped windows.
// ERROR_SUCCESS when every byte counted was written and reached the disk,
// else the reason.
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
  if (!mapping.Close() || FlushFileBuffers(file) == 0) return GetLastError();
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

  SiblingFile file(path);
  if (file.handle() == nullptr) return file.error();
  if (const DWORD e = WriteMapped(file.handle(), length, windowSize, thumbnail, section, progress);
      e != ERROR_SUCCESS) {
    return e;
  }
  return file.MoveOver(path) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace

bool StoreSceneFile(const char* path, const unsigned char* thumbnail, const SceneSection& section,
                    DWORD windowSize, ProgressReport::Function progress) {
  const DWORD error = Store(path, thumbnail, section, windowSize, progress);
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

namespace {

// The checks that can be made before anything is cleared: the file holds at
// least the version and the thumbnail, and its version is one this library
// reads. ERROR_SUCCESS or ERROR_BAD_FORMAT.
DWORD CheckHeader(const void* view, DWORD size) {
  if (size < kSceneHeaderBytes) return ERROR_BAD_FORMAT;
  LONG version = 0;
  std::memcpy(&version, view, sizeof version);
  return IsKnownSceneVersion(version) ? ERROR_SUCCESS : ERROR_BAD_FORMAT;
}

DWORD LoadMapped(const char* path, const SceneSection& section, DWORD windowSize,
                 ProgressReport::Function progress) {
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
  // The first window is read when it is mapped: that is part of the work.
  ProgressReport report(progress, size);
  ScopedHandle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return GetLastError();
  const DWORD first = std::min(windowSize, size);
  void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, first);
  if (view == nullptr) return GetLastError();
  zimShowSerializeFilter f(1, view, size, size > windowSize ? mapping.get() : nullptr, windowSize);
  ScopedView unmap(f);
  if (const DWORD e = CheckHeader(view, size); e != ERROR_SUCCESS) return e;
  f.ReportProgress(&report);
  SerializeSceneFile(f, nullptr, section);
  // A read that could not be had ends the file there for the filter: the
  // file was cut short (or shrank while it was read).
  return f.EndedShort() ? ERROR_HANDLE_EOF : ERROR_SUCCESS;
}

}  // namespace

bool IsKnownSceneVersion(LONG version) { return version >= 1 && version <= kSceneFileVersion; }

LoadResult LoadSceneFile(const char* path, const SceneSection& section, DWORD windowSize,
                         ProgressReport::Function progress) {
  bool ran = false;
  const SceneSection noting = [&](zimShowSerializeFilter& f) {
    ran = true;
    if (section) section(f);
  };
  const DWORD error = LoadMapped(path, noting, windowSize, progress);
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
