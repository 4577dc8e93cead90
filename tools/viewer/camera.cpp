/*
 * Measures the loaded scene and computes the cameras that show it. SceneExtent and CurrentCamera
 * read from the zimShow library; Fit and StandardView build a camera from an extent, while Orbit,
 * Pan and ZoomAbout return a changed copy of the one given. Nothing reaches the screen until
 * ApplyCamera sends the result back. Throughout, scale is pixels per drawing unit, and up is a
 * unit vector square to the line of sight.
 */
#include "tools/viewer/camera.h"

#include <algorithm>
#include <cmath>

#include "ZimGlobals.h"

namespace view {

using dxf::Cross;
using dxf::Dot;
using dxf::Length;
using dxf::Normalized;

namespace {

// Stored vertices are floats in the order (x, z, y).
void AddStored(Box& box, const float* v, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) box.Add({v[3 * i], v[3 * i + 2], v[3 * i + 1]});
}

Vec3 Rotate(Vec3 v, Vec3 axis, double angle) {
  // Rodrigues' rotation about a unit axis.
  double c = std::cos(angle), s = std::sin(angle);
  return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1 - c));
}

Vec3 RightOf(const Camera& c) {
  Vec3 dir = Normalized(c.eye - c.target);
  return Normalized(Cross(c.up, dir));
}

// The upper bound stays below 2147483647, so the far plane still fits a 32-bit LONG when
// ApplyCamera casts it.
long ClampLong(double v) { return static_cast<long>(std::clamp(v, 1.0, 2.0e9)); }

}  // namespace

Box SceneExtent() {
  Box box;
  for (ULONG i = 0;; ++i) {
    void* v = nullptr;
    ULONG n = zimShowGetVertexsofLine(i, v);
    if (n == 0 || v == nullptr) break;
    AddStored(box, static_cast<const float*>(v), n);
  }
  for (ULONG i = 0;; ++i) {
    void* v = nullptr;
    ULONG n = zimShowGetVertexsofMesh(i, v);
    if (n == 0 || v == nullptr) break;
    AddStored(box, static_cast<const float*>(v), n);
  }
  for (ULONG i = 0;; ++i) {
    // No count is taken for a point, so v, reset to null on each pass, is what ends the loop.
    void* v = nullptr;
    zimShowGetVertexsofPoint(i, v);
    if (v == nullptr) break;
    AddStored(box, static_cast<const float*>(v), 1);
  }
  return box;
}

Camera CurrentCamera() {
  Camera c;
  double eye[3], target[3], up[3], axis[3];
  LONG nearPlane = 0, farPlane = 0, width = 0, height = 0;
  USHORT code = 0;
  zimShowGetCameraData(eye, target, up, axis, nearPlane, farPlane, width, height, c.scale, code);
  c.eye = {eye[0], eye[1], eye[2]};
  c.target = {target[0], target[1], target[2]};
  c.up = {up[0], up[1], up[2]};
  c.nearPlane = nearPlane;
  c.farPlane = farPlane;
  c.width = width;
  c.height = height;
  return c;
}

void ApplyCamera(const Camera& c, int interactive) {
  double eye[3] = {c.eye.x, c.eye.y, c.eye.z};
  double target[3] = {c.target.x, c.target.y, c.target.z};
  double up[3] = {c.up.x, c.up.y, c.up.z};
  double scale = c.scale;
  zimShowSetCameraData(eye, target, up, static_cast<LONG>(c.nearPlane),
                       static_cast<LONG>(c.farPlane), c.width, c.height, scale, 0);
  zimShowRefreshCamera(interactive);
}

