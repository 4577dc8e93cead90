// Tile rasterization: the spans of triangles per row (and per sample on
// multisampled targets), the pixels of lines, and clears, each limited to
// one tile, with the fragment operations on what they cover.
#include "platform/d3d9/rast.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d9/drawcall.h"

namespace platform::d3d9 {

namespace {

// The edge functions of a triangle along the rows of one sample offset
// (ox, oy) in 1/256 pixel: E_i(px) = A_i px + B_i, bias included, and a
// sample inside when all three are positive. Exact integers, so stepping
// from row to row gives the values evaluating each row would.
class EdgeRows {
 public:
  EdgeRows(const TriEdges& t, int py, int ox, int oy) : t_(t) {
    const std::int64_t PY = static_cast<std::int64_t>(py) * kSub + oy;
    for (int i = 0; i < 3; ++i) {
      const int j = i == 2 ? 0 : i + 1;
      const std::int64_t dx = t.x[j] - t.x[i], dy = t.y[j] - t.y[i];
      A_[i] = -dy * kSub;
      B_[i] = dx * (PY - t.y[i]) - dy * (ox - t.x[i]) + ((t.bias >> i) & 1);
      step_[i] = dx * kSub;
    }
  }

  // On to the next row.
  void Next() {
    for (int i = 0; i < 3; ++i) B_[i] += step_[i];
  }

  // The pixels of the row covered: [*lo, *hi].
  bool Span(int* lo, int* hi) const {
    if (t_.colMax - t_.colMin < 16) {
      // Narrow triangles: stepping the edge functions is cheaper than
      // dividing. The covered pixels of a row are contiguous.
      std::int64_t e0 = A_[0] * t_.colMin + B_[0], e1 = A_[1] * t_.colMin + B_[1],
                   e2 = A_[2] * t_.colMin + B_[2];
      int first = t_.colMax + 1, last = t_.colMin - 1;
      for (int px = t_.colMin; px <= t_.colMax; ++px) {
        if ((e0 > 0) & (e1 > 0) & (e2 > 0)) {
          first = std::min(first, px);
          last = px;
        }
        e0 += A_[0];
        e1 += A_[1];
        e2 += A_[2];
      }
      if (first > last) return false;
      *lo = first;
      *hi = last;
      return true;
    }
    std::int64_t a = t_.colMin, b = t_.colMax;
    for (int i = 0; i < 3; ++i) {
      if (A_[i] > 0) {
        a = std::max(a, FloorDiv(-B_[i], A_[i]) + 1);
      } else if (A_[i] < 0) {
        // A px + B > 0  <=>  px < B / -A
        b = std::min(b, -FloorDiv(-B_[i], -A_[i]) - 1);
      } else if (B_[i] <= 0) {
        return false;
      }
      if (a > b) return false;
    }
    *lo = static_cast<int>(a);
    *hi = static_cast<int>(b);
    return true;
  }

 private:
  const TriEdges& t_;
  std::int64_t A_[3], B_[3], step_[3];
};

// Pixels px of row py with sample offset (ox, oy) in 1/256 pixel covered by
// the triangle: [*lo, *hi].
bool Span(const TriEdges& t, int py, int ox, int oy, int* lo, int* hi) {
  return EdgeRows(t, py, ox, oy).Span(lo, hi);
}

// The reference point of a triangle's planes: its vertex 0, in pixels.
double OriginX(const Tri& t) { return t.e.x[0] / double(kSub); }
double OriginY(const Tri& t) { return t.e.y[0] / double(kSub); }

// The colours of one row of a triangle. They are evaluated in double
// precision at the start of each span and stepped in single precision from
// there, so that steep planes far from the origin keep their accuracy. The
// span is the triangle's whole row, whichever tile is drawn, so the
// colours do not depend on the tiles.
class RowColors {
 public:
  RowColors(const Tri& t, double dy) : t_(t), ox_(OriginX(t)), dy_(dy) {}

