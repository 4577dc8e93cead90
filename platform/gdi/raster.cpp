// Rasterizer of the software GDI. Every primitive computes the visible part
// of its shape from the clip rectangle first, so work is bounded by the
// pixels drawn, never by the coordinates given.
#include "platform/gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform::gdi {

namespace {

using i128 = __int128;

// Lines of up to this many steps take the minor coordinate from a
// fixed-point slope (exact while 2 B^2 <= 2^32).
constexpr std::int64_t kFixedMaxSteps = 1 << 15;

// Converts a double to long within [lo, hi]; NaN gives lo.
long ClampLong(double v, long lo, long hi) {
  // Both bounds are tested before the cast, because converting a double outside the range of long
  // is undefined.
  if (!(v > static_cast<double>(lo))) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<long>(v);
}

// First pixel whose centre is >= v, as a column or row index, clamped.
inline long CentreAtOrAfter(double v, long lo, long hi) {
  // Pixel i has its centre at i + 0.5, so the test centre >= v becomes i >= v - 0.5. v = 3.2 gives
  // t = 2.7 and pixel 3; v = 3.5 gives t = 3 and again pixel 3, whose centre lies exactly on v.
  const double t = v - 0.5;
  if (!(t > static_cast<double>(lo))) return lo;  // NaN too
  if (t >= static_cast<double>(hi)) return hi;
  const long i = static_cast<long>(t);  // t > lo >= some small value: truncation is floor or ceil
  // Adds one only where truncation went down: 2.7 becomes 2 and is raised to 3, while -0.3 becomes
  // 0, which is already the ceiling.
  return static_cast<double>(i) < t ? i + 1 : i;
}
// First pixel whose centre is > v.
long CentreAfter(double v, long lo, long hi) { return ClampLong(std::floor(v - 0.5) + 1, lo, hi); }

// Quotient rounded up, as in 7 / 2 = 4. The cap keeps a huge quotient from wrapping when it is
// narrowed to 64 bits; DrawLine then compares it with a step range that is far smaller.
std::int64_t CeilDiv(i128 num, i128 den) {  // num > 0, den > 0
  i128 q = (num + den - 1) / den;
  const i128 cap = static_cast<i128>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(q > cap ? cap : q);
}

// Needs x and y >= 0 and a pattern with non-zero sides: % keeps the sign of a negative operand,
// which would give an index before the array. Callers pass pixels already clipped to the surface.
inline std::uint32_t PatternAt(const Pattern& p, long x, long y) {
  return p.pixels[static_cast<std::size_t>(y % p.height) * static_cast<std::size_t>(p.width) +
                  static_cast<std::size_t>(x % p.width)];
}

}  // namespace

// Intersects with the present clip rectangle, so repeated calls can only shrink it. The clamp to
// the surface runs on long values before the cast, so large arguments still fit an int: on a
// surface 100 wide, r = 250 leaves clipRight at 100 or less.
void Surface::Clip(long l, long t, long r, long b) {
  clipLeft = static_cast<int>(std::clamp<long>(std::max<long>(clipLeft, l), 0, width));
  clipTop = static_cast<int>(std::clamp<long>(std::max<long>(clipTop, t), 0, height));
  clipRight = static_cast<int>(std::clamp<long>(std::min<long>(clipRight, r), 0, width));
  clipBottom = static_cast<int>(std::clamp<long>(std::min<long>(clipBottom, b), 0, height));
}

void FillSpan(const Surface& s, long y, long x0, long x1, const Paint& paint) {
  // The row is checked as a long before it is cast to int and turned into a pointer.
  if (y < s.clipTop || y >= s.clipBottom) return;
  x0 = std::max<long>(x0, s.clipLeft);
  x1 = std::min<long>(x1, s.clipRight);
  // Also catches reversed bounds, which std::fill does not accept.
  if (x0 >= x1) return;
  std::uint32_t* row = s.Row(static_cast<int>(y));
  if (paint.pattern == nullptr) {
    std::fill(row + x0, row + x1, paint.pixel);
  } else {
    // Indexing by surface coordinates makes the spans of separate calls meet in one continuous
    // tiling.
    for (long x = x0; x < x1; ++x) row[x] = PatternAt(*paint.pattern, x, y);
  }
}

