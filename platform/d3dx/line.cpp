// ID3DXLine over the real Direct3D 9 device: the pieces of a patterned
// polyline drawn as pretransformed primitives, one-pixel lines as a line
// list and wider ones as two triangles each.
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/d3d9/d3dxlinewalk.h"
#include "platform/d3dx/object.h"

namespace d3dx {
namespace {

// Collects the pieces of a polyline as pretransformed vertices and submits them in one call. Draw
// empties the vertex lists, d3dxline::Walk calls Piece for each piece, and Piece fills the list
// that suits the width. The device state comes either from a ScreenState held between Begin and
// End, so that several draws share one save and restore, or from one local to a single Draw.
// Width, pattern and scale are read at each Draw, but the antialias flag is read only when a
// ScreenState is set up, so changing it after Begin does not affect that bracket.
class Line final : public Object<ID3DXLine> {
 public:
  using Object::Object;

  HRESULT Begin() override {
    // Brackets do not nest: a second Begin would otherwise save the state the first one had set.
    if (begun_ != nullptr) return D3DERR_INVALIDCALL;
    try {
      begun_ = std::make_unique<ScreenState>(device_);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    begun_->Set(false, antialias_ != FALSE);
    return D3D_OK;
  }
  HRESULT End() override {
    if (begun_ == nullptr) return D3DERR_INVALIDCALL;
    begun_.reset();  // gives the device state back
    return D3D_OK;
  }
  HRESULT SetPattern(DWORD p) override {
    pattern_ = p;
    return D3D_OK;
  }
  DWORD GetPattern() override { return pattern_; }
  HRESULT SetPatternScale(float s) override {
    if (!std::isfinite(s)) return D3DERR_INVALIDCALL;
    scale_ = s;
    return D3D_OK;
  }
  float GetPatternScale() override { return scale_; }
  HRESULT SetWidth(float w) override {
    // Only non-finite widths are refused, and the old width then stays. Zero and negative values
    // are kept and draw like width 1, through the line list.
    if (!std::isfinite(w)) return D3DERR_INVALIDCALL;
    width_ = w;
    return D3D_OK;
  }
  float GetWidth() override { return width_; }
  HRESULT SetAntialias(BOOL a) override {
    antialias_ = a;
    return D3D_OK;
  }
  BOOL GetAntialias() override { return antialias_; }
  // Nothing of the line lives in the device's memory.
  HRESULT OnLostDevice() override { return D3D_OK; }
  HRESULT OnResetDevice() override { return D3D_OK; }
  HRESULT Draw(const D3DXVECTOR2* v, DWORD count, D3DCOLOR color) override;

 private:
  void Piece(double ax, double ay, double bx, double by, D3DCOLOR color);

  // Non-null exactly between Begin and End. If the line is deleted in between, this member goes
  // before the base class releases the device, so the state is still restored on a live device.
  std::unique_ptr<ScreenState> begun_;
  DWORD pattern_ = 0xFFFFFFFFu;
  float scale_ = 1.0f;
  float width_ = 1.0f;
  BOOL antialias_ = FALSE;
  // Members rather than locals, so their capacity is reused from one Draw to the next.
  std::vector<ScreenVertex> tris_, lines_;
};

void Line::Piece(double ax, double ay, double bx, double by, D3DCOLOR color) {
  if (width_ <= 1.0f) {
    lines_.push_back({static_cast<float>(ax), static_cast<float>(ay), 0, 1, color, 0, 0});
    lines_.push_back({static_cast<float>(bx), static_cast<float>(by), 0, 1, color, 0, 0});
    return;
  }
  float x[4], y[4];
  // A piece without corners adds nothing and does not fail the draw.
  if (!d3dxline::WideCorners(ax, ay, bx, by, width_, x, y)) return;
  ScreenVertex p[4];
  for (int i = 0; i < 4; ++i) p[i] = {x[i], y[i], 0, 1, color, 0, 0};
  // Two triangles share the diagonal from corner 0 to corner 2. Their winding does not matter,
  // because ScreenState turns culling off.
  tris_.insert(tris_.end(), {p[0], p[1], p[2], p[0], p[2], p[3]});
}

HRESULT Line::Draw(const D3DXVECTOR2* v, DWORD count, D3DCOLOR color) {
  if (device_ == nullptr || v == nullptr || count < 2) return D3DERR_INVALIDCALL;
  UINT w = 0, h = 0;
  if (!TargetSize(device_, &w, &h)) return D3DERR_INVALIDCALL;
  tris_.clear();
  lines_.clear();
  try {
    d3dxline::Walk(
        v, count, pattern_, scale_, width_, w, h,
        [&](double ax, double ay, double bx, double by) { Piece(ax, ay, bx, by, color); });
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // With no pieces there is nothing to draw, so the costly save and restore is skipped too.
  if (tris_.empty() && lines_.empty()) return D3D_OK;
  // Draw alone brackets itself.
  std::unique_ptr<ScreenState> own;
  if (begun_ == nullptr) {
    try {
      own = std::make_unique<ScreenState>(device_);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    own->Set(false, antialias_ != FALSE);
  }
  HRESULT hr = D3D_OK;
  if (!tris_.empty())
    hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(tris_.size() / 3),
                                  tris_.data(), sizeof(ScreenVertex));
  // The width cannot change during a Draw, so only one of the two lists has vertices.
  if (SUCCEEDED(hr) && !lines_.empty())
    hr = device_->DrawPrimitiveUP(D3DPT_LINELIST, static_cast<UINT>(lines_.size() / 2),
                                  lines_.data(), sizeof(ScreenVertex));
  return hr;
}

}  // namespace
}  // namespace d3dx

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (device == nullptr) return D3DERR_INVALIDCALL;
  *out = new (std::nothrow) d3dx::Line(device);
  return *out != nullptr ? D3D_OK : E_OUTOFMEMORY;
}
