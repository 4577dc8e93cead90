// zimShowDeviceRecord: what the three renderers of one controller share: the
// Direct3D objects, the camera, the off-screen surfaces and device-wide values.
#pragma once

#include <vector>

#include "controller/camera.h"
#include "platform/win/windef.h"

struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DSurface9;

namespace vorerar {

struct zimShowMatrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct zimShowDeviceRecord {
  int deviceAvailable = 1;  // 0 after a creation failed for lack of video memory
  UINT displayFormat = 22;  // X8R8G8B8 until the adapter says otherwise
  HWND window = nullptr;
  IDirect3D9* direct3D = nullptr;
  IDirect3DDevice9* device = nullptr;
  UINT deviceType = 1;  // HAL
  DWORD behaviourFlags = 0x42;
  zimShowCamera camera;
  int lost = 0;
  IDirect3DSurface9* pickSurface = nullptr;
  IDirect3DSurface9* savedFrame = nullptr;
  IDirect3DSurface9* traceSurface = nullptr;
  IDirect3DSurface9* savedDepth = nullptr;
  std::vector<IDirect3DSurface9*> frameSurfaces;
  int savedDepthFlag = 0;
  int depthBiasCapable = 0;
  float depthBiasSlope = -0.0006f;
  float depthBias = 0.000003f;
  zimShowMatrix view;
  zimShowMatrix projection;
  zimShowMatrix screenView;
  zimShowMatrix screenProjection;
  zimShowMatrix depthOffset;
  zimShowMatrix ucsAxis;
  SHORT textPrecision = 100;
  DWORD multiSampleType = 16;
  DWORD maxMultiSampleType = 16;
};

}  // namespace vorerar
