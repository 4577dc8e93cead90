/*
 * Gathers the points of the loaded scene from the zimShow calls, works out a parallel-projection
 * camera that frames them, and derives moved cameras from an existing one. Fit measures the points
 * along the view's axes and Frame turns those ranges into scale, target and eye; the named views
 * and Fit for a box end in that same path. Orbit, Pan and ZoomAbout return changed copies, so
 * nothing moves on screen until ApplyCamera passes a camera on. Scale is pixels per world unit
 * throughout.
 */
#include "tools/common/camera.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "ZimGlobals.h"

namespace view {

using dxf::Cross;
using dxf::Dot;
using dxf::Length;
using dxf::Normalized;

namespace {

void AddStored(std::vector<Vec3>& points, const float* v, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) points.push_back(ToHost(v + 3 * i));
}

Vec3 Rotate(Vec3 v, Vec3 axis, double angle) {
  // Rodrigues' rotation about a unit axis.
  double c = std::cos(angle), s = std::sin(angle);
  return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1 - c));
}

// Needs an eye apart from the target and an up that doesn't run along the view; unlike AxesOf it
// has no substitute axis.
Vec3 RightOf(const Camera& c) {
  Vec3 dir = Normalized(c.eye - c.target);
  return Normalized(Cross(c.up, dir));
}

// The view's axes: the direction towards the eye, an up square to it (any
// square one when `up` runs along the direction) and right.
struct Axes {
  Vec3 right, up, direction;
};
Axes AxesOf(Vec3 direction, Vec3 up) {
  Axes a;
  a.direction = Normalized(direction);
  Vec3 u = up - a.direction * Dot(up, a.direction);
  // The substitute must not be nearly parallel to the direction: looking straight down, z is 1, so
  // y is taken.
  if (Length(u) < 1e-9) u = std::fabs(a.direction.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  // Squares the substitute to the direction; an up that passed the test above already is.
  a.up = Normalized(u - a.direction * Dot(u, a.direction));
  a.right = Normalized(Cross(a.up, a.direction));
  return a;
}

// The camera that shows the range [lo, hi] of the three axes, with a tenth
// of the window free around it. The eye stays outside the drawing and the
// far plane behind it.
Camera Frame(const Axes& a, const double* lo, const double* hi, int width, int height) {
  Camera c;
  c.width = std::max(width, 1);
  c.height = std::max(height, 1);
  double middle[3], size[3];
  for (int k = 0; k < 3; ++k) {
    middle[k] = (lo[k] + hi[k]) / 2;
    size[k] = hi[k] - lo[k];
  }
  const double largest = std::max({size[0], size[1], size[2], 1e-9});
  // A drawing that is a point or a line along one axis still gets a scale.
  const double sx = std::max(size[0], largest * 1e-6), sy = std::max(size[1], largest * 1e-6);
  // A 200 by 100 range in an 800 by 600 window gives 0.9 * min(4, 6) = 3.6, so it covers 720 of
  // the 800 pixels.
  c.scale = std::clamp(0.9 * std::min(c.width / sx, c.height / sy), 1e-9, 1e9);
  // The upper limit keeps the far plane, twice this distance, at 1e9 or less, which fits a 32-bit
  // long.
  const double distance = std::clamp(2 * largest, 20000.0, 5e8);
  // The middle is measured along the view's axes; summing the axes weighted by it leads back to
  // world space.
  c.target = a.right * middle[0] + a.up * middle[1] + a.direction * middle[2];
  c.eye = c.target + a.direction * distance;
  c.up = a.up;
  c.nearPlane = 0;
  c.farPlane = static_cast<long>(2 * distance);
  return c;
}

struct Named {
  const char* name;
  Vec3 direction, up;
};
const double kThird = 1.0 / std::sqrt(3.0);
// The order matters: StandardView counts into this table from 1, and NamedView falls back to the
// first entry.
const Named kViews[] = {
    {"top", {0, 0, 1}, {0, 1, 0}},
    {"bottom", {0, 0, -1}, {0, 1, 0}},
    {"front", {0, -1, 0}, {0, 0, 1}},
    {"back", {0, 1, 0}, {0, 0, 1}},
    {"left", {-1, 0, 0}, {0, 0, 1}},
    {"right", {1, 0, 0}, {0, 0, 1}},
    {"iso", {kThird, -kThird, kThird}, {0, 0, 1}},
};

}  // namespace

