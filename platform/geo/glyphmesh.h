// Extruded text meshes from flattened glyph outlines: the one construction
// behind D3DXCreateTextW on both targets (the outlines come from the font
// engine on Linux and from GDI's GetGlyphOutlineW on Windows).
//
// Contours are closed (the last point connects to the first), in em units,
// y up, origin at the glyph's pen position; outer contours run
// counter-clockwise (positive signed area) and holes clockwise. The mesh:
// every front vertex of a glyph first (z = 0, normal (0, 0, 1), in contour
// order), then as many back vertices (z = -depth, normal (0, 0, -1)), then
// four vertices per contour edge for the sides, with the edge's outward
// normal. Front faces are clockwise as seen from +z (Direct3D's front), back
// faces the reverse.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/geo/geo.h"

namespace ZimGEO {

// Steps of a curve whose chord error for one step is `measure`: the error of
// n equal steps is measure / n^2, at most `tolerance`; 1 to 64 steps.
inline int CurveSteps(double measure, double tolerance) {
  if (measure <= tolerance) return 1;
  const double n = std::ceil(std::sqrt(measure / tolerance));
  return static_cast<int>(n < 1.0 ? 1.0 : n > 64.0 ? 64.0 : n);
}

// A quadratic Bezier from (x0, y0) through control (cx, cy) to (x1, y1),
// within `tolerance`: add(x, y) receives every point after the start.
template <class Add>
void FlattenConic(double x0, double y0, double cx, double cy, double x1, double y1,
                  double tolerance, Add add) {
  // Chord error of n equal steps: |P0 - 2 P1 + P2| / (4 n^2).
  const int n = CurveSteps(std::hypot(x0 - 2.0 * cx + x1, y0 - 2.0 * cy + y1) / 4.0, tolerance);
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    add(u * u * x0 + 2 * u * t * cx + t * t * x1, u * u * y0 + 2 * u * t * cy + t * t * y1);
  }
}

// A cubic Bezier from (x0, y0) through (c1x, c1y), (c2x, c2y) to (x1, y1).
template <class Add>
void FlattenCubic(double x0, double y0, double c1x, double c1y, double c2x, double c2y, double x1,
                  double y1, double tolerance, Add add) {
  const double m = std::max(std::hypot(x0 - 2.0 * c1x + c2x, y0 - 2.0 * c1y + c2y),
                            std::hypot(c1x - 2.0 * c2x + x1, c1y - 2.0 * c2y + y1));
  // |B''| <= 6 m, chord error <= |B''| / (8 n^2).
  const int n = CurveSteps(0.75 * m, tolerance);
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    add(a * x0 + b * c1x + c * c2x + d * x1, a * y0 + b * c1y + c * c2y + d * y1);
  }
}

struct GlyphMeshVertex {
  float x, y, z;
  float nx, ny, nz;
};

template <class Point>
double ContourArea(const std::vector<Point>& c) {
  double a = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const auto& p = c[i];
    const auto& q = c[(i + 1) % c.size()];
    a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
  }
  return a / 2;
}

template <class Point>
bool InsideContour(const std::vector<Point>& c, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
    if ((c[i].y > y) != (c[j].y > y) &&
        x < (c[j].x - c[i].x) * (y - c[i].y) / (c[j].y - c[i].y) + c[i].x)
      in = !in;
  }
  return in;
}

