/*
 * Turns curves into point lists whose chords follow the curve. Arcs, bulges and ellipses get their
 * step count from ArcSegments and are stepped evenly by angle or parameter, while splines are
 * evaluated with De Boor's algorithm and halved where they stray. FlattenLoop reduces a hatch edge
 * to one of these cases and joins the results into one outline. The helpers append to a caller's
 * vector, and several leave out the start point so that consecutive pieces do not repeat their
 * joints. FlattenPath and FlattenArc work in plane coordinates first and move the finished points
 * to world coordinates last.
 */
#include "tools/dxf/flatten.h"

#include <algorithm>
#include <cmath>

#include "tools/dxf/geometry.h"

namespace dxf {

namespace {

constexpr double kTwoPi = 2 * M_PI;
constexpr int kMaxSegments = 4096;

// Points of the arc about `center` (z kept) from angle a0 over `sweep`,
// without the start point.
void AppendArcPoints(std::vector<Vec3>& out, Vec3 center, double radius, double a0, double sweep,
                     double tolerance) {
  // ArcSegments returns at least 1, so at least one point is appended; AppendBulge needs that for
  // arc.back().
  int n = ArcSegments(radius, sweep, tolerance);
  for (int i = 1; i <= n; ++i) {
    double a = a0 + sweep * i / n;
    out.push_back({center.x + radius * std::cos(a), center.y + radius * std::sin(a), center.z});
  }
}

void AppendTransformed(std::vector<Vec3>& out, const std::vector<Vec3>& local, const Plane& plane) {
  if (IsWorldPlane(plane)) {
    out.insert(out.end(), local.begin(), local.end());
    return;
  }
  Affine ocs = OcsToWorld(plane);
  for (const Vec3& p : local) out.push_back(ocs.Apply(p));
}

// Sweep from start to end counter-clockwise, in (0, 2 pi].
double CcwSweep(double start, double end) {
  // fmod keeps the sign of its first operand, so a negative remainder needs one more turn: from
  // 350 to 10 degrees gives -340, then 20. Equal angles give 0 and become a full turn.
  double s = std::fmod(end - start, kTwoPi);
  if (s <= 1e-12) s += kTwoPi;
  return s;
}

// Knot span of u in a clamped knot vector with n control points.
int FindSpan(const std::vector<double>& U, int n, int p, double u) {
  // Spans are half open, so the end of the curve belongs to none of them and is assigned to the
  // last one. For smaller u the search keeps U[lo] <= u < U[hi], provided that u is at least U[p].
  if (u >= U[n]) return n - 1;
  int lo = p, hi = n;
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (u < U[mid]) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return lo;
}

// De Boor's algorithm on homogeneous points.
Vec3 EvaluateNurbs(const Spline& s, const std::vector<double>& U, double u) {
  int n = static_cast<int>(s.control.size());
  int p = s.degree;
  int k = FindSpan(U, n, p, u);
  // Room for p + 1 points, hence a degree of at most 15; FlattenSpline clamps it before calling.
  double d[16][4];
  for (int j = 0; j <= p; ++j) {
    int i = k - p + j;
    // A missing, zero or negative weight counts as 1.
    double w = i < static_cast<int>(s.weights.size()) && s.weights[i] > 0 ? s.weights[i] : 1.0;
    const Vec3& c = s.control[i];
    d[j][0] = c.x * w;
    d[j][1] = c.y * w;
    d[j][2] = c.z * w;
    d[j][3] = w;
  }
  for (int r = 1; r <= p; ++r) {
    // j runs downwards because d[j] needs d[j - 1] from the previous round, before it is
    // overwritten.
    for (int j = p; j >= r; --j) {
      int i = k - p + j;
      double denom = U[i + p - r + 1] - U[i];
      // Repeated knots make the interval empty; a = 0 then takes d[j - 1] unchanged instead of
      // dividing by zero.
      double a = denom > 0 ? (u - U[i]) / denom : 0;
      for (int c = 0; c < 4; ++c) d[j][c] = (1 - a) * d[j - 1][c] + a * d[j][c];
    }
  }
  double w = d[p][3] != 0 ? d[p][3] : 1;
  return {d[p][0] / w, d[p][1] / w, d[p][2] / w};
}

double SegmentDistance(Vec3 p, Vec3 a, Vec3 b) {
  Vec3 ab = b - a;
  double l2 = Dot(ab, ab);
  // Clamping t measures to the segment rather than to its endless line. When a and b coincide, the
  // result is the distance to a.
  double t = l2 > 0 ? std::clamp(Dot(p - a, ab) / l2, 0.0, 1.0) : 0;
  return Length(p - (a + ab * t));
}

// Splits [u0, u1] while the curve's midpoint strays from the chord.
void Subdivide(std::vector<Vec3>& out, const Spline& s, const std::vector<double>& U, double u0,
               Vec3 p0, double u1, Vec3 p1, double tolerance, int depth) {
  double um = 0.5 * (u0 + u1);
  Vec3 pm = EvaluateNurbs(s, U, um);
  // The depth limit caps one starting piece at 1024 chords. Only p1 is appended, so the caller
  // must already have appended p0; the left half goes first to keep the points in curve order.
  if (depth < 10 && SegmentDistance(pm, p0, p1) > tolerance) {
    Subdivide(out, s, U, u0, p0, um, pm, tolerance, depth + 1);
    Subdivide(out, s, U, um, pm, u1, p1, tolerance, depth + 1);
  } else {
    out.push_back(p1);
  }
}

void AppendEllipseArc(std::vector<Vec3>& out, Vec3 center, Vec3 major, Vec3 minor, double t0,
                      double sweep, double tolerance, bool withStart) {
  // The steps are those of a circle with the major axis as radius, and t is the ellipse's
  // parameter, not an angle seen from the centre.
  int n = ArcSegments(Length(major), sweep, tolerance);
  for (int i = withStart ? 0 : 1; i <= n; ++i) {
    double t = t0 + sweep * i / n;
    out.push_back(center + major * std::cos(t) + minor * std::sin(t));
  }
}

void AppendDistinct(std::vector<Vec3>& out, const std::vector<Vec3>& pts) {
  for (const Vec3& p : pts) {
    if (out.empty() || Length(out.back() - p) > 1e-12) out.push_back(p);
  }
}

}  // namespace

int ArcSegments(double radius, double sweep, double tolerance) {
  sweep = std::fabs(sweep);
  if (!(radius > 0) || !(sweep > 0) || !std::isfinite(radius) || !std::isfinite(sweep)) return 1;
  double step = M_PI / 4;
  if (tolerance > 0 && tolerance < radius) {
    // A chord over angle s lies r * (1 - cos(s / 2)) from its arc; solving for s gives this step.
    // Radius 1 and tolerance 0.01 give about 0.283, so a full circle takes 23 chords.
    step = std::min(step, 2 * std::acos(1 - tolerance / radius));
  }
  // The small deduction stops a rounding error from turning an exact 8 into 9. Clamping comes
  // before the cast, since a huge double does not fit an int.
  double n = std::ceil(sweep / step - 1e-9);
  return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMaxSegments)));
}

