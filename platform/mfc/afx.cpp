/*
 * Shows a message box through MessageBoxA, ownerless; the help id is ignored.
 */
#include "platform/mfc/afxwin.h"

int AfxMessageBox(LPCSTR text, UINT type, UINT /*helpId*/) {
  return MessageBoxA(nullptr, text, "", type);
}
