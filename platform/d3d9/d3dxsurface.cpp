// D3DXLoadSurfaceFromSurface.
#include "platform/d3d9/d3dx9.h"
#include "platform/d3d9/objects.h"

// Copies a rectangle of one colour surface into another, scaling where the sizes differ. All
// checks come first, then an attempt to defer a whole-surface copy, and only after that are queued
// scenes drawn and pixels moved, so a call refused by the checks leaves the queued scenes as they
// were.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dstI, const PALETTEENTRY*,
                                   const RECT* dstRect, IDirect3DSurface9* srcI,
                                   const PALETTEENTRY*, const RECT* srcRect, DWORD filter,
                                   D3DCOLOR) {
  platform::d3d9::Surface* dst = platform::d3d9::AsSurface(dstI);
  platform::d3d9::Surface* src = platform::d3d9::AsSurface(srcI);
  if (dst == nullptr || src == nullptr || dst->IsDepth() || src->IsDepth())
    return D3DERR_INVALIDCALL;
  if (dst->locked || src->locked || platform::d3d9::GetFaults().surfaceCopyFails)
    return D3DERR_INVALIDCALL;
  RECT sr, dr;
  if (!platform::d3d9::SurfaceRect(*src, srcRect, &sr) ||
      !platform::d3d9::SurfaceRect(*dst, dstRect, &dr))
    return D3DERR_INVALIDCALL;
  // D3DX_DEFAULT has all bits set and must be tested before the mask, which would turn it into
  // 0xFF and have it refused below. The mask drops the flag bits above the filter kind.
  const DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : (filter & 0xFFu);
  if (kind < D3DX_FILTER_NONE || kind > D3DX_FILTER_BOX) return D3DERR_INVALIDCALL;
  auto whole = [](const platform::d3d9::Surface& s, const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == static_cast<LONG>(s.width) &&
           r.bottom == static_cast<LONG>(s.height);
  };
  // A whole copy of a target with a scene queued for it takes the scene
  // along, to be drawn when the copy is read.
  if (src != dst && whole(*src, sr) && whole(*dst, dr) && platform::d3d9::DeferCopy(src, dst))
    return D3D_OK;
  // Both surfaces need their real pixels here: the source is read, and the destination keeps
  // whatever lies outside dr.
  platform::d3d9::FlushSurface(src);
  platform::d3d9::FlushSurface(dst);
  if (src == dst) {
    // Overlapping copies go through a snapshot.
    platform::d3d9::Surface copy = *src;
    return platform::d3d9::CopyColor(copy, sr, *dst, dr, kind > D3DX_FILTER_POINT);
  }
  return platform::d3d9::CopyColor(*src, sr, *dst, dr, kind > D3DX_FILTER_POINT);
}