void AppendBulge(std::vector<Vec3>& out, Vec3 a, Vec3 b, double bulge, double tolerance) {
  Vec3 d = b - a;
  double chord = std::hypot(d.x, d.y);
  if (std::fabs(bulge) < 1e-9 || chord <= 0 || !std::isfinite(bulge)) {
    out.push_back(b);
    return;
  }
  // The bulge is the tangent of a quarter of the sweep, positive for counter-clockwise. From (0,0)
  // to (2,0) with bulge 0.5, f is 0.375, the centre (1, 0.75) and the radius 1.25. A negative
  // bulge flips both the centre's side and the sweep.
  double sweep = 4 * std::atan(bulge);
  double f = (1 - bulge * bulge) / (4 * bulge);
  Vec3 center{a.x + d.x / 2 - d.y * f, a.y + d.y / 2 + d.x * f, a.z};
  double radius = std::hypot(a.x - center.x, a.y - center.y);
  double a0 = std::atan2(a.y - center.y, a.x - center.x);
  std::vector<Vec3> arc;
  AppendArcPoints(arc, center, radius, a0, sweep, tolerance);
  arc.back() = b;  // land exactly on the next vertex
  out.insert(out.end(), arc.begin(), arc.end());
}

std::vector<Vec3> FlattenPath(const Path& path, double tolerance) {
  std::vector<Vec3> local;
  size_t n = path.points.size();
  if (n == 0) return local;
  local.reserve(n + 1);
  local.push_back(path.points[0]);
  // A closed path has one more segment, back to point 0 through the modulo below. Two closed
  // points with bulge 1 on both segments make a full circle; a single point has no segment.
  size_t segments = path.closed && n > 1 ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    const Vec3& b = path.points[(i + 1) % n];
    double bulge = i < path.bulges.size() ? path.bulges[i] : 0;
    AppendBulge(local, path.points[i], b, bulge, tolerance);
  }
  if (!path.planar) return local;
  std::vector<Vec3> out;
  out.reserve(local.size());
  AppendTransformed(out, local, path.plane);
  return out;
}

std::vector<Vec3> FlattenArc(const Arc& arc, double tolerance) {
  std::vector<Vec3> local;
  double a0 = arc.full ? 0 : arc.start;
  double sweep = arc.full ? kTwoPi : CcwSweep(arc.start, arc.end);
  local.push_back({arc.center.x + arc.radius * std::cos(a0),
                   arc.center.y + arc.radius * std::sin(a0), arc.center.z});
  AppendArcPoints(local, arc.center, arc.radius, a0, sweep, tolerance);
  // Rounding in cos and sin would otherwise leave a tiny gap at the joint.
  if (arc.full) local.back() = local.front();
  std::vector<Vec3> out;
  AppendTransformed(out, local, arc.plane);
  return out;
}

