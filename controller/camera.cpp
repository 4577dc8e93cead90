#include "controller/camera.h"

#include <cmath>

namespace vorerar {

namespace {

zimShowVec3 Normalize(zimShowVec3 v) {
  float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(len > 0.0f) || !std::isfinite(len)) return zimShowVec3{0.0f, 0.0f, 0.0f};
  return zimShowVec3{v.x / len, v.y / len, v.z / len};
}

zimShowVec3 Cross(zimShowVec3 a, zimShowVec3 b) {
  return zimShowVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

void zimShowCamera::SetViewSize(LONG newWidth, LONG newHeight) {
  if (newWidth != width || newHeight != height) changedMark = 1;
  width = newWidth;
  height = newHeight;
}

void zimShowCamera::RecomputeFrame() {
  inverseScale = scale != 0.0 ? 1.0 / scale : 0.0;
  direction = Normalize(zimShowVec3{eye.x - target.x, eye.y - target.y, eye.z - target.z});
  right = Normalize(Cross(direction, up));
}

}  // namespace vorerar
