/*
 * Keeps 3-D points and the shapes that list them by index, and turns the listings into one vertex
 * buffer that drawing and picking both read. SetupRenderData copies the vertex of each accepted
 * listing into the renderer's buffer and records a range per shape and a position per point.
 * Render then draws the ranges, and RenderPick draws single points in the colours of their ids.
 * Both check against uploadedCount, so a new setup has to follow a clear or a change of points,
 * shapes or listings before the buffer shows it.
 */
#include "content/point.h"

#include <algorithm>
#include <cstdint>

#include "controller/devicerecord.h"
#include "persist/serialize.h"
#include "render/pickcolor.h"
#include "store/mesh.h"

namespace vorerar {

namespace {

// Filter 0 passes in every view mode, 1 only in view mode 1, and 2 only in the other modes. A
// shape with a larger filter value is not drawn at all.
bool PassesDrawFilter(USHORT filter, short viewMode) {
  if (filter == 0) return true;
  return viewMode == 1 ? filter == 1 : filter == 2;
}

}  // namespace

// The mask drops the high half: 150 gives about 1.5, and so does 0x10096, whose low 16 bits are
// 150.
float PointShapeSize(ULONG size) {
  return static_cast<float>(static_cast<double>(size & 0xFFFFu) * static_cast<double>(0.01f));
}

zimShowPointBufContainer::~zimShowPointBufContainer() { ClearDirs(); }

// ---- host operations -------------------------------------------------------

ULONG zimShowPointBufContainer::CreatePointShape(const USHORT* color, UINT style, ULONG size,
                                                 USHORT viewFilter) {
  shapes.emplace_back();
  zimShowPointShape& s = shapes.back();
  if (color != nullptr) s.color = zimShowColor{color[0], color[1], color[2]};
  s.style = style;
  s.size = PointShapeSize(size);
  s.viewFilter = viewFilter;
  s.visible = 1;
  // The new shape becomes the current one, so AppendPoint adds to it without a call of
  // AppendPointShape first.
  currentShape = static_cast<ULONG>(shapes.size() - 1);
  return currentShape;
}

void zimShowPointBufContainer::ModifyPointShape(ULONG shape, const USHORT* color, UINT style,
                                                USHORT size, USHORT viewFilter) {
  // The member list, visibility, pick flag and screen flag stay as they are; a null colour keeps
  // the old one.
  if (shape >= shapes.size()) return;
  zimShowPointShape& s = shapes[shape];
  if (color != nullptr) s.color = zimShowColor{color[0], color[1], color[2]};
  s.style = style;
  s.size = PointShapeSize(size);
  s.viewFilter = viewFilter;
}

void zimShowPointBufContainer::AppendPointShape(ULONG shape) {
  if (shape < shapes.size()) currentShape = shape;
}

ULONG zimShowPointBufContainer::CreatePoint(const double* xyz, LONG id) {
  // The current point is the one chosen by AppendPoint with a count of 0; creating a point does
  // not change it.
  if (xyz == nullptr) {
    // Re-identifies the current point; a current point that does not exist
    // (never created, or cleared) names nothing.
    if (currentPoint >= points.count) return 0xFFFFFFFFu;
    points.data[currentPoint].id = id;
    points.data[currentPoint].pickColor = PickColorOf(id);
    return currentPoint;
  }
  // Room in both buffers is secured before either count moves, so a failure leaves no vertex
  // without its point.
  if (!vertices.EnsureRoom(1) || !points.EnsureRoom(1)) return 0xFFFFFFFFu;
  ULONG vertex = vertices.count;
  vertices.data[vertices.count++] = FromHostPoint(xyz);
  // Value-initialised, so the padding bytes are zero in the raw image the scene file holds.
  zimShowPoint p{};
  p.vertexIndex = vertex;
  p.visible = 1;
  p.id = id;
  p.pickColor = PickColorOf(id);
  points.data[points.count] = p;
  return points.count++;
}

void zimShowPointBufContainer::AppendPoint(ULONG first, ULONG count) {
  // A count of 0 adds nothing and selects the point instead. The index is stored unchecked, as
  // CreatePoint tests it before use.
  if (count == 0) {
    currentPoint = first;
    return;
  }
  // Without a shape to add to (none created, or all cleared) nothing is
  // appended.
  if (currentShape >= shapes.size()) return;
  // Only points that exist are appended: a range reaching beyond them stops
  // at the last one, however large the count the host gave.
  if (first >= points.count) return;
  // With 10 points, first 8 and count 5, n is min(5, 2) = 2, and points 8 and 9 are added. A point
  // already listed is added again.
  std::uint64_t n = std::min<std::uint64_t>(count, std::uint64_t{points.count} - first);
  std::vector<ULONG>& members = shapes[currentShape].members;
  ReserveMore(members, static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) members.push_back(static_cast<ULONG>(first + i));
}

void zimShowPointBufContainer::ShowPoint(ULONG point, int show) {
  // Stored as exactly 0 or 1, because setup and picking compare the flag with 1.
  if (point < points.count) points.data[point].visible = show != 0 ? 1 : 0;
}

void zimShowPointBufContainer::TransformPointBy(LONG id, ULONG point, const double* m) {
  // A point that does not exist, or whose vertex does not, is left alone.
  if (point >= points.count || m == nullptr) return;
  zimShowPoint& p = points.data[point];
  if (p.vertexIndex >= vertices.count) return;
  double h[3];
  ToHostPoint(vertices.data[p.vertexIndex], h);
  double t[3];
  // The point is a row vector and the translation sits in m[12] to m[14]: an identity matrix with
  // m[12] = 5 moves x by 5. The fourth column is not read, so there is no perspective division.
  for (int c = 0; c < 3; ++c) t[c] = h[0] * m[c] + h[1] * m[4 + c] + h[2] * m[8 + c] + m[12 + c];
  vertices.data[p.vertexIndex] = FromHostPoint(t);
  // An id of 0 or less moves the point but keeps its identity; otherwise the pick colour changes
  // together with the id.
  if (id > 0) {
    p.id = id;
    p.pickColor = PickColorOf(id);
  }
}

void zimShowPointBufContainer::GetVertexsofPoint(ULONG point, void*& out) {
  // On a bad index `out` keeps the caller's value. On success it points into the vertex buffer
  // itself, so it must not be kept across calls that grow or reset that buffer.
  if (point >= points.count || points.data[point].vertexIndex >= vertices.count) return;
  out = &vertices.data[points.data[point].vertexIndex];
}

// ---- dirs ----------------------------------------------------------------------

int zimShowPointBufContainer::DirEmpty() { return shapes.empty() ? 1 : 0; }

// Empties the shape but keeps its slot, so the indices of the other shapes stay valid.
int zimShowPointBufContainer::ClearDir(LONG shape) {
  if (shape < 0 || static_cast<std::size_t>(shape) >= shapes.size()) return 0;
  zimShowPointShape& s = shapes[static_cast<std::size_t>(shape)];
  s.members.clear();
  s.members.shrink_to_fit();
  s.firstVertex = s.drawCount = 0;
  return 1;
}

void zimShowPointBufContainer::ShowDir(LONG shape, int show) {
  if (shape < 0 || static_cast<std::size_t>(shape) >= shapes.size()) return;
  zimShowPointShape& s = shapes[static_cast<std::size_t>(shape)];
  ApplyDirShowCode(s.visible, s.noPick, show);
}

void zimShowPointBufContainer::ScreenCoordDir(LONG shape, int flag) {
  if (shape < 0 || static_cast<std::size_t>(shape) >= shapes.size()) return;
  shapes[static_cast<std::size_t>(shape)].screenCoord = flag;
}

void zimShowPointBufContainer::ClearDirs() {
  shapes.clear();
  shapes.shrink_to_fit();
}

// The shapes keep their member indices. Until new points take those indices, Member returns null
// for them, and the zero uploadedCount keeps the old ranges from being drawn.
void zimShowPointBufContainer::ClearBufofData() {
  vertices.Reset();
  points.Reset();
  uploadedCount = 0;
}

int zimShowPointBufContainer::IsEmpty() { return vertices.count == 0 ? 1 : 0; }

const zimShowPoint* zimShowPointBufContainer::Member(ULONG index) const {
  if (index >= points.count) return nullptr;
  const zimShowPoint& p = points.data[index];
  return p.vertexIndex < vertices.count ? &p : nullptr;
}

// ---- setup and drawing ---------------------------------------------------------------

int zimShowPointBufContainer::SetupRenderData() {
  if (renderer == nullptr) return E_FAIL;
  // Zeroed before the early returns, so that an empty container or a failed lock leaves nothing to
  // draw from older ranges.
  uploadedCount = 0;
  if (vertices.count == 0) return 1;
  statisticCount = static_cast<LONG>(points.count);

  // Shape 0 takes its members even when they are hidden; the other shapes take visible points
  // only. RenderPick applies the same rule.
  auto takes = [&](std::size_t shapeIndex, const zimShowPoint& p) {
    return shapeIndex == 0 || p.visible == 1;
  };
  // A point listed by several shapes (or twice by one) is uploaded once per
  // listing, so the buffer is sized by the listings, never less than the
  // vertices.
  std::uint64_t total = 0;
  // This count must apply the same tests as the copy loop below, or the buffer would be too small
  // for the listings.
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (shapes[i].visible == 0) continue;
    for (ULONG k : shapes[i].members) {
      const zimShowPoint* p = Member(k);
      if (p != nullptr && takes(i, *p)) ++total;
    }
  }
  // Keeps the byte size of the buffer within a signed 32-bit integer; listings beyond the limit
  // are skipped.
  constexpr std::uint64_t kMostPoints = 0x7FFFFFFFu / sizeof(zimShowVertex3d);
  std::uint64_t lockCount = std::min(std::max<std::uint64_t>(total, vertices.count), kMostPoints);

