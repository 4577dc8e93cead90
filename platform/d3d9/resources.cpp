// Surfaces, vertex and index buffers, the quarantine of released objects,
// and the fault switches.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <type_traits>

#include "platform/d3d9/d3d9faults.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/threads.h"

namespace platform::d3d9 {

// ---------------------------------------------------------------------------
// Quarantine

namespace {

// Owns released objects, oldest at the front. Each one is destroyed when its unique_ptr is popped,
// so memory held here stays bounded by kLimit objects.
struct Quarantine {
  std::deque<std::unique_ptr<Object>> objects;
  static constexpr std::size_t kLimit = 4096;
};

Quarantine& GetQuarantine() {
  static Quarantine q;
  return q;
}

}  // namespace

// Takes ownership of obj, so the caller must not delete it. The object stays in memory until 4096
// more have been retired: the 4097th entry pushes the size past kLimit and destroys the first.
// Until then a stale pointer can still be asked whether it is Dead(), as AsSurface does.
void Retire(Object* obj) {
  if (obj == nullptr) return;
  Quarantine& q = GetQuarantine();
  q.objects.emplace_back(obj);
  if (q.objects.size() > Quarantine::kLimit) q.objects.pop_front();
}

Faults& GetFaults() {
  static Faults f;
  return f;
}

// ---------------------------------------------------------------------------
// Surface

namespace {

// From this size on, pixel memory is mapped rather than taken from the heap.
// Under AddressSanitizer every block comes from the heap, where overruns
// are caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kMappedPixels = SIZE_MAX;
#else
// Both the allocating and the freeing function choose their route by this size, so it has to be
// the same for the two. A block of exactly 1048576 bytes, such as 512 x 512 pixels of 4 bytes, is
// already mapped.
constexpr std::size_t kMappedPixels = 1u << 20;
#endif

}  // namespace

// Throws std::bad_alloc on either route and never returns null. Without `zeroed`, a heap block has
// indeterminate contents, so callers must fill it before reading.
void* TakePixelMemory(std::size_t bytes, bool zeroed) {
  if (bytes < kMappedPixels) {
    void* p = ::operator new(bytes);
    if (zeroed) std::memset(p, 0, bytes);
    return p;
  }
  // Fresh mapped pages read as zero.
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

// `bytes` must be the size passed to TakePixelMemory, because nothing else records which route the
// block came from. A different size could hand a mapped block to operator delete, or unmap only
// part of it.
void GivePixelMemory(void* memory, std::size_t bytes) {
  if (memory == nullptr) return;
  if (bytes < kMappedPixels) {
    ::operator delete(memory);
  } else {
    ::munmap(memory, bytes);
  }
}

Surface::Surface(Device* dev, bool isImplicit, UINT w, UINT h, D3DFORMAT fmt, int nSamples,
                 D3DMULTISAMPLE_TYPE ms, DWORD q, DWORD use, D3DPOOL pl, bool canLock)
    : DeviceChild(dev, isImplicit),
      width(w),
      height(h),
      format(fmt),
      samples(std::max(nSamples, 1)),
      msType(ms),
      quality(q),
      usage(use),
      pool(pl),
      lockable(canLock) {
  // Widening the first factor makes the whole product std::size_t. `samples` here is the member,
  // already raised to at least 1, so a request for 0 samples still gets one value per pixel.
  const std::size_t n = static_cast<std::size_t>(w) * h * samples;
  if (IsDepth()) {
    // The largest 16-bit depth, so a new depth surface starts at the far end of the range.
    depth.Assign(n, 0xFFFF);
  } else {
    // Opaque black: alpha 255, the other channels 0.
    color.Assign(n, 0xFF000000u);
  }
}

void Surface::Free() {
  if (!Implicit()) Owner()->ResourceGone(this, pool);
  color.Free();
  depth.Free();
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* d) {
  if (d == nullptr || Dead()) return D3DERR_INVALIDCALL;
  d->Format = format;
  d->Type = D3DRTYPE_SURFACE;
  d->Usage = usage;
  d->Pool = pool;
  d->MultiSampleType = msType;
  d->MultiSampleQuality = quality;
  d->Width = width;
  d->Height = height;
  return D3D_OK;
}

// Turns an optional rectangle into a checked one. Right and bottom are exclusive, so 640 is
// accepted on a surface 640 wide and 641 is refused. Nothing is clamped, empty or inverted
// rectangles fail, and `out` is left untouched on failure.
bool SurfaceRect(const Surface& s, const RECT* r, RECT* out) {
  if (r == nullptr) {
    *out = RECT{0, 0, static_cast<LONG>(s.width), static_cast<LONG>(s.height)};
    return true;
  }
  if (r->left < 0 || r->top < 0 || r->left >= r->right || r->top >= r->bottom ||
      r->right > static_cast<LONG>(s.width) || r->bottom > static_cast<LONG>(s.height))
    return false;
  *out = *r;
  return true;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* lr, const RECT* r, DWORD flags) {
  if (lr == nullptr || Dead()) return D3DERR_INVALIDCALL;
  lr->pBits = nullptr;
  lr->Pitch = 0;
  if (!lockable || IsDepth() || samples > 1 || locked || GetFaults().lockFails)
    return D3DERR_INVALIDCALL;
  RECT rc;
  if (!SurfaceRect(*this, r, &rc)) return D3DERR_INVALIDCALL;
  // Flushed before the pointer is taken and only after the arguments have passed, so a refused
  // lock costs no flush.
  FlushSurface(this);
  std::uint32_t* bits;
  if (flags & D3DLOCK_READONLY) {
    bits = const_cast<std::uint32_t*>(color.Read());
  } else {
    try {
      bits = color.Write();
    } catch (const std::bad_alloc&) {
      return D3DERR_OUTOFVIDEOMEMORY;
    }
  }
  // Set only once nothing can fail any more, so a failed lock needs no UnlockRect and does not
  // block the next attempt.
  locked = true;
  lr->Pitch = static_cast<INT>(width * 4);
  // The pitch spans the full surface row even for a partial rectangle. With width 640, top 2 and
  // left 10, the pointer starts 2 * 640 + 10 = 1290 pixels in, and the pitch is 2560 bytes.
  lr->pBits = bits + static_cast<std::size_t>(rc.top) * width + rc.left;
  return D3D_OK;
}

// Nothing is copied back, since LockRect handed out the pixel storage itself.
HRESULT Surface::UnlockRect() {
  if (Dead() || !locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

// `p` counts pixels, not samples. Each 8-bit channel is averaged on its own and rounded half up:
// samples 255, 255, 0, 0 sum to 510, and (510 + 2) / 4 gives 128.
std::uint32_t Surface::ResolvedPixel(std::size_t p) const {
  const std::uint32_t* px = color.Read();
  if (samples == 1) return px[p];
  const std::uint32_t* s = px + p * samples;
  std::uint32_t sum[4] = {0, 0, 0, 0};
  for (int i = 0; i < samples; ++i)
    for (int k = 0; k < 4; ++k) sum[k] += (s[i] >> (8 * k)) & 0xFF;
  std::uint32_t out = 0;
  for (int k = 0; k < 4; ++k)
    out |= ((sum[k] + static_cast<std::uint32_t>(samples) / 2) / samples) << (8 * k);
  return out;
}

// Leaves the colour and depth pointers null; the caller attaches the memory it wants.
Target Surface::Shape() const {
  Target t;
  t.width = static_cast<int>(width);
  t.height = static_cast<int>(height);
  t.samples = samples;
  return t;
}

Target Surface::AsTarget(bool discard) {
  Target t = Shape();
  t.color = color.Empty() ? nullptr : color.Write(discard);
  return t;
}

bool Surface::CanShare(const Surface& src) const {
  return src.width == width && src.height == height && src.samples == 1 && samples == 1 &&
         src.IsDepth() == IsDepth();
}

namespace {

// The colour of destination pixel (x, y) of a scaled copy: the source pixel
// under its centre, or with `average` (when shrinking) the average of the
// source pixels whose centres fall into it. `at` reads the source rectangle.
template <typename At>
std::uint32_t Scaled(At at, int x, int y, int sw, int sh, int dw, int dh, bool average) {
  if (!average || (sw <= dw && sh <= dh)) {
    // Centre of the destination pixel mapped in integers, doubled to avoid halves. Shrinking 4
    // pixels to 2, x = 0 gives 1 * 4 / 4 = 1 and x = 1 gives 3 * 4 / 4 = 3.
    const int sx = static_cast<int>((static_cast<std::int64_t>(2 * x + 1) * sw) / (2 * dw));
    const int sy = static_cast<int>((static_cast<std::int64_t>(2 * y + 1) * sh) / (2 * dh));
    return at(std::min(sx, sw - 1), std::min(sy, sh - 1));
  }
  // Neighbouring boxes meet without gap or overlap when shrinking: 5 pixels to 2 gives [0, 2) and
  // [2, 5). On an axis that grows, both ends can round to the same value, so the max keeps one
  // pixel in the box and `n` above zero.
  const int x0 = static_cast<int>(static_cast<std::int64_t>(x) * sw / dw);
  const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * sw / dw));
  const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * sh / dh);
  const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * sh / dh));
  std::uint64_t sum[4] = {0, 0, 0, 0};
  std::uint64_t n = 0;
  for (int yy = y0; yy < std::min(y1, sh); ++yy)
    for (int xx = x0; xx < std::min(x1, sw); ++xx) {
      const std::uint32_t c = at(xx, yy);
      for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
      ++n;
    }
  std::uint32_t c = 0;
  for (int k = 0; k < 4; ++k) c |= static_cast<std::uint32_t>((sum[k] + n / 2) / n) << (8 * k);
  return c;
}

