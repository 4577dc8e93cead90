// Temporary and short-life overlay data.
#include "content/transientdata.h"
#include "controller/renderfactory.h"
#include "controller/settings.h"
#include "host/dispatch.h"
#include "host/entries.h"
#include "platform/win/winuser.h"
#include "render/render.h"

namespace vorerar::ops {

void zimShowClearShortLifeData() noexcept {
  OnController([](zimShowController& c) {
    if (c.renderFactory == nullptr || c.shortLifeData == nullptr) return;
    c.renderFactory->ForEachRender([](zimShowRender& r) { r.ClearTempBuffers(); });
    c.shortLifeData->ClearTransientSet();
  });
}

void zimShowBeginCreateShortLifeData() noexcept { Settings().shortLifeRedirect = 1; }

void zimShowEndCreateShortLifeData() noexcept {
  Settings().shortLifeRedirect = 0;
  OnController([](zimShowController& c) {
    zimShowRender* r = c.CurrentRender();
    if (r == nullptr || c.shortLifeData == nullptr) return;
    c.renderFactory->ForEachRender([](zimShowRender& x) { x.ClearTempBuffers(); });
    c.shortLifeData->HandShortLifeData(r);
  });
}

void zimShowClearTempData() noexcept {
  OnController([](zimShowController& c) {
    if (c.tempData != nullptr && IsWindow(c.window)) c.tempData->ClearTransientSet();
  });
}

void zimShowPresentTempData() noexcept {
  OnController([](zimShowController& c) {
    zimShowRender* r = c.CurrentRender();
    if (r != nullptr && c.tempData != nullptr && IsWindow(c.window)) c.tempData->PrepareTempData(r);
  });
}

// The overlay records (pens, point shapes, fonts, texts) are not part of
// the library yet: these operations find no object and give their
// no-controller result.

void zimShowShortLifeDataTransFormby(double*) noexcept {}
ULONG zimShowSetTempPen(ULONG, float, float*, int, float, SHORT, USHORT*, int) noexcept {
  return 0xFFFFFFFFu;
}
void zimShowSetTempPenByIndex(ULONG) noexcept {}
ULONG zimShowGetTempPen() noexcept { return 0xFFFFFFFFu; }
void zimShowSetColorofTempTexts(USHORT*, int) noexcept {}
void zimShowSetColorofTempWires(USHORT*) noexcept {}
void zimShowSetMaterialofTempTriangles(float*, float*) noexcept {}
ULONG zimShowSetTempPointShape(float, USHORT*) noexcept { return 0xFFFFFFFFu; }
void zimShowSetTempPointShapeByIndex(ULONG) noexcept {}
ULONG zimShowGetTempPointShape() noexcept { return 0xFFFFFFFFu; }
void zimShowAppendTempPoints(double*, int) noexcept {}
void zimShowAppendTempPolylines(double*, int, USHORT) noexcept {}
ULONG zimShowAppendTempFont(LOGFONTA*, double) noexcept { return 0xFFFFFFFFu; }
ULONG zimShowAppendTempText(const LONG&, const char* const, const double*, USHORT, ULONG,
                            const double*, double*, USHORT) noexcept {
  return 0xFFFFFFFFu;
}
LONG zimShowGetTempTextLength(ULONG) noexcept { return -1; }
void zimShowAppendTempMesh(ULONG) noexcept {}
ULONG zimShowCopyTextToTempData(ULONG) noexcept { return 0xFFFFFFFFu; }

}  // namespace vorerar::ops
