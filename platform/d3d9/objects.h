// Internal classes of the software Direct3D 9 device, shared by the device
// and the D3DX helpers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/state.h"

namespace platform::d3d9 {

// Base of every object handed out; released objects are kept for a while
// in a quarantine (their memory freed) so that a late call through a stale
// pointer is refused instead of touching freed memory.
class Object {
 public:
  virtual ~Object() = default;
};
void Retire(Object* obj);

struct Faults {
  bool loseAtNextPresent = false;
  bool outOfVideoMemory = false;
  bool createFails = false;
  bool noRuntime = false;
  bool display16 = false;
  bool noHalCaps = false;
  bool noHardwareTnL = false;
  int multiSampleLimit = 8;
  bool depthStretchFails = false;
  bool noDisplayMode = false;
  bool startsLost = false;
  bool resourceCreationFails = false;
  bool lockFails = false;
  bool surfaceCopyFails = false;
  bool sceneFails = false;
};
Faults& GetFaults();

class Device;

// Reference counting of the objects that own themselves: the Direct3D object
// and the device. The Release that drops the last reference marks the object
// dead and runs LastRelease, which frees what it holds and retires it.
template <typename I>
class RefCounted : public I, public Object {
 public:
  ULONG AddRef() override { return dead_ ? 0 : ++refs_; }
  ULONG Release() override {
    if (dead_ || refs_ == 0) return 0;
    if (--refs_ == 0) {
      dead_ = true;
      LastRelease();
    }
    return refs_;
  }
  bool Dead() const { return dead_; }

 protected:
  virtual void LastRelease() = 0;

 private:
  ULONG refs_ = 1;
  bool dead_ = false;
};

// The device's side of its children's references (defined with the device).
void AddDeviceRef(Device* device);
void ReleaseDeviceRef(Device* device);
IDirect3DDevice9* DeviceInterface(Device* device);

// Reference counting and the link to the device, shared by every object a
// device hands out: buffers, surfaces, and the D3DX lines, fonts and meshes.
// A child holds one reference to its device from its creation (NewChild)
// until it is destroyed. An implicit child (a swap-chain surface) belongs
// to the device instead: its references are the device's, and the device
// destroys it.
template <typename I>
class DeviceChild : public I, public Object {
 public:
  ULONG AddRef() override {
    if (dead_) return 0;
    if (implicit_) AddDeviceRef(device_);
    return ++refs_;
  }
  ULONG Release() override {
    if (dead_ || refs_ == 0) return 0;
    const ULONG left = --refs_;
    if (implicit_) {
      ReleaseDeviceRef(device_);
    } else if (left == 0) {
      Destroy();
    }
    return left;
  }
  HRESULT GetDevice(IDirect3DDevice9** out) override {
    if (out == nullptr) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (dead_) return D3DERR_INVALIDCALL;
    AddDeviceRef(device_);
    *out = DeviceInterface(device_);
    return D3D_OK;
  }

  // Frees what the object holds, retires it and drops its reference to the
  // device.
  void Destroy() {
    if (dead_) return;
    dead_ = true;
    Device* device = device_;
    Free();
    Retire(this);
    if (!implicit_) ReleaseDeviceRef(device);
  }

  bool Dead() const { return dead_; }
  bool Implicit() const { return implicit_; }
  ULONG Refs() const { return refs_; }
  Device* Owner() const { return device_; }

 protected:
  DeviceChild(Device* device, bool implicit)
      : device_(device), refs_(implicit ? 0 : 1), implicit_(implicit) {}
  // What Destroy frees before the object is retired.
  virtual void Free() {}

 private:
  Device* device_;
  ULONG refs_;
  bool dead_ = false;
  bool implicit_;
};

class Surface;

// Draws what the owner's scene holds for a surface before it is read,
// written or freed, and before a buffer the scene last drew from with
// `mark` changes.
void FlushSurface(const Surface* s);
void FlushBuffer(Device* owner, std::uint64_t mark, std::uint64_t deferredMark);
// Takes a copy of the whole of src onto dst (of the same size, one sample
// each) without drawing the scene queued for src: the scene is drawn into
// dst when dst's pixels are needed. False when the copy is to be made now.
bool DeferCopy(Surface* src, Surface* dst);

// Creates a child of `device` and gives it its reference to the device; may
// throw std::bad_alloc.
template <typename T, typename... Args>
T* NewChild(Device* device, Args&&... args) {
  T* child = new T(device, std::forward<Args>(args)...);
  AddDeviceRef(device);
  return child;
}

// Memory for pixels: large blocks are mapped from the system, so that none
// of their pages is touched before the pixels are (not even by the
// allocator's own record in front of them). Throws std::bad_alloc; with
// `zeroed` every byte is 0.
void* TakePixelMemory(std::size_t bytes, bool zeroed);
void GivePixelMemory(void* memory, std::size_t bytes);

// The pixels of a surface. A copy of a whole surface onto one of the same
// size shares them instead of copying; the first write to either side
// copies them then (copy on write), so that a frame saved and put back
// unchanged costs no copy. A surface's memory is taken when it is made (a
// surface too large fails then), but its first value is written only when
// its pixels are first read or written: a surface nobody draws on (the back
// buffer and depth of a device kept beside the GDI renderer) touches no page.
template <typename T>
class Pixels {
 public:
  void Assign(std::size_t n, T value) {  // may throw std::bad_alloc
    data_ = std::make_shared<Block>(n, false);
    data_->fill = value;
    data_->unwritten = true;
  }
  void Free() { data_.reset(); }
  bool Empty() const { return data_ == nullptr || data_->size == 0; }
  const T* Read() const {
    if (data_ == nullptr) return nullptr;
    Settle(*data_);
    return data_->data;
  }
  // The pixels to write, no longer shared; may throw std::bad_alloc. With
  // `discard` the caller overwrites them all, so neither the old values nor
  // the first value need be kept.
  T* Write(bool discard = false) {
    if (data_ == nullptr) return nullptr;
    if (data_.use_count() > 1) {
      auto block = std::make_shared<Block>(data_->size, discard);
      if (!discard) {
        Settle(*data_);
        std::copy_n(data_->data, block->size, block->data);
      }
      data_ = std::move(block);
    } else if (discard) {
      data_->unwritten = false;
    } else {
      Settle(*data_);
    }
    return data_->data;
  }
  void Share(const Pixels& other) { data_ = other.data_; }
  bool Shared() const { return data_ != nullptr && data_.use_count() > 1; }

