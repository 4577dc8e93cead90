// zimShowCamera: the view of one controller, kept in its device record.
// Vectors are stored in the internal (x, z, y) order.
#pragma once

#include "platform/win/windef.h"

namespace vorerar {

struct zimShowVec3 {
  float x;
  float y;
  float z;
};

struct zimShowCamera {
  zimShowVec3 eye{0.0f, 20000.0f, 0.0f};
  zimShowVec3 target{0.0f, 0.0f, 0.0f};
  zimShowVec3 up{0.0f, 0.0f, 1.0f};
  zimShowVec3 axisPoint{0.0f, 0.0f, 0.0f};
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
  zimShowVec3 direction{0.0f, 1.0f, 0.0f};
  zimShowVec3 right{1.0f, 0.0f, 0.0f};
  double inverseScale = 1.0 / static_cast<double>(0.025f);
  zimShowVec3 lastTarget{0.0f, 0.0f, 0.0f};
  double lastScale = 0.0;
  int changedMark = 1;

  zimShowCamera() { RecomputeFrame(); }

  // Sets the view size in pixels; a change marks the view as changed.
  void SetViewSize(LONG newWidth, LONG newHeight);
  // Inverse scale, direction and right from eye, target, up and scale.
  void RecomputeFrame();
};

}  // namespace vorerar
