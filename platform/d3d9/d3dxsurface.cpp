// D3DXLoadSurfaceFromSurface.
#include "platform/d3d9/d3dx9.h"
#include "platform/d3d9/objects.h"

// Copies a rectangle between two colour surfaces: it checks the surfaces, rectangles and filter,
// flushes drawing still pending for either surface, then hands the pixels to CopyColor. The
// flushes must come before the copy, or it would miss queued drawing. The palettes and the colour
// key are ignored.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dstI, const PALETTEENTRY*,
                                   const RECT* dstRect, IDirect3DSurface9* srcI,
                                   const PALETTEENTRY*, const RECT* srcRect, DWORD filter,
                                   D3DCOLOR) {
  d3d9sw::Surface* dst = d3d9sw::AsSurface(dstI);
  d3d9sw::Surface* src = d3d9sw::AsSurface(srcI);
  if (dst == nullptr || src == nullptr || dst->IsDepth() || src->IsDepth())
    return D3DERR_INVALIDCALL;
  if (dst->locked || src->locked || d3d9sw::GetFaults().surfaceCopyFails) return D3DERR_INVALIDCALL;
  RECT sr, dr;
  if (!d3d9sw::SurfaceRect(*src, srcRect, &sr) || !d3d9sw::SurfaceRect(*dst, dstRect, &dr))
    return D3DERR_INVALIDCALL;
  // Only the low byte selects the filter; higher flag bits are dropped. Kinds above
  // D3DX_FILTER_POINT set the last argument of CopyColor.
  const DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : (filter & 0xFFu);
  if (kind < D3DX_FILTER_NONE || kind > D3DX_FILTER_BOX) return D3DERR_INVALIDCALL;
  d3d9sw::FlushSurface(src);
  d3d9sw::FlushSurface(dst);
  if (src == dst) {
    // Overlapping copies go through a snapshot.
    d3d9sw::Surface copy = *src;
    return d3d9sw::CopyColor(copy, sr, *dst, dr, kind > D3DX_FILTER_POINT);
  }
  return d3d9sw::CopyColor(*src, sr, *dst, dr, kind > D3DX_FILTER_POINT);
}
