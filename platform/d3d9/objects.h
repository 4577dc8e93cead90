// Internal classes of the software Direct3D 9 device, shared by the device
// and the D3DX helpers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/state.h"

namespace d3d9sw {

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

// Reference count and device link shared by the resources.
struct ResourceCore {
  Device* device = nullptr;
  ULONG refs = 1;
  bool dead = false;
  bool implicit = false;  // swap-chain surface owned by the device
  D3DPOOL pool = D3DPOOL_DEFAULT;
};

class Surface final : public IDirect3DSurface9, public Object {
 public:
  Surface(Device* device, bool implicit, UINT width, UINT height, D3DFORMAT format, int samples,
          D3DMULTISAMPLE_TYPE msType, DWORD quality, DWORD usage, D3DPOOL pool, bool lockable);

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect() override;

  bool IsDepth() const { return format == D3DFMT_D16; }
  // One colour per pixel: the average of the samples (exact when they agree).
  void Resolve(std::vector<std::uint32_t>& out) const;
  std::uint32_t ResolvedPixel(std::size_t pixel) const;
  Target AsTarget();
  void Destroy();  // frees the pixels and retires the object

  ResourceCore core;
  UINT width, height;
  D3DFORMAT format;
  int samples;
  D3DMULTISAMPLE_TYPE msType;
  DWORD quality;
  DWORD usage;
  bool lockable;
  bool locked = false;
  std::vector<std::uint32_t> color;  // colour surfaces
  std::vector<std::uint16_t> depth;  // depth surfaces
};

class VertexBuffer final : public IDirect3DVertexBuffer9, public Object {
 public:
  VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

  ResourceCore core;
  DWORD usage, fvf;
  int locks = 0;
  std::vector<std::uint8_t> data;
};

class IndexBuffer final : public IDirect3DIndexBuffer9, public Object {
 public:
  IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;

  ResourceCore core;
  DWORD usage;
  D3DFORMAT format;
  int locks = 0;
  std::vector<std::uint8_t> data;
};

// Copies src (rect sr) into dst (rect dr), resolving multisampled sources.
// Equal sizes copy exactly; otherwise point sampling, or an area average
// when `average` is set.
void CopyColor(const Surface& src, const RECT& sr, Surface& dst, const RECT& dr, bool average);

// Checks a rectangle against a surface; a null rectangle means the whole
// surface.
bool SurfaceRect(const Surface& s, const RECT* r, RECT* out);

// Access for the D3DX helpers.
Surface* AsSurface(IDirect3DSurface9* s);  // null for null or released surfaces

}  // namespace d3d9sw
