// The camera: its own projection, the Direct3D view it builds, the axis
// placement, the re-projection helpers and its scene-file section.
#include "controller/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "controller/devicerecord.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win/winhost.h"
#include "tests/common/software_device.h"

namespace vorerar {
namespace {

// A device record with a software Direct3D device on a headless window.
class WithDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The headless window has the same 800 x 600 size as the device and the camera view below, so
    // the pixel numbers in the tests hold for all three.
    window = zimHostCreateWindow(800, 600);
    record.window = window;
    // A failed creation ends the set-up here, and the test body, which uses the device without a
    // null check, does not run.
    ASSERT_EQ(
        vorerar::testing::CreateSoftwareDevice(window, 800, 600, &record.direct3D, &record.device),
        D3D_OK);
    record.camera.SetViewSize(800, 600);
  }
  void TearDown() override {
    // The device goes first because it was created on the window.
    vorerar::testing::ReleaseSoftwareDevice(record.direct3D, record.device);
    zimHostDestroyWindow(window);
  }
  HWND window = nullptr;
  zimShowDeviceRecord record;
};

TEST(Camera, SoftwareProjectionCentresTheTarget) {
  zimShowCamera cam;
  cam.SetViewSize(640, 480);
  POINT p = cam.SoftwareProject(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(p.x, 320);
  EXPECT_EQ(p.y, 240);
  // Looking down the up axis: internal x goes right, internal z goes up on
  // screen (y decreases); the fraction is cut off.
  cam.scale = 0.25;
  // The scale was written straight into the field, so the frame is recomputed before the next
  // projection.
  cam.RecomputeFrame();
  p = cam.SoftwareProject(D3DXVECTOR3(40.0f, 0.0f, 42.0f));
  // 320 + 40 x 0.25 = 330. The height works the other way: 240 - 42 x 0.25 = 229.5, cut to 229,
  // where rounding to nearest could give 230.
  EXPECT_EQ(p.x, 330);
  EXPECT_EQ(p.y, 229);
}

TEST(Camera, SoftwareUnprojectionInvertsTheProjection) {
  zimShowCamera cam;
  cam.SetViewSize(640, 480);
  cam.scale = 2.0;
  // Target and eye share x and z, so the view still looks straight down the up axis, only off the
  // origin.
  cam.target = D3DXVECTOR3(10.0f, 0.0f, -5.0f);
  cam.eye = D3DXVECTOR3(10.0f, 20000.0f, -5.0f);
  cam.RecomputeFrame();
  // A corner, the centre, a pixel on the right border and one inside. The comparison is exact, so
  // a fraction lost on the way back would show as a neighbouring pixel.
  const POINT pixels[] = {{0, 0}, {320, 240}, {639, 1}, {17, 400}};
  for (POINT px : pixels) {
    POINT back = cam.SoftwareProject(cam.SoftwareUnproject(px.x, px.y));
    EXPECT_EQ(back.x, px.x);
    EXPECT_EQ(back.y, px.y);
  }
}

TEST(Camera, ScreenShiftFollowsTheTargetAtTheLastScale) {
  zimShowCamera cam;
  // The shift is measured from lastTarget in pixels of lastScale, so both are set before the
  // target moves.
  cam.lastScale = 2.0;
  cam.lastTarget = cam.target;
  LONG x = 99, y = 99;
  EXPECT_EQ(cam.ScreenShift(x, y), 0);
  EXPECT_EQ(x, 99) << "an unmoved target leaves the outputs alone";
  cam.target = D3DXVECTOR3(10.0f, 7.0f, 4.0f);  // the up component does not count
  // The shift is 10 x 2 = 20 to the right and 4 x 2 = 8 upwards, which is -8 on screen. The return
  // value equals the y shift here, and 0 stands for no movement.
  EXPECT_EQ(cam.ScreenShift(x, y), -8);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, -8);
  cam.scale = 4.0;
  // The ratio is lastScale over scale: 2 / 4 = 0.5, then 2 / 2 = 1 once both agree.
  EXPECT_DOUBLE_EQ(cam.ScaleRatio(), 0.5);
  cam.scale = 2.0;
  EXPECT_DOUBLE_EQ(cam.ScaleRatio(), 1.0);
}