std::vector<Vec3> FlattenEllipse(const Ellipse& e, double tolerance) {
  Vec3 minor = Normalized(Cross(e.normal, e.major)) * (Length(e.major) * e.ratio);
  // Equal parameters mean the whole ellipse, as does a span of a full turn within rounding.
  bool full = std::fabs(e.end - e.start) >= kTwoPi - 1e-9 || e.end == e.start;
  double sweep = full ? kTwoPi : CcwSweep(e.start, e.end);
  std::vector<Vec3> out;
  AppendEllipseArc(out, e.center, e.major, minor, e.start, sweep, tolerance, true);
  if (full) out.back() = out.front();
  return out;
}

std::vector<Vec3> FlattenSpline(const Spline& s, double tolerance) {
  int n = static_cast<int>(s.control.size());
  int p = std::clamp(s.degree, 1, 15);
  if (n < 2) return s.fit.size() >= 2 ? s.fit : s.control;
  // Too few control points lower the degree. The file's knots are then rejected below, because p
  // no longer equals s.degree.
  if (n <= p) p = n - 1;
  // The file's knots when they fit the control points; a clamped uniform
  // vector otherwise.
  std::vector<double> U = s.knots;
  bool usable = static_cast<int>(U.size()) == n + p + 1 && p == s.degree;
  for (size_t i = 1; usable && i < U.size(); ++i) usable = U[i] >= U[i - 1] && std::isfinite(U[i]);
  if (usable) usable = U[n] > U[p];
  if (!usable) {
    U.assign(n + p + 1, 0);
    for (int i = 0; i < n + p + 1; ++i) {
      // With 5 control points and degree 3 this gives 0 0 0 0 1 2 2 2 2: the ends repeat p + 1
      // times, so the curve starts and ends on its outer control points.
      U[i] = std::clamp(static_cast<double>(i - p), 0.0, static_cast<double>(n - p));
    }
  }
  Spline curve = s;
  curve.degree = p;
  double u0 = U[p], u1 = U[n];
  // Start from a few pieces per control point, then refine each.
  int pieces = std::max(4, (n - p) * 4);
  std::vector<Vec3> out;
  Vec3 prev = EvaluateNurbs(curve, U, u0);
  out.push_back(prev);
  for (int i = 1; i <= pieces; ++i) {
    double ua = u0 + (u1 - u0) * (i - 1) / pieces, ub = u0 + (u1 - u0) * i / pieces;
    Vec3 next = EvaluateNurbs(curve, U, ub);
    Subdivide(out, curve, U, ua, prev, ub, next, tolerance, 0);
    prev = next;
  }
  return out;
}

std::vector<Vec3> FlattenLoop(const std::vector<HatchEdge>& loop, double tolerance) {
  std::vector<Vec3> out;
  for (const HatchEdge& e : loop) {
    std::vector<Vec3> pts;
    switch (e.kind) {
      case HatchEdge::kLine:
        pts = {e.a, e.b};
        break;
      case HatchEdge::kArc:
      case HatchEdge::kEllipse: {
        // Clockwise edges give their angles measured clockwise.
        double s = e.ccw ? e.start : -e.start;
        double t = e.ccw ? e.end : -e.end;
        // A clockwise edge from 0 to 90 degrees becomes s = 0, t = -90 and a sweep of -90.
        double sweep = e.ccw ? CcwSweep(s, t) : -CcwSweep(t, s);
        // Set outright, since a difference just over a full turn would leave CcwSweep a tiny
        // remainder.
        if (std::fabs(e.end - e.start) >= kTwoPi - 1e-9) sweep = e.ccw ? kTwoPi : -kTwoPi;
        Vec3 major = e.kind == HatchEdge::kArc ? Vec3{e.radius, 0, 0} : e.b;
        double ratio = e.kind == HatchEdge::kArc ? 1 : e.ratio;
        Vec3 minor{-major.y * ratio, major.x * ratio, 0};
        AppendEllipseArc(pts, e.a, major, minor, s, sweep, tolerance, true);
        break;
      }
      case HatchEdge::kSpline:
        pts = FlattenSpline(e.spline, tolerance);
        break;
      case HatchEdge::kPolyline: {
        Path path;
        path.points = e.points;
        path.bulges = e.bulges;
        path.closed = true;
        pts = FlattenPath(path, tolerance);
        break;
      }
    }
    AppendDistinct(out, pts);
  }
  // AppendDistinct compares neighbours only, so the last point meeting the first is handled here.
  if (out.size() > 1 && Length(out.front() - out.back()) < 1e-12) out.pop_back();
  return out;
}

}  // namespace dxf
