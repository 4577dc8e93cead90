// Point shapes and points: the point container, container 3.
#include "content/point.h"
#include "host/dispatch.h"
#include "host/entries.h"

namespace vorerar::ops {

// The ULONG returned names the shape for zimShowModifyPointShape and zimShowAppendPointShape.
ULONG zimShowCreatePointShape(USHORT* color, UINT style, ULONG size, USHORT viewFilter) noexcept {
  return OnContainer<zimShowPointBufContainer>(
      nocontroller::zimShowCreatePointShape, [&](zimShowPointBufContainer& p) {
        return p.CreatePointShape(color, style, size, viewFilter);
      });
}

// The size is a USHORT here but a ULONG in zimShowCreatePointShape, so a change can carry sizes up
// to 65535 only.
void zimShowModifyPointShape(ULONG shape, USHORT* color, UINT style, USHORT size,
                             USHORT viewFilter) noexcept {
  OnContainer<zimShowPointBufContainer>([&](zimShowPointBufContainer& p) {
    p.ModifyPointShape(shape, color, style, size, viewFilter);
  });
}

void zimShowAppendPointShape(ULONG shape) noexcept {
  OnContainer<zimShowPointBufContainer>(
      [&](zimShowPointBufContainer& p) { p.AppendPointShape(shape); });
}

// The coordinates come first and the entity id last, while zimShowTransformPointBy starts with the
// id.
ULONG zimShowCreatePoint(double* xyz, LONG id) noexcept {
  return OnContainer<zimShowPointBufContainer>(
      nocontroller::zimShowCreatePoint,
      [&](zimShowPointBufContainer& p) { return p.CreatePoint(xyz, id); });
}

// Takes a first point and a count, not a single point: first = 4 and count = 3 stand for points 4,
// 5 and 6.
void zimShowAppendPoint(ULONG first, ULONG count) noexcept {
  OnContainer<zimShowPointBufContainer>(
      [&](zimShowPointBufContainer& p) { p.AppendPoint(first, count); });
}

void zimShowShowPoint(ULONG point, int show) noexcept {
  OnContainer<zimShowPointBufContainer>(
      [&](zimShowPointBufContainer& p) { p.ShowPoint(point, show); });
}

void zimShowTransformPointBy(LONG id, ULONG point, double* m) noexcept {
  OnContainer<zimShowPointBufContainer>(
      [&](zimShowPointBufContainer& p) { p.TransformPointBy(id, point, m); });
}

// Unlike the mesh and line versions this returns nothing. Without a controller out keeps its old
// value, so a host should set it to null beforehand and test it afterwards.
void zimShowGetVertexsofPoint(ULONG point, void*& out) noexcept {
  OnContainer<zimShowPointBufContainer>(
      [&](zimShowPointBufContainer& p) { p.GetVertexsofPoint(point, out); });
}

}  // namespace vorerar::ops
