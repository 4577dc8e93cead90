// What the Win32 host API shares inside the platform library on Windows.
#pragma once

#include <cstdint>

#include "platform/win/windef.h"

namespace platform {

// A message box of the library: to the host's handler when it set one
// (zimHostSetMessageHandler), else the platform's own modal message box.
int HostMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// A 32-bit DIB section of width x height, top row first (blue, green, red,
// x per pixel, pitch 4 x width), and its pixels in `bits`; null when it
// cannot be made. Window read-backs and printer pages are such bitmaps.
HBITMAP CreateTopDownDib(int width, int height, std::uint32_t** bits);

}  // namespace platform
