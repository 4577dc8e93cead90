// The GDI renderer inside the whole drawing cycle: a controller on a
// headless window, data through the operations, pixels and picks back.
#include "host/entries.h"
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

}  // namespace
}  // namespace vorerar::gdirendertest