Camera Fit(const Box& extent, int width, int height, Vec3 direction, Vec3 up) {
  Camera c;
  c.width = std::max(width, 1);
  c.height = std::max(height, 1);
  Vec3 dir = Normalized(direction);
  Vec3 u = up - dir * Dot(up, dir);
  // When up is parallel to the view direction nothing is left of it, so a world axis stands in: z,
  // or y if the view itself runs nearly along z.
  if (Length(u) < 1e-9) u = std::fabs(dir.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  u = Normalized(u - dir * Dot(u, dir));
  Vec3 right = Normalized(Cross(u, dir));
  Box box = extent;
  if (box.Empty()) {
    box.Add({-1, -1, 0});
    box.Add({1, 1, 0});
  }
  Vec3 center = box.Center();
  double ex = 0, ey = 0;
  for (int k = 0; k < 8; ++k) {
    Vec3 p{(k & 1) ? box.hi.x : box.lo.x, (k & 2) ? box.hi.y : box.lo.y,
           (k & 4) ? box.hi.z : box.lo.z};
    ex = std::max(ex, std::fabs(Dot(p - center, right)));
    ey = std::max(ey, std::fabs(Dot(p - center, u)));
  }
  double diagonal = std::max(box.Diagonal(), 1e-6);
  // A flat box seen edge on has no extent along one screen axis; this floor keeps the divisions
  // below from dividing by zero.
  ex = std::max(ex, diagonal * 1e-6);
  ey = std::max(ey, diagonal * 1e-6);
  // The tighter axis decides, with a tenth left as margin: a flat 100 by 50 box seen from above in
  // 800 by 600 pixels gives min(8, 12) * 0.9 = 7.2.
  c.scale = 0.9 * std::min(c.width / (2 * ex), c.height / (2 * ey));
  double distance = std::max(diagonal, 1.0) * 2;
  c.target = center;
  c.eye = center + dir * distance;
  c.up = u;
  c.nearPlane = 0;
  // The eye stands two diagonals from the centre and the box reaches at most half a diagonal from
  // it, so a far plane at four diagonals lies behind everything.
  c.farPlane = ClampLong(std::ceil(distance * 2));
  return c;
}

Camera StandardView(const Box& extent, int width, int height, int view) {
  struct Dir {
    Vec3 direction, up;
  };
  static const Dir kViews[6] = {
      {{0, 0, 1}, {0, 1, 0}},   // top
      {{0, 0, -1}, {0, 1, 0}},  // bottom
      {{0, -1, 0}, {0, 0, 1}},  // front
      {{0, 1, 0}, {0, 0, 1}},   // back
      {{-1, 0, 0}, {0, 0, 1}},  // left
      {{1, 0, 0}, {0, 0, 1}},   // right
  };
  const Dir& d = kViews[std::clamp(view, 1, 6) - 1];
  return Fit(extent, width, height, d.direction, d.up);
}

// Turns about the world z axis first, then about the right axis as it stands after that turn.
// Rotating up along with the offset keeps the two square, and the distance to the target does not
// change.
Camera Orbit(const Camera& c, double yaw, double pitch) {
  Camera o = c;
  Vec3 offset = c.eye - c.target;
  Vec3 up = c.up;
  Vec3 z{0, 0, 1};
  offset = Rotate(offset, z, yaw);
  up = Rotate(up, z, yaw);
  Vec3 dir = Normalized(offset);
  Vec3 right = Normalized(Cross(up, dir));
  offset = Rotate(offset, right, pitch);
  up = Rotate(up, right, pitch);
  o.eye = c.target + offset;
  o.up = Normalized(up);
  return o;
}

Camera Pan(const Camera& c, int dx, int dy) {
  Camera p = c;
  Vec3 right = RightOf(c);
  // Moves the camera against the drag, so the drawing follows the pointer; dy counts downwards on
  // screen, hence its opposite sign.
  Vec3 shift = right * (-dx / c.scale) + c.up * (dy / c.scale);
  p.eye = c.eye + shift;
  p.target = c.target + shift;
  return p;
}

Camera ZoomAbout(const Camera& c, double factor, int x, int y) {
  Camera z = c;
  Vec3 right = RightOf(c);
  double fx = x - c.width / 2.0, fy = c.height / 2.0 - y;
  // The point under the pointer must keep its pixel. With a width of 800, x = 600 and scale 2 it
  // lies 100 units right of the target; at factor 2 those 200 pixels span 50 units, so the target
  // moves 50 to the right.
  Vec3 under = c.target + right * (fx / c.scale) + c.up * (fy / c.scale);
  z.scale = c.scale * factor;
  Vec3 target = under - right * (fx / z.scale) - c.up * (fy / z.scale);
  z.eye = c.eye + (target - c.target);
  z.target = target;
  return z;
}

}  // namespace view
