// Basic Win32 types at their 32-bit Windows widths, handles and small records.
// LONG and ULONG are 32-bit here, never the 64-bit long of Linux.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
// Windows: the platform's own types (its LONG is 32 bits wide too).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else

typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef std::uint32_t UINT;
typedef std::int32_t INT;
typedef std::int32_t BOOL;
typedef std::int16_t SHORT;
typedef std::uint16_t USHORT;
typedef float FLOAT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef char16_t WCHAR;  // UTF-16 code unit, as on Windows
typedef std::int32_t HRESULT;
typedef DWORD COLORREF;
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t INT_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t ULONG_PTR;
// WPARAM and LPARAM are as wide as a pointer, so a pointer cast into one survives in a 64-bit
// build, where a UINT or LONG would cut it.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPWSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef BYTE* LPBYTE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Gives each handle its own struct type, so the compiler rejects an HDC passed where an HWND is
// expected. The struct only makes the pointer types distinct.
#define VORERAR_DECLARE_HANDLE(name) \
  struct name##__ {                  \
    int unused;                      \
  };                                 \
  typedef struct name##__* name

VORERAR_DECLARE_HANDLE(HWND);
VORERAR_DECLARE_HANDLE(HDC);
VORERAR_DECLARE_HANDLE(HBITMAP);
VORERAR_DECLARE_HANDLE(HPEN);
VORERAR_DECLARE_HANDLE(HBRUSH);
VORERAR_DECLARE_HANDLE(HFONT);
VORERAR_DECLARE_HANDLE(HRGN);
VORERAR_DECLARE_HANDLE(HINSTANCE);
// As a void pointer it takes an HPEN, HBRUSH or HBITMAP without a cast; going back to the specific
// handle needs one.
typedef void* HGDIOBJ;
typedef HINSTANCE HMODULE;

// HRESULT codes
#define S_OK ((HRESULT)0)
// Counts as success because it is not negative, so SUCCEEDED and a comparison with S_OK give
// different answers for it.
#define S_FALSE ((HRESULT)1)
// The failure codes have the top bit set, so the cast to the signed 32-bit HRESULT makes them
// negative, which is what FAILED tests.
#define E_FAIL ((HRESULT)0x80004005)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_POINTER ((HRESULT)0x80004003)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// Red sits in the lowest byte: RGB(255, 128, 0) is 0x000080FF. Each component is cut to 8 bits
// first, so 256 becomes 0 instead of spilling into the next colour.
#define RGB(r, g, b) \
  ((COLORREF)(((BYTE)(r)) | (((WORD)((BYTE)(g))) << 8) | (((DWORD)((BYTE)(b))) << 16)))
#define GetRValue(c) ((BYTE)((c)&0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *LPSIZE;

#define LF_FACESIZE 32

// Five 4-byte LONGs, eight single bytes and the 32-byte name add up to 60 with no padding.
typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *LPLOGFONTA;

typedef struct tagPOLYTEXTA {
  int x;
  int y;
  UINT n;
  LPCSTR lpstr;
  UINT uiFlags;
  RECT rcl;
  int* pdx;
} POLYTEXTA;

#endif  // _WIN32

// These checks stand outside the platform switch, so they hold for the Windows SDK's types as well
// as for the ones declared above.
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA keeps its 60-byte Windows layout");
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8, "RECT and POINT keep their layout");
static_assert(sizeof(LONG) == 4 && sizeof(ULONG) == 4 && sizeof(DWORD) == 4 && sizeof(WCHAR) == 2,
              "the Win32 widths");
