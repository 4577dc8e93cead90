/*
 * Turns stored polylines, and the pens that list them, into drawn lines by two routes.
 * SetupRenderData lays the dash points and writes the pens' members into the renderer's line
 * buffer, leaving in each pen and polyline the vertex range that Render and RenderPick later draw
 * on Direct3D. Without Direct3D, UpdateScreenCoord projects the vertices to pixels and drawing
 * works from those points and the onScreen flags. Pens store member indices unchecked, so the
 * readers test them against the polyline count. An edit to vertices or members reaches the
 * Direct3D picture only through another SetupRenderData.
 */
#include "store/line.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "persist/serialize.h"
#include "render/pickcolor.h"
#include "store/dash.h"
#include "store/mesh.h"

namespace vorerar {

namespace {

// The screen-coordinate view takes polylines without a world transform; the
// camera's view draws them with the depth offset.
void UseScreenTransforms(zimShowRender& r, bool screen) {
  r.UseScreenView(screen);
  r.SetWorldTransform(screen || r.device == nullptr ? nullptr : &r.device->depthOffset);
}

// The number of line-list vertices a run of n points becomes.
std::uint64_t LineListVertices(std::uint64_t n) { return n >= 2 ? 2 * (n - 1) : 0; }

// The comparisons are strict, so a box that only touches the rectangle's edge still counts as
// inside and is drawn.
bool OutsideRect(const RECT& b, LONG left, LONG top, LONG right, LONG bottom) {
  return b.right < left || b.left > right || b.bottom < top || b.top > bottom;
}

// How far a pen's ink reaches beside its centre line, in pixels: a polyline
// whose centre line lies that close outside the window still shows.
LONG InkReach(const zimShowPen& pen) { return std::max<LONG>(pen.screenWidth, 0) / 2; }

// a + b in pixels, held within LONG.
LONG Shifted(LONG a, double b) { return CutToLong(static_cast<double>(a) + b); }

// A circle's box is its arc's, wherever the two points that name it lie.
void WidenToArc(RECT& b, const CUSTOMVERTEX2L& centre, const CUSTOMVERTEX2L& through) {
  // The radius is rounded up so that the box never falls short of the arc. With centre (10, 10)
  // and a through point (13, 14) the radius is 5, and the box grows to at least 5..15 both ways.
  const double r = std::ceil(std::hypot(static_cast<double>(through.x) - centre.x,
                                        static_cast<double>(through.y) - centre.y));
  b.left = std::min(b.left, Shifted(centre.x, -r));
  b.right = std::max(b.right, Shifted(centre.x, r));
  b.top = std::min(b.top, Shifted(centre.y, -r));
  b.bottom = std::max(b.bottom, Shifted(centre.y, r));
}

// The subtraction is unsigned: callers pass polylines that Member accepted, whose start lies below
// their end, so it cannot wrap.
bool IsCircle(const zimShowPolylineData& p) {
  return (p.type & kPolylineTypeCircle) != 0 && p.endVertex - p.startVertex >= 2;
}

}  // namespace

// The write position v runs on across pens and members, so the members of one pen lie back to back
// and a single draw call over the pen's range covers them all. A polyline listed by several pens
// is written once for each, and its own range is that of the last pen to reach it.
std::uint64_t WritePenLineLists(zimShowRender& renderer, zimShowLineCopy copy,
                                zimShowVertex3d* target, std::uint64_t room,
                                std::vector<zimShowPen>& pens,
                                zimShowBuffer<zimShowPolylineData>& polylines,
                                const zimShowCustomVertex3dBuffer& vertices,
                                const zimShowCustomVertex3dBuffer* processed,
                                bool (*takes)(std::size_t pen, const zimShowPolylineData& p)) {
  std::uint64_t v = 0;
  auto write = [&](const zimShowVertex3d* src, std::uint64_t n) {
    // Room is tested before the copy because the target is a locked buffer of fixed size. A run of
    // 4 points needs 2 * 3 = 6 vertices and is left out whole if fewer remain.
    if (v + LineListVertices(n) > room) return false;
    int written = (renderer.*copy)(target + v, src, static_cast<int>(n));
    // The position moves by what the copy reports, so a copy that returns zero or an error leaves
    // no hole in the list.
    if (written > 0) v += static_cast<std::uint64_t>(written);
    return true;
  };
  for (std::size_t i = 0; i < pens.size(); ++i) {
    zimShowPen& pen = pens[i];
    // Set before the visibility test, so a hidden pen ends up with an empty range instead of one
    // from an earlier setup.
    pen.lineStart = pen.lineEnd = static_cast<LONG>(v);
    if (pen.visible == 0) continue;
    for (ULONG index : pen.members) {
      if (index >= polylines.count) continue;
      zimShowPolylineData& p = polylines.data[index];
      // An empty or reversed range is dropped here, which keeps the unsigned count taken from it
      // further down from wrapping.
      if (p.startVertex >= p.endVertex || p.endVertex > vertices.count) continue;
      if (takes != nullptr && !takes(i, p)) continue;
      p.lineStart = static_cast<LONG>(v);
      // The choice rests on the polyline's own dash range, not on the pen: a member shared by a
      // dashed and a solid pen is written as dash pairs for both.
      if (processed != nullptr && p.startProcessed < p.endProcessed &&
          p.endProcessed <= processed->count) {
        for (ULONG j = p.startProcessed; j + 1 < p.endProcessed; j += 2) {
          // Leaves only this member's loop; lineEnd then still records the pairs that did fit.
          if (!write(&processed->data[j], 2)) break;
        }
      } else {
        ULONG start = p.startVertex;
        std::uint64_t n = p.endVertex - p.startVertex;
        // A circle's first vertex is its centre and the arc begins at the second. A circle of one
        // vertex has no points left and is not written.
        if ((p.type & kPolylineTypeCircle) != 0) {
          start += 1;
          n -= 1;
        }
        if (n != 0) write(&vertices.data[start], n);
      }
      p.lineEnd = static_cast<LONG>(v);
    }
    pen.lineEnd = static_cast<LONG>(v);
  }
  return v;
}

// Lengths are summed as absolute values because gaps are negative: 5 and -5 would otherwise cancel
// to zero. An infinite or NaN length makes the total fail the last test, and the pen is drawn
// solid.
bool zimShowPen::Dashed() const {
  unsigned k = DashesHeld();
  if (k < 2) return false;
  double total = 0.0;
  for (unsigned i = 0; i < k; ++i) total += std::fabs(static_cast<double>(dashes[i]));
  return total > 0.0 && std::isfinite(total);
}

zimShowLineBufferContainer::zimShowLineBufferContainer() {
  vertices.Reserve(1024);
  polylines.Reserve(1024);
  // This makes room but no pen; the first CreatePen on an empty table yields index 0, the
  // highlight pen.
  pens.reserve(9);
}

zimShowLineBufferContainer::~zimShowLineBufferContainer() = default;

// ---- host operations -------------------------------------------------------

void zimShowLineBufferContainer::SetDashes(zimShowPen& pen, const float* dashes, int dashCount) {
  pen.dashes.clear();
  pen.dashes.shrink_to_fit();
  pen.dashCount = dashCount;
  // dashLength keeps its former value on the early returns. ComputeScreenMetrics reads it only
  // after finding dashes held, so the old total has no effect there.
  if (dashCount <= 0) return;
  if (dashes == nullptr) {
    // A count without lengths: nothing to lay.
    pen.dashCount = 0;
    return;
  }
  pen.dashes.assign(dashes, dashes + dashCount);
  double total = 0.0;
  for (float d : pen.dashes) total += std::fabs(static_cast<double>(d));
  pen.dashLength = static_cast<float>(total);
}

// The new pen also becomes the current one, so AppendPolylines calls that follow add to it.
// Growing the table may move the pens, so no reference to a pen may be kept across this call.
ULONG zimShowLineBufferContainer::CreatePen(const float* dashes, int dashCount, float dashScale,
                                            SHORT width, const USHORT* rgb, USHORT viewFilter) {
  pens.emplace_back();
  auto index = static_cast<ULONG>(pens.size() - 1);
  currentPen = index;
  pens.back().visible = 1;
  ModifyPen(index, dashes, dashCount, dashScale, width, rgb, viewFilter);
  return index;
}

// Replaces the style only: the member list, visibility and vertex range stay as they were.
void zimShowLineBufferContainer::ModifyPen(ULONG pen, const float* dashes, int dashCount,
                                           float dashScale, SHORT width, const USHORT* rgb,
                                           USHORT viewFilter) {
  if (pen >= pens.size()) return;
  zimShowPen& p = pens[pen];
  SetDashes(p, dashes, dashCount);
  p.dashScale = dashScale;
  // The host gives hundredths, so 250 becomes 2.5. The sign is kept, since ComputeScreenMetrics
  // takes a negative width as a world length.
  p.width = static_cast<float>(width * 0.01);
  // Without rgb the pen keeps its colour, and the material below is derived from that again.
  if (rgb != nullptr) p.color = zimShowColor{rgb[0], rgb[1], rgb[2]};
  p.material.Ambient.r = static_cast<float>(p.color.r / 255.0);
  p.material.Ambient.g = static_cast<float>(p.color.g / 255.0);
  p.material.Ambient.b = static_cast<float>(p.color.b / 255.0);
  p.viewFilter = viewFilter;
}

// Does one of two jobs. With points it appends the vertices and a new polyline over them; with
// null points it makes no polyline, and count is instead the index of an existing one that gets a
// new id and pick colour. That index is returned even when it names nothing.
ULONG zimShowLineBufferContainer::CreatePolylines(LONG id, const double* points, int count,
                                                  USHORT type) {
  if (points == nullptr) {
    auto index = static_cast<ULONG>(count);
    if (index < polylines.count) {
      polylines.data[index].id = id;
      polylines.data[index].pickColor = PickColorOf(id);
    }
    return index;
  }
  // The value returned on failure may still be handed to AppendPolylines; the drawing code skips
  // it as an index beyond the polyline count.
  if (!polylines.EnsureRoom(1)) return 0xFFFFFFFFu;
  // Taken before the points are appended. If no vertex is added, for want of room or of a positive
  // count, start equals end and the polyline is empty.
  ULONG first = vertices.count;
  // A negative count adds no vertex: the polyline is created empty.
  if (count > 0 && vertices.EnsureRoom(static_cast<unsigned>(count))) {
    vertices.AppendPoints(points, static_cast<unsigned>(count));
    vertices.lastStart = first;
  }
  zimShowPolylineData& p = polylines.data[polylines.count];
  p = zimShowPolylineData{};
  p.startVertex = first;
  p.endVertex = vertices.count;
  p.show = 1;
  p.type = type;
  p.id = id;
  p.pickColor = PickColorOf(id);
  polylines.lastStart = polylines.count;
  return polylines.count++;
}

// Neither existence nor repetition is checked, so a polyline appended twice to one pen is written
// and drawn twice.
void zimShowLineBufferContainer::AppendPolylines(ULONG polyline) {
  if (currentPen >= pens.size()) return;
  std::vector<ULONG>& members = pens[currentPen].members;
  if (members.capacity() == 0) members.reserve(1024);
  members.push_back(polyline);
}

// The matrix acts on row vectors: entries 12 to 14 are the translation and the fourth column is
// not read. With identity axes and m[12] = 5, point (1, 2, 3) becomes (6, 2, 3). Dash points and
// the renderer's line buffer are not touched; SetupRenderData rebuilds them.
void zimShowLineBufferContainer::TransformPolylineBy(LONG id, ULONG polyline, const double* m) {
  if (polyline >= polylines.count || m == nullptr) return;
  zimShowPolylineData& p = polylines.data[polyline];
  ULONG end = std::min<ULONG>(p.endVertex, vertices.count);
  for (ULONG i = p.startVertex; i < end; ++i) {
    double h[3];
    ToHostPoint(vertices.data[i], h);
    double t[3];
    // The result goes to a separate array because each component needs all three of the original
    // coordinates.
    for (int c = 0; c < 3; ++c) t[c] = h[0] * m[c] + h[1] * m[4 + c] + h[2] * m[8 + c] + m[12 + c];
    vertices.data[i] = FromHostPoint(t);
  }
  // An id of zero or less means keep the present one. The pick colour is derived from the id, so
  // the two change together.
  if (id > 0) {
    p.id = id;
    p.pickColor = PickColorOf(id);
  }
}

// show has three states: 0 hides, a positive value draws normally, and a negative one marks the
// polyline highlighted. A highlighted polyline is left out of its own pens' line lists on
// Direct3D, and is drawn in pen 0's colour by RenderScreen.
void zimShowLineBufferContainer::ShowPolylines(ULONG polyline, int show) {
  if (polyline < polylines.count) polylines.data[polyline].show = show;
}

// Hands out a pointer into the vertex store itself, so writes through it change the polyline. A
// return of 0 may leave out unset, so the count has to be tested before the pointer is used.
ULONG zimShowLineBufferContainer::GetVertexsofLine(ULONG polyline, void*& out) {
  if (polyline >= polylines.count || vertices.count == 0) return 0;
  const zimShowPolylineData& p = polylines.data[polyline];
  if (p.startVertex >= vertices.count) return 0;
  out = &vertices.data[p.startVertex];
  ULONG end = std::min<ULONG>(p.endVertex, vertices.count);
  return end > p.startVertex ? end - p.startVertex : 0;
}

USHORT zimShowLineBufferContainer::GetPolylineType(ULONG polyline) {
  return polyline < polylines.count ? polylines.data[polyline].type : USHORT{0};
}

void zimShowLineBufferContainer::AllocBuffer(UINT vertexCount) {
  vertices.Reserve(vertexCount);
  // Half as many polylines as vertices is enough when each has at least two: 10000 vertices make
  // at most 5000 such lines.
  polylines.Reserve(vertexCount / 2);
}

// ---- dirs --------------------------------------------------------------------

int zimShowLineBufferContainer::DirEmpty() { return pens.empty() ? 1 : 0; }

// Empties the pen but keeps it in the table, since removing it would shift the indices of the pens
// after it. The zeroed range stops the next Render from drawing the former members.
int zimShowLineBufferContainer::ClearDir(LONG pen) {
  if (pen < 0 || static_cast<std::size_t>(pen) >= pens.size()) return 0;
  zimShowPen& p = pens[static_cast<std::size_t>(pen)];
  p.members.clear();
  p.members.shrink_to_fit();
  p.lineStart = p.lineEnd = 0;
  return 1;
}

// On Direct3D a pen that was hidden at setup has an empty range, so making it visible draws
// nothing until the next SetupRenderData.
void zimShowLineBufferContainer::ShowDir(LONG pen, int show) {
  if (pen < 0 || static_cast<std::size_t>(pen) >= pens.size()) return;
  zimShowPen& p = pens[static_cast<std::size_t>(pen)];
  ApplyDirShowCode(p.visible, p.noPick, show);
}

void zimShowLineBufferContainer::ScreenCoordDir(LONG pen, int flag) {
  if (pen < 0 || static_cast<std::size_t>(pen) >= pens.size()) return;
  pens[static_cast<std::size_t>(pen)].screenCoord = flag;
}

void zimShowLineBufferContainer::ClearDirs() {
  pens.clear();
  pens.shrink_to_fit();
}

void zimShowLineBufferContainer::ClearBufofData() {
  vertices.Reset();
  processedVertices.Reset();
  screenPoints.Reset();
  processedScreenPoints.Reset();
  polylines.Reset();
  // The pens survive this call with their old ranges. With a total of 0, the range tests in the
  // drawing code reject all of them.
  lineVertexTotal = 0;
}

int zimShowLineBufferContainer::IsEmpty() { return vertices.count == 0 ? 1 : 0; }

// ---- helpers ---------------------------------------------------------------------

zimShowPolylineData* zimShowLineBufferContainer::Member(ULONG index) {
  if (index >= polylines.count) return nullptr;
  zimShowPolylineData& p = polylines.data[index];
  // Callers subtract the two ends without further tests, which relies on this refusing empty and
  // reversed ranges.
  if (p.startVertex >= p.endVertex || p.endVertex > vertices.count) return nullptr;
  return &p;
}

// An empty dash range is the mark of a polyline to be drawn solid.
bool zimShowLineBufferContainer::HasProcessed(const zimShowPolylineData& p) const {
  return p.startProcessed < p.endProcessed && p.endProcessed <= processedVertices.count;
}

// The screen points are tested as well because a polyline created after the last projection has
// vertices but no pixels yet.
bool zimShowLineBufferContainer::ScreenRangeValid(const zimShowPolylineData& p) const {
  return p.startVertex < p.endVertex && p.endVertex <= vertices.count &&
         p.endVertex <= screenPoints.count;
}

bool zimShowLineBufferContainer::Passes(const zimShowPen& pen) const {
  return PassesViewFilter(pen.viewFilter, renderer != nullptr ? renderer->viewMode : 0);
}

// ---- setup -------------------------------------------------------------------------

int zimShowLineBufferContainer::SetupRenderData() {
  // The one case that reports an error; an empty store and a failed buffer lock return 1 like a
  // full setup. The total is zeroed first, so after either of them no range passes the drawing
  // tests.
  if (renderer == nullptr) return E_FAIL;
  lineVertexTotal = 0;
  for (zimShowPen& pen : pens) pen.lineStart = pen.lineEnd = 0;
  // Ranges of an earlier setup mean nothing in the buffer made now.
  for (unsigned i = 0; i < polylines.count; ++i)
    polylines.data[i].lineStart = polylines.data[i].lineEnd = 0;
  if (vertices.count == 0) return 1;

  // Begins at pen 1: the highlight pen lays no dashes of its own. This has to run before the
  // projection and the sizing below, which both read the dash ranges.
  BuildDashSegments(1, processedVertices, vertices, pens.data(), static_cast<unsigned>(pens.size()),
                    polylines);
  processedScreenPoints.Reset();
  processedScreenPoints.Reserve(processedVertices.count);

  if (renderer->IsDirect3D() == 0) {
    UpdateScreenCoord(1);
    if (processedVertices.count != 0 && processedScreenPoints.capacity >= processedVertices.count) {
      renderer->WorldToScreen(reinterpret_cast<POINT*>(processedScreenPoints.data),
                              &processedVertices.data[0].x,
                              static_cast<int>(processedVertices.count));
      // Set only once the points are filled in. ProjectProcessed does nothing while the count
      // falls short of a polyline's dash range, so the dash points are projected here in one call.
      processedScreenPoints.count = processedVertices.count;
    }
  }
  statisticCount = static_cast<LONG>(vertices.count / 2);

  // What the pens will write: members may repeat and several pens may list
  // one polyline, so the buffer is sized by the members, never less than
  // the vertices and dash points together.
  // Pen 0 highlights its members whatever their own state.
  auto takes = [](std::size_t penIndex, const zimShowPolylineData& p) {
    // A highlighted polyline, with show below 0, is left out of its own pens here. The lambda must
    // stay without captures, or it no longer converts to the function pointer WritePenLineLists
    // takes.
    return penIndex == 0 || p.show > 0;
  };
  std::uint64_t needed = 0;
  for (std::size_t i = 0; i < pens.size(); ++i) {
    if (pens[i].visible == 0) continue;
    for (ULONG index : pens[i].members) {
      const zimShowPolylineData* p = Member(index);
      if (p == nullptr || !takes(i, *p)) continue;
      if (HasProcessed(*p)) {
        // Rounds down to whole pairs, as the writing loop does: a run of 5 points gives 2 dashes,
        // so 4 vertices. This count must stay in step with WritePenLineLists, or members at the
        // end find no room.
        needed += (p->endProcessed - p->startProcessed) / 2 * 2;
      } else {
        std::uint64_t n = p->endVertex - p->startVertex;
        if ((p->type & kPolylineTypeCircle) != 0) n -= 1;
        needed += LineListVertices(n);
      }
    }
  }
  // Bounds what a scene whose members repeat one long polyline can ask for.
  constexpr std::uint64_t kMostVertices = std::uint64_t{1} << 27;
  if (needed > kMostVertices) needed = kMostVertices;
  std::uint64_t pointCount = std::uint64_t{processedVertices.count} + vertices.count;
  // The buffer is asked for in points, and n points give 2 * (n - 1) vertices. For 10 needed
  // vertices that is 10 / 2 + 1 = 6 points, giving room for exactly 10. The added 1 also keeps the
  // count above zero, so the subtraction for room cannot wrap.
  pointCount = std::max<std::uint64_t>(pointCount, needed / 2 + 1);
  if (pointCount > kMostVertices / 2) pointCount = kMostVertices / 2;
  const std::uint64_t room = 2 * (pointCount - 1);

  void* locked = nullptr;
  int hr = renderer->LockLineVertices(&locked, static_cast<int>(pointCount));
  if (hr < 0 || locked == nullptr) return 1;
  const std::uint64_t v = WritePenLineLists(*renderer, &zimShowRender::CopyPolylineAsLines,
                                            static_cast<zimShowVertex3d*>(locked), room, pens,
                                            polylines, vertices, &processedVertices, takes);
  lineVertexTotal = static_cast<LONG>(v);
  renderer->UnlockLineVertices();
  return 1;
}

// ---- drawing -----------------------------------------------------------------------

void zimShowLineBufferContainer::Render() {
  if (renderer == nullptr || polylines.count == 0) return;
  if (renderer->BeginDraw(kDrawPolylines) < 0) return;
  if (renderer->IsDirect3D() != 0) {
    RenderDirect3D();
  } else {
    RenderScreen();
  }
  renderer->EndDraw();
}

// Draws each pen with one call over its range. Pen 0 is held back to the end so that highlights
// lie over the other lines.
void zimShowLineBufferContainer::RenderDirect3D() {
  zimShowRender& r = *renderer;
  auto drawRange = [&](LONG start, LONG end) {
    // The bound is the last setup's total, so a range left from before a failed or cleared setup
    // is not drawn.
    if (start >= 0 && end > start && end <= lineVertexTotal) r.DrawLineList(start, end - start);
  };
  bool screen = false;
  for (std::size_t i = 1; i < pens.size(); ++i) {
    const zimShowPen& pen = pens[i];
    if (pen.visible == 0 || !Passes(pen)) continue;
    // The view is switched only where neighbouring pens differ. The flag starts as false, which
    // takes the camera's view to be in force on entry.
    if ((pen.screenCoord != 0) != screen) {
      screen = !screen;
      UseScreenTransforms(r, screen);
    }
    r.SetPen(pen.pattern, pen.patternScale, pen.DashesHeld() != 0 ? pen.dashes.data() : nullptr,
             static_cast<int>(pen.DashesHeld()), pen.dashScale, pen.width, &pen.color);
    drawRange(pen.lineStart, pen.lineEnd);
  }
  // Goes back to the camera's view for the highlight pen, whose own screenCoord flag is not looked
  // at.
  if (screen) UseScreenTransforms(r, false);
  if (!pens.empty()) {
    // The highlight pen: always, and last.
    const zimShowPen& pen = pens[0];
    // Uses a fixed pattern scale in place of the pen's patternScale. If pen 0 was hidden at setup
    // its range is empty and nothing is drawn.
    r.SetPen(pen.pattern, 3.0f, pen.DashesHeld() != 0 ? pen.dashes.data() : nullptr,
             static_cast<int>(pen.DashesHeld()), pen.dashScale, pen.width, &pen.color);
    drawRange(pen.lineStart, pen.lineEnd);
  }
}

void zimShowLineBufferContainer::DrawScreenMember(const zimShowPen& pen,
                                                  const zimShowPolylineData& p) {
  // The pen is asked as well as the polyline, so a polyline shared by a dashed and a solid pen is
  // drawn dashed by the first and solid by the second.
  if (pen.Dashed() && HasProcessed(p)) {
    for (ULONG j = p.startProcessed; j + 1 < p.endProcessed; j += 2) {
      // Dash points that were never projected have no pixels to draw.
      if (j + 1 >= processedScreenPoints.count) break;
      renderer->DrawScreenPolyline(reinterpret_cast<const POINT*>(&processedScreenPoints.data[j]),
                                   &processedVertices.data[j], 2, 0, 0);
    }
    return;
  }
  if (!ScreenRangeValid(p)) return;
  int n = static_cast<int>(p.endVertex - p.startVertex);
  int flags = p.type;
  // A circle is sized by the first two vertices; one vertex cannot make one.
  if (n < 2) flags &= ~static_cast<int>(kPolylineTypeCircle);
  renderer->DrawScreenPolyline(reinterpret_cast<const POINT*>(&screenPoints.data[p.startVertex]),
                               &vertices.data[p.startVertex], n, flags, 0);
}

// Works in two passes: normal polylines first, with highlighted ones set aside per pen, then those
// on top. Pen 0's member list is not walked here; a negative show is what marks a highlight, and
// pen 0 lends only its colour.
void zimShowLineBufferContainer::RenderScreen() {
  zimShowRender& r = *renderer;
  std::vector<std::vector<ULONG>> highlighted(pens.size());
  for (std::size_t i = 1; i < pens.size(); ++i) {
    const zimShowPen& pen = pens[i];
    if (pen.visible == 0 || !Passes(pen)) continue;
    // The pattern count passed is 0, because the gaps of a dashed pen come from the separate
    // segments DrawScreenMember draws.
    r.SetScreenPen(reinterpret_cast<const unsigned*>(pen.screenDashes.data()), 0, pen.screenWidth,
                   &pen.color, 0);
    for (ULONG index : pen.members) {
      if (index >= polylines.count) continue;
      const zimShowPolylineData& p = polylines.data[index];
      if (p.onScreen == 0 || p.show == 0) continue;
      if (p.show < 0) {
        highlighted[i].push_back(index);
        continue;
      }
      DrawScreenMember(pen, p);
    }
  }
  static const unsigned kHighlightDashes[2] = {3, 3};
  for (std::size_t i = 1; i < pens.size(); ++i) {
    if (highlighted[i].empty()) continue;
    const zimShowPen& pen = pens[i];
    r.SetScreenPen(kHighlightDashes, 2, pen.screenWidth, &pens[0].color, 1);
    for (ULONG index : highlighted[i]) {
      const zimShowPolylineData& p = polylines.data[index];
      if (p.onScreen != 0) DrawScreenMember(pen, p);
    }
  }
}

// Draws polylines in their pick colours, so the pen is set anew for each one instead of once per
// pen.
void zimShowLineBufferContainer::RenderPick() {
  if (renderer == nullptr || polylines.count == 0) return;
  zimShowRender& r = *renderer;
  if (r.BeginDraw(kDrawPolylines) < 0) return;
  auto qualifies = [&](const zimShowPen& pen) {
    // Pens in screen coordinates take no part in picking.
    return pen.visible != 0 && pen.noPick == 0 && pen.screenCoord == 0 && Passes(pen);
  };
  if (r.IsDirect3D() != 0) {
    auto drawMember = [&](const zimShowPen& pen, const zimShowPolylineData& p) {
      // Set without dashes, but on Direct3D a dashed polyline's range holds only its dash pairs,
      // so the gaps stay open. The screen route below draws the whole centre line instead.
      r.SetPen(pen.pattern, pen.patternScale, nullptr, 0, 1.0f, 0.01f, &p.pickColor);
      // Only ranges written by the last setup: a polyline that got none
      // there (hidden, highlighted outside pen 0, loaded from a file) has
      // nothing to draw.
      if (p.lineStart >= 0 && p.lineEnd > p.lineStart && p.lineEnd <= lineVertexTotal) {
        r.DrawLineList(p.lineStart, p.lineEnd - p.lineStart);
      }
    };
    for (std::size_t i = 1; i < pens.size(); ++i) {
      const zimShowPen& pen = pens[i];
      if (!qualifies(pen)) continue;
      for (ULONG index : pen.members) {
        if (index >= polylines.count || polylines.data[index].show == 0) continue;
        drawMember(pen, polylines.data[index]);
      }
    }
    // Pen 0's members skip both the qualifies test and the show test. A highlighted polyline has
    // its range from this pen, so this loop is what reaches one that no other qualifying pen
    // lists.
    if (!pens.empty()) {
      for (ULONG index : pens[0].members) {
        if (index < polylines.count) drawMember(pens[0], polylines.data[index]);
      }
    }
  } else {
    for (std::size_t i = 1; i < pens.size(); ++i) {
      const zimShowPen& pen = pens[i];
      if (!qualifies(pen)) continue;
      for (ULONG index : pen.members) {
        if (index >= polylines.count) continue;
        const zimShowPolylineData& p = polylines.data[index];
        if (p.onScreen == 0 || p.show == 0 || !ScreenRangeValid(p)) continue;
        r.SetScreenPen(nullptr, 0, pen.screenWidth, &p.pickColor, 0);
        int n = static_cast<int>(p.endVertex - p.startVertex);
        bool circle = (p.type & kPolylineTypeCircle) != 0 && n >= 2;
        // With fewer than two vertices the circle flag is dropped, since there is no second point
        // to give the radius.
        int flags = circle ? p.type : (p.type & ~kPolylineTypeCircle);
        r.DrawScreenPolyline(reinterpret_cast<const POINT*>(&screenPoints.data[p.startVertex]),
                             circle ? &vertices.data[p.startVertex] : nullptr, n, flags, 0);
      }
    }
  }
  r.EndDraw();
}

// ---- screen coordinates ------------------------------------------------------------

void zimShowLineBufferContainer::ComputeScreenMetrics(zimShowPen& pen, double s) {
  const zimShowSettings& settings = Settings();
  double width = pen.width;
  // The sign and size of the width choose its unit. A negative width is a world length: -2 at
  // scale 3 gives 6 pixels. From 100 upward it is hundredths of a pixel: 300 gives 3. Anything
  // between follows the settings, where 0 is raised to 1 and more than 30 is cut to 30, or is 1
  // pixel when line widths are switched off.
  if (width < 0.0) {
    pen.screenWidth = CutToLong(-width * s);
  } else if (width >= 100.0) {
    pen.screenWidth = CutToLong(width / 100.0);
  } else if (settings.showLineWidth != 0) {
    LONG w = CutToLong(width * 1.8957 * settings.lineWidthScale);
    pen.screenWidth = w == 0 ? 1 : (w > 30 ? 30 : w);
  } else {
    pen.screenWidth = 1;
  }

  // Cleared first, so that each early return below leaves the pen without a pixel pattern.
  pen.screenDashes.clear();
  pen.screenDashCount = 0;
  unsigned k = pen.DashesHeld();
  if (k == 0) return;
  std::vector<LONG> t(k);
  double T = 0.0;
  bool anyGap = false;
  for (unsigned i = 0; i < k; ++i) {
    double v = static_cast<double>(pen.dashes[i]) * pen.dashScale * s;
    if (!std::isfinite(v) || std::fabs(v) > 1e6) return;  // no pixel pattern for such lengths
    // The cast drops the fraction, so 2.7 becomes 2; the range test before it matters because
    // casting a value too large for LONG is undefined.
    t[i] = static_cast<LONG>(v);
    T += std::abs(static_cast<double>(t[i]));
    // Judged by the world length, since a short gap such as -0.4 has already become 0 pixels.
    if (pen.dashes[i] < 0.0f) anyGap = true;
  }
  if (T <= 1.0 || !anyGap) return;
  for (LONG& x : t) x = x == 0 ? 1 : std::abs(x);
  // E is the exact length of one pattern in pixels and T the length left after truncation. The
  // rest of the method makes up the difference.
  double E = static_cast<double>(pen.dashScale) * s * pen.dashLength;
  if (std::fabs(E - T) <= 0.01 || !std::isfinite(E)) {
    pen.screenDashes = t;
    pen.screenDashCount = static_cast<LONG>(k);
    return;
  }
  int best = 1;
  double bestFraction = 2.0;
  // Looks for the number of repeats, 1 to 4, at which the lost pixels come closest above a whole
  // number. Lengths 2.25 and -2.25 at scale 1 give T = 4 and E = 4.5: one repeat loses 0.5, two
  // lose exactly 1, so best becomes 2. On a tie the smaller number stays.
  for (int m = 1; m <= 4; ++m) {
    double diff = std::fabs(m * E - m * T);
    double fraction = diff - std::floor(diff);
    if (fraction < bestFraction) {
      bestFraction = fraction;
      best = m;
    }
  }
  std::size_t total = static_cast<std::size_t>(k) * best;
  // The extra entry past the pattern holds its truncated length; screenDashCount does not include
  // it.
  pen.screenDashes.resize(total + 1);
  for (std::size_t i = 0; i < total; ++i) pen.screenDashes[i] = t[i % k];
  double extra = best * E - best * T;
  LONG R = extra > 0.0 ? CutToLong(std::min(extra, 1e6)) : 0;
  if (total >= 2) {
    // Hands out the missing pixels one at a time to the odd positions, which are the gaps of an
    // alternating pattern, starting over at the end. In the example above, 2, 2, 2, 2 becomes 2,
    // 3, 2, 2, whose sum is 9 = 2 * 4.5.
    for (std::size_t pos = 1; R > 0; pos += 2) {
      if (pos >= total) pos = 1;
      pen.screenDashes[pos] += 1;
      --R;
    }
  }
  pen.screenDashes[total] = CutToLong(best * T);
  pen.screenDashCount = static_cast<LONG>(total);
}

void zimShowLineBufferContainer::ProjectProcessed(const zimShowPolylineData& p) {
  if (!HasProcessed(p) || p.endProcessed > processedScreenPoints.capacity) return;
  if (processedScreenPoints.count < p.endProcessed) return;
  renderer->WorldToScreen(reinterpret_cast<POINT*>(&processedScreenPoints.data[p.startProcessed]),
                          &processedVertices.data[p.startProcessed].x,
                          static_cast<int>(p.endProcessed - p.startProcessed));
}

// Cuts only along the axis on which the line is longer, so the slope used is at most 1 in size and
// the other coordinate stays accurate. With no reach and a width of 100, (-50, 0) to (150, 100)
// becomes (0, 25) to (100, 75).
void zimShowLineBufferContainer::ClipSegment(zimShowPolylineData& p, int W, int H, LONG reach) {
  CUSTOMVERTEX2L* s = &screenPoints.data[p.startVertex];
  double dx = static_cast<double>(s[1].x) - s[0].x;
  double dy = static_cast<double>(s[1].y) - s[0].y;
  auto clip = [&](LONG CUSTOMVERTEX2L::*along, LONG CUSTOMVERTEX2L::*other, double da, double db,
                  LONG limit) {
    // The ends are put in rising order so that one test per edge is enough. Both differences
    // change sign together, which leaves the slope as it was.
    if (s[0].*along > s[1].*along) {
      std::swap(s[0], s[1]);
      da = -da;
      db = -db;
    }
    // As the longer axis is the one passed in, zero here means both ends share a pixel, and
    // dividing would fail.
    if (da == 0.0) return;
    // The ends are cut where the ink leaves the window, not the centre line.
    const LONG low = -reach;
    limit = Shifted(limit, reach);
    if (s[0].*along < low) {
      s[0].*other += CutToLong((static_cast<double>(low) - s[0].*along) * db / da);
      s[0].*along = low;
    }
    if (s[1].*along > limit) {
      s[1].*other -= CutToLong((static_cast<double>(s[1].*along) - limit) * db / da);
      s[1].*along = limit;
    }
  };
  if (std::fabs(dy) < std::fabs(dx)) {
    clip(&CUSTOMVERTEX2L::x, &CUSTOMVERTEX2L::y, dx, dy, W);
  } else {
    clip(&CUSTOMVERTEX2L::y, &CUSTOMVERTEX2L::x, dy, dx, H);
  }
}

void zimShowLineBufferContainer::ProjectFull(int W, int H) {
  screenPoints.Reset();
  screenPoints.Reserve(vertices.count);
  if (screenPoints.capacity < vertices.count) return;
  // Polylines passed over below, such as those of hidden pens, get zeros instead of undefined
  // pixels.
  std::memset(static_cast<void*>(screenPoints.data), 0,
              std::size_t{vertices.count} * sizeof(CUSTOMVERTEX2L));
  screenPoints.lastStart = 0;
  screenPoints.count = vertices.count;
  const bool culls = renderer->CullsTextsByView() == 1;
  for (std::size_t i = 0; i < pens.size(); ++i) {
    const zimShowPen& pen = pens[i];
    if (pen.visible == 0) continue;
    for (ULONG index : pen.members) {
      zimShowPolylineData* p = Member(index);
      // Members of pen 0 are projected even when their own show is 0.
      if (p == nullptr || (i != 0 && p->show == 0)) continue;
      p->onScreen = 1;
      int n = static_cast<int>(p->endVertex - p->startVertex);
      CUSTOMVERTEX2L* out = &screenPoints.data[p->startVertex];
      const zimShowVertex3d* in = &vertices.data[p->startVertex];
      if (pen.screenCoord != 0) {
        for (int j = 0; j < n; ++j) {
          out[j].x = CutToLong(in[j].x);
          // Pixels count downward while z counts upward: at height 600, z = 100 lands on row 500.
          // The y coordinate is not used.
          out[j].y = CutToLong(static_cast<double>(H) - in[j].z);
        }
        continue;
      }
      renderer->WorldToScreenBounds(reinterpret_cast<POINT*>(out), &p->bounds, &in->x, n);
      // The bounds cover only the projected points, which for a circle are a centre and one point
      // of the rim. Without this, a circle reaching into the window from outside could be dropped.
      if (IsCircle(*p)) WidenToArc(p->bounds, out[0], out[1]);
      if (!culls) continue;
      const LONG reach = InkReach(pen);
      // The window is widened by half the pen's width: at 9 pixels the reach is 4, so a line at x
      // = -3 still shows.
      if (OutsideRect(p->bounds, -reach, -reach, Shifted(W, reach), Shifted(H, reach))) {
        p->onScreen = 0;
      } else if (pen.Dashed()) {
        ProjectProcessed(*p);
      } else if (n == 2 && !IsCircle(*p)) {
        // Clipping comes after the bounds are taken, so they describe the whole line.
        // ProjectIncremental depends on that.
        ClipSegment(*p, W, H, reach);
      }
    }
  }
}

// Tests polylines against the bounds of the last full projection and projects again only those
// near the new view. It returns false before changing anything when the view has not moved, the
// device is missing or points are lacking; the caller then projects in full.
bool zimShowLineBufferContainer::ProjectIncremental(int W, int H) {
  if (renderer->device == nullptr) return false;
  const zimShowCamera& camera = renderer->device->camera;
  double r = camera.ScaleRatio();
  LONG dx = 0;
  LONG dy = 0;
  camera.ScreenShift(dx, dy);
  if (r == 1.0 && dx == 0 && dy == 0) return false;
  if (screenPoints.count < vertices.count) return false;
  // The new view expressed in the pixels of the last full projection. The factor 0.6, where half
  // the window would be 0.5, leaves a margin: with W = 1000, r = 1 and dx = 100 the test runs from
  // 0 to 1200 around a view of 100 to 1100.
  LONG left = CutToLong(W * 0.5 + dx - W * r * 0.6);
  LONG right = CutToLong(W * 0.5 + dx + W * r * 0.6);
  LONG top = CutToLong(H * 0.5 + dy - H * r * 0.6);
  LONG bottom = CutToLong(H * 0.5 + dy + H * r * 0.6);
  const bool culls = renderer->CullsTextsByView() == 1;
  // Pen 0 is passed over, as RenderScreen does not draw from its member list.
  for (std::size_t i = 1; i < pens.size(); ++i) {
    const zimShowPen& pen = pens[i];
    if (pen.visible == 0) continue;
    for (ULONG index : pen.members) {
      zimShowPolylineData* p = Member(index);
      if (p == nullptr || p->show == 0) continue;
      p->onScreen = 1;
      if (pen.screenCoord != 0 || !culls) continue;
      // The bounds are in the pixels of the last full projection, where the
      // ink reaches r times as far as in the new view.
      const LONG reach = CutToLong(std::ceil(InkReach(pen) * r));
      if (OutsideRect(p->bounds, Shifted(left, -reach), Shifted(top, -reach), Shifted(right, reach),
                      Shifted(bottom, reach))) {
        // The stored pixels are now out of date, and this flag is what keeps them from being
        // drawn.
        p->onScreen = 0;
        continue;
      }
      int n = static_cast<int>(p->endVertex - p->startVertex);
      // Called without bounds on purpose: p->bounds has to stay in the pixels of the full
      // projection for the next incremental test.
      renderer->WorldToScreen(reinterpret_cast<POINT*>(&screenPoints.data[p->startVertex]),
                              &vertices.data[p->startVertex].x, n);
      if (pen.Dashed()) {
        ProjectProcessed(*p);
      } else if (n == 2 && !IsCircle(*p)) {
        // The points are already in the new view's pixels here, so the reach is not scaled by r.
        ClipSegment(*p, W, H, InkReach(pen));
      }
    }
  }
  return true;
}

int zimShowLineBufferContainer::UpdateScreenCoord(int force) {
  if (renderer == nullptr || renderer->IsDirect3D() != 0 || vertices.count == 0) return 1;
  for (std::size_t i = 0; i < pens.size(); ++i) {
    zimShowPen& pen = pens[i];
    if (pen.members.empty()) continue;
    if (i != 0 && (pen.visible == 0 || !Passes(pen))) continue;
    // Runs before the projection, which takes each pen's ink reach from the screenWidth set here.
    ComputeScreenMetrics(pen, pen.screenCoord != 0 ? 1.0 : renderer->viewScale);
  }
  int W = std::max(renderer->width, 0);
  int H = std::max(renderer->height, 0);
  // The incremental way is tried only in view mode 0 and when not forced; its false result falls
  // through to the full projection.
  if (renderer->viewMode != 0 || force == 1 || !ProjectIncremental(W, H)) ProjectFull(W, H);
  return 1;
}

// The caller owns the new container.
zimShowBufferContainer* MakeLineContainer() { return new zimShowLineBufferContainer(); }

}  // namespace vorerar
