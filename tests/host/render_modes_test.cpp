// A polyline through the host's pointers on both screen renderers: where it
// appears, what picking finds, what hiding its pen does, and a lost device.
#include <gtest/gtest.h>

#include "ZimGlobals.h"
#ifndef _WIN32
#include "platform/d3d9/d3d9faults.h"  // the software device's fault hooks
#endif
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"

namespace {

// The world's origin falls on pixel (100, 75) at one pixel per unit, and world y runs up while
// rows run down. The expected pixels below rest on this.
constexpr int kW = 200, kH = 150;
constexpr LONG kLineId = 41;
constexpr ULONG kNone = 0xFFFFFFFFu;

// Each test runs once per screen renderer and starts from a frame already drawn: one red line at y
// = 20, from x = -60 to 60.
class RenderModes : public vorerar::testing::HostWindowTest<::testing::TestWithParam<USHORT>> {
 protected:
  void SetUp() override {
    // A fatal failure inside OpenWindow only leaves that function; this wrapper makes SetUp stop
    // too.
    ASSERT_NO_FATAL_FAILURE(OpenWindow(kW, kH));
    USHORT highlight[3] = {255, 255, 0}, red[3] = {255, 0, 0};
    zimShowCreatePen(nullptr, 0, 1.0f, 100, highlight, 0);
    // The line appended next is drawn with this pen, whose pure red is what the pixel checks look
    // for. Its id is kept for hiding and reselecting it.
    pen = zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
    double line[] = {-60, 20, 0, 60, 20, 0};
    zimShowAppendPolylines(zimShowCreatePolylines(kLineId, line, 2, 0));
    zimShowSetRender(GetParam());
    ASSERT_EQ(zimShowGetCurRender(), GetParam());
    zimShowPresent();
    zimShowRendering(window);
  }
  void TearDown() override {
    HostWindowTest::TearDown();
#ifndef _WIN32
    // A device loss armed by one test must not reach the next.
    D3D9FaultsClear();
#endif
  }
  // Whether the pen's red lies within a pixel of (x, y) on the window.
  bool RedNear(LONG x, LONG y) const {
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        int xx = x + dx, yy = y + dy;
        // Neighbours outside the window are skipped before the buffer is indexed. The pitch is in
        // bytes, hence the division by 4, and the mask ignores the top byte of the pixel.
        if (xx >= 0 && yy >= 0 && xx < w && yy < h &&
            (px[yy * (pitch / 4) + xx] & 0xFFFFFF) == 0xFF0000) {
          return true;
        }
      }
    }
    return false;
  }
  ULONG pen = 0;
};

TEST_P(RenderModes, PolylineIsDrawnWhereItProjectsAndPicked) {
  LONG x = 0, y = 0;
  // World (30, 20) gives column 100 + 30 = 130 and row 75 - 20 = 55.
  zimShowW2S(x, y, 30, 20, 0);
  EXPECT_EQ(x, kW / 2 + 30);
  EXPECT_EQ(y, kH / 2 - 20);
  EXPECT_TRUE(RedNear(x, y));
  EXPECT_FALSE(RedNear(x, y + 10));
  EXPECT_EQ(zimShowPick(x, y), kLineId);
  EXPECT_EQ(zimShowPick(x, y + 3), kLineId) << "a pick searches around the point";
  // Three rows off still hits the line, but row 85 is 30 away and gives -1, the answer for nothing
  // found.
  EXPECT_EQ(zimShowPick(x, y + 30), -1);
}

