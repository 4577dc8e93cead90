// Primitive assembly, outcodes and clipping in homogeneous space.
#include "platform/d3d9/assembly.h"

#include <algorithm>
#include <cmath>

namespace platform::d3d9 {

namespace {

// Screen coordinates stay within this many pixels outside the viewport, so
// that 24.8 fixed-point vertices and their edge products fit in 64 bits.
constexpr float kGuardPixels = 16384.0f;
// The smallest w that counts as inside: Outcode flags anything below it and the last clip plane
// cuts there, so zero and negative w are both outside.
constexpr float kMinW = 1e-30f;

}  // namespace

// Clip space spans two units of w across the viewport, so one pixel is 2 / size units. A width of
// 1024 gives 1 + 32768 / 1024 = 33, and x = 33w lies 16384 pixels past the edge. The floor of 1
// keeps an empty viewport from dividing by zero.
float GuardFactor(const RasterState& rs, bool horizontal) {
  const float size = std::max(horizontal ? rs.vpW : rs.vpH, 1.0f);
  return 1.0f + 2.0f * kGuardPixels / size;
}

std::uint16_t Outcode(const ClipVertex& v, float gx, float gy) {
  // NaN fails every comparison below and would pass as inside. kOutBad is in neither kNeedsClip
  // nor kRejectMask, so callers have to test it separately.
  if (!(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w)))
    return kOutBad;
  std::uint16_t c = 0;
  if (v.x < -v.w) c |= kOutLeft;
  if (v.x > v.w) c |= kOutRight;
  if (v.y > v.w) c |= kOutTop;
  if (v.y < -v.w) c |= kOutBottom;
  if (v.z < 0) c |= kOutNear;
  if (v.z > v.w) c |= kOutFar;
  if (v.x < -gx * v.w) c |= kOutGuardLeft;
  if (v.x > gx * v.w) c |= kOutGuardRight;
  if (v.y > gy * v.w) c |= kOutGuardTop;
  if (v.y < -gy * v.w) c |= kOutGuardBottom;
  if (v.w < kMinW) c |= kOutW;
  return c;
}

namespace {

// Signed distance of a vertex to clip plane p (inside >= 0).
float PlaneDist(const ClipVertex& v, int p, float gx, float gy) {
  // The case numbers are the indices of kPlaneBits in both clip functions; reorder them together.
  // Bottom (4) comes before top (5), unlike the outcode bits.
  switch (p) {
    case 0:
      return v.z;
    case 1:
      return v.w - v.z;
    case 2:
      return v.x + gx * v.w;
    case 3:
      return gx * v.w - v.x;
    case 4:
      return v.y + gy * v.w;
    case 5:
      return gy * v.w - v.y;
    default:
      return v.w - kMinW;
  }
}

bool Before(const ClipVertex& a, const ClipVertex& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  if (a.z != b.z) return a.z < b.z;
  return a.w < b.w;
}

// The point where edge a-b meets plane p. It is interpolated in double
// precision from the endpoint nearer to the plane (ties broken by a fixed
// order), so that huge coordinates lose little precision and two primitives
// sharing the edge get the same point; the coordinate the plane fixes is set
// exactly.
ClipVertex Intersect(const ClipVertex& a, const ClipVertex& b, int p, float gx, float gy) {
  const double da = PlaneDist(a, p, gx, gy), db = PlaneDist(b, p, gx, gy);
  const bool fromA =
      std::fabs(da) < std::fabs(db) || (std::fabs(da) == std::fabs(db) && Before(a, b));
  const ClipVertex& n = fromA ? a : b;
  const ClipVertex& f = fromA ? b : a;
  const double dn = fromA ? da : db, df = fromA ? db : da;
  // The endpoints must lie on opposite sides, which keeps the divisor nonzero. Distances 1 and -3
  // give t = 1 / (1 + 3) = 0.25, measured from the nearer end, so t never exceeds one half.
  const double t = dn / (dn - df);
  auto lerp = [t](float u, float v) {
    return static_cast<float>(static_cast<double>(u) + (static_cast<double>(v) - u) * t);
  };
  ClipVertex r;
  r.x = lerp(n.x, f.x);
  r.y = lerp(n.y, f.y);
  r.z = lerp(n.z, f.z);
  r.w = lerp(n.w, f.w);
  r.r = lerp(n.r, f.r);
  r.g = lerp(n.g, f.g);
  r.b = lerp(n.b, f.b);
  r.a = lerp(n.a, f.a);
  switch (p) {
    case 0:
      r.z = 0;
      break;
    case 1:
      r.z = r.w;
      break;
    case 2:
      r.x = -gx * r.w;
      break;
    case 3:
      r.x = gx * r.w;
      break;
    case 4:
      r.y = -gy * r.w;
      break;
    case 5:
      r.y = gy * r.w;
      break;
    default:
      r.w = std::max(r.w, kMinW);
      break;
  }
  return r;
}

}  // namespace

