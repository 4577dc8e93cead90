// zimShowRenderFactory: the three renderers of one controller (one per
// ZimRenderMode: Direct3D, GDI, print), the current one, and the device record they share, with
// the creation, reset and re-creation of the Direct3D device.
#pragma once

#include <memory>

#include "ZimOperations.h"
#include "controller/devicerecord.h"
#include "platform/win/windef.h"
#include "render/render.h"

namespace vorerar {

// The render modes, each with its renderer.
constexpr int kRenderModeCount = ZIM_RENDER_PRINT + 1;

// The out-of-video-memory message, in code page 936.
extern const char kOutOfVideoMemoryMessage[];

class zimShowRenderFactory {
 public:
  // Creates the device record and its Direct3D device for the window, the
  // three renderers, and makes the renderer of `renderMode` current.
  zimShowRenderFactory(HWND window, USHORT renderMode);
  virtual ~zimShowRenderFactory();
  zimShowRenderFactory(const zimShowRenderFactory&) = delete;
  zimShowRenderFactory& operator=(const zimShowRenderFactory&) = delete;

  // Resets the device in place; the current renderer then restores what it
  // keeps on the device. E_FAIL when the device cannot be reset.
  virtual HRESULT ResetDevice();
  // Creates the device again, first with the existing Direct3D object, then
  // from scratch; then builds the view and restores the current renderer.
  HRESULT RecreateDevice();

  // Makes the renderer of a mode current; a mode that is no ZimRenderMode
  // changes nothing.
  void SelectRender(USHORT mode);

  zimShowRender* CurrentRender() const { return current; }
  zimShowDeviceRecord* DeviceRecord() const { return deviceRecord.get(); }

  // Every renderer, for the operations that go to all three.
  template <typename F>
  void ForEachRender(F f) const {
    for (zimShowRender* r : renders) {
      if (r != nullptr) f(*r);
    }
  }

  std::unique_ptr<zimShowDeviceRecord> deviceRecord;
  zimShowRender* renders[kRenderModeCount] = {};  // owned, indexed by ZimRenderMode
  zimShowRender* current = nullptr;
};

// Device creation steps on a device record; each gives 1 or E_FAIL.
HRESULT CreateDeviceFully(zimShowDeviceRecord& record, HWND window);
HRESULT CreateDeviceWithExistingObject(zimShowDeviceRecord& record);
HRESULT RecreateDeviceFully(zimShowDeviceRecord& record);
HRESULT ResetDeviceInPlace(zimShowDeviceRecord& record);
// Whether the device can take multisample type `type`: none, a type above
// its maximum (which means none), or a type it makes.
bool MultiSampleTypeUsable(const zimShowDeviceRecord& record, DWORD type);
// Releases the surfaces the renderers copy frames into.
void ReleaseFrameSurfaces(zimShowDeviceRecord& record, bool withTrace);

}  // namespace vorerar
