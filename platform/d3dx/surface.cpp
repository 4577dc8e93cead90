// D3DXLoadSurfaceFromSurface over the real device: a StretchRect where the
// device can (render targets and plain surfaces of the default pool, the
// library's case: copies of the back buffer and back), and a read-back
// into a system-memory surface of the same size and format.
#include "platform/d3dx/object.h"

namespace {

bool RectIn(const D3DSURFACE_DESC& d, const RECT* r, RECT* out) {
  if (r == nullptr) {
    *out = RECT{0, 0, static_cast<LONG>(d.Width), static_cast<LONG>(d.Height)};
    return true;
  }
  if (r->left < 0 || r->top < 0 || r->left >= r->right || r->top >= r->bottom ||
      static_cast<UINT>(r->right) > d.Width || static_cast<UINT>(r->bottom) > d.Height)
    return false;
  *out = *r;
  return true;
}

bool IsDepth(const D3DSURFACE_DESC& d) {
  return (d.Usage & D3DUSAGE_DEPTHSTENCIL) != 0 || d.Format == D3DFMT_D16 ||
         d.Format == D3DFMT_D24S8 || d.Format == D3DFMT_D24X8 || d.Format == D3DFMT_D32;
}

}  // namespace

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dst, const PALETTEENTRY*, const RECT* dstRect,
                                   IDirect3DSurface9* src, const PALETTEENTRY*, const RECT* srcRect,
                                   DWORD filter, D3DCOLOR) {
  if (dst == nullptr || src == nullptr) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC dd{}, sd{};
  if (FAILED(dst->GetDesc(&dd)) || FAILED(src->GetDesc(&sd)) || IsDepth(dd) || IsDepth(sd))
    return D3DERR_INVALIDCALL;
  RECT sr, dr;
  if (!RectIn(sd, srcRect, &sr) || !RectIn(dd, dstRect, &dr)) return D3DERR_INVALIDCALL;
  const DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : (filter & 0xFFu);
  if (kind < D3DX_FILTER_NONE || kind > D3DX_FILTER_BOX) return D3DERR_INVALIDCALL;
  const bool sameSize =
      sr.right - sr.left == dr.right - dr.left && sr.bottom - sr.top == dr.bottom - dr.top;
  IDirect3DDevice9* device = nullptr;
  if (FAILED(dst->GetDevice(&device)) || device == nullptr) return D3DERR_INVALIDCALL;
  HRESULT hr = D3DERR_INVALIDCALL;
  if (dd.Pool == D3DPOOL_DEFAULT && sd.Pool == D3DPOOL_DEFAULT) {
    // Equal sizes copy exactly; otherwise the nearest pixel or a filter.
    const D3DTEXTUREFILTERTYPE f = sameSize                    ? D3DTEXF_NONE
                                   : kind <= D3DX_FILTER_POINT ? D3DTEXF_POINT
                                                               : D3DTEXF_LINEAR;
    if (dst == src) {
      // Overlapping copies go through a copy of the source.
      IDirect3DSurface9* copy = nullptr;
      hr = device->CreateRenderTarget(sd.Width, sd.Height, sd.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                      &copy, nullptr);
      if (SUCCEEDED(hr)) hr = device->StretchRect(src, nullptr, copy, nullptr, D3DTEXF_NONE);
      if (SUCCEEDED(hr)) hr = device->StretchRect(copy, &sr, dst, &dr, f);
      if (copy != nullptr) copy->Release();
    } else {
      hr = device->StretchRect(src, &sr, dst, &dr, f);
    }
  } else if (dd.Pool == D3DPOOL_SYSTEMMEM && sd.Pool == D3DPOOL_DEFAULT && sameSize &&
             srcRect == nullptr && dstRect == nullptr && sd.Width == dd.Width &&
             sd.Height == dd.Height && sd.Format == dd.Format) {
    hr = device->GetRenderTargetData(src, dst);
  }
  device->Release();
  return hr;
}