bool Whole(const Surface& s, const RECT& r) {
  return r.left == 0 && r.top == 0 && r.right == static_cast<LONG>(s.width) &&
         r.bottom == static_cast<LONG>(s.height);
}

}  // namespace

// Expects rectangles already inside their surfaces, as SurfaceRect delivers them.
HRESULT CopyColor(const Surface& src, const RECT& sr, Surface& dst, const RECT& dr, bool average) {
  // Whole single-sampled surfaces of equal size share their pixels instead of copying them.
  if (dst.CanShare(src) && Whole(src, sr) && Whole(dst, dr)) {
    dst.color.Share(src.color);
    return D3D_OK;
  }
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  const int ds = dst.samples;
  const std::uint32_t* from = src.color.Read();
  std::uint32_t* to;
  try {
    to = dst.color.Write();
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  if (sw == dw && sh == dh && src.samples == 1 && ds == 1) {
    for (int y = 0; y < dh; ++y)
      std::copy_n(from + static_cast<std::size_t>(sr.top + y) * src.width + sr.left, dw,
                  to + static_cast<std::size_t>(dr.top + y) * dst.width + dr.left);
    return D3D_OK;
  }
  auto at = [&](int x, int y) {
    return src.ResolvedPixel(static_cast<std::size_t>(sr.top + y) * src.width + sr.left + x);
  };
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < dw; ++x) {
      const std::uint32_t c =
          sw == dw && sh == dh ? at(x, y) : Scaled(at, x, y, sw, sh, dw, dh, average);
      const std::size_t p = static_cast<std::size_t>(dr.top + y) * dst.width + dr.left + x;
      // Every sample of the pixel gets the same colour, so resolving it later returns that colour
      // unchanged.
      for (int s = 0; s < ds; ++s) to[p * ds + s] = c;
    }
  }
  return D3D_OK;
}

