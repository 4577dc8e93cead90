// Headless host windows: a table of live windows with their pixels and timers.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win/winbase.h"
#include "platform/win/winhost.h"
#include "platform/win/winuser.h"

namespace {

// One live window. The pixels lie row after row without padding, width * height of them, which is
// why the pitch is width * 4 everywhere below. A timer is only an id in the set; nothing here ever
// fires it.
struct HostWindow {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::set<UINT_PTR> timers;
};

// Handles are never dereferenced; they are numbers that are never reused.
std::map<HWND, HostWindow>& Windows() {
  // Built on first use, so a call from another file's static initialiser also finds it ready. Map
  // entries stay in place while others come and go, so a pointer from Find holds until that window
  // is erased.
  static std::map<HWND, HostWindow> windows;
  return windows;
}
// Starts above zero so that the first handle is not null.
std::uintptr_t gNextHandle = 0x10000;

HostWindow* Find(HWND h) {
  if (h == nullptr) return nullptr;
  auto& windows = Windows();
  auto it = windows.find(h);
  return it == windows.end() ? nullptr : &it->second;
}

// The lower bound of 1 keeps the pixel array from ever being empty: 0 and -5 become 1, and 20000
// becomes 16384.
int ClampSize(int v) { return std::clamp(v, 1, 16384); }

void SetSize(HostWindow& w, int width, int height) {
  w.width = ClampSize(width);
  w.height = ClampSize(height);
  // assign overwrites the old pixels too, where resize would keep them. It may move the storage,
  // so pixel pointers handed out earlier must be fetched again.
  w.pixels.assign(static_cast<std::size_t>(w.width) * static_cast<std::size_t>(w.height), 0u);
}

zimHostMessageHandler gMessageHandler = nullptr;
void* gMessageUser = nullptr;

}  // namespace

extern "C" {

HWND zimHostCreateWindow(int width, int height) {
  HWND h = reinterpret_cast<HWND>(gNextHandle);
  gNextHandle += 0x10;
  HostWindow& w = Windows()[h];
  SetSize(w, width, height);
  return h;
}

void zimHostDestroyWindow(HWND h) {
  if (h != nullptr) Windows().erase(h);
}

int zimHostResizeWindow(HWND h, int width, int height) {
  HostWindow* w = Find(h);
  if (w == nullptr) return 0;
  SetSize(*w, width, height);
  return 1;
}

const std::uint32_t* zimHostWindowPixels(HWND h, int* width, int* height, int* pitch) {
  HostWindow* w = Find(h);
  if (w == nullptr) return nullptr;
  if (width != nullptr) *width = w->width;
  if (height != nullptr) *height = w->height;
  if (pitch != nullptr) *pitch = w->width * 4;
  return w->pixels.data();
}

int zimHostWindowTimerRunning(HWND h, UINT_PTR id) {
  HostWindow* w = Find(h);
  // The && binds tighter than the ?:, so an invalid handle gives 0 without touching the set.
  return w != nullptr && w->timers.count(id) != 0 ? 1 : 0;
}

void zimHostSetMessageHandler(zimHostMessageHandler fn, void* user) {
  gMessageHandler = fn;
  gMessageUser = user;
}

}  // extern "C"

BOOL IsWindow(HWND hWnd) { return Find(hWnd) != nullptr ? TRUE : FALSE; }

BOOL GetClientRect(HWND hWnd, LPRECT rect) {
  HostWindow* w = Find(hWnd);
  if (w == nullptr || rect == nullptr) return FALSE;
  rect->left = 0;
  rect->top = 0;
  rect->right = w->width;
  rect->bottom = w->height;
  return TRUE;
}

// Headless windows have no frame and sit at the screen origin.
BOOL GetWindowRect(HWND hWnd, LPRECT rect) { return GetClientRect(hWnd, rect); }

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT /*elapse*/, TIMERPROC /*proc*/) {
  HostWindow* w = Find(hWnd);
  if (w == nullptr) return 0;
  // A set keeps one entry for an id that is started twice, so a single KillTimer ends it.
  w->timers.insert(id);
  return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR id) {
  HostWindow* w = Find(hWnd);
  if (w == nullptr) return FALSE;
  return w->timers.erase(id) != 0 ? TRUE : FALSE;
}

int MessageBoxA(HWND /*hWnd*/, LPCSTR text, LPCSTR caption, UINT /*type*/) {
  // Null is read as an empty text. The converted strings live only until this function returns, so
  // a handler that wants to keep them must copy them.
  std::string t = platform::Cp936ToUtf8(text != nullptr ? text : "");
  std::string c = platform::Cp936ToUtf8(caption != nullptr ? caption : "");
  if (gMessageHandler != nullptr) {
    gMessageHandler(gMessageUser, t.c_str(), c.c_str());
  } else {
    std::fprintf(stderr, "%s\n", t.c_str());
  }
  return IDOK;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  // Negative amounts shrink: {0, 0, 10, 10} with dx and dy of -2 becomes {2, 2, 8, 8}.
  rect->left -= dx;
  rect->top -= dy;
  rect->right += dx;
  rect->bottom += dy;
  return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT pt) {
  if (rect == nullptr) return FALSE;
  // Right and bottom are outside: {0, 0, 10, 10} holds (9, 9) but not (10, 10), and a rectangle of
  // zero width holds no point.
  return pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

namespace platform {

// Unlike zimHostWindowPixels, this hands out writable pixels. On false, *out is left as it was.
bool GetWindowSurface(HWND hWnd, WindowSurface* out) {
  HostWindow* w = Find(hWnd);
  if (w == nullptr || out == nullptr) return false;
  out->bits = w->pixels.data();
  out->width = w->width;
  out->height = w->height;
  out->pitch = w->width * 4;
  return true;
}

}  // namespace platform