// Appends the vertices and faces (three vertex numbers each) of one glyph,
// its origin at (penX, 0).
template <class Point>
void AddExtrudedGlyph(const std::vector<std::vector<Point>>& contours, float penX, float depth,
                      std::vector<GlyphMeshVertex>& v, std::vector<std::uint32_t>& faces) {
  if (contours.empty()) return;
  // Each hole goes to the smallest outer contour around its first point.
  std::vector<int> outerOf(contours.size(), -1);
  std::vector<double> area(contours.size());
  for (std::size_t i = 0; i < contours.size(); ++i) area[i] = ContourArea(contours[i]);
  for (std::size_t h = 0; h < contours.size(); ++h) {
    if (area[h] >= 0) continue;
    double best = 0;
    for (std::size_t o = 0; o < contours.size(); ++o) {
      if (area[o] <= 0 || !InsideContour(contours[o], contours[h][0].x, contours[h][0].y)) continue;
      if (outerOf[h] < 0 || area[o] < best) {
        outerOf[h] = static_cast<int>(o);
        best = area[o];
      }
    }
  }
  const std::size_t first = v.size();
  std::vector<std::size_t> start(contours.size());
  for (std::size_t i = 0; i < contours.size(); ++i) {
    start[i] = v.size() - first;
    for (const auto& p : contours[i]) v.push_back({p.x + penX, p.y, 0, 0, 0, 1});
  }
  const std::size_t perFace = v.size() - first;
  for (std::size_t k = 0; k < perFace; ++k) {
    GlyphMeshVertex b = v[first + k];
    b.z = -depth;
    b.nz = -1;
    v.push_back(b);
  }
  for (std::size_t o = 0; o < contours.size(); ++o) {
    if (area[o] <= 0) continue;
    std::vector<geoPoint> outline;
    for (const auto& p : contours[o]) outline.emplace_back(p.x, p.y, 0);
    std::vector<std::vector<geoPoint>> holes;
    std::vector<std::size_t> holeIds;
    for (std::size_t h = 0; h < contours.size(); ++h) {
      if (outerOf[h] != static_cast<int>(o)) continue;
      holes.emplace_back();
      for (const auto& p : contours[h]) holes.back().emplace_back(p.x, p.y, 0);
      holeIds.push_back(h);
    }
    std::vector<int> tri;
    TriangulateIndices(outline, holes, tri);
    // The triangulator's numbering back to the glyph's vertices.
    auto vertexOf = [&](int k) -> std::size_t {
      if (k < static_cast<int>(outline.size())) return start[o] + k;
      k -= static_cast<int>(outline.size());
      for (std::size_t j = 0; j < holes.size(); ++j) {
        if (k < static_cast<int>(holes[j].size())) return start[holeIds[j]] + k;
        k -= static_cast<int>(holes[j].size());
      }
      return 0;
    };
    for (std::size_t t = 0; t + 2 < tri.size(); t += 3) {
      const std::size_t a = vertexOf(tri[t]), b = vertexOf(tri[t + 1]), c = vertexOf(tri[t + 2]);
      // Counter-clockwise in (x, y): clockwise as seen from +z, in front.
      faces.insert(faces.end(),
                   {static_cast<std::uint32_t>(first + a), static_cast<std::uint32_t>(first + c),
                    static_cast<std::uint32_t>(first + b)});
      faces.insert(faces.end(), {static_cast<std::uint32_t>(first + perFace + a),
                                 static_cast<std::uint32_t>(first + perFace + b),
                                 static_cast<std::uint32_t>(first + perFace + c)});
    }
  }
  for (const auto& c : contours) {
    for (std::size_t i = 0; i < c.size(); ++i) {
      const auto& p = c[i];
      const auto& q = c[(i + 1) % c.size()];
      const float dx = q.x - p.x, dy = q.y - p.y;
      const float len = std::sqrt(dx * dx + dy * dy);
      if (!(len > 0)) continue;
      const float nx = dy / len, ny = -dx / len;
      const std::uint32_t b = static_cast<std::uint32_t>(v.size());
      v.push_back({p.x + penX, p.y, 0, nx, ny, 0});
      v.push_back({q.x + penX, q.y, 0, nx, ny, 0});
      v.push_back({p.x + penX, p.y, -depth, nx, ny, 0});
      v.push_back({q.x + penX, q.y, -depth, nx, ny, 0});
      faces.insert(faces.end(), {b, b + 1, b + 2, b + 1, b + 3, b + 2});
    }
  }
}

}  // namespace ZimGEO
