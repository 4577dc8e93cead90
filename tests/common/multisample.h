// Which multisample types the adapter offers for windows on the display, as
// the library asks: the software device's on Linux, the driver's on Windows.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace vorerar::testing {

inline bool MultiSampleTypeOffered(ULONG type) {
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (d3d == nullptr) return false;
  D3DDISPLAYMODE mode{};
  const bool offered =
      SUCCEEDED(d3d->GetAdapterDisplayMode(0, &mode)) &&
      SUCCEEDED(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, mode.Format, TRUE,
                                                static_cast<D3DMULTISAMPLE_TYPE>(type), nullptr));
  d3d->Release();
  return offered;
}

// The highest type from 2 to 16 offered, 0 when none is.
inline ULONG HighestMultiSampleType() {
  for (ULONG type = 16; type >= 2; --type) {
    if (MultiSampleTypeOffered(type)) return type;
  }
  return 0;
}

}  // namespace vorerar::testing
