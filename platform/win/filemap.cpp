// Files and file mapping on POSIX calls. Handles are pointers to small
// records kept in a registry, so a stale or foreign handle is recognised and
// refused with ERROR_INVALID_HANDLE instead of being dereferenced.
//
// ReadFile reads with pread at the offset it is given. A regular file is
// opened with open and fstat alone (the blocking flag matters only to pipes
// and devices).
//
// A view is memory of its own, not a shared mapping of the file: a read view
// is filled with pread when it is mapped, and a write view goes to the file
// with pwrite when it is flushed or unmapped. So a file that another process
// shortens while it is read gives a short read (the view is refused with
// ERROR_HANDLE_EOF) instead of a SIGBUS at some later load, and writing a
// new file costs no page-cache faults on a shared mapping. Large views get
// transparent huge pages, and the memory of the last view is kept for the
// next, so that opening or saving a file again does not fault in fresh
// pages. What differs from Windows: views of one mapping do not see each
// other's changes, and the file does not see a write view's changes before
// the view is flushed or unmapped.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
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
  // Mapping: the file's size before the mapping grew it; the bytes from
  // here on are zero and need not be read.
  std::uint64_t grownFrom = 0;
};

// The memory behind views: anonymous pages, 2 MiB-aligned with huge-page
// advice when large.
struct Region {
  void* address = nullptr;
  std::size_t length = 0;
  unsigned char* usable = nullptr;  // aligned start
  std::size_t usableLength = 0;
  bool zero = false;  // untouched since it was made
};

struct View {
  Region region;
  std::size_t length;
  bool writable;  // written back to the file
  int fd;         // write views: their own descriptor of the file; else -1
  std::uint64_t offset;
  std::size_t flushedTo;  // bytes from the view's start already written back
};

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Regions up to this size are kept for the next view.
constexpr std::size_t kKeptRegionMax = std::size_t{64} << 20;

void (*viewHook)(platform::FileViewStep, void*) = nullptr;
void* viewHookUser = nullptr;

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

// A region that holds `length` bytes: the kept one when it is large enough,
// else a new one. Call with the lock held.
Region& KeptRegion() {
  static Region kept;
  return kept;
}

bool NewRegion(std::size_t length, Region& r) {
  const bool huge = length >= kHugePage;
  const std::size_t usable = huge ? (length + kHugePage - 1) / kHugePage * kHugePage
                                  : (length + kPageSize - 1) / kPageSize * kPageSize;
  const std::size_t total = huge ? usable + kHugePage : usable;
  void* a = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (a == MAP_FAILED) return false;
  auto start = reinterpret_cast<std::uintptr_t>(a);
  if (huge) {
    start = (start + kHugePage - 1) / kHugePage * kHugePage;
    ::madvise(reinterpret_cast<void*>(start), usable, MADV_HUGEPAGE);
  }
  r = Region{a, total, reinterpret_cast<unsigned char*>(start), usable, true};
  return true;
}

bool TakeRegion(std::size_t length, Region& r) {
  Region& kept = KeptRegion();
  if (kept.address != nullptr && kept.usableLength >= length) {
    r = kept;
    kept = Region{};
    return true;
  }
  return NewRegion(length, r);
}

void GiveRegion(Region r) {
  if (r.address == nullptr) return;
  Region& kept = KeptRegion();
  if (r.length <= kKeptRegionMax && r.usableLength >= kept.usableLength) {
    std::swap(kept, r);
    kept.zero = false;
  }
  if (r.address != nullptr) ::munmap(r.address, r.length);
}

void CallHook(platform::FileViewStep step) {
  void (*hook)(platform::FileViewStep, void*) = viewHook;
  if (hook != nullptr) hook(step, viewHookUser);
}

