// Camera, coordinate-axis and UCS indicators, coordinate conversion.
#include <algorithm>

#include "controller/renderfactory.h"
#include "controller/settings.h"
#include "host/dispatch.h"
#include "host/entries.h"
#include "render/render.h"
#include "store/buffer.h"
#include "store/container.h"

namespace vorerar::ops {

namespace {

D3DXVECTOR3 FromHost(const double* p) {
  zimShowVertex3d v = FromHostPoint(p);
  return D3DXVECTOR3(v.x, v.y, v.z);
}
void ToHost(const D3DXVECTOR3& v, double* p) { ToHostPoint(zimShowVertex3d{v.x, v.y, v.z}, p); }

zimShowRender* CurrentRenderOf(zimShowController& c) { return c.CurrentRender(); }

}  // namespace

int zimShowIsOpenAxis() noexcept {
  return OnController<int>(0, [](zimShowController& c) {
    zimShowRender* r = CurrentRenderOf(c);
    return r != nullptr ? r->axisShown : 0;
  });
}

void zimShowOpenAxis(int show) noexcept {
  OnController([&](zimShowController& c) {
    if (c.renderFactory != nullptr) {
      c.renderFactory->ForEachRender([show](zimShowRender& r) { r.OpenAxis(show); });
    }
  });
}

void zimShowGetCameraData(double* eye, double* target, double* up, double* axis, LONG& nearDistance,
                          LONG& farDistance, LONG& width, LONG& height, double& scale,
                          USHORT& code) noexcept {
  OnController([&](zimShowController& c) {
    if (c.renderFactory == nullptr) return;
    const zimShowCamera& cam = c.renderFactory->DeviceRecord()->camera;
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
  OnController([&](zimShowController& c) {
    if (c.renderFactory == nullptr || eye == nullptr || target == nullptr || up == nullptr) return;
    zimShowCamera& cam = c.renderFactory->DeviceRecord()->camera;
    cam.eye = FromHost(eye);
    cam.target = FromHost(target);
    cam.up = FromHost(up);
    cam.nearDistance = nearDistance;
    cam.farDistance = farDistance;
    cam.farPerScale = cam.scale != 0.0 ? farDistance / cam.scale : 0.0;
    cam.SetViewSize(width, height);
    cam.scale = scale;
    cam.farPerScale = scale != 0.0 ? farDistance / scale : 0.0;
    if (cam.viewMode > 5) cam.changedMark = 1;
    cam.projectionFlag = static_cast<USHORT>(code & 8);
    cam.viewMode = static_cast<USHORT>(code & 7);
    cam.RecomputeFrame();
    // On the screen the host's scale is the window's own from now on, the
    // one it comes back to after printing.
    if (c.renderMode != ZIM_RENDER_PRINT) c.screenScale.reset();
  });
}

void zimShowCameraModelToFit(int flag) noexcept {
  OnController([&](zimShowController& c) {
    for (zimShowBufferContainer* x : c.containers) {
      if (x != nullptr) x->modelToFit = flag;
    }
  });
}

void zimShowRefreshCamera(int interactive) noexcept {
  OnController([&](zimShowController& c) { c.ViewRefresh(interactive, 0); });
}

void zimShowSetColorofCoordAxis(USHORT which, float* colors) noexcept {
  if (colors == nullptr) return;
  OnController([&](zimShowController&) {
    zimShowSettings& s = Settings();
    if (which == 0) {
      for (int i = 0; i < 2; ++i) std::copy(colors + 3 * i, colors + 3 * i + 3, s.axisColors0[i]);
    } else if (which == 1) {
      for (int i = 0; i < 3; ++i) std::copy(colors + 3 * i, colors + 3 * i + 3, s.axisColors1[i]);
    }
  });
}

void zimShowSetSizeofCoordAxis(float* size) noexcept {
  if (size == nullptr) return;
  OnController([&](zimShowController&) { std::copy(size, size + 3, Settings().axisSize); });
}

void zimShowW2S(LONG& x, LONG& y, double wx, double wy, double wz) noexcept {
  OnController([&](zimShowController& c) {
    if (c.renderFactory == nullptr) return;
    double host[3] = {wx, wy, wz};
    POINT p = ProjectPoint(*c.renderFactory->DeviceRecord(), FromHost(host));
    x = p.x;
    y = p.y;
  });
}

void zimShowS2W(double& wx, double& wy, double& wz, LONG x, LONG y) noexcept {
  OnController([&](zimShowController& c) {
    if (c.renderFactory == nullptr) return;
    double host[3];
    ToHost(UnprojectPoint(*c.renderFactory->DeviceRecord(), x, y), host);
    wx = host[0];
    wy = host[1];
    wz = host[2];
  });
}

void zimShowSetUCSAxis(double* m) noexcept {
  if (m == nullptr) return;
  OnController([&](zimShowController& c) {
    if (zimShowRender* r = CurrentRenderOf(c)) r->SetUCSAxis(m);
  });
}

void zimShowShowUCSAxis(int show) noexcept {
  OnController([&](zimShowController& c) {
    if (zimShowRender* r = CurrentRenderOf(c)) r->ucsShown = show;
  });
}

int zimShowIsShowUCSAxis() noexcept {
  return OnController<int>(0, [](zimShowController& c) {
    zimShowRender* r = CurrentRenderOf(c);
    return r != nullptr ? r->ucsShown : 0;
  });
}

}  // namespace vorerar::ops
