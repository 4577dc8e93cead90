// The small part of MFC the library uses: the application object, CRect and
// AfxMessageBox.
#pragma once

#include "platform/win/windef.h"
#include "platform/win/winuser.h"

// A Windows host that uses MFC itself has included the real afxwin.h before
// the library's headers: its CRect (a plain RECT, as ours) serves them.
#if !defined(__AFXWIN_H__) || !defined(_WIN32)

// One application object per module. Its InitInstance runs when the module
// is loaded: the module defines its object and then VORERAR_MODULE_STARTUP.
class CWinApp {
 public:
  explicit CWinApp(LPCSTR appName = nullptr) : m_pszAppName(appName) {}
  virtual ~CWinApp() = default;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }

  LPCSTR m_pszAppName;
};

namespace platform {
// Runs the application object's start-up once; called from the module's
// static initialisation, after the object itself is constructed.
struct ModuleStartup {
  explicit ModuleStartup(CWinApp& app) { app.InitInstance(); }
};
}  // namespace platform

#define VORERAR_MODULE_STARTUP(app) static ::platform::ModuleStartup vorerarModuleStartup_(app)

int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);

class CRect : public tagRECT {
 public:
  CRect() : tagRECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
  CRect(const RECT& r) : tagRECT(r) {}  // NOLINT: implicit like MFC
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  bool operator==(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

static_assert(sizeof(CRect) == 16, "CRect is a plain RECT");
#endif  // !__AFXWIN_H__ || !_WIN32