std::vector<Vec3> ScenePoints() {
  std::vector<Vec3> points;
  for (ULONG i = 0;; ++i) {
    void* v = nullptr;
    ULONG n = zimShowGetVertexsofLine(i, v);
    if (n == 0 || v == nullptr) break;
    AddStored(points, static_cast<const float*>(v), n);
  }
  for (ULONG i = 0;; ++i) {
    void* v = nullptr;
    ULONG n = zimShowGetVertexsofMesh(i, v);
    if (n == 0 || v == nullptr) break;
    AddStored(points, static_cast<const float*>(v), n);
  }
  for (ULONG i = 0;; ++i) {
    // The result of the point call isn't used, so a pointer still null afterwards is what ends the
    // loop.
    void* v = nullptr;
    zimShowGetVertexsofPoint(i, v);
    if (v == nullptr) break;
    AddStored(points, static_cast<const float*>(v), 1);
  }
  // Screen texts have no matrix; past the last text the length is 0 too.
  for (ULONG i = 0;; ++i) {
    Vec3 corners[4];
    if (TextCorners(i, corners)) {
      points.insert(points.end(), std::begin(corners), std::end(corners));
    } else if (zimShowGetTextLength(i) <= 0) {
      break;
    }
  }
  // A single infinite coordinate would make the range in Fit infinite and leave Frame without a
  // usable middle.
  points.erase(std::remove_if(points.begin(), points.end(), [](Vec3 p) { return !dxf::Finite(p); }),
               points.end());
  return points;
}

// A text's box from its placement matrix (glyph space to stored world
// space, row vectors): the baseline runs along the first row for the
// text's measured length, one em of the font is the third row, and the
// fourth row is where the text starts. Descenders reach below the baseline
// and accents above the em.
bool TextCorners(unsigned long text, Vec3 (&corners)[4]) {
  const float* m = zimShowGetTextMatrix(text);
  if (m == nullptr) return false;
  // The rows are four floats apart, so the third starts at 8 and the fourth at 12.
  const Vec3 along = ToHost(m), up = ToHost(m + 8), start = ToHost(m + 12);
  const double em = Length(along);
  const double length = std::max<double>(zimShowGetTextLength(text), 0);
  // Dividing by the row's own length leaves only its direction: a row (10, 0, 0) and a text length
  // of 50 give (50, 0, 0). A zero row gives a box without width.
  const Vec3 run = em > 0 ? along * (length / em) : Vec3{0, 0, 0};
  const Vec3 low = start + up * -0.3, high = start + up * 1.2;
  corners[0] = low;
  corners[1] = low + run;
  corners[2] = high + run;
  corners[3] = high;
  return true;
}

Box SceneExtent() {
  Box box;
  for (Vec3 p : ScenePoints()) box.Add(p);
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

Camera Fit(const std::vector<Vec3>& points, int width, int height, Vec3 direction, Vec3 up) {
  const Axes a = AxesOf(direction, up);
  const Vec3 axes[3] = {a.right, a.up, a.direction};
  double lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    // The range starts inside out so that the first point sets both ends.
    lo[k] = std::numeric_limits<double>::max();
    hi[k] = -std::numeric_limits<double>::max();
  }
  for (Vec3 p : points) {
    for (int k = 0; k < 3; ++k) {
      const double v = Dot(axes[k], p);
      lo[k] = std::min(lo[k], v);
      hi[k] = std::max(hi[k], v);
    }
  }
  if (points.empty()) {
    // Nothing to show: the square from (-1, -1) to (1, 1) about the origin.
    for (int k = 0; k < 3; ++k) {
      lo[k] = -1;
      hi[k] = 1;
    }
  }
  return Frame(a, lo, hi, width, height);
}

