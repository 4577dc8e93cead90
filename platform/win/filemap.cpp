// Files and file mapping on POSIX open/mmap. Handles are pointers to small
// records kept in a registry, so a stale or foreign handle is recognised and
// refused with ERROR_INVALID_HANDLE instead of being dereferenced.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/win/winbase.h"

namespace {

// Gives callers Win32 files, mappings and views by tying each handle to a record that owns a POSIX
// descriptor. A caller opens a file, makes a mapping from it, then maps views; each stage keeps
// its own hold on the file, so the earlier handle may be closed first. One table holds the live
// handles and another the views by start address. A single mutex guards both, and Find, Register
// and ViewAt rely on the caller holding it. POSIX errors pass through FromErrno into a last error
// kept per thread.
constexpr DWORD kAllocationGranularity = 65536;
// Reported by GetSystemInfo and used by FlushViewOfFile to round an address down to a page start.
constexpr DWORD kPageSize = 4096;

// One value per thread, so it needs no lock. Successful file calls reset it to ERROR_SUCCESS, so a
// caller must read a failure before its next call.
thread_local DWORD lastError = ERROR_SUCCESS;

enum class Kind { kFile, kMapping };

struct KernelObject {
  Kind kind;
  int fd;              // owned descriptor
  DWORD access;        // file: GENERIC_* ; mapping: PAGE_*
  std::uint64_t size;  // mapping: its size in bytes
};

// Keyed in Views() by the address mmap returned. The length is the one asked for, not rounded up
// to a page, and munmap needs it again later.
struct View {
  std::size_t length;
  // True only for shared views that write to the file. A FILE_MAP_COPY view stores false although
  // its memory can be written, because its changes stay private.
  bool writable;
};

// Here and in the two tables below, a function-local static is built on first use, so a call made
// during another file's static initialization still finds it ready.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::unordered_map<void*, KernelObject*>& Objects() {
  static std::unordered_map<void*, KernelObject*> objects;
  return objects;
}
std::map<std::uintptr_t, View>& Views() {
  static std::map<std::uintptr_t, View> views;
  return views;
}

