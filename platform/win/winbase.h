// Kernel-side stand-ins: strings, code page 936 conversion.
#pragma once

#include <string>

#include "platform/win/windef.h"

#define CP_ACP 0u
#define CP_UTF8 65001u

// Byte-string helpers with Win32 semantics (a null string has length 0).
int lstrlenA(LPCSTR s);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);

// Code page conversion. Code page 936 (and CP_ACP, which is 936 for the
// drawings this library shows) and CP_UTF8 are supported; others fail with 0.
// cbMultiByte = -1 converts up to and including the terminating zero.
// A zero output size asks for the required size in characters.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbMultiByte, LPWSTR dst,
                        int cchWideChar);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchWideChar, LPSTR dst,
                        int cbMultiByte, LPCSTR defaultChar, BOOL* usedDefault);

namespace platform {

// Converts a code page 936 string to UTF-8; undecodable bytes become '?'.
std::string Cp936ToUtf8(const char* s);

}  // namespace platform
