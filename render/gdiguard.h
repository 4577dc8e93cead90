// What the GDI screen renderer and the print renderer hand to GDI stays
// within the coordinates GDI takes. Windows documents +-2^27 for device
// coordinates (other implementations of GDI fail or crash beyond it), while
// a projection puts far-away vertices anywhere in the 32-bit range. Lines
// and figures are clipped to the guard square of that size and rectangles
// and positions kept within it, so that everything inside the square (and
// so inside any window or page) is drawn as it would be unclipped: the same
// pixels, the same dash phase, the same fill. Only what lies far outside
// changes.
#pragma once

#include "platform/gdi/wingdi.h"
#include "platform/win/windef.h"

namespace vorerar {

// The half side of the guard square.
constexpr LONG kGdiCoordLimit = LONG{1} << 27;

bool InGuard(const POINT& p);
POINT GuardPoint(POINT p);
// A rectangle cut to the guard square: every pixel of it inside the
// square is still covered.
RECT GuardRect(RECT r);

// The part of the segment a-b inside the guard square; false when none.
// `lead` is the pattern distance before a and `period` the length of the
// pen's dash pattern (0 for a solid pen): a start moved into the square
// is moved to the same phase of the pattern.
bool ClipToGuard(POINT& a, POINT& b, double lead = 0.0, double period = 0.0);

// The length of the dash pattern of the pen selected into `dc` (a whole
// number of its cycles), 0 for a pen without user style.
double DashPeriod(HDC dc);

// MoveToEx to a, LineTo b.
void GuardedSegment(HDC dc, POINT a, POINT b);
// An open polyline: as one Polyline, or (chain) as MoveToEx and LineTo
// calls. Clipped, it falls into the runs that lie in the square.
void GuardedPolyline(HDC dc, const POINT* points, int count, bool chain);
// PolyPolyline of `figures` polylines of counts[i] points each.
void GuardedPolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD figures);
// How a closed figure goes to GDI: as a Polygon, or as the open outline
// that the caller's path closes, in one Polyline or in MoveToEx and LineTo
// calls.
enum class FigureAs { kPolygon, kPolyline, kChain };
// A closed figure, clipped as a polygon, so that its fill inside the
// square is the same.
void GuardedPolygon(HDC dc, const POINT* points, int count, FigureAs as);
// Ellipse with a circle's bounding box (left, top, right, bottom); a
// circle too large for GDI is drawn as a polygon that follows it within a
// quarter pixel where windows and pages lie.
void GuardedEllipse(HDC dc, LONG left, LONG top, LONG right, LONG bottom);
// MoveToEx to the circle's point at angle 0, then AngleArc about `centre`
// with `radius`, a full turn from there. Whether it went to GDI as that one
// figure (which a caller's path may close); a circle too large for GDI goes
// as its outline in polyline runs, already closed.
bool GuardedCircle(HDC dc, POINT centre, DWORD radius);

}  // namespace vorerar
