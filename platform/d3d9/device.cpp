// The Direct3D object and the software device: creation, state, resources,
// the fixed-function vertex pipeline and presentation.
#include "platform/d3d9/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/win/winuser.h"

namespace d3d9sw {

namespace {

constexpr UINT kMaxSurfaceSize = 16384;
constexpr DWORD kMaxLights = 8;
constexpr DWORD kMaxLightIndex = 65536;

float AsFloat(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

DWORD AsDword(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

D3DMATRIX Mul(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
  return r;
}

int SampleCount(D3DMULTISAMPLE_TYPE t) {
  return (t == D3DMULTISAMPLE_2_SAMPLES || t == D3DMULTISAMPLE_4_SAMPLES ||
          t == D3DMULTISAMPLE_8_SAMPLES)
             ? static_cast<int>(t)
             : 1;
}

bool MultiSampleSupported(D3DMULTISAMPLE_TYPE t) {
  if (t == D3DMULTISAMPLE_NONE) return true;
  if (SampleCount(t) == 1) return false;
  return static_cast<int>(t) <= GetFaults().multiSampleLimit;
}

bool ColorFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8; }

D3DFORMAT DisplayFormat() { return GetFaults().display16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8; }

// Size in bytes of the vertex layout an FVF describes; 0 for layouts the
// device does not take.
UINT FvfSize(DWORD fvf) {
  UINT size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
      size = 12;
      break;
    case D3DFVF_XYZRHW:
      size = 16;
      break;
    default:
      return 0;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  const UINT tex = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (tex > 8) return 0;
  for (UINT i = 0; i < tex; ++i) {
    static const UINT kTexBytes[4] = {8, 12, 16, 4};
    size += kTexBytes[(fvf >> (16 + 2 * i)) & 3];
  }
  return size;
}

struct VertexLayout {
  bool rhw = false;
  int normal = -1;
  int diffuse = -1;
};

VertexLayout Layout(DWORD fvf) {
  VertexLayout l;
  l.rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  int off = l.rhw ? 16 : 12;
  if (fvf & D3DFVF_NORMAL) {
    l.normal = off;
    off += 12;
  }
  if (fvf & D3DFVF_PSIZE) off += 4;
  if (fvf & D3DFVF_DIFFUSE) l.diffuse = off;
  return l;
}

std::size_t VerticesFor(D3DPRIMITIVETYPE t, std::size_t prims) {
  switch (t) {
    case D3DPT_POINTLIST:
      return prims;
    case D3DPT_LINELIST:
      return 2 * prims;
    case D3DPT_LINESTRIP:
      return prims + 1;
    case D3DPT_TRIANGLELIST:
      return 3 * prims;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
      return prims + 2;
    default:
      return 0;
  }
}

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
  rs[D3DRS_POINTSIZE] = AsDword(1.0f);
  rs[D3DRS_POINTSIZE_MIN] = AsDword(1.0f);
  rs[D3DRS_POINTSIZE_MAX] = AsDword(64.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_COLORWRITEENABLE] = 0xFu;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
}

// ---------------------------------------------------------------------------
// Fixed-function vertex processing

struct Colour {
  float r, g, b, a;
};

Colour FromD3DColor(D3DCOLOR c) {
  return {static_cast<float>((c >> 16) & 0xFF) / 255.0f,
          static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f,
          static_cast<float>(c >> 24) / 255.0f};
}

Colour FromValue(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b, c.a}; }

// A light in view space.
struct Light {
  int type;
  float dx, dy, dz;  // directional: towards the light; spot: the spot's own
                     // direction; unit length
  float px, py, pz;  // point and spot: position
  float range, a0, a1, a2;
  float cosHalfTheta, cosHalfPhi, falloff;
  Colour diffuse, ambient;
};

struct VertexProgram {
  D3DMATRIX wvp;
  float nm[3][3];  // normal matrix: inverse transpose of world * view
  bool lighting;
  bool normalize;
  VertexLayout layout;
  // Screen-to-clip mapping of pre-transformed vertices.
  float vpX, vpY, vpW, vpH, minZ, maxZ;
  Colour matDiffuse, matAmbient, matEmissive, globalAmbient;
  int diffuseSrc, ambientSrc, emissiveSrc;
  std::vector<Light> lights;
  bool positional = false;  // some light needs the vertex position
  D3DMATRIX wv;
  float gx, gy;
};

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void ProcessVertex(const VertexProgram& p, const std::uint8_t* src, ClipVertex& out,
                   std::uint16_t& oc) {
  float pos[4];
  std::memcpy(pos, src, p.layout.rhw ? 16 : 12);
  Colour vdiff{1, 1, 1, 1};
  const bool hasDiffuse = p.layout.diffuse >= 0;
  if (hasDiffuse) {
    D3DCOLOR c;
    std::memcpy(&c, src + p.layout.diffuse, 4);
    vdiff = FromD3DColor(c);
  }
  if (p.layout.rhw) {
    // Screen coordinates back to clip space with w = 1, so that clipping
    // and scan conversion treat them like transformed vertices.
    out.x = (pos[0] - p.vpX) / (p.vpW * 0.5f) - 1.0f;
    out.y = 1.0f - (pos[1] - p.vpY) / (p.vpH * 0.5f);
    out.z = p.maxZ > p.minZ ? (pos[2] - p.minZ) / (p.maxZ - p.minZ) : 0.0f;
    out.w = 1.0f;
    out.r = vdiff.r * 255.0f;
    out.g = vdiff.g * 255.0f;
    out.b = vdiff.b * 255.0f;
    out.a = vdiff.a * 255.0f;
    oc = Outcode(out, p.gx, p.gy);
    return;
  }
  const D3DMATRIX& m = p.wvp;
  out.x = pos[0] * m._11 + pos[1] * m._21 + pos[2] * m._31 + m._41;
  out.y = pos[0] * m._12 + pos[1] * m._22 + pos[2] * m._32 + m._42;
  out.z = pos[0] * m._13 + pos[1] * m._23 + pos[2] * m._33 + m._43;
  out.w = pos[0] * m._14 + pos[1] * m._24 + pos[2] * m._34 + m._44;
  Colour c = vdiff;
  if (p.lighting) {
    const Colour diff = p.diffuseSrc == D3DMCS_COLOR1 && hasDiffuse ? vdiff : p.matDiffuse;
    const Colour amb = p.ambientSrc == D3DMCS_COLOR1 && hasDiffuse ? vdiff : p.matAmbient;
    const Colour emi = p.emissiveSrc == D3DMCS_COLOR1 && hasDiffuse ? vdiff : p.matEmissive;
    float r = emi.r + amb.r * p.globalAmbient.r;
    float g = emi.g + amb.g * p.globalAmbient.g;
    float b = emi.b + amb.b * p.globalAmbient.b;
    if (!p.lights.empty()) {
      float n[3] = {0, 0, 0};
      if (p.layout.normal >= 0) {
        float on[3];
        std::memcpy(on, src + p.layout.normal, 12);
        for (int k = 0; k < 3; ++k)
          n[k] = on[0] * p.nm[0][k] + on[1] * p.nm[1][k] + on[2] * p.nm[2][k];
        if (p.normalize) {
          const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
          if (len > 0.0f)
            for (float& v : n) v /= len;
        }
      }
      float vp[3] = {0, 0, 0};
      if (p.positional) {
        const D3DMATRIX& w = p.wv;
        vp[0] = pos[0] * w._11 + pos[1] * w._21 + pos[2] * w._31 + w._41;
        vp[1] = pos[0] * w._12 + pos[1] * w._22 + pos[2] * w._32 + w._42;
        vp[2] = pos[0] * w._13 + pos[1] * w._23 + pos[2] * w._33 + w._43;
      }
      for (const Light& l : p.lights) {
        float lx = l.dx, ly = l.dy, lz = l.dz, att = 1.0f;
        if (l.type != D3DLIGHT_DIRECTIONAL) {
          // Towards the light from the vertex; out of range lights nothing.
          lx = l.px - vp[0], ly = l.py - vp[1], lz = l.pz - vp[2];
          const float d = std::sqrt(lx * lx + ly * ly + lz * lz);
          if (!(d <= l.range)) continue;
          if (d > 0.0f) lx /= d, ly /= d, lz /= d;
          const float den = l.a0 + l.a1 * d + l.a2 * d * d;
          att = den > 0.0f ? 1.0f / den : 1.0f;
          if (l.type == D3DLIGHT_SPOT) {
            const float rho = -(lx * l.dx + ly * l.dy + lz * l.dz);
            if (rho <= l.cosHalfPhi) continue;
            if (rho < l.cosHalfTheta) {
              const float f = (rho - l.cosHalfPhi) / (l.cosHalfTheta - l.cosHalfPhi);
              att *= l.falloff == 1.0f ? f : std::pow(f, l.falloff);
            }
          }
        }
        r += amb.r * l.ambient.r * att;
        g += amb.g * l.ambient.g * att;
        b += amb.b * l.ambient.b * att;
        const float ndl = (n[0] * lx + n[1] * ly + n[2] * lz) * att;
        if (ndl > 0.0f) {
          r += diff.r * l.diffuse.r * ndl;
          g += diff.g * l.diffuse.g * ndl;
          b += diff.b * l.diffuse.b * ndl;
        }
      }
    }
    c = {Clamp01(r), Clamp01(g), Clamp01(b), Clamp01(diff.a)};
  }
  out.r = c.r * 255.0f;
  out.g = c.g * 255.0f;
  out.b = c.b * 255.0f;
  out.a = c.a * 255.0f;
  oc = Outcode(out, p.gx, p.gy);
}

// Inverse transpose of the upper 3 x 3 of m (the identity when singular).
void NormalMatrix(const D3DMATRIX& m, float out[3][3]) {
  const double a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31,
               h = m._32, i = m._33;
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
  const double G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
  const double det = a * A + b * B + c * C;
  if (det == 0.0 || !std::isfinite(det)) {
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) out[r][k] = r == k ? 1.0f : 0.0f;
    return;
  }
  // The inverse is the adjugate / det; its transpose is the cofactor matrix / det.
  const double cof[3][3] = {{A, B, C}, {D, E, F}, {G, H, I}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) out[r][k] = static_cast<float>(cof[r][k] / det);
}

}  // namespace

