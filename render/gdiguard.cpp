#include "render/gdiguard.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vorerar {

namespace {

constexpr double kLimit = kGdiCoordLimit;
// A circle too large for the square is drawn as one of this radius that
// touches it where it comes closest to the origin (where windows and pages
// lie) and bends the same way: inside a few thousand pixels of there the
// two part by far less than a pixel.
constexpr double kStandInRadius = kLimit / 4;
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

// What stands for the circle about c of radius r inside the square: false
// when none of it comes near the origin; otherwise `c` and `r` are those
// of a circle that fits.
bool StandInCircle(PointD& c, double& r, bool filled) {
  const double d = std::hypot(c.x, c.y);
  if (!(d > 0.0)) {
    // About the origin itself (and too large for the square).
    if (!filled) return false;
    c = PointD{0.0, 0.0};
    r = std::min(r, kStandInRadius);
    return true;
  }
  if (d > r + kStandInRadius) return false;  // its edge is far, the origin outside
  if (d < r - kStandInRadius) {
    // The origin lies deep inside: a disc about it covers all that is
    // near, and an outline is nowhere near.
    if (!filled) return false;
    c = PointD{0.0, 0.0};
    r = kStandInRadius;
    return true;
  }
  // Its point nearest the origin, and the centre of the smaller circle
  // that touches it there from inside.
  const PointD u{-c.x / d, -c.y / d};
  const PointD nearest{c.x + u.x * r, c.y + u.y * r};
  c = PointD{nearest.x - u.x * kStandInRadius, nearest.y - u.y * kStandInRadius};
  r = kStandInRadius;
  return true;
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

void GuardedPolygon(HDC dc, const POINT* points, int count, FigureAs as) {
  if (points == nullptr || count <= 0) return;
  const auto n = static_cast<std::size_t>(count);
  std::vector<POINT> out;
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
  for (int axis : {0, 1}) {
    for (double sign : {-1.0, 1.0}) poly = ClipEdge(poly, axis, sign);
  }
  for (const PointD& p : poly) out.push_back(ToPoint(p));
  if (out.empty()) return;
  if (as == FigureAs::kPolygon) {
    Polygon(dc, out.data(), static_cast<int>(out.size()));
  } else {
    Emit(dc, out, as == FigureAs::kChain);
  }
}

void GuardedEllipse(HDC dc, LONG left, LONG top, LONG right, LONG bottom) {
  if (InGuard(POINT{left, top}) && InGuard(POINT{right, bottom})) {
    Ellipse(dc, left, top, right, bottom);
    return;
  }
  PointD c{(static_cast<double>(left) + right) / 2, (static_cast<double>(top) + bottom) / 2};
  double r = (static_cast<double>(right) - left) / 2;
  if (r != (static_cast<double>(bottom) - top) / 2) {
    // Not a circle: its box cut to the square.
    const RECT box = GuardRect(RECT{left, top, right, bottom});
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    return;
  }
  if (!StandInCircle(c, r, true)) return;
  Ellipse(dc, Pixel(c.x - r), Pixel(c.y - r), Pixel(c.x + r), Pixel(c.y + r));
}

void GuardedCircle(HDC dc, POINT through, POINT centre, DWORD radius) {
  PointD c = ToD(centre);
  double r = radius;
  const bool fits = InGuardD(PointD{c.x - r, c.y - r}) && InGuardD(PointD{c.x + r, c.y + r});
  if (fits && InGuard(through)) {
    MoveToEx(dc, through.x, through.y, nullptr);
    AngleArc(dc, centre.x, centre.y, radius, 0.0f, 360.0f);
    return;
  }
  // The line from `through` to the start of the turn, then the turn.
  PointD from = ToD(through), start{c.x + r, c.y};
  if (ClipD(from, start, 0.0, DashPeriod(dc))) {
    const POINT a = ToPoint(from), b = ToPoint(start);
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
  }
  if (!fits && !StandInCircle(c, r, false)) return;
  const POINT at{Pixel(c.x), Pixel(c.y)};
  const auto turn = static_cast<DWORD>(std::lround(r));
  MoveToEx(dc, Pixel(c.x + r), at.y, nullptr);
  AngleArc(dc, at.x, at.y, turn, 0.0f, 360.0f);
}

}  // namespace vorerar
