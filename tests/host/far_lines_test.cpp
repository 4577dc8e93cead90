// A polyline from some 1.5e9 pixels outside the view into it, on the GDI
// window and on the printed page: GDI takes no such coordinates (Windows
// documents +-2^27), yet the segment crosses the view along its own line,
// and on the window it picks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "ZimGlobals.h"
#include "platform/gdi/gdihost.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"

namespace {

constexpr int kW = 200, kH = 150;
constexpr LONG kId = 23;
constexpr std::uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF;
// The far end, in pixels from the window's top left corner: left of the
// window and above it, the segment into (170, 120) rising 0.3 a pixel.
constexpr double kFarX = -1.5e9, kFarY = 120 - 0.3 * 1.5e9;

std::uint32_t PixelOf(const std::uint32_t* px, int width, int height, int pitch, int x, int y) {
  if (px == nullptr || x < 0 || y < 0 || x >= width || y >= height) return 0xDEADBEEFu;
  return px[y * (pitch / 4) + x] & 0xFFFFFFu;
}

// The pen's width in hundredths of a pixel: a cosmetic pen and a wide
// geometric one.
class FarLines : public vorerar::testing::HostWindowTest<::testing::TestWithParam<SHORT>> {
 protected:
  void SetUp() override {
    OpenWindow(kW, kH);
    ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_GDI);
    USHORT grey[3] = {9, 9, 9}, red[3] = {255, 0, 0};
    zimShowCreatePen(nullptr, 0, 1.0f, 100, grey, 0);  // pen 0 shows highlights only
    zimShowCreatePen(nullptr, 0, 1.0f, GetParam(), red, 0);
    // Three points, so that the container leaves the clipping to the
    // renderer: far away, (170, 120) and (170, 10) on the window.
    double pts[9] = {kFarX - kW / 2.0, kH / 2.0 - kFarY, 0, 170 - kW / 2.0, kH / 2.0 - 120, 0,
                     170 - kW / 2.0,   kH / 2.0 - 10,    0};
    zimShowAppendPolylines(zimShowCreatePolylines(kId, pts, 3, 0));
    zimShowW2S(farX, farY, pts[0], pts[1], pts[2]);
    zimShowW2S(nearX, nearY, pts[3], pts[4], pts[5]);
  }
  void TearDown() override {
    zimShowSetRender(ZIM_RENDER_GDI);
    zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
    if (page != nullptr) zimHostDeletePrinterDC(page);
    HostWindowTest::TearDown();
  }
  // The row of the segment at column x.
  int RowAt(int x) const {
    const double y = nearY + (x - nearX) * (static_cast<double>(farY) - nearY) /
                                 (static_cast<double>(farX) - nearX);
    return static_cast<int>(std::lround(y));
  }
  std::uint32_t WindowPixel(int x, int y) const {
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
    return PixelOf(px, w, h, pitch, x, y);
  }
  std::uint32_t PagePixel(int x, int y) const {
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* px = zimHostPrinterPixels(page, &w, &h, &pitch);
    return PixelOf(px, w, h, pitch, x, y);
  }

  HDC page = nullptr;
  LONG farX = 0, farY = 0, nearX = 0, nearY = 0;
};

TEST_P(FarLines, TheWindowShowsAndPicksThePartInside) {
  ASSERT_LT(farX, -(LONG{1} << 27));
  ASSERT_LT(farY, -(LONG{1} << 27));
  ASSERT_NEAR(nearX, 170, 1);
  zimShowPresent();
  zimShowRendering(window);
  for (int x : {5, 30, 60, 130}) {
    SCOPED_TRACE(x);
    const int row = RowAt(x);
    const bool onLine = WindowPixel(x, row) == kRed || WindowPixel(x, row - 1) == kRed ||
                        WindowPixel(x, row + 1) == kRed;
    EXPECT_TRUE(onLine) << "row " << row;
    EXPECT_EQ(WindowPixel(x, row + 6), 0u);
    EXPECT_EQ(WindowPixel(x, row - 6), 0u);
    EXPECT_EQ(zimShowPick(x, row), kId);
  }
  // And the segment after the turn.
  EXPECT_EQ(WindowPixel(170, 40), kRed);
}

TEST_P(FarLines, ThePagePrintsThePartInside) {
  page = zimHostCreatePrinterDC(kW, kH);
  ASSERT_NE(page, nullptr);
  zimShowSetPrintInfo(page, window, 0, 0);
  zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, kW, kH));
  zimShowSetPrintViewScale(1.0);
  zimShowSetRender(ZIM_RENDER_PRINT);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_PRINT);
  for (int x : {5, 60, 130}) {
    SCOPED_TRACE(x);
    const int row = RowAt(x);
    const bool onLine =
        PagePixel(x, row) == kRed || PagePixel(x, row - 1) == kRed || PagePixel(x, row + 1) == kRed;
    EXPECT_TRUE(onLine) << "row " << row;
    EXPECT_EQ(PagePixel(x, row + 6), kWhite);
  }
  EXPECT_EQ(PagePixel(170, 40), kRed);
}

TEST_P(FarLines, ACircleOfRadius1e9ShowsItsArcThroughTheWindow) {
  // Its centre 10^9 pixels above (100, 60), the lowest point: inside the
  // window the circle runs along row 60. (Wine's GDI fails on such arcs,
  // and crashes on some far smaller ones.)
  zimShowClearBufofData();
  const double through[3] = {100 - kW / 2.0, kH / 2.0 - 60, 0};
  double pts[9] = {through[0], through[1] + 1e9, 0,          through[0], through[1],
                   0,          through[0],       through[1], 0};
  zimShowAppendPolylines(zimShowCreatePolylines(kId, pts, 3, 1));
  zimShowPresent();
  zimShowRendering(window);
  for (int x : {3, 40, 80}) {
    SCOPED_TRACE(x);
    bool onArc = false;
    for (int y = 57; y <= 63; ++y) onArc = onArc || WindowPixel(x, y) == kRed;
    EXPECT_TRUE(onArc);
    EXPECT_EQ(WindowPixel(x, 50), 0u);
    EXPECT_EQ(WindowPixel(x, 70), 0u);
  }
  EXPECT_EQ(zimShowPick(40, 60), kId);
}

INSTANTIATE_TEST_SUITE_P(Pens, FarLines, ::testing::Values(SHORT{100}, SHORT{500}),
                         [](const auto& info) {
                           return "width" + std::to_string(info.param / 100);
                         });

}  // namespace
