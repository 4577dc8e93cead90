// zimShowDeviceRecord: what the three renderers of one controller share: the
// Direct3D objects, the camera, the off-screen surfaces and device-wide values.
#pragma once

#include <cstddef>
#include <map>

#include "controller/camera.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/win/windef.h"

namespace vorerar {

inline D3DXMATRIX IdentityMatrix() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// Releases a Direct3D object and nulls the pointer.
template <typename T>
void ReleaseObject(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// The recorded frame surfaces: a list of size() entries, each empty until a
// frame is recorded into it. Only entries that hold a surface take memory,
// so the count a host asks for costs nothing by itself.
class zimShowFrameSurfaceList {
 public:
  // Frame indices are ints: no more entries than they can name.
  static constexpr std::size_t kMaxCount = std::size_t{1} << 31;

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The surface of entry i; null for an empty entry or one beyond the list.
  IDirect3DSurface9* operator[](std::size_t i) const {
    auto it = held_.find(i);
    return i < count_ && it != held_.end() ? it->second : nullptr;
  }
  // The slot of entry i (below size()) to record into.
  IDirect3DSurface9*& Slot(std::size_t i) { return held_[i]; }
  // A new count, bounded; the entries that fall off give their surfaces back.
  void Resize(std::size_t count) {
    count_ = count < kMaxCount ? count : kMaxCount;
    for (auto it = held_.lower_bound(count_); it != held_.end(); it = held_.erase(it)) {
      ReleaseObject(it->second);
    }
  }
  // Releases every surface; the entries stay, empty.
  void ReleaseSurfaces() {
    for (auto& entry : held_) ReleaseObject(entry.second);
    held_.clear();
  }
  // Releases every surface and empties the list.
  void clear() {
    ReleaseSurfaces();
    count_ = 0;
  }

 private:
  std::size_t count_ = 0;
  std::map<std::size_t, IDirect3DSurface9*> held_;  // owned
};

struct zimShowDeviceRecord {
  int deviceAvailable = 1;  // 0 after a creation failed for lack of video memory
  D3DFORMAT displayFormat = D3DFMT_X8R8G8B8;
  HWND window = nullptr;
  IDirect3D9* direct3D = nullptr;      // owned
  IDirect3DDevice9* device = nullptr;  // owned; null when creation failed
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  DWORD behaviourFlags = 0x42;
  zimShowCamera camera;
  int lost = 0;
  IDirect3DSurface9* pickSurface = nullptr;   // owned
  RECT pickArea{0, 0, 0, 0};                  // the pixels of the pick surface its pick pass wrote
  IDirect3DSurface9* savedFrame = nullptr;    // owned
  IDirect3DSurface9* traceSurface = nullptr;  // owned
  IDirect3DSurface9* savedDepth = nullptr;    // owned
  zimShowFrameSurfaceList frameSurfaces;
  int savedDepthFlag = 0;
  int depthBiasCapable = 0;
  float depthBiasSlope = -0.0006f;
  float depthBias = 0.000003f;
  D3DXMATRIX view = IdentityMatrix();
  D3DXMATRIX projection = IdentityMatrix();
  D3DXMATRIX screenView = IdentityMatrix();
  D3DXMATRIX screenProjection = IdentityMatrix();
  D3DXMATRIX depthOffset = IdentityMatrix();
  D3DXMATRIX ucsAxis = IdentityMatrix();
  SHORT textPrecision = 100;
  DWORD multiSampleType = 16;
  DWORD maxMultiSampleType = 16;
};

}  // namespace vorerar
