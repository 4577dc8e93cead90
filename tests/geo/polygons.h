// Test polygons for the triangulator and the checks made on its output.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/geo/geo.h"

namespace geotest {

using ZimGEO::geoPoint;
using ZimGEO::geoPolygon;

struct Vec {
  double x, y, z;
};

inline Vec Sub(const geoPoint& a, const geoPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec CrossV(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Length(Vec a) { return std::sqrt(Dot(a, a)); }

// Twice the vector area of a closed ring (Newell's method).
inline Vec RingNormal(const std::vector<geoPoint>& ring) {
  Vec n{0, 0, 0};
  if (ring.empty()) return n;
  const geoPoint& o = ring[0];
  for (std::size_t i = 0; i < ring.size(); ++i) {
    Vec p = Sub(ring[i], o), q = Sub(ring[(i + 1) % ring.size()], o);
    n.x += (p.y - q.y) * (p.z + q.z);
    n.y += (p.z - q.z) * (p.x + q.x);
    n.z += (p.x - q.x) * (p.y + q.y);
  }
  return n;
}

// A polygon as the tests build it: outline and holes, the points tagged so
// that a + b is the point's number counting the outline, then each hole.
struct TestPolygon {
  std::vector<geoPoint> outline;
  std::vector<std::vector<geoPoint>> holes;

  int PointCount() const {
    std::size_t n = outline.size();
    for (const auto& h : holes) n += h.size();
    return static_cast<int>(n);
  }
  // Point number k (see above).
  const geoPoint* Point(int k) const {
    if (k < 0) return nullptr;
    std::size_t i = static_cast<std::size_t>(k);
    if (i < outline.size()) return &outline[i];
    i -= outline.size();
    for (const auto& h : holes) {
      if (i < h.size()) return &h[i];
      i -= h.size();
    }
    return nullptr;
  }
  double OutlineArea() const { return Length(RingNormal(outline)) / 2; }
  double HoleArea() const {
    double a = 0;
    for (const auto& h : holes) a += Length(RingNormal(h)) / 2;
    return a;
  }
  geoPolygon Build() const {
    geoPolygon p;
    for (const geoPoint& q : outline) p.AppendPoint(q);
    for (const auto& h : holes) {
      p.StartHole();
      for (const geoPoint& q : h) p.AppendPoint(q);
      p.EndHole();
    }
    return p;
  }
};

// Gives every point its tag: a = number of the ring's first point, b = index
// in the ring.
inline void Tag(TestPolygon& poly) {
  int base = 0;
  for (std::size_t i = 0; i < poly.outline.size(); ++i) {
    poly.outline[i].a = base;
    poly.outline[i].b = static_cast<double>(i);
  }
  base += static_cast<int>(poly.outline.size());
  for (auto& h : poly.holes) {
    for (std::size_t i = 0; i < h.size(); ++i) {
      h[i].a = base;
      h[i].b = static_cast<double>(i);
    }
    base += static_cast<int>(h.size());
  }
}

// 2-D ring from (x, y) pairs, z = 0.
inline std::vector<geoPoint> Ring(std::initializer_list<std::pair<double, double>> xy) {
  std::vector<geoPoint> r;
  for (auto [x, y] : xy) r.emplace_back(x, y, 0);
  return r;
}

// A star-shaped ring of n points around (cx, cy): radii in [rMin, rMax],
// angles n equal steps apart, each moved by up to `jitter` steps.
inline std::vector<geoPoint> Star(std::mt19937& rng, int n, double cx, double cy, double rMin,
                                  double rMax, double jitter = 0.4) {
  std::uniform_real_distribution<double> radius(rMin, rMax);
  std::uniform_real_distribution<double> jitterOf(-jitter, jitter);
  std::vector<geoPoint> r;
  const double step = 2 * M_PI / n;
  for (int i = 0; i < n; ++i) {
    double angle = (i + jitterOf(rng)) * step;
    double rad = radius(rng);
    r.emplace_back(cx + rad * std::cos(angle), cy + rad * std::sin(angle), 0);
  }
  return r;
}

// A comb: a base strip with `teeth` teeth, 4 * teeth points. Tooth k spans
// x in [2k, 2k + 1] and reaches y 2.6 .. 3.4; the gaps between teeth come
// down to y 0.8 .. 1.2 (heights at random, so that no three points of
// different teeth are collinear).
inline std::vector<geoPoint> Comb(std::mt19937& rng, int teeth) {
  std::uniform_real_distribution<double> top(2.6, 3.4), gap(0.8, 1.2);
  std::vector<geoPoint> r;
  r.emplace_back(0, 0, 0);
  r.emplace_back(2 * teeth - 1, 0, 0);
  for (int k = teeth - 1; k >= 0; --k) {
    double y = top(rng);
    r.emplace_back(2 * k + 1, y, 0);
    r.emplace_back(2 * k, y, 0);
    if (k > 0) {
      double g = gap(rng);
      r.emplace_back(2 * k, g, 0);
      r.emplace_back(2 * k - 1, g, 0);
    }
  }
  return r;
}

inline void Reverse(std::vector<geoPoint>& ring) { std::reverse(ring.begin(), ring.end()); }

// Segments p-q and r-s cross or touch (in x, y).
inline bool SegmentsMeet(const geoPoint& p, const geoPoint& q, const geoPoint& r,
                         const geoPoint& s) {
  auto orient = [](const geoPoint& a, const geoPoint& b, const geoPoint& c) {
    double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return (v > 0) - (v < 0);
  };
  int o1 = orient(p, q, r), o2 = orient(p, q, s), o3 = orient(r, s, p), o4 = orient(r, s, q);
  if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0) return true;  // treat touching as meeting
  return o1 != o2 && o3 != o4;
}

// (x, y) lies inside the ring (crossing count).
inline bool InsideRing(const std::vector<geoPoint>& ring, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const geoPoint& a = ring[i];
    const geoPoint& b = ring[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

// A simple polygon that is in general not star-shaped: n random points in
// the unit square joined in random order, then crossing edges undone (each
// undoing shortens the tour, so this ends).
inline std::vector<geoPoint> Untangled(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> d(0, 1);
  std::vector<geoPoint> r;
  for (int i = 0; i < n; ++i) r.emplace_back(d(rng), d(rng), 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < n && !changed; ++i) {
      for (int j = i + 2; j < n && !changed; ++j) {
        if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
        const geoPoint &p = r[i], &q = r[i + 1], &a = r[j], &b = r[(j + 1) % n];
        if (SegmentsMeet(p, q, a, b)) {
          std::reverse(r.begin() + i + 1, r.begin() + j + 1);
          changed = true;
        }
      }
    }
  }
  return r;
}

// Adds up to `count` small triangular holes at random places where they lie
// inside the outline and clear of its edges and of each other.
inline void AddHolesInside(std::mt19937& rng, TestPolygon& poly, int count, double size) {
  std::uniform_real_distribution<double> d(0, 1);
  for (int tries = 0; tries < 200 && static_cast<int>(poly.holes.size()) < count; ++tries) {
    double x = d(rng), y = d(rng);
    std::vector<geoPoint> h = {
        {x, y, 0}, {x + size, y + size * d(rng), 0}, {x + size * d(rng), y + size, 0}};
    bool ok = true;
    for (const geoPoint& p : h) ok = ok && InsideRing(poly.outline, p.x, p.y);
    auto clear = [&](const std::vector<geoPoint>& ring) {
      for (std::size_t i = 0; i < ring.size() && ok; ++i) {
        for (std::size_t k = 0; k < 3 && ok; ++k) {
          ok = !SegmentsMeet(ring[i], ring[(i + 1) % ring.size()], h[k], h[(k + 1) % 3]);
        }
      }
      // Neither ring may contain the other.
      ok = ok && !InsideRing(h, ring[0].x, ring[0].y);
    };
    clear(poly.outline);
    for (const auto& other : poly.holes) {
      if (ok) clear(other);
      ok = ok && !InsideRing(other, h[0].x, h[0].y);
    }
    if (ok) poly.holes.push_back(h);
  }
}

// Moves the polygon from the plane z = 0 to a random plane in space.
inline void Place(std::mt19937& rng, TestPolygon& poly) {
  std::normal_distribution<double> g(0, 1);
  double q[4];
  double len = 0;
  for (double& c : q) {
    c = g(rng);
    len += c * c;
  }
  len = std::sqrt(len);
  for (double& c : q) c /= len;
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  std::uniform_real_distribution<double> shift(-100, 100);
  const double t[3] = {shift(rng), shift(rng), shift(rng)};
  auto move = [&](geoPoint& p) {
    double v[3] = {p.x, p.y, p.z};
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2] + t[i];
    p.x = r[0];
    p.y = r[1];
    p.z = r[2];
  };
  for (auto& p : poly.outline) move(p);
  for (auto& h : poly.holes) {
    for (auto& p : h) move(p);
  }
}

// What the output of a triangulation looks like against its input.
struct Report {
  int triangles = 0;
  bool pointsAreInput = true;  // every point equals an input point, tag included
  bool allPointsUsed = true;   // every input point is in some triangle
  int flat = 0;                // triangles of (nearly) zero area
  int reversed = 0;            // triangles turning against the outline
  double area = 0;             // sum of the triangles' areas
  bool edgesMatch = true;      // interior edges twice (opposite ways), boundary once
};

inline Report Check(const TestPolygon& poly, const std::vector<geoPolygon>& tris) {
  Report rep;
  rep.triangles = static_cast<int>(tris.size());
  const Vec normal = RingNormal(poly.outline);
  const double scale = poly.OutlineArea() > 0 ? poly.OutlineArea() : 1;
  const int count = poly.PointCount();
  std::vector<bool> used(static_cast<std::size_t>(count), false);
  std::map<std::pair<int, int>, int> directed;
  for (const geoPolygon& t : tris) {
    int id[3];
    for (int k = 0; k < 3; ++k) {
      geoPoint p = t.GetAt(k);
      double sum = p.a + p.b;
      int n = static_cast<int>(sum);
      const geoPoint* in = (sum >= 0 && sum < count) ? poly.Point(n) : nullptr;
      if (t.GetCount() != 3 || in == nullptr || in->x != p.x || in->y != p.y || in->z != p.z ||
          in->a != p.a || in->b != p.b) {
        rep.pointsAreInput = false;
        id[k] = -1;
        continue;
      }
      id[k] = n;
      used[static_cast<std::size_t>(n)] = true;
    }
    if (id[0] < 0 || id[1] < 0 || id[2] < 0) continue;
    Vec c = CrossV(Sub(t.GetAt(1), t.GetAt(0)), Sub(t.GetAt(2), t.GetAt(0)));
    rep.area += Length(c) / 2;
    if (Length(c) / 2 <= 1e-12 * scale) ++rep.flat;
    if (Dot(c, normal) < 0) ++rep.reversed;
    for (int k = 0; k < 3; ++k) ++directed[{id[k], id[(k + 1) % 3]}];
  }
  for (bool u : used) rep.allPointsUsed = rep.allPointsUsed && u;

  std::set<std::pair<int, int>> boundary;
  auto addRing = [&](int base, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      int a = base + static_cast<int>(i), b = base + static_cast<int>((i + 1) % n);
      boundary.insert({std::min(a, b), std::max(a, b)});
    }
  };
  int base = 0;
  addRing(base, poly.outline.size());
  base += static_cast<int>(poly.outline.size());
  for (const auto& h : poly.holes) {
    addRing(base, h.size());
    base += static_cast<int>(h.size());
  }
  std::set<std::pair<int, int>> boundarySeen;
  for (const auto& [edge, times] : directed) {
    if (times != 1) rep.edgesMatch = false;
    auto [a, b] = edge;
    if (directed.count({b, a}) != 0) continue;
    std::pair<int, int> key{std::min(a, b), std::max(a, b)};
    if (boundary.count(key) == 0) rep.edgesMatch = false;
    boundarySeen.insert(key);
  }
  if (boundarySeen.size() != boundary.size()) rep.edgesMatch = false;
  return rep;
}

}  // namespace geotest
