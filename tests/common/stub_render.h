// A renderer for tests that draws nothing: the operations every renderer
// must have succeed and do nothing, so a recording renderer overrides only
// what it records.
#pragma once

#include "render/render.h"

namespace vorerar::testing {

class StubRender : public zimShowRender {
 public:
  explicit StubRender(zimShowDeviceRecord* record = nullptr) : zimShowRender(record) {}

  int ClearBackground() override { return 1; }
  int RestoreFrame() override { return 1; }
  int DrawCoordAxis() override { return 1; }
  void PlaceCoordAxis(float, float, float, float) override {}
  RECT* GetAxisLabelRects() override { return labels; }
  int DrawGrips(const float*, int) override { return 1; }
  int DrawSelectGrip(float, float) override { return 1; }
  int DrawOverGrip(float, float) override { return 1; }

  RECT labels[3] = {};
};

}  // namespace vorerar::testing
