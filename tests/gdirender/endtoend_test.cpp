// The GDI renderer inside the whole drawing cycle: a controller on a
// headless window, data through the operations, pixels and picks back.
#include <cmath>

#include "host/entries.h"
#include "render/gdiguard.h"
#include "tests/gdirender/fixture.h"

namespace vorerar::gdirendertest {
namespace {

class GdiEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ops::zimShowClear();
    window = zimHostCreateWindow(200, 150);
    ASSERT_NE(ops::zimShowAppendController(window), nullptr);
    ops::zimShowOnSize(window, 200, 150);
    ASSERT_EQ(ops::zimShowGetCurRender(), 1);
  }
  void TearDown() override {
    ops::zimShowClear();
    zimHostDestroyWindow(window);
  }
  SettingsGuard settings;
  HWND window = nullptr;
};

TEST_F(GdiEndToEnd, PolylineOnTheWindowAndUnderThePick) {
  USHORT grey[3] = {9, 9, 9}, red[3] = {255, 0, 0};
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, grey, 0);  // pen 0 shows highlights only
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double pts[6] = {-2000, 400, 0, 2000, 400, 0};
  ULONG line = ops::zimShowCreatePolylines(17, pts, 2, 0);
  ops::zimShowAppendPolylines(line);
  LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ops::zimShowW2S(x0, y0, -2000, 400, 0);
  ops::zimShowW2S(x1, y1, 2000, 400, 0);
  ASSERT_EQ(y0, y1);
  ASSERT_LT(x0 + 20, x1);
  ops::zimShowPresent();
  ops::zimShowRendering(window);
  const int mid = x0 + 10;  // clear of the coordinate-axis indicator at the view centre
  EXPECT_EQ(WindowPixel(window, mid, y0), Px(255, 0, 0));
  EXPECT_EQ(WindowPixel(window, mid, y0 + 5), 0u);
  EXPECT_EQ(ops::zimShowPick(mid, y0 + 3), 17);
  EXPECT_EQ(ops::zimShowPick(mid, y0 + 20), -1);
  LONG* ids = nullptr;
  ASSERT_EQ(ops::zimShowPicks(ids, mid, y0), 1);
  EXPECT_EQ(ids[0], 17);

  ops::zimShowShowPolylines(line, 0);
  ops::zimShowPresent();
  ops::zimShowRendering(window);
  EXPECT_EQ(WindowPixel(window, mid, y0), 0u);
  EXPECT_EQ(ops::zimShowPick(mid, y0), -1);
}

// The world point (host order) that projects to the screen point (x, y),
// far outside the window too: the camera maps linearly, so it is found
// from the points under three pixels.
void WorldAt(double x, double y, double* world) {
  double o[3], ex[3], ey[3];
  ops::zimShowS2W(o[0], o[1], o[2], 100, 75);
  ops::zimShowS2W(ex[0], ex[1], ex[2], 101, 75);
  ops::zimShowS2W(ey[0], ey[1], ey[2], 100, 76);
  for (int i = 0; i < 3; ++i)
    world[i] = o[i] + (x - 100) * (ex[i] - o[i]) + (y - 75) * (ey[i] - o[i]);
}

TEST_F(GdiEndToEnd, ALineFromFarOutsideDrawsItsPartInsideTheWindow) {
  // A polyline from a point some 1.5e9 pixels to the left of the window
  // (where GDI takes no coordinates) into it and on: the segment crosses
  // the window along its own line, on the screen and in the pick image.
  USHORT grey[3] = {9, 9, 9}, red[3] = {255, 0, 0};
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, grey, 0);
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double pts[9];
  WorldAt(-1.5e9, 120 - 0.3 * 1.5e9, pts);
  WorldAt(170, 120, pts + 3);
  WorldAt(170, 10, pts + 6);
  ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(23, pts, 3, 0));
  LONG fx = 0, fy = 0, ax = 0, ay = 0;
  ops::zimShowW2S(fx, fy, pts[0], pts[1], pts[2]);
  ops::zimShowW2S(ax, ay, pts[3], pts[4], pts[5]);
  ASSERT_LT(fx, -kGdiCoordLimit);
  ASSERT_LT(fy, -kGdiCoordLimit);
  ASSERT_NEAR(ax, 170, 1);
  ops::zimShowPresent();
  ops::zimShowRendering(window);
  for (int x : {5, 30, 60, 130}) {
    SCOPED_TRACE(x);
    const double y =
        ay + (x - ax) * (static_cast<double>(fy) - ay) / (static_cast<double>(fx) - ax);
    const int row = static_cast<int>(std::lround(y));
    const bool onLine = WindowPixel(window, x, row) == Px(255, 0, 0) ||
                        WindowPixel(window, x, row - 1) == Px(255, 0, 0) ||
                        WindowPixel(window, x, row + 1) == Px(255, 0, 0);
    EXPECT_TRUE(onLine) << "row " << row;
    EXPECT_EQ(WindowPixel(window, x, row + 6), 0u);
    EXPECT_EQ(WindowPixel(window, x, row - 6), 0u);
    EXPECT_EQ(ops::zimShowPick(x, row), 23);
  }
  // And on the far side of the turn, inside the window.
  EXPECT_EQ(WindowPixel(window, 170, 40), Px(255, 0, 0));
}

