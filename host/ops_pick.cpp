// Picking: the entity under a point, near a point, inside a rectangle. The
// current renderer reads its id image; a drag of the view is ended instead.
#include "host/dispatch.h"
#include "host/entries.h"

namespace vorerar::ops {

LONG zimShowPick(int x, int y) noexcept {
  return OnController(nocontroller::zimShowPick,
                      [&](zimShowController& c) { return c.Pick(x, y); });
}

LONG zimShowPicks(LONG*& ids, int x, int y) noexcept {
  return OnController(nocontroller::zimShowPicks,
                      [&](zimShowController& c) { return c.Picks(ids, x, y); });
}

LONG zimShowRectPick(LONG*& ids, int x, int y, int width, int height) noexcept {
  return OnController(nocontroller::zimShowRectPick,
                      [&](zimShowController& c) { return c.RectPick(ids, x, y, width, height); });
}

}  // namespace vorerar::ops
