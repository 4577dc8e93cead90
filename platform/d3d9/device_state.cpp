// The device's state: transforms, viewport, material, lights, render
// states, vertex format and streams.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/assembly.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/fragment.h"

namespace platform::d3d9 {

namespace {

// Keeps what an application sets on the device and turns it into the DrawState that a draw
// carries. The setters check their arguments, store the value and raise stateDirty_ when something
// MakeDrawState reads may have changed; the material, stream and index buffer are not read there,
// so setting them leaves the flag alone. MakeDrawState builds the raster state first, because the
// vertex program and fragment state are derived from it. Render states are stored raw and
// converted to the internal enumerations only at that point.
constexpr DWORD kMaxLightIndex = 65536;

}  // namespace

// The enumerations keep the order of the Direct3D values.
static_assert(static_cast<int>(CompareFunc::Always) == D3DCMP_ALWAYS - D3DCMP_NEVER);
// Checking the last enumerator catches one added or dropped before it. The To... functions below
// depend on this, since they convert by subtracting the first Direct3D value.
static_assert(static_cast<int>(BlendFactor::InvDestColor) == D3DBLEND_INVDESTCOLOR - D3DBLEND_ZERO);

// Direct3D counts from D3DCMP_NEVER and CompareFunc from 0, so the first value is subtracted.
// Anything outside the range, such as a state set to 0, becomes Always, which lets every fragment
// pass.
CompareFunc ToCompareFunc(DWORD v) {
  return v >= D3DCMP_NEVER && v <= D3DCMP_ALWAYS ? static_cast<CompareFunc>(v - D3DCMP_NEVER)
                                                 : CompareFunc::Always;
}

// Values past D3DBLEND_INVDESTCOLOR have no BlendFactor and fall back to One, which leaves the
// colour unscaled.
BlendFactor ToBlendFactor(DWORD v) {
  return v >= D3DBLEND_ZERO && v <= D3DBLEND_INVDESTCOLOR
             ? static_cast<BlendFactor>(v - D3DBLEND_ZERO)
             : BlendFactor::One;
}

CullMode ToCullMode(DWORD v) {
  if (v == D3DCULL_CW) return CullMode::Clockwise;
  if (v == D3DCULL_CCW) return CullMode::CounterClockwise;
  return CullMode::None;
}

// rs must have room for 256 entries. Clearing comes first, so a state not listed below starts at
// 0: alpha blending is off and both depth biases are 0.0f.
void DefaultRenderStates(DWORD* rs, bool autoDepth) {
  std::fill(rs, rs + 256, 0u);
  rs[D3DRS_ZENABLE] = autoDepth ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  // Float-valued states are stored as the bits of the float in a DWORD; MakeRasterState turns them
  // back with AsFloat.
  rs[D3DRS_POINTSIZE] = AsDword(1.0f);
  rs[D3DRS_POINTSIZE_MIN] = AsDword(1.0f);
  rs[D3DRS_POINTSIZE_MAX] = AsDword(64.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_COLORWRITEENABLE] = 0xFu;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
  if (Dead() || m == nullptr) return D3DERR_INVALIDCALL;
  D3DMATRIX* slot = nullptr;
  // The switch works on int because the world matrix is selected by the plain value 256, the one
  // D3DTS_WORLD stands for. Other states, including further world matrices, are refused.
  switch (static_cast<int>(state)) {
    case D3DTS_VIEW:
      slot = &view_;
      break;
    case D3DTS_PROJECTION:
      slot = &proj_;
      break;
    case 256:
      slot = &world_;
      break;
    default:
      return D3DERR_INVALIDCALL;
  }
  // The comparison is bytewise, so setting the same matrix again does not raise stateDirty_. 0.0f
  // and -0.0f count as different, which only costs a rebuild.
  if (std::memcmp(slot, m, sizeof *m) != 0) {
    *slot = *m;
    stateDirty_ = true;
  }
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) {
  if (Dead() || m == nullptr) return D3DERR_INVALIDCALL;
  switch (static_cast<int>(state)) {
    case D3DTS_VIEW:
      *m = view_;
      return D3D_OK;
    case D3DTS_PROJECTION:
      *m = proj_;
      return D3D_OK;
    case 256:
      *m = world_;
      return D3D_OK;
    default:
      return D3DERR_INVALIDCALL;
  }
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* vp) {
  if (Dead() || vp == nullptr || renderTarget_ == nullptr) return D3DERR_INVALIDCALL;
  // The sums are taken in 64 bits so that they cannot wrap: X = 0xFFFFFFFF with Width = 2 gives
  // 4294967297 and is refused, where 32 bits would give 1 and pass.
  const std::uint64_t right = static_cast<std::uint64_t>(vp->X) + vp->Width;
  const std::uint64_t bottom = static_cast<std::uint64_t>(vp->Y) + vp->Height;
  if (vp->Width == 0 || vp->Height == 0 || right > renderTarget_->width ||
      bottom > renderTarget_->height)
    return D3DERR_INVALIDCALL;
  // Written as a negated conjunction so that a NaN depth, for which every comparison is false, is
  // refused too.
  if (!(vp->MinZ >= 0.0f && vp->MaxZ <= 1.0f && vp->MinZ <= vp->MaxZ)) return D3DERR_INVALIDCALL;
  if (std::memcmp(&viewport_, vp, sizeof *vp) != 0) {
    viewport_ = *vp;
    stateDirty_ = true;
  }
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* vp) {
  if (Dead() || vp == nullptr) return D3DERR_INVALIDCALL;
  *vp = viewport_;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* m) {
  if (Dead() || m == nullptr) return D3DERR_INVALIDCALL;
  // A draw takes its material from DrawCall rather than DrawState, so stateDirty_ is not touched.
  material_ = *m;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* m) {
  if (Dead() || m == nullptr) return D3DERR_INVALIDCALL;
  *m = material_;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* l) {
  if (Dead() || l == nullptr || index >= kMaxLightIndex) return D3DERR_INVALIDCALL;
  if (l->Type != D3DLIGHT_POINT && l->Type != D3DLIGHT_SPOT && l->Type != D3DLIGHT_DIRECTIONAL)
    return D3DERR_INVALIDCALL;
  // The vector grows to reach the index, so one call with index 65535 makes 65536 slots;
  // kMaxLightIndex bounds that growth. Slots passed over on the way stay unset until SetLight or
  // LightEnable fills them.
  if (lights_.size() <= index) lights_.resize(index + 1);
  lights_[index].set = true;
  lights_[index].light = *l;
  stateDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* l) {
  if (Dead() || l == nullptr || index >= lights_.size() || !lights_[index].set)
    return D3DERR_INVALIDCALL;
  *l = lights_[index].light;
  return D3D_OK;
}

// Enabling or disabling a light that was never set also defines it, so GetLight and GetLightEnable
// succeed for that index afterwards.
HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  if (Dead() || index >= kMaxLightIndex) return D3DERR_INVALIDCALL;
  if (lights_.size() <= index) lights_.resize(index + 1);
  LightSlot& s = lights_[index];
  if (!s.set) {
    // An unset light gets the documented default: white, directional, +z.
    s.set = true;
    s.light = D3DLIGHT9{};
    s.light.Type = D3DLIGHT_DIRECTIONAL;
    s.light.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
    s.light.Direction = D3DVECTOR{0, 0, 1};
  }
  s.enabled = enable != FALSE;
  stateDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  if (Dead() || enable == nullptr || index >= lights_.size() || !lights_[index].set)
    return D3DERR_INVALIDCALL;
  *enable = lights_[index].enabled ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // The bound is the size of the array DefaultRenderStates fills. The unsigned cast also turns a
  // negative state into a large number, which is refused. The value itself is not checked here.
  if (Dead() || static_cast<DWORD>(state) >= 256) return D3DERR_INVALIDCALL;
  if (rs_[state] != value) {
    rs_[state] = value;
    stateDirty_ = true;
  }
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (Dead() || value == nullptr || static_cast<DWORD>(state) >= 256) return D3DERR_INVALIDCALL;
  *value = rs_[state];
  return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
  if (Dead()) return D3DERR_INVALIDCALL;
  if (fvf_ != fvf) {
    fvf_ = fvf;
    stateDirty_ = true;
  }
  return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
  if (Dead() || fvf == nullptr) return D3DERR_INVALIDCALL;
  *fvf = fvf_;
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* vb, UINT offset, UINT stride) {
  if (Dead() || stream != 0) return D3DERR_INVALIDCALL;
  VertexBuffer* b = static_cast<VertexBuffer*>(vb);
  // A buffer is accepted only while alive and only on the device that created it. Null is allowed
  // and unbinds the stream.
  if (b != nullptr && (b->Dead() || b->Owner() != this)) return D3DERR_INVALIDCALL;
  stream_ = b;
  streamOffset_ = offset;
  streamStride_ = stride;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** vb, UINT* offset,
                                UINT* stride) {
  if (Dead() || stream != 0 || vb == nullptr || offset == nullptr || stride == nullptr)
    return D3DERR_INVALIDCALL;
  *vb = stream_;
  // The caller receives its own reference and must release it; with nothing bound it gets null.
  if (stream_ != nullptr) stream_->AddRef();
  *offset = streamOffset_;
  *stride = streamStride_;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* ib) {
  if (Dead()) return D3DERR_INVALIDCALL;
  IndexBuffer* b = static_cast<IndexBuffer*>(ib);
  if (b != nullptr && (b->Dead() || b->Owner() != this)) return D3DERR_INVALIDCALL;
  indices_ = b;
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** ib) {
  if (Dead() || ib == nullptr) return D3DERR_INVALIDCALL;
  *ib = indices_;
  if (indices_ != nullptr) indices_->AddRef();
  return D3D_OK;
}