void FillRectangle(const Surface& s, long l, long t, long r, long b, const Paint& paint) {
  // Only rows are clipped here, to bound the loop; FillSpan clips the columns. A rectangle with t
  // >= b or l >= r paints nothing.
  t = std::max<long>(t, s.clipTop);
  b = std::min<long>(b, s.clipBottom);
  for (long y = t; y < b; ++y) FillSpan(s, y, l, r, paint);
}

Coverage::Coverage(const Surface& s)
    : s_(s), rows_(s.ClipEmpty() ? 0 : static_cast<std::size_t>(s.clipBottom - s.clipTop)) {}

void Coverage::Add(long y, long x0, long x1) {
  if (y < s_.clipTop || y >= s_.clipBottom) return;
  x0 = std::max<long>(x0, s_.clipLeft);
  x1 = std::min<long>(x1, s_.clipRight);
  if (x0 >= x1) return;
  auto& row = rows_[static_cast<std::size_t>(y - s_.clipTop)];
  // Mostly the pieces of a stroke overlap one run already there.
  if (row.size() == 1 && x0 <= row[0].second && x1 >= row[0].first) {
    if (x0 >= row[0].first && x1 <= row[0].second) return;
    row[0].first = std::min(row[0].first, x0);
    row[0].second = std::max(row[0].second, x1);
    if (row[0].first == s_.clipLeft && row[0].second == s_.clipRight) ++fullRows_;
    return;
  }
  // The first run that ends at or after x0; runs up to x1 merge into it.
  auto at = std::lower_bound(row.begin(), row.end(), x0,
                             [](const std::pair<long, long>& r, long x) { return r.second < x; });
  if (at == row.end() || at->first > x1) {
    row.insert(at, {x0, x1});
  } else {
    auto last = at;
    while (last + 1 != row.end() && (last + 1)->first <= x1) ++last;
    at->first = std::min(at->first, x0);
    at->second = std::max(last->second, x1);
    row.erase(at + 1, last + 1);
  }
  if (row.size() == 1 && row[0].first == s_.clipLeft && row[0].second == s_.clipRight) ++fullRows_;
}

void Coverage::Fill(const Paint& paint) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    for (const auto& [x0, x1] : rows_[i])
      FillSpan(s_, s_.clipTop + static_cast<long>(i), x0, x1, paint);
  }
}

// ---- Dashes ----------------------------------------------------------------------

void Dashes::Init(const std::uint32_t* l, std::size_t n) {
  // Keeps the caller's pointer without copying, so the array must outlive this object's use.
  lengths = l;
  count = n;
  period = 0;
  phase = 0;
  // Leaves period at 0, which On and the drawing code read as a solid line. A list of zeros ends
  // the same way.
  if (l == nullptr || n == 0) return;
  // An odd count repeats once more with on and off exchanged.
  const std::size_t elements = n % 2 == 0 ? n : 2 * n;
  // Lengths {3, 1, 2} give six elements and a period of 12: 3 on, 1 off, 2 on, then 3 off, 1 on, 2
  // off.
  for (std::size_t k = 0; k < elements; ++k) period += l[k % n];
}

bool Dashes::On(std::uint64_t position) const {
  if (period == 0) return true;
  // Reducing to less than one period guarantees that the endless loop below ends, since the
  // elements add up to the period. With lengths {3, 1}, position 7 becomes 3, passes the first
  // element and lands in the second, which is off.
  std::uint64_t p = position % period;
  for (std::size_t k = 0;; ++k) {
    std::uint64_t len = lengths[k % count];
    // The parity is that of k, not of k % count, so an odd list swaps on and off in its second
    // pass.
    if (p < len) return k % 2 == 0;
    p -= len;
  }
}

