// Scene files, thumbnails, frame surfaces, print settings and pixel output.
#include "controller/renderfactory.h"
#include "controller/settings.h"
#include "host/dispatch.h"
#include "host/entries.h"

namespace vorerar::ops {

// Scene files: the controller section and the container sections are
// written through the serialize filter.
void zimShowSave(const char* path) noexcept { (void)path; }
void zimShowOpen(const char* path) noexcept { (void)path; }
void zimShowGetThumbnails(const char* path, unsigned char* pixels) noexcept {
  (void)path, (void)pixels;
}

// Frame surfaces live on the Direct3D device.
void zimShowSetCountofFrameSurfaces(ULONG count) noexcept { (void)count; }
void zimShowClearFrameSurfaces() noexcept {}
void zimShowSaveFrameBackSurface() noexcept {}
void zimShowTranceRecoderFrameSurface(ULONG index) noexcept { (void)index; }
int zimShowRenderFrameSurface(ULONG index) noexcept {
  (void)index;
  return 0;
}

void zimShowSetPrintInfo(HDC dc, HWND window, int a, int colorSwitch) noexcept {
  zimShowSettings& s = Settings();
  s.printerDC = dc;
  s.printWindow = window;
  s.printValueA = a;
  s.printColorSwitch = colorSwitch;
}

HDC zimShowGetSurfaceHDC() noexcept { return nullptr; }

double zimShowSetPrintViewScale(double scale) noexcept {
  (void)scale;
  return 0.0;
}

void zimShowSetPrintArea(CRect first, CRect second) noexcept {
  Settings().printArea[0] = first;
  Settings().printArea[1] = second;
}

int zimShowGetDrawSurfaceData(unsigned char* pixels, int& size) noexcept {
  (void)pixels, (void)size;
  return 0;
}

LONG zimShowGetBitmap(unsigned char* pixels, int width, int height) noexcept {
  (void)pixels, (void)width, (void)height;
  return 1;
}

}  // namespace vorerar::ops
