// Kernel-side stand-ins: strings, code page 936 conversion, files and file
// mapping (platform/win/filemap.cpp).
#pragma once

#include <cstddef>
#include <string>

#include "platform/win/windef.h"

#ifndef _WIN32
#define CP_ACP 0u
#define CP_UTF8 65001u

// Byte-string helpers with Win32 semantics (a null string has length 0).
int lstrlenA(LPCSTR s);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);

// Code page conversion. Code page 936 (and CP_ACP, which is 936 for the
// drawings this library shows), 54936 (GB18030, which reads every code page
// 936 string as code page 936 does, byte 0x80 the euro sign included, and
// holds all of Unicode) and CP_UTF8 are supported; others fail with 0.
// cbMultiByte = -1 converts up to and including the terminating zero.
// A zero output size asks for the required size in characters.
constexpr UINT kCodePageGb18030 = 54936;
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbMultiByte, LPWSTR dst,
                        int cchWideChar);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchWideChar, LPSTR dst,
                        int cbMultiByte, LPCSTR defaultChar, BOOL* usedDefault);
// Whether the conversions above support the code page.
BOOL IsValidCodePage(UINT codePage);

// ---------------------------------------------------------------------------
// Files and file mapping (platform/win/filemap.cpp), on POSIX open/mmap.
// Failures are reported the Win32 way: CreateFileA returns
// INVALID_HANDLE_VALUE, CreateFileMappingA and MapViewOfFile return null,
// the BOOL calls FALSE, GetFileSize INVALID_FILE_SIZE; GetLastError then
// gives the reason (ERROR_*). The allocation granularity is fixed at 65536,
// so MapViewOfFile offsets must be multiples of it.

typedef std::size_t SIZE_T;

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_DEVICE 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

#define REPLACEFILE_WRITE_THROUGH 0x00000001u
#define REPLACEFILE_IGNORE_MERGE_ERRORS 0x00000002u
#define REPLACEFILE_IGNORE_ACL_ERRORS 0x00000004u

#define FILE_NAME_NORMALIZED 0x0u
#define VOLUME_NAME_DOS 0x0u

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u

#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_BAD_FORMAT 11u
#define ERROR_WRITE_FAULT 29u
#define ERROR_HANDLE_EOF 38u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_NOT_SAME_DEVICE 17u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_DISK_FULL 112u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_FILE_TOO_LARGE 223u
#define ERROR_FILENAME_EXCED_RANGE 206u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_FILE_INVALID 1006u
#define ERROR_MAPPED_ALIGNMENT 1132u

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  ULONG_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

typedef struct _BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;

// The offset of a ReadFile on a file opened for ordinary (not overlapped)
// access: the read starts there and waits for its bytes.
typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

DWORD GetLastError();
inline HANDLE GetCurrentProcess() { return (HANDLE)(LONG_PTR)-1; }
void SetLastError(DWORD error);
DWORD GetCurrentProcessId();