// Needs a render target, since rt is read without a check.
RasterState Device::MakeRasterState() const {
  RasterState r;
  const Surface* rt = renderTarget_;
  // The clip rectangle is cut to the current target, which may be smaller than the one the
  // viewport was checked against. With X = 600 and Width = 200 on a target 640 wide, it runs from
  // 600 to 640.
  r.clipX0 = static_cast<int>(std::min<DWORD>(viewport_.X, rt->width));
  r.clipY0 = static_cast<int>(std::min<DWORD>(viewport_.Y, rt->height));
  r.clipX1 = static_cast<int>(std::min<std::uint64_t>(
      static_cast<std::uint64_t>(viewport_.X) + viewport_.Width, rt->width));
  r.clipY1 = static_cast<int>(std::min<std::uint64_t>(
      static_cast<std::uint64_t>(viewport_.Y) + viewport_.Height, rt->height));
  // The mapping keeps the uncut viewport, so clipping removes pixels without rescaling the
  // picture.
  r.vpX = static_cast<float>(viewport_.X);
  r.vpY = static_cast<float>(viewport_.Y);
  r.vpW = static_cast<float>(viewport_.Width);
  r.vpH = static_cast<float>(viewport_.Height);
  r.minZ = viewport_.MinZ;
  r.maxZ = viewport_.MaxZ;
  r.zTest = rs_[D3DRS_ZENABLE] != D3DZB_FALSE && depthStencil_ != nullptr;
  r.zWrite = rs_[D3DRS_ZWRITEENABLE] != FALSE;
  r.zFunc = ToCompareFunc(rs_[D3DRS_ZFUNC]);
  r.blend = rs_[D3DRS_ALPHABLENDENABLE] != FALSE;
  r.srcBlend = ToBlendFactor(rs_[D3DRS_SRCBLEND]);
  r.dstBlend = ToBlendFactor(rs_[D3DRS_DESTBLEND]);
  r.cull = ToCullMode(rs_[D3DRS_CULLMODE]);
  r.flatShade = rs_[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  r.multisample = rs_[D3DRS_MULTISAMPLEANTIALIAS] != FALSE && rt->samples > 1;
  r.lastPixel = rs_[D3DRS_LASTPIXEL] != FALSE;
  // An application can store any bits in a float state; infinities and NaN become 0 here so that
  // they do not reach the bias and size arithmetic.
  auto finite = [](float f) { return std::isfinite(f) ? f : 0.0f; };
  r.depthBias = finite(AsFloat(rs_[D3DRS_DEPTHBIAS]));
  r.slopeBias = finite(AsFloat(rs_[D3DRS_SLOPESCALEDEPTHBIAS]));
  float ps = finite(AsFloat(rs_[D3DRS_POINTSIZE]));
  const float pmin = finite(AsFloat(rs_[D3DRS_POINTSIZE_MIN]));
  const float pmax = finite(AsFloat(rs_[D3DRS_POINTSIZE_MAX]));
  // The minimum is applied before the maximum, so the maximum wins if they conflict; a maximum of
  // 0 or less is ignored. With the default limits of 1 and 64, a size of 100 becomes 64. The last
  // clamp matches MaxPointSize in FillCaps.
  ps = std::max(ps, pmin);
  if (pmax > 0.0f) ps = std::min(ps, pmax);
  r.pointSize = std::clamp(ps, 0.0f, 8192.0f);
  return r;
}

}  // namespace platform::d3d9

