// Temporary and short-life overlay data. The operations that fill a set
// work on the short-life set between zimShowBeginCreateShortLifeData and
// zimShowEndCreateShortLifeData, and on the temporary set otherwise.
#include "content/transientdata.h"
#include "controller/settings.h"
#include "host/dispatch.h"
#include "host/entries.h"

namespace vorerar::ops {

namespace {

// The set the filling operations work on: the redirect flag is process-wide.
zimShowTransientData* RoutedSet(zimShowController& c) {
  // While the flag is set there is no fallback to the temporary set: a null shortLifeData is
  // returned as it is, and the callers below then do nothing or return their fail value.
  if (Settings().shortLifeRedirect != 0) return c.shortLifeData;
  return c.tempData;
}

// Runs f(set) on the routed set of the current controller; `fail` without
// a controller or that set.
template <typename R, typename F>
R OnRoutedSet(R fail, F&& f) noexcept {
  // The type of fail fixes R, and what f returns is converted to it. So fail must have the
  // operation's own return type, or a result could be narrowed. The same fail covers both cases, a
  // missing controller and a missing set.
  return OnController(fail, [&](zimShowController& c) -> R {
    zimShowTransientData* s = RoutedSet(c);
    return s != nullptr ? f(*s) : fail;
  });
}
template <typename F>
void OnRoutedSet(F&& f) noexcept {
  OnController([&](zimShowController& c) {
    if (zimShowTransientData* s = RoutedSet(c)) f(*s);
  });
}

}  // namespace

// Goes to the controller directly and does not look at the redirect flag, so it can be called
// inside or outside a begin and end pair.
void zimShowClearShortLifeData() noexcept {
  OnController([](zimShowController& c) { c.ClearShortLifeData(); });
}

// Only sets the flag; nothing is cleared and no controller is needed. The flag is not a counter:
// after two begins a single end turns the redirect off. If the current controller changes before
// the end, filling continues in the new controller's short-life set.
void zimShowBeginCreateShortLifeData() noexcept { Settings().shortLifeRedirect = 1; }

void zimShowEndCreateShortLifeData() noexcept {
  // Cleared before the controller is looked up, so the redirect ends even when there is no current
  // controller. Otherwise later temporary data would keep going to the short-life set.
  Settings().shortLifeRedirect = 0;
  OnController([](zimShowController& c) { c.EndShortLifeData(); });
}

// Names the short-life set directly instead of using RoutedSet, so it also works after
// zimShowEndCreateShortLifeData, when the flag is already off.
void zimShowShortLifeDataTransFormby(double* m) noexcept {
  OnController([&](zimShowController& c) {
    if (c.shortLifeData != nullptr) c.shortLifeData->TransformShortLifeData(m);
  });
}

void zimShowClearTempData() noexcept {
  OnController([](zimShowController& c) { c.ClearTempData(); });
}

void zimShowPresentTempData() noexcept {
  OnController([](zimShowController& c) { c.PresentTempData(); });
}

ULONG zimShowSetTempPen(ULONG pattern, float patternScale, float* dashes, int dashCount,
                        float dashScale, SHORT width, USHORT* color, int kind) noexcept {
  return OnRoutedSet(nocontroller::zimShowSetTempPen, [&](zimShowTransientData& s) {
    return s.SetTempPen(pattern, patternScale, dashes, dashCount, dashScale, width, color, kind);
  });
}

// The index goes to whichever set is routed at this moment, so use it under the same redirect
// state in which it was obtained.
void zimShowSetTempPenByIndex(ULONG pen) noexcept {
  OnRoutedSet([&](zimShowTransientData& s) { s.SetTempPenByIndex(pen); });
}

// Asks the routed set, so the answer can differ inside and outside a begin and end pair. A host
// that saves the pen and restores it through zimShowSetTempPenByIndex must do both on the same
// side.
ULONG zimShowGetTempPen() noexcept {
  return OnRoutedSet(nocontroller::zimShowGetTempPen,
                     [](zimShowTransientData& s) { return s.GetTempPen(); });
}

void zimShowSetColorofTempTexts(USHORT* color, int highlight) noexcept {
  OnRoutedSet([&](zimShowTransientData& s) { s.SetColorofTempTexts(color, highlight); });
}

// Temporary wires have no colour of their own: nothing draws them.
void zimShowSetColorofTempWires(USHORT*) noexcept {}

void zimShowSetMaterialofTempTriangles(float* ambient, float* diffuse) noexcept {
  OnRoutedSet([&](zimShowTransientData& s) { s.SetMaterialofTempTriangles(ambient, diffuse); });
}

ULONG zimShowSetTempPointShape(float size, USHORT* color) noexcept {
  return OnRoutedSet(nocontroller::zimShowSetTempPointShape,
                     [&](zimShowTransientData& s) { return s.SetTempPointShape(size, color); });
}

void zimShowSetTempPointShapeByIndex(ULONG shape) noexcept {
  OnRoutedSet([&](zimShowTransientData& s) { s.SetTempPointShapeByIndex(shape); });
}

ULONG zimShowGetTempPointShape() noexcept {
  return OnRoutedSet(nocontroller::zimShowGetTempPointShape,
                     [](zimShowTransientData& s) { return s.GetTempPointShape(); });
}

void zimShowAppendTempPoints(double* xyz, int count) noexcept {
  OnRoutedSet([&](zimShowTransientData& s) { s.AppendTempPoints(xyz, count); });
}

void zimShowAppendTempPolylines(double* xyz, int count, USHORT type) noexcept {
  OnRoutedSet([&](zimShowTransientData& s) { s.AppendTempPolylines(xyz, count, type); });
}

ULONG zimShowAppendTempFont(LOGFONTA* font, double height) noexcept {
  return OnRoutedSet(nocontroller::zimShowAppendTempFont,
                     [&](zimShowTransientData& s) { return s.AppendTempFont(font, height); });
}

// Font and text numbers pass through the routed set too: append the font and the texts that use it
// under the same redirect state, and ask zimShowGetTempTextLength there as well.
ULONG zimShowAppendTempText(const LONG& id, const char* const text, const double* position,
                            USHORT align, ULONG font, const double* anchor, double* matrix,
                            USHORT textType) noexcept {
  return OnRoutedSet(nocontroller::zimShowAppendTempText, [&](zimShowTransientData& s) {
    return s.AppendTempText(id, text, position, align, font, anchor, matrix, textType);
  });
}

LONG zimShowGetTempTextLength(ULONG text) noexcept {
  return OnRoutedSet(nocontroller::zimShowGetTempTextLength,
                     [&](zimShowTransientData& s) { return s.GetTempTextLength(text); });
}

// Always fills the temporary set, even between begin and end, because it does not go through
// RoutedSet.
void zimShowAppendTempMesh(ULONG mesh) noexcept {
  OnController([&](zimShowController& c) {
    if (c.tempData != nullptr) c.tempData->AppendTempMesh(mesh);
  });
}

ULONG zimShowCopyTextToTempData(ULONG) noexcept { return nocontroller::zimShowCopyTextToTempData; }

}  // namespace vorerar::ops
