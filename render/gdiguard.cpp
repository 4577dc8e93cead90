#include "render/gdiguard.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace vorerar {

namespace {

constexpr double kLimit = kGdiCoordLimit;
// Circles GDI draws itself: a radius up to this and a box inside the
// square (Wine's GDI fails or crashes on arcs and ellipses far smaller than
// the square). Larger ones are drawn as polygons.
constexpr double kArcLimit = 1 << 17;
// Where windows and pages lie: a polygon standing for a circle follows it
// within a quarter pixel there, and elsewhere within kCoarseSag, far less
// than its distance from there.
constexpr double kZone = 1 << 16;
constexpr double kFineSag = 0.25;
constexpr double kCoarseSag = 1 << 12;
// The cycles of a dash pattern tried for the start of a clipped line.
constexpr int kPhaseTries = 256;

struct PointD {
  double x, y;
};

PointD ToD(const POINT& p) { return PointD{static_cast<double>(p.x), static_cast<double>(p.y)}; }

// A coordinate inside the square, rounded to a pixel.
LONG Pixel(double v) { return static_cast<LONG>(std::lround(std::clamp(v, -kLimit, kLimit))); }
POINT ToPoint(const PointD& p) { return POINT{Pixel(p.x), Pixel(p.y)}; }

bool InGuardD(const PointD& p) {
  return p.x >= -kLimit && p.x <= kLimit && p.y >= -kLimit && p.y <= kLimit;
}

// The parameters [t0, t1] of the part of a + t (b - a), 0 <= t <= 1, inside
// the square (Liang and Barsky); false when no part is.
bool Span(const PointD& a, const PointD& b, double& t0, double& t1) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  t0 = 0.0;
  t1 = 1.0;
  // The side p t <= q of one edge.
  auto side = [&](double p, double q) {
    if (p == 0.0) return q >= 0.0;
    const double r = q / p;
    if (p < 0.0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  return side(-dx, a.x + kLimit) && side(dx, kLimit - a.x) && side(-dy, a.y + kLimit) &&
         side(dy, kLimit - a.y);
}

// The part of a-b inside the square, its start moved on to the pattern's
// phase at a (see ClipToGuard).
bool ClipD(PointD& a, PointD& b, double lead, double period) {
  if (InGuardD(a) && InGuardD(b)) return true;
  double t0 = 0.0, t1 = 1.0;
  if (!Span(a, b, t0, t1)) return false;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const PointD from = a;
  if (t0 > 0.0 && period > 0.0) {
    // GDI starts the pattern again where the clipped part begins: that
    // start goes on to a whole cycle of the pattern, still far outside any
    // window. Of the next cycles' starts the one whose pixel lies nearest
    // its place along the line is taken, so that the dashes inside fall
    // where they would.
    const double length = std::hypot(dx, dy);
    const double first = std::ceil((lead + t0 * length) / period);
    double best = period;
    for (int k = 0; k < kPhaseTries; ++k) {
      const double t = ((first + k) * period - lead) / length;
      if (t >= t1) break;
      const PointD p{std::round(from.x + t * dx), std::round(from.y + t * dy)};
      const double along = ((p.x - from.x) * dx + (p.y - from.y) * dy) / length;
      const double miss = std::fabs(std::remainder(lead + along, period));
      if (miss < best) {
        best = miss;
        a = p;
      }
    }
    if (best < period) {
      if (t1 < 1.0) b = PointD{from.x + t1 * dx, from.y + t1 * dy};
      return true;
    }
  }
  a = PointD{from.x + t0 * dx, from.y + t0 * dy};
  if (t1 < 1.0) b = PointD{from.x + t1 * dx, from.y + t1 * dy};
  return true;
}

bool AllInGuard(const POINT* points, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!InGuard(points[i])) return false;
  }
  return true;
}

void Emit(HDC dc, const std::vector<POINT>& run, bool chain) {
  if (run.size() < 2) return;
  if (!chain) {
    Polyline(dc, run.data(), static_cast<int>(run.size()));
    return;
  }
  MoveToEx(dc, run[0].x, run[0].y, nullptr);
  for (std::size_t i = 1; i < run.size(); ++i) LineTo(dc, run[i].x, run[i].y);
}

