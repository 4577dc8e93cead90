// Picking: the entity under a point, near a point, inside a rectangle. The
// current renderer reads its id image; a drag of the view is ended instead.
#include "host/dispatch.h"
#include "host/entries.h"
#include "render/render.h"

namespace vorerar::ops {

LONG zimShowPick(int x, int y) noexcept {
  return OnController<LONG>(-1, [&](zimShowController& c) -> LONG {
    // While the host drags, x = -1000 ends the drag; no pick is made.
    if (c.interaction != 0) return c.EndInteractionByPick(x);
    zimShowRender* r = c.CurrentRender();
    return r != nullptr ? r->Pick(x, y) : -1;
  });
}

LONG zimShowPicks(LONG*& ids, int x, int y) noexcept {
  return OnController<LONG>(0, [&](zimShowController& c) -> LONG {
    if (c.interaction != 0) return c.EndInteractionByPicks();
    zimShowRender* r = c.CurrentRender();
    return r != nullptr ? r->Picks(ids, x, y) : 0;
  });
}

LONG zimShowRectPick(LONG*& ids, int x, int y, int width, int height) noexcept {
  return OnController<LONG>(0, [&](zimShowController& c) -> LONG {
    zimShowRender* r = c.CurrentRender();
    return r != nullptr ? r->RectPick(ids, x, y, width, height) : 0;
  });
}

}  // namespace vorerar::ops
