// ID3DXLine: patterned screen-space polylines.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/d3d9/d3dx9.h"
#include "platform/d3d9/d3dxlinewalk.h"
#include "platform/d3d9/device.h"

namespace platform::d3d9 {
namespace {

// Turns a polyline into pretransformed vertices and hands them to the device. Draw lets
// d3dxline::Walk cut the polyline into its drawn runs, and Piece converts every run into one line
// or two triangles, depending on the width. The collected vertices then go out through DrawScreen
// in one batch. The pattern, scale and width setters only store values, which the next Draw reads.
class PatternedLine final : public DeviceChild<ID3DXLine> {
 public:
  explicit PatternedLine(Device* dev) : DeviceChild(dev, false) {}

  HRESULT Begin() override {
    // Pairs do not nest: a second Begin fails until End has cleared the flag.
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
    // Zero and negative scales are accepted, because Walk takes the magnitude and draws solid
    // below 1/32 pixel per bit.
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
  // Scratch space kept between calls to reuse its capacity; Draw empties it first.
  std::vector<PretransformedVertex> tris_, lines_;
};

void PatternedLine::Piece(double ax, double ay, double bx, double by, D3DCOLOR color) {
  // Zero and negative widths also land here and give one-pixel lines.
  if (width_ <= 1.0f) {
    lines_.push_back({static_cast<float>(ax), static_cast<float>(ay), 0, color});
    lines_.push_back({static_cast<float>(bx), static_cast<float>(by), 0, color});
    return;
  }
  float x[4], y[4];
  // For (10,20)-(30,20) at width 4 the corners are (10,22), (30,22), (30,18), (10,18); the two
  // triangles share the diagonal from the first to the third.
  if (!d3dxline::WideCorners(ax, ay, bx, by, width_, x, y)) return;
  PretransformedVertex p[4];
  for (int i = 0; i < 4; ++i) p[i] = {x[i], y[i], 0, color};
  tris_.insert(tris_.end(), {p[0], p[1], p[2], p[0], p[2], p[3]});
}

HRESULT PatternedLine::Draw(const D3DXVECTOR2* v, DWORD count, D3DCOLOR color) {
  if (Dead() || v == nullptr || count < 2) return D3DERR_INVALIDCALL;
  Surface* rt = Owner()->CurrentTarget();
  if (rt == nullptr) return D3DERR_INVALIDCALL;
  tris_.clear();
  lines_.clear();
  try {
    // Growing the vectors may throw, but nothing has been drawn by then.
    d3dxline::Walk(
        v, count, pattern_, scale_, width_, rt->width, rt->height,
        [&](double ax, double ay, double bx, double by) { Piece(ax, ay, bx, by, color); });
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  HRESULT hr = D3D_OK;
  // The width is fixed during a Draw, so at most one list is filled. Both stay empty for a zero
  // pattern or a polyline wholly off target, which still succeeds.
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
  // The output is already null here, so a failed creation never leaves a stale pointer.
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
