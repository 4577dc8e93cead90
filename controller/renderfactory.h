// zimShowRenderFactory: the three renderers of one controller (0 Direct3D,
// 1 GDI, 2 print), the current one, and the device record they share.
#pragma once

#include <memory>

#include "controller/devicerecord.h"
#include "platform/win/windef.h"
#include "render/render.h"

namespace vorerar {

class zimShowRenderFactory {
 public:
  zimShowRenderFactory(HWND window, USHORT renderMode);
  ~zimShowRenderFactory();
  zimShowRenderFactory(const zimShowRenderFactory&) = delete;
  zimShowRenderFactory& operator=(const zimShowRenderFactory&) = delete;

  zimShowRender* CurrentRender() const { return current < 3 ? renders[current] : nullptr; }
  zimShowDeviceRecord* DeviceRecord() const { return deviceRecord.get(); }

  // Releases and re-creates the Direct3D device; E_FAIL when no device can
  // be made.
  HRESULT ResetDevice();

  // Every renderer, for the operations that go to all three.
  template <typename F>
  void ForEachRender(F f) const {
    for (zimShowRender* r : renders) {
      if (r != nullptr) f(*r);
    }
  }

  std::unique_ptr<zimShowDeviceRecord> deviceRecord;
  zimShowRender* renders[3] = {nullptr, nullptr, nullptr};  // owned
  USHORT current = 1;
};

}  // namespace vorerar
