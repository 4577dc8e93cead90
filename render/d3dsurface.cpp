// The Direct3D renderer's off-screen copies of the back buffer (saved frame
// and depth, pick surface, trace surface, frame surfaces) and the picking
// that reads the pick surface: each pixel of it holds an entity id plus one
// in its low 24 bits, 0 where no entity was drawn.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

#include "controller/devicerecord.h"
#include "render/d3drender.h"
#include "render/pickcolor.h"

namespace vorerar {

namespace {

// Pick rings reach this far from the point.
constexpr int kPickRadius = 6;
// A crossing selection with more ids than this selects nothing.
constexpr std::size_t kMaxCrossingIds = 100;

// Null rectangles stand for the whole of both surfaces, so D3DX scales the image when the sizes
// differ. The last argument, 0, turns colour keying off.
HRESULT LoadSurface(IDirect3DSurface9* dst, IDirect3DSurface9* src) {
  return D3DXLoadSurfaceFromSurface(dst, nullptr, nullptr, src, nullptr, nullptr, D3DX_DEFAULT, 0);
}

// GetBackBuffer adds a reference, so the caller has to release the surface it gets. A null device
// gives null, just like a failed call.
IDirect3DSurface9* BackBuffer(IDirect3DDevice9* d) {
  IDirect3DSurface9* back = nullptr;
  if (d == nullptr || FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
    return nullptr;
  return back;
}

}  // namespace

// Returns a new surface that the caller owns, or null. The copy is single-sampled and created
// lockable, which GetDrawSurfaceData needs when it locks the saved frame.
IDirect3DSurface9* zimShowD3DRender::CopyOfBackBuffer() const {
  IDirect3DDevice9* d = Device();
  IDirect3DSurface9* back = BackBuffer(d);
  if (back == nullptr) return nullptr;
  IDirect3DSurface9* copy = nullptr;
  D3DSURFACE_DESC desc{};
  if (FAILED(back->GetDesc(&desc)) ||
      FAILED(d->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE,
                                   desc.MultiSampleQuality, TRUE, &copy, nullptr)) ||
      copy == nullptr || FAILED(LoadSurface(copy, back))) {
    // A surface that was created but could not be filled must not get out, so it is released here
    // and the result is null.
    ReleaseObject(copy);
  }
  back->Release();
  return copy;
}

void zimShowD3DRender::SaveCopy(IDirect3DSurface9*& slot) const {
  // The old copy goes first, so two full-size surfaces never exist for one slot. If the new copy
  // fails, the slot ends up null instead of keeping an outdated image.
  ReleaseObject(slot);
  slot = CopyOfBackBuffer();
}

void zimShowD3DRender::SaveFrame() {
  IDirect3DDevice9* d = Device();
  SaveCopy(device->savedFrame);
  if (device->savedFrame == nullptr) return;  // the saved depth stays as it was
  // Starting from FALSE means that a device which cannot report the state is treated as one
  // without depth testing.
  DWORD depthTest = FALSE;
  d->GetRenderState(D3DRS_ZENABLE, &depthTest);
  // The old depth belongs to the previous frame. It goes before any early return below, or
  // RestoreFrame could pair it with the new colours.
  ReleaseObject(device->savedDepth);
  device->savedDepthFlag = 0;
  if (depthTest == FALSE) return;
  IDirect3DSurface9* depth = nullptr;
  D3DSURFACE_DESC desc{};
  if (SUCCEEDED(d->GetDepthStencilSurface(&depth)) && depth != nullptr &&
      SUCCEEDED(depth->GetDesc(&desc)) &&
      SUCCEEDED(d->CreateDepthStencilSurface(desc.Width, desc.Height, D3DFMT_D16,
                                             D3DMULTISAMPLE_NONE, 0, FALSE, &device->savedDepth,
                                             nullptr)) &&
      device->savedDepth != nullptr &&
      SUCCEEDED(d->StretchRect(depth, nullptr, device->savedDepth, nullptr, D3DTEXF_NONE))) {
    device->savedDepthFlag = 1;
  } else {
    // Devices may refuse depth copies: then there is simply no saved depth.
    ReleaseObject(device->savedDepth);
  }
  ReleaseObject(depth);
}

// Gives 0 both after a successful restore and when there is no saved frame; E_FAIL means that a
// copy failed. Colour is copied before depth, so a failing depth copy leaves the saved colours
// over the current depth.
int zimShowD3DRender::RestoreFrame() {
  IDirect3DDevice9* d = Device();
  if (d == nullptr || device->savedFrame == nullptr) return 0;
  IDirect3DSurface9* back = BackBuffer(d);
  if (back == nullptr) return E_FAIL;
  HRESULT hr = LoadSurface(back, device->savedFrame);
  back->Release();
  if (FAILED(hr)) return E_FAIL;
  if (device->savedDepthFlag != 0 && device->savedDepth != nullptr) {
    IDirect3DSurface9* depth = nullptr;
    if (FAILED(d->GetDepthStencilSurface(&depth)) || depth == nullptr) return E_FAIL;
    hr = d->StretchRect(device->savedDepth, nullptr, depth, nullptr, D3DTEXF_NONE);
    depth->Release();
    if (FAILED(hr)) return E_FAIL;
  }
  return 0;
}

// Gives 1 only when the frame reached the back buffer; a bad index, an empty slot and a failed
// copy all give 0.
int zimShowD3DRender::RenderFrameSurface(int index) {
  IDirect3DDevice9* d = Device();
  if (d == nullptr || index < 0 ||
      static_cast<std::size_t>(index) >= device->frameSurfaces.size()) {
    return 0;
  }
  IDirect3DSurface9* frame = device->frameSurfaces[static_cast<std::size_t>(index)];
  IDirect3DSurface9* back = frame != nullptr ? BackBuffer(d) : nullptr;
  if (back == nullptr) return 0;
  HRESULT hr = LoadSurface(back, frame);
  back->Release();
  return SUCCEEDED(hr) ? 1 : 0;
}

void zimShowD3DRender::SetCountOfFrameSurfaces(unsigned count) {
  if (device != nullptr) device->frameSurfaces.Resize(count);
}

void zimShowD3DRender::ClearFrameSurfaces() {
  if (device != nullptr) device->frameSurfaces.clear();
}

void zimShowD3DRender::SaveTraceSurface() {
  if (Device() != nullptr) SaveCopy(device->traceSurface);
}

// Works in two calls. With *buffer null it returns the bytes to allocate, for example 800 * 4 *
// 600 = 1920000. With a buffer it copies the saved frame and returns the back buffer's height, or
// 0 on failure. The back buffer supplies only the size, never the pixels.
int zimShowD3DRender::GetDrawSurfaceData(unsigned char** buffer, int* pitch) {
  IDirect3DSurface9* back = BackBuffer(Device());
  if (back == nullptr || buffer == nullptr || pitch == nullptr) {
    ReleaseObject(back);
    return 0;
  }
  D3DSURFACE_DESC desc{};
  HRESULT hr = back->GetDesc(&desc);
  back->Release();
  if (FAILED(hr)) return 0;
  const int w = static_cast<int>(desc.Width), h = static_cast<int>(desc.Height);
  if (*buffer == nullptr) {
    *pitch = 32;
    return w * 4 * h;
  }
  *pitch = w * 4;
  IDirect3DSurface9* frame = device->savedFrame;
  D3DSURFACE_DESC frameDesc{};
  D3DLOCKED_RECT locked{};
  if (frame == nullptr || FAILED(frame->GetDesc(&frameDesc)) ||
      FAILED(frame->LockRect(&locked, nullptr, D3DLOCK_READONLY)) || locked.pBits == nullptr) {
    return 0;
  }
  // A saved frame of another size than the back buffer gives what overlaps.
  const int rows = std::min(h, static_cast<int>(frameDesc.Height));
  // Copying goes row by row because locked.Pitch may be larger than a row, while the caller's rows
  // are packed at w * 4. With a back buffer 800 wide and a saved frame 640 wide, 2560 of each 3200
  // bytes are written.
  const std::size_t rowBytes =
      static_cast<std::size_t>(std::min(w, static_cast<int>(frameDesc.Width))) * 4;
  for (int y = 0; y < rows; ++y) {
    std::memcpy(*buffer + static_cast<std::size_t>(y) * w * 4,
                static_cast<const unsigned char*>(locked.pBits) +
                    static_cast<std::size_t>(y) * locked.Pitch,
                rowBytes);
  }
  frame->UnlockRect();
  return h;
}

// ---- picking ----------------------------------------------------------------------------

LONG zimShowD3DRender::LockPickImage(PickImage* image, const POINT* at) {
  if (device == nullptr || device->displayFormat == D3DFMT_R5G6B5 ||
      device->pickSurface == nullptr) {
    return kNoPickSurface;
  }
  D3DSURFACE_DESC desc{};
  if (FAILED(device->pickSurface->GetDesc(&desc))) return kNoPickSurface;
  // These are the renderer's own members, updated even when the point then proves to lie outside.
  width = static_cast<int>(desc.Width);
  height = static_cast<int>(desc.Height);
  if (at != nullptr && (at->x < 0 || at->y < 0 || at->x >= width || at->y >= height)) {
    return kOutside;
  }
  D3DLOCKED_RECT locked{};
  if (FAILED(device->pickSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY)) ||
      locked.pBits == nullptr) {
    return kNotLocked;
  }
  // Pixels are read as DWORDs, so a row shorter than four bytes per pixel cannot be used. The
  // surface is already locked here and has to be unlocked before leaving.
  if (locked.Pitch < width * 4) {
    device->pickSurface->UnlockRect();
    return kNotLocked;
  }
  image->bits = static_cast<const DWORD*>(locked.pBits);
  image->pitch = locked.Pitch / 4;
  image->width = width;
  image->height = height;
  // Clipping the written area to the surface lets PickImage::At test against the area alone and
  // still never index outside the locked bits.
  const RECT& a = device->pickArea;
  image->area = RECT{std::max<LONG>(a.left, 0), std::max<LONG>(a.top, 0),
                     std::min<LONG>(a.right, width), std::min<LONG>(a.bottom, height)};
  return kLocked;
}

