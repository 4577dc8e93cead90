/*
 * Shows a message box with no owner window and an empty title, ignoring the help id.
 */
#include "platform/mfc/afxwin.h"

#ifdef _WIN32
#include "platform/win32/hostwin32.h"

int AfxMessageBox(LPCSTR text, UINT type, UINT /*helpId*/) {
  return platform::HostMessageBox(nullptr, text, "", type);
}
#else
int AfxMessageBox(LPCSTR text, UINT type, UINT /*helpId*/) {
  return MessageBoxA(nullptr, text, "", type);
}
#endif
