/*
 * Does the GDI work that does not depend on where the picture ends up: vertex buffers with pixel
 * projections, pens, queued texts and figures. Points go through a lock call, which empties a
 * buffer pair, then a copy call, which appends and projects; ClipRange limits what a draw may
 * read. Texts wait in a queue and are output with the state the device context has at the flush.
 * Pens, brushes and fonts enter a context through SelectOwn or SelectStock and leave through
 * ReleaseOwn.
 */
#include "render/gdishared.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "controller/settings.h"
#include "render/gdiguard.h"

namespace vorerar {

// One static array serves all callers, so a pen must be created from it before another pattern is
// scaled.
DWORD* ScaledDashes() {
  static DWORD dashes[kMaxPenDashes];
  return dashes;
}

LONG AddPixels(LONG a, long long b) {
  return CutToLong(static_cast<double>(a) + static_cast<double>(b));
}

int ScaleDashes(const float* dashes, int count, float viewScale, float dashScale,
                bool* solidBreak) {
  if (solidBreak != nullptr) *solidBreak = false;
  if (dashes == nullptr || count <= 0) return 0;
  if (count > kMaxPenDashes) count = kMaxPenDashes;
  DWORD* out = ScaledDashes();
  for (int i = 0; i < count; ++i) {
    // A dash of -3 at view scale 2 and dash scale 0.5 gives 3.5, cut to 3; being negative and
    // longer than one pixel, it sets solidBreak.
    float scaled = std::fabs(dashes[i]) * viewScale * dashScale + 0.5f;
    LONG length = CutToLong(scaled);
    if (length < 1) length = 1;
    if (dashes[i] < 0 && length > 1 && solidBreak != nullptr) *solidBreak = true;
    out[i] = static_cast<DWORD>(length);
  }
  return count;
}

COLORREF ToColorRef(const zimShowColor& c) {
  return RGB(static_cast<BYTE>(c.r), static_cast<BYTE>(c.g), static_cast<BYTE>(c.b));
}

int DisplayLineWidth(float w) {
  // At a scale setting of 1, a width of 10 gives 18.957 and so 18 pixels, while 20 gives 37.9 and
  // is held at 30.
  LONG width = CutToLong(w * 1.8957f * static_cast<float>(Settings().lineWidthScale));
  if (width < 1) return 1;
  return width > 30 ? 30 : width;
}

int PointSquareSize(float size, float viewScale) {
  const zimShowSettings& s = Settings();
  if (s.showPointSize != 0) size = size * static_cast<float>(s.pointSizeScale) * viewScale;
  return CutToLong(size);
}

bool ClipRange(unsigned held, int& start, int& count) {
  // After this test start is a valid index, so the subtraction below cannot wrap. With 10 held,
  // start 8 and count 5 leave count 2.
  if (start < 0 || count <= 0 || static_cast<unsigned>(start) >= held) return false;
  unsigned left = held - static_cast<unsigned>(start);
  if (static_cast<unsigned>(count) > left) count = static_cast<int>(left);
  return true;
}

int zimShowScreenBuffers::LockPointPair(zimShowScreenPointBuffer& screen,
                                        zimShowCustomVertex3dBuffer& vertices, void** out,
                                        int count) {
  screen.count = 0;
  vertices.count = 0;
  if (out != nullptr) *out = nullptr;
  if (count <= 0 || !vertices.EnsureRoom(9)) return 0;
  if (out != nullptr) *out = vertices.data;
  return 1;
}

void zimShowScreenBuffers::CopyPointPair(zimShowRender& r, zimShowScreenPointBuffer& screen,
                                         zimShowCustomVertex3dBuffer& vertices,
                                         const zimShowVertex3d* src, int count) {
  if (src == nullptr || count <= 0) return;
  unsigned n = static_cast<unsigned>(count);
  // Both buffers get their room before either is written, so on failure nothing is appended and
  // vertex i keeps matching projection i.
  if (!vertices.EnsureRoom(n) || !screen.EnsureRoom(n)) return;
  std::memcpy(static_cast<void*>(vertices.data + vertices.count), src, sizeof(zimShowVertex3d) * n);
  r.WorldToScreen(screen.data + screen.count, reinterpret_cast<const float*>(src), count);
  vertices.count += n;
  screen.count += n;
}

int zimShowScreenBuffers::LockWires(void** vertexOut, int count) {
  wireScreen.count = 0;
  wireVertices.count = 0;
  if (vertexOut != nullptr) *vertexOut = nullptr;
  if (count <= 0) return 1;
  unsigned n = static_cast<unsigned>(count);
  wireVertices.Reserve(n);
  wireScreen.Reserve(n);
  if (wireVertices.capacity < n || wireScreen.capacity < n) return E_FAIL;
  // The counts are set before the caller has written any vertex. The screen buffer is only sized
  // here, not projected into.
  wireVertices.count = n;
  wireScreen.count = n;
  if (vertexOut != nullptr) *vertexOut = wireVertices.data;
  return 1;
}

void zimShowScreenBuffers::ClearTemp() {
  tempPointScreen.Reset();
  tempLineVertices.Reset();
  tempPointVertices.Reset();
}

void zimShowScreenBuffers::Clear() {
  pointScreen.Reset();
  wireScreen.Reset();
  lineVertices.Reset();
  pointVertices.Reset();
  wireVertices.Reset();
  ClearTemp();
}

bool ScreenDrawsKind(short kind) {
  return kind != kDrawTriangles && kind != kDrawTransparentTriangles && kind != kDrawTextMeshes &&
         kind != kDrawNothing;
}

POINT* ScratchPoints(std::vector<POINT>& scratch, int count) {
  if (count <= 0) return nullptr;
  std::size_t need = static_cast<std::size_t>(count);
  if (scratch.size() < need) {
    try {
      // If twice the need is refused, the exact need is tried. Growing may move the array, so
      // pointers from earlier calls must not be kept.
      scratch.resize(2 * need);
    } catch (const std::bad_alloc&) {
      try {
        scratch.resize(need);
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    }
  }
  return scratch.data();
}

void QueueText(std::vector<POLYTEXTA>& queue, int& queued, const POLYTEXTA& text) {
  // The vector's size is the capacity, `queued` the number in use. A record holds a pointer to its
  // characters, so the string must live until the flush.
  if (static_cast<std::size_t>(queued) >= queue.size()) {
    try {
      queue.resize(queue.empty() ? 16 : 2 * queue.size());
    } catch (const std::bad_alloc&) {
      return;  // this text is not drawn; the queued ones still are
    }
  }
  queue[static_cast<std::size_t>(queued++)] = text;
}

void FlushTextQueue(HDC dc, std::vector<POLYTEXTA>& queue, int& queued) {
  if (queued <= 0) return;
  for (int i = 0; i < queued; ++i) {
    POLYTEXTA& t = queue[static_cast<std::size_t>(i)];
    const POINT at = GuardPoint(POINT{t.x, t.y});
    t.x = at.x;
    t.y = at.y;
  }
  PolyTextOutA(dc, queue.data(), queued);
  std::memset(static_cast<void*>(queue.data()), 0,
              sizeof(POLYTEXTA) * static_cast<std::size_t>(queued));
  queued = 0;
}

int TextLength(const char* text, int length) {
  if (text == nullptr || length < 0) return -1;
  return static_cast<int>(strnlen(text, static_cast<std::size_t>(length)));
}

// Glyphs without anti-aliasing, whatever quality the record asks for: texts
// are drawn into the pick image in their ids' colours, where a blended edge
// would be another id, and on the screen they match that image.
HFONT CreateRecordFont(const LOGFONTA& f) {
  char face[LF_FACESIZE];
  std::memcpy(face, f.lfFaceName, sizeof face);
  face[LF_FACESIZE - 1] = '\0';
  return CreateFontA(f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic,
                     f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                     NONANTIALIASED_QUALITY, f.lfPitchAndFamily, face);
}

UINT ScreenTextAlign(unsigned align) { return (align & 0x38u) == 0x38u ? align & 0xFu : align; }

void OutlineBox(HDC dc, const POINT* box) {
  const POINT loop[5] = {box[0], box[1], box[2], box[3], box[0]};
  GuardedPolyline(dc, loop, 5, true);
}

void SelectOwn(HDC dc, HGDIOBJ object, SelectionSlot slot) {
  // A null object, as from a failed creation, changes nothing. Selecting pen A and then B saves
  // the context's own pen at A and deletes A at B. That deletion comes after the selection because
  // GDI does not delete an object that is still selected.
  if (object == nullptr) return;
  HGDIOBJ replaced = SelectObject(dc, object);
  if (replaced == nullptr) {
    DeleteObject(object);
    return;
  }
  if (replaced == object) return;
  if (*slot.own != nullptr && replaced == *slot.own) {
    DeleteObject(replaced);
  } else if (*slot.saved == nullptr) {
    *slot.saved = replaced;
  }
  *slot.own = object;
}

void SelectStock(HDC dc, int stock, SelectionSlot slot) {
  HGDIOBJ object = GetStockObject(stock);
  if (object == nullptr) return;
  HGDIOBJ replaced = SelectObject(dc, object);
  if (replaced == nullptr || replaced == object) return;
  // DeleteHandle also nulls own, so ReleaseOwn cannot delete the object twice. The stock object is
  // not recorded as own, because it must not be deleted.
  if (*slot.own != nullptr && replaced == *slot.own) {
    DeleteHandle(*slot.own);
  } else if (*slot.saved == nullptr) {
    *slot.saved = replaced;
  }
}

void ReleaseOwn(HDC dc, SelectionSlot slot) {
  // The context's object goes back first, so that the renderer's is no longer selected when it is
  // deleted. With both fields null nothing happens, so a repeated release has no effect.
  if (*slot.saved != nullptr) SelectObject(dc, *slot.saved);
  DeleteHandle(*slot.own);
  *slot.saved = nullptr;
}

HPEN CreateScreenPen(int width, const LOGBRUSH& brush, const unsigned* dashes, int dashCount) {
  const bool dashed = dashes != nullptr && dashCount > 0;
  if (width <= 1 && !dashed) return CreatePen(PS_SOLID, width, brush.lbColor);
  // A negative width gets here only with dashes and becomes 0; converted directly to DWORD it
  // would be huge.
  const DWORD size = width > 0 ? static_cast<DWORD>(width) : 0;
  if (dashed) {
    // The style entries are DWORDs, which are not unsigned int everywhere.
    DWORD styles[kMaxPenDashes];
    const int count = std::min(dashCount, kMaxPenDashes);
    std::copy(dashes, dashes + count, styles);
    return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, size, &brush,
                        static_cast<DWORD>(count), styles);
  }
  return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, size, &brush, 0,
                      nullptr);
}

