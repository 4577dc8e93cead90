// Clipping, triangle setup, binning into row bands and scan conversion.
#include "platform/d3d9/raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace d3d9sw {

// ---------------------------------------------------------------------------
// Worker threads

namespace {

class Pool {
 public:
  static Pool& Get() {
    static Pool pool;
    return pool;
  }

  int Threads() const { return threads_; }

  void SetThreads(int n) {
    std::unique_lock<std::mutex> lock(setMutex_);
    Stop();
    threads_ = n > 0 ? std::min(n, 64) : DefaultThreads();
    Start();
  }

  // Runs task(i) for i in [0, tasks); the caller takes part.
  void Run(int tasks, const std::function<void(int)>& task) {
    if (tasks <= 0) return;
    if (threads_ <= 1 || tasks == 1) {
      for (int i = 0; i < tasks; ++i) task(i);
      return;
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      task_ = &task;
      taskCount_ = tasks;
      next_.store(0);
      pending_ = static_cast<int>(workers_.size());
      ++generation_;
    }
    wake_.notify_all();
    Work(task, tasks);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    task_ = nullptr;
  }

  ~Pool() { Stop(); }

 private:
  Pool() {
    threads_ = DefaultThreads();
    Start();
  }

  static int DefaultThreads() {
    const unsigned hc = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hc == 0 ? 1u : hc, 1u, 16u));
  }

  void Work(const std::function<void(int)>& task, int tasks) {
    for (;;) {
      const int i = next_.fetch_add(1);
      if (i >= tasks) break;
      task(i);
    }
  }

  // `seen` is the generation current when the thread started, so that a
  // thread started after earlier runs waits for the next one.
  void Loop(std::uint64_t seen) {
    for (;;) {
      const std::function<void(int)>* task = nullptr;
      int tasks = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
        task = task_;
        tasks = taskCount_;
      }
      Work(*task, tasks);
      std::unique_lock<std::mutex> lock(mutex_);
      if (--pending_ == 0) done_.notify_one();
    }
  }

  void Start() {
    quit_ = false;
    std::uint64_t current;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      current = generation_;
    }
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this, current] { Loop(current); });
  }

  void Stop() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
  }

  std::mutex setMutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  const std::function<void(int)>* task_ = nullptr;
  int taskCount_ = 0;
  std::atomic<int> next_{0};
  int pending_ = 0;
  std::uint64_t generation_ = 0;
  bool quit_ = false;
  int threads_ = 1;
};

}  // namespace

void SetThreadCount(int n) { Pool::Get().SetThreads(n); }
int ThreadCount() { return Pool::Get().Threads(); }

void ParallelFor(std::size_t n, std::size_t grain,
                 const std::function<void(std::size_t, std::size_t)>& fn) {
  if (n == 0) return;
  grain = std::max<std::size_t>(grain, 1);
  const std::size_t pieces = (n + grain - 1) / grain;
  if (pieces == 1 || Pool::Get().Threads() <= 1) {
    fn(0, n);
    return;
  }
  Pool::Get().Run(static_cast<int>(pieces), [&](int i) {
    const std::size_t b = static_cast<std::size_t>(i) * grain;
    fn(b, std::min(n, b + grain));
  });
}

// ---------------------------------------------------------------------------
// Clipping

namespace {

// Screen coordinates stay within this many pixels outside the viewport, so
// that 24.8 fixed-point vertices and their edge products fit in 64 bits.
constexpr float kGuardPixels = 16384.0f;
constexpr int kSubBits = 8;
constexpr int kSub = 1 << kSubBits;
constexpr float kMinW = 1e-30f;

}  // namespace

float GuardFactor(const RasterState& rs, bool horizontal) {
  const float size = std::max(horizontal ? rs.vpW : rs.vpH, 1.0f);
  return 1.0f + 2.0f * kGuardPixels / size;
}

std::uint16_t Outcode(const ClipVertex& v, float gx, float gy) {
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

constexpr std::uint16_t kNeedsClip =
    kOutNear | kOutFar | kOutGuardLeft | kOutGuardRight | kOutGuardTop | kOutGuardBottom | kOutW;
constexpr std::uint16_t kRejectMask =
    0x3F | kOutGuardLeft | kOutGuardRight | kOutGuardTop | kOutGuardBottom | kOutW;

// Signed distance of a vertex to clip plane p (inside >= 0).
float PlaneDist(const ClipVertex& v, int p, float gx, float gy) {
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

// Sutherland-Hodgman against the planes flagged in `planes`. Returns the
// vertex count of the clipped polygon in `out` (at most 3 + 7).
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
      if (da >= 0) out[m++] = a;
      if ((da >= 0) != (db >= 0)) out[m++] = Intersect(a, b, p, gx, gy);
    }
    n = m;
    std::swap(in, out);
  }
  if (in != poly)
    for (int i = 0; i < n; ++i) poly[i] = in[i];
  return n;
}

