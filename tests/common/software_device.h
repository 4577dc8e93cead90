// The Direct3D 9 device the tests draw with, made on a window the test
// owns: the software device on Linux, the driver's on Windows.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace vorerar::testing {

struct DeviceOptions {
  bool depth = true;  // a 16-bit automatic depth buffer
  D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE;
  // Hardware vertex processing that keeps the FPU as it is, as the library
  // asks for its own devices.
  DWORD behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE;
};

// One windowed X8R8G8B8 back buffer of width x height (0 x 0: the window's
// client area), presented at once.
inline D3DPRESENT_PARAMETERS WindowedParams(HWND window, int width, int height,
                                            const DeviceOptions& options = {}) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = static_cast<UINT>(width);
  pp.BackBufferHeight = static_cast<UINT>(height);
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.MultiSampleType = options.multiSample;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = window;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = options.depth ? TRUE : FALSE;
  pp.AutoDepthStencilFormat = options.depth ? D3DFMT_D16 : D3DFMT_UNKNOWN;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return pp;
}

// Makes the Direct3D object and a device on `window` into *d3d and *device.
// On failure neither is left: both are null and the result says why.
inline HRESULT CreateSoftwareDevice(HWND window, int width, int height, IDirect3D9** d3d,
                                    IDirect3DDevice9** device, const DeviceOptions& options = {}) {
  *device = nullptr;
  *d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (*d3d == nullptr) return D3DERR_NOTAVAILABLE;
  D3DPRESENT_PARAMETERS pp = WindowedParams(window, width, height, options);
  const HRESULT hr = (*d3d)->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                          options.behaviour, &pp, device);
  if (FAILED(hr)) {
    (*d3d)->Release();
    *d3d = nullptr;
    *device = nullptr;
  }
  return hr;
}

// Releases what CreateSoftwareDevice made (either may be null) and nulls both.
inline void ReleaseSoftwareDevice(IDirect3D9*& d3d, IDirect3DDevice9*& device) {
  if (device != nullptr) device->Release();
  if (d3d != nullptr) d3d->Release();
  device = nullptr;
  d3d = nullptr;
}

}  // namespace vorerar::testing