// Errors not listed become ERROR_INVALID_PARAMETER. EFBIG counts as a full disk so that a
// file-size limit hit while growing a file is reported like missing space. EXDEV is not here
// because MoveFileExA handles it before calling this.
DWORD FromErrno(int e) {
  switch (e) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

// The object behind a handle when it is live and of the kind wanted; call
// with the lock held.
KernelObject* Find(HANDLE h, Kind kind) {
  auto it = Objects().find(h);
  // The kind test keeps a mapping handle from being used as a file and the reverse; callers report
  // both cases as ERROR_INVALID_HANDLE.
  if (it == Objects().end() || it->second->kind != kind) return nullptr;
  return it->second;
}

// The record's own address serves as the handle, so it is unique among live objects. The table
// entry stands for ownership until CloseHandle removes it and deletes the record.
HANDLE Register(KernelObject* object) {
  Objects()[object] = object;
  return object;
}

// The view that contains an address, or end().
std::map<std::uintptr_t, View>::iterator ViewAt(const void* address) {
  auto& views = Views();
  auto a = reinterpret_cast<std::uintptr_t>(address);
  // upper_bound gives the first view starting after the address, so the one before it is the only
  // candidate. With a view at 0x10000 of length 0x1800, address 0x11000 steps back to that view
  // and matches, while 0x11800 lies just past its end and gives end().
  auto it = views.upper_bound(a);
  if (it == views.begin()) return views.end();
  --it;
  if (a >= it->first + it->second.length) return views.end();
  return it;
}

}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/,
                   LPSECURITY_ATTRIBUTES /*security*/, DWORD creationDisposition,
                   DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
  if (fileName == nullptr || fileName[0] == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  bool read = (desiredAccess & GENERIC_READ) != 0;
  bool write = (desiredAccess & GENERIC_WRITE) != 0;
  int flags = O_CLOEXEC;
  // Asking for neither right still opens the file read-only, but the recorded access then lets it
  // be neither mapped nor flushed.
  flags |= write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (creationDisposition) {
    case CREATE_NEW:
      // O_EXCL makes the existence test part of the open itself; an existing name fails with
      // EEXIST, reported as ERROR_FILE_EXISTS.
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // Must run before open: O_CREAT would make the file exist and the answer for
  // ERROR_ALREADY_EXISTS would be lost. It also catches folders, which POSIX would let a read-only
  // open succeed on.
  struct stat before {};
  bool existed = ::stat(fileName, &before) == 0;
  if (existed && S_ISDIR(before.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Opened without blocking, so that a named pipe or a device with no
  // writer cannot hold the caller; files are then used blocking as usual.
  int fd = ::open(fileName, flags | O_NONBLOCK, 0666);
  if (fd < 0) {
    SetLastError(FromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    // errno is saved before close, which may overwrite it.
    SetLastError(FromErrno(errno));
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  auto* object = new (std::nothrow) KernelObject{Kind::kFile, fd, desiredAccess, 0};
  if (object == nullptr) {
    ::close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  // The lock is taken only for the registration, so a slow open does not hold up other threads.
  std::lock_guard<std::mutex> guard(Lock());
  HANDLE h = Register(object);
  bool reportsExisting =
      existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
  // The call succeeds either way; the code only tells the caller that the file was there before.
  SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES /*security*/, DWORD protect,
                          DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR /*name*/) {
  // Held to the end, so the file's record and descriptor cannot be closed while its size is
  // checked and grown.
  std::lock_guard<std::mutex> guard(Lock());
  KernelObject* f = Find(file, Kind::kFile);
  if (f == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (protect != PAGE_READONLY && protect != PAGE_READWRITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool canRead = (f->access & GENERIC_READ) != 0;
  bool canWrite = (f->access & GENERIC_WRITE) != 0;
  // Read access is needed even for PAGE_READWRITE, since mmap requires a descriptor open for
  // reading.
  if (!canRead || (protect == PAGE_READWRITE && !canWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(f->fd, &st) != 0) {
    SetLastError(FromErrno(errno));
    return nullptr;
  }
  std::uint64_t current = static_cast<std::uint64_t>(st.st_size);
  // The two halves form one 64-bit size: high 1 and low 0 ask for 4294967296 bytes. A size below
  // the file's own limits the mapping and leaves the file as it is.
  std::uint64_t wanted = (std::uint64_t{maximumSizeHigh} << 32) | maximumSizeLow;
  std::uint64_t size = wanted == 0 ? current : wanted;
  if (size == 0) {
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  if (size > current) {
    if (protect == PAGE_READONLY) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    // The growth is allocated on the disk now, as Windows does: a disk that
    // cannot hold the file fails here (ERROR_DISK_FULL) instead of failing
    // a later store into a mapped page, which would end the process.
    int e =
        ::posix_fallocate(f->fd, static_cast<off_t>(current), static_cast<off_t>(size - current));
    // posix_fallocate returns its error number instead of setting errno, hence FromErrno(e) below.
    if (e != 0) {
      // A partial growth is undone: the file keeps its size.
      int restored = ::ftruncate(f->fd, static_cast<off_t>(current));
      (void)restored;
      SetLastError(FromErrno(e));
      return nullptr;
    }
  }
  // The mapping gets a descriptor of its own, so closing the file handle does not affect later
  // MapViewOfFile calls.
  int fd = ::fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(FromErrno(errno));
    return nullptr;
  }
  auto* object = new (std::nothrow) KernelObject{Kind::kMapping, fd, protect, size};
  if (object == nullptr) {
    ::close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return Register(object);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     SIZE_T numberOfBytesToMap) {
  std::lock_guard<std::mutex> guard(Lock());
  KernelObject* m = Find(mapping, Kind::kMapping);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::uint64_t offset = (std::uint64_t{fileOffsetHigh} << 32) | fileOffsetLow;
  // A multiple of 65536 is also a multiple of the page size, which mmap demands of its offset.
  if (offset % kAllocationGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  bool write = desiredAccess == FILE_MAP_ALL_ACCESS || (desiredAccess & FILE_MAP_WRITE) != 0;
  // Compared as a whole value, because FILE_MAP_ALL_ACCESS contains the FILE_MAP_COPY bit too.
  bool copy = desiredAccess == FILE_MAP_COPY;
  bool read = (desiredAccess & FILE_MAP_READ) != 0;
  if (!write && !copy && !read) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Checked here because the descriptor may itself be open for writing, and mmap would then allow
  // a writable view of a PAGE_READONLY mapping.
  if (write && m->access != PAGE_READWRITE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Besides refusing an empty view, this keeps the unsigned m->size - offset below from wrapping.
  if (offset >= m->size) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // For a mapping of 100000 bytes and offset 65536, a count of 0 gives 34464 bytes, and 34465 is
  // refused.
  std::uint64_t length = numberOfBytesToMap == 0 ? m->size - offset : numberOfBytesToMap;
  if (length > m->size - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
  // MAP_PRIVATE gives copy-on-write pages, so a copy view works on a read-only mapping and never
  // changes the file.
  int flags = copy ? MAP_PRIVATE : MAP_SHARED;
  void* base = ::mmap(nullptr, static_cast<std::size_t>(length), prot, flags, m->fd,
                      static_cast<off_t>(offset));
  if (base == MAP_FAILED) {
    SetLastError(FromErrno(errno));
    return nullptr;
  }
  Views()[reinterpret_cast<std::uintptr_t>(base)] = View{static_cast<std::size_t>(length), write};
  SetLastError(ERROR_SUCCESS);
  return base;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
  std::lock_guard<std::mutex> guard(Lock());
  // Only the exact address MapViewOfFile returned is accepted; one inside the view is refused,
  // unlike in FlushViewOfFile.
  auto it = Views().find(reinterpret_cast<std::uintptr_t>(baseAddress));
  if (baseAddress == nullptr || it == Views().end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ::munmap(const_cast<void*>(baseAddress), it->second.length);
  Views().erase(it);
  SetLastError(ERROR_SUCCESS);
  return 1;
}

BOOL FlushViewOfFile(LPCVOID baseAddress, SIZE_T numberOfBytesToFlush) {
  // Held through msync so that another thread cannot unmap the view while its pages are written.
  std::lock_guard<std::mutex> guard(Lock());
  auto it = ViewAt(baseAddress);
  if (baseAddress == nullptr || it == Views().end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::uintptr_t a = reinterpret_cast<std::uintptr_t>(baseAddress);
  std::uintptr_t end = it->first + it->second.length;
  // The count is compared with the bytes left instead of being added first, so a huge value cannot
  // overflow the address; it is cut to the view's end.
  std::uintptr_t stop =
      numberOfBytesToFlush == 0 || numberOfBytesToFlush > end - a ? end : a + numberOfBytesToFlush;
  // msync needs a page-aligned start. Flushing 100 bytes at base + 5000 moves the start back by
  // 904 to base + 4096 and writes 1004 bytes. Views that are not writable skip msync and succeed.
  std::uintptr_t page = a - (a - it->first) % kPageSize;
  if (it->second.writable && stop > page &&
      ::msync(reinterpret_cast<void*>(page), stop - page, MS_SYNC) != 0) {
    SetLastError(FromErrno(errno));
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return 1;
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
  std::lock_guard<std::mutex> guard(Lock());
  KernelObject* f = Find(file, Kind::kFile);
  struct stat st {};
  if (f == nullptr || ::fstat(f->fd, &st) != 0) {
    // With an unknown handle fstat was never called, so errno is read only when the handle was
    // good.
    SetLastError(f == nullptr ? ERROR_INVALID_HANDLE : FromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  auto size = static_cast<std::uint64_t>(st.st_size);
  // A file of 5 GiB (0x140000000) stores 1 here and returns 0x40000000.
  if (fileSizeHigh != nullptr) *fileSizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

// The entry leaves the table under the lock, so of two threads closing the same handle just one
// finds it and frees it. Views are untouched: mmap keeps its own reference to the file.
BOOL CloseHandle(HANDLE object) {
  KernelObject* found = nullptr;
  {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Objects().find(object);
    if (it != Objects().end()) {
      found = it->second;
      Objects().erase(it);
    }
  }
  if (found == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  ::close(found->fd);
  delete found;
  SetLastError(ERROR_SUCCESS);
  return 1;
}

BOOL FlushFileBuffers(HANDLE file) {
  int fd = -1;
  {
    std::lock_guard<std::mutex> guard(Lock());
    KernelObject* f = Find(file, Kind::kFile);
    if (f == nullptr || (f->access & GENERIC_WRITE) == 0) {
      SetLastError(f == nullptr ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
      return 0;
    }
    // Only the descriptor is taken out, so the possibly slow fsync runs without blocking other
    // file calls.
    fd = f->fd;
  }
  if (::fsync(fd) != 0) {
    SetLastError(FromErrno(errno));
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return 1;
}

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
  if (existingFileName == nullptr || existingFileName[0] == '\0' || newFileName == nullptr ||
      newFileName[0] == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  // Other flags are refused rather than ignored, so a caller does not take an unsupported mode for
  // granted.
  if ((flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  struct stat from {};
  // lstat looks at a symbolic link itself, as rename does, so a dangling link as the new name also
  // counts as existing.
  if (::lstat(existingFileName, &from) != 0) {
    SetLastError(FromErrno(errno));
    return 0;
  }
  struct stat to {};
  if (::lstat(newFileName, &to) == 0) {
    // Only a file is replaced, never a folder; without the flag nothing is.
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return 0;
    }
    // Needed because rename would let a folder replace an empty folder.
    if (S_ISDIR(to.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  // rename replaces the target in one step: a reader sees the old file or
  // the new one, never a mixture or none.
  if (::rename(existingFileName, newFileName) != 0) {
    SetLastError(errno == EXDEV ? ERROR_NOT_SAME_DEVICE : FromErrno(errno));
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return 1;
}

BOOL DeleteFileA(LPCSTR fileName) {
  if (fileName == nullptr || fileName[0] == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  struct stat st {};
  // A failed stat is not reported here; unlink then fails or succeeds by itself and supplies the
  // reason. As stat follows links, a link to a folder is refused as well.
  if (::stat(fileName, &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (::unlink(fileName) != 0) {
    SetLastError(FromErrno(errno));
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return 1;
}

// Fills in constants without asking the machine; fields not set below stay zero. The granularity
// is the same constant MapViewOfFile checks offsets against.
void GetSystemInfo(LPSYSTEM_INFO systemInfo) {
  if (systemInfo == nullptr) return;
  *systemInfo = SYSTEM_INFO{};
  systemInfo->dwPageSize = kPageSize;
  systemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(std::uintptr_t{0x10000});
  systemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(std::uintptr_t{0x7FFEFFFF});
  systemInfo->dwActiveProcessorMask = 1;
  systemInfo->dwNumberOfProcessors = 1;
  systemInfo->dwProcessorType = 586;
  systemInfo->dwAllocationGranularity = kAllocationGranularity;
}