namespace {

// Walks the dash pattern one pixel at a time from a position.
struct DashWalker {
  // The element is looked up once in the constructor and then counted down, which spares a
  // division and a search per pixel. The period must not be 0; DrawLine builds a walker only for a
  // dashed line.
  const Dashes* d;
  std::size_t element = 0;
  std::uint64_t left = 0;  // pixels left in the element
  DashWalker(const Dashes* dashes, std::uint64_t position) : d(dashes) {
    std::uint64_t p = position % d->period;
    for (element = 0;; ++element) {
      std::uint64_t len = d->lengths[element % d->count];
      if (p < len) {
        left = len - p;
        break;
      }
      p -= len;
    }
  }
  bool On() const { return element % 2 == 0; }
  void Step() {
    if (--left == 0) {
      // Skips elements of length zero; stopping on one would make the next decrement wrap round. A
      // non-zero period means some element has a length, so the loop ends.
      do {
        // An odd list wraps after two passes. With three lengths, element runs from 0 to 5;
        // wrapping at 3 would turn the fourth element on instead of off.
        element = (element + 1) % (d->count % 2 == 0 ? d->count : 2 * d->count);
        left = d->lengths[element % d->count];
      } while (left == 0);
    }
  }
};

}  // namespace

// ---- 1-pixel lines -----------------------------------------------------------------

