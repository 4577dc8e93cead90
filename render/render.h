// zimShowRender: the abstract renderer every part of the system draws through.
// The Direct3D, GDI and print renderers derive from it.
#pragma once

#include "platform/win/windef.h"

namespace vorerar {

struct zimShowDeviceRecord;

// Drawing passes given to BeginPass.
enum : short {
  kPassScene = 0,         // full scene, saved as the saved frame
  kPassSceneUnsaved = 1,  // full scene straight to the window
  kPassPick = 2,          // entity ids onto the pick surface
  kPassFrameRecord = 3,   // recorded frame surface
  kPassOverlay = 4,       // overlay over the restored saved frame
  kPassTransient = 5,     // temporary and short-life overlay
  kPassTrace = 6,         // trace surface
};

// Colour record: red, green, blue, 0-255 each.
struct zimShowColor {
  USHORT r;
  USHORT g;
  USHORT b;
};

class zimShowRender {
 public:
  explicit zimShowRender(zimShowDeviceRecord* deviceRecord) : device(deviceRecord) {}
  zimShowRender(const zimShowRender&) = delete;
  zimShowRender& operator=(const zimShowRender&) = delete;

  // The operations the controller's drawing cycle uses, in their order.
  virtual int IsDirect3D() { return 0; }
  virtual int ClearBackground() = 0;
  virtual int BeginPass(short newPass) {
    pass = newPass;
    return 1;
  }
  virtual void EndPass(int /*frameIndex*/) {}
  virtual int GetFrameCache() { return frameCache; }
  virtual int RestoreFrame() = 0;
  virtual int Present() { return 1; }
  virtual void SetFrameCache(int on) { frameCache = on; }
  virtual int SetState(short /*state*/) { return 0; }
  virtual void SetBackgroundColor(int /*ignored*/, USHORT r, USHORT g, USHORT b) {
    background[0] = r;
    background[1] = g;
    background[2] = b;
  }
  virtual void PlaceCoordAxis(float scale, float x, float y, float z) = 0;
  virtual void SetRenderStates() {}
  virtual int RestoreObjects() { return 1; }
  virtual void ClearBufOfRender(int /*ignored*/) {}
  virtual void ClearTempBuffers() {}
  virtual void OpenAxis(int show) { axisShown = show; }
  virtual ~zimShowRender() = default;

  short pass = 0;
  short drawKind = 0;
  int frameCache = 0;
  zimShowDeviceRecord* device;
  short viewMode = 0;
  float viewScale = 0.0f;
  int axisShown = 1;
  USHORT background[3] = {0, 0, 0};
  int width = -1;
  int height = -1;
  int ucsShown = 0;
};

}  // namespace vorerar