namespace platform::d3d9 {

VertexProgram Device::MakeVertexProgram(const RasterState& r) const {
  VertexProgram p;
  const D3DMATRIX wv = Mul(world_, view_);
  p.wvp = Mul(wv, proj_);
  NormalMatrix(wv, p.nm);
  p.layout = Layout(fvf_);
  // Vertices that arrive already transformed (rhw) are never lit, whatever D3DRS_LIGHTING says.
  p.lighting = rs_[D3DRS_LIGHTING] != FALSE && !p.layout.rhw;
  p.normalize = rs_[D3DRS_NORMALIZENORMALS] != FALSE;
  p.vpX = r.vpX;
  p.vpY = r.vpY;
  p.vpW = r.vpW;
  p.vpH = r.vpH;
  p.minZ = r.minZ;
  p.maxZ = r.maxZ;
  p.globalAmbient = FromD3DColor(rs_[D3DRS_AMBIENT]);
  const bool colorVertex = rs_[D3DRS_COLORVERTEX] != FALSE;
  // With D3DRS_COLORVERTEX off the sources are 0, which is D3DMCS_MATERIAL, so vertex colours are
  // ignored.
  p.diffuseSrc = colorVertex ? static_cast<int>(rs_[D3DRS_DIFFUSEMATERIALSOURCE]) : 0;
  p.ambientSrc = colorVertex ? static_cast<int>(rs_[D3DRS_AMBIENTMATERIALSOURCE]) : 0;
  p.emissiveSrc = colorVertex ? static_cast<int>(rs_[D3DRS_EMISSIVEMATERIALSOURCE]) : 0;
  p.gx = GuardFactor(r, true);
  p.gy = GuardFactor(r, false);
  if (p.lighting) {
    p.wv = wv;
    for (const LightSlot& s : lights_) {
      // Lights are taken in index order until kMaxLights are filled; enabled lights beyond that
      // are left out of the draw.
      if (!s.enabled || p.lightCount >= VertexProgram::kMaxLights) continue;
      p.lights[p.lightCount++] = ViewLight(s.light, view_, &p.positional);
    }
  }
  return p;
}

// The raster state must come first, as both later steps read it. A render target must be set.
DrawState Device::MakeDrawState() const {
  DrawState s;
  s.raster = MakeRasterState();
  s.program = MakeVertexProgram(s.raster);
  s.fragment = MakeFragmentState(s.raster, DepthAttached(), renderTarget_->samples);
  return s;
}

}  // namespace platform::d3d9