  void Start(int lo) {
    if (t_.flat) return;
    base_ = lo;
    for (int k = 0; k < 4; ++k)
      start_[k] = static_cast<float>(t_.c0[k] + t_.dcdy[k] * dy_ + t_.dcdx[k] * (lo - ox_));
    if (t_.perspective) iwStart_ = t_.iw0 + t_.diwdy * dy_ + t_.diwdx * (lo - ox_);
  }

  std::uint32_t At(int px) const {
    if (t_.flat) return t_.color;
    float c[4];
    const float d = static_cast<float>(px - base_);
    for (int k = 0; k < 4; ++k) c[k] = start_[k] + t_.dcdx[k] * d;
    if (t_.perspective) {
      const double q = iwStart_ + t_.diwdx * (px - base_);
      const float inv = q > 0 ? static_cast<float>(1.0 / q) : 0.0f;
      for (float& v : c) v *= inv;
    }
    return PackColor(c);
  }

 private:
  const Tri& t_;
  double ox_, dy_;
  float start_[4] = {0, 0, 0, 0};
  double iwStart_ = 1;
  int base_ = 0;
};

// Row py of a triangle within the tile, coverage at the pixel centres: the
// pixels [lo, hi] of the row.
void TriRow(const Tri& t, const Target& tg, const TileRect& r, int py, int lo, int hi) {
  const FragmentState& f = t.state->fragment;
  const double dy = py - OriginY(t);
  RowColors colors(t, dy);
  colors.Start(lo);
  const float zs = static_cast<float>(t.z0 + t.dzdy * dy + t.dzdx * (lo - OriginX(t)));
  const float dzdx = static_cast<float>(t.dzdx);
  const int S = tg.samples;
  const std::size_t rowBase = static_cast<std::size_t>(py) * tg.width;
  for (int px = std::max(lo, r.x0), x1 = std::min(hi, r.x1 - 1); px <= x1; ++px) {
    const std::uint32_t z = QuantDepth(zs + dzdx * static_cast<float>(px - lo));
    const std::uint32_t c = colors.At(px);
    for (int s = 0; s < S; ++s) Fragment(f, tg, (rowBase + px) * S + s, z, c);
  }
}

// Row py of a triangle within the tile, coverage per sample.
void TriRowSamples(const Tri& t, const Target& tg, const TileRect& r, int py,
                   const int (*offs)[2]) {
  const FragmentState& f = t.state->fragment;
  const int S = tg.samples;
  const std::size_t rowBase = static_cast<std::size_t>(py) * tg.width;
  const double dy = py - OriginY(t);
  const double zRow = t.z0 + t.dzdy * dy;
  RowColors colors(t, dy);
  for (int s = 0; s < S; ++s) {
    const int ox = offs[s][0] * (kSub / 16), oy = offs[s][1] * (kSub / 16);
    int lo, hi;
    if (!Span(t.e, py, ox, oy, &lo, &hi)) continue;
    colors.Start(lo);
    const double zs =
        zRow + t.dzdx * (lo - OriginX(t) + ox / double(kSub)) + t.dzdy * (oy / double(kSub));
    for (int px = std::max(lo, r.x0), x1 = std::min(hi, r.x1 - 1); px <= x1; ++px)
      Fragment(f, tg, (rowBase + px) * S + s, QuantDepth(zs + t.dzdx * (px - lo)), colors.At(px));
  }
}

// The colour of a line at parameter t along it.
std::uint32_t LineColor(const Line& l, float t) {
  if (l.flat) return l.color;
  float tc = t;
  if (l.iw0 != l.iw1) {
    const float q = (1 - t) * l.iw0 + t * l.iw1;
    if (q > 0) tc = t * l.iw1 / q;
  }
  float cc[4];
  for (int k = 0; k < 4; ++k) cc[k] = l.c0[k] + (l.c1[k] - l.c0[k]) * tc;
  return PackColor(cc);
}

// The columns of an x-major line whose rows can fall into [row0, row1],
// with one column of slack. A nearly level line reaches those rows only far
// outside its own columns: the bounds are taken in double precision and
// kept within the line's columns before they become integers.
void LineColumns(const Line& l, int row0, int row1, int* lo, int* hi) {
  const float dx = l.x1 - l.x0, dy = l.y1 - l.y0;
  if (dy == 0) return;
  const double slope = static_cast<double>(dx) / dy;
  const double ca = l.x0 + (row0 - 0.5 - l.y0) * slope;
  const double cb = l.x0 + (row1 + 0.5 - l.y0) * slope;
  auto column = [&](double c) { return static_cast<int>(std::clamp(c, l.lo - 1.0, l.hi + 1.0)); };
  *lo = std::max(*lo, column(std::floor(std::min(ca, cb)) - 1));
  *hi = std::min(*hi, column(std::ceil(std::max(ca, cb)) + 1));
}

// Steps along the major axis of a line from `lo` to `hi`, four pixels at a
// time: at major coordinate a, t = (a - a0) / da and the minor coordinate
// is RoundHalfUp(m0 + dm * t), the same operations in the same order as one
// pixel at a time. Calls put(a, minor, t) where the minor coordinate lies in
// [min0, min1).
template <typename Put>
void ScanMajor(int lo, int hi, float a0, float da, float m0, float dm, int min0, int min1,
               Put&& put) {
  using F4 = float __attribute__((vector_size(16)));
  using I4 = std::int32_t __attribute__((vector_size(16)));
  const I4 steps = {0, 1, 2, 3};
  for (int a = lo; a <= hi; a += 4) {
    const F4 t = (__builtin_convertvector(a + steps, F4) - a0) / da;
    const F4 s = (m0 + dm * t) + 0.5f;
    I4 m = __builtin_convertvector(s, I4);
    m += s < __builtin_convertvector(m, F4);  // -1 where truncation went up
    const int n = std::min(4, hi - a + 1);
    for (int k = 0; k < n; ++k)
      if (m[k] >= min0 && m[k] < min1) put(a + k, static_cast<int>(m[k]), static_cast<float>(t[k]));
  }
}

// Calls put(px, py, t) for the pixels of a line within the tile r and the
// clip rectangle, t its parameter there clamped to the segment.
template <typename Put>
void ScanLine(const Line& l, const TileRect& r, const TileRect& clip, Put&& put) {
  const float dx = l.x1 - l.x0, dy = l.y1 - l.y0;
  if (l.xMajor) {
    int lo = std::max(l.lo, clip.x0), hi = std::min(l.hi, clip.x1 - 1);
    // Only a line that leaves the tile's rows needs its columns narrowed.
    if (l.rowMin < r.y0 || l.rowMax >= r.y1) LineColumns(l, r.y0, r.y1 - 1, &lo, &hi);
    ScanMajor(lo, hi, l.x0, dx, l.y0, dy, clip.y0, clip.y1,
              [&](int px, int py, float t) { put(px, py, std::clamp(t, 0.0f, 1.0f)); });
  } else {
    const int lo = std::max(l.lo, clip.y0), hi = std::min(l.hi, clip.y1 - 1);
    ScanMajor(lo, hi, l.y0, dy, l.x0, dx, clip.x0, clip.x1,
              [&](int py, int px, float t) { put(px, py, std::clamp(t, 0.0f, 1.0f)); });
  }
}

}  // namespace

void RasterTri(const Tri& t, const Target& tg, const TileRect& r) {
  const int(*offs)[2] = SampleOffsets(tg.samples);
  const bool perSample = t.state->fragment.multisample && offs != nullptr;
  const int y0 = std::max(r.y0, t.e.rowMin), y1 = std::min(r.y1 - 1, t.e.rowMax);
  if (perSample) {
    for (int py = y0; py <= y1; ++py) TriRowSamples(t, tg, r, py, offs);
    return;
  }
  EdgeRows rows(t.e, y0, 0, 0);
  for (int py = y0; py <= y1; ++py, rows.Next()) {
    int lo, hi;
    if (rows.Span(&lo, &hi)) TriRow(t, tg, r, py, lo, hi);
  }
}

void RasterFlatTri(const FlatTri& t, const Target& tg, const TileRect& r) {
  const FragmentState& f = t.state->fragment;
  const int(*offs)[2] = SampleOffsets(tg.samples);
  const int S = tg.samples;
  const int y1 = std::min(r.y1 - 1, t.e.rowMax);
  if (f.multisample && offs != nullptr) {
    for (int py = std::max(r.y0, t.e.rowMin); py <= y1; ++py) {
      const std::size_t rowBase = static_cast<std::size_t>(py) * tg.width;
      for (int s = 0; s < S; ++s) {
        int lo, hi;
        if (!Span(t.e, py, offs[s][0] * (kSub / 16), offs[s][1] * (kSub / 16), &lo, &hi)) continue;
        for (int px = std::max(lo, r.x0), x1 = std::min(hi, r.x1 - 1); px <= x1; ++px)
          Fragment(f, tg, (rowBase + px) * S + s, 0, t.color);
      }
    }
    return;
  }
  const std::uint32_t opaque = t.color | 0xFF000000u;
  const int y0 = std::max(r.y0, t.e.rowMin);
  EdgeRows rows(t.e, y0, 0, 0);
  for (int py = y0; py <= y1; ++py, rows.Next()) {
    int lo, hi;
    if (!rows.Span(&lo, &hi)) continue;
    lo = std::max(lo, r.x0);
    hi = std::min(hi, r.x1 - 1);
    if (lo > hi) continue;
    const std::size_t rowBase = static_cast<std::size_t>(py) * tg.width;
    if (!f.blend) {
      // Without blending (and without a depth test) its pixels are stores
      // of its colour.
      std::fill(tg.color + (rowBase + lo) * S, tg.color + (rowBase + hi + 1) * S, opaque);
      continue;
    }
    for (int px = lo; px <= hi; ++px)
      for (int s = 0; s < S; ++s) Fragment(f, tg, (rowBase + px) * S + s, 0, t.color);
  }
}

void RasterLine(const Line& l, const Target& tg, const TileRect& r) {
  const RasterState& rs = l.state->raster;
  const FragmentState& f = l.state->fragment;
  const TileRect clip{std::max(r.x0, rs.clipX0), std::max(r.y0, rs.clipY0),
                      std::min(r.x1, rs.clipX1), std::min(r.y1, rs.clipY1)};
  if (l.flat && !f.depth && !f.blend && tg.samples == 1) {
    // Most lines of a drawing are one colour, neither depth-tested nor
    // blended: their pixels are stores of that colour.
    const std::uint32_t c = l.color | 0xFF000000u;
    ScanLine(l, r, clip, [&](int px, int py, float) {
      tg.color[static_cast<std::size_t>(py) * tg.width + px] = c;
    });
    return;
  }
  const int S = tg.samples;
  ScanLine(l, r, clip, [&](int px, int py, float t) {
    const std::uint32_t z = f.depth ? QuantDepth(l.z0 + (l.z1 - l.z0) * t) : 0;
    const std::uint32_t c = LineColor(l, t);
    const std::size_t i = static_cast<std::size_t>(py) * tg.width + px;
    for (int s = 0; s < S; ++s) Fragment(f, tg, i * S + s, z, c);
  });
}

void ClearTile(const ClearRec& c, const Target& tg, const TileRect& r) {
  const int x0 = std::max(c.x0, r.x0), x1 = std::min(c.x1, r.x1);
  const int y0 = std::max(c.y0, r.y0), y1 = std::min(c.y1, r.y1);
  if (x0 >= x1 || y0 >= y1) return;
  const std::size_t S = tg.samples;
  for (int y = y0; y < y1; ++y) {
    const std::size_t b = (static_cast<std::size_t>(y) * tg.width + x0) * S;
    const std::size_t e = (static_cast<std::size_t>(y) * tg.width + x1) * S;
    if (c.color) std::fill(tg.color + b, tg.color + e, c.colorValue);
    if (c.depth) std::fill(tg.depth + b, tg.depth + e, c.depthValue);
  }
}

}  // namespace platform::d3d9