void DrawLine(const Surface& s, long x0, long y0, long x1, long y1, const Paint& paint,
              Dashes* dashes) {
  const std::int64_t dx = static_cast<std::int64_t>(x1) - x0;
  const std::int64_t dy = static_cast<std::int64_t>(y1) - y0;
  const std::int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  const std::int64_t n = std::max(adx, ady);
  if (n == 0) return;
  const bool dashed = dashes != nullptr && dashes->period != 0;
  const std::uint64_t phase0 = dashed ? dashes->phase : 0;
  if (dashed) dashes->phase = (dashes->phase + static_cast<std::uint64_t>(n)) % dashes->period;
  if (s.ClipEmpty()) return;

  const bool xMajor = adx >= ady;
  const std::int64_t M0 = xMajor ? x0 : y0, m0 = xMajor ? y0 : x0;
  const int sM = (xMajor ? dx : dy) > 0 ? 1 : -1;
  const int sm = (xMajor ? dy : dx) >= 0 ? 1 : -1;
  const std::int64_t A = xMajor ? ady : adx, B = n;
  const std::int64_t cMlo = xMajor ? s.clipLeft : s.clipTop,
                     cMhi = xMajor ? s.clipRight : s.clipBottom;
  const std::int64_t cmlo = xMajor ? s.clipTop : s.clipLeft,
                     cmhi = xMajor ? s.clipBottom : s.clipRight;

  // Steps i in [ilo, ihi] whose major coordinate is inside.
  std::int64_t ilo = 0, ihi = n - 1;
  const bool inside = x0 >= s.clipLeft && x0 < s.clipRight && x1 >= s.clipLeft &&
                      x1 < s.clipRight && y0 >= s.clipTop && y0 < s.clipBottom && y1 >= s.clipTop &&
                      y1 < s.clipBottom;
  if (inside) {
    // Nothing to clip: the common case.
  } else if (sM > 0) {
    ilo = std::max(ilo, cMlo - M0);
    ihi = std::min(ihi, cMhi - 1 - M0);
  } else {
    ilo = std::max(ilo, M0 - (cMhi - 1));
    ihi = std::min(ihi, M0 - cMlo);
  }
  if (ilo > ihi) return;
  // And whose minor offset q(i) = floor((2 i A + c) / 2B) keeps the minor
  // coordinate inside: q >= k <=> i >= ceil((2k B - c) / 2A),
  // q <= k <=> i <= ceil((2 (k + 1) B - c) / 2A) - 1. A step exactly halfway
  // between two pixels takes the one with the smaller minor coordinate,
  // whichever way the line runs (as Windows draws): c = B when the minor
  // coordinate falls along the line, B - 1 when it grows.
  const std::int64_t c = sm > 0 ? B - 1 : B;
  if (inside) {
  } else if (A == 0) {
    if (m0 < cmlo || m0 >= cmhi) return;
  } else {
    std::int64_t kmin, kmax;
    if (sm > 0) {
      kmin = cmlo - m0;
      kmax = cmhi - 1 - m0;
    } else {
      kmin = m0 - (cmhi - 1);
      kmax = m0 - cmlo;
    }
    if (kmax < 0) return;
    if (kmin >= 1)
      ilo = std::max(ilo, CeilDiv(static_cast<i128>(2 * kmin) * B - c, static_cast<i128>(2) * A));
    ihi = std::min(
        ihi, CeilDiv(static_cast<i128>(2 * (kmax + 1)) * B - c, static_cast<i128>(2) * A) - 1);
    if (ilo > ihi) return;
  }

  const std::int64_t twoB = 2 * B, twoA = 2 * A;
  std::int64_t e = c, q = 0;
  if (ilo != 0) {
    const i128 num = static_cast<i128>(2) * ilo * A + c;
    e = static_cast<std::int64_t>(num % twoB);
    q = static_cast<std::int64_t>(num / twoB);
  }
  std::int64_t M = M0 + sM * ilo, m = m0 + sm * q;
  long x = static_cast<long>(xMajor ? M : m), y = static_cast<long>(xMajor ? m : M);
  const std::int64_t count = ihi - ilo + 1;

  if (A == 0 && xMajor && !dashed) {  // horizontal
    FillSpan(s, y, sM > 0 ? x : x - count + 1, sM > 0 ? x + count : x + 1, paint);
    return;
  }
  if (!dashed && paint.pattern == nullptr) {
    const std::ptrdiff_t stepMajor = xMajor ? sM : static_cast<std::ptrdiff_t>(sM) * s.stride;
    const std::ptrdiff_t stepMinor = xMajor ? static_cast<std::ptrdiff_t>(sm) * s.stride : sm;
    std::uint32_t* const base = s.bits;
    std::ptrdiff_t off = static_cast<std::ptrdiff_t>(y) * s.stride + x;
    const std::uint32_t pixel = paint.pixel;
    if (B <= kFixedMaxSteps) {
      // The minor offset q(i) = (2 i A + c) / 2B in 32.32 fixed point: the
      // slope S and the start T rounded up, from one division, by
      // inv = 2^48 / B rounded up. S exceeds A 2^32 / B by less than
      // 1 + A / 2^16 <= 1.5 units and T is exact (c is B, or B - 1 and then
      // 2^31 - floor(2^31 / B), which inv's top bits give exactly), so the
      // excess stays below (1.5 i + 1) / 2^32 < 1 / 2B while B <= 2^15:
      // closer than q's fraction (a multiple of 1 / 2B) comes to the next
      // integer, so the floor is exact. No step waits on the one before
      // but for two additions, which lets the stores run back to back.
      const std::uint64_t inv = ((std::uint64_t{1} << 48) + static_cast<std::uint64_t>(B) - 1) /
                                static_cast<std::uint64_t>(B);
      const std::uint64_t S = (static_cast<std::uint64_t>(A) * inv + 0xFFFF) >> 16;
      const std::uint64_t T = (std::uint64_t{1} << 31) - (c == B ? 0 : inv >> 17);
      std::uint64_t acc = static_cast<std::uint64_t>(ilo) * S + T;
      std::ptrdiff_t major = off - static_cast<std::ptrdiff_t>(acc >> 32) * stepMinor;
      for (std::int64_t k = 0; k < count; ++k) {
        base[major + static_cast<std::ptrdiff_t>(acc >> 32) * stepMinor] = pixel;
        major += stepMajor;
        acc += S;
      }
      return;
    }
    for (std::int64_t k = 0; k < count; ++k) {
      base[off] = pixel;
      off += stepMajor;
      e += twoA;
      // Without a branch: whether the minor coordinate steps follows the
      // slope, which a branch predictor cannot guess for most lines.
      const std::int64_t step = -static_cast<std::int64_t>(e >= twoB);
      e -= twoB & step;
      off += stepMinor & step;
    }
    return;
  }
  // Dashed or patterned: track the coordinates.
  const int sx = xMajor ? sM : sm, sy = xMajor ? sm : sM;
  if (dashed) {
    DashWalker walk(dashes, phase0 + static_cast<std::uint64_t>(ilo));
    for (std::int64_t k = 0; k < count; ++k) {
      if (walk.On()) {
        s.Row(static_cast<int>(y))[x] =
            paint.pattern != nullptr ? PatternAt(*paint.pattern, x, y) : paint.pixel;
      }
      walk.Step();
      e += twoA;
      const bool carry = e >= twoB;
      if (carry) e -= twoB;
      if (xMajor) {
        x += sx;
        if (carry) y += sy;
      } else {
        y += sy;
        if (carry) x += sx;
      }
    }
  } else {
    for (std::int64_t k = 0; k < count; ++k) {
      s.Row(static_cast<int>(y))[x] = PatternAt(*paint.pattern, x, y);
      e += twoA;
      const bool carry = e >= twoB;
      if (carry) e -= twoB;
      if (xMajor) {
        x += sx;
        if (carry) y += sy;
      } else {
        y += sy;
        if (carry) x += sx;
      }
    }
  }
}