TEST_F(GdiEndToEnd, PrintingDrawsTheSceneOnThePrinterPage) {
  USHORT grey[3] = {9, 9, 9}, red[3] = {255, 0, 0};
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, grey, 0);
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double pts[6] = {-2000, 400, 0, 2000, 400, 0};
  ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(17, pts, 2, 0));
  LONG x0 = 0, y0 = 0;
  ops::zimShowW2S(x0, y0, -2000, 400, 0);
  HDC page = zimHostCreatePrinterDC(300, 200);
  ASSERT_NE(page, nullptr);
  ops::zimShowSetPrintInfo(page, window, 0, 1);  // screen pens print black
  ops::zimShowSetPrintArea(CRect(-20, 0, 200, -30), CRect(0, 0, 200, 150));
  ops::zimShowSetPrintViewScale(0.025);
  ops::zimShowSetRender(2);
  EXPECT_EQ(ops::zimShowGetCurRender(), 2);
  // Shifted by the print offset, about 20 to the right and 30 down (the
  // print area was mapped through the world and back).
  const CRect& area = Settings().printArea[0];
  EXPECT_NEAR(area.left, -20, 1);
  EXPECT_NEAR(area.bottom, -30, 1);
  const int px = x0 + 10 - area.left, py = y0 - area.bottom;
  EXPECT_EQ(PagePixel(page, px, py), 0u);
  EXPECT_EQ(PagePixel(page, px, py + 4), 0xFFFFFFu);
  EXPECT_EQ(PagePixel(page, x0 + 10, y0), 0xFFFFFFu);
  ops::zimShowSetRender(1);
  ops::zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
  zimHostDeletePrinterDC(page);
}

TEST_F(GdiEndToEnd, PrintingALineFromFarOutsidePrintsItsPartOnThePage) {
  USHORT grey[3] = {9, 9, 9}, red[3] = {255, 0, 0};
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, grey, 0);
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double pts[9];
  WorldAt(1.5e9, 120 + 0.3 * 1.5e9, pts);
  WorldAt(30, 120, pts + 3);
  WorldAt(30, 10, pts + 6);
  ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(5, pts, 3, 0));
  LONG fx = 0, fy = 0, ax = 0, ay = 0;
  ops::zimShowW2S(fx, fy, pts[0], pts[1], pts[2]);
  ops::zimShowW2S(ax, ay, pts[3], pts[4], pts[5]);
  ASSERT_GT(fx, kGdiCoordLimit);
  HDC page = zimHostCreatePrinterDC(300, 200);
  ASSERT_NE(page, nullptr);
  ops::zimShowSetPrintInfo(page, window, 0, 1);  // screen pens print black
  ops::zimShowSetPrintArea(CRect(0, 0, 200, 0), CRect(0, 0, 200, 150));
  ops::zimShowSetPrintViewScale(0.025);
  ops::zimShowSetRender(2);
  const CRect& area = Settings().printArea[0];
  for (int x : {60, 120, 190}) {
    SCOPED_TRACE(x);
    const double y =
        ay + (x - ax) * (static_cast<double>(fy) - ay) / (static_cast<double>(fx) - ax);
    const int px = x - area.left, py = static_cast<int>(std::lround(y)) - area.bottom;
    const bool onLine = PagePixel(page, px, py) == 0u || PagePixel(page, px, py - 1) == 0u ||
                        PagePixel(page, px, py + 1) == 0u;
    EXPECT_TRUE(onLine) << "page row " << py;
    EXPECT_EQ(PagePixel(page, px, py + 6), 0xFFFFFFu);
  }
  ops::zimShowSetRender(1);
  ops::zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
  zimHostDeletePrinterDC(page);
}

}  // namespace
}  // namespace vorerar::gdirendertest
