/// @file winhost.h
/// The host side of windows and message boxes: what a host program would get
/// from Win32 on Windows, for headless windows whose pixels it can read. On
/// Windows they are real frameless windows (platform/win32/window.cpp).
#pragma once

#include "platform/win/windef.h"

extern "C" {

/// Creates a headless window with a client area of width x height pixels
/// (each clamped to 1..16384), cleared to black. Never returns a handle that
/// was used before, so a destroyed handle stays invalid.
HWND zimHostCreateWindow(int width, int height);

/// Destroys a window; its handle becomes invalid (IsWindow fails). A null,
/// destroyed or unknown handle is ignored.
void zimHostDestroyWindow(HWND h);

/// Changes the client size (clamped as above); the pixels are cleared.
/// Returns 1 on success, 0 for an invalid handle.
int zimHostResizeWindow(HWND h, int width, int height);

/// The 32-bit pixels (blue, green, red, x) that the library last put on the
/// window, top row first; pitch in bytes. Null for an invalid handle.
const std::uint32_t* zimHostWindowPixels(HWND h, int* width, int* height, int* pitch);

/// 1 while timer `id` of window h runs (started by SetTimer, not killed).
/// On Windows, which cannot be asked about a timer without stopping it, the
/// check stops it and starts a running one again at the shortest period.
int zimHostWindowTimerRunning(HWND h, UINT_PTR id);

/// Receives every message box: text and caption converted from code page 936
/// to UTF-8. A null function restores the default, which writes the text to
/// standard error.
typedef void (*zimHostMessageHandler)(void* user, const char* text_utf8, const char* caption_utf8);
void zimHostSetMessageHandler(zimHostMessageHandler fn, void* user);
}