TEST(Camera, SectionRoundTripsEverySavedField) {
  zimShowCamera a;
  a.eye = D3DXVECTOR3(1, 2, 3);
  a.target = D3DXVECTOR3(4, 5, 6);
  a.up = D3DXVECTOR3(0, 0, 1);
  a.axisPoint = D3DXVECTOR3(7, 8, 9);
  a.nearDistance = -10;
  a.farDistance = 9000;
  a.spareValue = 12.5;
  a.scale = 0.75;
  a.farPerScale = 12000;
  a.spareValue2 = -3;
  a.projectionFlag = 8;
  a.viewMode = 2;
  a.SetViewSize(123, 45);
  unsigned char bytes[zimShowCamera::kSectionBytes];
  a.Store(bytes);
  zimShowCamera b;
  // Cleared first, so the 1 expected below can only come from Load.
  b.changedMark = 0;
  b.Load(bytes);
  EXPECT_EQ(b.eye.z, 3.0f);
  EXPECT_EQ(b.target.x, 4.0f);
  EXPECT_EQ(b.axisPoint.y, 8.0f);
  EXPECT_EQ(b.nearDistance, -10);
  EXPECT_EQ(b.farDistance, 9000);
  EXPECT_EQ(b.spareValue, 12.5);
  EXPECT_EQ(b.scale, 0.75);
  EXPECT_EQ(b.farPerScale, 12000.0);
  EXPECT_EQ(b.spareValue2, -3.0);
  EXPECT_EQ(b.projectionFlag, 8);
  EXPECT_EQ(b.viewMode, 2);
  EXPECT_EQ(b.width, 20000) << "the view size is not saved";
  EXPECT_EQ(b.changedMark, 1);
  // The inverse has to follow the loaded scale. The tolerance of 1e-12 is too tight for a value
  // that went through a float.
  EXPECT_NEAR(b.inverseScale, 1 / 0.75, 1e-12);
}

TEST(Camera, SectionWithValuesThatAreNotFiniteLoadsTheDefaultView) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    // Offsets count bytes in the stored section. A vector is three 4-byte floats, so the axis
    // point's z at 44 belongs to a vector that starts at 36.
    std::size_t offset;  // in the 92-byte section
    double value;
    bool asFloat;
  } cases[] = {
      {"eye x", 0, nan, true},         {"axis point z", 44, nan, true},
      {"spare value", 56, nan, false}, {"infinite scale", 64, inf, false},
      {"zero scale", 64, 0.0, false},
  };
  for (const Case& c : cases) {
    zimShowCamera a;
    // Scale 3 and view mode 4 tell the two outcomes apart: the scale must fall back to 1, while
    // the mode must arrive as stored.
    a.scale = 3.0;
    a.viewMode = 4;
    unsigned char bytes[zimShowCamera::kSectionBytes];
    a.Store(bytes);
    if (c.asFloat) {
      // Vector components take 4 bytes in the section. Writing the 8-byte double there would also
      // overwrite the component or field behind it.
      float f = static_cast<float>(c.value);
      std::memcpy(bytes + c.offset, &f, sizeof f);
    } else {
      std::memcpy(bytes + c.offset, &c.value, sizeof c.value);
    }
    zimShowCamera b;
    b.Load(bytes);
    // One bad value resets the view as a whole: a broken eye or spare value also costs the valid
    // scale of 3.
    EXPECT_EQ(b.scale, 1.0) << c.what;
    EXPECT_EQ(b.eye.y, 20000.0f) << c.what;
    EXPECT_EQ(b.up.z, 1.0f) << c.what;
    EXPECT_EQ(b.viewMode, 4) << c.what << ": the other fields keep what was read";
    EXPECT_TRUE(std::isfinite(b.inverseScale)) << c.what;
  }
}

