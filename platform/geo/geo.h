// Polygon triangulation of the ZimGEO geometry library.
//
// A geoPolygon is an outline with any number of holes, given in 3-D. The
// polygon is projected onto the coordinate plane that its normal (Newell's
// method over the outline) is most nearly perpendicular to, and cut into
// triangles by ear clipping; holes are joined to the outline by bridges first.
//
// What the callers rely on:
// - Every point of an output triangle is one of the input points, copied with
//   its carried values a and b. No point is invented.
// - The outline and each hole may run either way round. Output triangles run
//   the same way round as the outline.
// - For a simple outline of n points with h simple holes strictly inside it
//   and apart from each other (in all N points), the result has N - 2 + 2h
//   triangles whose areas add up to the outline's area minus the holes'.
//   The triangles meet edge to edge (no point lies inside another triangle's
//   edge), and points on a straight stretch of an edge are kept.
// - The time grows about as N log N; joining the holes adds up to N per
//   hole, far less when many holes are spread over the polygon.
// - Duplicate points, zero-width spikes, holes touching the outline or each
//   other at points or along edges, and outlines touching themselves give
//   the triangles of the region that is left.
// - A hole outside the outline, or around it, is left out; so is a hole of
//   fewer than three distinct points or of zero area.
// - Nothing comes out for fewer than three distinct points, all points on a
//   line, an outline of zero area, or coordinates that are not finite (or so
//   far apart that their difference is not).
// - Anything else (self-intersecting outlines, overlapping holes, points far
//   off one plane) gives a valid, possibly partial, set of triangles made of
//   input points, never more than N - 2 + 2h of them, always in bounded time.
#pragma once

#include <vector>

namespace ZimGEO {

// A point (x, y, z) with two values a and b carried along unchanged.
struct geoPoint {
  double x = 0;
  double y = 0;
  double z = 0;
  double a = 0;
  double b = 0;

  geoPoint() = default;
  geoPoint(double x_, double y_, double z_, double a_ = 0, double b_ = 0)
      : x(x_), y(y_), z(z_), a(a_), b(b_) {}
};

class geoPolygon {
 public:
  // Appends a point to the outline, or to the current hole between StartHole
  // and EndHole.
  void AppendPoint(geoPoint p);

  // Bracket the points of one hole. StartHole while a hole is open ends that
  // hole first; EndHole without an open hole does nothing; a hole still open
  // at Triangulate counts as ended. Holes with fewer than three points are
  // ignored.
  void StartHole();
  void EndHole();

  // Replaces the content of `triangles` with the triangles of the outline
  // minus its holes, each a geoPolygon of three points and no holes.
  void Triangulate(std::vector<geoPolygon>& triangles) const;

  // Point i of the outline; a point of all zeros when i is out of range.
  geoPoint GetAt(int i) const;

  // Number of outline points.
  int GetCount() const { return static_cast<int>(outline_.size()); }
  // Number of holes (a hole counts once StartHole has been called for it).
  int GetHoleCount() const { return static_cast<int>(holes_.size()); }
  // Point i of hole h; all zeros when out of range.
  geoPoint GetHoleAt(int h, int i) const;
  int GetHoleSize(int h) const;

 private:
  std::vector<geoPoint> outline_;
  std::vector<std::vector<geoPoint>> holes_;
  bool inHole_ = false;
};

// The same triangulation in index form, without copying points: appends
// three indices per triangle to `triangles`. Point k of the outline has index
// k; point j of hole h has index outline.size() + (sizes of holes 0..h-1) + j.
void TriangulateIndices(const std::vector<geoPoint>& outline,
                        const std::vector<std::vector<geoPoint>>& holes,
                        std::vector<int>& triangles);

}  // namespace ZimGEO