// ---- Filled shapes -----------------------------------------------------------------

void FillConvex(const Surface& s, const PointD* pts, std::size_t n, const Paint& paint,
                Coverage* cover) {
  if (n < 3 || s.ClipEmpty()) return;
  // Walk the two chains from the top vertex down: each row meets one edge of
  // each chain (a convex polygon), so a row costs two evaluations.
  std::size_t top = 0;
  double ymin = pts[0].y, ymax = pts[0].y, xmin = pts[0].x, xmax = pts[0].x;
  for (std::size_t i = 1; i < n; ++i) {
    if (pts[i].y < ymin) {
      ymin = pts[i].y;
      top = i;
    }
    ymax = std::max(ymax, pts[i].y);
    xmin = std::min(xmin, pts[i].x);
    xmax = std::max(xmax, pts[i].x);
  }
  if (!(ymin < ymax)) return;
  // Wholly beside the clip rectangle: no row has a pixel.
  if (xmax < s.clipLeft || xmin > s.clipRight) return;
  struct Chain {
    const PointD* pts;
    std::size_t n, at, steps;
    int dir;
    double y0, y1, x0, k;
    // Moves to the edge that covers yc; false past the chain's end.
    bool Cover(double yc) {
      while (!(yc < y1)) {
        if (steps == n) return false;
        const std::size_t next = dir > 0 ? (at + 1 == n ? 0 : at + 1) : (at == 0 ? n - 1 : at - 1);
        const PointD& a = pts[at];
        const PointD& b = pts[next];
        at = next;
        ++steps;
        if (b.y < a.y) return false;  // the chain turned upwards: past the bottom
        y0 = a.y;
        y1 = b.y;
        x0 = a.x;
        k = b.y > a.y ? (b.x - a.x) / (b.y - a.y) : 0;
      }
      return true;
    }
    double X(double yc) const { return x0 + (yc - y0) * k; }
  };
  Chain left{pts, n, top, 0, -1, ymin, ymin, pts[top].x, 0};
  Chain right{pts, n, top, 0, 1, ymin, ymin, pts[top].x, 0};
  const long y0 = CentreAtOrAfter(ymin, s.clipTop, s.clipBottom);
  const long y1 = CentreAtOrAfter(ymax, s.clipTop, s.clipBottom);
  for (long y = y0; y < y1; ++y) {
    const double yc = y + 0.5;
    if (!left.Cover(yc) || !right.Cover(yc)) break;
    double xa = left.X(yc), xb = right.X(yc);
    if (xb < xa) std::swap(xa, xb);
    const long x0 = CentreAtOrAfter(xa, s.clipLeft, s.clipRight);
    const long x1 = CentreAtOrAfter(xb, s.clipLeft, s.clipRight);
    if (x0 >= x1) continue;
    if (cover != nullptr) {
      cover->Add(y, x0, x1);
      continue;
    }
    std::uint32_t* row = s.Row(static_cast<int>(y));
    if (paint.pattern == nullptr) {
      const std::uint32_t pixel = paint.pixel;
      for (long x = x0; x < x1; ++x) row[x] = pixel;
    } else {
      for (long x = x0; x < x1; ++x) row[x] = PatternAt(*paint.pattern, x, y);
    }
  }
}