void DrawSegmentPairs(HDC dc, const POINT* points, int count) {
  for (int i = 0; i + 1 < count; i += 2) GuardedSegment(dc, points[i], points[i + 1]);
}

RECT PointSquareAt(const POINT& p, int halfX, int halfY, int size) {
  LONG x = AddPixels(p.x, -halfX), y = AddPixels(p.y, -halfY);
  return RECT{x, y, AddPixels(x, size), AddPixels(y, size)};
}

void DrawPolylineFigure(HDC dc, const POINT* direction, const POINT* at, int count, int flags,
                        int offset, int penWidth) {
  const bool filled = (flags & kPolylineFilled) != 0;
  const bool closed = (flags & kPolylineClosed) != 0;
  // An offset segment takes its direction from the container's points.
  auto segment = [&](int i, int j) {
    // Copies are shifted, so at[j] is still unshifted when it begins the next segment.
    POINT a = at[i], b = at[j];
    OffsetSegment(direction[i], direction[j], a, b, offset);
    GuardedSegment(dc, a, b);
  };
  // Between BeginPath and EndPath GDI records the figure instead of drawing it; FillPath at the
  // end paints it with the selected brush and draws no outline.
  if (filled) BeginPath(dc);
  if (closed && offset == 0) {
    // Inside a filled figure the outline goes into the fill's own path.
    if (!filled) BeginPath(dc);
    // The last point repeats the first, so count - 1 corners are passed and the polygon supplies
    // the closing edge.
    if (count > 2) GuardedPolygon(dc, at, count - 1, FigureAs::kPolygon);
    if (!filled) {
      CloseFigure(dc);
      EndPath(dc);
      StrokePath(dc);
    }
  } else if (closed) {
    for (int i = 0; i + 1 < count; ++i) segment(i, i + 1);
    segment(count - 1, 0);
  } else if (offset == 0) {
    const bool chain = count < 10 && penWidth == 1;
    // A filled figure is clipped as the polygon its fill closes.
    if (filled) {
      GuardedPolygon(dc, at, count, chain ? FigureAs::kChain : FigureAs::kPolyline);
    } else {
      GuardedPolyline(dc, at, count, chain);
    }
  } else {
    for (int i = 0; i + 1 < count; ++i) segment(i, i + 1);
  }
  if (filled) {
    CloseFigure(dc);
    EndPath(dc);
    FillPath(dc);
  }
}

