// Picking: the entity under a point, near a point, inside a rectangle.
#include "host/dispatch.h"
#include "host/entries.h"

namespace vorerar::ops {

LONG zimShowPick(int x, int y) noexcept {
  return OnController<LONG>(-1, [&](zimShowController& c) -> LONG {
    // While the host drags, x = -1000 ends the drag; no pick is made.
    if (c.interaction != 0) return c.EndInteractionByPick(x);
    (void)y;
    return -1;
  });
}

LONG zimShowPicks(LONG*& ids, int x, int y) noexcept {
  return OnController<LONG>(0, [&](zimShowController& c) -> LONG {
    if (c.interaction != 0) return c.EndInteractionByPicks();
    (void)ids, (void)x, (void)y;
    return 0;
  });
}

LONG zimShowRectPick(LONG*& ids, int x, int y, int width, int height) noexcept {
  (void)ids, (void)x, (void)y, (void)width, (void)height;
  return OnController<LONG>(0, [](zimShowController&) -> LONG { return 0; });
}

}  // namespace vorerar::ops
