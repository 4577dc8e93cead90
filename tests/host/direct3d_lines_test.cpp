// Polylines on the Direct3D path that reach far outside the window: the
// part inside is drawn and picked, and nothing overflows on the way.
#include <gtest/gtest.h>

#include <cstdint>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"

namespace {

constexpr LONG kLineId = 7;

class Direct3DLines : public vorerar::testing::HostWindowTest<> {
 protected:
  void SetUp() override { OpenWindow(35, 215, vorerar::testing::HostView::kNothing); }
  // Red pixels in row y from x0 to the right edge.
  int RedFrom(LONG x0, LONG y) const {
    int w = 0, h = 0, pitch = 0, n = 0;
    const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
    if (y < 0 || y >= h) return 0;
    for (LONG x = x0 < 0 ? 0 : x0; x < w; ++x)
      n += (px[y * (pitch / 4) + x] & 0xFFFFFF) == 0xFF0000;
    return n;
  }
};

TEST_F(Direct3DLines, ANearlyLevelLineToFarAwayIsDrawnWhereItIsVisible) {
  // Seen on screen the line climbs about a millionth of a pixel per pixel.
  USHORT highlight[3] = {255, 255, 0}, red[3] = {255, 0, 0};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, highlight, 0);
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double line[] = {-19.5, -142.9, -165.6, 1e12, -38.3, 8.9};
  zimShowAppendPolylines(zimShowCreatePolylines(kLineId, line, 2, 0));
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_DIRECT3D);
  zimShowReSetup();
  zimShowRendering(window);
  LONG x = 0, y = 0;
  zimShowW2S(x, y, line[0], line[1], line[2]);
  ASSERT_GE(x, 0);
  ASSERT_LT(x, 35);
  // From its start to the right edge of the window, within a pixel.
  EXPECT_GE(RedFrom(x - 1, y) + RedFrom(x - 1, y - 1) + RedFrom(x - 1, y + 1), 35 - x - 1);
  EXPECT_EQ(zimShowPick(34, y), kLineId);
}

// The pick image is the one of the last refresh, however many refreshes
// came without a pick, and also after the renderer's buffers it was drawn
// from are released.
TEST_F(Direct3DLines, APickReadsTheLastRefresh) {
  vorerar::testing::SetPlanView(window, 35, 215);
  USHORT highlight[3] = {255, 255, 0}, red[3] = {255, 0, 0};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, highlight, 0);
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double line[] = {-100, 10, 0, 100, 10, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(kLineId, line, 2, 0));
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_DIRECT3D);
  zimShowReSetup();
  zimShowRendering(window);
  LONG x = 0, y = 0;
  zimShowW2S(x, y, 0, 10, 0);
  ASSERT_GT(y, 1);
  ASSERT_LT(y, 213);
  // The row the line's pixels landed on (devices round a level line's row
  // either way).
  LONG row = -1;
  for (LONG r : {y, y - 1, y + 1}) {
    if (zimShowPick(17, r) == kLineId) row = r;
  }
  ASSERT_NE(row, -1) << "the line is not under the pick at row " << y;
  EXPECT_EQ(zimShowPick(17, row + 20), -1);
  for (int i = 0; i < 3; ++i) zimShowRefreshScreen();
  zimShowClearBufofRender();
  EXPECT_EQ(zimShowPick(17, row), kLineId);
  EXPECT_EQ(zimShowPick(17, row + 20), -1);
}

}  // namespace
