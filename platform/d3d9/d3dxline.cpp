// ID3DXLine: patterned screen-space polylines.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/d3d9/d3dx9.h"
#include "platform/d3d9/device.h"

namespace platform::d3d9 {
namespace {

class PatternedLine final : public DeviceChild<ID3DXLine> {
 public:
  explicit PatternedLine(Device* dev) : DeviceChild(dev, false) {}

  HRESULT Begin() override {
    if (Dead() || begun_) return D3DERR_INVALIDCALL;
    begun_ = true;
    return D3D_OK;
  }
  HRESULT End() override {
    if (Dead() || !begun_) return D3DERR_INVALIDCALL;
    begun_ = false;
    return D3D_OK;
  }
  HRESULT SetPattern(DWORD p) override {
    pattern_ = p;
    return Dead() ? D3DERR_INVALIDCALL : D3D_OK;
  }
  DWORD GetPattern() override { return pattern_; }
  HRESULT SetPatternScale(float s) override {
    if (Dead() || !std::isfinite(s)) return D3DERR_INVALIDCALL;
    scale_ = s;
    return D3D_OK;
  }
  float GetPatternScale() override { return scale_; }
  HRESULT SetWidth(float w) override {
    if (Dead() || !std::isfinite(w)) return D3DERR_INVALIDCALL;
    width_ = w;
    return D3D_OK;
  }
  float GetWidth() override { return width_; }
  HRESULT SetAntialias(BOOL a) override {
    antialias_ = a;
    return Dead() ? D3DERR_INVALIDCALL : D3D_OK;
  }
  BOOL GetAntialias() override { return antialias_; }
  HRESULT OnLostDevice() override { return Dead() ? D3DERR_INVALIDCALL : D3D_OK; }
  HRESULT OnResetDevice() override { return Dead() ? D3DERR_INVALIDCALL : D3D_OK; }
  HRESULT Draw(const D3DXVECTOR2* v, DWORD count, D3DCOLOR color) override;

 private:
  void Piece(double ax, double ay, double bx, double by, D3DCOLOR color);

  bool begun_ = false;
  DWORD pattern_ = 0xFFFFFFFFu;
  float scale_ = 1.0f;
  float width_ = 1.0f;
  BOOL antialias_ = FALSE;
  std::vector<PretransformedVertex> tris_, lines_;
};

// Clips segment a-b (parameter 0..1) to the rectangle; false when outside.
bool ClipSegment(double ax, double ay, double bx, double by, double x0, double y0, double x1,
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

void PatternedLine::Piece(double ax, double ay, double bx, double by, D3DCOLOR color) {
  const float w = width_;
  if (w <= 1.0f) {
    lines_.push_back({static_cast<float>(ax), static_cast<float>(ay), 0, color});
    lines_.push_back({static_cast<float>(bx), static_cast<float>(by), 0, color});
    return;
  }
  const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
  if (!(len > 0)) return;
  const double nx = -dy / len * w * 0.5, ny = dx / len * w * 0.5;
  const PretransformedVertex p0{static_cast<float>(ax + nx), static_cast<float>(ay + ny), 0, color};
  const PretransformedVertex p1{static_cast<float>(bx + nx), static_cast<float>(by + ny), 0, color};
  const PretransformedVertex p2{static_cast<float>(bx - nx), static_cast<float>(by - ny), 0, color};
  const PretransformedVertex p3{static_cast<float>(ax - nx), static_cast<float>(ay - ny), 0, color};
  tris_.insert(tris_.end(), {p0, p1, p2, p0, p2, p3});
}

HRESULT PatternedLine::Draw(const D3DXVECTOR2* v, DWORD count, D3DCOLOR color) {
  if (Dead() || v == nullptr || count < 2) return D3DERR_INVALIDCALL;
  Surface* rt = Owner()->CurrentTarget();
  if (rt == nullptr) return D3DERR_INVALIDCALL;
  tris_.clear();
  lines_.clear();
  // Only the part near the target is walked, so off-screen lengths cost
  // nothing; the pattern position still advances over them.
  const double margin = std::max(2.0, static_cast<double>(std::fabs(width_)));
  const double rx0 = -margin, ry0 = -margin;
  const double rx1 = rt->width + margin, ry1 = rt->height + margin;
  const double unit = std::fabs(static_cast<double>(scale_));
  const bool solid = pattern_ == 0xFFFFFFFFu || 32 * unit < 1.0;
  if (pattern_ == 0) return D3D_OK;
  double walked = 0;  // pattern position at the start of the segment
  try {
    for (DWORD i = 0; i + 1 < count; ++i) {
      const double ax = v[i].x, ay = v[i].y, bx = v[i + 1].x, by = v[i + 1].y;
      if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by)))
        continue;
      const double len = std::hypot(bx - ax, by - ay);
      double t0, t1;
      if (len > 0 && ClipSegment(ax, ay, bx, by, rx0, ry0, rx1, ry1, &t0, &t1)) {
        auto at = [&](double s, double* x, double* y) {  // s: distance from a
          *x = ax + (bx - ax) * (s / len);
          *y = ay + (by - ay) * (s / len);
        };
        if (solid) {
          double x0, y0, x1, y1;
          at(t0 * len, &x0, &y0);
          at(t1 * len, &x1, &y1);
          Piece(x0, y0, x1, y1, color);
        } else {
          // Walk the bits between the clipped ends; runs of set bits merge.
          double s = t0 * len;
          const double e = t1 * len;
          double runStart = -1;
          while (s < e) {
            const double pos = walked + s;
            const double cell = std::floor(pos / unit);
            const int bit = static_cast<int>(static_cast<std::int64_t>(cell) & 31);
            const double next = std::min(e, (cell + 1) * unit - walked);
            const bool on = (pattern_ >> bit) & 1u;
            if (on && runStart < 0) runStart = s;
            if (!on && runStart >= 0) {
              double x0, y0, x1, y1;
              at(runStart, &x0, &y0);
              at(s, &x1, &y1);
              Piece(x0, y0, x1, y1, color);
              runStart = -1;
            }
            s = next > s ? next : e;
          }
          if (runStart >= 0) {
            double x0, y0, x1, y1;
            at(runStart, &x0, &y0);
            at(e, &x1, &y1);
            Piece(x0, y0, x1, y1, color);
          }
        }
      }
      walked += len;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  HRESULT hr = D3D_OK;
  if (!tris_.empty()) hr = Owner()->DrawScreen(Prim::Triangles, tris_.data(), tris_.size(), true);
  if (SUCCEEDED(hr) && !lines_.empty())
    hr = Owner()->DrawScreen(Prim::Lines, lines_.data(), lines_.size(), true);
  return hr;
}

}  // namespace
}  // namespace platform::d3d9

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (device == nullptr || static_cast<platform::d3d9::Device*>(device)->Dead())
    return D3DERR_INVALIDCALL;
  try {
    *out = platform::d3d9::NewChild<platform::d3d9::PatternedLine>(
        static_cast<platform::d3d9::Device*>(device));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}
