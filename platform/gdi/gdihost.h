/// @file gdihost.h
/// The host side of printing: a host program makes the printer device
/// context that it hands to the library, and reads the printed page back.
#pragma once

#include <cstdint>

#include "platform/win/windef.h"

extern "C" {

/// Creates a printer DC with a page of width x height pixels, white. Null
/// when a size is not positive, the page exceeds 2^28 pixels, or memory runs
/// out. Every GDI call on a null DC fails, so a null printer DC prints nothing.
HDC zimHostCreatePrinterDC(int width, int height);

/// The page's 32-bit pixels (blue, green, red, x), top row first, pitch in
/// bytes. Null for anything but a live printer DC. Valid until the DC is
/// deleted.
const std::uint32_t* zimHostPrinterPixels(HDC dc, int* width, int* height, int* pitch);

/// Deletes a printer DC (also deselecting whatever the library left selected
/// in it). A null, deleted or non-printer DC is ignored.
void zimHostDeletePrinterDC(HDC dc);
}
