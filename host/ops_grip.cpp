// Grip points: the grip container of a controller with a window; a
// controller made for a handle that is not a window has none, and every grip
// operation then does nothing.
#include "content/grip.h"
#include "host/dispatch.h"
#include "host/entries.h"

namespace vorerar::ops {

namespace {

template <typename R, typename F>
R OnGrips(R fail, F&& f) noexcept {
  return OnController(fail, [&](zimShowController& c) -> R {
    if (c.gripContainer == nullptr) return fail;
    return f(*c.gripContainer);
  });
}
template <typename F>
void OnGrips(F&& f) noexcept {
  OnController([&](zimShowController& c) {
    if (c.gripContainer != nullptr) f(*c.gripContainer);
  });
}

}  // namespace

ULONG zimShowAppendGripPoints(double* xyz, ULONG count) noexcept {
  return OnGrips(nocontroller::zimShowAppendGripPoints,
                 [&](zimShowGripBufferContainer& g) { return g.AppendGripPoints(xyz, count); });
}

void zimShowSetSelectGripPoint(ULONG grip) noexcept {
  OnGrips([&](zimShowGripBufferContainer& g) { g.SetSelectGripPoint(grip); });
}

void zimShowSetOverGripPoint(ULONG grip) noexcept {
  OnGrips([&](zimShowGripBufferContainer& g) { g.SetOverGripPoint(grip); });
}

void zimShowModifyGripPoint(ULONG grip, double* xyz) noexcept {
  OnGrips([&](zimShowGripBufferContainer& g) { g.ModifyGripPoint(grip, xyz); });
}

void zimShowClearGripPoints() noexcept {
  OnGrips([](zimShowGripBufferContainer& g) { g.ClearBufofData(); });
}

}  // namespace vorerar::ops
