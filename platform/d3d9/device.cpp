// The software device: life cycle, reset, presentation, resources,
// surface copies, render targets and scenes.
#include "platform/d3d9/device.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/win/winuser.h"

namespace platform::d3d9 {

// ---------------------------------------------------------------------------
// Device: life cycle

Device::Device(Direct3D* d3d, D3DDEVTYPE type, HWND window, DWORD behavior)
    : d3d_(d3d), type_(type), window_(window), behavior_(behavior) {
  // The device keeps its Direct3D object alive until LastRelease gives this reference back.
  d3d_->AddRef();
  world_ = view_ = proj_ = Identity();
}

void AddDeviceRef(Device* device) { device->AddRef(); }
void FlushSurface(const Surface* s) { s->Owner()->FlushFor(s); }
void FlushBuffer(Device* owner, std::uint64_t mark, std::uint64_t deferredMark) {
  owner->FlushForBuffer(mark, deferredMark);
}
// Both surfaces must belong to one device, because the deferred scene is kept in that device and
// its resource clean-up looks only there.
bool DeferCopy(Surface* src, Surface* dst) {
  return src->Owner() == dst->Owner() && src->Owner()->DeferCopy(src, dst);
}
void ReleaseDeviceRef(Device* device) { device->Release(); }
IDirect3DDevice9* DeviceInterface(Device* device) { return device; }

// Takes the device apart in order: queued scenes go first, undrawn, because they point into
// surface memory; then the bindings are cleared and the swap chain's surfaces destroyed. The
// Direct3D object is held in a local and released last.
void Device::LastRelease() {
  scene_.Discard();
  DiscardDeferred();
  stream_ = nullptr;
  indices_ = nullptr;
  renderTarget_ = depthStencil_ = nullptr;
  if (backBuffer_ != nullptr) backBuffer_->Destroy();
  if (autoDepth_ != nullptr) autoDepth_->Destroy();
  backBuffer_ = autoDepth_ = nullptr;
  Direct3D* d3d = d3d_;
  d3d_ = nullptr;
  Retire(this);
  d3d->Release();
}

// Removes each pointer the device still has to a resource that is going away. Targets are bound
// without a reference, so without this the device would later draw into freed memory.
void Device::ResourceGone(Object* r, D3DPOOL pool) {
  // Balances the increments made when default-pool resources are created; Reset refuses to run
  // until the count is back at 0.
  if (pool == D3DPOOL_DEFAULT) --liveDefault_;
  if (deferred_.copy != nullptr) {
    // A surface that goes is owed nothing; a copy that goes is drawn only
    // for what the scene still owes the others.
    if (r == static_cast<Object*>(deferred_.owedColor)) deferred_.owedColor = nullptr;
    if (r == static_cast<Object*>(deferred_.owedDepth)) deferred_.owedDepth = nullptr;
    if (r == static_cast<Object*>(deferred_.copy)) {
      if (deferred_.owedColor != nullptr || deferred_.owedDepth != nullptr) {
        Realize();
      } else {
        DiscardDeferred();
      }
    }
  }
  if (r == static_cast<Object*>(renderTarget_) || r == static_cast<Object*>(depthStencil_)) {
    // The queued scene draws into the surface that goes, and Flush reaches the target through
    // renderTarget_, so it must run before the pointers are cleared below.
    Flush();
    stateDirty_ = true;
  }
  if (static_cast<Object*>(stream_) == r) stream_ = nullptr;
  if (static_cast<Object*>(indices_) == r) indices_ = nullptr;
  if (static_cast<Object*>(renderTarget_) == r) renderTarget_ = nullptr;
  if (static_cast<Object*>(depthStencil_) == r) depthStencil_ = nullptr;
}

// Puts all state back to its defaults and binds the swap chain's surfaces. It reads pp_ and
// dereferences backBuffer_, so CreateSwapChain stores both before calling it.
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
  stateDirty_ = true;
}

