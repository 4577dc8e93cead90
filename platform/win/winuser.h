// Windows, timers and message boxes on headless host windows.
#pragma once

#include "platform/win/windef.h"

#ifndef _WIN32
// Message box flags and results.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ICONERROR 0x00000010u
#define MB_ICONWARNING 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#define IDOK 1

typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

BOOL IsWindow(HWND hWnd);
BOOL GetClientRect(HWND hWnd, LPRECT rect);
BOOL GetWindowRect(HWND hWnd, LPRECT rect);
UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hWnd, UINT_PTR id);
int MessageBoxA(HWND hWnd, LPCSTR text, LPCSTR caption, UINT type);

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL PtInRect(const RECT* rect, POINT pt);

// GR_GDIOBJECTS: the number of GDI objects alive in the process (stock
// objects made so far included). The process handle is not looked at.
#define GR_GDIOBJECTS 0u
DWORD GetGuiResources(HANDLE process, DWORD flags);

namespace platform {

// The pixels of a host window: 32-bit blue, green, red, x, top row first.
// `pitch` is in bytes. The pointer stays valid until the window is resized
// or destroyed.
struct WindowSurface {
  std::uint32_t* bits;
  int width;
  int height;
  int pitch;
};

// Looks up a live host window's pixels; false for a null, destroyed or
// never-created handle. Used by the GDI window DC and by Present.
bool GetWindowSurface(HWND hWnd, WindowSurface* out);

}  // namespace platform
#endif  // !_WIN32
