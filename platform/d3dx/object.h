// The pieces the Windows D3DX objects share: reference counting in the COM
// manner, the device they were made on, and the device state that screen-space
// drawing (lines, font text) sets and gives back.
#pragma once

#include <atomic>

#include "platform/d3d9/d3dx9.h"

namespace d3dx {

// A D3DX object of interface I: holds a reference to its device (as D3DX
// does), answers IUnknown, deletes itself at the last Release.
template <class I>
class Object : public I {
 public:
  explicit Object(IDirect3DDevice9* device) : device_(device) {
    if (device_ != nullptr) device_->AddRef();
  }
  virtual ~Object() {
    if (device_ != nullptr) device_->Release();
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, __uuidof(IUnknown))) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetDevice(IDirect3DDevice9** out) override {
    if (out == nullptr) return D3DERR_INVALIDCALL;
    *out = device_;
    if (device_ != nullptr) device_->AddRef();
    return D3D_OK;
  }

 protected:
  IDirect3DDevice9* device_;

 private:
  std::atomic<ULONG> refs_{1};
};

// Pretransformed vertex of screen-space drawing: pixel centres at whole
// coordinates, as Direct3D 9 rasterizes.
struct ScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Saves, at construction, every piece of device state that screen-space
// drawing changes, and gives it back at Restore (or destruction). Set()
// puts the device into screen-space drawing: alpha blending by source
// alpha, no depth test or write, no lighting, fog, culling or shaders,
// solid fill, the colour from the vertices (times the texture's alpha when
// `textured`).
class ScreenState {
 public:
  explicit ScreenState(IDirect3DDevice9* device);
  ~ScreenState() { Restore(); }
  ScreenState(const ScreenState&) = delete;
  ScreenState& operator=(const ScreenState&) = delete;

  void Set(bool textured, bool antialiasedLines);
  void Restore();

 private:
  static constexpr D3DRENDERSTATETYPE kStates[] = {
      D3DRS_ZENABLE,
      D3DRS_ZWRITEENABLE,
      D3DRS_ALPHABLENDENABLE,
      D3DRS_SRCBLEND,
      D3DRS_DESTBLEND,
      D3DRS_BLENDOP,
      D3DRS_ALPHATESTENABLE,
      D3DRS_LIGHTING,
      D3DRS_CULLMODE,
      D3DRS_FILLMODE,
      D3DRS_FOGENABLE,
      D3DRS_STENCILENABLE,
      D3DRS_SCISSORTESTENABLE,
      D3DRS_COLORWRITEENABLE,
      D3DRS_ANTIALIASEDLINEENABLE,
      D3DRS_SHADEMODE,
      D3DRS_SEPARATEALPHABLENDENABLE,
      D3DRS_DEPTHBIAS,
      D3DRS_SLOPESCALEDEPTHBIAS,
      D3DRS_SPECULARENABLE,
      D3DRS_TEXTUREFACTOR,
  };
  static constexpr D3DTEXTURESTAGESTATETYPE kStageStates[] = {
      D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,
      D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS,
  };
  static constexpr D3DSAMPLERSTATETYPE kSamplerStates[] = {
      D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER, D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV,
  };

  IDirect3DDevice9* device_;
  bool saved_ = false;
  DWORD states_[sizeof kStates / sizeof kStates[0]] = {};
  DWORD stage0_[sizeof kStageStates / sizeof kStageStates[0]] = {};
  DWORD stage1ColorOp_ = 0, stage1AlphaOp_ = 0;
  DWORD sampler_[sizeof kSamplerStates / sizeof kSamplerStates[0]] = {};
  IDirect3DBaseTexture9* texture_ = nullptr;
  DWORD fvf_ = 0;
  IDirect3DVertexDeclaration9* declaration_ = nullptr;
  IDirect3DVertexShader9* vertexShader_ = nullptr;
  IDirect3DPixelShader9* pixelShader_ = nullptr;
  IDirect3DVertexBuffer9* stream_ = nullptr;
  UINT streamOffset_ = 0, streamStride_ = 0;
};

// The size of the device's current render target; false when it has none.
bool TargetSize(IDirect3DDevice9* device, UINT* width, UINT* height);

}  // namespace d3dx