// Checks the parameters, builds the new surfaces and only then lets the old ones go, so a refused
// or failed call leaves the current swap chain in use. The size, format and count chosen for zero
// or unknown fields are written back to pp.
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
  // Multisampled back buffers are accepted only with the discarding swap effect, as Direct3D 9
  // demands.
  if (pp->MultiSampleType != D3DMULTISAMPLE_NONE && pp->SwapEffect != D3DSWAPEFFECT_DISCARD)
    return D3DERR_INVALIDCALL;
  UINT w = pp->BackBufferWidth, h = pp->BackBufferHeight;
  RECT rc{};
  // A size of 0 means the window's client area, taken as at least 1 so that a window with no area
  // still gets a surface. If the window cannot be measured the 0 stays and is refused below.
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
    // When the depth surface is what failed, the back buffer already exists and has to be freed;
    // when the back buffer itself failed, bb is null and the delete does nothing.
    delete bb;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  scene_.Discard();  // it draws into the surfaces that go
  DiscardDeferred();
  if (backBuffer_ != nullptr) backBuffer_->Destroy();
  if (autoDepth_ != nullptr) autoDepth_->Destroy();
  backBuffer_ = bb;
  autoDepth_ = ds;
  pp_ = *pp;
  ResetState();
  return D3D_OK;
}

HRESULT Device::TestCooperativeLevel() {
  if (Dead()) return D3DERR_INVALIDCALL;
  // A lost device reports at once that it can be reset; D3DERR_DEVICELOST comes only from Present.
  return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** out) {
  if (out == nullptr || Dead()) return D3DERR_INVALIDCALL;
  d3d_->AddRef();
  *out = d3d_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
  if (caps == nullptr || Dead()) return D3DERR_INVALIDCALL;
  FillCaps(type_, caps);
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  if (Dead() || swapChain != 0) return D3DERR_INVALIDCALL;
  return d3d_->GetAdapterDisplayMode(0, mode);
}

// Rebuilds the swap chain and all state. The lost flag changes only after success, so a device
// whose reset failed stays lost and can be reset again.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (Dead() || pp == nullptr) return D3DERR_INVALIDCALL;
  // As documented: every default-pool resource, and every reference to the
  // swap chain's surfaces, must be released first.
  if (liveDefault_ != 0) return D3DERR_INVALIDCALL;
  // The swap chain's surfaces are not added to liveDefault_ when they are made, so references
  // handed out to them are checked separately.
  if ((backBuffer_ != nullptr && backBuffer_->Refs() != 0) ||
      (autoDepth_ != nullptr && autoDepth_->Refs() != 0))
    return D3DERR_INVALIDCALL;
  if (GetFaults().outOfVideoMemory) return D3DERR_OUTOFVIDEOMEMORY;
  if (pp->hDeviceWindow != nullptr) {
    if (!IsWindow(pp->hDeviceWindow)) return D3DERR_INVALIDCALL;
    // Set before CreateSwapChain, which measures this window when a size of 0 is asked for.
    window_ = pp->hDeviceWindow;
  }
  const HRESULT hr = CreateSwapChain(pp);
  if (FAILED(hr)) return hr;
  lost_ = GetFaults().startsLost;
  return D3D_OK;
}

