// What the Win32 host API shares inside the platform library on Windows.
#pragma once

#include "platform/win/windef.h"

namespace platform {

// A message box of the library: to the host's handler when it set one
// (zimHostSetMessageHandler), else the platform's own modal message box.
int HostMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

}  // namespace platform
