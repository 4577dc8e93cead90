// Camera, coordinate-axis and UCS indicators, coordinate conversion.
#include <algorithm>

#include "controller/settings.h"
#include "host/dispatch.h"
#include "host/entries.h"
#include "render/render.h"
#include "store/buffer.h"

namespace vorerar::ops {

namespace {

// The vector holds floats, so the host's doubles lose any digits beyond single precision here.
// There is no null test; callers check their pointers first.
D3DXVECTOR3 FromHost(const double* p) {
  zimShowVertex3d v = FromHostPoint(p);
  return D3DXVECTOR3(v.x, v.y, v.z);
}
void ToHost(const D3DXVECTOR3& v, double* p) { ToHostPoint(zimShowVertex3d{v.x, v.y, v.z}, p); }

}  // namespace

int zimShowIsOpenAxis() noexcept {
  return OnController(nocontroller::zimShowIsOpenAxis, [](zimShowController& c) {
    zimShowRender* r = c.CurrentRender();
    // A controller without a renderer reports 0; the operation table's value is returned only
    // without a controller or after an exception.
    return r != nullptr ? r->axisShown : 0;
  });
}

void zimShowOpenAxis(int show) noexcept {
  OnController([&](zimShowController& c) { c.OpenAxis(show); });
}

// Any of the four pointers may be null to leave that vector out, but the references are always
// written. Without a controller or a camera nothing is written, so the caller's variables keep
// their old values.
void zimShowGetCameraData(double* eye, double* target, double* up, double* axis, LONG& nearDistance,
                          LONG& farDistance, LONG& width, LONG& height, double& scale,
                          USHORT& code) noexcept {
  OnController([&](zimShowController& c) {
    const zimShowCamera* camera = c.Camera();
    if (camera == nullptr) return;
    const zimShowCamera& cam = *camera;
    if (eye != nullptr) ToHost(cam.eye, eye);
    if (target != nullptr) ToHost(cam.target, target);
    if (up != nullptr) ToHost(cam.up, up);
    if (axis != nullptr) ToHost(cam.axisPoint, axis);
    nearDistance = cam.nearDistance;
    farDistance = cam.farDistance;
    width = cam.width;
    height = cam.height;
    scale = cam.scale;
    code = cam.projectionFlag;
  });
}

void zimShowSetCameraData(double* eye, double* target, double* up, LONG nearDistance,
                          LONG farDistance, LONG width, LONG height, double& scale,
                          USHORT code) noexcept {
  // All three vectors are needed; if one is null the whole call is dropped and the camera stays as
  // it was.
  if (eye == nullptr || target == nullptr || up == nullptr) return;
  OnController([&](zimShowController& c) {
    c.SetCameraData(FromHost(eye), FromHost(target), FromHost(up), nearDistance, farDistance, width,
                    height, scale, code);
  });
}

void zimShowCameraModelToFit(int flag) noexcept {
  OnController([&](zimShowController& c) { c.SetModelToFit(flag); });
}

void zimShowRefreshCamera(int interactive) noexcept {
  OnController([&](zimShowController& c) { c.ViewRefresh(interactive, 0); });
}

// The colours live in the process-wide settings, so they are shared by all controllers, yet the
// call still does nothing unless a current controller exists. Values of which other than 0 and 1
// are ignored.
void zimShowSetColorofCoordAxis(USHORT which, float* colors) noexcept {
  if (colors == nullptr) return;
  OnController([&](zimShowController&) {
    zimShowSettings& s = Settings();
    if (which == 0) {
      // The host packs three floats per colour while the settings keep four, so the fourth
      // component stays unchanged. For i = 1, colors[3] to colors[5] go to the first three places
      // of axisColors0[1]; six floats are read in all.
      for (int i = 0; i < 2; ++i) std::copy(colors + 3 * i, colors + 3 * i + 3, s.axisColors0[i]);
    } else if (which == 1) {
      // Same packing with three colours, so the host's array must hold nine floats.
      for (int i = 0; i < 3; ++i) std::copy(colors + 3 * i, colors + 3 * i + 3, s.axisColors1[i]);
    }
  });
}

void zimShowSetSizeofCoordAxis(float* size) noexcept {
  if (size == nullptr) return;
  // Reads exactly three floats into the shared settings, again only when there is a current
  // controller.
  OnController([&](zimShowController&) { std::copy(size, size + 3, Settings().axisSize); });
}

void zimShowW2S(LONG& x, LONG& y, double wx, double wy, double wz) noexcept {
  OnController([&](zimShowController& c) {
    double host[3] = {wx, wy, wz};
    POINT p{};
    // On failure x and y are left alone, so a caller that must tell the difference should preset
    // them.
    if (!c.WorldToScreen(FromHost(host), p)) return;
    x = p.x;
    y = p.y;
  });
}

void zimShowS2W(double& wx, double& wy, double& wz, LONG x, LONG y) noexcept {
  OnController([&](zimShowController& c) {
    D3DXVECTOR3 world;
    if (!c.ScreenToWorld(x, y, world)) return;
    // The point is converted in a local array first, and the three references are assigned only
    // after the conversion has succeeded.
    double host[3];
    ToHost(world, host);
    wx = host[0];
    wy = host[1];
    wz = host[2];
  });
}

void zimShowSetUCSAxis(double* m) noexcept {
  if (m == nullptr) return;
  OnController([&](zimShowController& c) {
    // The axis is handed to the renderer that is current at the time of the call, not kept by the
    // controller here; without a renderer it is dropped.
    if (zimShowRender* r = c.CurrentRender()) r->SetUCSAxis(m);
  });
}

void zimShowShowUCSAxis(int show) noexcept {
  OnController([&](zimShowController& c) {
    if (zimShowRender* r = c.CurrentRender()) r->ucsShown = show;
  });
}

int zimShowIsShowUCSAxis() noexcept {
  return OnController(nocontroller::zimShowIsShowUCSAxis, [](zimShowController& c) {
    zimShowRender* r = c.CurrentRender();
    return r != nullptr ? r->ucsShown : 0;
  });
}

}  // namespace vorerar::ops