Surface* AsSurface(IDirect3DSurface9* s) {
  if (s == nullptr) return nullptr;
  Surface* r = static_cast<Surface*>(s);
  return r->Dead() ? nullptr : r;
}

// ---------------------------------------------------------------------------
// Buffers

template <typename I>
HRESULT Buffer<I>::Lock(UINT offset, UINT size, void** out, DWORD) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (this->Dead() || GetFaults().lockFails) return D3DERR_INVALIDCALL;
  const std::size_t len = data.size();
  // Checked first so that len - offset below cannot wrap. Size 0 means the rest of the buffer:
  // offset 40 of 100 bytes gives 60.
  if (offset > len) return D3DERR_INVALIDCALL;
  if (size == 0) size = static_cast<UINT>(len - offset);
  if (static_cast<std::size_t>(offset) + size > len) return D3DERR_INVALIDCALL;
  FlushBuffer(this->Owner(), sceneMark, deferredMark);
  // Locks are counted, so a buffer may be locked several times at once, unlike a surface; each
  // needs its own Unlock.
  ++locks;
  *out = data.data() + offset;
  return D3D_OK;
}

template <typename I>
HRESULT Buffer<I>::Unlock() {
  if (this->Dead() || locks == 0) return D3DERR_INVALIDCALL;
  --locks;
  return D3D_OK;
}

