// Vector arithmetic, affine transforms and the DXF object coordinate system.
#pragma once

#include <cmath>

#include "tools/dxf/drawing.h"

namespace dxf {

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalized(Vec3 a) {
  double l = Length(a);
  return l > 0 ? a * (1 / l) : Vec3{0, 0, 1};
}
inline bool Finite(Vec3 a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// p' = x * p.x + y * p.y + z * p.z + t: the columns of the linear part and the
// translation.
struct Affine {
  Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, t{0, 0, 0};

  Vec3 Apply(Vec3 p) const { return x * p.x + y * p.y + z * p.z + t; }
  Vec3 ApplyLinear(Vec3 v) const { return x * v.x + y * v.y + z * v.z; }
  // this after other: (this * other)(p) = this(other(p)).
  Affine operator*(const Affine& o) const {
    return {ApplyLinear(o.x), ApplyLinear(o.y), ApplyLinear(o.z), Apply(o.t)};
  }
  static Affine Translation(Vec3 v) {
    Affine a;
    a.t = v;
    return a;
  }
  static Affine Scaling(Vec3 s) {
    Affine a;
    a.x = {s.x, 0, 0};
    a.y = {0, s.y, 0};
    a.z = {0, 0, s.z};
    return a;
  }
  static Affine RotationZ(double angle) {
    Affine a;
    double c = std::cos(angle), s = std::sin(angle);
    a.x = {c, s, 0};
    a.y = {-s, c, 0};
    return a;
  }
  // The determinant's sign: a mirroring transform turns arcs around.
  double Determinant() const { return Dot(x, Cross(y, z)); }
};

// The object coordinate system of a plane, by the arbitrary axis rule: its x
// axis is world y (or z) crossed with the normal, whichever is not too close.
inline Affine OcsToWorld(const Plane& plane) {
  Vec3 n = Normalized(plane.normal);
  Vec3 ax = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ? Cross(Vec3{0, 1, 0}, n)
                                                                     : Cross(Vec3{0, 0, 1}, n);
  ax = Normalized(ax);
  Vec3 ay = Normalized(Cross(n, ax));
  return Affine{ax, ay, n, {0, 0, 0}};
}

inline bool IsWorldPlane(const Plane& plane) {
  return plane.normal.x == 0 && plane.normal.y == 0 && plane.normal.z > 0;
}

// Axis-aligned bounds.
struct Box {
  Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
  bool Empty() const { return !(lo.x <= hi.x); }
  void Add(Vec3 p) {
    if (!Finite(p)) return;
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
  }
  void Merge(const Box& b) {
    if (!b.Empty()) {
      Add(b.lo);
      Add(b.hi);
    }
  }
  Vec3 Center() const { return (lo + hi) * 0.5; }
  double Diagonal() const { return Empty() ? 0 : Length(hi - lo); }
};

}  // namespace dxf
