// zimShowDeviceRecord: what the three renderers of one controller share: the
// Direct3D objects, the camera, the off-screen surfaces and device-wide values.
#pragma once

#include <vector>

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
  IDirect3DSurface9* pickSurface = nullptr;       // owned
  IDirect3DSurface9* savedFrame = nullptr;        // owned
  IDirect3DSurface9* traceSurface = nullptr;      // owned
  IDirect3DSurface9* savedDepth = nullptr;        // owned
  std::vector<IDirect3DSurface9*> frameSurfaces;  // owned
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

// Releases a Direct3D object and nulls the pointer.
template <typename T>
void ReleaseObject(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

}  // namespace vorerar
