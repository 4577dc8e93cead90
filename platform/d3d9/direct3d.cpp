// The Direct3D object: the one adapter, its capabilities and modes, and
// device creation.
#include <cstring>
#include <new>

#include "platform/d3d9/device.h"
#include "platform/win/winuser.h"

namespace platform::d3d9 {

// Describes a single adapter, number 0, and creates devices on it. Direct3DCreate9 makes the
// Direct3D object, whose queries answer from fixed values and from the switches in GetFaults,
// which can make chosen calls fail or report less. The caps and the checks in CreateDevice read
// the same switches, so they agree on what is missing. CreateDevice checks its arguments, then the
// switches, and only then builds the device and its swap chain. The sample helpers reduce a
// multisample type to 1, 2, 4 or 8 samples, where 1 also stands for a type that is not supported.
int SampleCount(D3DMULTISAMPLE_TYPE t) {
  return (t == D3DMULTISAMPLE_2_SAMPLES || t == D3DMULTISAMPLE_4_SAMPLES ||
          t == D3DMULTISAMPLE_8_SAMPLES)
             ? static_cast<int>(t)
             : 1;
}

// A count of 1 for anything but NONE marks an unsupported type, so three samples are refused. With
// a limit of 4, the 2 and 4 sample types pass and 8 fails.
bool MultiSampleSupported(D3DMULTISAMPLE_TYPE t) {
  if (t == D3DMULTISAMPLE_NONE) return true;
  if (SampleCount(t) == 1) return false;
  return static_cast<int>(t) <= GetFaults().multiSampleLimit;
}

// Release has already marked the object dead, so later calls through the pointer are refused by
// their Dead() checks.
void Direct3D::LastRelease() { Retire(this); }

UINT Direct3D::GetAdapterCount() { return Dead() ? 0 : 1; }

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (Dead() || adapter != 0 || mode == nullptr) return D3DERR_INVALIDCALL;
  if (GetFaults().noDisplayMode) return D3DERR_NOTAVAILABLE;
  mode->Width = 1920;
  mode->Height = 1080;
  mode->RefreshRate = 60;
  mode->Format = DisplayFormat();
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) {
  if (Dead() || adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF && type != D3DDEVTYPE_NULLREF)
    return D3DERR_INVALIDCALL;
  if (!windowed) return D3DERR_NOTAVAILABLE;
  // Both tests must hold, so when DisplayFormat() is anything other than X8R8G8B8 no adapter
  // format passes.
  if (adapterFormat != D3DFMT_X8R8G8B8 || adapterFormat != DisplayFormat())
    return D3DERR_NOTAVAILABLE;
  if (backBufferFormat != D3DFMT_UNKNOWN && !ColorFormat(backBufferFormat))
    return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL,
                                             D3DMULTISAMPLE_TYPE ms, DWORD* quality) {
  // Cleared before any check, so a caller that ignores the failure code still reads 0 levels.
  if (quality != nullptr) *quality = 0;
  if (Dead() || adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
  if (!ColorFormat(format) && format != D3DFMT_D16 && format != D3DFMT_R5G6B5)
    return D3DERR_NOTAVAILABLE;
  if (!MultiSampleSupported(ms)) return D3DERR_NOTAVAILABLE;
  if (quality != nullptr) *quality = 1;
  return D3D_OK;
}

void FillCaps(D3DDEVTYPE type, D3DCAPS9* caps) {
  // Every capability not filled in below is reported as absent.
  std::memset(caps, 0, sizeof(*caps));
  caps->DeviceType = type;
  caps->AdapterOrdinal = 0;
  caps->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  caps->DevCaps = GetFaults().noHardwareTnL ? 0u : D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  caps->RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS |
                     D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_MULTISAMPLE_TOGGLE;
  caps->ZCmpCaps = 0xFF;
  caps->SrcBlendCaps = caps->DestBlendCaps = 0x3FF;
  caps->MaxTextureWidth = caps->MaxTextureHeight = kMaxSurfaceSize;
  caps->GuardBandLeft = caps->GuardBandTop = -16384.0f;
  caps->GuardBandRight = caps->GuardBandBottom = 16384.0f;
  // The same constant caps the lights MakeVertexProgram takes.
  caps->MaxActiveLights = VertexProgram::kMaxLights;
  caps->MaxPointSize = 8192.0f;
  caps->MaxPrimitiveCount = 0x7FFFFFFF;
  caps->MaxVertexIndex = 0x7FFFFFFF;
  // SetStreamSource refuses any stream but 0.
  caps->MaxStreams = 1;
  caps->MaxStreamStride = 255;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (Dead() || adapter != 0 || caps == nullptr) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF && type != D3DDEVTYPE_NULLREF)
    return D3DERR_INVALIDCALL;
  // Only the HAL type is affected; the reference types still get their caps.
  if (type == D3DDEVTYPE_HAL && GetFaults().noHalCaps) return D3DERR_NOTAVAILABLE;
  FillCaps(type, caps);
  return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behavior,
                               D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (Dead() || adapter != 0 || pp == nullptr) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF && type != D3DDEVTYPE_NULLREF)
    return D3DERR_INVALIDCALL;
  // The window in the presentation parameters takes precedence, but the focus window must be valid
  // as well.
  HWND target = pp->hDeviceWindow != nullptr ? pp->hDeviceWindow : window;
  if (!IsWindow(window) || !IsWindow(target)) return D3DERR_INVALIDCALL;
  const DWORD vp =
      behavior & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                  D3DCREATE_MIXED_VERTEXPROCESSING);
  // Comparing the masked bits with each flag demands exactly one of them: none, or software and
  // hardware together, matches no case.
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      vp != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  // Mixed processing needs the hardware path too, so it is refused along with pure hardware
  // processing.
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && GetFaults().noHardwareTnL)
    return D3DERR_INVALIDCALL;
  if (type == D3DDEVTYPE_HAL && GetFaults().noHalCaps) return D3DERR_NOTAVAILABLE;
  if (GetFaults().createFails) return D3DERR_NOTAVAILABLE;
  if (GetFaults().outOfVideoMemory) return D3DERR_OUTOFVIDEOMEMORY;
  Device* dev = nullptr;
  try {
    dev = new Device(this, type, target, behavior);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  const HRESULT hr = dev->CreateSwapChain(pp);
  if (FAILED(hr)) {
    // Dropping the creation reference tears the half-built device down; *out is still null at this
    // point.
    dev->Release();
    return hr;
  }
  // A device that starts lost is still created successfully, and the caller learns of the loss
  // later.
  dev->SetLost(GetFaults().startsLost);
  *out = dev;
  return D3D_OK;
}

}  // namespace platform::d3d9

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  // The top bit is masked off because debug builds of the Direct3D headers set it in the version
  // they pass.
  if ((sdkVersion & 0x7FFFFFFFu) != D3D_SDK_VERSION) return nullptr;
  if (platform::d3d9::GetFaults().noRuntime) return nullptr;
  try {
    // The new object starts with one reference, which belongs to the caller.
    return new platform::d3d9::Direct3D();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