// Lines at whole world coordinates land on the pixel zimShowW2S names, on
// both renderers alike: a projection a rounding error below a whole pixel
// is that pixel, not the one before it.
TEST_P(RenderModes, LinesLandOnThePixelsW2SNames) {
  for (double x : {-70.0, 13.0, 60.0, 97.0}) {
    double line[] = {x, -50, 0, x, 50, 0};
    zimShowAppendPolylines(zimShowCreatePolylines(kLineId + 1, line, 2, 0));
  }
  for (double y : {-40.0, -7.0, 33.0}) {
    double line[] = {-90, y, 0, 90, y, 0};
    zimShowAppendPolylines(zimShowCreatePolylines(kLineId + 2, line, 2, 0));
  }
  zimShowPresent();
  zimShowRendering(window);
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
  // Unlike RedNear this tests one exact pixel and has no bounds check. The probes stay inside the
  // window: columns 29 to 198 and rows 41 to 116.
  auto red = [&](LONG col, LONG row) {
    return (px[row * (pitch / 4) + col] & 0xFFFFFF) == 0xFF0000;
  };
  for (double x : {-70.0, 13.0, 60.0, 97.0}) {
    LONG col = 0, row = 0;
    // y = 25 is row 50, clear of the horizontal lines at rows 42, 55, 82 and 115, so a red
    // neighbour can only mean a misplaced or thick vertical line.
    zimShowW2S(col, row, x, 25, 0);
    EXPECT_TRUE(red(col, row)) << "x = " << x << " at column " << col;
    EXPECT_FALSE(red(col - 1, row)) << "x = " << x;
    EXPECT_FALSE(red(col + 1, row)) << "x = " << x;
  }
  for (double y : {-40.0, -7.0, 33.0}) {
    LONG col = 0, row = 0;
    // x = 45 is column 145, between the vertical lines at columns 113 and 160.
    zimShowW2S(col, row, 45, y, 0);
    EXPECT_TRUE(red(col, row)) << "y = " << y << " at row " << row;
    EXPECT_FALSE(red(col, row - 1)) << "y = " << y;
    EXPECT_FALSE(red(col, row + 1)) << "y = " << y;
  }
}

TEST_P(RenderModes, HidingThePenRemovesItFromPictureAndPicks) {
  zimShowShowDir(0, kNone, pen, kNone, 0);
  zimShowPresent();
  zimShowRendering(window);
  LONG x = 0, y = 0;
  zimShowW2S(x, y, 0, 20, 0);
  EXPECT_FALSE(RedNear(x, y));
  EXPECT_EQ(zimShowPick(x, y), -1);
  // Showing the pen again, without appending anything, must bring the line back: hiding keeps the
  // data.
  zimShowShowDir(0, kNone, pen, kNone, 1);
  zimShowPresent();
  zimShowRendering(window);
  EXPECT_TRUE(RedNear(x, y));
}

#ifndef _WIN32
TEST_P(RenderModes, LostDeviceComesBackWithTheData) {
  // The loss strikes during the next frame. Two more frames follow and only the last is checked,
  // so recovery may take one of them.
  D3D9FaultLoseDeviceAtNextPresent(true);
  zimShowRendering(window);
  D3D9FaultLoseDeviceAtNextPresent(false);
  zimShowRendering(window);
  zimShowRendering(window);
  LONG x = 0, y = 0;
  zimShowW2S(x, y, -30, 20, 0);
  EXPECT_TRUE(RedNear(x, y));
  EXPECT_EQ(zimShowPick(x, y), kLineId);
}
#endif  // !_WIN32

TEST_P(RenderModes, ClearingTheDataKeepsThePensDrawing) {
  // Points fill screen buffers that the renderers keep themselves.
  USHORT green[3] = {0, 200, 0};
  zimShowCreatePointShape(green, 0, 500, 0);
  // Forty points from x = -50 to 28 at y = -30, drawn once so that the buffers are in use when the
  // data is cleared.
  for (int i = 0; i < 40; ++i) {
    double p[3] = {-50.0 + 2 * i, -30, 0};
    zimShowAppendPoint(zimShowCreatePoint(p, 100 + i), 1);
  }
  zimShowPresent();
  zimShowRendering(window);
  zimShowClearBufofData();
  // New data right away, before anything is drawn again.
  zimShowAppendPen(pen);
  // The new line at y = -20 lies on row 95, well away from the old one on row 55, so neither check
  // can mistake one for the other.
  double again[] = {-60, -20, 0, 60, -20, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(kLineId + 1, again, 2, 0));
  zimShowPresent();
  zimShowRendering(window);
  LONG x = 0, y = 0;
  zimShowW2S(x, y, 0, 20, 0);
  EXPECT_FALSE(RedNear(x, y)) << "the old polyline is gone";
  EXPECT_EQ(zimShowPick(x, y), -1);
  zimShowW2S(x, y, 0, -20, 0);
  EXPECT_TRUE(RedNear(x, y)) << "the kept pen draws the new polyline";
  EXPECT_EQ(zimShowPick(x, y), kLineId + 1);
}

INSTANTIATE_TEST_SUITE_P(GdiAndDirect3D, RenderModes,
                         ::testing::Values(ZIM_RENDER_GDI, ZIM_RENDER_DIRECT3D),
                         [](const ::testing::TestParamInfo<USHORT>& info) {
                           return info.param == ZIM_RENDER_GDI ? std::string("Gdi")
                                                               : std::string("Direct3D");
                         });

}  // namespace
