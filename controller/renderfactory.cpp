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
}

HRESULT zimShowRenderFactory::ResetDevice() {
  // No Direct3D device exists in this build of the factory yet.
  return deviceRecord->device != nullptr && !deviceRecord->lost ? S_OK : E_FAIL;
}

}  // namespace vorerar