void DrawCircleFigure(HDC dc, const POINT& centre, double radius, double wideRadius, int penWidth,
                      int offset) {
  if (penWidth < 3) {
    LONG r = CutToLong(offset + radius);
    // A negative radius is no circle. The arc starts at 0 degrees, where the
    // current position is put, so that no chord joins the point the circle
    // was given through.
    if (r > 0) GuardedCircle(dc, centre, static_cast<DWORD>(r));
    return;
  }
  if (!(wideRadius >= 0.3)) return;
  long long b = CutToLong(std::max(wideRadius, 1.0));
  // A pen of 5 and a radius of 10 give 7 < 20, so a ring of radius 11 is stroked. With radius 3, 7
  // < 6 fails: the pen would cover the hole, so an ellipse is drawn instead.
  if (penWidth + 2LL < 2 * b) {
    BeginPath(dc);
    if (GuardedCircle(dc, centre, static_cast<DWORD>(b + 1))) CloseFigure(dc);
    EndPath(dc);
    StrokePath(dc);
  } else {
    long long R = b + offset + 1;
    GuardedEllipse(dc, AddPixels(centre.x, -R), AddPixels(centre.y, -R), AddPixels(centre.x, R),
                   AddPixels(centre.y, R));
  }
}

void OffsetSegment(const POINT& dirFrom, const POINT& dirTo, POINT& from, POINT& to, int offset) {
  long long dx = static_cast<long long>(dirTo.x) - dirFrom.x;
  long long dy = static_cast<long long>(dirTo.y) - dirFrom.y;
  // A direction of (10, 3) shifts both ends in y, (3, 10) in x; equal differences also go to x.
  // They are 64-bit because two LONGs can lie further apart than a LONG holds.
  if ((dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx)) {
    from.y = AddPixels(from.y, offset);
    to.y = AddPixels(to.y, offset);
  } else {
    from.x = AddPixels(from.x, offset);
    to.x = AddPixels(to.x, offset);
  }
}

}  // namespace vorerar