// Clips segment a-b against the flagged planes; false when nothing is left.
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

// ---------------------------------------------------------------------------
// Screen-space records

struct ScreenVertex {
  float x, y, z;
  float c[4];  // r, g, b, a
  float iw;    // 1 / w, for perspective-correct colours
};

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

std::uint32_t PackColor(const float* c) {
  auto q = [](float f) -> std::uint32_t {
    if (!(f > 0.0f)) return 0;
    if (f >= 255.0f) return 255;
    return static_cast<std::uint32_t>(f + 0.5f);
  };
  return (q(c[3]) << 24) | (q(c[0]) << 16) | (q(c[1]) << 8) | q(c[2]);
}

struct Tri {
  std::int32_t x[3], y[3];  // 24.8 fixed point, oriented so the area is positive
  std::int32_t bias[3];     // 1 for top-left edges (edge i runs from vertex i to i + 1)
  int rowMin, rowMax, colMin, colMax;
  double ox, oy;          // reference point of the planes (vertex 0)
  double z0, dzdx, dzdy;  // depth including bias
  bool flat;
  std::uint32_t color;  // flat colour (ARGB)
  // Colour planes; under perspective (w differing between the vertices)
  // they are planes of colour / w, divided per pixel by the plane of 1 / w.
  float c0[4], dcdx[4], dcdy[4];
  bool perspective;
  double iw0, diwdx, diwdy;
};

struct Line {
  float x0, y0, x1, y1;
  float z0, z1;
  float c0[4], c1[4];
  float iw0, iw1;  // 1 / w at the ends, for perspective-correct colours
  bool flat;
  std::uint32_t color;
  bool xMajor;
  int lo, hi;  // inclusive range along the major axis, clamped to the viewport
  int rowMin, rowMax;
};

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
  std::int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

std::int32_t ToFixed(float v) { return static_cast<std::int32_t>(std::lrint(v * kSub)); }