// Shows the back buffer by one of three ways: drawing the queued scene straight over a copy of the
// frame in the window, copying rows one to one, or stretching pixel by pixel. The rectangles and
// the region are ignored.
HRESULT Device::Present(const RECT*, const RECT*, HWND overrideWindow, const RGNDATA*) {
  if (Dead()) return D3DERR_INVALIDCALL;
  if (inScene_) return D3DERR_INVALIDCALL;
  if (GetFaults().loseAtNextPresent) {
    // This fault fires once; the device then stays lost until a Reset.
    GetFaults().loseAtNextPresent = false;
    lost_ = true;
  }
  // A deferred scene may still owe the back buffer its pixels, and these must be in place before
  // the buffer is read or drawn over.
  RealizeFor(backBuffer_);
  platform::WindowSurface ws{};
  if (lost_ || type_ == D3DDEVTYPE_NULLREF ||
      !platform::GetWindowSurface(overrideWindow != nullptr ? overrideWindow : window_, &ws)) {
    // With nowhere to show the frame the scene is still drawn, so the target's content is right
    // and commands do not pile up.
    Flush();
    if (lost_) return D3DERR_DEVICELOST;
    return type_ == D3DDEVTYPE_NULLREF ? D3D_OK : D3DERR_INVALIDCALL;
  }
  const Surface& bb = *backBuffer_;
  const bool to16 = GetFaults().display16;
  // A plain copy needs one sample per pixel, equal sizes and no colour reduction; otherwise each
  // window pixel is computed on its own.
  const bool direct = bb.samples == 1 && !to16 && static_cast<UINT>(ws.width) == bb.width &&
                      static_cast<UINT>(ws.height) == bb.height;
  // Overlays drawn over a restored frame that the back buffer still shares
  // with its saved copy: the frame is copied into the window once and the
  // scene drawn there. With the discarding swap effect the back buffer's
  // content after Present is undefined, so it may keep sharing the frame.
  if (direct && ws.pitch == static_cast<int>(bb.width) * 4 && !scene_.Empty() && sceneColor_ &&
      renderTarget_ == backBuffer_ && bb.color.Shared() &&
      pp_.SwapEffect == D3DSWAPEFFECT_DISCARD) {
    // The frame is copied in one run, which is right only because the pitch was found equal to the
    // width times 4 bytes.
    std::copy_n(bb.color.Read(), static_cast<std::size_t>(bb.width) * bb.height, ws.bits);
    sceneColor_ = false;
    // The scene gets the window's memory as its colour target in place of the back buffer's. The
    // shared pixels stay untouched, so no private copy of them has to be made.
    scene_.BindColor(ws.bits);
    scene_.Flush();
    return D3D_OK;
  }
  Flush();
  const std::uint32_t* bits = bb.color.Read();
  for (int y = 0; y < ws.height; ++y) {
    // Rows are found through the pitch in bytes, since a window row may be longer than its visible
    // pixels.
    std::uint32_t* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(ws.bits) +
                                                          static_cast<std::size_t>(y) * ws.pitch);
    if (direct) {
      std::copy_n(bits + static_cast<std::size_t>(y) * bb.width, bb.width, row);
      continue;
    }
    // The back buffer is stretched over the client area, as Present with
    // null rectangles does.
    const UINT sy = static_cast<UINT>((static_cast<std::uint64_t>(y) * bb.height) / ws.height);
    for (int x = 0; x < ws.width; ++x) {
      const UINT sx = static_cast<UINT>((static_cast<std::uint64_t>(x) * bb.width) / ws.width);
      // The index counts pixels and not samples; ResolvedPixel turns a pixel's samples into one
      // colour.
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
  if (Dead() || swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO)
    return D3DERR_INVALIDCALL;
  // The caller's reference also makes Reset fail until it is released.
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
  if (Dead() || length == 0 || shared != nullptr || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  if (GetFaults().resourceCreationFails) return D3DERR_OUTOFVIDEOMEMORY;
  try {
    VertexBuffer* vb = NewChild<VertexBuffer>(this, length, usage, fvf, pool);
    // Counted only once creation has succeeded, so a failed allocation leaves nothing for
    // ResourceGone to take off.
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
  if (Dead() || length == 0 || shared != nullptr || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  if (GetFaults().resourceCreationFails) return D3DERR_OUTOFVIDEOMEMORY;
  try {
    IndexBuffer* ib = NewChild<IndexBuffer>(this, length, usage, static_cast<DWORD>(format), pool);
    if (pool == D3DPOOL_DEFAULT) ++liveDefault_;
    *out = ib;
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

// Common end of the three surface creators, which have already cleared *out and checked format and
// sampling. It limits the size, reports lack of memory as an error code and counts default-pool
// surfaces for Reset.
HRESULT Device::NewSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                           DWORD usage, D3DPOOL pool, bool lockable, IDirect3DSurface9** out) {
  if (w == 0 || h == 0 || w > kMaxSurfaceSize || h > kMaxSurfaceSize) return D3DERR_INVALIDCALL;
  if (GetFaults().resourceCreationFails) return D3DERR_OUTOFVIDEOMEMORY;
  try {
    *out = NewChild<Surface>(this, false, w, h, format, SampleCount(ms), ms, quality, usage, pool,
                             lockable);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  if (pool == D3DPOOL_DEFAULT) ++liveDefault_;
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                   DWORD quality, BOOL lockable, IDirect3DSurface9** out,
                                   HANDLE* shared) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (Dead() || shared != nullptr || !ColorFormat(format) || !MultiSampleSupported(ms))
    return D3DERR_INVALIDCALL;
  // A multisampled target cannot be made lockable.
  if (lockable && ms != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  return NewSurface(w, h, format, ms, quality, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                    lockable != FALSE, out);
}

HRESULT Device::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                          DWORD quality, BOOL, IDirect3DSurface9** out,
                                          HANDLE* shared) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (Dead() || shared != nullptr || format != D3DFMT_D16 || !MultiSampleSupported(ms))
    return D3DERR_INVALIDCALL;
  // The caller's lockable flag is ignored: depth surfaces made here are never lockable.
  return NewSurface(w, h, format, ms, quality, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false, out);
}

HRESULT Device::CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** out, HANDLE* shared) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (Dead() || shared != nullptr || !ColorFormat(format) || pool == D3DPOOL_MANAGED ||
      pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  // Always lockable, single-sampled and without a usage flag, so SetRenderTarget will refuse such
  // a surface.
  return NewSurface(w, h, format, D3DMULTISAMPLE_NONE, 0, 0, pool, true, out);
}

// Gives the system-memory surface the target's pixels by sharing them. No pixels are copied here;
// a surface gets its own when it is next written.
HRESULT Device::GetRenderTargetData(IDirect3DSurface9* rt, IDirect3DSurface9* dst) {
  Surface* s = AsSurface(rt);
  Surface* d = AsSurface(dst);
  if (Dead() || s == nullptr || d == nullptr || s == d) return D3DERR_INVALIDCALL;
  if (s->IsDepth() || d->IsDepth() || s->samples > 1 || d->pool != D3DPOOL_SYSTEMMEM ||
      s->width != d->width || s->height != d->height)
    return D3DERR_INVALIDCALL;
  FlushSurface(s);
  // The destination may itself be the copy of a deferred scene. Drawn later, that scene would
  // replace the content shared here.
  FlushSurface(d);
  d->color.Share(s->color);
  return D3D_OK;
}

// Copies between default-pool surfaces. On a lost device the arguments are still checked, but a
// valid call succeeds without touching a pixel.
HRESULT Device::StretchRect(IDirect3DSurface9* srcI, const RECT* srcRect, IDirect3DSurface9* dstI,
                            const RECT* dstRect, D3DTEXTUREFILTERTYPE filter) {
  Surface* src = AsSurface(srcI);
  Surface* dst = AsSurface(dstI);
  if (Dead() || src == nullptr || dst == nullptr || src == dst) return D3DERR_INVALIDCALL;
  if (filter > D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
  if (src->pool != D3DPOOL_DEFAULT || dst->pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if (src->IsDepth() != dst->IsDepth()) return D3DERR_INVALIDCALL;
  if (src->IsDepth()) {
    // Whole depth surfaces of equal size and sampling only, unfiltered.
    if (GetFaults().depthStretchFails) return D3DERR_INVALIDCALL;
    if (srcRect != nullptr || dstRect != nullptr || filter != D3DTEXF_NONE ||
        src->width != dst->width || src->height != dst->height || src->samples != dst->samples)
      return D3DERR_INVALIDCALL;
    if (lost_) return D3D_OK;
    FlushSurface(src);
    FlushSurface(dst);
    // Equal size and sampling let the destination share the depth values as they are.
    dst->depth.Share(src->depth);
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
  // Queued drawing belongs before this copy in time, so it has to reach both surfaces first.
  FlushSurface(src);
  FlushSurface(dst);
  return CopyColor(*src, sr, *dst, dr, filter == D3DTEXF_LINEAR);
}

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* rt) {
  Surface* s = AsSurface(rt);
  if (Dead() || index != 0 || s == nullptr || s->IsDepth() || !(s->usage & D3DUSAGE_RENDERTARGET))
    return D3DERR_INVALIDCALL;
  // The queued scene was recorded for the old target and must be drawn while that is still bound.
  // Setting the same target again keeps the scene queued.
  if (s != renderTarget_) Flush();
  renderTarget_ = s;
  // A new target always resets the viewport to its full size, even when it is the surface already
  // bound.
  viewport_ = D3DVIEWPORT9{0, 0, s->width, s->height, 0.0f, 1.0f};
  stateDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (Dead() || index != 0) return D3DERR_INVALIDCALL;
  if (renderTarget_ == nullptr) return D3DERR_NOTFOUND;
  renderTarget_->AddRef();
  *out = renderTarget_;
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* ds) {
  if (Dead()) return D3DERR_INVALIDCALL;
  Surface* s = AsSurface(ds);
  // Null detaches the depth surface, but a surface that is not a depth surface is an error.
  if (ds != nullptr && (s == nullptr || !s->IsDepth())) return D3DERR_INVALIDCALL;
  if (s != depthStencil_) Flush();
  depthStencil_ = s;
  stateDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (Dead()) return D3DERR_INVALIDCALL;
  if (depthStencil_ == nullptr) return D3DERR_NOTFOUND;
  depthStencil_->AddRef();
  *out = depthStencil_;
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Device: scene and state

HRESULT Device::BeginScene() {
  if (Dead() || inScene_ || GetFaults().sceneFails) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (Dead() || !inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  // The scene is drawn when its pixels are needed (Present, a lock or copy
  // of a target, a target switch), as a driver queues the frame: so that
  // Present can draw it straight into the window's copy.
  return D3D_OK;
}

// Draws the queued scene into the current target. Colour memory is fetched only now, so a target
// that shares its pixels with a saved copy keeps sharing them while commands are merely recorded.
void Device::Flush() {
  if (!scene_.Empty() && sceneColor_) {
    try {
      // When the scene began with a clear of the whole target, the discard flag says that the old
      // pixels need not be kept.
      scene_.BindColor(renderTarget_->color.Write(sceneDiscardColor_));
    } catch (const std::bad_alloc&) {
      // Without memory for pixels of its own the target shows what it
      // showed; the scene is left out.
      scene_.BindColor(nullptr);
    }
  }
  sceneColor_ = false;
  scene_.Flush();
}

void Device::FlushFor(const Surface* s) {
  // The deferred scene is older than the queued one, so its pixels have to be in place before the
  // queued scene is drawn over them.
  RealizeFor(s);
  if (!scene_.Empty() && s != nullptr && (s == renderTarget_ || s == depthStencil_)) Flush();
}

// Draws whichever waiting scene has a generation equal to one of the given marks, the older
// deferred scene first. Both marks are compared with the deferred scene, but only the first with
// the queued one.
void Device::FlushForBuffer(std::uint64_t mark, std::uint64_t deferredMark) {
  if (deferred_.copy != nullptr &&
      (mark == deferred_.scene.Generation() || deferredMark == deferred_.scene.Generation())) {
    Realize();
  }
  if (!scene_.Empty() && mark == scene_.Generation()) Flush();
}

// Turns a whole copy of the current target into a promise: the queued scene moves to deferred_, to
// be drawn into dst when someone needs it. False means that nothing was changed and the caller
// must copy now.
bool Device::DeferCopy(Surface* src, Surface* dst) {
  // One deferred scene at a time: the first copy of a frame is the pick
  // surface, which is read only when the host picks; the copies after it
  // (the saved frame) are read soon anyway.
  if (Dead() || lost_ || deferred_.copy != nullptr || scene_.Empty() || !sceneColor_ ||
      src != renderTarget_ || dst == src || dst->IsDepth() || !dst->CanShare(*src)) {
    return false;
  }
  // With no copy pending the deferred scene has been drawn or discarded, so the swap leaves scene_
  // empty and ready for new commands.
  std::swap(scene_, deferred_.scene);
  sceneColor_ = false;
  Deferred& d = deferred_;
  d.copy = dst;
  d.discardColor = sceneDiscardColor_;
  // The source has not received the scene's pixels either. It is owed them and will share the
  // copy's result in Realize.
  d.owedColor = src;
  d.owedDepth = nullptr;
  if (d.scene.HasDepth()) {
    // depthStencil_ cannot be null here: BindScene gives a scene depth only when a fitting surface
    // is attached, and changing that surface flushes the scene first.
    d.owedDepth = depthStencil_;
    // Keeps the depth values the scene starts from, even if the surface is written again before
    // the scene is drawn.
    d.depth.Share(depthStencil_->depth);
  }
  // What the scene draws over.
  dst->color.Share(src->color);
  return true;
}

// Draws the deferred scene once, into the copy, and then lets the surfaces still owed its colour
// or depth share the result.
void Device::Realize() {
  Deferred& d = deferred_;
  if (d.copy == nullptr) return;
  Surface* copy = d.copy;
  // From here on nothing counts as deferred, so another call returns at once.
  d.copy = nullptr;
  try {
    std::uint32_t* color = copy->color.Write(d.discardColor);
    // Both kinds of memory are obtained before the colour is bound. If either request fails, the
    // handler leaves the scene without colour.
    if (d.scene.HasDepth()) d.scene.BindDepth(d.depth.Write());
    d.scene.BindColor(color);
  } catch (const std::bad_alloc&) {
    // As in Flush: without memory for pixels the scene is left out.
    d.scene.BindColor(nullptr);
  }
  d.scene.Flush();
  if (d.owedColor != nullptr) d.owedColor->color.Share(copy->color);
  if (d.owedDepth != nullptr) d.owedDepth->depth.Share(d.depth);
  d.owedColor = d.owedDepth = nullptr;
  // The surfaces that were owed depth share the values by now, so the separate hold on them can
  // go.
  d.depth.Free();
}

// Draws the deferred scene only if s is its copy or is still owed something; null and unrelated
// surfaces leave it waiting.
void Device::RealizeFor(const Surface* s) {
  const Deferred& d = deferred_;
  if (s != nullptr && d.copy != nullptr && (s == d.copy || s == d.owedColor || s == d.owedDepth))
    Realize();
}

// Forgets the deferred scene undrawn. The copy and the owed surfaces keep the pixels they had
// before it.
void Device::DiscardDeferred() {
  Deferred& d = deferred_;
  d.scene.Discard();
  d.copy = d.owedColor = d.owedDepth = nullptr;
  d.depth.Free();
}

// Ties an empty scene to the current target and depth surface before its first command. It does
// nothing for a scene already begun, so the discard flags count only when the clear comes first.
void Device::BindScene(bool discardColor, bool discardDepth) {
  if (!scene_.Empty()) return;
  if (deferred_.copy != nullptr) {
    // What the deferred scene owes a surface that a clear of all of it is
    // about to replace is dropped once the clear is recorded (Clear); any
    // other first command draws the deferred scene first.
    const Deferred& d = deferred_;
    const bool depthOwed = DepthAttached() && d.owedDepth == depthStencil_ && !discardDepth;
    // Three cases force the older scene out: the new one draws into the copy itself, it needs
    // colour the target is still owed, or it needs depth still owed. A discarding clear removes
    // the need in the last two.
    if (d.copy == renderTarget_ || (d.owedColor == renderTarget_ && !discardColor) || depthOwed)
      Realize();
  }
  Target t = renderTarget_->Shape();
  // Depth memory is made writable at once, while for colour only a note is kept until Flush.
  if (DepthAttached()) t.depth = depthStencil_->depth.Write(discardDepth);
  sceneColor_ = !renderTarget_->color.Empty();
  sceneDiscardColor_ = discardColor;
  scene_.Bind(t);
}

// Depth is used only when its rows are as wide as the target's and hold as many samples, so that
// one index fits both; extra rows below do no harm. A 640x480 target works with 640x600 depth but
// not with 800x600.
bool Device::DepthAttached() const {
  return renderTarget_ != nullptr && depthStencil_ != nullptr &&
         depthStencil_->width == renderTarget_->width &&
         depthStencil_->height >= renderTarget_->height &&
         depthStencil_->samples == renderTarget_->samples;
}

namespace {

// Right and bottom edge for a clear without rectangles; ClearRect cuts it down to the viewport and
// the target.
constexpr LONG kAllPixels = 0x7FFFFFFF;

}  // namespace

// Cuts a rectangle to the viewport and the target. With a viewport of 100x100 at (10, 10), the
// rectangle (0, 0, 50, 200) becomes (10, 10, 50, 110). When nothing remains it returns false and
// leaves r as it was.
bool Device::ClearRect(LONG x0, LONG y0, LONG x1, LONG y1, ClearRec* r) const {
  const Surface& rt = *renderTarget_;
  x0 = std::max<LONG>(x0, static_cast<LONG>(viewport_.X));
  y0 = std::max<LONG>(y0, static_cast<LONG>(viewport_.Y));
  x1 = std::min<LONG>(x1, static_cast<LONG>(viewport_.X + viewport_.Width));
  y1 = std::min<LONG>(y1, static_cast<LONG>(viewport_.Y + viewport_.Height));
  x1 = std::min<LONG>(x1, static_cast<LONG>(rt.width));
  y1 = std::min<LONG>(y1, static_cast<LONG>(rt.height));
  if (x0 >= x1 || y0 >= y1) return false;
  r->x0 = x0;
  r->y0 = y0;
  r->x1 = x1;
  r->y1 = y1;
  return true;
}

// A depth surface that does not fit the target is not drawn to: it is
// cleared at once, in the rows and columns it has.
void Device::ClearDetachedDepth(const ClearRec& r) {
  Surface& ds = *depthStencil_;
  if (static_cast<UINT>(r.x1) > ds.width) return;
  for (int y = r.y0; y < r.y1 && static_cast<UINT>(y) < ds.height; ++y) {
    // Positions count samples, so both ends are multiplied by the number of samples per pixel.
    const std::size_t b = (static_cast<std::size_t>(y) * ds.width + r.x0) * ds.samples;
    const std::size_t e = (static_cast<std::size_t>(y) * ds.width + r.x1) * ds.samples;
    std::fill(ds.depth.Write() + b, ds.depth.Write() + e, r.depthValue);
  }
}

// Records clears in the queued scene, one for each rectangle or a single one for the viewport when
// count is 0. Only a depth surface that does not fit the target is written directly.
HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD) {
  if (Dead() || GetFaults().sceneFails) return D3DERR_INVALIDCALL;
  if (count != 0 && rects == nullptr) return D3DERR_INVALIDCALL;
  if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
    return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && depthStencil_ == nullptr)
    return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;  // D16 has no stencil
  // Written as a negated range so that NaN is refused as well.
  if (!(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
  if (!Drawing()) return D3D_OK;
  const bool attached = DepthAttached();
  const bool depth = (flags & D3DCLEAR_ZBUFFER) != 0;
  ClearRec r{};
  r.color = (flags & D3DCLEAR_TARGET) != 0;
  r.depth = depth && attached;
  r.colorValue = color | 0xFF000000u;
  // Maps 0 to 1 onto the 16-bit depth range: 1.0 becomes 65535 and 0.25 becomes 16384.
  r.depthValue = static_cast<std::uint16_t>(std::lrint(z * 65535.0f));
  const DWORD n = count == 0 ? 1 : count;
  try {
    // A clear of the whole surface into an empty scene need not keep the
    // pixels it replaces (they may be shared with a saved copy).
    const bool whole = count == 0 && viewport_.X == 0 && viewport_.Y == 0 &&
                       viewport_.Width == renderTarget_->width &&
                       viewport_.Height == renderTarget_->height;
    const bool discardColor = whole && r.color;
    // A depth surface taller than the target has rows this clear does not reach, so its old values
    // must be kept.
    const bool discardDepth = whole && r.depth && depthStencil_->height == renderTarget_->height;
    BindScene(discardColor, discardDepth);
    for (DWORD i = 0; i < n; ++i) {
      const bool inside = count == 0
                              ? ClearRect(0, 0, kAllPixels, kAllPixels, &r)
                              : ClearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, &r);
      if (!inside) continue;
      if (r.color || r.depth) scene_.AddClear(r);
      if (depth && !attached) {
        // This clear is written at once, so an older scene that still owes the surface its depth
        // must be drawn first, or its result would later replace the cleared values.
        RealizeFor(depthStencil_);
        ClearDetachedDepth(r);
      }
    }
    if (deferred_.copy != nullptr) {
      // Debts are dropped only after the clear is safely recorded. If recording ran out of memory,
      // they are still there for the handler below to settle.
      if (discardColor && deferred_.owedColor == renderTarget_) deferred_.owedColor = nullptr;
      if (discardDepth && deferred_.owedDepth == depthStencil_) deferred_.owedDepth = nullptr;
    }
  } catch (const std::bad_alloc&) {
    // A whole clear that could not be recorded replaces nothing.
    RealizeFor(renderTarget_);
    RealizeFor(depthStencil_);
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  // A full scene is drawn right away to make room for the next command.
  if (scene_.Full()) Flush();
  return D3D_OK;
}

}  // namespace platform::d3d9