// Points fill only v[0] and lines v[0] and v[1], but v needs room for three because the default
// case writes them all.
void PrimitiveVertices(const DrawCall& dc, std::size_t p, std::uint32_t* v) {
  auto vertex = [&](std::size_t k) -> std::uint32_t {
    if (dc.indices == nullptr) return static_cast<std::uint32_t>(k);
    const std::size_t i = dc.firstIndex + k;
    const std::int64_t index = dc.index32 ? static_cast<const std::uint32_t*>(dc.indices)[i]
                                          : static_cast<const std::uint16_t*>(dc.indices)[i];
    return static_cast<std::uint32_t>(index + dc.indexOffset);
  };
  switch (dc.type) {
    case D3DPT_POINTLIST:
      v[0] = vertex(p);
      break;
    case D3DPT_LINELIST:
      v[0] = vertex(2 * p);
      v[1] = vertex(2 * p + 1);
      break;
    case D3DPT_LINESTRIP:
      v[0] = vertex(p);
      v[1] = vertex(p + 1);
      break;
    case D3DPT_TRIANGLELIST:
      v[0] = vertex(3 * p);
      v[1] = vertex(3 * p + 1);
      v[2] = vertex(3 * p + 2);
      break;
    case D3DPT_TRIANGLESTRIP:
      v[0] = vertex(p);
      // Triangle 0 is 0, 1, 2 and triangle 1 is 1, 3, 2: only the last two swap, so vertex p stays
      // first.
      v[1] = vertex(p % 2 == 0 ? p + 1 : p + 2);
      v[2] = vertex(p % 2 == 0 ? p + 2 : p + 1);
      break;
    case D3DPT_TRIANGLEFAN:
      // Triangle 0 is 1, 2, 0, a rotation of 0, 1, 2 that keeps the winding while putting the
      // second vertex first.
      v[0] = vertex(p + 1);
      v[1] = vertex(p + 2);
      v[2] = vertex(0);
      break;
    default:
      v[0] = v[1] = v[2] = 0;
      break;
  }
}

// Each pass cuts a convex polygon by one plane and adds at most one vertex, hence the room for 3 +
// 7. Planes not flagged are not tested, so `planes` must include every plane that some vertex is
// outside.
int ClipPolygon(ClipVertex* poly, int n, std::uint16_t planes, float gx, float gy,
                ClipVertex* scratch) {
  static const std::uint16_t kPlaneBits[7] = {
      kOutNear, kOutFar, kOutGuardLeft, kOutGuardRight, kOutGuardBottom, kOutGuardTop, kOutW};
  ClipVertex* in = poly;
  ClipVertex* out = scratch;
  for (int p = 0; p < 7 && n > 0; ++p) {
    if (!(planes & kPlaneBits[p])) continue;
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const ClipVertex& a = in[i];
      const ClipVertex& b = in[(i + 1) % n];
      const float da = PlaneDist(a, p, gx, gy), db = PlaneDist(b, p, gx, gy);
      // A vertex on the plane counts as inside. With only B outside, triangle A, B, C becomes A,
      // the cut on A-B, the cut on B-C, C.
      if (da >= 0) out[m++] = a;
      if ((da >= 0) != (db >= 0)) out[m++] = Intersect(a, b, p, gx, gy);
    }
    n = m;
    std::swap(in, out);
  }
  // After an odd number of passes the result lies in scratch and has to be copied back.
  if (in != poly)
    for (int i = 0; i < n; ++i) poly[i] = in[i];
  return n;
}

// Ends are cut in place, so later planes test the shortened segment, and a and b may already have
// changed when this returns false.
bool ClipLine(ClipVertex& a, ClipVertex& b, std::uint16_t planes, float gx, float gy) {
  static const std::uint16_t kPlaneBits[7] = {
      kOutNear, kOutFar, kOutGuardLeft, kOutGuardRight, kOutGuardBottom, kOutGuardTop, kOutW};
  for (int p = 0; p < 7; ++p) {
    if (!(planes & kPlaneBits[p])) continue;
    const float da = PlaneDist(a, p, gx, gy), db = PlaneDist(b, p, gx, gy);
    if (da < 0 && db < 0) return false;
    if (da < 0)
      a = Intersect(a, b, p, gx, gy);
    else if (db < 0)
      b = Intersect(a, b, p, gx, gy);
  }
  return true;
}

}  // namespace platform::d3d9