// Reads `length` bytes at `offset` into `to`; the bytes read (fewer when the
// file ends first), or -1 with errno.
std::int64_t ReadAt(int fd, unsigned char* to, std::size_t length, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd, to + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

// Writes `length` bytes at `offset`; ERROR_SUCCESS or the reason.
DWORD WriteAt(int fd, const unsigned char* from, std::size_t length, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pwrite(fd, from + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FromErrno(errno);
    if (n == 0) return ERROR_WRITE_FAULT;
    done += static_cast<std::size_t>(n);
  }
  return ERROR_SUCCESS;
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
  flags |= write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (creationDisposition) {
    case CREATE_NEW:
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
  // Whether a file is there before is asked only where it can be created
  // (a folder is refused before anything is made; an existing file is
  // reported as ERROR_ALREADY_EXISTS); an opened folder is refused below.
  const bool asksExisting =
      creationDisposition != OPEN_EXISTING && creationDisposition != TRUNCATE_EXISTING;
  struct stat before {};
  const bool existed = asksExisting && ::stat(fileName, &before) == 0;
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
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || S_ISDIR(opened.st_mode)) {
    SetLastError(S_ISDIR(opened.st_mode) ? ERROR_ACCESS_DENIED : FromErrno(errno));
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  // A regular file ignores O_NONBLOCK; anything else is made blocking again.
  if (!S_ISREG(opened.st_mode)) {
    int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
      SetLastError(FromErrno(errno));
      ::close(fd);
      return INVALID_HANDLE_VALUE;
    }
  }
  auto* object = new (std::nothrow) KernelObject{Kind::kFile, fd, desiredAccess, 0};
  if (object == nullptr) {
    ::close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  std::lock_guard<std::mutex> guard(Lock());
  HANDLE h = Register(object);
  bool reportsExisting =
      existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
  SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES /*security*/, DWORD protect,
                          DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR /*name*/) {
  std::lock_guard<std::mutex> guard(Lock());
  if (file == INVALID_HANDLE_VALUE) {
    // A mapping of the paging file, as Windows reads this handle: of no
    // size it is a bad parameter there; of some size it is not made here.
    SetLastError(maximumSizeHigh == 0 && maximumSizeLow == 0 ? ERROR_INVALID_PARAMETER
                                                             : ERROR_NOT_SUPPORTED);
    return nullptr;
  }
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
    if (e != 0) {
      // A partial growth is undone: the file keeps its size.
      int restored = ::ftruncate(f->fd, static_cast<off_t>(current));
      (void)restored;
      SetLastError(FromErrno(e));
      return nullptr;
    }
  }
  int fd = ::fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(FromErrno(errno));
    return nullptr;
  }
  auto* object = new (std::nothrow) KernelObject{Kind::kMapping, fd, protect, size, current};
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
  std::unique_lock<std::mutex> guard(Lock());
  KernelObject* m = Find(mapping, Kind::kMapping);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::uint64_t offset = (std::uint64_t{fileOffsetHigh} << 32) | fileOffsetLow;
  if (offset % kAllocationGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  bool write = desiredAccess == FILE_MAP_ALL_ACCESS || (desiredAccess & FILE_MAP_WRITE) != 0;
  bool copy = desiredAccess == FILE_MAP_COPY;
  bool read = (desiredAccess & FILE_MAP_READ) != 0;
  if (!write && !copy && !read) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (write && m->access != PAGE_READWRITE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (offset >= m->size) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::uint64_t length = numberOfBytesToMap == 0 ? m->size - offset : numberOfBytesToMap;
  if (length > m->size - offset || length > SIZE_MAX / 2) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // The bytes the file holds for the view; past the mapping's growth they
  // are zero.
  const std::uint64_t end = offset + length;
  const std::uint64_t held =
      std::min(end, m->grownFrom) > offset ? std::min(end, m->grownFrom) - offset : 0;
  int fd = ::fcntl(m->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(FromErrno(errno));
    return nullptr;
  }
  Region region;
  if (!TakeRegion(static_cast<std::size_t>(length), region)) {
    ::close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  guard.unlock();

  // Outside the lock: other threads go on with their files while this one
  // reads.
  CallHook(platform::FileViewStep::kRead);
  DWORD error = ERROR_SUCCESS;
  if (held != 0) {
    std::int64_t got = ReadAt(fd, region.usable, static_cast<std::size_t>(held), offset);
    if (got < 0) {
      error = FromErrno(errno);
    } else if (static_cast<std::uint64_t>(got) < held) {
      // The file got shorter than its mapping: a short read, not a view
      // with a hole.
      error = ERROR_HANDLE_EOF;
    }
  }
  if (error == ERROR_SUCCESS && !region.zero && held < length) {
    std::memset(region.usable + held, 0, static_cast<std::size_t>(length - held));
  }
  if (!write) {
    ::close(fd);
    fd = -1;
  }

  guard.lock();
  if (error != ERROR_SUCCESS) {
    GiveRegion(region);
    if (fd >= 0) ::close(fd);
    guard.unlock();
    SetLastError(error);
    return nullptr;
  }
  region.zero = false;
  unsigned char* base = region.usable;
  Views()[reinterpret_cast<std::uintptr_t>(base)] =
      View{region, static_cast<std::size_t>(length), write, fd, offset, 0};
  guard.unlock();
  SetLastError(ERROR_SUCCESS);
  return base;
}

namespace {

// Writes [from, to) of a write view back to its file, outside the lock.
DWORD WriteBack(const View& v, std::size_t from, std::size_t to) {
  if (!v.writable || to <= from) return ERROR_SUCCESS;
  CallHook(platform::FileViewStep::kWriteBack);
  return WriteAt(v.fd, v.region.usable + from, to - from, v.offset + from);
}

}  // namespace

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
  View v{};
  {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Views().find(reinterpret_cast<std::uintptr_t>(baseAddress));
    if (baseAddress == nullptr || it == Views().end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    v = it->second;
    Views().erase(it);
  }
  // What was not flushed goes to the file now; the view is gone either way.
  const DWORD error = WriteBack(v, v.flushedTo, v.length);
  if (v.fd >= 0) ::close(v.fd);
  {
    std::lock_guard<std::mutex> guard(Lock());
    GiveRegion(v.region);
  }
  SetLastError(error);
  return error == ERROR_SUCCESS ? 1 : 0;
}

BOOL FlushViewOfFile(LPCVOID baseAddress, SIZE_T numberOfBytesToFlush) {
  View v{};
  std::size_t from = 0, to = 0;
  {
    std::lock_guard<std::mutex> guard(Lock());
    auto it = ViewAt(baseAddress);
    if (baseAddress == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Memory that is no view of a file has nothing to write back: Windows
    // flushes it with success.
    if (it == Views().end()) return TRUE;
    v = it->second;
    from = reinterpret_cast<std::uintptr_t>(baseAddress) - it->first;
    to = numberOfBytesToFlush == 0 || numberOfBytesToFlush > v.length - from
             ? v.length
             : from + numberOfBytesToFlush;
    // The file holds the view's bytes up to here once this flush is done;
    // a later unmap writes only the rest.
    if (from <= it->second.flushedTo && to > it->second.flushedTo) it->second.flushedTo = to;
    if (v.writable) v.fd = ::fcntl(v.fd, F_DUPFD_CLOEXEC, 0);
  }
  if (v.writable && v.fd < 0) {
    SetLastError(FromErrno(errno));
    return 0;
  }
  const DWORD error = WriteBack(v, from, to);
  if (v.writable) ::close(v.fd);
  SetLastError(error);
  return error == ERROR_SUCCESS ? 1 : 0;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read != nullptr) *read = 0;
  int fd = -1;
  {
    std::lock_guard<std::mutex> guard(Lock());
    KernelObject* f = Find(file, Kind::kFile);
    if (f == nullptr || (f->access & GENERIC_READ) == 0) {
      SetLastError(f == nullptr ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
      return 0;
    }
    fd = f->fd;
  }
  if (buffer == nullptr && toRead != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  CallHook(platform::FileViewStep::kRead);
  auto* to = static_cast<unsigned char*>(buffer);
  std::int64_t got = 0;
  if (overlapped != nullptr) {
    const std::uint64_t offset = (std::uint64_t{overlapped->OffsetHigh} << 32) | overlapped->Offset;
    got = ReadAt(fd, to, toRead, offset);
  } else {
    while (got < toRead) {
      ssize_t n = ::read(fd, to + got, toRead - static_cast<std::size_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        got = -1;
        break;
      }
      if (n == 0) break;
      got += n;
    }
  }
  if (got < 0) {
    SetLastError(FromErrno(errno));
    return 0;
  }
  if (read != nullptr) *read = static_cast<DWORD>(got);
  // Windows reports a read at an offset that finds the file's end.
  if (overlapped != nullptr && got == 0 && toRead != 0) {
    SetLastError(ERROR_HANDLE_EOF);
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

namespace {

// Whether a file of this mode may be replaced or removed by name.
bool Replaceable(mode_t mode) { return S_ISREG(mode) || S_ISLNK(mode); }

// Writes the folder entry of `path` through to the disk.
DWORD SyncFolderOf(const char* path) {
  std::string folder(path);
  const std::size_t slash = folder.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  const int synced = ::fsync(fd);
  const int e = errno;
  ::close(fd);
  return synced == 0 ? ERROR_SUCCESS : FromErrno(e);
}

DWORD AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  if (!S_ISREG(st.st_mode)) return FILE_ATTRIBUTE_DEVICE;
  return (st.st_mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

// The descriptor behind a file handle, or -1 (ERROR_INVALID_HANDLE set).
int FileDescriptor(HANDLE file) {
  std::lock_guard<std::mutex> guard(Lock());
  KernelObject* f = Find(file, Kind::kFile);
  if (f == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  return f->fd;
}

}  // namespace

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
  if (existingFileName == nullptr || existingFileName[0] == '\0' || newFileName == nullptr ||
      newFileName[0] == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  if ((flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  struct stat from {};
  if (::lstat(existingFileName, &from) != 0) {
    SetLastError(FromErrno(errno));
    return 0;
  }
  struct stat to {};
  if (::lstat(newFileName, &to) == 0) {
    // Only a file is replaced, never a folder or a device; without the flag
    // nothing is.
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return 0;
    }
    if (!Replaceable(to.st_mode)) {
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
  const DWORD synced =
      (flags & MOVEFILE_WRITE_THROUGH) != 0 ? SyncFolderOf(newFileName) : ERROR_SUCCESS;
  SetLastError(synced);
  return synced == ERROR_SUCCESS ? 1 : 0;
}

BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags,
                  LPVOID /*exclude*/, LPVOID /*reserved*/) {
  if (replaced == nullptr || replaced[0] == '\0' || replacement == nullptr ||
      replacement[0] == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  if (backup != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  struct stat old {};
  if (::lstat(replaced, &old) != 0) {
    SetLastError(FromErrno(errno));
    return 0;
  }
  if (!S_ISREG(old.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // The owner first (a change of owner clears the set-id bits), where the
  // process may; then the permissions.
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    if (::lchown(replacement, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
      SetLastError(FromErrno(errno));
      return 0;
    }
  }
  if (::chmod(replacement, old.st_mode & 07777) != 0) {
    SetLastError(FromErrno(errno));
    return 0;
  }
  if (::rename(replacement, replaced) != 0) {
    SetLastError(errno == EXDEV ? ERROR_NOT_SAME_DEVICE : FromErrno(errno));
    return 0;
  }
  const DWORD synced =
      (flags & REPLACEFILE_WRITE_THROUGH) != 0 ? SyncFolderOf(replaced) : ERROR_SUCCESS;
  SetLastError(synced);
  return synced == ERROR_SUCCESS ? 1 : 0;
}

BOOL DeleteFileA(LPCSTR fileName) {
  if (fileName == nullptr || fileName[0] == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  struct stat st {};
  if (::lstat(fileName, &st) == 0 && !Replaceable(st.st_mode)) {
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

DWORD GetFileAttributesA(LPCSTR fileName) {
  if (fileName == nullptr || fileName[0] == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat link {
  }, st{};
  if (::lstat(fileName, &link) != 0 || ::stat(fileName, &st) != 0) {
    SetLastError(FromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  SetLastError(ERROR_SUCCESS);
  return AttributesOf(st) | (S_ISLNK(link.st_mode) ? FILE_ATTRIBUTE_REPARSE_POINT : 0u);
}

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
  const int fd = FileDescriptor(file);
  if (fd < 0) return 0;
  struct stat st {};
  if (information == nullptr || ::fstat(fd, &st) != 0) {
    SetLastError(information == nullptr ? ERROR_INVALID_PARAMETER : FromErrno(errno));
    return 0;
  }
  *information = BY_HANDLE_FILE_INFORMATION{};
  information->dwFileAttributes = AttributesOf(st);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  information->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  information->nFileSizeLow = static_cast<DWORD>(size);
  information->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  information->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  information->nFileIndexHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_ino) >> 32);
  information->nFileIndexLow = static_cast<DWORD>(st.st_ino);
  SetLastError(ERROR_SUCCESS);
  return 1;
}

DWORD GetFinalPathNameByHandleA(HANDLE file, LPSTR path, DWORD size, DWORD /*flags*/) {
  const int fd = FileDescriptor(file);
  if (fd < 0) return 0;
  char buffer[4096];
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(self.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer || buffer[0] != '/') {
    SetLastError(n < 0 ? FromErrno(errno) : ERROR_PATH_NOT_FOUND);
    return 0;
  }
  const auto length = static_cast<DWORD>(n);
  if (path == nullptr || size <= length) {
    SetLastError(ERROR_SUCCESS);
    return length + 1;
  }
  std::memcpy(path, buffer, length);
  path[length] = '\0';
  SetLastError(ERROR_SUCCESS);
  return length;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD method) {
  const int fd = FileDescriptor(file);
  if (fd < 0) return INVALID_SET_FILE_POINTER;
  const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  std::int64_t move = distance;
  if (distanceHigh != nullptr) {
    move = static_cast<std::int64_t>((static_cast<std::uint64_t>(*distanceHigh) << 32) |
                                     static_cast<DWORD>(distance));
  }
  const off_t at = ::lseek(fd, static_cast<off_t>(move), whence);
  if (method > FILE_END || at < 0) {
    SetLastError(method > FILE_END ? ERROR_INVALID_PARAMETER : FromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh != nullptr)
    *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(at) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(at);
}

BOOL SetEndOfFile(HANDLE file) {
  const int fd = FileDescriptor(file);
  if (fd < 0) return 0;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || ::ftruncate(fd, at) != 0) {
    SetLastError(FromErrno(errno));
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return 1;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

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

namespace platform {

void SetFileViewHook(void (*hook)(FileViewStep step, void* user), void* user) {
  std::lock_guard<std::mutex> guard(Lock());
  viewHook = hook;
  viewHookUser = user;
}

}  // namespace platform
