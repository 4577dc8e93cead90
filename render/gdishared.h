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

// LockPoints / LockTempPoints: empties both buffers and hands out the
// vertex array. 1, or 0 for a count of 0 or no memory.
int LockPointBuffers(zimShowScreenPointBuffer& screen, zimShowCustomVertex3dBuffer& vertices,
                     void** out, int count);
// CopyPoints / CopyTempPoints: appends the vertices and their projections.
void CopyPointBuffers(zimShowRender& r, zimShowScreenPointBuffer& screen,
                      zimShowCustomVertex3dBuffer& vertices, const zimShowVertex3d* src, int count);
// LockWires: both buffers sized to `count`; the vertex array goes to
// *vertexOut. E_FAIL when the memory cannot be had.
int LockWireBuffers(zimShowScreenPointBuffer& screen, zimShowCustomVertex3dBuffer& vertices,
                    void** vertexOut, int count);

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
// Gives the DC its own object back and deletes the renderer's.
void ReleaseOwn(HDC dc, SelectionSlot slot);
template <typename Handle>
void DeleteHandle(Handle& object) {
  if (object != nullptr) DeleteObject(object);
  object = nullptr;
}

// Offset segments of polylines: a segment from p to q that runs mostly
// horizontally (|dy| < |dx| in `direction`) is moved down by the offset,
// any other one to the right.
void OffsetSegment(const POINT& dirFrom, const POINT& dirTo, POINT& from, POINT& to, int offset);

}  // namespace vorerar
