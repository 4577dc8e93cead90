// Saving and restoring the device state of screen-space drawing.
#include "platform/d3dx/object.h"

namespace d3dx {

namespace {

// Lets screen-space drawing change the device and leave it as it was found. The ScreenState
// constructor copies the current settings into members, Set overwrites them for drawing, and
// Restore, which the destructor also calls, writes them back. The save tables and Set depend on
// each other: a state that Set changes but the constructor does not save would stay changed after
// Restore. TargetSize is independent of this and only queries the render target.
template <class T>
void Drop(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

}  // namespace

// With a null device saved_ stays false, and both Set and Restore do nothing.
ScreenState::ScreenState(IDirect3DDevice9* device) : device_(device) {
  if (device_ == nullptr) return;
  // states_[i] belongs to kStates[i]; Restore relies on the same pairing, as it does for the stage
  // and sampler tables.
  for (std::size_t i = 0; i < sizeof kStates / sizeof kStates[0]; ++i)
    device_->GetRenderState(kStates[i], &states_[i]);
  for (std::size_t i = 0; i < sizeof kStageStates / sizeof kStageStates[0]; ++i)
    device_->GetTextureStageState(0, kStageStates[i], &stage0_[i]);
  device_->GetTextureStageState(1, D3DTSS_COLOROP, &stage1ColorOp_);
  device_->GetTextureStageState(1, D3DTSS_ALPHAOP, &stage1AlphaOp_);
  for (std::size_t i = 0; i < sizeof kSamplerStates / sizeof kSamplerStates[0]; ++i)
    device_->GetSamplerState(0, kSamplerStates[i], &sampler_[i]);
  // The Get calls for the texture, declaration, shaders and stream each add a reference. That
  // keeps the objects alive while they are unbound, until Restore drops them.
  device_->GetTexture(0, &texture_);
  device_->GetFVF(&fvf_);
  device_->GetVertexDeclaration(&declaration_);
  device_->GetVertexShader(&vertexShader_);
  device_->GetPixelShader(&pixelShader_);
  device_->GetStreamSource(0, &stream_, &streamOffset_, &streamStride_);
  saved_ = true;
}

// Saves nothing itself, so it can be called repeatedly and Restore still returns to the state at
// construction.
void ScreenState::Set(bool textured, bool antialiasedLines) {
  IDirect3DDevice9* d = device_;
  if (d == nullptr) return;
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // The result is source * alpha + target * (1 - alpha): a white source with alpha 64 of 255 over
  // black gives 64.
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  d->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
  // The four bits enable writing of red, green, blue and alpha.
  d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  d->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, antialiasedLines ? TRUE : FALSE);
  d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_DEPTHBIAS, 0);
  d->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, 0);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  // The colour is the vertex colour alone; a texture contributes only through its alpha below.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Textured, the two alphas multiply: texture alpha 128 with vertex alpha 255 gives 128.
  // Untextured, the vertex alpha is used as it is.
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, textured ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  // Disabling stage 1 ends the cascade, so the output of stage 0 is final.
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  // Point sampling keeps texels unblended when they are drawn one to a pixel, as the font does.
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  // A textured caller binds its own texture after Set.
  if (!textured) d->SetTexture(0, nullptr);
  d->SetVertexShader(nullptr);
  d->SetPixelShader(nullptr);
  d->SetFVF(kScreenFvf);
}

// The flag is cleared first, so an explicit Restore followed by the destructor's gives the state
// back only once.
void ScreenState::Restore() {
  if (!saved_) return;
  saved_ = false;
  IDirect3DDevice9* d = device_;
  for (std::size_t i = 0; i < sizeof kStates / sizeof kStates[0]; ++i)
    d->SetRenderState(kStates[i], states_[i]);
  for (std::size_t i = 0; i < sizeof kStageStates / sizeof kStageStates[0]; ++i)
    d->SetTextureStageState(0, kStageStates[i], stage0_[i]);
  d->SetTextureStageState(1, D3DTSS_COLOROP, stage1ColorOp_);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, stage1AlphaOp_);
  for (std::size_t i = 0; i < sizeof kSamplerStates / sizeof kSamplerStates[0]; ++i)
    d->SetSamplerState(0, kSamplerStates[i], sampler_[i]);
  d->SetTexture(0, texture_);
  // A declaration made by SetFVF comes back through SetFVF; any other one
  // through SetVertexDeclaration.
  if (fvf_ != 0)
    d->SetFVF(fvf_);
  else if (declaration_ != nullptr)
    d->SetVertexDeclaration(declaration_);
  d->SetVertexShader(vertexShader_);
  d->SetPixelShader(pixelShader_);
  // Drawing from memory unbinds stream 0: it goes back as it was.
  d->SetStreamSource(0, stream_, streamOffset_, streamStride_);
  // The references are dropped only now, once the device has taken its own through the calls
  // above.
  Drop(texture_);
  Drop(declaration_);
  Drop(vertexShader_);
  Drop(pixelShader_);
  Drop(stream_);
}

bool TargetSize(IDirect3DDevice9* device, UINT* width, UINT* height) {
  IDirect3DSurface9* target = nullptr;
  if (device == nullptr || FAILED(device->GetRenderTarget(0, &target)) || target == nullptr)
    return false;
  D3DSURFACE_DESC desc{};
  const HRESULT hr = target->GetDesc(&desc);
  // GetRenderTarget added a reference; it is released before the result is tested, so both paths
  // give it back. On failure the outputs stay untouched.
  target->Release();
  if (FAILED(hr)) return false;
  *width = desc.Width;
  *height = desc.Height;
  return true;
}

}  // namespace d3dx
