// The GDI renderer after the operations that empty every renderer's buffers
// (ClearBufOfRender): pick mode 1, zimShowClearBufofRender, a state change, a
// render-mode switch, zimShowPresent, and releasing and recovering the focus.
// Afterwards the window still shows the scene, the ids come back with the
// next pick pass, and later changes reach the window.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"

namespace {

constexpr int kW = 160, kH = 120;
constexpr LONG kLine = 11, kPoint = 22;
// World places: the polyline runs along y = 20, the point sits at (-40, -30).
constexpr double kLineWorldY = 20, kPointWorldX = -40, kPointWorldY = -30;

struct ClearCase {
  std::string name;
  std::function<void(HWND)> clear;
  // zimShowClearBufofRender leaves the renderer's data to the next setup.
  bool setsUp = true;
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

// One world unit per pixel, the origin in the middle of the window.
class GdiBuffers : public vorerar::testing::HostWindowTest<::testing::TestWithParam<ClearCase>> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(kW, kH));
    ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_GDI);
    USHORT yellow[3] = {255, 255, 0}, red[3] = {255, 0, 0}, green[3] = {0, 255, 0};
    zimShowCreatePen(nullptr, 0, 1.0f, 100, yellow, 0);
    zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
    Line(kLine, kLineWorldY);
    zimShowCreatePointShape(green, 0, 500, 0);
    double p[3] = {kPointWorldX, kPointWorldY, 0};
    zimShowAppendPoint(zimShowCreatePoint(p, kPoint), 1);
    LONG x = 0, y = 0;
    zimShowW2S(x, y, 0, kLineWorldY, 0);
    lineX = x - 10;  // beside the axis indicator at the origin
    lineY = y;
    zimShowW2S(x, y, kPointWorldX, kPointWorldY, 0);
    pointX = x;
    pointY = y;
    zimShowW2S(x, y, 0, -kLineWorldY, 0);
    lowerY = y;
    zimShowPresent();
    zimShowRendering(window);
    ASSERT_TRUE(Shows(lineX, lineY, 0xFF0000u));
    ASSERT_EQ(zimShowPick(lineX, lineY), kLine);
    ASSERT_EQ(zimShowPick(pointX, pointY), kPoint);
  }
  // A horizontal polyline at world height y, across the middle of the window.
  static void Line(LONG id, double y) {
    double p[] = {-50, y, 0, 50, y, 0};
    zimShowAppendPolylines(zimShowCreatePolylines(id, p, 2, 0));
  }
  // Whether colour c lies within a pixel of (x, y) on the window (the
  // renderer rounds projected points its own way).
  bool Shows(int x, int y, std::uint32_t c) const {
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        int xx = x + dx, yy = y + dy;
        if (xx >= 0 && yy >= 0 && xx < w && yy < h && (px[yy * (pitch / 4) + xx] & 0xFFFFFF) == c) {
          return true;
        }
      }
    }
    return false;
  }
  // The window pixels of the polyline, the point and a second polyline at
  // y = -20.
  int lineX = 0, lineY = 0, pointX = 0, pointY = 0, lowerY = 0;
};

TEST_P(GdiBuffers, TheWindowKeepsItsSceneAndPickingComesBack) {
  GetParam().clear(window);
  zimShowRendering(window);
  EXPECT_TRUE(Shows(lineX, lineY, 0xFF0000u)) << "the window still shows the scene";
  EXPECT_TRUE(Shows(pointX, pointY, 0x00FF00u));
  if (!GetParam().setsUp) {
    // The polylines keep their own screen points: a pick pass finds them
    // before the next setup, the points only after it.
    zimShowUpdatePickSurface(0);
    EXPECT_EQ(zimShowPick(lineX, lineY), kLine);
    zimShowPresent();
  }
  zimShowUpdatePickSurface(0);
  EXPECT_EQ(zimShowPick(lineX, lineY), kLine);
  EXPECT_EQ(zimShowPick(pointX, pointY), kPoint);
  zimShowRendering(window);
  EXPECT_TRUE(Shows(lineX, lineY, 0xFF0000u));
}

TEST_P(GdiBuffers, LaterChangesReachTheWindow) {
  GetParam().clear(window);
  Line(kLine + 1, -kLineWorldY);
  zimShowPresent();
  zimShowRendering(window);
  EXPECT_TRUE(Shows(lineX, lowerY, 0xFF0000u));
  EXPECT_TRUE(Shows(lineX, lineY, 0xFF0000u));
  zimShowUpdatePickSurface(0);  // pick mode 1 stays until the host ends it
  EXPECT_EQ(zimShowPick(lineX, lowerY), kLine + 1);
  EXPECT_EQ(zimShowPick(pointX, pointY), kPoint);
}

INSTANTIATE_TEST_SUITE_P(
    Callers, GdiBuffers,
    ::testing::Values(ClearCase{"pickMode1", [](HWND) { zimShowUpdatePickSurface(1); }},
                      ClearCase{"clearBufofRender", [](HWND) { zimShowClearBufofRender(); }, false},
                      ClearCase{"stateChange", [](HWND) { zimShowSetState(1); }},
                      ClearCase{"renderModeSwitch",
                                [](HWND) {
                                  zimShowSetRender(ZIM_RENDER_DIRECT3D);
                                  zimShowSetRender(ZIM_RENDER_GDI);
                                }},
                      ClearCase{"present", [](HWND) { zimShowPresent(); }},
                      // A recovered focus keeps the view; a host may set it
                      // again all the same.
                      ClearCase{"focus",
                                [](HWND window) {
                                  zimShowKillCurrentControllerFocus();
                                  zimShowRecoverCurrentControllerFocus();
                                  vorerar::testing::SetPlanView(window, kW, kH);
                                }}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return info.param.name; });

// Pick mode 1 puts only mesh ids into the pick image; the GDI renderer draws
// no shaded meshes, so nothing else is picked until mode 0.
using GdiPickMode = vorerar::testing::HostWindowTest<>;

TEST_F(GdiPickMode, ModeOneLeavesPolylinesAndPointsOut) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow(kW, kH));
  USHORT red[3] = {255, 0, 0};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double p[] = {-50, 20, 0, 50, 20, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(kLine, p, 2, 0));
  zimShowPresent();
  LONG x = 0, y = 0;
  zimShowW2S(x, y, 30, 20, 0);
  ASSERT_EQ(zimShowPick(x, y), kLine);
  zimShowUpdatePickSurface(1);
  EXPECT_EQ(zimShowPick(x, y), -1);
  zimShowUpdatePickSurface(0);
  EXPECT_EQ(zimShowPick(x, y), kLine);
}

}  // namespace