  void* locked = nullptr;
  int hr = renderer->LockPoints(&locked, static_cast<int>(lockCount));
  if (hr < 0 || locked == nullptr) return 1;
  auto* target = static_cast<unsigned char*>(locked);
  std::uint64_t position = 0;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    zimShowPointShape& s = shapes[i];
    // Shape 0 listing points 0, 1, 2 and shape 1 listing point 1 get the ranges (0, 3) and (3, 1).
    // A hidden shape gets a count of 0, so showing it later draws nothing until the next setup.
    s.firstVertex = static_cast<LONG>(position);
    s.drawCount = 0;
    if (s.visible == 0) continue;
    for (ULONG k : s.members) {
      const zimShowPoint* p = Member(k);
      if (p == nullptr || !takes(i, *p) || position >= lockCount) continue;
      // For a point listed more than once the last copy wins, which serves picking equally well
      // since all copies hold the same vertex.
      points.data[k].bufferPosition = static_cast<ULONG>(position);
      renderer->CopyPoints(target + position * sizeof(zimShowVertex3d),
                           &vertices.data[p->vertexIndex], 1);
      ++position;
    }
    s.drawCount = static_cast<LONG>(position) - s.firstVertex;
  }
  uploadedCount = static_cast<LONG>(position);
  renderer->UnlockPoints();
  return 1;
}

