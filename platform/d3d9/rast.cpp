// Scan conversion: spans of triangles per row (and per sample on
// multisampled targets), pixels of lines per row.
#include "platform/d3d9/rast.h"

#include <algorithm>
#include <cmath>

namespace d3d9sw {

namespace {

bool Span(const Tri& t, int py, int ox, int oy, int* lo, int* hi) {
  const std::int64_t PY = static_cast<std::int64_t>(py) * kSub + oy;
  std::int64_t A[3], B[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const std::int64_t dx = t.x[j] - t.x[i], dy = t.y[j] - t.y[i];
    // E(px) = A px + B, inside when E + bias > 0.
    A[i] = -dy * kSub;
    B[i] = dx * (PY - t.y[i]) - dy * (ox - t.x[i]) + t.bias[i];
  }
  if (t.colMax - t.colMin < 16) {
    // Narrow triangles: stepping the edge functions is cheaper than dividing.
    // The covered pixels of a row are contiguous.
    std::int64_t e0 = A[0] * t.colMin + B[0], e1 = A[1] * t.colMin + B[1],
                 e2 = A[2] * t.colMin + B[2];
    int first = -1, last = -1;
    for (int px = t.colMin; px <= t.colMax; ++px) {
      if (e0 > 0 && e1 > 0 && e2 > 0) {
        if (first < 0) first = px;
        last = px;
      } else if (first >= 0) {
        break;
      }
      e0 += A[0];
      e1 += A[1];
      e2 += A[2];
    }
    if (first < 0) return false;
    *lo = first;
    *hi = last;
    return true;
  }
  std::int64_t a = t.colMin, b = t.colMax;
  for (int i = 0; i < 3; ++i) {
    if (A[i] > 0) {
      a = std::max(a, FloorDiv(-B[i], A[i]) + 1);
    } else if (A[i] < 0) {
      // A px + B > 0  <=>  px < B / -A
      b = std::min(b, -FloorDiv(-B[i], -A[i]) - 1);
    } else if (B[i] <= 0) {
      return false;
    }
    if (a > b) return false;
  }
  *lo = static_cast<int>(a);
  *hi = static_cast<int>(b);
  return true;
}

}  // namespace

void RasterTriRows(const Tri& t, const FragOps& f, int row0, int row1) {
  const int S = f.t.samples;
  const int(*offs)[2] = SampleOffsets(S);
  const int y0 = std::max(row0, t.rowMin), y1 = std::min(row1, t.rowMax);
  const float dzdx = static_cast<float>(t.dzdx);
  for (int py = y0; py <= y1; ++py) {
    const std::size_t rowBase = static_cast<std::size_t>(py) * f.t.width;
    // Attributes are evaluated in double precision at the start of each
    // span and stepped in single precision from there, so that steep planes
    // far from the origin keep their accuracy.
    const double dy = py - t.oy;
    const double zRow = t.z0 + t.dzdy * dy;  // at x = t.ox
    float cStart[4] = {0, 0, 0, 0};
    double iwStart = 1;
    int cBase = 0;
    auto startColors = [&](int lo) {
      if (t.flat) return;
      cBase = lo;
      for (int k = 0; k < 4; ++k)
        cStart[k] = static_cast<float>(t.c0[k] + t.dcdy[k] * dy + t.dcdx[k] * (lo - t.ox));
      if (t.perspective) iwStart = t.iw0 + t.diwdy * dy + t.diwdx * (lo - t.ox);
    };
    auto colorAt = [&](int px) -> std::uint32_t {
      if (t.flat) return t.color;
      float c[4];
      const float d = static_cast<float>(px - cBase);
      for (int k = 0; k < 4; ++k) c[k] = cStart[k] + t.dcdx[k] * d;
      if (t.perspective) {
        const double q = iwStart + t.diwdx * (px - cBase);
        const float inv = q > 0 ? static_cast<float>(1.0 / q) : 0.0f;
        for (float& v : c) v *= inv;
      }
      return PackColor(c);
    };
    if (!f.multisample || offs == nullptr) {
      int lo, hi;
      if (!Span(t, py, 0, 0, &lo, &hi)) continue;
      startColors(lo);
      const float zs = static_cast<float>(zRow + t.dzdx * (lo - t.ox));
      if (S == 1) {
        for (int px = lo; px <= hi; ++px)
          Fragment(f, rowBase + px, QuantDepth(zs + dzdx * static_cast<float>(px - lo)),
                   colorAt(px));
      } else {
        for (int px = lo; px <= hi; ++px) {
          const std::uint32_t z = QuantDepth(zs + dzdx * static_cast<float>(px - lo));
          const std::uint32_t c = colorAt(px);
          for (int s = 0; s < S; ++s) Fragment(f, (rowBase + px) * S + s, z, c);
        }
      }
    } else {
      for (int s = 0; s < S; ++s) {
        const int ox = offs[s][0] * (kSub / 16), oy = offs[s][1] * (kSub / 16);
        int lo, hi;
        if (!Span(t, py, ox, oy, &lo, &hi)) continue;
        startColors(lo);
        const double zs =
            zRow + t.dzdx * (lo - t.ox + ox / double(kSub)) + t.dzdy * (oy / double(kSub));
        for (int px = lo; px <= hi; ++px)
          Fragment(f, (rowBase + px) * S + s, QuantDepth(zs + t.dzdx * (px - lo)), colorAt(px));
      }
    }
  }
}

void RasterLineRows(const Line& l, const FragOps& f, const RasterState& rs, int row0, int row1) {
  const int S = f.t.samples;
  auto emit = [&](int px, int py, float t) {
    if (px < rs.clipX0 || px >= rs.clipX1 || py < row0 || py > row1) return;
    if (py < rs.clipY0 || py >= rs.clipY1) return;
    const std::uint32_t z = QuantDepth(l.z0 + (l.z1 - l.z0) * t);
    std::uint32_t c = l.color;
    if (!l.flat) {
      float tc = t;
      if (l.iw0 != l.iw1) {
        const float q = (1 - t) * l.iw0 + t * l.iw1;
        if (q > 0) tc = t * l.iw1 / q;
      }
      float cc[4];
      for (int k = 0; k < 4; ++k) cc[k] = l.c0[k] + (l.c1[k] - l.c0[k]) * tc;
      c = PackColor(cc);
    }
    const std::size_t i = static_cast<std::size_t>(py) * f.t.width + px;
    for (int s = 0; s < S; ++s) Fragment(f, i * S + s, z, c);
  };
  if (l.xMajor) {
    const float dx = l.x1 - l.x0, dy = l.y1 - l.y0;
    int lo = l.lo, hi = l.hi;
    if (dy != 0) {
      // Columns whose row can fall into [row0, row1], with one column of
      // slack. A nearly level line reaches those rows only far outside its
      // own columns: the bounds are taken in double precision and kept
      // within the line's columns before they become integers.
      const double slope = static_cast<double>(dx) / dy;
      const double ca = l.x0 + (row0 - 0.5 - l.y0) * slope;
      const double cb = l.x0 + (row1 + 0.5 - l.y0) * slope;
      auto column = [&](double c) {
        return static_cast<int>(std::clamp(c, l.lo - 1.0, l.hi + 1.0));
      };
      lo = std::max(lo, column(std::floor(std::min(ca, cb)) - 1));
      hi = std::min(hi, column(std::ceil(std::max(ca, cb)) + 1));
    }
    for (int px = lo; px <= hi; ++px) {
      const float t = (px - l.x0) / dx;
      emit(px, RoundHalfUp(l.y0 + dy * t), std::clamp(t, 0.0f, 1.0f));
    }
  } else {
    const float dx = l.x1 - l.x0, dy = l.y1 - l.y0;
    const int lo = std::max(l.lo, row0), hi = std::min(l.hi, row1);
    for (int py = lo; py <= hi; ++py) {
      const float t = (py - l.y0) / dy;
      emit(RoundHalfUp(l.x0 + dx * t), py, std::clamp(t, 0.0f, 1.0f));
    }
  }
}

}  // namespace d3d9sw
