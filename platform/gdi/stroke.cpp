// Strokes of the software GDI: thin (one-pixel) paths as runs of lines,
// wide ones as quadrilaterals per segment with their caps and joins, dashed
// ones as pieces cut along the path. All of them end in the rasterizer's
// lines and convex fills, so clipping is the rasterizer's. The pieces of a
// very wide pen overlap over most of their area (a pen wider than the
// window covers it with every piece): they are gathered as runs per row and
// each pixel is written once, so the cost follows the rows and pixels drawn
// rather than pieces times the window.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/gdi/raster.h"

namespace platform::gdi {

void StrokeThin(const Surface& s, const PointD* pts, std::size_t n, bool closed, const Paint& paint,
                Dashes* dashes) {
  if (n < 2) return;
  // Clamped before rounding, as llround has no defined result beyond its range. The limit also
  // leaves room for the differences and doublings that DrawLine computes in 64 bits.
  const double lim = 4.0e15;
  auto px = [&](std::size_t i, long* x, long* y) {
    *x = static_cast<long>(std::llround(std::clamp(pts[i].x, -lim, lim)));
    *y = static_cast<long>(std::llround(std::clamp(pts[i].y, -lim, lim)));
  };
  long x0, y0, x1, y1;
  px(0, &x0, &y0);
  const long sx = x0, sy = y0;
  for (std::size_t i = 1; i < n; ++i) {
    px(i, &x1, &y1);
    // A line omits its end pixel and the next one starts there, so a vertex is drawn once. The
    // last pixel of an open path stays undrawn.
    DrawLine(s, x0, y0, x1, y1, paint, dashes);
    x0 = x1;
    y0 = y1;
  }
  // Draws nothing when the last point already rounds to the first pixel.
  if (closed) DrawLine(s, x0, y0, sx, sy, paint, dashes);
}

namespace {

// Pens up to this width (pixels) fill their pieces directly: a piece costs
// at most its width squared beyond its length.
constexpr double kGatheredWidth = 32;

struct Stroker {
  const Surface& s;
  const StrokeStyle& style;
  const Paint& paint;
  double hw;
  Coverage* cover;  // null: pieces are filled as they come

  bool Done() const { return cover != nullptr && cover->Full(); }

  void Quad(PointD a, PointD b, PointD d, bool capA, bool capB) const {
    if (Done()) return;
    if (style.cap == Cap::kSquare) {
      if (capA) a = {a.x - d.x * hw, a.y - d.y * hw};
      if (capB) b = {b.x + d.x * hw, b.y + d.y * hw};
    }
    const PointD nrm{-d.y * hw, d.x * hw};
    const PointD q[4] = {{a.x + nrm.x, a.y + nrm.y},
                         {b.x + nrm.x, b.y + nrm.y},
                         {b.x - nrm.x, b.y - nrm.y},
                         {a.x - nrm.x, a.y - nrm.y}};
    FillConvex(s, q, 4, paint, cover);
    if (style.cap == Cap::kRound) {
      if (capA) FillDisc(s, a, hw, paint, cover);
      if (capB) FillDisc(s, b, hw, paint, cover);
    }
  }

  void JoinAt(PointD v, PointD d1, PointD d2) const {
    if (Done()) return;
    if (style.join == Join::kRound) {
      FillDisc(s, v, hw, paint, cover);
      return;
    }
    const double cross = d1.x * d2.y - d1.y * d2.x;
    const double dot = d1.x * d2.x + d1.y * d2.y;
    if (std::fabs(cross) < 1e-12) return;  // straight on, or a full turn
    const double sgn = cross > 0 ? -1 : 1;
    const PointD o1{sgn * -d1.y * hw, sgn * d1.x * hw};
    const PointD o2{sgn * -d2.y * hw, sgn * d2.x * hw};
    const PointD a{v.x + o1.x, v.y + o1.y}, b{v.x + o2.x, v.y + o2.y};
    const double cosHalf = std::sqrt(std::max(0.0, (1 + dot) / 2));
    if (style.join == Join::kMiter && cosHalf > 0.1) {  // miter limit 10
      const double mx = o1.x + o2.x, my = o1.y + o2.y;
      const double ml = std::sqrt(mx * mx + my * my);
      if (ml > 0) {
        const double k = hw / cosHalf / ml;
        const PointD q[4] = {v, a, {v.x + mx * k, v.y + my * k}, b};
        FillConvex(s, q, 4, paint, cover);
        return;
      }
    }
    const PointD q[3] = {v, a, b};
    FillConvex(s, q, 3, paint, cover);
  }

