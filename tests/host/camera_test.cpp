// Coordinate conversion and the indicators through the host's pointers.
#include <gtest/gtest.h>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"

namespace {

class HostCamera : public vorerar::testing::HostWindowTest<> {
 protected:
  void SetUp() override { OpenWindow(640, 480, vorerar::testing::HostView::kSize); }
};

TEST_F(HostCamera, WorldOriginIsTheMiddleOfTheView) {
  LONG x = -1, y = -1;
  zimShowW2S(x, y, 0, 0, 0);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
}

// Pixels to world points and back, through the device's transforms (scale
// 0.5) and through the camera's own projection (scale 200 is outside the
// range the device is used for).
TEST_F(HostCamera, PixelsComeBackThroughTheWorld) {
  for (double scale : {0.5, 200.0}) {
    double eye[3] = {100, 50, 20000}, target[3] = {100, 50, 0}, up[3] = {0, 1, 0};
    zimShowSetCameraData(eye, target, up, 0, 40000, 640, 480, scale, 0);
    zimShowRefreshCamera(0);
    const LONG pixels[][2] = {{0, 0}, {320, 240}, {639, 479}, {17, 401}};
    for (const auto& px : pixels) {
      double wx = 0, wy = 0, wz = 0;
      zimShowS2W(wx, wy, wz, px[0], px[1]);
      if (scale > 100) {
        EXPECT_DOUBLE_EQ(wz, 0.0) << "on the plane through the target";
      }
      LONG x = -1, y = -1;
      zimShowW2S(x, y, wx, wy, wz);
      EXPECT_EQ(x, px[0]) << "scale " << scale;
      EXPECT_EQ(y, px[1]) << "scale " << scale;
    }
    // Host y is up on the screen.
    LONG x = 0, y = 0;
    zimShowW2S(x, y, 100, 50 + 10 / scale, 0);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 230) << "scale " << scale;
  }
}

TEST_F(HostCamera, ProjectionCodeKeepsOnlyItsFlagForTheHost) {
  double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  double scale = 1.0;
  zimShowSetCameraData(eye, target, up, 0, 40000, 640, 480, scale, 9);
  double e[3], t[3], u[3], a[3];
  LONG n, f, w, h;
  double s;
  USHORT code = 0;
  zimShowGetCameraData(e, t, u, a, n, f, w, h, s, code);
  EXPECT_EQ(code, 8);
}

TEST_F(HostCamera, IndicatorColoursAndSizesNeedAController) {
  zimShowClear();
  float size[3] = {1, 2, 3};
  zimShowSetSizeofCoordAxis(size);  // no controller: nothing happens, nothing breaks
  zimShowSetColorofCoordAxis(7, size);
  zimShowSetUCSAxis(nullptr);
  EXPECT_EQ(zimShowIsShowUCSAxis(), 0);
}

}  // namespace