// Triangle setup from three screen vertices; false when nothing can be drawn.
bool SetupTriangle(const ScreenVertex* s, const RasterState& rs, bool flatColorFromFirst, Tri& t) {
  std::int32_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = ToFixed(s[i].x);
    Y[i] = ToFixed(s[i].y);
  }
  std::int64_t area = static_cast<std::int64_t>(X[1] - X[0]) * (Y[2] - Y[0]) -
                      static_cast<std::int64_t>(X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return false;
  if (rs.cull == 3 && area < 0) return false;  // D3DCULL_CCW
  if (rs.cull == 2 && area > 0) return false;  // D3DCULL_CW
  int order[3] = {0, 1, 2};
  if (area < 0) {
    order[1] = 2;
    order[2] = 1;
    area = -area;
  }
  for (int i = 0; i < 3; ++i) {
    t.x[i] = X[order[i]];
    t.y[i] = Y[order[i]];
  }
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const std::int32_t dy = t.y[j] - t.y[i], dx = t.x[j] - t.x[i];
    t.bias[i] = (dy < 0 || (dy == 0 && dx > 0)) ? 1 : 0;
  }
  const std::int32_t minX = std::min({t.x[0], t.x[1], t.x[2]});
  const std::int32_t maxX = std::max({t.x[0], t.x[1], t.x[2]});
  const std::int32_t minY = std::min({t.y[0], t.y[1], t.y[2]});
  const std::int32_t maxY = std::max({t.y[0], t.y[1], t.y[2]});
  // Sample points inside the bounding box, widened by the largest
  // multisample offset (8/16 pixel); the spans decide exactly.
  const std::int32_t off = rs.multisample ? kSub / 2 : 0;
  t.colMin = std::max(rs.clipX0, static_cast<int>(-FloorDiv(off - minX, kSub)));
  t.colMax = std::min(rs.clipX1 - 1, static_cast<int>(FloorDiv(maxX + off, kSub)));
  t.rowMin = std::max(rs.clipY0, static_cast<int>(-FloorDiv(off - minY, kSub)));
  t.rowMax = std::min(rs.clipY1 - 1, static_cast<int>(FloorDiv(maxY + off, kSub)));
  if (t.colMin > t.colMax || t.rowMin > t.rowMax) return false;

  // Attribute planes in pixel units, relative to vertex 0.
  const ScreenVertex* v[3] = {&s[order[0]], &s[order[1]], &s[order[2]]};
  const double x0 = t.x[0] / double(kSub), y0 = t.y[0] / double(kSub);
  const double x1 = t.x[1] / double(kSub) - x0, y1 = t.y[1] / double(kSub) - y0;
  const double x2 = t.x[2] / double(kSub) - x0, y2 = t.y[2] / double(kSub) - y0;
  const double det = x1 * y2 - x2 * y1;
  auto plane = [&](double a0, double a1, double a2, double& ddx, double& ddy) {
    const double d1 = a1 - a0, d2 = a2 - a0;
    ddx = (d1 * y2 - d2 * y1) / det;
    ddy = (x1 * d2 - x2 * d1) / det;
  };
  t.ox = x0;
  t.oy = y0;
  plane(v[0]->z, v[1]->z, v[2]->z, t.dzdx, t.dzdy);
  t.z0 = v[0]->z + rs.depthBias + rs.slopeBias * std::max(std::fabs(t.dzdx), std::fabs(t.dzdy));

  const float* c0 = v[0]->c;
  const float* c1 = v[1]->c;
  const float* c2 = v[2]->c;
  if (flatColorFromFirst) {
    t.flat = true;
    t.color = PackColor(s[0].c);
  } else if (std::equal(c0, c0 + 4, c1) && std::equal(c0, c0 + 4, c2)) {
    t.flat = true;
    t.color = PackColor(c0);
  } else {
    t.flat = false;
    const double w0 = v[0]->iw, w1 = v[1]->iw, w2 = v[2]->iw;
    t.perspective = !(w0 == w1 && w0 == w2);
    if (!t.perspective) {
      for (int k = 0; k < 4; ++k) {
        double ddx, ddy;
        plane(c0[k], c1[k], c2[k], ddx, ddy);
        t.c0[k] = c0[k];
        t.dcdx[k] = static_cast<float>(ddx);
        t.dcdy[k] = static_cast<float>(ddy);
      }
    } else {
      t.iw0 = w0;
      plane(w0, w1, w2, t.diwdx, t.diwdy);
      for (int k = 0; k < 4; ++k) {
        double ddx, ddy;
        plane(c0[k] * w0, c1[k] * w1, c2[k] * w2, ddx, ddy);
        t.c0[k] = static_cast<float>(c0[k] * w0);
        t.dcdx[k] = static_cast<float>(ddx);
        t.dcdy[k] = static_cast<float>(ddy);
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Fragments

struct FragOps {
  Target t;
  bool zTest, zWrite;
  int zFunc;
  bool blend;
  int sb, db;
  bool multisample;
};

inline bool DepthPass(int func, std::uint32_t z, std::uint32_t d) {
  switch (func) {
    case 1:
      return false;
    case 2:
      return z < d;
    case 3:
      return z == d;
    case 4:
      return z <= d;
    case 5:
      return z > d;
    case 6:
      return z != d;
    case 7:
      return z >= d;
    default:
      return true;
  }
}

inline std::uint32_t Factor(int f, std::uint32_t sc, std::uint32_t sa, std::uint32_t dc) {
  switch (f) {
    case 1:
      return 0;
    case 2:
      return 255;
    case 3:
      return sc;
    case 4:
      return 255 - sc;
    case 5:
      return sa;
    case 6:
      return 255 - sa;
    case 7:
      return 255;  // X8 targets read alpha as one
    case 8:
      return 0;
    case 9:
      return dc;
    case 10:
      return 255 - dc;
    default:
      return 255;
  }
}

inline std::uint32_t Blend(std::uint32_t src, std::uint32_t dst, int sb, int db) {
  const std::uint32_t sa = src >> 24;
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    std::uint32_t v = (s * Factor(sb, s, sa, d) + d * Factor(db, s, sa, d) + 127) / 255;
    if (v > 255) v = 255;
    out |= v << shift;
  }
  return out;
}

inline std::uint32_t QuantDepth(double z) {
  if (!(z > 0.0)) return 0;
  if (z >= 1.0) return 65535;
  return static_cast<std::uint32_t>(z * 65535.0 + 0.5);
}

// Writes one sample.
inline void Fragment(const FragOps& f, std::size_t i, std::uint32_t z, std::uint32_t color) {
  if (f.t.depth != nullptr) {
    std::uint16_t& d = f.t.depth[i];
    if (f.zTest && !DepthPass(f.zFunc, z, d)) return;
    if (f.zWrite) d = static_cast<std::uint16_t>(z);
  }
  std::uint32_t& c = f.t.color[i];
  c = f.blend ? Blend(color, c, f.sb, f.db) : (color | 0xFF000000u);
}

// Standard sample offsets in 1/16 pixel.
const int kOffsets2[2][2] = {{4, 4}, {-4, -4}};
const int kOffsets4[4][2] = {{-2, -6}, {6, -2}, {-6, 2}, {2, 6}};
const int kOffsets8[8][2] = {{1, -3}, {-1, 3},  {5, 1}, {-3, -5},
                             {-5, 5}, {-7, -1}, {3, 7}, {7, -7}};

const int (*SampleOffsets(int samples))[2] {
  switch (samples) {
    case 2:
      return kOffsets2;
    case 4:
      return kOffsets4;
    case 8:
      return kOffsets8;
    default:
      return nullptr;
  }
}

// Pixels px of row py with sample offset (ox, oy) in 1/256 pixel covered by
// the triangle: [*lo, *hi].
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

inline int RoundHalfUp(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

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
  return l.rowMin <= l.rowMax;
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

// ---------------------------------------------------------------------------
// Batching: setup in parallel chunks, then rasterization in parallel bands.

constexpr int kBandRows = 16;
constexpr std::size_t kBatch = 1 << 16;
constexpr std::size_t kChunk = 4096;
constexpr std::size_t kSerialRecords = 64;

template <typename Rec>
struct ChunkOut {
  std::vector<Rec> recs;
  std::vector<std::vector<std::uint32_t>> bins;
};

struct Setup {
  const RasterState& rs;
  Prim prim;
  const ClipVertex* v;
  const std::uint16_t* oc;
  const std::uint32_t* idx;
  float gx, gy;
};

void EmitTriangles(const Setup& s, std::size_t p, std::vector<Tri>& out) {
  const std::uint32_t i0 = s.idx[3 * p], i1 = s.idx[3 * p + 1], i2 = s.idx[3 * p + 2];
  const std::uint16_t o0 = s.oc[i0], o1 = s.oc[i1], o2 = s.oc[i2];
  if ((o0 | o1 | o2) & kOutBad) return;
  if (o0 & o1 & o2 & kRejectMask) return;
  Tri t;
  if (!((o0 | o1 | o2) & kNeedsClip)) {
    const ScreenVertex sv[3] = {ToScreen(s.v[i0], s.rs), ToScreen(s.v[i1], s.rs),
                                ToScreen(s.v[i2], s.rs)};
    if (SetupTriangle(sv, s.rs, s.rs.flatShade, t)) out.push_back(t);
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
  for (int i = 1; i + 1 < n; ++i) {
    const ScreenVertex fan[3] = {sv[0], sv[i], sv[i + 1]};
    if (SetupTriangle(fan, s.rs, false, t)) out.push_back(t);
  }
}

void EmitPoint(const Setup& s, std::size_t p, std::vector<Tri>& out) {
  const std::uint32_t i0 = s.idx[p];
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
  rs.cull = 1;
  rs.slopeBias = 0;
  Tri t;
  const ScreenVertex a[3] = {q[0], q[1], q[2]}, b[3] = {q[0], q[2], q[3]};
  if (SetupTriangle(a, rs, true, t)) out.push_back(t);
  if (SetupTriangle(b, rs, true, t)) out.push_back(t);
}

void EmitLine(const Setup& s, std::size_t p, std::vector<Line>& out) {
  const std::uint32_t i0 = s.idx[2 * p], i1 = s.idx[2 * p + 1];
  const std::uint16_t o0 = s.oc[i0], o1 = s.oc[i1];
  if ((o0 | o1) & kOutBad) return;
  if (o0 & o1 & kRejectMask) return;
  ClipVertex a = s.v[i0], b = s.v[i1];
  if ((o0 | o1) & kNeedsClip) {
    if (!ClipLine(a, b, (o0 | o1) & kNeedsClip, s.gx, s.gy)) return;
  }
  ScreenVertex sa = ToScreen(a, s.rs), sb = ToScreen(b, s.rs);
  if (s.rs.flatShade) {
    const ScreenVertex first = ToScreen(s.v[i0], s.rs);
    std::copy(first.c, first.c + 4, sa.c);
    std::copy(first.c, first.c + 4, sb.c);
  }
  Line l;
  if (SetupLine(sa, sb, s.rs, s.rs.flatShade, l)) out.push_back(l);
}

int RowMin(const Tri& t) { return t.rowMin; }
int RowMax(const Tri& t) { return t.rowMax; }
int RowMin(const Line& l) { return l.rowMin; }
int RowMax(const Line& l) { return l.rowMax; }

template <typename Rec, typename EmitFn, typename RasterFn>
void RunBatches(const Setup& s, std::size_t count, int bands, EmitFn emit, RasterFn raster) {
  const std::size_t chunksPerBatch = (kBatch + kChunk - 1) / kChunk;
  // Scratch kept between draws; the device is used from one thread.
  static std::vector<ChunkOut<Rec>> scratch;
  std::vector<ChunkOut<Rec>>& chunks = scratch;
  if (chunks.size() < chunksPerBatch) chunks.resize(chunksPerBatch);
  for (std::size_t begin = 0; begin < count; begin += kBatch) {
    const std::size_t end = std::min(count, begin + kBatch);
    const std::size_t nChunks = (end - begin + kChunk - 1) / kChunk;
    ParallelFor(nChunks, 1, [&](std::size_t c0, std::size_t c1) {
      for (std::size_t c = c0; c < c1; ++c) {
        ChunkOut<Rec>& out = chunks[c];
        out.recs.clear();
        out.bins.resize(bands);
        for (auto& b : out.bins) b.clear();
        const std::size_t p0 = begin + c * kChunk, p1 = std::min(end, p0 + kChunk);
        for (std::size_t p = p0; p < p1; ++p) emit(s, p, out.recs);
        for (std::size_t r = 0; r < out.recs.size(); ++r) {
          const int b0 = RowMin(out.recs[r]) / kBandRows, b1 = RowMax(out.recs[r]) / kBandRows;
          for (int b = b0; b <= b1; ++b) out.bins[b].push_back(static_cast<std::uint32_t>(r));
        }
      }
    });
    auto rasterBands = [&](std::size_t b0, std::size_t b1) {
      for (std::size_t b = b0; b < b1; ++b) {
        const int row0 = static_cast<int>(b) * kBandRows, row1 = row0 + kBandRows - 1;
        for (std::size_t c = 0; c < nChunks; ++c)
          for (std::uint32_t r : chunks[c].bins[b]) raster(chunks[c].recs[r], row0, row1);
      }
    };
    // Waking the workers costs more than a few primitives take: draw calls
    // of a handful of them (a polyline, a marker) stay on this thread. The
    // bands are independent, so the pixels are the same either way.
    std::size_t records = 0;
    for (std::size_t c = 0; c < nChunks; ++c) records += chunks[c].recs.size();
    if (records < kSerialRecords) {
      rasterBands(0, static_cast<std::size_t>(bands));
    } else {
      ParallelFor(static_cast<std::size_t>(bands), 1, rasterBands);
    }
  }
}

}  // namespace

void Draw(const Target& t, const RasterState& rs, Prim prim, const ClipVertex* v,
          const std::uint16_t* oc, const std::uint32_t* idx, std::size_t count) {
  if (t.color == nullptr || t.width <= 0 || t.height <= 0 || count == 0) return;
  if (rs.clipX0 >= rs.clipX1 || rs.clipY0 >= rs.clipY1) return;
  FragOps f;
  f.t = t;
  f.zTest = rs.zTest && t.depth != nullptr;
  f.zWrite = rs.zTest && rs.zWrite && t.depth != nullptr;
  f.zFunc = rs.zFunc;
  f.blend = rs.blend && !(rs.srcBlend == 2 && rs.dstBlend == 1);
  f.sb = rs.srcBlend;
  f.db = rs.dstBlend;
  f.multisample = rs.multisample && t.samples > 1;
  if (!rs.zTest) f.t.depth = nullptr;
  Setup s{rs, prim, v, oc, idx, GuardFactor(rs, true), GuardFactor(rs, false)};
  const int bands = (rs.clipY1 + kBandRows - 1) / kBandRows;
  switch (prim) {
    case Prim::Triangles:
      RunBatches<Tri>(s, count, bands, EmitTriangles,
                      [&](const Tri& tr, int r0, int r1) { RasterTriRows(tr, f, r0, r1); });
      break;
    case Prim::Points:
      RunBatches<Tri>(s, count, bands, EmitPoint,
                      [&](const Tri& tr, int r0, int r1) { RasterTriRows(tr, f, r0, r1); });
      break;
    case Prim::Lines:
      RunBatches<Line>(s, count, bands, EmitLine,
                       [&](const Line& l, int r0, int r1) { RasterLineRows(l, f, rs, r0, r1); });
      break;
  }
}

}  // namespace d3d9sw
