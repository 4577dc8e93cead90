// The view the host-path tests look through: the host's ground plane from
// above, `scale` pixels a world unit, the world's origin at the window's
// centre and its y axis upwards.
#pragma once

#include "ZimGlobals.h"

namespace vorerar::testing {

// Tells the current controller its window's size and sets the plan view.
inline void SetPlanView(HWND window, int width, int height, double scale = 1.0) {
  zimShowOnSize(window, width, height);
  double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  zimShowSetCameraData(eye, target, up, 0, 40000, width, height, scale, 0);
  zimShowRefreshCamera(0);
}

}  // namespace vorerar::testing
