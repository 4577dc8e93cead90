#include "store/dash.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorerar {

namespace {

constexpr double kTolerance = 0.001;
constexpr double kRemainderRatio = 1.6;

// Appends points to `processed`, each the previous point moved along one
// direction: one stored coordinate for an axis, the unit vector otherwise.
class Emitter {
 public:
  explicit Emitter(zimShowCustomVertex3dBuffer& processed) : out_(processed) {}

  bool Start(const zimShowVertex3d& v) {
    if (!out_.EnsureRoom(1)) return false;
    out_.data[out_.count++] = v;
    return true;
  }
  void AlongAxis(int axis, double sign) {
    axis_ = axis;
    sign_ = sign;
  }
  void AlongUnit(const float u[3]) {
    axis_ = -1;
    sign_ = 1.0;
    for (int c = 0; c < 3; ++c) unit_[c] = u[c];
  }
  // Lays the distance t from the last point.
  void Emit(double t) {
    if (out_.count == 0 || !out_.EnsureRoom(1)) return;
    zimShowVertex3d p = out_.data[out_.count - 1];
    float* c = &p.x;
    if (axis_ >= 0) {
      c[axis_] = static_cast<float>(c[axis_] + sign_ * t);
    } else {
      for (int i = 0; i < 3; ++i) c[i] = static_cast<float>(c[i] + t * unit_[i]);
    }
    out_.data[out_.count++] = p;
  }