// Call this only after LockPickImage returned kLocked; its other results leave the surface
// unlocked.
void zimShowD3DRender::UnlockPickImage() { device->pickSurface->UnlockRect(); }

// The caller gets a pointer into pickResults, not a copy, so it must not free it, and the next
// Picks or RectPick makes it outdated. With no results ids is left unchanged.
LONG zimShowD3DRender::HandOut(LONG*& ids) {
  if (!pickResults.empty()) ids = pickResults.data();
  return static_cast<LONG>(pickResults.size());
}

// Looks at the exact pixel first and then at the nearest non-empty one up to six pixels away, so
// thin lines need no exact hit. Negative results also report a point outside or no pick surface.
LONG zimShowD3DRender::Pick(int x, int y) {
  PickImage img;
  const POINT at{x, y};
  LONG state = LockPickImage(&img, &at);
  if (state == kNotLocked) return -1;
  if (state != kLocked) return state;
  auto clampX = [&](int v) { return std::clamp(v, 0, img.width - 1); };
  auto clampY = [&](int v) { return std::clamp(v, 0, img.height - 1); };
  DWORD v = img.At(x, y);
  // Rings of growing distance; in each, for k from -r to r: above, below,
  // left, right.
  for (int r = 1; r <= kPickRadius && v == 0; ++r) {
    // Ring r = 1 around (10, 10) starts with (9, 9), (9, 11), (9, 9), (11, 9). Corners come up
    // twice, which is harmless. Clamping folds positions beyond the border onto the edge pixels.
    for (int k = -r; k <= r && v == 0; ++k) {
      const int px[4] = {x + k, x + k, x - r, x + r};
      const int py[4] = {y - r, y + r, y + k, y + k};
      for (int i = 0; i < 4 && v == 0; ++i) v = img.At(clampX(px[i]), clampY(py[i]));
    }
  }
  UnlockPickImage();
  return PickIdOf(v);
}

