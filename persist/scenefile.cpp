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
      if (GetLastError() != ERROR_FILE_EXISTS) return;
    }
  }
  ~SiblingFile() {
    CloseFile();
    if (!name_.empty()) DeleteFileA(name_.c_str());
  }
  SiblingFile(const SiblingFile&) = delete;
  SiblingFile& operator=(const SiblingFile&) = delete;

  HANDLE handle() const { return handle_; }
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
};

// Writes the file of `length` bytes into `file` through mapped windows. True
// when every byte counted was written and reached the disk.
bool WriteMapped(HANDLE file, std::uint64_t length, DWORD windowSize,
                 const unsigned char* thumbnail, const SceneSection& section) {
  // The mapping sets the file's length and allocates it on the disk, so a
  // full disk fails here and never in the middle of the writing.
  ScopedHandle mapping(
      CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(length), nullptr));
  if (!mapping) return false;
  const std::uint64_t first = std::min<std::uint64_t>(windowSize, length);
  void* view = MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(first));
  if (view == nullptr) return false;
  zimShowSerializeFilter f(0, view, static_cast<DWORD>(length),
                           length > windowSize ? mapping.get() : nullptr, windowSize);
  {
    ScopedView unmap(f);
    SerializeSceneFile(f, thumbnail, section);
    // A window that could not be mapped leaves items unwritten: the writing
    // then ends short of the counted length.
    if (std::uint64_t{f.windowOffset} + f.position != length) return false;
    if (f.view == nullptr || FlushViewOfFile(f.view, 0) == 0) return false;
  }
  return mapping.Close() && FlushFileBuffers(file) != 0;
}

}  // namespace

void SerializeSceneFile(zimShowSerializeFilter& f, const unsigned char* thumbnail,
                        const SceneSection& section) {
  if (f.IsLoading()) {
    f.Read4(&f.version);
    std::vector<unsigned char> discarded(kThumbnailBytes);
    f.Transfer(discarded.data(), kThumbnailBytes);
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

bool StoreSceneFile(const char* path, const unsigned char* thumbnail, const SceneSection& section,
                    DWORD windowSize) {
  if (path == nullptr || path[0] == '\0' || windowSize == 0) return false;
  zimShowSerializeFileSize count(0, windowSize);
  SerializeSceneFile(count, thumbnail, section);
  const std::uint64_t length = std::uint64_t{count.windowOffset} + count.position;
  if (length == 0 || length > 0xFFFFFFFFull) return false;

  SiblingFile file(path);
  if (file.handle() == nullptr) return false;
  if (!WriteMapped(file.handle(), length, windowSize, thumbnail, section)) return false;
  return file.MoveOver(path);
}

bool LoadSceneFile(const char* path, const SceneSection& section, DWORD windowSize) {
  if (path == nullptr || path[0] == '\0' || windowSize == 0) return false;
  ScopedHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file.get(), &high);
  if (high != 0 || size == 0 || (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)) {
    return false;
  }
  ScopedHandle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return false;
  const DWORD first = std::min(windowSize, size);
  void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, first);
  if (view == nullptr) return false;
  zimShowSerializeFilter f(1, view, size, size > windowSize ? mapping.get() : nullptr, windowSize);
  ScopedView unmap(f);
  SerializeSceneFile(f, nullptr, section);
  return true;
}

std::string ThumbnailFileName(const char* path) {
  if (path == nullptr) return {};
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return {};
  return std::string(path, static_cast<std::size_t>(dot - path)) + ".kx";
}

bool ReadSceneThumbnail(const char* path, unsigned char* buffer) {
  if (buffer == nullptr) return false;
  const std::string name = ThumbnailFileName(path);
  if (name.empty()) return false;
  ScopedHandle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD high = 0;
  const DWORD size = GetFileSize(file.get(), &high);
  if (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
  if (high == 0 && size < kSceneHeaderBytes) return false;
  ScopedHandle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return false;
  const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, kSceneHeaderBytes);
  if (view == nullptr) return false;
  std::memcpy(buffer, static_cast<const unsigned char*>(view) + 4, kThumbnailBytes);
  UnmapViewOfFile(view);
  return true;
}

}  // namespace vorerar
