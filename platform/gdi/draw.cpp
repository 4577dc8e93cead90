// Lines, shapes and paths.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/gdi/gdiobjects.h"

using namespace platform::gdi;

namespace {

// Runs a drawing call; no exception leaves the API.
template <typename F>
BOOL Guarded(F&& f) {
  try {
    return f() ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

// Alternating lengths of drawn and skipped stretches. InitDashes passes the number of entries by
// hand, so a changed table needs its count changed there too.
const std::uint32_t kDash[] = {18, 6};
const std::uint32_t kDot[] = {3, 3};
const std::uint32_t kDashDot[] = {9, 6, 3, 6};
const std::uint32_t kDashDotDot[] = {9, 3, 3, 3, 3, 3};
const std::uint32_t kAlternate[] = {1, 1};

// Styles without a case, PS_SOLID among them, get an empty pattern, which stands for an unbroken
// line.
void InitDashes(const Pen& pen, Dashes* d) {
  switch (pen.style & PS_STYLE_MASK) {
    case PS_USERSTYLE:
      d->Init(pen.dashes.data(), pen.dashes.size());
      return;
    case PS_DASH:
      d->Init(kDash, 2);
      return;
    case PS_DOT:
      d->Init(kDot, 2);
      return;
    case PS_DASHDOT:
      d->Init(kDashDot, 4);
      return;
    case PS_DASHDOTDOT:
      d->Init(kDashDotDot, 6);
      return;
    case PS_ALTERNATE:
      d->Init(kAlternate, 2);
      return;
    default:
      d->Init(nullptr, 0);
      return;
  }
}

// The pen of a DC as a stroke; false when it draws nothing.
struct PenStroke {
  Paint paint;
  Dashes dashes;
  StrokeStyle style;
  // Selects between the two stroke routines. Thin strokes use only paint and dashes; the width,
  // caps and joins in style matter for wide ones.
  bool thin = true;
};

// Callers take false as "nothing to draw" and still report success, so a null pen does not make a
// drawing call fail.
bool MakeStroke(const Dc& dc, PenStroke* out) {
  const Pen* pen = SelectedPen(dc);
  if (pen == nullptr || (pen->style & PS_STYLE_MASK) == PS_NULL) return false;
  if (!MakePaint(pen->brush, dc.dcPenColor, &out->paint)) return false;
  InitDashes(*pen, &out->dashes);
  // Width 0 counts as one pixel, like width 1.
  out->thin = pen->width <= 1;
  out->style.width = pen->width;
  switch (pen->style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE:
      out->style.cap = Cap::kSquare;
      break;
    case PS_ENDCAP_FLAT:
      out->style.cap = Cap::kFlat;
      break;
    default:
      out->style.cap = Cap::kRound;
      break;
  }
  switch (pen->style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL:
      out->style.join = Join::kBevel;
      break;
    case PS_JOIN_MITER:
      out->style.join = Join::kMiter;
      break;
    default:
      out->style.join = Join::kRound;
      break;
  }
  // The style points at the dashes inside the same PenStroke, so a filled one must not be copied:
  // the copy would go on using the first one's dashes.
  out->style.dashes = &out->dashes;
  return true;
}

// The pixel of a DC's pen when it is a solid 1-pixel pen of one colour;
// false for any other pen.
bool SolidThinPixel(const Dc& dc, std::uint32_t* pixel) {
  // Here the test is stricter than in MakeStroke: a dashed, wide or patterned pen gives false
  // although it does draw, and the caller then has to take the general route.
  const Pen* pen = SelectedPen(dc);
  if (pen == nullptr || pen->width > 1 || (pen->style & PS_STYLE_MASK) != PS_SOLID ||
      pen->brush.style != BS_SOLID)
    return false;
  *pixel = PixelOf(pen->brush.dcColor ? dc.dcPenColor : pen->brush.color);
  return true;
}

// Thin strokes receive the dashes directly, wide ones through st.style, which MakeStroke has
// pointed at the same object.
void Stroke(const Surface& s, PenStroke& st, const PointD* pts, std::size_t n, bool closed) {
  if (st.thin) {
    StrokeThin(s, pts, n, closed, st.paint, &st.dashes);
  } else {
    StrokeWide(s, pts, n, closed, st.style, st.paint);
  }
}

// False covers both a missing brush and one that paints nothing; either way the shape is left
// unfilled.
bool BrushPaint(const Dc& dc, Paint* out) {
  const Brush* b = SelectedBrush(dc);
  return b != nullptr && MakePaint(b->data, dc.dcBrushColor, out);
}

PointD ToD(const POINT& p) { return PointD{static_cast<double>(p.x), static_cast<double>(p.y)}; }

// The figure that path drawing continues, starting one at the current
// position when none is open.
Figure& OpenFigure(Dc& dc) {
  // A closed figure is never extended. The returned reference lasts only until another figure is
  // added to the path, since that may move the vector's elements.
  if (dc.path.empty() || dc.path.back().closed) {
    dc.path.emplace_back();
    dc.path.back().points.push_back(ToD(dc.current));
  }
  return dc.path.back();
}

// Points of an arc around (x, y) (y down, angles counter-clockwise on the
// screen, degrees), start point included.
std::vector<PointD> ArcPoints(double x, double y, double r, double start, double sweep) {
  const double a0 = start * M_PI / 180, sw = sweep * M_PI / 180;
  int n = 1;
  // The step is chosen so that a chord strays at most a quarter pixel from the arc. For r = 100 it
  // is about 0.141 radians, so a full circle needs 45 segments. Radii up to 0.25 get a single
  // segment, which also keeps the argument of acos in range.
  if (r > 0.25) {
    const double step = 2 * std::acos(1 - 0.25 / r);
    // The lower limit of 1 keeps a zero sweep from dividing by zero in the loop below; the upper
    // limit bounds the memory used for very long sweeps.
    n = static_cast<int>(std::clamp(std::ceil(std::fabs(sw) / step), 1.0, 65536.0));
  }
  std::vector<PointD> pts;
  pts.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + sw * i / n;
    // The sine is subtracted because y grows downwards while angles run counter-clockwise.
    pts.push_back(PointD{x + r * std::cos(a), y - r * std::sin(a)});
  }
  return pts;
}

// Clamping comes before the cast because converting a double outside LONG's range is undefined.
LONG RoundCoord(double v) {
  return static_cast<LONG>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return FALSE;
  return Guarded([&] {
    if (previous != nullptr) *previous = dc->current;
    dc->current = POINT{x, y};
    // A move starts a new line, so its dash pattern begins afresh.
    dc->dashPhase = 0;
    if (dc->pathOpen) {
      // Repeated moves shift the lone starting point and do not leave one-point figures behind:
      // moving to (1, 1) and then (5, 5) yields one figure starting at (5, 5).
      if (!dc->path.empty() && !dc->path.back().closed && dc->path.back().points.size() == 1) {
        dc->path.back().points[0] = ToD(dc->current);
      } else {
        dc->path.emplace_back();
        dc->path.back().points.push_back(ToD(dc->current));
      }
    }
    return true;
  });
}

BOOL LineTo(HDC hdc, int x, int y) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return FALSE;
  return Guarded([&] {
    // The old position is saved first because the current position moves at once, even when no
    // surface is available and the call fails.
    const POINT from = dc->current;
    dc->current = POINT{x, y};
    if (dc->pathOpen) {
      // OpenFigure would start a new figure at dc->current, which is already the end point here;
      // when a figure is open, only the end point has to be added.
      OpenFigure(*dc).points.push_back(ToD(dc->current));
      return true;
    }
    Surface s;
    if (!DcSurface(*dc, &s)) return false;
    if (std::uint32_t pixel; SolidThinPixel(*dc, &pixel)) {
      // Most lines: no dashes to carry on, nothing but the pixels to work out.
      DrawLine(s, from.x, from.y, x, y, Paint{pixel, nullptr}, nullptr);
      // Keeps the stored phase and pen in step with what the general route below would leave for a
      // solid line.
      dc->dashPhase = 0;
      dc->dashPen = dc->pen;
      return true;
    }
    PenStroke st;
    if (!MakeStroke(*dc, &st)) return true;
    // Consecutive LineTo calls continue the dash pattern where the last one stopped, but only
    // while the same pen is selected. The phase is stored back after drawing.
    if (dc->dashPen == dc->pen) st.dashes.phase = dc->dashPhase;
    if (st.thin) {
      // A 1-pixel pen draws between the integer points as they are.
      DrawLine(s, from.x, from.y, x, y, st.paint, &st.dashes);
    } else {
      const PointD pts[2] = {ToD(from), ToD(dc->current)};
      Stroke(s, st, pts, 2, false);
    }
    dc->dashPhase = st.dashes.phase;
    dc->dashPen = dc->pen;
    return true;
  });
}

namespace {

// Fills polygons given in device coordinates: a pixel is inside when its
// own point (x, y) is, as GDI samples them (the top and left edges
// included), the same lattice the wide strokes are filled on.
void FillFigures(const Surface& s, std::vector<std::vector<PointD>> contours, bool winding,
                 const Paint& paint) {
  // Half a pixel is added so that integer points fall on pixel centres: (3, 4) becomes (3.5, 4.5).
  // The contours are taken by value, so the caller's points stay unshifted for the outline.
  for (auto& c : contours)
    for (PointD& p : c) p = PointD{p.x + 0.5, p.y + 0.5};
  FillContours(s, contours, winding, paint);
}

// Shared by open polylines and polygons. It neither reads nor moves the current position, and it
// leaves the dash phase kept for LineTo alone.
bool PolylineImpl(Dc& dc, const POINT* points, int count, bool closed) {
  if (!dc.pathOpen && !closed) {
    // The common case, a 1-pixel open polyline, goes straight to the lines.
    Surface s;
    if (!DcSurface(dc, &s)) return false;
    PenStroke st;
    if (!MakeStroke(dc, &st)) return true;
    if (st.thin) {
      // One set of dashes serves all segments, so the pattern runs on around the corners.
      for (int i = 1; i < count; ++i)
        DrawLine(s, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, st.paint,
                 &st.dashes);
      return true;
    }
  }
  std::vector<PointD> pts(static_cast<std::size_t>(count));
  std::transform(points, points + count, pts.begin(), ToD);
  if (dc.pathOpen) {
    // The points always form a figure of their own, even when another is open. An unclosed one can
    // be continued by LineTo, which then goes on from its last point.
    dc.path.push_back(Figure{std::move(pts), closed});
    return true;
  }
  Surface s;
  if (!DcSurface(dc, &s)) return false;
  if (closed) {
    Paint fill;
    // The fill comes first so that the outline lies on top of it.
    if (BrushPaint(dc, &fill)) FillFigures(s, {pts}, dc.fillMode == WINDING, fill);
  }
  PenStroke st;
  if (MakeStroke(dc, &st)) Stroke(s, st, pts.data(), pts.size(), closed);
  return true;
}

}  // namespace

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr || points == nullptr || count < 2) return FALSE;
  return Guarded([&] { return PolylineImpl(*dc, points, count, false); });
}

BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr || points == nullptr || counts == nullptr || polylines == 0) return FALSE;
  // All counts are checked before anything is drawn, so a bad entry cannot leave half the lines on
  // the surface. The upper limit keeps the cast to int below from overflowing.
  for (DWORD i = 0; i < polylines; ++i)
    if (counts[i] < 2 || counts[i] > 0x7FFFFFFF) return FALSE;
  return Guarded([&] {
    const POINT* p = points;
    for (DWORD i = 0; i < polylines; ++i) {
      if (!PolylineImpl(*dc, p, static_cast<int>(counts[i]), false)) return false;
      p += counts[i];
    }
    return true;
  });
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr || points == nullptr || count < 2) return FALSE;
  return Guarded([&] { return PolylineImpl(*dc, points, count, true); });
}

BOOL AngleArc(HDC hdc, int x, int y, DWORD radius, FLOAT startAngle, FLOAT sweepAngle) {
  Dc* dc = GetDcObject(hdc);
  // Infinite or NaN angles would give no usable segment count or points in ArcPoints.
  if (dc == nullptr || !std::isfinite(startAngle) || !std::isfinite(sweepAngle)) return FALSE;
  return Guarded([&] {
    std::vector<PointD> pts = ArcPoints(x, y, radius, startAngle, sweepAngle);
    const PointD end = pts.back();
    if (dc->pathOpen) {
      // An open figure ends at the point drawn last, and a new one starts at the current position,
      // so in both cases a straight line leads to the start of the arc.
      Figure& f = OpenFigure(*dc);
      f.points.insert(f.points.end(), pts.begin(), pts.end());
    } else {
      Surface s;
      if (!DcSurface(*dc, &s)) return false;
      // Outside a path the same connecting line comes from putting the current position in front
      // of the arc's points.
      pts.insert(pts.begin(), ToD(dc->current));
      PenStroke st;
      if (MakeStroke(*dc, &st)) Stroke(s, st, pts.data(), pts.size(), false);
    }
    // The exact end point is rounded to whole coordinates. When there is no surface the lambda has
    // already returned, and the position stays as it was.
    dc->current = POINT{RoundCoord(end.x), RoundCoord(end.y)};
    return true;
  });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return FALSE;
  return Guarded([&] {
    if (dc->pathOpen) {
      const double cx = (static_cast<double>(left) + right) / 2,
                   cy = (static_cast<double>(top) + bottom) / 2;
      const double a = std::fabs(static_cast<double>(right) - left) / 2;
      const double b = std::fabs(static_cast<double>(bottom) - top) / 2;
      // Builds a circle with the larger radius, so the segment count suits the longer axis, and
      // then scales each axis to its own radius.
      std::vector<PointD> pts = ArcPoints(0, 0, std::max(a, b), 0, 360);
      // The last point of a full turn repeats the first; the figure is marked closed, so the
      // repeat is dropped.
      pts.pop_back();
      for (PointD& p : pts) {
        // The test for a zero radius also avoids 0 / 0 when the box has no extent at all.
        p.x = cx + (a > 0 ? p.x * a / std::max(a, b) : 0);
        p.y = cy + (b > 0 ? p.y * b / std::max(a, b) : 0);
      }
      dc->path.push_back(Figure{std::move(pts), true});
      return true;
    }
    Surface s;
    if (!DcSurface(*dc, &s)) return false;
    Paint fill, outline;
    const bool hasFill = BrushPaint(*dc, &fill);
    PenStroke st;
    const bool hasPen = MakeStroke(*dc, &st);
    // Null stands for a part that is not drawn. The pen contributes its paint and width here, not
    // its dashes.
    DrawEllipse(s, left, top, right, bottom, hasFill ? &fill : nullptr,
                hasPen ? &st.paint : nullptr, hasPen ? static_cast<int>(st.style.width) : 1);
    return true;
  });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return FALSE;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Right and bottom are exclusive, so the outline runs one pixel inside them: (0, 0, 10, 5) has
  // its far corner at (9, 4).
  const POINT corners[4] = {
      {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
  if (dc->pathOpen) return Polygon(hdc, corners, 4);
  return Guarded([&] {
    Surface s;
    if (!DcSurface(*dc, &s)) return false;
    Paint fill;
    if (BrushPaint(*dc, &fill)) FillRectangle(s, left, top, right, bottom, fill);
    PenStroke st;
    // For an empty rectangle right - 1 would lie left of left, and a stroke would draw pixels
    // outside it.
    if (MakeStroke(*dc, &st) && right > left && bottom > top) {
      PointD pts[4];
      std::transform(corners, corners + 4, pts, ToD);
      Stroke(s, st, pts, 4, true);
    }
    return true;
  });
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Dc* dc = GetDcObject(hdc);
  // Uses the brush passed in, not the one selected in the DC.
  const Brush* b = LookupAs<Brush>(brush, Kind::kBrush);
  if (dc == nullptr || rect == nullptr || b == nullptr) return 0;
  Surface s;
  if (!DcSurface(*dc, &s)) return 0;
  Paint paint;
  // A brush that paints nothing still returns 1; 0 is kept for bad arguments or a DC without a
  // surface.
  if (MakePaint(b->data, dc->dcBrushColor, &paint))
    FillRectangle(s, rect->left, rect->top, rect->right, rect->bottom, paint);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Dc* dc = GetDcObject(hdc);
  const Brush* b = LookupAs<Brush>(brush, Kind::kBrush);
  if (dc == nullptr || rect == nullptr || b == nullptr) return 0;
  Surface s;
  if (!DcSurface(*dc, &s)) return 0;
  const long l = rect->left, t = rect->top, r = rect->right, bt = rect->bottom;
  if (r <= l || bt <= t) return 1;
  Paint paint;
  if (MakePaint(b->data, dc->dcBrushColor, &paint)) {
    // The top and bottom strips take the full width and the side strips only the rows between. For
    // (0, 0, 10, 5) the sides cover rows 1 to 3, so the corners are not painted twice.
    FillRectangle(s, l, t, r, t + 1, paint);
    FillRectangle(s, l, bt - 1, r, bt, paint);
    FillRectangle(s, l, t + 1, l + 1, bt - 1, paint);
    FillRectangle(s, r - 1, t + 1, r, bt - 1, paint);
  }
  return 1;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  Dc* dc = GetDcObject(hdc);
  Surface s;
  // The order of the tests matters: the size in s may be read only after DcSurface has filled it.
  if (dc == nullptr || !DcSurface(*dc, &s) || x < 0 || y < 0 || x >= s.width || y >= s.height)
    return CLR_INVALID;
  return ColorOf(s.Row(y)[x]);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Dc* dc = GetDcObject(hdc);
  Surface s;
  if (dc == nullptr || !DcSurface(*dc, &s) || x < 0 || y < 0 || x >= s.width || y >= s.height)
    return CLR_INVALID;
  s.Row(y)[x] = PixelOf(color);
  // Returns the requested colour without its top byte; the pixel is not read back.
  return color & 0xFFFFFF;
}

// ---- Paths ---------------------------------------------------------------------------------

BOOL BeginPath(HDC hdc) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return FALSE;
  // Starting a path discards any earlier one, open or finished. The current position is kept and
  // becomes the first point if drawing starts without a move.
  dc->path.clear();
  dc->pathOpen = true;
  dc->pathDone = false;
  return TRUE;
}

BOOL EndPath(HDC hdc) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr || !dc->pathOpen) return FALSE;
  dc->pathOpen = false;
  // Only a finished path can be filled or stroked; UsePath checks this flag.
  dc->pathDone = true;
  return TRUE;
}

