/*
 * Holds grip points in world coordinates with a projected screen copy, and draws them through the
 * renderer. Drawing reads only the screen copy, so after points are appended or moved,
 * UpdateScreenCoord must run before the change shows. The selected and hovered grips are indices
 * shared by both buffers, with -1 for none.
 */
#include "content/grip.h"

#include <vector>

#include "render/render.h"

namespace vorerar {

zimShowGripBufferContainer::~zimShowGripBufferContainer() { ClearBufofData(); }

// The window's pool is released right after a controller's ClearBufofData,
// so the grip buffers give their storage back here rather than keeping it
// for reuse.
void zimShowGripBufferContainer::ClearBufofData() {
  vertices.Reset();
  gripScreen.Reset();
  selectedGrip = -1;
  overGrip = -1;
}

// Returns the index of the first new grip: with 5 present, adding 3 returns 5. The same value
// comes back when nothing was added, so it does not signal failure.
ULONG zimShowGripBufferContainer::AppendGripPoints(const double* xyz, ULONG count) {
  ULONG first = vertices.count;
  if (xyz == nullptr || count == 0) return first;
  if (!vertices.EnsureRoom(count)) return first;
  vertices.AppendPoints(xyz, count);
  vertices.lastStart = first;
  return first;
}

void zimShowGripBufferContainer::ModifyGripPoint(ULONG grip, const double* xyz) {
  if (grip >= vertices.count || xyz == nullptr) return;
  vertices.data[grip] = FromHostPoint(xyz);
}

int zimShowGripBufferContainer::SetupRenderData() {
  UpdateScreenCoord(0);
  return 1;
}

int zimShowGripBufferContainer::UpdateScreenCoord(int /*force*/) {
  if (renderer == nullptr || vertices.count == 0) return 1;
  // Emptied first, so that a failed reservation draws no grips instead of outdated positions.
  gripScreen.count = 0;
  gripScreen.lastStart = 0;
  gripScreen.Reserve(vertices.count);
  if (gripScreen.capacity < vertices.count) return 1;
  std::vector<POINT> projected(vertices.count);
  renderer->WorldToScreen(projected.data(), &vertices.data[0].x, static_cast<int>(vertices.count));
  for (ULONG i = 0; i < vertices.count; ++i) {
    gripScreen.data[i] =
        CUSTOMVERTEX2F{static_cast<float>(projected[i].x), static_cast<float>(projected[i].y)};
  }
  gripScreen.count = vertices.count;
  return 1;
}

void zimShowGripBufferContainer::Render() {
  if (renderer == nullptr) return;
  ULONG n = gripScreen.count;
  if (n > 0) renderer->DrawGrips(&gripScreen.data[0].x, static_cast<int>(n));
  // Checked against the screen copy, which can hold fewer grips than `vertices` until the next
  // update.
  if (selectedGrip != -1 && static_cast<ULONG>(selectedGrip) < n) {
    const CUSTOMVERTEX2F& g = gripScreen.data[selectedGrip];
    renderer->DrawSelectGrip(g.x, g.y);
  }
}

void zimShowGripBufferContainer::DrawOverGripMarker() {
  if (renderer == nullptr || overGrip == -1) return;
  if (static_cast<ULONG>(overGrip) >= gripScreen.count) return;
  const CUSTOMVERTEX2F& g = gripScreen.data[overGrip];
  renderer->DrawOverGrip(g.x, g.y);
}

}  // namespace vorerar
