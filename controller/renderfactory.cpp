#include "controller/renderfactory.h"

namespace vorerar {

zimShowRenderFactory::zimShowRenderFactory(HWND window, USHORT renderMode)
    : deviceRecord(std::make_unique<zimShowDeviceRecord>()), current(renderMode) {
  deviceRecord->window = window;
}

zimShowRenderFactory::~zimShowRenderFactory() {
  for (zimShowRender*& r : renders) {
    delete r;
    r = nullptr;
  }
  zimShowDeviceRecord& d = *deviceRecord;
  ReleaseObject(d.pickSurface);
  ReleaseObject(d.savedFrame);
  ReleaseObject(d.traceSurface);
  ReleaseObject(d.savedDepth);
  for (IDirect3DSurface9*& s : d.frameSurfaces) ReleaseObject(s);
  d.frameSurfaces.clear();
  ReleaseObject(d.device);
  ReleaseObject(d.direct3D);
}

HRESULT zimShowRenderFactory::ResetDevice() {
  // No Direct3D device exists in this build of the factory yet.
  return deviceRecord->device != nullptr && !deviceRecord->lost ? S_OK : E_FAIL;
}

}  // namespace vorerar