BOOL AbortPath(HDC hdc) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return FALSE;
  dc->path.clear();
  dc->pathOpen = dc->pathDone = false;
  return TRUE;
}

BOOL CloseFigure(HDC hdc) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr || !dc->pathOpen || dc->path.empty() || dc->path.back().closed) return FALSE;
  Figure& f = dc->path.back();
  f.closed = true;
  // The position returns to the figure's first point, so a following LineTo opens a new figure
  // there. Reading front() relies on figures being created with at least one point.
  dc->current = POINT{RoundCoord(f.points.front().x), RoundCoord(f.points.front().y)};
  return TRUE;
}

namespace {

// Fills and/or strokes the finished path, then discards it.
BOOL UsePath(HDC hdc, bool fill, bool stroke) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr || !dc->pathDone) return FALSE;
  BOOL ok = Guarded([&] {
    Surface s;
    if (!DcSurface(*dc, &s)) return false;
    Paint paint;
    if (fill && BrushPaint(*dc, &paint)) {
      std::vector<std::vector<PointD>> contours;
      for (const Figure& f : dc->path) contours.push_back(f.points);
      // All figures go into one call so that the fill mode applies across them; filled one by one,
      // an inner figure could not cut a hole in an outer one.
      FillFigures(s, contours, dc->fillMode == WINDING, paint);
    }
    PenStroke st;
    if (stroke && MakeStroke(*dc, &st)) {
      for (const Figure& f : dc->path) {
        // Filled figures are closed; the pattern restarts with each figure.
        InitDashes(*SelectedPen(*dc), &st.dashes);
        Stroke(s, st, f.points.data(), f.points.size(), f.closed || fill);
      }
    }
    return true;
  });
  // The path is dropped even when drawing failed, so a second call needs a new BeginPath and
  // EndPath.
  dc->path.clear();
  dc->pathDone = false;
  return ok;
}

}  // namespace

BOOL FillPath(HDC hdc) { return UsePath(hdc, true, false); }
BOOL StrokePath(HDC hdc) { return UsePath(hdc, false, true); }
BOOL StrokeAndFillPath(HDC hdc) { return UsePath(hdc, true, true); }