// One Sutherland and Hodgman pass: the part of the polygon on the inner
// side of the edge `axis` (0 for x, 1 for y) = sign x kLimit.
std::vector<PointD> ClipEdge(const std::vector<PointD>& in, int axis, double sign) {
  std::vector<PointD> out;
  if (in.empty()) return out;
  out.reserve(in.size() + 4);
  auto c = [axis](const PointD& p) { return axis == 0 ? p.x : p.y; };
  auto inside = [&](const PointD& p) { return sign * c(p) <= kLimit; };
  PointD prev = in.back();
  for (const PointD& cur : in) {
    if (inside(cur) != inside(prev)) {
      const double t = (sign * kLimit - c(prev)) / (c(cur) - c(prev));
      out.push_back(PointD{prev.x + t * (cur.x - prev.x), prev.y + t * (cur.y - prev.y)});
    }
    if (inside(cur)) out.push_back(cur);
    prev = cur;
  }
  return out;
}

// Whether a circle is one GDI draws itself.
bool ArcFits(const PointD& c, double r) {
  return r <= kArcLimit && InGuardD(PointD{c.x - r, c.y - r}) && InGuardD(PointD{c.x + r, c.y + r});
}

// The circle about c of radius r as the points of a closed polyline (the
// first point again at the end), from angle 0 on as AngleArc turns: close
// to the circle where windows and pages lie, coarser elsewhere.
std::vector<PointD> CirclePoints(const PointD& c, double r) {
  constexpr double kTurn = 6.283185307179586;
  // The angle of a chord that lies within `sag` of the circle.
  auto step = [r](double sag) {
    return std::min(0.5, 2.0 * std::acos(std::max(0.0, 1.0 - sag / r)));
  };
  const double fine = step(kFineSag), coarse = std::max(fine, step(kCoarseSag));
  // A coarse chord starts only where the next one cannot reach the zone.
  const double band = kZone + coarse * r + kCoarseSag;
  std::vector<PointD> points;
  for (double a = 0.0;;) {
    const PointD p{c.x + r * std::cos(a), c.y - r * std::sin(a)};
    points.push_back(p);
    if (a >= kTurn) break;
    const bool inZone = std::fabs(p.x) <= band && std::fabs(p.y) <= band;
    a = std::min(kTurn, a + (inZone ? fine : coarse));
  }
  return points;
}

}  // namespace

bool InGuard(const POINT& p) {
  return p.x >= -kGdiCoordLimit && p.x <= kGdiCoordLimit && p.y >= -kGdiCoordLimit &&
         p.y <= kGdiCoordLimit;
}

POINT GuardPoint(POINT p) { return POINT{Pixel(p.x), Pixel(p.y)}; }

RECT GuardRect(RECT r) {
  return RECT{Pixel(r.left), Pixel(r.top), Pixel(r.right), Pixel(r.bottom)};
}

bool ClipToGuard(POINT& a, POINT& b, double lead, double period) {
  if (InGuard(a) && InGuard(b)) return true;
  PointD p = ToD(a), q = ToD(b);
  if (!ClipD(p, q, lead, period)) return false;
  a = ToPoint(p);
  b = ToPoint(q);
  return true;
}

double DashPeriod(HDC dc) {
  HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
  if (pen == nullptr) return 0.0;
  const int size = GetObjectA(pen, 0, nullptr);
  if (size < static_cast<int>(sizeof(EXTLOGPEN))) return 0.0;  // a plain pen
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  if (GetObjectA(pen, size, bytes.data()) != size) return 0.0;
  const auto* p = reinterpret_cast<const EXTLOGPEN*>(bytes.data());
  if ((p->elpPenStyle & PS_STYLE_MASK) != PS_USERSTYLE) return 0.0;
  double sum = 0.0;
  for (DWORD i = 0; i < p->elpNumEntries; ++i) sum += p->elpStyleEntry[i];
  // An odd count of lengths swaps dashes and gaps every other cycle.
  return 2.0 * sum;
}

void GuardedSegment(HDC dc, POINT a, POINT b) {
  if (!InGuard(a) || !InGuard(b)) {
    if (!ClipToGuard(a, b, 0.0, DashPeriod(dc))) return;
  }
  MoveToEx(dc, a.x, a.y, nullptr);
  LineTo(dc, b.x, b.y);
}

