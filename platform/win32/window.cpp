// The host API's windows on Win32: real top-level windows without a frame,
// so that the client area is the window, shown without being activated (a
// hidden window's device context draws nothing). Their pixels are read back
// with BitBlt from the window's DC into a top-down 32-bit DIB section.
//
// Each window gets a place on the screen that no other host window covers:
// where a system keeps no picture of a covered window of its own (Wine on an
// X server without a compositor), what Direct3D presented into a covered part
// would be lost, and the read-back would show the window in front.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/win/winbase.h"
#include "platform/win/winhost.h"
#include "platform/win32/hostwin32.h"

namespace {

const char kWindowClass[] = "vorerarHostWindow";

struct Readback {
  HBITMAP bitmap = nullptr;
  std::uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;
};

// The read-back bitmap of each live window; it stays valid until the window
// is resized or destroyed, as the stand-ins' pixels do.
std::map<HWND, Readback>& Readbacks() {
  static std::map<HWND, Readback> readbacks;
  return readbacks;
}

// Every live host window has an entry, with or without its bitmap.
void DropReadback(HWND h) {
  auto it = Readbacks().find(h);
  if (it == Readbacks().end()) return;
  if (it->second.bitmap != nullptr) DeleteObject(it->second.bitmap);
  Readbacks().erase(it);
}

int ClampSize(int v) { return std::clamp(v, 1, 16384); }

bool Overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The first free place for a width x height window, scanned from the top
// left corner along the edges of the host windows already there; the top
// left corner when none is free.
POINT FreePlace(HWND self, int width, int height) {
  std::vector<RECT> taken;
  for (const auto& [h, rb] : Readbacks()) {
    RECT r{};
    if (h != self && GetWindowRect(h, &r)) taken.push_back(r);
  }
  std::vector<POINT> candidates{{0, 0}};
  for (const RECT& r : taken) {
    candidates.push_back({r.right, r.top});
    candidates.push_back({r.left, r.bottom});
    candidates.push_back({0, r.bottom});
    candidates.push_back({r.right, 0});
  }
  std::sort(candidates.begin(), candidates.end(),
            [](POINT a, POINT b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  for (POINT p : candidates) {
    const RECT place{p.x, p.y, p.x + width, p.y + height};
    if (place.right > screenWidth || place.bottom > screenHeight) continue;
    if (std::none_of(taken.begin(), taken.end(),
                     [&](const RECT& r) { return Overlaps(r, place); })) {
      return p;
    }
  }
  return {0, 0};
}

// Paints nothing and erases nothing: the client area shows what the library
// put there, and stays so when the window is uncovered or shown.
LRESULT CALLBACK HostWindowProc(HWND h, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(h, message, w, l);
  }
}

bool RegisterHostClass() {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kWindowClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

bool IsHostWindow(HWND h) {
  char name[sizeof kWindowClass + 1] = {};
  return h != nullptr && IsWindow(h) && GetClassNameA(h, name, sizeof name) > 0 &&
         lstrcmpA(name, kWindowClass) == 0;
}

void ClearToBlack(HWND h, int width, int height) {
  HDC dc = GetDC(h);
  if (dc == nullptr) return;
  RECT r{0, 0, width, height};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(h, dc);
}

void PumpMessages(HWND h) {
  MSG message;
  while (PeekMessageA(&message, h, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

void ReadWindow(HWND h, const Readback& rb) {
  HDC windowDC = GetDC(h);
  HDC memory = CreateCompatibleDC(windowDC);
  HGDIOBJ old = SelectObject(memory, rb.bitmap);
  BitBlt(memory, 0, 0, rb.width, rb.height, windowDC, 0, 0, SRCCOPY);
  GdiFlush();
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(h, windowDC);
}

zimHostMessageHandler gMessageHandler = nullptr;
void* gMessageUser = nullptr;

std::string ToUtf8(LPCSTR s) { return platform::Cp936ToUtf8(s != nullptr ? s : ""); }

}  // namespace

extern "C" {

HWND zimHostCreateWindow(int width, int height) {
  if (!RegisterHostClass()) return nullptr;
  width = ClampSize(width);
  height = ClampSize(height);
  const POINT at = FreePlace(nullptr, width, height);
  HWND h =
      CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kWindowClass, "vorerar", WS_POPUP, at.x,
                      at.y, width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (h == nullptr) return nullptr;
  Readbacks()[h];
  ShowWindow(h, SW_SHOWNOACTIVATE);
  ClearToBlack(h, width, height);
  return h;
}

void zimHostDestroyWindow(HWND h) {
  if (!IsHostWindow(h)) return;
  DropReadback(h);
  DestroyWindow(h);
}

int zimHostResizeWindow(HWND h, int width, int height) {
  if (!IsHostWindow(h)) return 0;
  width = ClampSize(width);
  height = ClampSize(height);
  DropReadback(h);
  const POINT at = FreePlace(h, width, height);
  Readbacks()[h];
  if (SetWindowPos(h, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE) == 0) {
    return 0;
  }
  ClearToBlack(h, width, height);
  return 1;
}

const std::uint32_t* zimHostWindowPixels(HWND h, int* width, int* height, int* pitch) {
  if (!IsHostWindow(h)) return nullptr;
  RECT client{};
  GetClientRect(h, &client);
  const int w = std::max<int>(1, client.right - client.left);
  const int ht = std::max<int>(1, client.bottom - client.top);
  Readback& rb = Readbacks()[h];
  if (rb.bitmap == nullptr || rb.width != w || rb.height != ht) {
    if (rb.bitmap != nullptr) DeleteObject(rb.bitmap);
    rb.bitmap = platform::CreateTopDownDib(w, ht, &rb.bits);
    rb.width = w;
    rb.height = ht;
    if (rb.bitmap == nullptr) {
      rb = Readback{};
      return nullptr;
    }
  }
  // What Direct3D presented may reach the window some milliseconds after
  // Present returned (Wine's GL swap is asynchronous): the window's messages
  // are handled and its pixels read until two reads 10 ms apart agree, for
  // at most half a second.
  std::vector<std::uint32_t> previous;
  for (int attempt = 0; attempt < 50; ++attempt) {
    PumpMessages(h);
    ReadWindow(h, rb);
    const std::size_t n = static_cast<std::size_t>(w) * ht;
    if (attempt > 0 && std::equal(previous.begin(), previous.end(), rb.bits)) break;
    previous.assign(rb.bits, rb.bits + n);
    Sleep(10);
  }
  // The fourth byte is left as the blit leaves it elsewhere: made 0 here, as
  // solid drawing makes it.
  for (std::size_t i = 0, n = static_cast<std::size_t>(w) * ht; i < n; ++i) rb.bits[i] &= 0xFFFFFFu;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = ht;
  if (pitch != nullptr) *pitch = w * 4;
  return rb.bits;
}

// Win32 cannot be asked whether a timer runs without stopping it: the probe
// stops it and, when it ran, starts it again with the shortest period.
int zimHostWindowTimerRunning(HWND h, UINT_PTR id) {
  if (!IsHostWindow(h) || KillTimer(h, id) == 0) return 0;
  SetTimer(h, id, USER_TIMER_MINIMUM, nullptr);
  return 1;
}

void zimHostSetMessageHandler(zimHostMessageHandler fn, void* user) {
  gMessageHandler = fn;
  gMessageUser = user;
}

}  // extern "C"

namespace platform {

HBITMAP CreateTopDownDib(int width, int height, std::uint32_t** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  *bits = bitmap != nullptr ? static_cast<std::uint32_t*>(pixels) : nullptr;
  return bitmap;
}

int HostMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (gMessageHandler == nullptr) return MessageBoxA(owner, text, caption, type);
  const std::string t = ToUtf8(text);
  const std::string c = ToUtf8(caption);
  gMessageHandler(gMessageUser, t.c_str(), c.c_str());
  return IDOK;
}

}  // namespace platform
