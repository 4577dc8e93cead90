// geoPolygon: the outline and hole lists, and the triangle polygons made from
// the index form of the triangulation.
#include "platform/geo/geo.h"

#include <cstddef>
#include <new>
#include <utility>

namespace ZimGEO {

void geoPolygon::AppendPoint(geoPoint p) {
  try {
    if (inHole_ && !holes_.empty()) {
      holes_.back().push_back(p);
    } else {
      outline_.push_back(p);
    }
  } catch (const std::bad_alloc&) {
    // Out of memory: the point is dropped; the polygon stays usable.
  }
}

void geoPolygon::StartHole() {
  try {
    holes_.emplace_back();
    inHole_ = true;
  } catch (const std::bad_alloc&) {
    // Without room for a new hole its points would join the previous hole,
    // which is worse than joining the outline: close any open hole instead.
    inHole_ = false;
  }
}

void geoPolygon::EndHole() { inHole_ = false; }

geoPoint geoPolygon::GetAt(int i) const {
  if (i < 0 || i >= GetCount()) return geoPoint();
  return outline_[static_cast<std::size_t>(i)];
}

int geoPolygon::GetHoleSize(int h) const {
  if (h < 0 || h >= GetHoleCount()) return 0;
  return static_cast<int>(holes_[static_cast<std::size_t>(h)].size());
}

geoPoint geoPolygon::GetHoleAt(int h, int i) const {
  if (i < 0 || i >= GetHoleSize(h)) return geoPoint();
  return holes_[static_cast<std::size_t>(h)][static_cast<std::size_t>(i)];
}

void geoPolygon::Triangulate(std::vector<geoPolygon>& triangles) const {
  // Built aside and swapped in at the end: the sequence may even hold this
  // polygon.
  std::vector<geoPolygon> result;
  try {
    std::vector<int> indices;
    TriangulateIndices(outline_, holes_, indices);
    // Index k of the index form, as a point: the outline first, then each
    // hole in turn.
    std::vector<const geoPoint*> all;
    all.reserve(outline_.size());
    for (const geoPoint& p : outline_) all.push_back(&p);
    for (const std::vector<geoPoint>& hole : holes_) {
      for (const geoPoint& p : hole) all.push_back(&p);
    }
    result.reserve(indices.size() / 3);
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
      geoPolygon tri;
      tri.outline_.reserve(3);
      for (std::size_t k = 0; k < 3; ++k) {
        tri.outline_.push_back(*all[static_cast<std::size_t>(indices[t + k])]);
      }
      result.push_back(std::move(tri));
    }
  } catch (const std::bad_alloc&) {
    // Out of memory: no triangles rather than a part of them.
    result.clear();
  }
  triangles.swap(result);
}

}  // namespace ZimGEO