void GuardedPolyline(HDC dc, const POINT* points, int count, bool chain) {
  if (points == nullptr || count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  if (AllInGuard(points, n)) {
    if (!chain) {
      Polyline(dc, points, count);
      return;
    }
    MoveToEx(dc, points[0].x, points[0].y, nullptr);
    for (std::size_t i = 1; i < n; ++i) LineTo(dc, points[i].x, points[i].y);
    return;
  }
  // The runs of the polyline inside the square: a run goes on while its
  // segments end where the next begins, and each starts at the phase the
  // pattern has there.
  const double period = DashPeriod(dc);
  std::vector<POINT> run;
  double travelled = 0.0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    PointD a = ToD(points[i]), b = ToD(points[i + 1]);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const bool startsInside = InGuardD(a), endsInside = InGuardD(b);
    if (ClipD(a, b, period > 0.0 ? std::fmod(travelled, period) : 0.0, period)) {
      if (!startsInside || run.empty()) {
        Emit(dc, run, chain);
        run.assign(1, ToPoint(a));
      }
      run.push_back(ToPoint(b));
      if (!endsInside) {
        Emit(dc, run, chain);
        run.clear();
      }
    }
    travelled += length;
  }
  Emit(dc, run, chain);
}

void GuardedPolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD figures) {
  if (points == nullptr || counts == nullptr) return;
  std::size_t total = 0;
  for (DWORD i = 0; i < figures; ++i) total += counts[i];
  if (AllInGuard(points, total)) {
    PolyPolyline(dc, points, counts, figures);
    return;
  }
  std::size_t at = 0;
  for (DWORD i = 0; i < figures; ++i) {
    GuardedPolyline(dc, points + at, static_cast<int>(counts[i]), false);
    at += counts[i];
  }
}

namespace {

// A closed figure of points anywhere, clipped to the square.
void ClippedFigure(HDC dc, std::vector<PointD> poly, FigureAs as) {
  for (int axis : {0, 1}) {
    for (double sign : {-1.0, 1.0}) poly = ClipEdge(poly, axis, sign);
  }
  if (poly.empty()) return;
  std::vector<POINT> out;
  out.reserve(poly.size());
  for (const PointD& p : poly) out.push_back(ToPoint(p));
  if (as == FigureAs::kPolygon) {
    Polygon(dc, out.data(), static_cast<int>(out.size()));
  } else {
    Emit(dc, out, as == FigureAs::kChain);
  }
}

}  // namespace

void GuardedPolygon(HDC dc, const POINT* points, int count, FigureAs as) {
  if (points == nullptr || count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  if (AllInGuard(points, n)) {
    if (as == FigureAs::kPolygon) {
      Polygon(dc, points, count);
      return;
    }
    GuardedPolyline(dc, points, count, as == FigureAs::kChain);
    return;
  }
  std::vector<PointD> poly;
  poly.reserve(n);
  for (std::size_t i = 0; i < n; ++i) poly.push_back(ToD(points[i]));
  ClippedFigure(dc, std::move(poly), as);
}

void GuardedEllipse(HDC dc, LONG left, LONG top, LONG right, LONG bottom) {
  const PointD c{(static_cast<double>(left) + right) / 2, (static_cast<double>(top) + bottom) / 2};
  const double r = (static_cast<double>(right) - left) / 2;
  const bool circle = r == (static_cast<double>(bottom) - top) / 2;
  if (!circle || ArcFits(c, r)) {
    // (Only circles come here; any other box is cut to the square.)
    const RECT box = GuardRect(RECT{left, top, right, bottom});
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    return;
  }
  // The disc as a polygon, clipped to the square: filled with the brush
  // and outlined with the pen, as Ellipse does.
  std::vector<PointD> points = CirclePoints(c, r);
  points.pop_back();  // the first point again
  ClippedFigure(dc, std::move(points), FigureAs::kPolygon);
}

bool GuardedCircle(HDC dc, POINT centre, DWORD radius) {
  const PointD c = ToD(centre);
  const double r = radius;
  if (ArcFits(c, r)) {
    MoveToEx(dc, centre.x + static_cast<LONG>(radius), centre.y, nullptr);
    AngleArc(dc, centre.x, centre.y, radius, 0.0f, 360.0f);
    return true;
  }
  const std::vector<PointD> points = CirclePoints(c, r);
  // As runs of a polyline inside the square, clipped there along the
  // chords (which lie far outside every window).
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    PointD a = points[i], b = points[i + 1];
    if (!ClipD(a, b, 0.0, 0.0)) continue;
    const POINT p = ToPoint(a), q = ToPoint(b);
    if (i == 0 || !InGuardD(points[i])) MoveToEx(dc, p.x, p.y, nullptr);
    LineTo(dc, q.x, q.y);
  }
  return false;
}

}  // namespace vorerar
