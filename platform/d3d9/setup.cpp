// Triangle, line and point setup.
#include "platform/d3d9/setup.h"

#include <algorithm>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "platform/d3d9/assembly.h"
#include "platform/d3d9/fragment.h"

namespace platform::d3d9 {

ScreenVertex ToScreen(const ClipVertex& v, const RasterState& rs) {
  const float iw = 1.0f / v.w;
  ScreenVertex s;
  s.x = rs.vpX + (1.0f + v.x * iw) * rs.vpW * 0.5f;
  s.y = rs.vpY + (1.0f - v.y * iw) * rs.vpH * 0.5f;
  s.z = rs.minZ + v.z * iw * (rs.maxZ - rs.minZ);
  s.c[0] = v.r;
  s.c[1] = v.g;
  s.c[2] = v.b;
  s.c[3] = v.a;
  s.iw = iw;
  return s;
}

namespace {

// Rounds to the nearest 1/256 pixel, ties to even (as lrint does in the
// default rounding mode), without a call into the maths library.
std::int32_t ToFixed(float v) {
#if defined(__SSE__)
  return _mm_cvtss_si32(_mm_set_ss(v * kSub));
#else
  return static_cast<std::int32_t>(std::lrint(v * kSub));
#endif
}

// The vertices in fixed point, wound so that the area is positive, the
// top-left biases of the edges and the pixels whose sample points may lie
// inside; `order` receives the vertex each one was. False when the triangle
// has no area, is culled or covers no pixel of the clip rectangle. Worked
// out in locals and stored once: the record is fresh memory.
[[gnu::always_inline]] inline bool SetupEdges(const ScreenVertex* s, const RasterState& rs,
                                              TriEdges& out, int order[3]) {
  const std::int32_t x0 = ToFixed(s[0].x), y0 = ToFixed(s[0].y);
  std::int32_t x1 = ToFixed(s[1].x), y1 = ToFixed(s[1].y);
  std::int32_t x2 = ToFixed(s[2].x), y2 = ToFixed(s[2].y);
  const std::int64_t area = static_cast<std::int64_t>(x1 - x0) * (y2 - y0) -
                            static_cast<std::int64_t>(x2 - x0) * (y1 - y0);
  if (area == 0) return false;
  if (rs.cull == CullMode::CounterClockwise && area < 0) return false;
  if (rs.cull == CullMode::Clockwise && area > 0) return false;
  order[0] = 0;
  order[1] = area < 0 ? 2 : 1;
  order[2] = area < 0 ? 1 : 2;
  if (area < 0) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  auto topLeft = [](std::int32_t dx, std::int32_t dy) { return dy < 0 || (dy == 0 && dx > 0); };
  const std::uint32_t bias = (topLeft(x1 - x0, y1 - y0) ? 1u : 0u) |
                             (topLeft(x2 - x1, y2 - y1) ? 2u : 0u) |
                             (topLeft(x0 - x2, y0 - y2) ? 4u : 0u);
  // The bounding box, widened by the largest multisample offset (8/16
  // pixel) and limited to the clip rectangle; the spans decide exactly.
  const std::int32_t off = rs.multisample ? kSub / 2 : 0;
  const int colMin =
      std::max(rs.clipX0, static_cast<int>(-FloorDiv(off - std::min({x0, x1, x2}), kSub)));
  const int colMax =
      std::min(rs.clipX1 - 1, static_cast<int>(FloorDiv(std::max({x0, x1, x2}) + off, kSub)));
  const int rowMin =
      std::max(rs.clipY0, static_cast<int>(-FloorDiv(off - std::min({y0, y1, y2}), kSub)));
  const int rowMax =
      std::min(rs.clipY1 - 1, static_cast<int>(FloorDiv(std::max({y0, y1, y2}) + off, kSub)));
  if (colMin > colMax || rowMin > rowMax) return false;
  out.x[0] = x0, out.x[1] = x1, out.x[2] = x2;
  out.y[0] = y0, out.y[1] = y1, out.y[2] = y2;
  out.bias = bias;
  out.rowMin = rowMin, out.rowMax = rowMax, out.colMin = colMin, out.colMax = colMax;
  return true;
}

// Planes of attributes over a triangle, in pixel units relative to its
// vertex 0.
class Planes {
 public:
  explicit Planes(const TriEdges& e)
      : x0_(e.x[0] / double(kSub)),
        y0_(e.y[0] / double(kSub)),
        x1_(e.x[1] / double(kSub) - x0_),
        y1_(e.y[1] / double(kSub) - y0_),
        x2_(e.x[2] / double(kSub) - x0_),
        y2_(e.y[2] / double(kSub) - y0_),
        det_(x1_ * y2_ - x2_ * y1_) {}