void FillContours(const Surface& s, const std::vector<std::vector<PointD>>& contours, bool nonZero,
                  const Paint& paint) {
  if (s.ClipEmpty()) return;
  // An edge stored from top to bottom; dir remembers whether the contour ran down (1) or up (-1)
  // along it.
  struct Edge {
    double xa, ya, xb, yb;  // ya < yb
    int dir;
    long first, last;  // rows [first, last)
  };
  std::vector<Edge> edges;
  for (const auto& c : contours) {
    const std::size_t n = c.size();
    if (n < 2) continue;
    // j trails i and starts at the last point, so the closing edge is included without a repeated
    // first point.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      PointD a = c[j], b = c[i];
      if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)))
        continue;
      // A horizontal edge bounds no row, and the crossing formula below would divide by zero.
      if (a.y == b.y) continue;
      int dir = 1;
      if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
      }
      Edge e{a.x,
             a.y,
             b.x,
             b.y,
             dir,
             CentreAtOrAfter(a.y, s.clipTop, s.clipBottom),
             CentreAtOrAfter(b.y, s.clipTop, s.clipBottom)};
      // Drops edges that reach no visible row centre. An edge starting above the clip gets first =
      // clipTop.
      if (e.first < e.last) edges.push_back(e);
    }
  }
  if (edges.empty()) return;
  // Sorted by first row, the edges enter the active list through one index that only moves
  // forward.
  std::sort(edges.begin(), edges.end(),
            [](const Edge& a, const Edge& b) { return a.first < b.first; });
  long yEnd = 0;
  for (const Edge& e : edges) yEnd = std::max(yEnd, e.last);
  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> xs;
  std::size_t next = 0;
  for (long y = edges[0].first; y < yEnd; ++y) {
    while (next < edges.size() && edges[next].first <= y) active.push_back(&edges[next++]);
    active.erase(
        std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->last <= y; }),
        active.end());
    if (active.empty()) {
      // Jumps over a gap between shapes; the - 1 is made up by the loop's ++y.
      if (next < edges.size()) y = edges[next].first - 1;
      continue;
    }
    const double yc = y + 0.5;
    xs.clear();
    for (const Edge* e : active)
      xs.emplace_back(e->xa + (yc - e->ya) * (e->xb - e->xa) / (e->yb - e->ya), e->dir);
    // Sorting anew on each row keeps the crossings in order even where edges cross each other.
    std::sort(xs.begin(), xs.end());
    int winding = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      // Two nested contours of the same direction give windings 1, 2, 1: non-zero fills right
      // across, even-odd leaves the inner one open.
      winding += nonZero ? xs[i].second : 1;
      const bool inside = nonZero ? winding != 0 : (winding & 1) != 0;
      if (inside) {
        FillSpan(s, y, CentreAtOrAfter(xs[i].first, s.clipLeft, s.clipRight),
                 CentreAtOrAfter(xs[i + 1].first, s.clipLeft, s.clipRight), paint);
      }
    }
  }
}

namespace {

// Pixels of row y whose centres lie strictly inside the ellipse around
// (cx, cy) with radii a, b: [*x0, *x1). False when none.
bool EllipseSpan(const Surface& s, double cx, double cy, double a, double b, long y, long* x0,
                 long* x1) {
  // The inner ellipse of a wide pen can have a radius of zero or less; it then has no span, and
  // the division below is avoided.
  if (a <= 0 || b <= 0) return false;
  const double d = (y + 0.5 - cy) / b;
  if (!(d * d < 1)) return false;
  // For centre (5, 5), radii 5 and y = 0, d = -0.9 and w is about 2.18, which gives pixels 3 to 6.
  // The results are clamped one pixel outside the clip, so that DrawEllipse does not take the
  // clip's edge for the outline.
  const double w = a * std::sqrt(1 - d * d);
  *x0 = CentreAfter(cx - w, s.clipLeft - 1, s.clipRight + 1);
  *x1 = CentreAtOrAfter(cx + w, s.clipLeft - 1, s.clipRight + 1);
  return *x0 < *x1;
}

}  // namespace

