// Pens and polylines: the line container, container 1.
#include "host/dispatch.h"
#include "host/entries.h"
#include "store/line.h"

namespace vorerar::ops {

// The ULONG returned is what zimShowModifyPen and zimShowAppendPen take as pen. Without a current
// controller the result is this operation's own nocontroller constant, which the host has to tell
// apart from a pen.
ULONG zimShowCreatePen(float* dashes, int dashCount, float dashScale, SHORT width, USHORT* rgb,
                       USHORT viewFilter) noexcept {
  return OnContainer<zimShowLineBufferContainer>(
      nocontroller::zimShowCreatePen, [&](zimShowLineBufferContainer& l) {
        return l.CreatePen(dashes, dashCount, dashScale, width, rgb, viewFilter);
      });
}

// Takes the same values as zimShowCreatePen after the pen itself, and replaces them as a group:
// there is no way to pass only one of them. Nothing is returned, so the host cannot learn here
// whether a pen was changed.
void zimShowModifyPen(ULONG pen, float* dashes, int dashCount, float dashScale, SHORT width,
                      USHORT* rgb, USHORT viewFilter) noexcept {
  OnContainer<zimShowLineBufferContainer>([&](zimShowLineBufferContainer& l) {
    l.ModifyPen(pen, dashes, dashCount, dashScale, width, rgb, viewFilter);
  });
}

void zimShowAppendPen(ULONG pen) noexcept {
  OnContainer<zimShowLineBufferContainer>([&](zimShowLineBufferContainer& l) { l.AppendPen(pen); });
}

ULONG zimShowCreatePolylines(LONG id, double* points, int count, USHORT type) noexcept {
  return OnContainer<zimShowLineBufferContainer>(
      nocontroller::zimShowCreatePolylines,
      [&](zimShowLineBufferContainer& l) { return l.CreatePolylines(id, points, count, type); });
}

void zimShowAppendPolylines(ULONG polyline) noexcept {
  OnContainer<zimShowLineBufferContainer>(
      [&](zimShowLineBufferContainer& l) { l.AppendPolylines(polyline); });
}

// The entity id comes before the polyline. Both are integers that convert into each other
// silently, so swapped arguments still compile.
void zimShowTransformPolylineBy(LONG id, ULONG polyline, double* m) noexcept {
  OnContainer<zimShowLineBufferContainer>(
      [&](zimShowLineBufferContainer& l) { l.TransformPolylineBy(id, polyline, m); });
}

void zimShowShowPolylines(ULONG polyline, int show) noexcept {
  OnContainer<zimShowLineBufferContainer>(
      [&](zimShowLineBufferContainer& l) { l.ShowPolylines(polyline, show); });
}

// The address comes back through vertices and the ULONG is the container's result. Without a
// controller the container is not called and vertices keeps its old value, so the host should set
// it beforehand or test the result first.
ULONG zimShowGetVertexsofLine(ULONG polyline, void*& vertices) noexcept {
  return OnContainer<zimShowLineBufferContainer>(
      nocontroller::zimShowGetVertexsofLine,
      [&](zimShowLineBufferContainer& l) { return l.GetVertexsofLine(polyline, vertices); });
}

USHORT zimShowGetPolylineType(ULONG polyline) noexcept {
  return OnContainer<zimShowLineBufferContainer>(
      nocontroller::zimShowGetPolylineType,
      [&](zimShowLineBufferContainer& l) { return l.GetPolylineType(polyline); });
}

}  // namespace vorerar::ops