  // The gradients of the attribute with values a0, a1, a2 at the vertices.
  void Of(double a0, double a1, double a2, double& ddx, double& ddy) const {
    const double d1 = a1 - a0, d2 = a2 - a0;
    ddx = (d1 * y2_ - d2 * y1_) / det_;
    ddy = (x1_ * d2 - x2_ * d1) / det_;
  }

 private:
  double x0_, y0_, x1_, y1_, x2_, y2_, det_;
};

// Colour planes of a triangle whose vertices differ in colour; under
// perspective (w differing between the vertices) planes of colour / w,
// divided per pixel by the plane of 1 / w.
void SetupColorPlanes(const ScreenVertex* const v[3], const Planes& p, Tri& t) {
  const float* c0 = v[0]->c;
  const float* c1 = v[1]->c;
  const float* c2 = v[2]->c;
  const double w0 = v[0]->iw, w1 = v[1]->iw, w2 = v[2]->iw;
  t.flat = false;
  t.perspective = !(w0 == w1 && w0 == w2);
  if (!t.perspective) {
    for (int k = 0; k < 4; ++k) {
      double ddx, ddy;
      p.Of(c0[k], c1[k], c2[k], ddx, ddy);
      t.c0[k] = c0[k];
      t.dcdx[k] = static_cast<float>(ddx);
      t.dcdy[k] = static_cast<float>(ddy);
    }
    return;
  }
  t.iw0 = w0;
  p.Of(w0, w1, w2, t.diwdx, t.diwdy);
  for (int k = 0; k < 4; ++k) {
    double ddx, ddy;
    p.Of(c0[k] * w0, c1[k] * w1, c2[k] * w2, ddx, ddy);
    t.c0[k] = static_cast<float>(c0[k] * w0);
    t.dcdx[k] = static_cast<float>(ddx);
    t.dcdy[k] = static_cast<float>(ddy);
  }
}

}  // namespace

bool SetupTriangle(const ScreenVertex* s, const RasterState& rs, bool flatColorFromFirst, Tri& t) {
  // The planes are worked out from the edges in registers: read back from
  // the fresh record they would wait for its memory.
  TriEdges e;
  int order[3];
  if (!SetupEdges(s, rs, e, order)) return false;
  t.e = e;
  const ScreenVertex* const v[3] = {&s[order[0]], &s[order[1]], &s[order[2]]};
  const Planes planes(e);
  planes.Of(v[0]->z, v[1]->z, v[2]->z, t.dzdx, t.dzdy);
  t.z0 = v[0]->z + rs.depthBias + rs.slopeBias * std::max(std::fabs(t.dzdx), std::fabs(t.dzdy));
  const float* c0 = v[0]->c;
  if (flatColorFromFirst) {
    t.flat = true;
    t.color = PackColor(s[0].c);
  } else if (std::equal(c0, c0 + 4, v[1]->c) && std::equal(c0, c0 + 4, v[2]->c)) {
    t.flat = true;
    t.color = PackColor(c0);
  } else {
    SetupColorPlanes(v, planes, t);
  }
  return true;
}

namespace {

// Whether a point lies inside the diamond |x - px| + |y - py| < 1/2 of the
// pixel nearest to it.
bool InDiamond(float x, float y) {
  const double ex = x - static_cast<double>(RoundHalfUp(x));
  const double ey = y - static_cast<double>(RoundHalfUp(y));
  return std::fabs(ex) + std::fabs(ey) < 0.5;
}

// The pixels along the major axis of a one-pixel line, by the diamond-exit
// rule: a pixel is drawn when the segment passes through its diamond and
// does not end inside it. Along the major axis a line meets the diamond of a
// column (or row) before its centre when it starts before that centre or
// inside the diamond, and leaves it when it ends past the centre outside the
// diamond. The last-pixel rule adds the pixel where the line ends. `from`
// and `to` are the major coordinates of the ends, `a` and `b` the ends.
// False when no pixel is drawn.
bool MajorRange(float from, float to, const ScreenVertex& a, const ScreenVertex& b, bool lastPixel,
                int* first, int* last) {
  const int dir = to > from ? 1 : -1;
  const int c0 = RoundHalfUp(from), c1 = RoundHalfUp(to);
  const bool beforeCentre = dir > 0 ? from < c0 : from > c0;
  *first = beforeCentre || InDiamond(a.x, a.y) ? c0 : c0 + dir;
  if (lastPixel) {
    *last = c1;
    // A line that meets no diamond still gets its last pixel.
    if ((*last - *first) * dir < 0) *first = c1;
    return true;
  }
  const bool pastCentre = dir > 0 ? to > c1 : to < c1;
  *last = pastCentre && !InDiamond(b.x, b.y) ? c1 : c1 - dir;
  return (*last - *first) * dir >= 0;
}

}  // namespace

bool SetupLine(const ScreenVertex& a, const ScreenVertex& b, const RasterState& rs,
               bool flatFromFirst, Line& l) {
  l.x0 = a.x;
  l.y0 = a.y;
  l.x1 = b.x;
  l.y1 = b.y;
  l.z0 = a.z + rs.depthBias;
  l.z1 = b.z + rs.depthBias;
  std::copy(a.c, a.c + 4, l.c0);
  std::copy(b.c, b.c + 4, l.c1);
  l.iw0 = a.iw;
  l.iw1 = b.iw;
  l.flat = flatFromFirst || std::equal(a.c, a.c + 4, b.c);
  l.color = PackColor(a.c);
  const float dx = b.x - a.x, dy = b.y - a.y;
  l.xMajor = std::fabs(dx) >= std::fabs(dy);
  if (dx == 0 && dy == 0) return false;
  int first, last;
  if (!MajorRange(l.xMajor ? a.x : a.y, l.xMajor ? b.x : b.y, a, b, rs.lastPixel, &first, &last))
    return false;
  int lo = std::min(first, last), hi = std::max(first, last);
  if (l.xMajor) {
    lo = std::max(lo, rs.clipX0);
    hi = std::min(hi, rs.clipX1 - 1);
  } else {
    lo = std::max(lo, rs.clipY0);
    hi = std::min(hi, rs.clipY1 - 1);
  }
  if (lo > hi) return false;
  l.lo = lo;
  l.hi = hi;
  const float ymin = std::min(a.y, b.y), ymax = std::max(a.y, b.y);
  l.rowMin = std::max(rs.clipY0, RoundHalfUp(ymin) - 1);
  l.rowMax = std::min(rs.clipY1 - 1, RoundHalfUp(ymax) + 1);
  if (l.rowMin > l.rowMax) return false;
  // Along the minor axis a pixel lies at most one step beyond the ends.
  if (l.xMajor) {
    l.colMin = lo;
    l.colMax = hi;
  } else {
    const float xmin = std::min(a.x, b.x), xmax = std::max(a.x, b.x);
    l.colMin = std::max(rs.clipX0, RoundHalfUp(xmin) - 1);
    l.colMax = std::min(rs.clipX1 - 1, RoundHalfUp(xmax) + 1);
    l.rowMin = std::max(l.rowMin, lo);
    l.rowMax = std::min(l.rowMax, hi);
  }
  return l.colMin <= l.colMax && l.rowMin <= l.rowMax;
}

namespace {

// Vertex i of a draw on screen; it must have w > 0.
ScreenVertex OnScreen(const SetupInput& s, std::uint32_t i) {
  return s.screen != nullptr ? s.screen[i] : ToScreen(s.v[i], s.rs);
}

// Sets up a record in place at the end of `out`, keeping it if `setup`
// succeeds.
template <typename Rec, typename Fn>
void Emit(RecordVector<Rec>& out, const DrawState* state, Fn&& setup) {
  Rec& r = out.emplace_back();
  r.state = state;
  if (!setup(r)) out.pop_back();
}

}  // namespace

bool SetupFlatTriangle(const ScreenVertex* s, const RasterState& rs, FlatTri& t) {
  int order[3];
  if (!SetupEdges(s, rs, t.e, order)) return false;
  t.color = PackColor(s[0].c);
  return true;
}

namespace {

// Whether the triangles of a primitive keep compact records: without a
// depth test, one whose vertices share a colour draws the same pixels from
// its edges and that colour alone.
bool Compact(const SetupInput& s) { return !s.dc.state->fragment.depth; }

bool SameColor(const ScreenVertex* v) {
  return std::equal(v[0].c, v[0].c + 4, v[1].c) && std::equal(v[0].c, v[0].c + 4, v[2].c);
}

// A triangle of screen vertices, in a compact record when `compact` (its
// colour is that of the first vertex), else in a full one.
void EmitTriangle(const ScreenVertex* sv, const RasterState& rs, const DrawState* state,
                  bool compact, bool flatColorFromFirst, TriRecords out) {
  if (compact) {
    // Set up in place, as a full record: a record set up on the stack and
    // then copied is read back with wide loads from the narrow stores that
    // just wrote it, and waits for them (a stall per triangle).
    Emit(out.flat, state, [&](FlatTri& t) { return SetupFlatTriangle(sv, rs, t); });
  } else {
    Emit(out.full, state, [&](Tri& t) { return SetupTriangle(sv, rs, flatColorFromFirst, t); });
  }
}

}  // namespace

void EmitTriangles(const SetupInput& s, std::size_t p, TriRecords out) {
  std::uint32_t iv[3];
  PrimitiveVertices(s.dc, p, iv);
  const std::uint32_t i0 = iv[0], i1 = iv[1], i2 = iv[2];
  const std::uint16_t o0 = s.oc[i0], o1 = s.oc[i1], o2 = s.oc[i2];
  if ((o0 | o1 | o2) & kOutBad) return;
  if (o0 & o1 & o2 & kRejectMask) return;
  if (!((o0 | o1 | o2) & kNeedsClip)) {
    const ScreenVertex sv[3] = {OnScreen(s, i0), OnScreen(s, i1), OnScreen(s, i2)};
    const bool compact = Compact(s) && (s.rs.flatShade || SameColor(sv));
    EmitTriangle(sv, s.rs, s.dc.state, compact, s.rs.flatShade, out);
    return;
  }
  ClipVertex poly[10] = {s.v[i0], s.v[i1], s.v[i2]};
  ClipVertex scratch[10];
  const int n = ClipPolygon(poly, 3, (o0 | o1 | o2) & kNeedsClip, s.gx, s.gy, scratch);
  if (n < 3) return;
  ScreenVertex sv[10];
  for (int i = 0; i < n; ++i) sv[i] = ToScreen(poly[i], s.rs);
  if (s.rs.flatShade) {
    // The colour of the first vertex of the unclipped triangle.
    const ScreenVertex first = ToScreen(s.v[i0], s.rs);
    for (int i = 0; i < n; ++i) std::copy(first.c, first.c + 4, sv[i].c);
  }
  // The pieces of one primitive keep records of one kind; colours
  // interpolated along clipped edges are compared only in full records.
  const bool compact = Compact(s) && s.rs.flatShade;
  for (int i = 1; i + 1 < n; ++i) {
    const ScreenVertex fan[3] = {sv[0], sv[i], sv[i + 1]};
    EmitTriangle(fan, s.rs, s.dc.state, compact, false, out);
  }
}

void EmitPoint(const SetupInput& s, std::size_t p, TriRecords out) {
  std::uint32_t iv[3];
  PrimitiveVertices(s.dc, p, iv);
  const std::uint32_t i0 = iv[0];
  if (s.oc[i0] & (kOutBad | 0x3F | kOutW)) return;
  ScreenVertex c = ToScreen(s.v[i0], s.rs);
  const float h = std::clamp(s.rs.pointSize, 0.0f, 8192.0f) * 0.5f;
  if (!(h > 0.0f)) return;
  ScreenVertex q[4] = {c, c, c, c};
  q[0].x = c.x - h, q[0].y = c.y - h;
  q[1].x = c.x + h, q[1].y = c.y - h;
  q[2].x = c.x + h, q[2].y = c.y + h;
  q[3].x = c.x - h, q[3].y = c.y + h;
  RasterState rs = s.rs;
  rs.cull = CullMode::None;
  rs.slopeBias = 0;
  const ScreenVertex a[3] = {q[0], q[1], q[2]}, b[3] = {q[0], q[2], q[3]};
  EmitTriangle(a, rs, s.dc.state, Compact(s), true, out);
  EmitTriangle(b, rs, s.dc.state, Compact(s), true, out);
}

void EmitLine(const SetupInput& s, std::size_t p, RecordVector<Line>& out) {
  std::uint32_t iv[3];
  PrimitiveVertices(s.dc, p, iv);
  const std::uint32_t i0 = iv[0], i1 = iv[1];
  const std::uint16_t o0 = s.oc[i0], o1 = s.oc[i1];
  if ((o0 | o1) & kOutBad) return;
  if (o0 & o1 & kRejectMask) return;
  ClipVertex a = s.v[i0], b = s.v[i1];
  if ((o0 | o1) & kNeedsClip) {
    if (!ClipLine(a, b, (o0 | o1) & kNeedsClip, s.gx, s.gy)) return;
  }
  const bool clipped = (o0 | o1) & kNeedsClip;
  ScreenVertex sa = clipped ? ToScreen(a, s.rs) : OnScreen(s, i0);
  ScreenVertex sb = clipped ? ToScreen(b, s.rs) : OnScreen(s, i1);
  if (s.rs.flatShade) {
    const ScreenVertex first = ToScreen(s.v[i0], s.rs);
    std::copy(first.c, first.c + 4, sa.c);
    std::copy(first.c, first.c + 4, sb.c);
  }
  Emit(out, s.dc.state, [&](Line& l) { return SetupLine(sa, sb, s.rs, s.rs.flatShade, l); });
}

}  // namespace platform::d3d9