 private:
  struct Block {
    Block(std::size_t n, bool zeroed)
        : data(static_cast<T*>(TakePixelMemory(n * sizeof(T), zeroed))), size(n) {}
    ~Block() { GivePixelMemory(data, size * sizeof(T)); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    T* data;
    std::size_t size;
    T fill{};
    bool unwritten = false;  // every pixel is still `fill`
  };
  static void Settle(Block& b) {
    if (!b.unwritten) return;
    std::fill_n(b.data, b.size, b.fill);
    b.unwritten = false;
  }
  std::shared_ptr<Block> data_;
};

class Surface final : public DeviceChild<IDirect3DSurface9> {
 public:
  Surface(Device* device, bool implicit, UINT width, UINT height, D3DFORMAT format, int samples,
          D3DMULTISAMPLE_TYPE msType, DWORD quality, DWORD usage, D3DPOOL pool, bool lockable);

  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect() override;

  bool IsDepth() const { return format == D3DFMT_D16; }
  // One colour per pixel: the average of the samples (exact when they agree).
  std::uint32_t ResolvedPixel(std::size_t pixel) const;
  // The surface as a target to draw into: its pixels unshared (the
  // current values dropped with `discard`). May throw std::bad_alloc.
  Target AsTarget(bool discard = false);
  // Its size and samples as a target, without pixels.
  Target Shape() const;
  // Whether a copy of the whole of src onto this surface can share its
  // pixels: the same size, one sample each.
  bool CanShare(const Surface& src) const;

  UINT width, height;
  D3DFORMAT format;
  int samples;
  D3DMULTISAMPLE_TYPE msType;
  DWORD quality;
  DWORD usage;
  D3DPOOL pool;
  bool lockable;
  bool locked = false;
  Pixels<std::uint32_t> color;  // colour surfaces
  Pixels<std::uint16_t> depth;  // depth surfaces

 private:
  void Free() override;
};

// What tells vertex and index buffers apart.
template <typename I>
struct BufferKind;
template <>
struct BufferKind<IDirect3DVertexBuffer9> {
  using Desc = D3DVERTEXBUFFER_DESC;
  static constexpr D3DRESOURCETYPE kType = D3DRTYPE_VERTEXBUFFER;
};
template <>
struct BufferKind<IDirect3DIndexBuffer9> {
  using Desc = D3DINDEXBUFFER_DESC;
  static constexpr D3DRESOURCETYPE kType = D3DRTYPE_INDEXBUFFER;
};

// Vertex and index buffers: bytes that can be locked. `format` is the FVF
// of a vertex buffer, the D3DFORMAT of an index buffer.
template <typename I>
class Buffer final : public DeviceChild<I> {
 public:
  Buffer(Device* device, UINT length, DWORD use, DWORD fmt, D3DPOOL pl)
      : DeviceChild<I>(device, false), usage(use), format(fmt), pool(pl), data(length, 0) {}

  D3DRESOURCETYPE GetType() override { return BufferKind<I>::kType; }
  HRESULT Lock(UINT offset, UINT size, void** out, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(typename BufferKind<I>::Desc* desc) override;

  DWORD usage;
  DWORD format;
  D3DPOOL pool;
  int locks = 0;
  std::uint64_t sceneMark = 0;  // generation of the scene that last drew from it
  // The generation of the device's deferred scene, when that scene drew
  // from the buffer before the one of sceneMark did.
  std::uint64_t deferredMark = 0;
  std::vector<std::uint8_t> data;

 private:
  void Free() override;
};

using VertexBuffer = Buffer<IDirect3DVertexBuffer9>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9>;

// Copies src (rect sr) into dst (rect dr), resolving multisampled sources.
// Equal sizes copy exactly; otherwise point sampling, or an area average
// when `average` is set. D3DERR_OUTOFVIDEOMEMORY when dst cannot be
// written for want of memory.
HRESULT CopyColor(const Surface& src, const RECT& sr, Surface& dst, const RECT& dr, bool average);

// Checks a rectangle against a surface; a null rectangle means the whole
// surface.
bool SurfaceRect(const Surface& s, const RECT* r, RECT* out);

// Access for the D3DX helpers.
Surface* AsSurface(IDirect3DSurface9* s);  // null for null or released surfaces

}  // namespace platform::d3d9
