// What the GDI screen renderer and the print renderer do alike: the point
// and wire buffers the containers fill, pen widths and dash lengths, the
// queue of texts, the scratch array of projections and the bookkeeping of
// the pens, brushes and fonts they select into a device context.
#pragma once

#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/win/windef.h"
#include "render/render.h"
#include "store/buffer.h"

namespace vorerar {

using zimShowScreenPointBuffer = zimShowBuffer<tagPOINT>;

// The most dash lengths a GDI pen takes; longer patterns are cut there.
constexpr int kMaxPenDashes = 1024;
// The dash lengths in pixels of the last pen made by either renderer.
DWORD* ScaledDashes();
// Scales `count` dash lengths into ScaledDashes(): |d| x viewScale x
// dashScale + 0.5, cut, at least 1. Returns how many were written;
// `solidBreak` (may be null) tells whether a negative dash came out longer
// than one pixel.
int ScaleDashes(const float* dashes, int count, float viewScale, float dashScale, bool* solidBreak);

// a + b kept within the 32-bit range, for coordinates far outside the view.
LONG AddPixels(LONG a, long long b);
COLORREF ToColorRef(const zimShowColor& c);
// Pen width in pixels of a world width below 100 while the line-width
// display is on: w x 1.8957 x the line-width scale, kept within 1..30.
int DisplayLineWidth(float w);
// Point-square size in pixels: the size, scaled by the point-size display
// when it is on.
int PointSquareSize(float size, float viewScale);

// Clips [start, start + count) to the `held` elements of a buffer; false
// when nothing remains.
bool ClipRange(unsigned held, int& start, int& count);

// The buffers both screen renderers keep for the containers: the vertices
// handed over and, for points and wires, their projections to pixels; the
// temporary ones for overlay data.
struct zimShowScreenBuffers {
  zimShowScreenPointBuffer pointScreen;
  zimShowScreenPointBuffer wireScreen;
  zimShowCustomVertex3dBuffer lineVertices;
  zimShowCustomVertex3dBuffer pointVertices;
  zimShowCustomVertex3dBuffer wireVertices;
  zimShowScreenPointBuffer tempPointScreen;
  zimShowCustomVertex3dBuffer tempLineVertices;
  zimShowCustomVertex3dBuffer tempPointVertices;

  // LockPoints / LockTempPoints: empties the point buffers and hands out
  // the vertex array. 1, or 0 for a count of 0 or no memory.
  int LockPoints(void** out, int count) {
    return LockPointPair(pointScreen, pointVertices, out, count);
  }
  int LockTempPoints(void** out, int count) {
    return LockPointPair(tempPointScreen, tempPointVertices, out, count);
  }
  // CopyPoints / CopyTempPoints: appends the vertices and their projections.
  void CopyPoints(zimShowRender& r, const zimShowVertex3d* src, int count) {
    CopyPointPair(r, pointScreen, pointVertices, src, count);
  }
  void CopyTempPoints(zimShowRender& r, const zimShowVertex3d* src, int count) {
    CopyPointPair(r, tempPointScreen, tempPointVertices, src, count);
  }
  // LockWires: both wire buffers sized to `count`; the vertex array goes to
  // *vertexOut. E_FAIL when the memory cannot be had.
  int LockWires(void** vertexOut, int count);
  // The line or point vertices a draw kind reads: the temporary ones for
  // the temporary kinds.
  zimShowCustomVertex3dBuffer& LinesFor(short drawKind) {
    return drawKind == kDrawTempPolylines ? tempLineVertices : lineVertices;
  }
  zimShowCustomVertex3dBuffer& PointsFor(short drawKind) {
    return drawKind == kDrawTempPoints ? tempPointVertices : pointVertices;
  }
  void ClearTemp();
  // Empties every buffer, the temporary ones included.
  void Clear();