 private:
  zimShowCustomVertex3dBuffer& out_;
  int axis_ = 0;
  double sign_ = 1.0;
  float unit_[3] = {0.0f, 0.0f, 0.0f};
};

struct Pattern {
  const float* dashes;
  unsigned k;
  double dl;
  double a(unsigned i) const { return std::fabs(static_cast<double>(dashes[i])); }
};

void Difference(const zimShowVertex3d& from, const zimShowVertex3d& to, double d[3]) {
  d[0] = static_cast<double>(to.x) - from.x;
  d[1] = static_cast<double>(to.y) - from.y;
  d[2] = static_cast<double>(to.z) - from.z;
}

void UnitOf(const double d[3], float u[3]) {
  float f[3] = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
  float len = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (int c = 0; c < 3; ++c) u[c] = len > 0.0f ? f[c] / len : 0.0f;
}

// n patterns, the first dash of the first one replaced by `first`, the very
// last dash left out when `dropLast`.
void EmitPatterns(Emitter& e, const Pattern& pat, std::uint64_t n, double first, bool dropLast) {
  for (std::uint64_t rep = 0; rep < n; ++rep) {
    for (unsigned i = 0; i < pat.k; ++i) {
      if (dropLast && rep + 1 == n && i + 1 == pat.k) break;
      e.Emit(rep == 0 && i == 0 ? first : pat.a(i));
    }
  }
}

void SingleSegment(Emitter& e, const Pattern& pat, const zimShowVertex3d& a,
                   const zimShowVertex3d& b) {
  double d[3];
  Difference(a, b, d);
  double L;
  bool axis = true;
  if (std::fabs(d[1]) < kTolerance && std::fabs(d[2]) < kTolerance) {
    L = d[0];
    e.AlongAxis(0, L > 0 ? 1.0 : -1.0);
  } else if (std::fabs(d[2]) < kTolerance && std::fabs(d[0]) < kTolerance) {
    L = d[1];
    e.AlongAxis(1, L > 0 ? 1.0 : -1.0);
  } else if (std::fabs(d[0]) < kTolerance && std::fabs(d[1]) < kTolerance) {
    L = d[2];
    e.AlongAxis(2, L > 0 ? 1.0 : -1.0);
  } else {
    axis = false;
    float u[3];
    UnitOf(d, u);
    e.AlongUnit(u);
    L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
  double length = std::fabs(L);
  auto n = static_cast<std::uint64_t>(length / pat.dl);
  double r = length - static_cast<double>(n) * pat.dl;
  if (r < 0.0) r = 0.0;
  double a0 = pat.a(0);
  double last = pat.a(pat.k - 1);
  double h = (r + a0) / 2.0;
  double g = (r + last) / 2.0;

  if (pat.k % 2 == 1) {  // odd layout
    EmitPatterns(e, pat, n, a0 + r / 2.0, false);
    e.Emit(r / 2.0);
    return;
  }
  if (r > a0) {  // long
    if (n >= 1) {
      EmitPatterns(e, pat, n, h, false);
      e.Emit(h);
    } else {
      e.Emit(axis ? r : h);
    }
    return;
  }
  if (r * kRemainderRatio > a0) {  // medium
    EmitPatterns(e, pat, n, a0, false);
    e.Emit(r);
    return;
  }
  // short
  if (axis) {
    if (n >= 1) {
      EmitPatterns(e, pat, n, h, false);
      e.Emit(h);
    } else {
      e.Emit(r);
    }
    return;
  }
  if (n >= 1) {
    EmitPatterns(e, pat, n, a0 + g, true);
    e.Emit(g);
    return;
  }
  double sum = 0.0;
  for (unsigned i = 0; i < pat.k; ++i) {
    if (sum + pat.a(i) > r) break;
    sum += pat.a(i);
    e.Emit(pat.a(i));
  }
}

// The state of the continuous walk over one polyline. patternLeft 0 means
// that no repetition is under way: the next segment lays whole patterns
// from the first dash. This also covers segments that end exactly at the
// end of a repetition, and walks that finish a repetition only through
// rounding.
struct Walk {
  double patternLeft = 0.0;
  double dashLeft = 0.0;
  int dashIndex = 0;
};

void WalkSegment(Emitter& e, const Pattern& pat, Walk& w, const zimShowVertex3d& from,
                 const zimShowVertex3d& to) {
  double d[3];
  Difference(from, to, d);
  double R = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (!(R >= kTolerance)) return;
  float u[3];
  UnitOf(d, u);
  e.AlongUnit(u);
  const unsigned k = pat.k;
  unsigned next = (w.dashIndex + 1 >= static_cast<int>(k) || w.dashIndex < 0)
                      ? 0u
                      : static_cast<unsigned>(w.dashIndex + 1);

  double prevLeft = w.patternLeft;
  if (prevLeft > R) {
    // The repetition under way does not end in this segment.
    w.patternLeft = prevLeft - R;
    if (w.dashLeft > 0.0) {
      if (w.dashLeft > R) {
        e.Emit(R);
        e.Emit(0.0);
        w.dashLeft -= R;
        return;
      }
      e.Emit(w.dashLeft);
      R -= w.dashLeft;
      w.dashLeft = 0.0;
    }
    for (unsigned i = next; i < k; ++i) {
      w.dashIndex = static_cast<int>(i);
      if (pat.a(i) > R) {
        e.Emit(R);
        e.Emit(0.0);
        w.dashLeft = pat.a(i) - R;
        return;
      }
      e.Emit(pat.a(i));
      R -= pat.a(i);
    }
    // The pattern ran out before the segment did: only rounding gets here.
    w.patternLeft = 0.0;
    return;
  }

  double span = R - prevLeft;
  auto c = static_cast<std::uint64_t>(std::fabs(span) / pat.dl);
  double rem = span - static_cast<double>(c) * pat.dl;
  if (prevLeft > 0.0) {
    // Finish the repetition under way.
    if (w.dashLeft > 0.0) {
      e.Emit(w.dashLeft);
      prevLeft -= w.dashLeft;
      w.dashLeft = 0.0;
    }
    if (prevLeft >= kTolerance) {
      for (unsigned i = next; i < k; ++i) {
        if (pat.a(i) > prevLeft) {
          e.Emit(prevLeft);
          e.Emit(0.0);
          break;
        }
        e.Emit(pat.a(i));
        prevLeft -= pat.a(i);
      }
    }
    // The repetition ends in this segment; what a cut left over is rounding.
    w.dashLeft = 0.0;
  }
  EmitPatterns(e, pat, c, pat.a(0), false);
  w.patternLeft = 0.0;
  if (rem > 0.0) {
    for (unsigned i = 0; i < k; ++i) {
      w.dashIndex = static_cast<int>(i);
      if (rem < pat.a(i)) {
        e.Emit(rem);
        e.Emit(0.0);
        w.dashLeft = pat.a(i) - rem;
        w.patternLeft = pat.dl - (span - static_cast<double>(c) * pat.dl);
        return;
      }
      e.Emit(pat.a(i));
      rem -= pat.a(i);
    }
  }
}

// An upper estimate of the points a polyline adds, or 0 for a pattern far
// too fine for its polyline (or lengths that are not finite).
unsigned EstimatePoints(const Pattern& pat, const zimShowVertex3d* v, unsigned first, unsigned end,
                        unsigned alreadyUsed) {
  if (alreadyUsed >= kMaxDashPoints) return 0;
  double most = std::min<double>(kMaxDashPointsPerPolyline, kMaxDashPoints - alreadyUsed);
  double total = 4.0;
  for (unsigned j = first + 1; j < end; ++j) {
    double d[3];
    Difference(v[j - 1], v[j], d);
    double R = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    total += (R / pat.dl + 2.0) * (pat.k + 2.0);
    if (!(total <= most)) return 0;
  }
  return static_cast<unsigned>(total);
}

}  // namespace

void BuildDashSegments(unsigned firstPen, zimShowCustomVertex3dBuffer& processed,
                       const zimShowCustomVertex3dBuffer& vertices, const zimShowPen* pens,
                       unsigned penCount, zimShowBuffer<zimShowPolylineData>& polylines) {
  processed.count = 0;
  processed.lastStart = 0;
  for (unsigned i = 0; i < polylines.count; ++i) {
    polylines.data[i].startProcessed = polylines.data[i].endProcessed = 0;
  }
  if (pens == nullptr) return;
  Emitter e(processed);
  for (unsigned pi = firstPen; pi < penCount; ++pi) {
    const zimShowPen& pen = pens[pi];
    if (!pen.Dashed()) continue;
    Pattern pat{pen.dashes.data(), pen.DashesHeld(), static_cast<double>(pen.dashLength)};
    // The pattern length is recomputed from what is held, so a length read
    // from a file cannot disagree with the dashes.
    double dl = 0.0;
    for (unsigned i = 0; i < pat.k; ++i) dl += pat.a(i);
    pat.dl = dl;
    if (!(pat.dl > 0.0) || !std::isfinite(pat.dl)) continue;
    for (ULONG index : pen.members) {
      if (index >= polylines.count) continue;
      zimShowPolylineData& p = polylines.data[index];
      if (p.show == 0) continue;
      if (p.startVertex >= p.endVertex || p.endVertex > vertices.count) continue;
      unsigned n = p.endVertex - p.startVertex;
      const zimShowVertex3d* v = vertices.data;
      unsigned first = p.startVertex;
      if (n >= 3 && (p.type & kPolylineTypeCircle) != 0) first += 1;
      unsigned estimate = EstimatePoints(pat, v, first, p.endVertex, processed.count);
      if (estimate == 0) {
        // Drawn solid: an empty processed range.
        p.startProcessed = p.endProcessed = processed.count;
        continue;
      }
      // Room for the whole run at once, and at least as much again as is
      // there: growing by the run alone (or point by point) past 1024 points
      // would copy the buffer over and over.
      if (std::uint64_t{processed.count} + estimate >= processed.growthThreshold) {
        processed.EnsureRoom(std::max(estimate, processed.count));
      }
      p.startProcessed = processed.count;
      if (!e.Start(v[first])) {
        p.endProcessed = processed.count;
        continue;
      }
      if (n <= 2) {
        if (n == 2) SingleSegment(e, pat, v[p.startVertex], v[p.startVertex + 1]);
      } else {
        Walk w;
        for (unsigned j = first + 1; j < p.endVertex; ++j) WalkSegment(e, pat, w, v[j - 1], v[j]);
      }
      p.endProcessed = processed.count;
    }
  }
}

}  // namespace vorerar
