/*
 * Converts between world points and window pixels, and gives the device the viewport and matrices
 * to draw with. ProjectPoint and UnprojectPoint go through the transforms currently set on the
 * device when the scale is within the device limits, and otherwise, or when that fails, through
 * the camera's own parallel projection. The device path therefore depends on BuildView having run
 * for the current camera. The software path depends on RecomputeFrame, which derives direction,
 * right and inverseScale; BuildView and Load both end with it.
 */
#include "controller/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controller/devicerecord.h"
#include "platform/d3d9/d3d9.h"

namespace vorerar {

namespace {

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &v);
  return out;
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Little-endian writer and reader of the camera section.
struct Writer {
  // Moves on by the size of each value, with no tags or padding, so the field order and types
  // alone define the layout.
  unsigned char* p;
  template <typename T>
  void Put(const T& v) {
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
  }
  void Put(const D3DXVECTOR3& v) {
    Put(v.x);
    Put(v.y);
    Put(v.z);
  }
};
struct Reader {
  const unsigned char* p;
  template <typename T>
  void Get(T& v) {
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
  }
  void Get(D3DXVECTOR3& v) {
    Get(v.x);
    Get(v.y);
    Get(v.z);
  }
};

bool Finite(const D3DXVECTOR3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The device's current viewport and transforms, for conversions.
struct DeviceView {
  D3DVIEWPORT9 viewport{};
  D3DXMATRIX projection, view, world;
  // True only when the viewport and all three transforms were read; otherwise some matrices may be
  // unset.
  bool ok = false;
};

DeviceView ReadDeviceView(IDirect3DDevice9* device) {
  DeviceView v;
  v.ok = SUCCEEDED(device->GetViewport(&v.viewport)) &&
         SUCCEEDED(device->GetTransform(D3DTS_PROJECTION, &v.projection)) &&
         SUCCEEDED(device->GetTransform(D3DTS_VIEW, &v.view)) &&
         SUCCEEDED(device->GetTransform(D3DTS_WORLD, &v.world));
  return v;
}

LONG Truncate(double v) {
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  // A value a rounding error away from a whole pixel is that pixel, so that
  // a pixel taken to the world and back is the same pixel.
  double whole = std::round(v);
  if (std::fabs(v - whole) < 1e-4) return static_cast<LONG>(whole);
  return static_cast<LONG>(v);
}

}  // namespace

void zimShowCamera::SetViewSize(LONG newWidth, LONG newHeight) {
  if (newWidth != width || newHeight != height) changedMark = 1;
  width = newWidth;
  height = newHeight;
}

void zimShowCamera::RecomputeFrame() {
  inverseScale = 1.0 / scale;
  // Points from the target to the eye, against the line of sight. With the eye on +Y and up on +Z,
  // the cross product below gives right as +X. up must not be parallel to this direction, or there
  // is no right axis; it is used as given, so the software projection relies on its being of unit
  // length.
  direction = Normalized(eye - target);
  D3DXVECTOR3 cross;
  D3DXVec3Cross(&cross, &direction, &up);
  right = Normalized(cross);
}

POINT zimShowCamera::SoftwareProject(const D3DXVECTOR3& p) const {
  // In double precision, so that a pixel unprojected and projected again
  // comes back to itself.
  double d[3] = {double{p.x} - target.x, double{p.y} - target.y, double{p.z} - target.z};
  // Removes the part along the line of sight, so depth does not affect the pixel. With the default
  // axes, target 0, scale 2 and an 800 by 600 view, the point (10, 0, 5) lands on 400 + 20 = 420
  // and 300 - 10 = 290.
  double along = direction.x * d[0] + direction.y * d[1] + direction.z * d[2];
  double q[3] = {d[0] - direction.x * along, d[1] - direction.y * along,
                 d[2] - direction.z * along};
  double across = right.x * q[0] + right.y * q[1] + right.z * q[2];
  double upwards = up.x * q[0] + up.y * q[1] + up.z * q[2];
  return POINT{Truncate(across * scale + width / 2), Truncate(height / 2 - upwards * scale)};
}

D3DXVECTOR3 zimShowCamera::SoftwareUnproject(LONG x, LONG y) const {
  // In double: any pixel, however far out, has a world point.
  double v = (static_cast<double>(height / 2) - y) * inverseScale;
  double h = (static_cast<double>(x) - width / 2) * inverseScale;
  // The result lies in the plane through the target that is perpendicular to the line of sight.
  return D3DXVECTOR3(static_cast<float>(target.x + up.x * v + right.x * h),
                     static_cast<float>(target.y + up.y * v + right.y * h),
                     static_cast<float>(target.z + up.z * v + right.z * h));
}

LONG zimShowCamera::ScreenShift(LONG& x, LONG& y) const {
  D3DXVECTOR3 d = target - lastTarget;
  // A target that moved less than 0.001 on every axis counts as unmoved, and x and y keep the
  // caller's values.
  if (std::fabs(d.x) < 0.001f && std::fabs(d.y) < 0.001f && std::fabs(d.z) < 0.001f) return 0;
  d.y = 0.0f;
  // The up component of the direction does not take part.
  float along = direction.x * d.x + direction.z * d.z;
  D3DXVECTOR3 q(d.x - direction.x * along, d.y - direction.y * along, d.z - direction.z * along);
  // Measured in pixels of the last scale: with the default axes and lastScale 2, a target moved by
  // 10 along X gives x = 20, and one moved by 5 along Z gives y = -10.
  x = Truncate(Dot(right, q) * lastScale);
  y = Truncate(-Dot(up, q) * lastScale);
  return y;
}

double zimShowCamera::ScaleRatio() const { return lastScale == scale ? 1.0 : lastScale / scale; }

void zimShowCamera::Store(unsigned char* out) const {
  // The order must stay the same as in Load. The derived frame is not stored, as Load computes it
  // again.
  Writer w{out};
  w.Put(eye);
  w.Put(target);
  w.Put(up);
  w.Put(axisPoint);
  w.Put(nearDistance);
  w.Put(farDistance);
  w.Put(spareValue);
  w.Put(scale);
  w.Put(farPerScale);
  w.Put(spareValue2);
  w.Put(projectionFlag);
  w.Put(viewMode);
}

void zimShowCamera::Load(const unsigned char* in) {
  Reader r{in};
  r.Get(eye);
  r.Get(target);
  r.Get(up);
  r.Get(axisPoint);
  r.Get(nearDistance);
  r.Get(farDistance);
  r.Get(spareValue);
  r.Get(scale);
  r.Get(farPerScale);
  r.Get(spareValue2);
  r.Get(projectionFlag);
  r.Get(viewMode);
  bool finite =
      Finite(eye) && Finite(target) && Finite(up) && Finite(axisPoint) && std::isfinite(spareValue);
  // Values that cannot give a frame are replaced by a view straight down the Y axis at scale 1; a
  // zero scale would make inverseScale infinite.
  if (!finite || !UsableScale(scale)) {
    scale = 1.0;
    eye = D3DXVECTOR3(0.0f, 20000.0f, 0.0f);
    target = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    axisPoint = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  }
  changedMark = 1;
  RecomputeFrame();
}

bool UsableScale(double scale) { return std::isfinite(scale) && scale != 0.0; }

bool UsesDeviceProjection(const zimShowDeviceRecord& record) {
  double s = record.camera.scale;
  // A NaN scale fails both comparisons and so takes the software path.
  return record.device != nullptr && s >= kDeviceScaleMin && s <= kDeviceScaleMax;
}

POINT ProjectPoint(const zimShowDeviceRecord& record, const D3DXVECTOR3& p) {
  if (UsesDeviceProjection(record)) {
    DeviceView v = ReadDeviceView(record.device);
    D3DXVECTOR3 out;
    if (v.ok && D3DXVec3Project(&out, &p, &v.viewport, &v.projection, &v.view, &v.world)) {
      // Adding 0.5 before truncating picks the nearest pixel: 419.6 becomes 420 and 419.4 stays
      // 419.
      return POINT{Truncate(out.x + 0.5), Truncate(out.y + 0.5)};
    }
  }
  return record.camera.SoftwareProject(p);
}

D3DXVECTOR3 UnprojectPoint(const zimShowDeviceRecord& record, LONG x, LONG y) {
  if (UsesDeviceProjection(record)) {
    DeviceView v = ReadDeviceView(record.device);
    // A pixel has no depth of its own, so half of MaxZ is used. The point's depth can therefore
    // differ from that of the software path, which stays in the target's plane.
    D3DXVECTOR3 in(static_cast<float>(x), static_cast<float>(y), v.viewport.MaxZ / 2);
    D3DXVECTOR3 out;
    if (v.ok && D3DXVec3Unproject(&out, &in, &v.viewport, &v.projection, &v.view, &v.world)) {
      // Clears rounding residue, so that a point meant to lie on an axis or at the origin has
      // exact zeros.
      for (float* c : {&out.x, &out.y, &out.z}) {
        if (std::fabs(*c) < 0.001f) *c = 0.0f;
      }
      return out;
    }
  }
  return record.camera.SoftwareUnproject(x, y);
}

void BuildView(zimShowDeviceRecord& record) {
  IDirect3DDevice9* device = record.device;
  zimShowCamera& cam = record.camera;
  if (device == nullptr) return;
  D3DVIEWPORT9 viewport{};
  device->GetViewport(&viewport);
  if (cam.width <= 0 || cam.height <= 0) return;
  viewport.X = 0;
  viewport.Y = 0;
  viewport.Width = static_cast<DWORD>(cam.width);
  viewport.Height = static_cast<DWORD>(cam.height);
  viewport.MinZ = 0.0f;
  viewport.MaxZ = 1.0f;
  // The viewport lies within the render target: Direct3D refuses a larger
  // one (and a driver that took it would project into pixels that do not
  // exist), so a view larger than the window keeps the window's part.
  IDirect3DSurface9* target = nullptr;
  if (SUCCEEDED(device->GetRenderTarget(0, &target)) && target != nullptr) {
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(target->GetDesc(&desc))) {
      viewport.Width = std::min<DWORD>(viewport.Width, desc.Width);
      viewport.Height = std::min<DWORD>(viewport.Height, desc.Height);
    }
    // GetRenderTarget added a reference to the surface, which has to be given back.
    target->Release();
  }
  device->SetViewport(&viewport);

