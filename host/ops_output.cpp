// Scene files, thumbnails, frame surfaces, print settings and pixel output.
#include "controller/scene.h"
#include "controller/settings.h"
#include "host/dispatch.h"
#include "host/entries.h"
#include "persist/scenefile.h"
#include "platform/win/winbase.h"
#include "render/render.h"

namespace vorerar::ops {

namespace {

// Scene-file operations tell the host how they went through the thread's
// last error: no current controller, and memory that ran out, are failures
// too.
template <typename F>
void ReportingFailure(F&& f) noexcept {
  zimShowController* c = CurrentController();
  if (c == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return;
  }
  if (!Guard(false, [&] {
        f(*c);
        return true;
      })) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // namespace

// Scene files: the current controller's display data, and the thumbnail at
// the start of a file.
void zimShowSave(const char* path) noexcept {
  ReportingFailure([&](zimShowController& c) { SaveScene(c, path); });
}

void zimShowOpen(const char* path) noexcept {
  ReportingFailure([&](zimShowController& c) { OpenScene(c, path); });
}

void zimShowGetThumbnails(const char* path, unsigned char* pixels) noexcept {
  ReportingFailure([&](zimShowController&) { ReadSceneThumbnail(path, pixels); });
}

// Frame surfaces: only the Direct3D renderer keeps them; the others ignore
// these calls.
void zimShowSetCountofFrameSurfaces(ULONG count) noexcept {
  OnController([&](zimShowController& c) {
    // A controller may have no current renderer; the count is then dropped and not remembered for
    // later.
    if (zimShowRender* r = c.CurrentRender()) r->SetCountOfFrameSurfaces(count);
  });
}

void zimShowClearFrameSurfaces() noexcept {
  OnController([](zimShowController& c) {
    if (zimShowRender* r = c.CurrentRender()) r->ClearFrameSurfaces();
  });
}

// Runs a scene drawing in the trace pass with index 0; zimShowTranceRecoderFrameSurface uses the
// same route with the frame-record pass and the caller's index.
void zimShowSaveFrameBackSurface() noexcept {
  OnController([](zimShowController& c) { c.DrawSceneInPass(kPassTrace, 0); });
}

void zimShowTranceRecoderFrameSurface(ULONG index) noexcept {
  OnController(
      [&](zimShowController& c) { c.DrawSceneInPass(kPassFrameRecord, static_cast<int>(index)); });
}

int zimShowRenderFrameSurface(ULONG index) noexcept {
  return OnController(nocontroller::zimShowRenderFrameSurface,
                      [&](zimShowController& c) { return c.RenderFrameSurface(index); });
}

// Print settings live in the shared settings, so they can be set before a controller exists. Only
// the handles are stored, so the caller must keep the device context and window alive while they
// are in use.
void zimShowSetPrintInfo(HDC dc, HWND window, int a, int colorSwitch) noexcept {
  zimShowSettings& s = Settings();
  s.printerDC = dc;
  s.printWindow = window;
  s.printValueA = a;
  s.printColorSwitch = colorSwitch;
}

// Has no device context to offer: callers get null whatever the render mode.
HDC zimShowGetSurfaceHDC() noexcept { return nullptr; }

double zimShowSetPrintViewScale(double scale) noexcept {
  return OnController(nocontroller::zimShowSetPrintViewScale,
                      [&](zimShowController& c) { return c.SetPrintViewScale(scale); });
}

void zimShowSetPrintArea(CRect first, CRect second) noexcept {
  Settings().printArea[0] = first;
  Settings().printArea[1] = second;
}

int zimShowGetDrawSurfaceData(unsigned char* pixels, int& size) noexcept {
  return OnController(nocontroller::zimShowGetDrawSurfaceData, [&](zimShowController& c) {
    zimShowRender* r = c.CurrentRender();
    if (r == nullptr) return 0;
    unsigned char* buffer = pixels;  // null asks for the size
    return r->GetDrawSurfaceData(&buffer, &size);
  });
}

LONG zimShowGetBitmap(unsigned char* pixels, int width, int height) noexcept {
  return OnController(nocontroller::zimShowGetBitmap,
                      [&](zimShowController& c) { return c.GetBitmap(pixels, width, height); });
}

}  // namespace vorerar::ops
