// Point shapes and points: the point container, container 3.
#include "content/point.h"
#include "host/dispatch.h"
#include "host/entries.h"

namespace vorerar::ops {

namespace {

constexpr ULONG kNone = 0xFFFFFFFFu;

// Runs f on the current controller's point container; `fail` without one.
template <typename R, typename F>
R OnPoints(R fail, F&& f) noexcept {
  return OnController(fail, [&](zimShowController& c) -> R {
    auto* p = dynamic_cast<zimShowPointBufContainer*>(c.Container(kPointContainer));
    if (p == nullptr) return fail;
    return f(*p);
  });
}
template <typename F>
void OnPoints(F&& f) noexcept {
  OnController([&](zimShowController& c) {
    if (auto* p = dynamic_cast<zimShowPointBufContainer*>(c.Container(kPointContainer))) f(*p);
  });
}

}  // namespace

ULONG zimShowCreatePointShape(USHORT* color, UINT style, ULONG size, USHORT viewFilter) noexcept {
  return OnPoints(kNone, [&](zimShowPointBufContainer& p) {
    return p.CreatePointShape(color, style, size, viewFilter);
  });
}

void zimShowModifyPointShape(ULONG shape, USHORT* color, UINT style, USHORT size,
                             USHORT viewFilter) noexcept {
  OnPoints([&](zimShowPointBufContainer& p) {
    p.ModifyPointShape(shape, color, style, size, viewFilter);
  });
}

void zimShowAppendPointShape(ULONG shape) noexcept {
  OnPoints([&](zimShowPointBufContainer& p) { p.AppendPointShape(shape); });
}

ULONG zimShowCreatePoint(double* xyz, LONG id) noexcept {
  return OnPoints(kNone, [&](zimShowPointBufContainer& p) { return p.CreatePoint(xyz, id); });
}

void zimShowAppendPoint(ULONG first, ULONG count) noexcept {
  OnPoints([&](zimShowPointBufContainer& p) { p.AppendPoint(first, count); });
}

void zimShowShowPoint(ULONG point, int show) noexcept {
  OnPoints([&](zimShowPointBufContainer& p) { p.ShowPoint(point, show); });
}

void zimShowTransformPointBy(LONG id, ULONG point, double* m) noexcept {
  OnPoints([&](zimShowPointBufContainer& p) { p.TransformPointBy(id, point, m); });
}

void zimShowGetVertexsofPoint(ULONG point, void*& out) noexcept {
  OnPoints([&](zimShowPointBufContainer& p) { p.GetVertexsofPoint(point, out); });
}

}  // namespace vorerar::ops
