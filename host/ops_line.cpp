// Pens and polylines: the line container, container 1.
#include "host/dispatch.h"
#include "host/entries.h"
#include "store/line.h"

namespace vorerar::ops {

namespace {

constexpr ULONG kNone = 0xFFFFFFFFu;

// Runs f on the current controller's line container; `fail` without one.
template <typename R, typename F>
R OnLines(R fail, F&& f) noexcept {
  return OnController(fail, [&](zimShowController& c) -> R {
    auto* l = dynamic_cast<zimShowLineBufferContainer*>(c.Container(kLineContainer));
    if (l == nullptr) return fail;
    return f(*l);
  });
}
template <typename F>
void OnLines(F&& f) noexcept {
  OnController([&](zimShowController& c) {
    if (auto* l = dynamic_cast<zimShowLineBufferContainer*>(c.Container(kLineContainer))) f(*l);
  });
}

}  // namespace

ULONG zimShowCreatePen(float* dashes, int dashCount, float dashScale, SHORT width, USHORT* rgb,
                       USHORT viewFilter) noexcept {
  return OnLines(kNone, [&](zimShowLineBufferContainer& l) {
    return l.CreatePen(dashes, dashCount, dashScale, width, rgb, viewFilter);
  });
}

void zimShowModifyPen(ULONG pen, float* dashes, int dashCount, float dashScale, SHORT width,
                      USHORT* rgb, USHORT viewFilter) noexcept {
  OnLines([&](zimShowLineBufferContainer& l) {
    l.ModifyPen(pen, dashes, dashCount, dashScale, width, rgb, viewFilter);
  });
}

void zimShowAppendPen(ULONG pen) noexcept {
  OnLines([&](zimShowLineBufferContainer& l) { l.AppendPen(pen); });
}

ULONG zimShowCreatePolylines(LONG id, double* points, int count, USHORT type) noexcept {
  return OnLines(kNone, [&](zimShowLineBufferContainer& l) {
    return l.CreatePolylines(id, points, count, type);
  });
}

void zimShowAppendPolylines(ULONG polyline) noexcept {
  OnLines([&](zimShowLineBufferContainer& l) { l.AppendPolylines(polyline); });
}

void zimShowTransformPolylineBy(LONG id, ULONG polyline, double* m) noexcept {
  OnLines([&](zimShowLineBufferContainer& l) { l.TransformPolylineBy(id, polyline, m); });
}

void zimShowShowPolylines(ULONG polyline, int show) noexcept {
  OnLines([&](zimShowLineBufferContainer& l) { l.ShowPolylines(polyline, show); });
}

ULONG zimShowGetVertexsofLine(ULONG polyline, void*& vertices) noexcept {
  return OnLines(ULONG{0}, [&](zimShowLineBufferContainer& l) {
    return l.GetVertexsofLine(polyline, vertices);
  });
}

USHORT zimShowGetPolylineType(ULONG polyline) noexcept {
  return OnLines(USHORT{0},
                 [&](zimShowLineBufferContainer& l) { return l.GetPolylineType(polyline); });
}

}  // namespace vorerar::ops