// access: GENERIC_READ and/or GENERIC_WRITE; share mode is accepted and not
// enforced; creation: CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS,
// TRUNCATE_EXISTING. A null or empty path fails with ERROR_PATH_NOT_FOUND, a
// folder with ERROR_ACCESS_DENIED; a named pipe is opened without waiting
// for its other end.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// protect: PAGE_READONLY or PAGE_READWRITE (the file must have been opened
// for writing). A non-zero maximum size larger than the file grows the file
// to it, with the disk space allocated at once: a disk or a file-size limit
// that cannot take the growth fails here with ERROR_DISK_FULL and the file
// keeps its size (read-only mappings cannot grow a file); size 0 maps the
// file's current size, and an empty file cannot be mapped
// (ERROR_FILE_INVALID).
// Named mappings are not supported: the name is ignored.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                          DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name);
// access: FILE_MAP_READ, FILE_MAP_WRITE (read and write), FILE_MAP_ALL_ACCESS,
// FILE_MAP_COPY. The offset must be a multiple of the allocation
// granularity; 0 bytes maps from the offset to the end of the mapping; a
// view that would reach past the mapping fails (ERROR_ACCESS_DENIED). The
// view is a copy of the file's bytes read when it is mapped: a file that is
// shorter than its mapping by then fails with ERROR_HANDLE_EOF. A write
// view's changes reach the file when it is flushed or unmapped; views of one
// mapping do not see each other's changes.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     SIZE_T numberOfBytesToMap);
// Writes what a write view holds and was not flushed yet to the file, then
// frees the view; FALSE with the reason when that write failed (the view is
// gone all the same).
BOOL UnmapViewOfFile(LPCVOID baseAddress);
// Writes [base, base + bytes) of a write view to the file (bytes 0: to the
// end of the view). `base` may lie anywhere in a view. Bytes of the view's
// start that were flushed are not written again at unmapping.
BOOL FlushViewOfFile(LPCVOID baseAddress, SIZE_T numberOfBytesToFlush);
// Reads up to `toRead` bytes of a file opened for reading into `buffer`:
// from the offset in `overlapped` when given, else from the file pointer,
// which moves past them. (With an offset Windows moves the file pointer too;
// here it stays: nothing relies on either.) TRUE with the bytes read
// in *read (0 at the end of the file; a read at an offset there fails with
// ERROR_HANDLE_EOF, as on Windows), FALSE and the reason on failure.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
// The low 32 bits of the size; the high ones through fileSizeHigh when
// given (INVALID_FILE_SIZE with GetLastError() = 0 is then a valid size).
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
// Closes a file or a mapping handle. A mapping's views stay valid until
// they are unmapped.
BOOL CloseHandle(HANDLE object);
// Writes the file's data and metadata through to the disk (the file must
// have been opened for writing).
BOOL FlushFileBuffers(HANDLE file);
// Renames a file in one step. With MOVEFILE_REPLACE_EXISTING an existing
// file of the new name is replaced (a folder, a device or any other file
// that is not a regular file or a symbolic link never is:
// ERROR_ACCESS_DENIED); without it, an existing name fails with
// ERROR_ALREADY_EXISTS. Both names must be on one file system
// (ERROR_NOT_SAME_DEVICE). With MOVEFILE_WRITE_THROUGH the folder's new
// entry is on the disk on return.
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
// Refuses (ERROR_ACCESS_DENIED) to remove a folder, a device or any other
// file that is not a regular file or a symbolic link.
BOOL DeleteFileA(LPCSTR fileName);

// The attributes of the file a path names (a symbolic link is followed; the
// link itself adds FILE_ATTRIBUTE_REPARSE_POINT): FILE_ATTRIBUTE_DIRECTORY
// for a folder, FILE_ATTRIBUTE_DEVICE for a device, a pipe or a socket,
// FILE_ATTRIBUTE_READONLY for a file nobody may write (no write permission
// bit), FILE_ATTRIBUTE_NORMAL for a plain file. INVALID_FILE_ATTRIBUTES and
// the reason when there is none.
DWORD GetFileAttributesA(LPCSTR fileName);
// The attributes (as GetFileAttributesA gives them), size, link count and
// file index of an open file.
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);
// The absolute path of an open file, with every symbolic link resolved;
// the length copied (without the terminating zero), or, when the buffer is
// too small, the size it needs (with it); 0 on failure.
DWORD GetFinalPathNameByHandleA(HANDLE file, LPSTR path, DWORD size, DWORD flags);
// Moves the file pointer of an open file; the low 32 bits of the new
// position (the high ones through distanceHigh when given).
DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD method);
// Ends the file at its file pointer.
BOOL SetEndOfFile(HANDLE file);
// Replaces the file `replaced` by `replacement` in one step, the way Windows
// does: the result keeps the replaced file's permissions and, where the
// process may set it, its owner. `replaced` must be an existing regular file
// (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED otherwise); both on one file
// system. A backup name is not supported (ERROR_INVALID_PARAMETER). With
// REPLACEFILE_WRITE_THROUGH the folder's new entry is on the disk on return.
BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, LPVOID exclude,
                  LPVOID reserved);
// dwAllocationGranularity is fixed at 65536, dwPageSize at 4096.
void GetSystemInfo(LPSYSTEM_INFO systemInfo);

#endif  // !_WIN32

namespace platform {

// Converts a string of the library's text encoding (GB18030, which reads
// code page 936 as it stands) to UTF-8; undecodable bytes become '?'.
std::string Cp936ToUtf8(const char* s);
// Bytes of the GB18030 character at s[i] of a string of n bytes (1, 2 or 4;
// 1 for a byte that begins no whole character).
std::size_t TextCharBytes(const char* s, std::size_t i, std::size_t n);

// A test seam of the file-mapping stand-in: the hook is called before a
// view's bytes are read from its file (MapViewOfFile, ReadFile) and before they are
// written back (FlushViewOfFile, UnmapViewOfFile), so that a test can change
// the file in between, as another process might. Null removes it.
enum class FileViewStep { kRead, kWriteBack };
void SetFileViewHook(void (*hook)(FileViewStep step, void* user), void* user);

}  // namespace platform
