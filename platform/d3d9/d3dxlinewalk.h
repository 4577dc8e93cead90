// The geometry of ID3DXLine, shared by the software device (Linux) and our
// D3DX over the real device (Windows): which pieces of a patterned polyline
// are drawn, and the rectangle of a wide piece.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/d3d9/d3dx9.h"

namespace d3dxline {

// Clips segment a-b (parameter 0..1) to the rectangle; false when outside.
inline bool ClipSegment(double ax, double ay, double bx, double by, double x0, double y0, double x1,
                        double y1, double* t0, double* t1) {
  double lo = 0, hi = 1;
  const double dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0)
      lo = std::max(lo, r);
    else
      hi = std::min(hi, r);
    if (lo > hi) return false;
  }
  *t0 = lo;
  *t1 = hi;
  return true;
}

// Calls piece(ax, ay, bx, by) for every drawn run of the polyline on a
// target of width x height pixels. The 32-bit pattern is walked from bit 0,
// each bit covering `scale` pixels along the polyline, and continues across
// the vertices; runs of set bits merge. Only the part near the target is
// walked (so off-screen lengths cost nothing); the pattern position still
// advances over the rest. Non-finite segments are skipped.
template <class Piece>
void Walk(const D3DXVECTOR2* v, DWORD count, DWORD pattern, float scale, float width,
          double targetWidth, double targetHeight, Piece piece) {
  if (pattern == 0) return;
  const double margin = std::max(2.0, static_cast<double>(std::fabs(width)));
  const double rx0 = -margin, ry0 = -margin;
  const double rx1 = targetWidth + margin, ry1 = targetHeight + margin;
  const double unit = std::fabs(static_cast<double>(scale));
  const bool solid = pattern == 0xFFFFFFFFu || 32 * unit < 1.0;
  double walked = 0;  // pattern position at the start of the segment
  for (DWORD i = 0; i + 1 < count; ++i) {
    const double ax = v[i].x, ay = v[i].y, bx = v[i + 1].x, by = v[i + 1].y;
    if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by)))
      continue;
    const double len = std::hypot(bx - ax, by - ay);
    double t0, t1;
    if (len > 0 && ClipSegment(ax, ay, bx, by, rx0, ry0, rx1, ry1, &t0, &t1)) {
      auto run = [&](double s0, double s1) {  // distances from a
        piece(ax + (bx - ax) * (s0 / len), ay + (by - ay) * (s0 / len), ax + (bx - ax) * (s1 / len),
              ay + (by - ay) * (s1 / len));
      };
      if (solid) {
        run(t0 * len, t1 * len);
      } else {
        double s = t0 * len;
        const double e = t1 * len;
        double runStart = -1;
        while (s < e) {
          const double pos = walked + s;
          const double cell = std::floor(pos / unit);
          const int bit = static_cast<int>(static_cast<std::int64_t>(cell) & 31);
          const double next = std::min(e, (cell + 1) * unit - walked);
          const bool on = (pattern >> bit) & 1u;
          if (on && runStart < 0) runStart = s;
          if (!on && runStart >= 0) {
            run(runStart, s);
            runStart = -1;
          }
          s = next > s ? next : e;
        }
        if (runStart >= 0) run(runStart, e);
      }
    }
    walked += len;
  }
}

// The corners of a piece `width` pixels wide, centred on a-b and ending
// flush with its end points, in order around it; false for a zero length.
inline bool WideCorners(double ax, double ay, double bx, double by, float width, float x[4],
                        float y[4]) {
  const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
  if (!(len > 0)) return false;
  const double nx = -dy / len * width * 0.5, ny = dx / len * width * 0.5;
  const double px[4] = {ax + nx, bx + nx, bx - nx, ax - nx};
  const double py[4] = {ay + ny, by + ny, by - ny, ay - ny};
  for (int i = 0; i < 4; ++i) {
    x[i] = static_cast<float>(px[i]);
    y[i] = static_cast<float>(py[i]);
  }
  return true;
}

}  // namespace d3dxline