  // The part [t0, t1] of the segment a + d t that can reach the clip
  // rectangle (grown by the pen), by Liang-Barsky.
  bool Visible(PointD a, PointD d, double len, double* t0, double* t1) const {
    const double g = hw + 2;
    double lo = 0, hi = len;
    const double pc[4] = {-d.x, d.x, -d.y, d.y};
    const double qc[4] = {a.x - (s.clipLeft - g), (s.clipRight + g) - a.x, a.y - (s.clipTop - g),
                          (s.clipBottom + g) - a.y};
    for (int k = 0; k < 4; ++k) {
      if (pc[k] == 0) {
        if (qc[k] < 0) return false;
      } else {
        const double r = qc[k] / pc[k];
        if (pc[k] < 0) {
          lo = std::max(lo, r);
        } else {
          hi = std::min(hi, r);
        }
      }
    }
    // Along the segment a piece reaches the clip rectangle only where the
    // rectangle's projection onto the segment lies, widened by a cap: with a
    // pen far wider than the rectangle this is much less than the above.
    const double ext = (style.cap == Cap::kFlat ? 0 : hw) + 2;
    const double cx[2] = {s.clipLeft - a.x, s.clipRight - a.x};
    const double cy[2] = {s.clipTop - a.y, s.clipBottom - a.y};
    double pmin = std::numeric_limits<double>::infinity(), pmax = -pmin;
    for (double x : cx) {
      for (double y : cy) {
        pmin = std::min(pmin, x * d.x + y * d.y);
        pmax = std::max(pmax, x * d.x + y * d.y);
      }
    }
    *t0 = std::max(lo, pmin - ext);
    *t1 = std::min(hi, pmax + ext);
    return *t0 <= *t1;
  }
};

void StrokePieces(const Surface& s, const PointD* in, std::size_t n, bool closed,
                  const StrokeStyle& style, const Paint& paint, Coverage* cover) {
  std::vector<PointD> p;
  p.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    const PointD q{in[i].x + 0.5, in[i].y + 0.5};
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
    if (p.empty() || q.x != p.back().x || q.y != p.back().y) p.push_back(q);
  }
  if (closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y)
    p.pop_back();
  Stroker st{s, style, paint, style.width / 2, cover};
  if (p.size() == 1) {
    if (style.cap == Cap::kRound && !closed) FillDisc(s, p[0], st.hw, paint, cover);
    return;
  }
  if (closed && p.size() < 3) closed = false;
  const std::size_t segments = closed ? p.size() : p.size() - 1;
  auto dir = [&](std::size_t i, double* len) {
    const PointD& a = p[i];
    const PointD& b = p[(i + 1) % p.size()];
    *len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    return PointD{(b.x - a.x) / *len, (b.y - a.y) / *len};
  };
  Dashes* dashes = style.dashes != nullptr && style.dashes->period != 0 ? style.dashes : nullptr;
  if (dashes == nullptr) {
    for (std::size_t i = 0; i < segments; ++i) {
      double len;
      const PointD d = dir(i, &len);
      st.Quad(p[i], p[(i + 1) % p.size()], d, !closed && i == 0, !closed && i + 1 == segments);
      if (closed || i + 1 < segments) {
        double len2;
        st.JoinAt(p[(i + 1) % p.size()], d, dir((i + 1) % p.size(), &len2));
      }
    }
    return;
  }
  // Dashed: each "on" stretch is a piece with caps at its ends; a stretch
  // that runs on through a vertex gets the join there instead.
  const double period = static_cast<double>(dashes->period);
  const std::size_t elements = dashes->count % 2 == 0 ? dashes->count : 2 * dashes->count;
  auto lengthOf = [&](std::size_t e) {
    return static_cast<double>(dashes->lengths[e % dashes->count]);
  };
  double phase = static_cast<double>(dashes->phase);
  for (std::size_t i = 0; i < segments; ++i) {
    double len;
    const PointD d = dir(i, &len);
    const PointD a = p[i];
    const bool joinsBefore = closed || i > 0;
    const bool joinsAfter = closed || i + 1 < segments;
    double t0, t1;
    if (st.Visible(a, d, len, &t0, &t1) && t0 < t1) {
      // The element at t0 and what is left of it.
      double pos = std::fmod(phase + t0, period);
      std::size_t e = 0;
      while (pos >= lengthOf(e)) {
        pos -= lengthOf(e);
        e = (e + 1) % elements;
      }
      double left = lengthOf(e) - pos;
      bool atElementStart = pos == 0;
      double t = t0;
      while (t < t1) {
        const double step = std::min(left, t1 - t);
        if (!(t + step > t) && left > 0) break;  // below the precision of t
        if (e % 2 == 0 && step > 0) {
          const bool capStart = !(t == 0 && joinsBefore && !atElementStart);
          const bool capEnd = !(t + step >= len && joinsAfter && left > step);
          st.Quad({a.x + d.x * t, a.y + d.y * t}, {a.x + d.x * (t + step), a.y + d.y * (t + step)},
                  d, capStart, capEnd);
        }
        t += step;
        left -= step;
        if (left <= 0) {
          do {
            e = (e + 1) % elements;
            left = lengthOf(e);
          } while (left <= 0);
          atElementStart = true;
        }
      }
    }
    phase = std::fmod(phase + len, period);
    if (joinsAfter) {
      // Joined when the pattern is inside an "on" element at the vertex.
      double pos = phase;
      std::size_t e = 0;
      while (pos >= lengthOf(e)) {
        pos -= lengthOf(e);
        e = (e + 1) % elements;
      }
      if (e % 2 == 0 && pos > 0) {
        double len2;
        st.JoinAt(p[(i + 1) % p.size()], d, dir((i + 1) % p.size(), &len2));
      }
    }
  }
  dashes->phase = static_cast<std::uint64_t>(std::llround(phase)) % dashes->period;
}

}  // namespace

void StrokeWide(const Surface& s, const PointD* in, std::size_t n, bool closed,
                const StrokeStyle& style, const Paint& paint) {
  if (n == 0 || s.ClipEmpty() || !(style.width > 0)) return;
  if (!(style.width > kGatheredWidth)) {
    StrokePieces(s, in, n, closed, style, paint, nullptr);
    return;
  }
  Coverage cover(s);
  StrokePieces(s, in, n, closed, style, paint, &cover);
  cover.Fill(paint);
}

}  // namespace platform::gdi