// ---------------------------------------------------------------------------
// Direct3D object

ULONG Direct3D::AddRef() { return dead ? 0 : ++refs; }

ULONG Direct3D::Release() {
  if (dead || refs == 0) return 0;
  if (--refs == 0) {
    dead = true;
    Retire(this);
  }
  return refs;
}

UINT Direct3D::GetAdapterCount() { return dead ? 0 : 1; }

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (dead || adapter != 0 || mode == nullptr) return D3DERR_INVALIDCALL;
  if (GetFaults().noDisplayMode) return D3DERR_NOTAVAILABLE;
  mode->Width = 1920;
  mode->Height = 1080;
  mode->RefreshRate = 60;
  mode->Format = DisplayFormat();
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) {
  if (dead || adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF && type != D3DDEVTYPE_NULLREF)
    return D3DERR_INVALIDCALL;
  if (!windowed) return D3DERR_NOTAVAILABLE;
  if (adapterFormat != D3DFMT_X8R8G8B8 || adapterFormat != DisplayFormat())
    return D3DERR_NOTAVAILABLE;
  if (backBufferFormat != D3DFMT_UNKNOWN && !ColorFormat(backBufferFormat))
    return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL,
                                             D3DMULTISAMPLE_TYPE ms, DWORD* quality) {
  if (quality != nullptr) *quality = 0;
  if (dead || adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
  if (!ColorFormat(format) && format != D3DFMT_D16 && format != D3DFMT_R5G6B5)
    return D3DERR_NOTAVAILABLE;
  if (!MultiSampleSupported(ms)) return D3DERR_NOTAVAILABLE;
  if (quality != nullptr) *quality = 1;
  return D3D_OK;
}

void FillCaps(D3DDEVTYPE type, D3DCAPS9* caps) {
  std::memset(caps, 0, sizeof(*caps));
  caps->DeviceType = type;
  caps->AdapterOrdinal = 0;
  caps->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  caps->DevCaps = GetFaults().noHardwareTnL ? 0u : D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  caps->RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS |
                     D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_MULTISAMPLE_TOGGLE;
  caps->ZCmpCaps = 0xFF;
  caps->SrcBlendCaps = caps->DestBlendCaps = 0x3FF;
  caps->MaxTextureWidth = caps->MaxTextureHeight = kMaxSurfaceSize;
  caps->GuardBandLeft = caps->GuardBandTop = -16384.0f;
  caps->GuardBandRight = caps->GuardBandBottom = 16384.0f;
  caps->MaxActiveLights = kMaxLights;
  caps->MaxPointSize = 8192.0f;
  caps->MaxPrimitiveCount = 0x7FFFFFFF;
  caps->MaxVertexIndex = 0x7FFFFFFF;
  caps->MaxStreams = 1;
  caps->MaxStreamStride = 255;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (dead || adapter != 0 || caps == nullptr) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF && type != D3DDEVTYPE_NULLREF)
    return D3DERR_INVALIDCALL;
  if (type == D3DDEVTYPE_HAL && GetFaults().noHalCaps) return D3DERR_NOTAVAILABLE;
  FillCaps(type, caps);
  return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behavior,
                               D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (dead || adapter != 0 || pp == nullptr) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF && type != D3DDEVTYPE_NULLREF)
    return D3DERR_INVALIDCALL;
  HWND target = pp->hDeviceWindow != nullptr ? pp->hDeviceWindow : window;
  if (!IsWindow(window) || !IsWindow(target)) return D3DERR_INVALIDCALL;
  const DWORD vp =
      behavior & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                  D3DCREATE_MIXED_VERTEXPROCESSING);
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      vp != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && GetFaults().noHardwareTnL)
    return D3DERR_INVALIDCALL;
  if (type == D3DDEVTYPE_HAL && GetFaults().noHalCaps) return D3DERR_NOTAVAILABLE;
  if (GetFaults().createFails) return D3DERR_NOTAVAILABLE;
  if (GetFaults().outOfVideoMemory) return D3DERR_OUTOFVIDEOMEMORY;
  Device* dev = nullptr;
  try {
    dev = new Device(this, type, target, behavior);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  const HRESULT hr = dev->CreateSwapChain(pp);
  if (FAILED(hr)) {
    dev->Release();
    return hr;
  }
  dev->SetLost(GetFaults().startsLost);
  *out = dev;
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Device: life cycle

Device::Device(Direct3D* d3d, D3DDEVTYPE type, HWND window, DWORD behavior)
    : d3d_(d3d), type_(type), window_(window), behavior_(behavior) {
  d3d_->AddRef();
  world_ = view_ = proj_ = Identity();
}

ULONG Device::AddRef() { return dead_ ? 0 : ++refs_; }

ULONG Device::Release() {
  if (dead_ || refs_ == 0) return 0;
  if (--refs_ == 0) Destroy();
  return refs_;
}

void Device::Destroy() {
  dead_ = true;
  stream_ = nullptr;
  indices_ = nullptr;
  renderTarget_ = depthStencil_ = nullptr;
  if (backBuffer_ != nullptr) backBuffer_->Destroy();
  if (autoDepth_ != nullptr) autoDepth_->Destroy();
  backBuffer_ = autoDepth_ = nullptr;
  std::vector<ClipVertex>().swap(verts_);
  std::vector<std::uint16_t>().swap(outcodes_);
  std::vector<std::uint32_t>().swap(prims_);
  Direct3D* d3d = d3d_;
  d3d_ = nullptr;
  Retire(this);
  d3d->Release();
}

void Device::ResourceGone(Object* r, D3DPOOL pool) {
  if (pool == D3DPOOL_DEFAULT) --liveDefault_;
  if (static_cast<Object*>(stream_) == r) stream_ = nullptr;
  if (static_cast<Object*>(indices_) == r) indices_ = nullptr;
  if (static_cast<Object*>(renderTarget_) == r) renderTarget_ = nullptr;
  if (static_cast<Object*>(depthStencil_) == r) depthStencil_ = nullptr;
}

void Device::ResetState() {
  DefaultRenderStates(rs_, pp_.EnableAutoDepthStencil != FALSE);
  world_ = view_ = proj_ = Identity();
  material_ = D3DMATERIAL9{};
  lights_.clear();
  fvf_ = 0;
  stream_ = nullptr;
  streamOffset_ = streamStride_ = 0;
  indices_ = nullptr;
  renderTarget_ = backBuffer_;
  depthStencil_ = autoDepth_;
  viewport_ = D3DVIEWPORT9{0, 0, backBuffer_->width, backBuffer_->height, 0.0f, 1.0f};
  inScene_ = false;
}

HRESULT Device::CreateSwapChain(D3DPRESENT_PARAMETERS* pp) {
  if (!pp->Windowed) return D3DERR_INVALIDCALL;
  if (pp->BackBufferCount > 1) return D3DERR_INVALIDCALL;
  if (pp->SwapEffect < D3DSWAPEFFECT_DISCARD || pp->SwapEffect > D3DSWAPEFFECT_COPY)
    return D3DERR_INVALIDCALL;
  if (pp->BackBufferFormat != D3DFMT_UNKNOWN && !ColorFormat(pp->BackBufferFormat))
    return D3DERR_INVALIDCALL;
  if (pp->EnableAutoDepthStencil && pp->AutoDepthStencilFormat != D3DFMT_D16)
    return D3DERR_INVALIDCALL;
  if (!MultiSampleSupported(pp->MultiSampleType)) return D3DERR_INVALIDCALL;
  if (pp->MultiSampleType != D3DMULTISAMPLE_NONE && pp->SwapEffect != D3DSWAPEFFECT_DISCARD)
    return D3DERR_INVALIDCALL;
  UINT w = pp->BackBufferWidth, h = pp->BackBufferHeight;
  RECT rc{};
  if (GetClientRect(window_, &rc)) {
    if (w == 0) w = static_cast<UINT>(std::max<LONG>(rc.right - rc.left, 1));
    if (h == 0) h = static_cast<UINT>(std::max<LONG>(rc.bottom - rc.top, 1));
  }
  if (w == 0 || h == 0 || w > kMaxSurfaceSize || h > kMaxSurfaceSize) return D3DERR_INVALIDCALL;
  pp->BackBufferWidth = w;
  pp->BackBufferHeight = h;
  if (pp->BackBufferFormat == D3DFMT_UNKNOWN) pp->BackBufferFormat = D3DFMT_X8R8G8B8;
  if (pp->BackBufferCount == 0) pp->BackBufferCount = 1;
  const int samples = SampleCount(pp->MultiSampleType);
  Surface* bb = nullptr;
  Surface* ds = nullptr;
  try {
    bb = new Surface(this, true, w, h, pp->BackBufferFormat, samples, pp->MultiSampleType,
                     pp->MultiSampleQuality, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                     (pp->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
    if (pp->EnableAutoDepthStencil)
      ds = new Surface(this, true, w, h, D3DFMT_D16, samples, pp->MultiSampleType,
                       pp->MultiSampleQuality, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false);
  } catch (const std::bad_alloc&) {
    delete bb;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  if (backBuffer_ != nullptr) backBuffer_->Destroy();
  if (autoDepth_ != nullptr) autoDepth_->Destroy();
  backBuffer_ = bb;
  autoDepth_ = ds;
  pp_ = *pp;
  ResetState();
  return D3D_OK;
}

HRESULT Device::TestCooperativeLevel() {
  if (dead_) return D3DERR_INVALIDCALL;
  return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** out) {
  if (out == nullptr || dead_) return D3DERR_INVALIDCALL;
  d3d_->AddRef();
  *out = d3d_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
  if (caps == nullptr || dead_) return D3DERR_INVALIDCALL;
  FillCaps(type_, caps);
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  if (dead_ || swapChain != 0) return D3DERR_INVALIDCALL;
  return d3d_->GetAdapterDisplayMode(0, mode);
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (dead_ || pp == nullptr) return D3DERR_INVALIDCALL;
  // As documented: every default-pool resource, and every reference to the
  // swap chain's surfaces, must be released first.
  if (liveDefault_ != 0) return D3DERR_INVALIDCALL;
  if ((backBuffer_ != nullptr && backBuffer_->core.refs != 0) ||
      (autoDepth_ != nullptr && autoDepth_->core.refs != 0))
    return D3DERR_INVALIDCALL;
  if (GetFaults().outOfVideoMemory) return D3DERR_OUTOFVIDEOMEMORY;
  if (pp->hDeviceWindow != nullptr) {
    if (!IsWindow(pp->hDeviceWindow)) return D3DERR_INVALIDCALL;
    window_ = pp->hDeviceWindow;
  }
  const HRESULT hr = CreateSwapChain(pp);
  if (FAILED(hr)) return hr;
  lost_ = GetFaults().startsLost;
  return D3D_OK;
}

HRESULT Device::Present(const RECT*, const RECT*, HWND overrideWindow, const RGNDATA*) {
  if (dead_) return D3DERR_INVALIDCALL;
  if (inScene_) return D3DERR_INVALIDCALL;
  if (GetFaults().loseAtNextPresent) {
    GetFaults().loseAtNextPresent = false;
    lost_ = true;
  }
  if (lost_) return D3DERR_DEVICELOST;
  if (type_ == D3DDEVTYPE_NULLREF) return D3D_OK;
  platform::WindowSurface ws{};
  if (!platform::GetWindowSurface(overrideWindow != nullptr ? overrideWindow : window_, &ws))
    return D3DERR_INVALIDCALL;
  const Surface& bb = *backBuffer_;
  const bool to16 = GetFaults().display16;
  const bool direct = bb.samples == 1 && !to16 && static_cast<UINT>(ws.width) == bb.width &&
                      static_cast<UINT>(ws.height) == bb.height;
  for (int y = 0; y < ws.height; ++y) {
    std::uint32_t* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(ws.bits) +
                                                          static_cast<std::size_t>(y) * ws.pitch);
    if (direct) {
      std::copy_n(&bb.color[static_cast<std::size_t>(y) * bb.width], bb.width, row);
      continue;
    }
    // The back buffer is stretched over the client area, as Present with
    // null rectangles does.
    const UINT sy = static_cast<UINT>((static_cast<std::uint64_t>(y) * bb.height) / ws.height);
    for (int x = 0; x < ws.width; ++x) {
      const UINT sx = static_cast<UINT>((static_cast<std::uint64_t>(x) * bb.width) / ws.width);
      std::uint32_t c = bb.ResolvedPixel(static_cast<std::size_t>(sy) * bb.width + sx);
      if (to16) c &= 0xFFF8FCF8u;  // what a 5-6-5 display keeps
      row[x] = c;
    }
  }
  return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                              IDirect3DSurface9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (dead_ || swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO)
    return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *out = backBuffer_;
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Device: resources

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** out, HANDLE* shared) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (dead_ || length == 0 || shared != nullptr || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  if (GetFaults().resourceCreationFails) return D3DERR_OUTOFVIDEOMEMORY;
  try {
    VertexBuffer* vb = new VertexBuffer(this, length, usage, fvf, pool);
    AddRef();
    if (pool == D3DPOOL_DEFAULT) ++liveDefault_;
    *out = vb;
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** out, HANDLE* shared) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (dead_ || length == 0 || shared != nullptr || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  if (GetFaults().resourceCreationFails) return D3DERR_OUTOFVIDEOMEMORY;
  try {
    IndexBuffer* ib = new IndexBuffer(this, length, usage, format, pool);
    AddRef();
    if (pool == D3DPOOL_DEFAULT) ++liveDefault_;
    *out = ib;
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

namespace {

HRESULT NewSurface(Device* dev, UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                   DWORD quality, DWORD usage, D3DPOOL pool, bool lockable, IDirect3DSurface9** out,
                   Surface** made) {
  if (w == 0 || h == 0 || w > kMaxSurfaceSize || h > kMaxSurfaceSize) return D3DERR_INVALIDCALL;
  if (GetFaults().resourceCreationFails) return D3DERR_OUTOFVIDEOMEMORY;
  try {
    *made =
        new Surface(dev, false, w, h, format, SampleCount(ms), ms, quality, usage, pool, lockable);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = *made;
  return D3D_OK;
}

}  // namespace

HRESULT Device::CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                   DWORD quality, BOOL lockable, IDirect3DSurface9** out,
                                   HANDLE* shared) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (dead_ || shared != nullptr || !ColorFormat(format) || !MultiSampleSupported(ms))
    return D3DERR_INVALIDCALL;
  if (lockable && ms != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  Surface* s = nullptr;
  const HRESULT hr = NewSurface(this, w, h, format, ms, quality, D3DUSAGE_RENDERTARGET,
                                D3DPOOL_DEFAULT, lockable != FALSE, out, &s);
  if (SUCCEEDED(hr)) {
    AddRef();
    ++liveDefault_;
  }
  return hr;
}

HRESULT Device::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                          DWORD quality, BOOL, IDirect3DSurface9** out,
                                          HANDLE* shared) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (dead_ || shared != nullptr || format != D3DFMT_D16 || !MultiSampleSupported(ms))
    return D3DERR_INVALIDCALL;
  Surface* s = nullptr;
  const HRESULT hr = NewSurface(this, w, h, format, ms, quality, D3DUSAGE_DEPTHSTENCIL,
                                D3DPOOL_DEFAULT, false, out, &s);
  if (SUCCEEDED(hr)) {
    AddRef();
    ++liveDefault_;
  }
  return hr;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** out, HANDLE* shared) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (dead_ || shared != nullptr || !ColorFormat(format) || pool == D3DPOOL_MANAGED ||
      pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  Surface* s = nullptr;
  const HRESULT hr = NewSurface(this, w, h, format, D3DMULTISAMPLE_NONE, 0, 0, pool, true, out, &s);
  if (SUCCEEDED(hr)) {
    AddRef();
    if (pool == D3DPOOL_DEFAULT) ++liveDefault_;
  }
  return hr;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* rt, IDirect3DSurface9* dst) {
  Surface* s = AsSurface(rt);
  Surface* d = AsSurface(dst);
  if (dead_ || s == nullptr || d == nullptr || s == d) return D3DERR_INVALIDCALL;
  if (s->IsDepth() || d->IsDepth() || s->samples > 1 || d->core.pool != D3DPOOL_SYSTEMMEM ||
      s->width != d->width || s->height != d->height)
    return D3DERR_INVALIDCALL;
  d->color = s->color;
  return D3D_OK;
}

HRESULT Device::StretchRect(IDirect3DSurface9* srcI, const RECT* srcRect, IDirect3DSurface9* dstI,
                            const RECT* dstRect, D3DTEXTUREFILTERTYPE filter) {
  Surface* src = AsSurface(srcI);
  Surface* dst = AsSurface(dstI);
  if (dead_ || src == nullptr || dst == nullptr || src == dst) return D3DERR_INVALIDCALL;
  if (filter > D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
  if (src->core.pool != D3DPOOL_DEFAULT || dst->core.pool != D3DPOOL_DEFAULT)
    return D3DERR_INVALIDCALL;
  if (src->IsDepth() != dst->IsDepth()) return D3DERR_INVALIDCALL;
  if (src->IsDepth()) {
    // Whole depth surfaces of equal size and sampling only, unfiltered.
    if (GetFaults().depthStretchFails) return D3DERR_INVALIDCALL;
    if (srcRect != nullptr || dstRect != nullptr || filter != D3DTEXF_NONE ||
        src->width != dst->width || src->height != dst->height || src->samples != dst->samples)
      return D3DERR_INVALIDCALL;
    if (lost_) return D3D_OK;
    dst->depth = src->depth;
    return D3D_OK;
  }
  RECT sr, dr;
  if (!SurfaceRect(*src, srcRect, &sr) || !SurfaceRect(*dst, dstRect, &dr))
    return D3DERR_INVALIDCALL;
  if (GetFaults().surfaceCopyFails) return D3DERR_INVALIDCALL;
  // A multisampled destination takes no scaling, as documented.
  if (dst->samples > 1 &&
      (sr.right - sr.left != dr.right - dr.left || sr.bottom - sr.top != dr.bottom - dr.top))
    return D3DERR_INVALIDCALL;
  if (lost_) return D3D_OK;
  CopyColor(*src, sr, *dst, dr, filter == D3DTEXF_LINEAR);
  return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* rt) {
  Surface* s = AsSurface(rt);
  if (dead_ || index != 0 || s == nullptr || s->IsDepth() || !(s->usage & D3DUSAGE_RENDERTARGET))
    return D3DERR_INVALIDCALL;
  renderTarget_ = s;
  viewport_ = D3DVIEWPORT9{0, 0, s->width, s->height, 0.0f, 1.0f};
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (dead_ || index != 0) return D3DERR_INVALIDCALL;
  if (renderTarget_ == nullptr) return D3DERR_NOTFOUND;
  renderTarget_->AddRef();
  *out = renderTarget_;
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* ds) {
  if (dead_) return D3DERR_INVALIDCALL;
  if (ds == nullptr) {
    depthStencil_ = nullptr;
    return D3D_OK;
  }
  Surface* s = AsSurface(ds);
  if (s == nullptr || !s->IsDepth()) return D3DERR_INVALIDCALL;
  depthStencil_ = s;
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (dead_) return D3DERR_INVALIDCALL;
  if (depthStencil_ == nullptr) return D3DERR_NOTFOUND;
  depthStencil_->AddRef();
  *out = depthStencil_;
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Device: scene and state

HRESULT Device::BeginScene() {
  if (dead_ || inScene_ || GetFaults().sceneFails) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (dead_ || !inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

Target Device::CurrentTargets() {
  Target t;
  if (renderTarget_ == nullptr) return t;
  t = renderTarget_->AsTarget();
  if (depthStencil_ != nullptr && depthStencil_->width >= renderTarget_->width &&
      depthStencil_->height >= renderTarget_->height &&
      depthStencil_->samples == renderTarget_->samples &&
      depthStencil_->width == renderTarget_->width)
    t.depth = depthStencil_->depth.data();
  return t;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD) {
  if (dead_ || GetFaults().sceneFails) return D3DERR_INVALIDCALL;
  if (count != 0 && rects == nullptr) return D3DERR_INVALIDCALL;
  if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
    return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && depthStencil_ == nullptr)
    return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;  // D16 has no stencil
  if (!(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
  if (lost_ || type_ == D3DDEVTYPE_NULLREF || renderTarget_ == nullptr) return D3D_OK;
  Target t = CurrentTargets();
  const std::uint32_t c = color | 0xFF000000u;
  const std::uint16_t d = static_cast<std::uint16_t>(std::lrint(z * 65535.0f));
  auto clearRect = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
    x0 = std::max<LONG>(x0, viewport_.X);
    y0 = std::max<LONG>(y0, viewport_.Y);
    x1 = std::min<LONG>(x1, static_cast<LONG>(viewport_.X + viewport_.Width));
    y1 = std::min<LONG>(y1, static_cast<LONG>(viewport_.Y + viewport_.Height));
    x1 = std::min<LONG>(x1, t.width);
    y1 = std::min<LONG>(y1, t.height);
    if (x0 >= x1 || y0 >= y1) return;
    const std::size_t S = t.samples;
    for (LONG y = y0; y < y1; ++y) {
      const std::size_t b = (static_cast<std::size_t>(y) * t.width + x0) * S;
      const std::size_t e = (static_cast<std::size_t>(y) * t.width + x1) * S;
      if (flags & D3DCLEAR_TARGET) std::fill(t.color + b, t.color + e, c);
      if ((flags & D3DCLEAR_ZBUFFER) && depthStencil_ != nullptr) {
        Surface& ds = *depthStencil_;
        if (static_cast<UINT>(y) < ds.height && static_cast<UINT>(x1) <= ds.width) {
          const std::size_t db = (static_cast<std::size_t>(y) * ds.width + x0) * ds.samples;
          const std::size_t de = (static_cast<std::size_t>(y) * ds.width + x1) * ds.samples;
          std::fill(ds.depth.begin() + db, ds.depth.begin() + de, d);
        }
      }
    }
  };
  if (count == 0) {
    clearRect(0, 0, t.width, t.height);
  } else {
    for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  }
  return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
  if (dead_ || m == nullptr) return D3DERR_INVALIDCALL;
  switch (static_cast<int>(state)) {
    case D3DTS_VIEW:
      view_ = *m;
      return D3D_OK;
    case D3DTS_PROJECTION:
      proj_ = *m;
      return D3D_OK;
    case 256:
      world_ = *m;
      return D3D_OK;
    default:
      return D3DERR_INVALIDCALL;
  }
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) {
  if (dead_ || m == nullptr) return D3DERR_INVALIDCALL;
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
  if (dead_ || vp == nullptr || renderTarget_ == nullptr) return D3DERR_INVALIDCALL;
  const std::uint64_t right = static_cast<std::uint64_t>(vp->X) + vp->Width;
  const std::uint64_t bottom = static_cast<std::uint64_t>(vp->Y) + vp->Height;
  if (vp->Width == 0 || vp->Height == 0 || right > renderTarget_->width ||
      bottom > renderTarget_->height)
    return D3DERR_INVALIDCALL;
  if (!(vp->MinZ >= 0.0f && vp->MaxZ <= 1.0f && vp->MinZ <= vp->MaxZ)) return D3DERR_INVALIDCALL;
  viewport_ = *vp;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* vp) {
  if (dead_ || vp == nullptr) return D3DERR_INVALIDCALL;
  *vp = viewport_;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* m) {
  if (dead_ || m == nullptr) return D3DERR_INVALIDCALL;
  material_ = *m;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* m) {
  if (dead_ || m == nullptr) return D3DERR_INVALIDCALL;
  *m = material_;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* l) {
  if (dead_ || l == nullptr || index >= kMaxLightIndex) return D3DERR_INVALIDCALL;
  if (l->Type != D3DLIGHT_POINT && l->Type != D3DLIGHT_SPOT && l->Type != D3DLIGHT_DIRECTIONAL)
    return D3DERR_INVALIDCALL;
  if (lights_.size() <= index) lights_.resize(index + 1);
  lights_[index].set = true;
  lights_[index].light = *l;
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* l) {
  if (dead_ || l == nullptr || index >= lights_.size() || !lights_[index].set)
    return D3DERR_INVALIDCALL;
  *l = lights_[index].light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  if (dead_ || index >= kMaxLightIndex) return D3DERR_INVALIDCALL;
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
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  if (dead_ || enable == nullptr || index >= lights_.size() || !lights_[index].set)
    return D3DERR_INVALIDCALL;
  *enable = lights_[index].enabled ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (dead_ || static_cast<DWORD>(state) >= 256) return D3DERR_INVALIDCALL;
  rs_[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (dead_ || value == nullptr || static_cast<DWORD>(state) >= 256) return D3DERR_INVALIDCALL;
  *value = rs_[state];
  return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
  if (dead_) return D3DERR_INVALIDCALL;
  fvf_ = fvf;
  return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
  if (dead_ || fvf == nullptr) return D3DERR_INVALIDCALL;
  *fvf = fvf_;
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* vb, UINT offset, UINT stride) {
  if (dead_ || stream != 0) return D3DERR_INVALIDCALL;
  VertexBuffer* b = static_cast<VertexBuffer*>(vb);
  if (b != nullptr && (b->core.dead || b->core.device != this)) return D3DERR_INVALIDCALL;
  stream_ = b;
  streamOffset_ = offset;
  streamStride_ = stride;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** vb, UINT* offset,
                                UINT* stride) {
  if (dead_ || stream != 0 || vb == nullptr || offset == nullptr || stride == nullptr)
    return D3DERR_INVALIDCALL;
  *vb = stream_;
  if (stream_ != nullptr) stream_->AddRef();
  *offset = streamOffset_;
  *stride = streamStride_;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* ib) {
  if (dead_) return D3DERR_INVALIDCALL;
  IndexBuffer* b = static_cast<IndexBuffer*>(ib);
  if (b != nullptr && (b->core.dead || b->core.device != this)) return D3DERR_INVALIDCALL;
  indices_ = b;
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** ib) {
  if (dead_ || ib == nullptr) return D3DERR_INVALIDCALL;
  *ib = indices_;
  if (indices_ != nullptr) indices_->AddRef();
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Device: drawing

RasterState Device::MakeRasterState() const {
  RasterState r;
  const Surface* rt = renderTarget_;
  r.clipX0 = static_cast<int>(std::min<DWORD>(viewport_.X, rt->width));
  r.clipY0 = static_cast<int>(std::min<DWORD>(viewport_.Y, rt->height));
  r.clipX1 = static_cast<int>(std::min<std::uint64_t>(
      static_cast<std::uint64_t>(viewport_.X) + viewport_.Width, rt->width));
  r.clipY1 = static_cast<int>(std::min<std::uint64_t>(
      static_cast<std::uint64_t>(viewport_.Y) + viewport_.Height, rt->height));
  r.vpX = static_cast<float>(viewport_.X);
  r.vpY = static_cast<float>(viewport_.Y);
  r.vpW = static_cast<float>(viewport_.Width);
  r.vpH = static_cast<float>(viewport_.Height);
  r.minZ = viewport_.MinZ;
  r.maxZ = viewport_.MaxZ;
  r.zTest = rs_[D3DRS_ZENABLE] != D3DZB_FALSE && depthStencil_ != nullptr;
  r.zWrite = rs_[D3DRS_ZWRITEENABLE] != FALSE;
  r.zFunc = static_cast<int>(rs_[D3DRS_ZFUNC]);
  r.blend = rs_[D3DRS_ALPHABLENDENABLE] != FALSE;
  r.srcBlend = static_cast<int>(rs_[D3DRS_SRCBLEND]);
  r.dstBlend = static_cast<int>(rs_[D3DRS_DESTBLEND]);
  r.cull = static_cast<int>(rs_[D3DRS_CULLMODE]);
  r.flatShade = rs_[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  r.multisample = rs_[D3DRS_MULTISAMPLEANTIALIAS] != FALSE && rt->samples > 1;
  r.lastPixel = rs_[D3DRS_LASTPIXEL] != FALSE;
  auto finite = [](float f) { return std::isfinite(f) ? f : 0.0f; };
  r.depthBias = finite(AsFloat(rs_[D3DRS_DEPTHBIAS]));
  r.slopeBias = finite(AsFloat(rs_[D3DRS_SLOPESCALEDEPTHBIAS]));
  float ps = finite(AsFloat(rs_[D3DRS_POINTSIZE]));
  const float pmin = finite(AsFloat(rs_[D3DRS_POINTSIZE_MIN]));
  const float pmax = finite(AsFloat(rs_[D3DRS_POINTSIZE_MAX]));
  ps = std::max(ps, pmin);
  if (pmax > 0.0f) ps = std::min(ps, pmax);
  r.pointSize = std::clamp(ps, 0.0f, 8192.0f);
  return r;
}

HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT primCount, const std::uint8_t* vdata,
                     std::size_t vbytes, UINT stride, const void* indices, bool index32,
                     std::size_t indexCount, UINT startIndex, INT baseVertex, UINT startVertex) {
  const std::size_t need = VerticesFor(type, primCount);
  if (need == 0 && primCount != 0) return D3DERR_INVALIDCALL;
  const UINT fvfSize = FvfSize(fvf_);
  if (fvfSize == 0 || stride < fvfSize || vdata == nullptr) return D3DERR_INVALIDCALL;
  if (primCount == 0) return D3D_OK;
  const std::size_t available = vbytes < fvfSize ? 0 : (vbytes - fvfSize) / stride + 1;

  // The range of vertices the draw reads.
  std::int64_t lo, hi;
  if (indices != nullptr) {
    if (static_cast<std::uint64_t>(startIndex) + need > indexCount) return D3DERR_INVALIDCALL;
    std::int64_t mn = INT64_MAX, mx = INT64_MIN;
    for (std::size_t i = 0; i < need; ++i) {
      const std::int64_t v = index32 ? static_cast<const std::uint32_t*>(indices)[startIndex + i]
                                     : static_cast<const std::uint16_t*>(indices)[startIndex + i];
      mn = std::min(mn, v);
      mx = std::max(mx, v);
    }
    lo = mn + baseVertex;
    hi = mx + baseVertex;
  } else {
    lo = startVertex;
    hi = static_cast<std::int64_t>(startVertex) + static_cast<std::int64_t>(need) - 1;
  }
  if (lo < 0 || hi >= static_cast<std::int64_t>(available)) return D3DERR_INVALIDCALL;
  if (lost_ || type_ == D3DDEVTYPE_NULLREF || renderTarget_ == nullptr) return D3D_OK;

  const RasterState rstate = MakeRasterState();
  if (rstate.clipX0 >= rstate.clipX1 || rstate.clipY0 >= rstate.clipY1) return D3D_OK;

  // Vertex program for this draw.
  VertexProgram p;
  const D3DMATRIX wv = Mul(world_, view_);
  p.wvp = Mul(wv, proj_);
  NormalMatrix(wv, p.nm);
  p.layout = Layout(fvf_);
  p.lighting = rs_[D3DRS_LIGHTING] != FALSE && !p.layout.rhw;
  p.normalize = rs_[D3DRS_NORMALIZENORMALS] != FALSE;
  p.vpX = rstate.vpX;
  p.vpY = rstate.vpY;
  p.vpW = rstate.vpW;
  p.vpH = rstate.vpH;
  p.minZ = rstate.minZ;
  p.maxZ = rstate.maxZ;
  p.matDiffuse = FromValue(material_.Diffuse);
  p.matAmbient = FromValue(material_.Ambient);
  p.matEmissive = FromValue(material_.Emissive);
  p.globalAmbient = FromD3DColor(rs_[D3DRS_AMBIENT]);
  const bool colorVertex = rs_[D3DRS_COLORVERTEX] != FALSE;
  p.diffuseSrc = colorVertex ? static_cast<int>(rs_[D3DRS_DIFFUSEMATERIALSOURCE]) : 0;
  p.ambientSrc = colorVertex ? static_cast<int>(rs_[D3DRS_AMBIENTMATERIALSOURCE]) : 0;
  p.emissiveSrc = colorVertex ? static_cast<int>(rs_[D3DRS_EMISSIVEMATERIALSOURCE]) : 0;
  p.gx = GuardFactor(rstate, true);
  p.gy = GuardFactor(rstate, false);
  if (p.lighting) {
    p.wv = wv;
    auto toView = [&](const D3DVECTOR& v, float w, float out[3]) {
      out[0] = v.x * view_._11 + v.y * view_._21 + v.z * view_._31 + w * view_._41;
      out[1] = v.x * view_._12 + v.y * view_._22 + v.z * view_._32 + w * view_._42;
      out[2] = v.x * view_._13 + v.y * view_._23 + v.z * view_._33 + w * view_._43;
    };
    for (const LightSlot& s : lights_) {
      if (!s.enabled || p.lights.size() >= kMaxLights) continue;
      const D3DLIGHT9& in = s.light;
      Light l{};
      l.type = in.Type;
      l.diffuse = FromValue(in.Diffuse);
      l.ambient = FromValue(in.Ambient);
      if (in.Type != D3DLIGHT_POINT) {
        float v[3];
        toView(in.Direction, 0.0f, v);
        // Directional lights keep the direction towards the light.
        const float sign = in.Type == D3DLIGHT_DIRECTIONAL ? -1.0f : 1.0f;
        const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len > 0.0f && std::isfinite(len)) {
          l.dx = sign * v[0] / len;
          l.dy = sign * v[1] / len;
          l.dz = sign * v[2] / len;
        }
      }
      if (in.Type != D3DLIGHT_DIRECTIONAL) {
        float v[3];
        toView(in.Position, 1.0f, v);
        l.px = v[0];
        l.py = v[1];
        l.pz = v[2];
        l.range = in.Range;
        l.a0 = in.Attenuation0;
        l.a1 = in.Attenuation1;
        l.a2 = in.Attenuation2;
        l.cosHalfTheta = std::cos(in.Theta / 2);
        l.cosHalfPhi = std::cos(in.Phi / 2);
        l.falloff = in.Falloff;
        p.positional = true;
      }
      p.lights.push_back(l);
    }
  }

  // Transform and light the vertices.
  const std::size_t nv = static_cast<std::size_t>(hi - lo + 1);
  try {
    verts_.resize(nv);
    outcodes_.resize(nv);
    const std::size_t perPrim = type == D3DPT_POINTLIST ? 1 : (type <= D3DPT_LINESTRIP ? 2 : 3);
    std::size_t prims = primCount;
    prims_.resize(prims * perPrim);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  const std::uint8_t* first = vdata + static_cast<std::size_t>(lo) * stride;
  ClipVertex* out = verts_.data();
  std::uint16_t* oc = outcodes_.data();
  ParallelFor(nv, 8192, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) ProcessVertex(p, first + i * stride, out[i], oc[i]);
  });

  // Primitive lists, relative to the first vertex read.
  auto vertexOf = [&](std::size_t k) -> std::uint32_t {
    if (indices == nullptr) return static_cast<std::uint32_t>(startVertex + k - lo);
    const std::int64_t v = index32 ? static_cast<const std::uint32_t*>(indices)[startIndex + k]
                                   : static_cast<const std::uint16_t*>(indices)[startIndex + k];
    return static_cast<std::uint32_t>(v + baseVertex - lo);
  };
  std::uint32_t* pr = prims_.data();
  d3d9sw::Prim prim = d3d9sw::Prim::Triangles;
  ParallelFor(primCount, 65536, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      switch (type) {
        case D3DPT_POINTLIST:
          pr[i] = vertexOf(i);
          break;
        case D3DPT_LINELIST:
          pr[2 * i] = vertexOf(2 * i);
          pr[2 * i + 1] = vertexOf(2 * i + 1);
          break;
        case D3DPT_LINESTRIP:
          pr[2 * i] = vertexOf(i);
          pr[2 * i + 1] = vertexOf(i + 1);
          break;
        case D3DPT_TRIANGLELIST:
          pr[3 * i] = vertexOf(3 * i);
          pr[3 * i + 1] = vertexOf(3 * i + 1);
          pr[3 * i + 2] = vertexOf(3 * i + 2);
          break;
        case D3DPT_TRIANGLESTRIP:
          // Odd triangles are reversed so that all keep the strip's winding.
          pr[3 * i] = vertexOf(i);
          pr[3 * i + 1] = vertexOf(i % 2 == 0 ? i + 1 : i + 2);
          pr[3 * i + 2] = vertexOf(i % 2 == 0 ? i + 2 : i + 1);
          break;
        case D3DPT_TRIANGLEFAN:
          // The provoking vertex of a fan triangle is its second vertex.
          pr[3 * i] = vertexOf(i + 1);
          pr[3 * i + 1] = vertexOf(i + 2);
          pr[3 * i + 2] = vertexOf(0);
          break;
        default:
          break;
      }
    }
  });
  if (type == D3DPT_POINTLIST) prim = d3d9sw::Prim::Points;
  if (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) prim = d3d9sw::Prim::Lines;
  d3d9sw::Draw(CurrentTargets(), rstate, prim, verts_.data(), outcodes_.data(), prims_.data(),
               primCount);
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primCount) {
  if (dead_ || !inScene_) return D3DERR_INVALIDCALL;
  if (stream_ == nullptr || stream_->core.dead) return D3DERR_INVALIDCALL;
  const std::size_t size = stream_->data.size();
  if (streamOffset_ > size) return D3DERR_INVALIDCALL;
  return Draw(type, primCount, stream_->data.data() + streamOffset_, size - streamOffset_,
              streamStride_, nullptr, false, 0, 0, 0, startVertex);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT,
                                     UINT startIndex, UINT primCount) {
  if (dead_ || !inScene_) return D3DERR_INVALIDCALL;
  if (stream_ == nullptr || stream_->core.dead || indices_ == nullptr || indices_->core.dead)
    return D3DERR_INVALIDCALL;
  const std::size_t size = stream_->data.size();
  if (streamOffset_ > size) return D3DERR_INVALIDCALL;
  const bool i32 = indices_->format == D3DFMT_INDEX32;
  const std::size_t count = indices_->data.size() / (i32 ? 4 : 2);
  return Draw(type, primCount, stream_->data.data() + streamOffset_, size - streamOffset_,
              streamStride_, indices_->data.data(), i32, count, startIndex, baseVertex, 0);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primCount, const void* data,
                                UINT stride) {
  if (dead_ || !inScene_ || data == nullptr) return D3DERR_INVALIDCALL;
  const std::size_t n = VerticesFor(type, primCount);
  const HRESULT hr =
      Draw(type, primCount, static_cast<const std::uint8_t*>(data),
           n == 0 ? 0 : (n - 1) * stride + FvfSize(fvf_), stride, nullptr, false, 0, 0, 0, 0);
  // As documented, stream zero is unset afterwards.
  stream_ = nullptr;
  streamOffset_ = streamStride_ = 0;
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                       UINT primCount, const void* indexData, D3DFORMAT indexFormat,
                                       const void* data, UINT stride) {
  if (dead_ || !inScene_ || data == nullptr || indexData == nullptr) return D3DERR_INVALIDCALL;
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  const std::size_t n = VerticesFor(type, primCount);
  // The caller's vertices are those below minIndex + numVertices.
  const std::size_t vertexBytes =
      minIndex + numVertices == 0
          ? 0
          : (static_cast<std::size_t>(minIndex) + numVertices - 1) * stride + FvfSize(fvf_);
  const HRESULT hr = Draw(type, primCount, static_cast<const std::uint8_t*>(data), vertexBytes,
                          stride, indexData, indexFormat == D3DFMT_INDEX32, n, 0, 0, 0);
  stream_ = nullptr;
  streamOffset_ = streamStride_ = 0;
  indices_ = nullptr;
  return hr;
}

HRESULT Device::DrawScreen(d3d9sw::Prim prim, const ScreenVertex* v, std::size_t n, bool blend) {
  if (dead_ || v == nullptr) return D3DERR_INVALIDCALL;
  if (lost_ || type_ == D3DDEVTYPE_NULLREF || renderTarget_ == nullptr || n == 0) return D3D_OK;
  RasterState r = MakeRasterState();
  r.zTest = false;
  r.cull = D3DCULL_NONE;
  r.flatShade = false;
  r.lastPixel = true;
  r.blend = blend;
  r.srcBlend = D3DBLEND_SRCALPHA;
  r.dstBlend = D3DBLEND_INVSRCALPHA;
  r.depthBias = r.slopeBias = 0;
  try {
    verts_.resize(n);
    outcodes_.resize(n);
    prims_.resize(n);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  const float gx = GuardFactor(r, true), gy = GuardFactor(r, false);
  for (std::size_t i = 0; i < n; ++i) {
    ClipVertex& c = verts_[i];
    c.x = (v[i].x - r.vpX) / (r.vpW * 0.5f) - 1.0f;
    c.y = 1.0f - (v[i].y - r.vpY) / (r.vpH * 0.5f);
    c.z = std::clamp(v[i].z, 0.0f, 1.0f);
    c.w = 1.0f;
    const Colour col = FromD3DColor(v[i].color);
    c.r = col.r * 255.0f;
    c.g = col.g * 255.0f;
    c.b = col.b * 255.0f;
    c.a = col.a * 255.0f;
    outcodes_[i] = Outcode(c, gx, gy);
    prims_[i] = static_cast<std::uint32_t>(i);
  }
  const std::size_t per =
      prim == d3d9sw::Prim::Triangles ? 3 : (prim == d3d9sw::Prim::Lines ? 2 : 1);
  d3d9sw::Draw(CurrentTargets(), r, prim, verts_.data(), outcodes_.data(), prims_.data(), n / per);
  return D3D_OK;
}

}  // namespace d3d9sw

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  if ((sdkVersion & 0x7FFFFFFFu) != D3D_SDK_VERSION) return nullptr;
  if (d3d9sw::GetFaults().noRuntime) return nullptr;
  try {
    return new d3d9sw::Direct3D();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