  float halfW = static_cast<float>(cam.width / 2), halfH = static_cast<float>(cam.height / 2);
  // Looks straight down on the XZ plane from above the view's centre. Together with
  // screenProjection, world x and z then count pixels from the lower left corner, with z running
  // upwards.
  D3DXVECTOR3 screenEye(halfW, 10000.0f, halfH), screenAt(halfW, 0.0f, halfH),
      screenUp(0.0f, 0.0f, 1.0f);
  D3DXMatrixLookAtLH(&record.screenView, &screenEye, &screenAt, &screenUp);

  D3DXMatrixLookAtLH(&record.view, &cam.eye, &cam.target, &cam.up);
  double projectionScale = cam.scale;
  if (cam.height / cam.scale < 10.0) {
    // The projected volume never shows less than 10 world units vertically;
    // the rest of the magnification goes into the view matrix.
    float k = static_cast<float>(10.0 * cam.scale / cam.height);
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, k, k, 1.0f);
    D3DXMatrixMultiply(&record.view, &record.view, &scaling);
    projectionScale = cam.height / 10.0;
  }
  device->SetTransform(D3DTS_VIEW, &record.view);

  // Wires and lines are drawn 1.2 pixels towards the eye, in front of faces.
  D3DXVECTOR3 towardsEye = Normalized(cam.eye - cam.target);
  float shift = static_cast<float>(1.2 / cam.scale);
  D3DXMatrixTranslation(&record.depthOffset, towardsEye.x * shift, towardsEye.y * shift,
                        towardsEye.z * shift);

  float w = static_cast<float>(cam.width), h = static_cast<float>(cam.height);
  if (cam.projectionFlag == 1) {
    D3DXMatrixPerspectiveFovLH(&record.projection, 0.7853982f, w / h,
                               static_cast<float>(cam.nearDistance),
                               static_cast<float>(cam.farDistance));
  } else {
    // One unit per pixel at first; the scaling below then magnifies x and y only, leaving depth
    // alone. An 800 pixel view at scale 2 shows 400 units across.
    D3DXMatrixOrthoLH(&record.projection, w, h, static_cast<float>(cam.nearDistance),
                      static_cast<float>(cam.farDistance));
    D3DXMatrixOrthoLH(&record.screenProjection, w, h, 0.0f, 20000.0f);
  }
  D3DXMATRIX scaling;
  D3DXMatrixScaling(&scaling, static_cast<float>(projectionScale),
                    static_cast<float>(projectionScale), 1.0f);
  D3DXMatrixMultiply(&record.projection, &record.projection, &scaling);
  device->SetTransform(D3DTS_PROJECTION, &record.projection);
  cam.RecomputeFrame();
}

void PlaceAxisPoint(zimShowDeviceRecord& record) {
  zimShowCamera& cam = record.camera;
  POINT origin = ProjectPoint(record, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  // In 64 bits: the view size is whatever the host gave.
  const long long w = cam.width, h = cam.height;
  // The origin is used only when it is at least 50 pixels inside the view; otherwise the point
  // goes near the lower left corner. In an 800 by 600 view that means x from 50 to 749 and y from
  // 50 to 549, or else the pixel (60, 540).
  bool inside = origin.x >= 50 && origin.x < w - 50 && origin.y >= 50 && origin.y < h - 50;
  POINT at = inside ? origin : POINT{60, Truncate(static_cast<double>(h - 60))};
  cam.axisPoint = UnprojectPoint(record, at.x, at.y);
}

}  // namespace vorerar