Camera Fit(const Box& extent, int width, int height, Vec3 direction, Vec3 up) {
  std::vector<Vec3> corners;
  if (!extent.Empty()) {
    // Each bit of k picks low or high on one axis: k = 5 is high x, low y, high z. An oblique view
    // can have any corner outermost, so all eight go in. An empty box passes no points on and gets
    // the default square.
    for (int k = 0; k < 8; ++k) {
      corners.push_back({(k & 1) ? extent.hi.x : extent.lo.x, (k & 2) ? extent.hi.y : extent.lo.y,
                         (k & 4) ? extent.hi.z : extent.lo.z});
    }
  }
  return Fit(corners, width, height, direction, up);
}

const std::vector<std::string>& ViewNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Named& v : kViews) n.push_back(v.name);
    // "fit" has no fixed direction and so no table entry; NamedView handles it by itself.
    n.push_back("fit");
    return n;
  }();
  return names;
}

bool IsViewName(const std::string& name) {
  const std::vector<std::string>& names = ViewNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "fit" keeps the current direction and up and only reframes the scene; an unknown name gives the
// top view.
Camera NamedView(const std::string& name, int width, int height, const Camera& current) {
  Vec3 direction = kViews[0].direction, up = kViews[0].up;
  if (name == "fit") {
    direction = current.eye - current.target;
    up = current.up;
    // Written as a negated test so that a NaN length is caught as well as zero.
    if (!(Length(direction) > 0) || !dxf::Finite(direction)) direction = {0, 0, 1};
    if (!dxf::Finite(up)) up = {0, 1, 0};
  }
  for (const Named& v : kViews) {
    if (name == v.name) {
      direction = v.direction;
      up = v.up;
    }
  }
  return Fit(ScenePoints(), width, height, direction, up);
}

Camera StandardView(int view, int width, int height) {
  constexpr int kCount = sizeof kViews / sizeof kViews[0];
  // Out-of-range numbers go to the nearest end: 0 gives "top", 99 gives "iso". The blank camera is
  // never read, since only "fit" looks at it.
  return NamedView(kViews[std::clamp(view, 1, kCount) - 1].name, width, height, Camera{});
}

// Angles are in radians. Yaw turns about the world's z through the target, and a positive pitch
// moves the eye against up.
Camera Orbit(const Camera& c, double yaw, double pitch) {
  Camera o = c;
  Vec3 offset = c.eye - c.target;
  Vec3 up = c.up;
  Vec3 z{0, 0, 1};
  offset = Rotate(offset, z, yaw);
  up = Rotate(up, z, yaw);
  Vec3 dir = Normalized(offset);
  // Taken after the yaw, because the pitch must turn about the right axis as it now stands.
  Vec3 right = Normalized(Cross(up, dir));
  offset = Rotate(offset, right, pitch);
  up = Rotate(up, right, pitch);
  o.eye = c.target + offset;
  o.up = Normalized(up);
  return o;
}

// The drawing follows the drag: at scale 2, a dx of 10 moves the camera 5 units left. Eye and
// target shift together, which keeps the direction.
Camera Pan(const Camera& c, int dx, int dy) {
  Camera p = c;
  Vec3 right = RightOf(c);
  Vec3 shift = right * (-dx / c.scale) + c.up * (dy / c.scale);
  p.eye = c.eye + shift;
  p.target = c.target + shift;
  return p;
}

Vec3 WorldAt(const Camera& c, int x, int y) {
  // Pixel rows count downwards, hence the swapped sign for y. The result lies in the plane through
  // the target square to the view.
  const double fx = x - c.width / 2.0, fy = c.height / 2.0 - y;
  return c.target + RightOf(c) * (fx / c.scale) + c.up * (fy / c.scale);
}

Camera ZoomAbout(const Camera& c, double factor, int x, int y) {
  Camera z = c;
  Vec3 right = RightOf(c);
  double fx = x - c.width / 2.0, fy = c.height / 2.0 - y;
  Vec3 under = WorldAt(c, x, y);
  z.scale = c.scale * factor;
  // Solves WorldAt for the target that keeps the same point under the pixel. At 100 pixels right
  // of centre, going from scale 2 to 4 changes the offset from 50 to 25, so the target moves 25
  // right.
  Vec3 target = under - right * (fx / z.scale) - c.up * (fy / z.scale);
  z.eye = c.eye + (target - c.target);
  z.target = target;
  return z;
}

}  // namespace view