 private:
  static int LockPointPair(zimShowScreenPointBuffer& screen, zimShowCustomVertex3dBuffer& vertices,
                           void** out, int count);
  static void CopyPointPair(zimShowRender& r, zimShowScreenPointBuffer& screen,
                            zimShowCustomVertex3dBuffer& vertices, const zimShowVertex3d* src,
                            int count);
};

// Whether a screen renderer draws this kind at all: triangles, text meshes
// and the empty kind are for Direct3D alone.
bool ScreenDrawsKind(short kind);

// The scratch array of projections, grown to twice the need when short.
// Null when `count` points cannot be had.
POINT* ScratchPoints(std::vector<POINT>& scratch, int count);

// Queues a text; the capacity doubles when full (16 entries at first).
void QueueText(std::vector<POLYTEXTA>& queue, int& queued, const POLYTEXTA& text);
// Outputs the queued texts with one PolyTextOutA and empties the queue.
void FlushTextQueue(HDC dc, std::vector<POLYTEXTA>& queue, int& queued);
// The length of a text to draw: at most `length` bytes, stopping at its
// end; -1 for a null text or a negative length.
int TextLength(const char* text, int length);
// A GDI font made from a font record (its face name always terminated).
HFONT CreateRecordFont(const LOGFONTA& f);
// The text alignment a screen renderer sets: the three vertical bits all
// set mean none of them.
UINT ScreenTextAlign(unsigned align);
// The outline of a text's box (four corners, closed), drawn in place of a
// text too small to read.
void OutlineBox(HDC dc, const POINT* box);

// One slot (pen, brush or font) of a device context while a draw kind runs.
// `saved` is the DC's own object, remembered at the first selection of one
// of the renderer's objects; `own` the renderer's object now selected.
struct SelectionSlot {
  HGDIOBJ* saved;
  HGDIOBJ* own;
};
// Selects `object` (the renderer's own) into `dc`. The object it replaces
// is remembered as the DC's own the first time, and deleted when it is the
// renderer's previous one. An object that cannot be selected is deleted.
void SelectOwn(HDC dc, HGDIOBJ object, SelectionSlot slot);
// Selects a stock object into `dc` in the same slot: the renderer's own
// object it replaces is deleted, the DC's own remembered as by SelectOwn.
void SelectStock(HDC dc, int stock, SelectionSlot slot);
// Gives the DC its own object back and deletes the renderer's.
void ReleaseOwn(HDC dc, SelectionSlot slot);
template <typename Handle>
void DeleteHandle(Handle& object) {
  if (object != nullptr) DeleteObject(object);
  object = nullptr;
}

// A screen pen of `width` pixels in the brush's colour or pattern: a plain
// cosmetic pen when it is one pixel wide and solid, otherwise a geometric
// pen with flat ends and mitred joins, dashed by `dashes` (pixels) when
// there are any.
HPEN CreateScreenPen(int width, const LOGBRUSH& brush, const unsigned* dashes, int dashCount);

// Pairs of points as separate segments: 0-1, 2-3, ...
void DrawSegmentPairs(HDC dc, const POINT* points, int count);
// A point's filled square: `size` pixels wide and high, its corner
// (halfX, halfY) above and left of p.
RECT PointSquareAt(const POINT& p, int halfX, int halfY, int size);

// A polyline at the pixels `at` (count of them), as open, closed or filled
// figure by `flags` (kPolylineClosed, kPolylineFilled), its segments
// shifted by `offset` pixels across the direction they run in `direction`
// (the container's own screen points). A closed figure repeats its first
// point last.
void DrawPolylineFigure(HDC dc, const POINT* direction, const POINT* at, int count, int flags,
                        int offset, int penWidth);
// A polyline's circle about `centre`: thin pens trace the `radius` (pixels,
// widened by `offset`) with an arc; wide pens stroke the
// `wideRadius` (the world radius at the view scale) as a closed path, or
// fill a disc when the pen is wider than the circle.
void DrawCircleFigure(HDC dc, const POINT& centre, double radius, double wideRadius, int penWidth,
                      int offset);

// Offset segments of polylines: a segment from p to q that runs mostly
// horizontally (|dy| < |dx| in `direction`) is moved down by the offset,
// any other one to the right.
void OffsetSegment(const POINT& dirFrom, const POINT& dirTo, POINT& from, POINT& to, int offset);

}  // namespace vorerar
