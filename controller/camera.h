// zimShowCamera: the view of one controller, kept in its device record and
// shared by its three renderers. Vectors are stored in the internal
// (x, z, y) order: the host's z is the second component, Direct3D's up axis.
#pragma once

#include <cstddef>

#include "platform/d3d9/d3dx9.h"
#include "platform/win/windef.h"

struct IDirect3DDevice9;

namespace vorerar {

struct zimShowDeviceRecord;

// Conversions with a Direct3D device are used only for scales in this range;
// outside it the camera's own projection is used.
constexpr double kDeviceScaleMin = 0.001;
constexpr double kDeviceScaleMax = 100.0;

struct zimShowCamera {
  D3DXVECTOR3 eye{0.0f, 20000.0f, 0.0f};
  D3DXVECTOR3 target{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 up{0.0f, 0.0f, 1.0f};
  D3DXVECTOR3 axisPoint{0.0f, 0.0f, 0.0f};
  LONG nearDistance = 0;
  LONG farDistance = 40000;
  LONG width = 20000;
  LONG height = 20000;
  double spareValue = 20000.0;
  double scale = static_cast<double>(0.025f);
  double farPerScale = 1.0;
  double spareValue2 = -1.0;
  USHORT projectionFlag = 0;
  USHORT viewMode = 0;
  D3DXVECTOR3 direction{0.0f, 1.0f, 0.0f};
  D3DXVECTOR3 right{1.0f, 0.0f, 0.0f};
  double inverseScale = 1.0 / static_cast<double>(0.025f);
  D3DXVECTOR3 lastTarget{0.0f, 0.0f, 0.0f};
  double lastScale = 0.0;
  int changedMark = 1;

  zimShowCamera() { RecomputeFrame(); }

  // Sets the view size in pixels; a change marks the view as changed.
  void SetViewSize(LONG newWidth, LONG newHeight);
  // Inverse scale, direction and right from eye, target, up and scale.
  void RecomputeFrame();

  // The camera's own projection of an internal point to whole pixels, and
  // back to the point on the plane through the target.
  POINT SoftwareProject(const D3DXVECTOR3& p) const;
  D3DXVECTOR3 SoftwareUnproject(LONG x, LONG y) const;

  // The shift in pixels of the view since the last GDI re-projection; 0
  // (outputs untouched) when the target has not moved. Returns y.
  LONG ScreenShift(LONG& x, LONG& y) const;
  // Last projected scale over the current one (1 when equal).
  double ScaleRatio() const;

  // The camera section of a scene file: 92 bytes, little-endian. Load reads
  // exactly that many bytes, replaces values that are not finite by the
  // default view and marks the view as changed.
  static constexpr std::size_t kSectionBytes = 92;
  void Store(unsigned char* out) const;
  void Load(const unsigned char* in);
};

// Whether a camera can take a scale: a finite one other than 0. A zero
// scale has no inverse (every pixel's world point would be NaN), one that is
// not finite projects nothing anywhere.
bool UsableScale(double scale);

// A world point through the device (for a usable scale) or the camera.
POINT ProjectPoint(const zimShowDeviceRecord& record, const D3DXVECTOR3& p);
D3DXVECTOR3 UnprojectPoint(const zimShowDeviceRecord& record, LONG x, LONG y);
// Whether conversions go through the device's transforms.
bool UsesDeviceProjection(const zimShowDeviceRecord& record);

// Builds the viewport and the view, projection, screen and depth-offset
// matrices from the camera and sets them on the device.
void BuildView(zimShowDeviceRecord& record);

// Where the coordinate-axis indicator goes: the projected world origin when
// it lies 50 pixels or more inside the view, else 60 pixels from the lower
// left corner; stored unprojected as the camera's axis point.
void PlaceAxisPoint(zimShowDeviceRecord& record);

}  // namespace vorerar
