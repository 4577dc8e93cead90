// The record stores both overlay sets share, the operations that fill them
// and clearing; the temporary set's presentation and drawing; the short-life
// set's hand-over, drawing and transform.
#include "content/transientdata.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "content/screentexts.h"
#include "controller/settings.h"
#include "platform/d3d9/d3dx9.h"
#include "render/pickcolor.h"
#include "render/render.h"
#include "store/container.h"
#include "store/dash.h"
#include "store/mempool.h"

namespace vorerar {

namespace {

// Keeps overlay points, polylines and texts in flat arrays, projects or uploads them for one
// renderer, and draws from the results. A host call that makes a pen, point shape or text colour
// also makes it current, and records appended afterwards join it by index. The temporary set goes
// through PrepareTempData and then DrawTempData; the short-life set through HandShortLifeData,
// optionally TransformShortLifeData, and then DrawShortLifeData. Preparation has to follow the
// filling, because drawing reads the projected arrays, buffer ranges and pen metrics it leaves.
// Records refer to one another by index, so they are cleared together.
constexpr ULONG kNone = 0xFFFFFFFFu;

// Empties a buffer and keeps its storage for the next fill.
template <typename Buffer>
void Empty(Buffer& b) {
  b.count = 0;
  b.lastStart = 0;
}

// Projects every vertex of `in` into `out` with project(out, floats, count);
// `out` stays empty when the memory cannot be had.
template <typename Out, typename Project>
void ProjectAll(Out& out, const zimShowCustomVertex3dBuffer& in, Project project) {
  // The count drops to zero before anything can fail, so a reader that checks it finds no points
  // at all instead of those of an earlier projection.
  out.count = 0;
  out.lastStart = 0;
  // The projections take the count as an int, hence the upper bound. Room is asked for in.count
  // elements because the output is filled from its start.
  if (in.count == 0 || in.count > static_cast<unsigned>(INT_MAX) || !out.EnsureRoom(in.count)) {
    return;
  }
  // The vertices are handed over as one run of floats beginning at the first x, so the vertex type
  // must stay tightly packed. Output i belongs to input i, which lets one vertex index serve both
  // arrays.
  project(out.data, &in.data[0].x, static_cast<int>(in.count));
  out.count = in.count;
}

// Integer projection for renderers that draw on screen points. The cast needs CUSTOMVERTEX2L to
// keep the layout of a POINT.
void ProjectToPoints(zimShowRender& r, zimShowCustomVertex2lBuffer& out,
                     const zimShowCustomVertex3dBuffer& in) {
  ProjectAll(out, in, [&](CUSTOMVERTEX2L* o, const float* f, int n) {
    r.WorldToScreen(reinterpret_cast<POINT*>(o), f, n);
  });
}

}  // namespace

// The derived part of the object is already destroyed here, so only the shared records are
// released. The call matters for the texts: their array holds raw pool pointers, which FreeTexts
// gives back.
zimShowTransientData::~zimShowTransientData() { ReleaseRecords(); }

// ---- host operations ------------------------------------------------------------------

ULONG zimShowTransientData::SetTempPen(ULONG pattern, float patternScale, const float* dashes,
                                       int dashCount, float dashScale, SHORT width,
                                       const USHORT* color, int kind) {
  pens.emplace_back();
  zimShowPen& p = pens.back();
  p.kind = kind;
  p.visible = 1;
  zimShowLineBufferContainer::SetDashes(p, dashes, dashCount);
  p.dashScale = dashScale;
  // The host gives hundredths: 250 becomes 2.5. The sign survives, and a negative width is one in
  // world units, which PrepareTempData treats apart.
  p.width = static_cast<float>(width * 0.01);
  // A pattern of 0 has no bit set and a scale of 0 no length, so both stand for "not given" and
  // fall back to a solid line at scale 1.
  p.pattern = pattern != 0 ? pattern : 0xFFFFFFFFu;
  p.patternScale = patternScale != 0.0f ? patternScale : 1.0f;
  if (color != nullptr) p.color = zimShowColor{color[0], color[1], color[2]};
  // Colour channels run from 0 to 255 and material channels from 0 to 1, so 51 becomes 0.2.
  // Without a colour argument the pen's initial colour is converted.
  p.material.Ambient.r = static_cast<float>(p.color.r / 255.0);
  p.material.Ambient.g = static_cast<float>(p.color.g / 255.0);
  p.material.Ambient.b = static_cast<float>(p.color.b / 255.0);
  // AppendTempPolylines lists new polylines in this pen until another one is made. The result is
  // an index into the present set and means nothing after a clear.
  currentPen = static_cast<ULONG>(pens.size() - 1);
  return currentPen;
}

// Starts a new colour group and makes it current. AppendTempText copies the group's colour and
// highlight into the texts that join it, so a later call leaves the texts already appended as they
// are.
void zimShowTransientData::SetColorofTempTexts(const USHORT* color, int highlight) {
  textColors.emplace_back();
  zimShowTextColor& t = textColors.back();
  if (color != nullptr) t.color = zimShowColor{color[0], color[1], color[2]};
  t.viewFilter = 0;
  t.highlight = NewColorHighlight(highlight);
  currentTextColor = static_cast<LONG>(textColors.size() - 1);
}

void zimShowTransientData::SetMaterialofTempTriangles(const float* ambient, const float* diffuse) {
  // Starting from an all-zero material means a null argument gives black for that part, not the
  // value of the previous call. The set has one material, read at drawing time, so the last call
  // decides for all its meshes.
  triangleMaterial = D3DMATERIAL9{};
  if (ambient != nullptr) {
    triangleMaterial.Ambient = D3DCOLORVALUE{ambient[0], ambient[1], ambient[2], ambient[3]};
  }
  if (diffuse != nullptr) {
    triangleMaterial.Diffuse = D3DCOLORVALUE{diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
  }
}

ULONG zimShowTransientData::SetTempPointShape(float size, const USHORT* color) {
  shapes.emplace_back();
  zimShowPointShape& s = shapes.back();
  s.style = 0;
  if (color != nullptr) s.color = zimShowColor{color[0], color[1], color[2]};
  // Truncated towards zero and taken as an unsigned 16-bit value, as the
  // host's point-shape sizes are.
  s.size = PointShapeSize(static_cast<ULONG>(CutToLong(size)));
  currentShape = static_cast<ULONG>(shapes.size() - 1);
  return currentShape;
}

void zimShowTransientData::AppendTempPoints(const double* xyz, int count) {
  if (xyz == nullptr || count <= 0) return;
  const unsigned n = static_cast<unsigned>(count);
  const unsigned firstVertex = pointVertices.count;
  // Room in both arrays is secured before either count moves, so a failed allocation leaves no
  // vertex without its point record.
  if (!pointVertices.EnsureRoom(n) || !points.EnsureRoom(n)) return;
  pointVertices.AppendPoints(xyz, n);
  const unsigned first = points.count;
  for (unsigned i = 0; i < n; ++i) {
    zimShowPoint p{};
    // The n new vertices follow those already held: with 4 in the array, three new points refer to
    // vertices 4, 5 and 6.
    p.vertexIndex = firstVertex + i;
    p.visible = 1;
    points.data[first + i] = p;
  }
  points.lastStart = first;
  points.count = first + n;
  // Points appended while no shape is current are kept but never drawn.
  if (currentShape >= shapes.size()) return;
  std::vector<ULONG>& members = shapes[currentShape].members;
  ReserveMore(members, n);
  // Members are indices, not pointers, so they stay valid when growth moves the point array.
  for (unsigned i = 0; i < n; ++i) members.push_back(first + i);
}

void zimShowTransientData::AppendTempPolylines(const double* xyz, int count, USHORT type) {
  if (xyz == nullptr || count <= 0) return;
  const unsigned n = static_cast<unsigned>(count);
  const unsigned firstVertex = lineVertices.count;
  // As with points, both allocations come before any change, so a polyline is stored whole or not
  // at all.
  if (!lineVertices.EnsureRoom(n) || !polylines.EnsureRoom(1)) return;
  lineVertices.AppendPoints(xyz, n);
  lineVertices.lastStart = firstVertex;
  zimShowPolylineData& p = polylines.data[polylines.count];
  p = zimShowPolylineData{};
  p.startVertex = firstVertex;
  // The end is one past the last vertex: four vertices appended after ten give the range 10 to 14.
  p.endVertex = firstVertex + n;
  p.type = type;
  polylines.lastStart = polylines.count;
  const ULONG index = polylines.count++;
  // A polyline appended while no pen is current is kept but never drawn.
  if (currentPen >= pens.size()) return;
  std::vector<ULONG>& members = pens[currentPen].members;
  // A pen's first polyline reserves a large block at once, which spares the repeated reallocation
  // of a list that grows by one per call.
  if (members.capacity() == 0) members.reserve(1024);
  members.push_back(index);
}

ULONG zimShowTransientData::AppendTempFont(const LOGFONTA* font, double height) {
  if (font == nullptr) return kNone;
  return fontTable.AppendFont(*font, height);
}

ULONG zimShowTransientData::AppendTempText(LONG id, const char* text, const double* position,
                                           USHORT align, ULONG font, const double* anchor,
                                           const double* matrix, USHORT textType) {
  // A text is laid out in the font and elements chosen last: before an
  // overlay font is appended (the set starts without one after every clear)
  // there is nothing to lay it out with, and the text is refused.
  if (currentTextColor >= 0) {
    // Room for the member is reserved before AddText, so listing the text afterwards needs no
    // allocation and cannot fail with the text already stored but in no colour group.
    auto& members = textColors[currentTextColor].members;
    ReserveMore(members, 1);
  }
  // Figures are built only for a set that has a renderer with a device; the
  // set keeps no pending mark, so a figure made before stays empty.
  zimShowDeviceRecord* record =
      renderer != nullptr && renderer->device != nullptr && renderer->device->device != nullptr
          ? renderer->device
          : nullptr;
  bool addedFigure = false;
  // AddText either adds the text completely or changes nothing. SharedFigure lets it reuse the
  // glyph figure of an equal string in the same font, and the 0 after it lifts the limit on glyph
  // vertices. With a null record a new figure is added without geometry.
  const ULONG index = AddText(
      zimShowTextStore{fontTable, textVertices, textRecords, figureRecords, meshVertices,
                       meshIndices},
      zimShowTextRequest{id, text, position, anchor, matrix, align, font, textType},
      [&](const WCHAR* wide, int count) { return SharedFigure(font, wide, count); }, 0, record,
      &addedFigure);
  if (index == kNone) return kNone;
  if (currentTextColor >= 0) {
    zimShowTextColor& c = textColors[currentTextColor];
    zimShowTextData* t = textRecords.data[index];
    c.members.push_back(index);
    t->color = c.color;
    t->highlighted = TextHighlight(c);
  }
  return index;
}

// The result is the text's width as measured in its font, not its number of characters. An unknown
// index, the 0xFFFFFFFF of a refused text included, gives 0.
LONG zimShowTransientData::GetTempTextLength(ULONG text) const {
  const zimShowTextData* t = text < textRecords.count ? textRecords.data[text] : nullptr;
  return t != nullptr ? t->extent : 0;
}

// ---- clearing ---------------------------------------------------------------------------

void zimShowTransientData::FreeTexts() {
  for (unsigned i = 0; i < textRecords.count; ++i) {
    // The array owns its records, and a pool block has to go back with the size of the record it
    // holds.
    if (textRecords.data[i] != nullptr) PoolFree(textRecords.data[i], sizeof(zimShowTextData));
    textRecords.data[i] = nullptr;
  }
  textRecords.Reset();
  // Texts name their figures by index, so the figures may go only together with the texts.
  figureRecords.clear();
}

// Fonts list texts and figures, texts name vertices, and pens, shapes and colours list members,
// all by index. Emptying only some of these stores would leave indices pointing at nothing or at
// later records. FreeTexts comes first because the records must return to the pool before their
// array is dropped.
void zimShowTransientData::EmptyRecords() {
  FreeTexts();
  fontTable.Clear();
  points.Reset();
  pointVertices.Reset();
  pointScreenPoints.Reset();
  polylines.Reset();
  textVertices.Reset();
  textScreenPoints.Reset();
  meshVertices.Reset();
  meshIndices.Reset();
  // The line buffers are refilled at every mouse move: their storage stays.
  Empty(lineVertices);
  Empty(lineScreenPoints);
  pens.clear();
  shapes.clear();
  textColors.clear();
  // With the lists empty, index 0 is already out of range and so means "no current pen", as it
  // does for shapes. Text colours use -1 for the same purpose because their index is signed.
  currentPen = 0;
  currentShape = 0;
  currentTextColor = -1;
}

void zimShowTransientData::ClearTransientSet() { EmptyRecords(); }

void zimShowTransientData::ReleaseTransientSet() { ReleaseRecords(); }

// Emptying keeps the storage of the line buffers and the capacity of the vectors; this gives back
// both. It runs after EmptyRecords since shrinking a vector helps only once its elements are gone.
void zimShowTransientData::ReleaseRecords() {
  EmptyRecords();
  lineVertices.Reset();
  lineScreenPoints.Reset();
  pens.shrink_to_fit();
  shapes.shrink_to_fit();
  textColors.shrink_to_fit();
  figureRecords.shrink_to_fit();
}

// ---- shared helpers -----------------------------------------------------------------------

const zimShowPolylineData* zimShowTransientData::Polyline(ULONG index) const {
  if (index >= polylines.count) return nullptr;
  const zimShowPolylineData& p = polylines.data[index];
  // A polyline that passes has at least one vertex, and all its vertices lie in lineVertices. The
  // projected arrays can be shorter after a failed allocation, so callers still compare the end
  // with the array they read.
  if (p.startVertex >= p.endVertex || p.endVertex > lineVertices.count) return nullptr;
  return &p;
}

const zimShowPoint* zimShowTransientData::Point(ULONG index) const {
  if (index >= points.count) return nullptr;
  const zimShowPoint& p = points.data[index];
  // The projection is checked as well as the vertex: when projecting failed, pointScreenPoints is
  // empty and the point is skipped.
  if (p.vertexIndex >= pointVertices.count || p.vertexIndex >= pointScreenPoints.count) {
    return nullptr;
  }
  return &p;
}

// Needs the renderer set and a successful BeginDraw, which the callers see to. Screen position and
// world vertex are taken at the same index, so pointScreenPoints must have been projected from the
// present pointVertices.
void zimShowTransientData::DrawShapePoints() {
  zimShowRender& r = *renderer;
  for (const zimShowPointShape& s : shapes) {
    if (s.members.empty()) continue;
    r.SetColor(&s.color);
    r.SetPointSize(s.size);
    for (ULONG k : s.members) {
      const zimShowPoint* p = Point(k);
      if (p == nullptr) continue;
      r.DrawScreenPoints(reinterpret_cast<const POINT*>(&pointScreenPoints.data[p->vertexIndex]),
                         &pointVertices.data[p->vertexIndex], 1);
    }
  }
}

zimShowTextData* zimShowTransientData::Text(ULONG index) const {
  if (index >= textRecords.count) return nullptr;
  zimShowTextData* t = textRecords.data[index];
  // The indices are signed and start at -1. Testing the sign first matters, because -1 cast to
  // ULONG is 4294967295 and says nothing about a missing point. Callers may index textVertices
  // with a returned record without further checks.
  if (t == nullptr || t->positionIndex < 0 || t->anchorIndex < 0 ||
      static_cast<ULONG>(t->positionIndex) >= textVertices.count ||
      static_cast<ULONG>(t->anchorIndex) >= textVertices.count) {
    return nullptr;
  }
  return t;
}

const zimShowTextFigure* zimShowTransientData::Figure(const zimShowTextData& t) const {
  // Text type 1 exists as screen text only, so it never yields a glyph mesh.
  if (t.textType == 1 || t.figure < 0 ||
      static_cast<std::size_t>(t.figure) >= figureRecords.size()) {
    return nullptr;
  }
  const zimShowTextFigure& f = figureRecords[static_cast<std::size_t>(t.figure)];
  // Fewer than three indices make no triangle. The sums are taken in 64 bits so that they cannot
  // wrap: a figure at base vertex 100 with 40 vertices needs meshVertices to hold at least 140.
  if (f.indexCount < 3 || f.baseVertex < 0 || f.startIndex < 0 ||
      static_cast<std::uint64_t>(f.baseVertex) + f.meshVertexCount > meshVertices.count ||
      static_cast<std::uint64_t>(f.startIndex) + f.indexCount > meshIndices.count) {
    return nullptr;
  }
  return &f;
}

void zimShowTransientData::ApplyTextScaleToTexts() {
  const float s = Settings().textScale;
  // At scale 1 there is nothing to compensate, and the world matrices are left as they are.
  if (s == 1.0f) return;
  for (unsigned i = 0; i < textRecords.count; ++i) {
    zimShowTextData* t = Text(i);
    if (t == nullptr) continue;
    const zimShowVertex3d& P = textVertices.data[t->positionIndex];
    const zimShowVertex3d& Q = textVertices.data[t->anchorIndex];
    // A text placed at its own anchor has nothing to keep in place.
    if (std::fabs(P.x - Q.x) > 0.001f || std::fabs(P.y - Q.y) > 0.001f ||
        std::fabs(P.z - Q.z) > 0.001f) {
      // The new world matrix is derived from localMatrix, not from the previous world matrix, so
      // repeated calls do not add up.
      ApplyTextScale(*t, P, Q, s);
    }
  }
}

// Wants textScreenPoints freshly projected by the caller. View modes other than 0 and 1 get no
// text layout, and neither does a set whose projection failed.
void zimShowTransientData::LayoutTexts() {
  zimShowRender& r = *renderer;
  if ((r.viewMode != 0 && r.viewMode != 1) || textRecords.count == 0 ||
      textScreenPoints.count == 0) {
    return;
  }
  // The layout writes the scaled and aligned positions back into textScreenPoints. Running it
  // twice on the same projection would scale the positions about their anchors a second time.
  LayoutFontTexts(fontTable.fonts, textRecords.data, textRecords.count,
                  reinterpret_cast<POINT*>(textScreenPoints.data), textScreenPoints.count,
                  r.viewScale, Settings().textScale, true);
}

void zimShowTransientData::DrawScreenTexts(int minHeight, bool highlights, bool cullByBounds) {
  zimShowScreenTextPass pass(fontTable.fonts, textRecords, textScreenPoints);
  pass.minHeight = minHeight;
  pass.highlights = highlights;
  pass.cullByBounds = cullByBounds;
  // The qualified name picks the free function; unqualified, the lookup would stop at this method.
  vorerar::DrawScreenTexts(*renderer, pass);
}

// ---- the temporary set: its own records ---------------------------------------------------

void zimShowTempData::AppendTempMesh(ULONG mesh) {
  // Only the id is kept and looked up at drawing time, so a mesh that is gone by then is skipped.
  // Without memory the id is dropped silently.
  if (meshIds.EnsureRoom(1)) meshIds.data[meshIds.count++] = mesh;
}

void zimShowTempData::ClearTransientSet() {
  zimShowTransientData::ClearTransientSet();
  meshIds.Reset();
  // These arrays are derived from the records just cleared. They keep their storage because the
  // next preparation fills them again.
  Empty(processedVertices);
  Empty(lineScreenFloats);
  Empty(processedScreenFloats);
  Empty(processedScreenPoints);
}

void zimShowTempData::ReleaseTransientSet() {
  zimShowTransientData::ReleaseTransientSet();
  meshIds.Reset();
  processedVertices.Reset();
  lineScreenFloats.Reset();
  processedScreenFloats.Reset();
  processedScreenPoints.Reset();
}

// ---- the temporary set: presentation ------------------------------------------------------

void zimShowTempData::PrepareTempData(zimShowRender* render) {
  if (render == nullptr) return;
  // DrawTempData draws only for the renderer remembered here, since the screen data computed below
  // hold for that one alone.
  renderer = render;
  zimShowRender& r = *render;
  const bool d3d = r.IsDirect3D() == 1;
  ProjectToPoints(r, pointScreenPoints, pointVertices);
  // Both the float and the integer arrays are emptied, although only one kind is refilled, so that
  // results for the other kind of renderer cannot linger.
  Empty(lineScreenFloats);
  Empty(processedScreenFloats);
  Empty(lineScreenPoints);
  Empty(processedScreenPoints);
  if (lineVertices.count != 0) {
    // Dashes are cut in world space before projecting, so each projected array runs parallel to
    // processedVertices, and a polyline's processed range indexes either one.
    BuildDashSegments(0, processedVertices, lineVertices, pens.data(),
                      static_cast<unsigned>(pens.size()), polylines);
    if (d3d) {
      auto toFloats = [&](CUSTOMVERTEX2F* o, const float* f, int n) {
        r.WorldToScreenF(reinterpret_cast<float*>(o), f, n);
      };
      ProjectAll(processedScreenFloats, processedVertices, toFloats);
      ProjectAll(lineScreenFloats, lineVertices, toFloats);
    } else {
      ProjectToPoints(r, processedScreenPoints, processedVertices);
      ProjectToPoints(r, lineScreenPoints, lineVertices);
    }
  }
  if (d3d) {
    // Direct3D shows the texts as glyph meshes, which need only their matrices. Returning here
    // also skips the pen metrics and the screen layout, which serve the other renderers.
    ApplyTextScaleToTexts();
    return;
  }
  ProjectToPoints(r, textScreenPoints, textVertices);
  for (zimShowPen& pen : pens) {
    if (pen.members.empty()) continue;
    // Screen width and dashes depend on the view scale, so they are computed again at every
    // preparation.
    zimShowLineBufferContainer::ComputeScreenMetrics(pen, r.viewScale);
    // A width in world units never shrinks below two pixels on screen.
    if (pen.width < 0.0f && pen.screenWidth < 2) pen.screenWidth = 2;
  }
  LayoutTexts();
}

// ---- the temporary set: drawing --------------------------------------------------------------

void zimShowTempData::DrawTempData(zimShowRender* render, zimShowBufferContainer* meshes) {
  // Screen data laid out for another renderer (or none) mean nothing here.
  if (renderer == nullptr || render != renderer) return;
  zimShowRender& r = *renderer;
  // A null container or one of another kind gives null here, and the set's meshes are then skipped
  // while the rest is still drawn.
  auto* meshContainer = dynamic_cast<zimShowMeshBufferContainer*>(meshes);
  // BeginDraw stands last in the condition, so it runs only when there is something to draw, and
  // EndDraw is reached only after it succeeded. The point and polyline passes below are built the
  // same way.
  if (meshContainer != nullptr && meshIds.count != 0 && SUCCEEDED(r.BeginDraw(kDrawTriangles))) {
    r.SetMaterial(&triangleMaterial);
    for (unsigned i = 0; i < meshIds.count; ++i) {
      const zimShowMeshData* m = meshContainer->Mesh(meshIds.data[i]);
      if (m != nullptr && m->triangleCount != 0) {
        r.DrawTriangles(m->renderTriangleStart, m->triangleCount);
      }
    }
    r.EndDraw();
  }
  if (!shapes.empty() && pointVertices.count != 0 && SUCCEEDED(r.BeginDraw(kDrawPoints))) {
    DrawShapePoints();
    r.EndDraw();
  }
  if (!pens.empty() && polylines.count != 0 && SUCCEEDED(r.BeginDraw(kDrawPolylines))) {
    for (const zimShowPen& pen : pens) {
      if (!pen.members.empty()) DrawPenByKind(pen);
    }
    r.EndDraw();
  }
  if (fontTable.fonts.count == 0 || textRecords.count == 0) return;
  // Screen texts, below 9 pixels as their boxes (a renderer that draws no
  // screen texts refuses the kind); the boxes were laid out with the
  // positions at the last presentation.
  DrawScreenTexts(9, true, true);
  // Glyph meshes, from the set's own arrays, in the overlay's yellow.
  if (FAILED(r.UpdateTextScale())) return;
  static const zimShowColor kGlyphYellow{255, 255, 0};
  // The groups serve only to reach their texts, as their own colours are not used here. A text
  // appended with no current colour belongs to no group and gets no glyph mesh.
  for (const zimShowTextColor& c : textColors) {
    r.SetColor(&kGlyphYellow);
    for (ULONG k : c.members) {
      const zimShowTextData* t = Text(k);
      const zimShowTextFigure* f = t != nullptr ? Figure(*t) : nullptr;
      if (f == nullptr) continue;
      // The figure's indices count from its own first vertex, so the vertex pointer starts at
      // baseVertex and needs no further offset.
      r.DrawTextMeshUP(&meshVertices.data[f->baseVertex], f->meshVertexCount,
                       &meshIndices.data[f->startIndex], f->indexCount, t->worldMatrix);
    }
  }
  // The glyph meshes were drawn under their own world matrices; without the reset, what is drawn
  // next could inherit the last one.
  r.ResetWorldTransform();
}

void zimShowTempData::DrawPenByKind(const zimShowPen& pen) {
  zimShowRender& r = *renderer;
  const bool d3d = r.IsDirect3D() == 1;
  auto ownPen = [&] {
    r.SetPen(pen.pattern, pen.patternScale, pen.DashesHeld() != 0 ? pen.dashes.data() : nullptr,
             static_cast<int>(pen.DashesHeld()), pen.dashScale, pen.width, &pen.color);
  };
  const int w = pen.screenWidth;
  if (pen.kind == kTempPenOutlined && w <= 2) {
    // A thin outlined pen: a dashed stroke in a colour next to the
    // background's, then the pen's colour a pixel to either side; filled
    // figures get the outline once and the solid pen once, unshifted.
    static const unsigned kOutlineDashes[2] = {3, 3};
    const zimShowColor nearBackground{static_cast<USHORT>(r.background[0] + 1),
                                      static_cast<USHORT>(r.background[1] + 1),
                                      static_cast<USHORT>(r.background[2] + 1)};
    if (d3d) {
      r.SetPen(0xAAAAAAAAu, 3.0f, nullptr, 0, 1.0f, 100.0f, &nearBackground);
    } else {
      r.SetScreenPen(kOutlineDashes, 2, w, &nearBackground, 1);
    }
    // The first pass takes all members, filled or not. The shifted passes leave out filled
    // figures, and the last takes only those, so an open polyline is stroked three times and a
    // filled one twice.
    DrawPenMembers(pen, 0, false);
    if (d3d) {
      r.SetPen(0xFFFFFFFFu, 3.0f, nullptr, 0, 1.0f, 100.0f, &pen.color);
    } else {
      r.SetScreenPen(nullptr, 0, 1, &pen.color, 1);
    }
    DrawPenMembers(pen, -1, false);
    DrawPenMembers(pen, 1, false);
    DrawPenMembers(pen, 0, true);
    return;
  }
  if (pen.kind == kTempPenOutlined) {
    if (d3d) {
      ownPen();
    } else {
      r.SetScreenPen(nullptr, 0, w, &pen.color, 1);
    }
  } else if (pen.kind == kTempPenDotted) {
    static const unsigned kDots[2] = {1, 3};
    if (d3d) {
      // One bit in four is set, the same one on and three off as kDots gives the other renderers.
      r.SetPen(0x88888888u, 1.0f, nullptr, 0, 1.0f, pen.width, &pen.color);
    } else {
      r.SetScreenPen(kDots, 2, w, &pen.color, 1);
    }
  } else if (d3d) {
    ownPen();
  } else {
    r.SetScreenPen(nullptr, 0, w, &pen.color, 0);
  }
  DrawPenMembers(pen, 0, false);
}

void zimShowTempData::DrawPenMembers(const zimShowPen& pen, int offset, bool filledOnly) {
  for (ULONG index : pen.members) {
    const zimShowPolylineData* p = Polyline(index);
    if (p == nullptr) continue;
    const bool filled = (p->type & kPolylineFilled) != 0;
    // With filledOnly set, only filled figures pass. Otherwise an unshifted pass takes everything
    // and a shifted one only the unfilled members.
    if (filledOnly ? !filled : (offset != 0 && filled)) continue;
    DrawTempPolyline(pen, *p, offset);
  }
}

void zimShowTempData::DrawTempPolyline(const zimShowPen& pen, const zimShowPolylineData& p,
                                       int offset) {
  zimShowRender& r = *renderer;
  const bool d3d = r.IsDirect3D() == 1;
  if (pen.Dashed() && p.startProcessed < p.endProcessed &&
      p.endProcessed <= processedVertices.count) {
    // Dashes as separate segments, each a pair of processed points.
    for (ULONG j = p.startProcessed; j + 1 < p.endProcessed; j += 2) {
      if (d3d) {
        // The range is drawn whole or not at all: if projecting failed, the array is empty and the
        // polyline is left out. The loop takes complete pairs only, so a range from 4 to 9 draws
        // 4-5 and 6-7 and ignores 8.
        if (p.endProcessed > processedScreenFloats.count) return;
        r.DrawScreenPolyline(nullptr, &processedScreenFloats.data[j], 2, 0, offset);
      } else {
        if (p.endProcessed > processedScreenPoints.count) return;
        r.DrawScreenPolyline(reinterpret_cast<const POINT*>(&processedScreenPoints.data[j]),
                             &processedVertices.data[j], 2, 0, offset);
      }
    }
    return;
  }
  ULONG start = p.startVertex;
  int n = static_cast<int>(p.endVertex - p.startVertex);
  if (d3d) {
    if (p.endVertex > lineScreenFloats.count) return;
    // A circle's first vertex is its centre: the outline follows it.
    if ((p.type & kPolylineCircle) != 0) {
      // A circle over vertices 20 to 30 is thus drawn from 21 with 9 points. The integer path
      // below keeps the centre, since there the circle is sized from it.
      ++start;
      --n;
    }
    if (n > 0) r.DrawScreenPolyline(nullptr, &lineScreenFloats.data[start], n, p.type, offset);
    return;
  }
  if (p.endVertex > lineScreenPoints.count) return;
  int flags = p.type;
  // A circle is sized by its first two vertices; one vertex cannot make one.
  if (n < 2) flags &= ~kPolylineCircle;
  r.DrawScreenPolyline(reinterpret_cast<const POINT*>(&lineScreenPoints.data[start]),
                       &lineVertices.data[start], n, flags, offset);
}

// ---- the short-life set -------------------------------------------------------------------

void zimShowShortLifeData::ClearTransientSet() {
  zimShowTransientData::ClearTransientSet();
  // The transform itself is left untouched by a clear, so new contents are moved by it until
  // TransformShortLifeData is called again.
  Empty(movedLineVertices);
}

void zimShowShortLifeData::ReleaseTransientSet() {
  zimShowTransientData::ReleaseTransientSet();
  movedLineVertices.Reset();
}

LONG zimShowShortLifeData::SharedFigure(ULONG font, const WCHAR* wide, int count) const {
  // Only the ten most recent figures of the font are compared, which bounds the search for each
  // new text. A miss gives -1, and the string gets its own figure. `font` must be a valid index,
  // as it is used unchecked.
  return FindFigure(fontTable.fonts.data[font].figures, figureRecords, wide, count, 10);
}

void zimShowShortLifeData::HandShortLifeData(zimShowRender* render) {
  if (render == nullptr) return;
  renderer = render;
  // A renderer that takes the set over draws it where it was moved to.
  render->SetShortLifeTransform(transformed ? transform : nullptr);
  // The renderer must have the transform by now, because ProjectShortLifeData projects through it.
  // Uploaded data stay unmoved.
  if (render->IsDirect3D() == 1) {
    UploadShortLifeData();
  } else {
    ProjectShortLifeData();
  }
}

void zimShowShortLifeData::UploadShortLifeData() {
  UploadShortLifePoints();
  UploadShortLifeLines();
  // Vertices and indices are uploaded whole and in order, so a figure's baseVertex and startIndex
  // are also its offsets in the renderer's buffers.
  if (meshVertices.count != 0) {
    renderer->SetTempTextVertices(meshVertices.data, static_cast<int>(meshVertices.count));
  }
  if (meshIndices.count != 0) {
    renderer->SetTempTextIndices(meshIndices.data, static_cast<int>(meshIndices.count));
  }
  ApplyTextScaleToTexts();
}

void zimShowShortLifeData::UploadShortLifePoints() {
  // Ranges of an earlier upload name nothing in the buffer made now.
  for (zimShowPointShape& s : shapes) s.firstVertex = s.drawCount = 0;
  if (pointVertices.count == 0) return;
  const unsigned total = pointVertices.count;
  void* locked = nullptr;
  int hr = renderer->LockTempPoints(&locked, static_cast<int>(total));
  if (hr < 0 || locked == nullptr) return;
  auto* target = static_cast<unsigned char*>(locked);
  // Shape by shape, so that each shape's points are one range.
  unsigned position = 0;
  for (zimShowPointShape& s : shapes) {
    // Ranges follow the order of the shapes: three points in the first and two in the second give
    // the ranges 0 with 3 and 3 with 2.
    s.firstVertex = static_cast<LONG>(position);
    for (ULONG k : s.members) {
      // The locked buffer holds `total` vertices, so the second test stops the writing at its end
      // whatever the member lists contain.
      if (k >= points.count || position >= total) continue;
      zimShowPoint& p = points.data[k];
      if (p.vertexIndex >= pointVertices.count) continue;
      p.bufferPosition = position;
      renderer->CopyTempPoints(target + std::size_t{position} * sizeof(zimShowVertex3d),
                               &pointVertices.data[p.vertexIndex], 1);
      ++position;
    }
    s.drawCount = static_cast<LONG>(position) - s.firstVertex;
  }
  renderer->UnlockTempPoints();
}

void zimShowShortLifeData::UploadShortLifeLines() {
  // The ranges are zeroed before any early return. Drawing takes a pen only when lineEnd exceeds
  // lineStart, so after a failed lock no old range is drawn.
  for (zimShowPen& pen : pens) pen.lineStart = pen.lineEnd = 0;
  for (unsigned i = 0; i < polylines.count; ++i) {
    polylines.data[i].lineStart = polylines.data[i].lineEnd = 0;
  }
  if (lineVertices.count == 0) return;
  // Open polylines of 4 and 3 vertices, for example, give a count of 7. They need 3 + 2 segments,
  // or 10 line-list vertices, and the limit passed below is 2 * 6 = 12.
  const unsigned count = lineVertices.count;
  void* locked = nullptr;
  int hr = renderer->LockTempLineVertices(&locked, static_cast<int>(count));
  if (hr < 0 || locked == nullptr) return;
  // The buffer holds a line list of count - 1 segments: every polyline
  // listed once fits, and nothing is written past it. The renderer lays the
  // pens' dashes itself.
  WritePenLineLists(*renderer, &zimShowRender::CopyTempPolylineAsLines,
                    static_cast<zimShowVertex3d*>(locked), 2 * (std::uint64_t{count} - 1), pens,
                    polylines, lineVertices, nullptr, nullptr);
  renderer->UnlockTempLineVertices();
}

void zimShowShortLifeData::ProjectShortLifePositions() {
  zimShowRender& r = *renderer;
  auto throughTransform = [&](CUSTOMVERTEX2L* o, const float* f, int n) {
    r.ShortLifeToScreen(reinterpret_cast<POINT*>(o), f, n);
  };
  ProjectAll(pointScreenPoints, pointVertices, throughTransform);
  ProjectAll(lineScreenPoints, lineVertices, throughTransform);
  ProjectAll(textScreenPoints, textVertices, throughTransform);
  // The polylines' own vertices, moved, for a renderer that projects them
  // itself.
  Empty(movedLineVertices);
  // Without memory the array stays empty, and DrawShortLifeData then skips the polylines, because
  // it requires their range in this array too.
  if (lineVertices.count == 0 || !movedLineVertices.EnsureRoom(lineVertices.count)) return;
  const D3DXMATRIX m(r.shortLifeTransform);
  static_assert(sizeof(zimShowVertex3d) == sizeof(D3DXVECTOR3), "a vertex is its position");
  // Each vertex is transformed as a point, with a fourth coordinate of 1, so the translation
  // counts. The source array is not changed, so successive transforms start from the original
  // positions.
  D3DXVec3TransformCoordArray(reinterpret_cast<D3DXVECTOR3*>(movedLineVertices.data),
                              sizeof(zimShowVertex3d),
                              reinterpret_cast<const D3DXVECTOR3*>(lineVertices.data),
                              sizeof(zimShowVertex3d), &m, lineVertices.count);
  movedLineVertices.count = lineVertices.count;
}

void zimShowShortLifeData::ProjectShortLifeData() {
  if (renderer == nullptr || renderer->IsDirect3D() == 1) return;
  ProjectShortLifePositions();
  for (zimShowPen& pen : pens) {
    if (!pen.members.empty()) {
      // Done here and not in ProjectShortLifePositions, which also runs at each move of the set,
      // when the widths and dashes are kept.
      zimShowLineBufferContainer::ComputeScreenMetrics(pen, renderer->viewScale);
    }
  }
  LayoutTexts();
}

void zimShowShortLifeData::TransformShortLifeData(const double* m) {
  // Without a renderer the call has no effect at all; the matrix is not kept for a later one.
  if (renderer == nullptr) return;
  renderer->SetShortLifeTransform(m);
  transformed = m != nullptr;
  // The 16 doubles are copied so that HandShortLifeData can pass them to another renderer. After a
  // null matrix the old values remain, but `transformed` keeps them from being used.
  if (m != nullptr) std::copy(m, m + 16, transform);
  // Pen widths, dash patterns and text boxes stay as last computed: only
  // the positions move.
  if (renderer->IsDirect3D() != 1) ProjectShortLifePositions();
}

void zimShowShortLifeData::DrawShortLifeData() {
  if (renderer == nullptr) return;
  zimShowRender& r = *renderer;
  const bool d3d = r.IsDirect3D() == 1;
  if (!shapes.empty() && pointVertices.count != 0 && SUCCEEDED(r.BeginDraw(kDrawTempPoints))) {
    if (d3d) {
      for (const zimShowPointShape& s : shapes) {
        r.SetColor(&s.color);
        r.SetPointSize(s.size);
        // The range was set by UploadShortLifePoints and is empty when the upload failed.
        if (s.drawCount > 0) r.DrawPointList(s.firstVertex, s.drawCount, 0);
      }
    } else {
      // Nothing uploads points to a screen renderer: they are drawn as
      // their shapes at their projections.
      DrawShapePoints();
    }
    r.EndDraw();
  }
  if (!pens.empty() && polylines.count != 0 && SUCCEEDED(r.BeginDraw(kDrawTempPolylines))) {
    for (const zimShowPen& pen : pens) {
      if (d3d) {
        r.SetPen(pen.pattern, pen.patternScale, pen.DashesHeld() != 0 ? pen.dashes.data() : nullptr,
                 static_cast<int>(pen.DashesHeld()), pen.dashScale, pen.width, &pen.color);
        if (pen.lineEnd > pen.lineStart) r.DrawLineList(pen.lineStart, pen.lineEnd - pen.lineStart);
        continue;
      }
      // The count is held between 0 and the number of dashes stored: a count of 6 with 4 entries
      // gives 4, a negative one gives a solid pen.
      const int dashCount = static_cast<int>(
          std::min<std::size_t>(static_cast<std::size_t>(std::max<LONG>(pen.screenDashCount, 0)),
                                pen.screenDashes.size()));
      r.SetScreenPen(
          dashCount != 0 ? reinterpret_cast<const unsigned*>(pen.screenDashes.data()) : nullptr,
          dashCount, pen.screenWidth, &pen.color, 0);
      for (ULONG index : pen.members) {
        const zimShowPolylineData* p = Polyline(index);
        // The renderer receives both the screen points and the moved vertices, so the polyline
        // must lie within both arrays.
        if (p == nullptr || p->endVertex > lineScreenPoints.count ||
            p->endVertex > movedLineVertices.count) {
          continue;
        }
        int n = static_cast<int>(p->endVertex - p->startVertex);
        int flags = n < 2 ? (p->type & ~kPolylineCircle) : p->type;
        r.DrawScreenPolyline(reinterpret_cast<const POINT*>(&lineScreenPoints.data[p->startVertex]),
                             &movedLineVertices.data[p->startVertex], n, flags, 0);
      }
    }
    r.EndDraw();
  }
  if (fontTable.fonts.count == 0 || textRecords.count == 0) return;
  if (!d3d) {
    // Below 5 pixels a text is drawn as its box; never highlighted. A
    // transform moves the positions without laying the boxes out again, so
    // the boxes cannot tell what is in view.
    DrawScreenTexts(5, false, false);
    return;
  }
  if (textColors.empty() || FAILED(r.BeginDraw(kDrawTempTextMeshes))) return;
  for (const zimShowTextColor& c : textColors) {
    r.SetColor(&c.color);
    for (ULONG k : c.members) {
      const zimShowTextData* t = Text(k);
      const zimShowTextFigure* f = t != nullptr ? Figure(*t) : nullptr;
      // Unlike the temporary set, which passes pointers to its own arrays, this passes offsets
      // into the buffers uploaded by UploadShortLifeData, so figures added after the hand-over
      // need a new one.
      if (f != nullptr) r.DrawTextMesh(f->baseVertex, f->startIndex, f->indexCount, t->worldMatrix);
    }
  }
  r.EndDraw();
}

}  // namespace vorerar