LONG zimShowD3DRender::Picks(LONG*& ids, int x, int y) {
  pickResults.clear();
  PickImage img;
  const POINT at{x, y};
  LONG state = LockPickImage(&img, &at);
  // kNotLocked is 1 and would read as a count of one id, so it becomes 0. The negative reasons are
  // passed on.
  if (state == kNotLocked) return 0;
  if (state != kLocked) return state;
  // Without memory for the ids nothing is found, and the surface is still
  // unlocked.
  try {
    // The set drops duplicates and sorts the ids in ascending order. The window runs from -6 to +5
    // around the point, 12 by 12 pixels, cut at the surface borders.
    std::set<LONG> found;
    for (int row = std::max(y - kPickRadius, 0);
         row <= std::min(y + kPickRadius - 1, img.height - 1); ++row) {
      for (int col = std::max(x - kPickRadius, 0);
           col <= std::min(x + kPickRadius - 1, img.width - 1); ++col) {
        if (DWORD v = img.At(col, row)) found.insert(PickIdOf(v));
      }
    }
    pickResults.assign(found.begin(), found.end());
  } catch (...) {
    pickResults.clear();
  }
  UnlockPickImage();
  return HandOut(ids);
}

// The sign of w picks the mode: zero or more selects entities fully inside, negative selects all
// that are touched. With h of 0 or less there are no interior rows, so nothing is found.
LONG zimShowD3DRender::RectPick(LONG*& ids, int x, int y, int w, int h) {
  pickResults.clear();
  PickImage img;
  LONG state = LockPickImage(&img, nullptr);
  if (state == kNotLocked) return 0;
  if (state != kLocked) return state;
  // Coordinates in 64 bits: the rectangle may reach far outside the surface.
  using I = std::int64_t;
  auto id = [&](I col, I row, LONG* out) {
    if (col < 0 || row < 0 || col >= img.width || row >= img.height) return false;
    DWORD v = img.At(static_cast<int>(col), static_cast<int>(row));
    if (v == 0) return false;
    *out = PickIdOf(v);
    return true;
  };
  const I top = y, bottom = static_cast<I>(y) + h - 1;  // rows of the interior
  const I rowFirst = std::max<I>(top, 0), rowLast = std::min<I>(bottom, img.height - 1);
  try {
    std::set<LONG> result;
    bool tooMany = false;
    if (w >= 0) {
      // Window: entities inside the rectangle that touch none of its edges.
      const I left = x, right = static_cast<I>(x) + w;
      const I colFirst = std::max<I>(left, 0), colLast = std::min<I>(right - 1, img.width - 1);
      // With x = 10 and w = 20 the edges are columns 10 and 30 and the interior is 10 to 29. Edges
      // must be collected completely before the interior is scanned, since one edge pixel rules
      // out the whole entity. An edge outside the surface rules out nothing.
      std::set<LONG> edges;
      LONG n;
      for (I row = rowFirst; row <= rowLast; ++row) {
        if (id(left, row, &n)) edges.insert(n);
        if (id(right, row, &n)) edges.insert(n);
      }
      for (I col = colFirst; col <= colLast; ++col) {
        if (id(col, top, &n)) edges.insert(n);
        if (id(col, static_cast<I>(y) + h, &n)) edges.insert(n);
      }
      for (I row = rowFirst; row <= rowLast; ++row) {
        for (I col = colFirst; col <= colLast; ++col) {
          if (id(col, row, &n) && edges.count(n) == 0) result.insert(n);
        }
      }
    } else {
      // Crossing: every entity with a pixel inside, |w| columns leftward from x.
      const I colLast = std::min<I>(x, img.width - 1);
      // With x = 50 and w = -20 this gives columns 31 to 50, which is 20 columns including x
      // itself.
      const I colFirst = std::max<I>(static_cast<I>(x) + w + 1, 0);
      DWORD previous = 0;
      for (I row = rowFirst; row <= rowLast && !tooMany; ++row) {
        for (I col = colLast; col >= colFirst; --col) {
          DWORD v = img.At(static_cast<int>(col), static_cast<int>(row));
          // Neighbouring pixels mostly belong to the same entity, so comparing with the previous
          // one saves a set lookup per pixel.
          if (v != previous && v != 0) {
            result.insert(PickIdOf(v));
            if (result.size() > kMaxCrossingIds) {
              tooMany = true;
              break;
            }
          }
          previous = v;
        }
      }
    }
    // After too many ids pickResults stays empty from the clear at the top, so the caller gets a
    // count of 0 and not a partial selection.
    if (!tooMany) pickResults.assign(result.begin(), result.end());
  } catch (...) {
    pickResults.clear();
  }
  UnlockPickImage();
  return HandOut(ids);
}

}  // namespace vorerar