TEST_F(WithDevice, ViewBuildKeepsTenUnitsAndShiftsDepthTowardsTheEye) {
  record.camera.scale = 100.0;  // 600 / 100 = 6 units: below 10
  BuildView(record);
  D3DMATRIX projection, view;
  ASSERT_EQ(record.device->GetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
  ASSERT_EQ(record.device->GetTransform(D3DTS_VIEW, &view), D3D_OK);
  // OrthoLH(800, 600) scaled by the projection scale 600 / 10 = 60.
  EXPECT_FLOAT_EQ(projection._11, 2.0f / 800 * 60);
  EXPECT_FLOAT_EQ(projection._22, 2.0f / 600 * 60);
  // The rest of the magnification, 10 x 100 / 600, is in the view matrix:
  // looking down from +y, the view's x axis is world x.
  EXPECT_FLOAT_EQ(view._11, 1000.0f / 600);
  D3DVIEWPORT9 vp{};
  record.device->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 800u);
  EXPECT_EQ(vp.Height, 600u);
  // At 100 pixels per unit, 1.2 pixels are 0.012 units.
  EXPECT_FLOAT_EQ(record.depthOffset._42, 1.2f / 100) << "1.2 pixels towards the eye";
}

TEST_F(WithDevice, DeviceAndSoftwareProjectionsAgree) {
  record.camera.scale = 0.5;
  BuildView(record);
  // Without the device path the loop would only compare the camera's projection with itself.
  ASSERT_TRUE(UsesDeviceProjection(record));
  const D3DXVECTOR3 points[] = {{0, 0, 0}, {100, 0, 40}, {-300, 5, -200}};
  for (const D3DXVECTOR3& p : points) {
    POINT d = ProjectPoint(record, p);
    POINT s = record.camera.SoftwareProject(p);
    // At scale 0.5 the point (100, 0, 40) lands near 400 + 50 = 450 and 300 - 20 = 280. One pixel
    // of difference is allowed, as the software path cuts the fraction.
    EXPECT_NEAR(d.x, s.x, 1);
    EXPECT_NEAR(d.y, s.y, 1);
  }
  record.camera.scale = 150.0;
  EXPECT_FALSE(UsesDeviceProjection(record)) << "large scales use the camera";
}

TEST_F(WithDevice, DeviceUnprojectionGoesBackToThePixel) {
  record.camera.scale = 0.5;
  BuildView(record);
  // The pixel is 300 left of and 100 above the centre, so at scale 0.5 the point lies near x =
  // -600, z = 200.
  D3DXVECTOR3 w = UnprojectPoint(record, 100, 200);
  POINT back = ProjectPoint(record, w);
  EXPECT_EQ(back.x, 100);
  EXPECT_EQ(back.y, 200);
}

TEST_F(WithDevice, AxisSitsAtTheOriginOrInTheLowerLeftCorner) {
  record.camera.scale = 0.5;
  BuildView(record);
  PlaceAxisPoint(record);
  POINT at = ProjectPoint(record, record.camera.axisPoint);
  EXPECT_EQ(at.x, 400);
  EXPECT_EQ(at.y, 300);

  // Move the origin to 20 pixels from the left border.
  record.camera.target = D3DXVECTOR3(760.0f, 0.0f, 0.0f);
  // The eye moves along with the target to keep looking straight down. The origin then projects to
  // 400 - 760 x 0.5 = 20.
  record.camera.eye = D3DXVECTOR3(760.0f, 20000.0f, 0.0f);
  BuildView(record);
  PlaceAxisPoint(record);
  at = ProjectPoint(record, record.camera.axisPoint);
  // Too close to the border, the axis leaves the origin for a spot 60 pixels from the left and 600
  // - 540 = 60 from the bottom.
  EXPECT_EQ(at.x, 60);
  EXPECT_EQ(at.y, 540);
}

}  // namespace
}  // namespace vorerar