void zimShowPointBufContainer::Render() {
  if (renderer == nullptr) return;
  zimShowRender& r = *renderer;
  if (r.BeginDraw(kDrawPoints) < 0) return;
  // Tracks the view in force, so the renderer is switched only where neighbouring shapes differ,
  // and the normal view is restored at the end.
  int screen = 0;
  for (const zimShowPointShape& s : shapes) {
    if (s.visible == 0 || !PassesDrawFilter(s.viewFilter, r.viewMode)) continue;
    if (s.screenCoord != 0 && screen == 0) {
      r.UseScreenView(true);
      screen = 1;
    } else if (s.screenCoord == 0 && screen == 1) {
      r.UseScreenView(false);
      screen = 0;
    }
    r.SetColor(&s.color);
    r.SetPointSize(s.size);
    // Only what the last setup uploaded.
    if (s.drawCount > 0 && s.firstVertex >= 0 &&
        std::int64_t{s.firstVertex} + s.drawCount <= uploadedCount) {
      r.DrawPointList(s.firstVertex, s.drawCount, screen);
    }
  }
  if (screen == 1) r.UseScreenView(false);
  r.EndDraw();
}

void zimShowPointBufContainer::RenderPick() {
  if (renderer == nullptr || points.count == 0) return;
  zimShowRender& r = *renderer;
  if (r.BeginDraw(kDrawPoints) < 0) return;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const zimShowPointShape& s = shapes[i];
    if (s.noPick != 0 || s.visible == 0 || s.screenCoord != 0 ||
        !PassesViewFilter(s.viewFilter, r.viewMode)) {
      continue;
    }
    r.SetPointSize(s.size);
    // Points are drawn one by one because each needs its own pick colour, whereas Render draws a
    // shape's whole range in one call.
    for (ULONG k : s.members) {
      if (k >= points.count) continue;
      const zimShowPoint& p = points.data[k];
      if (i != 0 && p.visible != 1) continue;
      // Skips a position outside the last upload, which also covers a container whose setup
      // failed.
      if (static_cast<std::int64_t>(p.bufferPosition) >= uploadedCount) continue;
      r.SetColor(&p.pickColor);
      r.DrawPointList(static_cast<int>(p.bufferPosition), 1, 0);
    }
  }
  r.EndDraw();
}

int zimShowPointBufContainer::UpdateScreenCoord(int /*force*/) {
  // Only a renderer that is not Direct3D is asked to recompute screen positions here; `force` has
  // no influence.
  if (renderer != nullptr && renderer->IsDirect3D() == 0 && vertices.count != 0) {
    renderer->UpdatePointScreenCoord();
  }
  return 1;
}

zimShowBufferContainer* MakePointContainer() { return new zimShowPointBufContainer(); }

}  // namespace vorerar