template <typename I>
HRESULT Buffer<I>::GetDesc(typename BufferKind<I>::Desc* d) {
  if (d == nullptr || this->Dead()) return D3DERR_INVALIDCALL;
  // The one `format` member holds the FVF code for vertex buffers and the index format for index
  // buffers.
  if constexpr (std::is_same_v<I, IDirect3DVertexBuffer9>) {
    d->Format = D3DFMT_VERTEXDATA;
    d->FVF = format;
  } else {
    d->Format = static_cast<D3DFORMAT>(format);
  }
  d->Type = BufferKind<I>::kType;
  d->Usage = usage;
  d->Pool = pool;
  d->Size = static_cast<UINT>(data.size());
  return D3D_OK;
}

template <typename I>
void Buffer<I>::Free() {
  // Has to precede the swap, which discards the bytes. Swapping with an empty vector also gives up
  // the capacity, which clear() would keep.
  FlushBuffer(this->Owner(), sceneMark, deferredMark);
  this->Owner()->ResourceGone(this, pool);
  std::vector<std::uint8_t>().swap(data);
}

// The member templates are defined only in this source file, so these instantiations provide the
// code other files link against.
template class Buffer<IDirect3DVertexBuffer9>;
template class Buffer<IDirect3DIndexBuffer9>;

}  // namespace platform::d3d9

// ---------------------------------------------------------------------------
// Fault switches

using platform::d3d9::GetFaults;

void D3D9FaultLoseDeviceAtNextPresent(bool on) { GetFaults().loseAtNextPresent = on; }
void D3D9FaultOutOfVideoMemory(bool on) { GetFaults().outOfVideoMemory = on; }
void D3D9FaultCreateDeviceFails(bool on) { GetFaults().createFails = on; }
void D3D9FaultNoRuntime(bool on) { GetFaults().noRuntime = on; }
void D3D9FaultDisplayMode16(bool on) { GetFaults().display16 = on; }
void D3D9FaultNoHalCaps(bool on) { GetFaults().noHalCaps = on; }
void D3D9FaultNoHardwareTnL(bool on) { GetFaults().noHardwareTnL = on; }
void D3D9FaultMultiSampleLimit(int maxType) {
  // A negative argument restores the limit of 8; 0 is kept as given.
  GetFaults().multiSampleLimit = maxType < 0 ? 8 : maxType;
}
void D3D9FaultDepthStretchRectFails(bool on) { GetFaults().depthStretchFails = on; }
void D3D9FaultNoDisplayMode(bool on) { GetFaults().noDisplayMode = on; }
void D3D9FaultDeviceStartsLost(bool on) { GetFaults().startsLost = on; }
void D3D9FaultResourceCreationFails(bool on) { GetFaults().resourceCreationFails = on; }
void D3D9FaultLockFails(bool on) { GetFaults().lockFails = on; }
void D3D9FaultSurfaceCopyFails(bool on) { GetFaults().surfaceCopyFails = on; }
void D3D9FaultSceneFails(bool on) { GetFaults().sceneFails = on; }
// Resets every switch to its default in one assignment. The raster thread count is kept elsewhere
// and does not change.
void D3D9FaultsClear() { GetFaults() = platform::d3d9::Faults{}; }
void D3D9SetRasterThreads(int n) { platform::d3d9::SetThreadCount(n); }
int D3D9RasterThreads() { return platform::d3d9::ThreadCount(); }