void FillDisc(const Surface& s, PointD c, double r, const Paint& paint, Coverage* cover) {
  if (!(r > 0) || s.ClipEmpty()) return;
  const long y0 = CentreAfter(c.y - r, s.clipTop, s.clipBottom);
  const long y1 = CentreAtOrAfter(c.y + r, s.clipTop, s.clipBottom);
  for (long y = y0; y < y1; ++y) {
    long x0, x1;
    if (!EllipseSpan(s, c.x, c.y, r, r, y, &x0, &x1)) continue;
    if (cover != nullptr) {
      cover->Add(y, x0, x1);
    } else {
      FillSpan(s, y, x0, x1, paint);
    }
  }
}

void DrawEllipse(const Surface& s, long l, long t, long r, long b, const Paint* fill,
                 const Paint* outline, int penWidth) {
  // The corners may come in any order.
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (l == r || t == b || s.ClipEmpty()) return;
  const double cx = (static_cast<double>(l) + r) / 2, cy = (static_cast<double>(t) + b) / 2;
  const double a = (static_cast<double>(r) - l) / 2, bb = (static_cast<double>(b) - t) / 2;
  if (outline == nullptr || penWidth > 1) {
    const double hw = outline == nullptr ? 0 : penWidth / 2.0;
    // The pen straddles the boundary, half inside and half outside: a box 20 wide with a pen of 4
    // has radii 8 and 12. Without an outline both ellipses are the same.
    const double ia = a - hw, ib = bb - hw;  // inner: the brush
    const double oa = a + hw, ob = bb + hw;  // outer edge of the pen
    const long y0 = CentreAfter(cy - ob, s.clipTop, s.clipBottom);
    const long y1 = CentreAtOrAfter(cy + ob, s.clipTop, s.clipBottom);
    for (long y = y0; y < y1; ++y) {
      long ox0, ox1, ix0 = 0, ix1 = 0;
      if (!EllipseSpan(s, cx, cy, oa, ob, y, &ox0, &ox1)) continue;
      const bool inner = EllipseSpan(s, cx, cy, ia, ib, y, &ix0, &ix1);
      if (outline == nullptr) {
        if (fill != nullptr) FillSpan(s, y, ox0, ox1, *fill);
        continue;
      }
      // The row crosses only the ring, near the top or bottom, or the pen leaves no interior at
      // all.
      if (!inner) {
        FillSpan(s, y, ox0, ox1, *outline);
        continue;
      }
      // Ring on the left, ring on the right, then the brush between them, so no pixel is painted
      // twice.
      FillSpan(s, y, ox0, ix0, *outline);
      FillSpan(s, y, ix1, ox1, *outline);
      if (fill != nullptr) FillSpan(s, y, ix0, ix1, *fill);
    }
    return;
  }
  // 1-pixel outline: the pixels inside with a 4-neighbour outside.
  const long y0 = CentreAfter(cy - bb, s.clipTop - 1, s.clipBottom + 1);
  const long y1 = CentreAtOrAfter(cy + bb, s.clipTop - 1, s.clipBottom + 1);
  const long first = std::max<long>(y0, s.clipTop), end = std::min<long>(y1, s.clipBottom);
  for (long y = first; y < end; ++y) {
    long x0, x1;
    if (!EllipseSpan(s, cx, cy, a, bb, y, &x0, &x1)) continue;
    long ux0, ux1, dx0, dx1;
    // EllipseSpan does not clip rows, so the neighbours of the first and last visible rows are
    // still found correctly.
    const bool up = EllipseSpan(s, cx, cy, a, bb, y - 1, &ux0, &ux1);
    const bool down = EllipseSpan(s, cx, cy, a, bb, y + 1, &dx0, &dx1);
    long i0 = x1, i1 = x1;  // interior
    if (up && down) {
      // A pixel is interior when its left and right neighbours lie in this row's span and the ones
      // above and below lie in theirs.
      i0 = std::max({x0 + 1, ux0, dx0});
      i1 = std::min({x1 - 1, ux1, dx1});
      // With no interior, the first outline span takes the whole row and the other two are empty.
      if (i0 >= i1) i0 = i1 = x1;
    }
    FillSpan(s, y, x0, i0, *outline);
    FillSpan(s, y, i1, x1, *outline);
    if (fill != nullptr) FillSpan(s, y, i0, i1, *fill);
  }
}

}  // namespace platform::gdi
