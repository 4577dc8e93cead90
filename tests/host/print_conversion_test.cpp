// Pixels and world points while printing, whatever order the host sets the
// page, the print scale and the switch to printing in, and for scales a
// camera cannot take: every pixel keeps a world point that leads back to it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "ZimGlobals.h"
#include "platform/gdi/gdihost.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"

namespace {

constexpr int kW = 256, kH = 192;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
const LONG kPixels[][2] = {{0, 0}, {10, 10}, {128, 96}, {255, 191}, {200, 37}};

// Every pixel converts to the point of the plan view at `scale` (the world's
// origin in the middle of the window) and back to itself.
void ExpectPlanConversions(double scale, const char* where) {
  for (const auto& p : kPixels) {
    double x = kNaN, y = kNaN, z = kNaN;
    zimShowS2W(x, y, z, p[0], p[1]);
    EXPECT_NEAR(x, (p[0] - kW / 2) / scale, 1e-3) << where << ", pixel " << p[0] << "," << p[1];
    EXPECT_NEAR(y, (kH / 2 - p[1]) / scale, 1e-3) << where << ", pixel " << p[0] << "," << p[1];
    EXPECT_TRUE(std::isfinite(z)) << where;
    LONG px = -1, py = -1;
    zimShowW2S(px, py, x, y, z);
    EXPECT_EQ(px, p[0]) << where;
    EXPECT_EQ(py, p[1]) << where;
  }
}

enum class PrintScale { kNone, kBeforeSwitch, kAfterSwitch };

struct PrintCase {
  const char* name;
  bool pageFirst;  // the page handed over before the switch to printing
  int pageSize;    // the page's width and height, in window sizes
  PrintScale when;
  double printScale;
  double pageScale;  // the scale the page is converted at
};
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

const PrintCase kPrintCases[] = {
    // The order of a host that switches first and hands the page over next.
    {"NoPrintScalePageAfterTheSwitch", false, 1, PrintScale::kNone, 0, 1},
    {"NoPrintScalePageFirst", true, 1, PrintScale::kNone, 0, 1},
    {"ZeroSizedPage", true, 0, PrintScale::kNone, 0, 1},
    {"ScaleBeforeTheSwitch", true, 2, PrintScale::kBeforeSwitch, 2, 2},
    {"ScaleAfterTheSwitch", false, 2, PrintScale::kAfterSwitch, 2, 2},
    // Scales without an inverse or not finite are refused.
    {"ZeroScaleBeforeTheSwitch", true, 1, PrintScale::kBeforeSwitch, 0, 1},
    {"ZeroScaleAfterTheSwitch", true, 1, PrintScale::kAfterSwitch, 0, 1},
    {"NaNScale", true, 1, PrintScale::kAfterSwitch, kNaN, 1},
    {"InfiniteScale", false, 1, PrintScale::kBeforeSwitch, kInfinity, 1},
};

class PrintConversions
    : public vorerar::testing::HostWindowTest<::testing::TestWithParam<PrintCase>> {
 protected:
  void SetUp() override { OpenWindow(kW, kH); }
  void TearDown() override {
    zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
    zimHostDeletePrinterDC(page);
    HostWindowTest::TearDown();
  }
  void HandOverPage(int size) {
    page = zimHostCreatePrinterDC(size * kW, size * kH);
    zimShowSetPrintInfo(page, window, 0, 0);
    zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, size * kW, size * kH));
  }
  HDC page = nullptr;
};

TEST_P(PrintConversions, EveryPixelHasAWorldPointOnThePageAndBackOnTheScreen) {
  const PrintCase& c = GetParam();
  if (c.pageFirst) HandOverPage(c.pageSize);
  // The print scale answers with the window's scale, the one in force.
  if (c.when == PrintScale::kBeforeSwitch) {
    EXPECT_EQ(zimShowSetPrintViewScale(c.printScale), 1.0);
  }
  zimShowSetRender(ZIM_RENDER_PRINT);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_PRINT);
  if (!c.pageFirst) HandOverPage(c.pageSize);
  if (c.when == PrintScale::kAfterSwitch) {
    EXPECT_EQ(zimShowSetPrintViewScale(c.printScale), 1.0);
  }
  zimShowPresent();
  zimShowRendering(window);
  ExpectPlanConversions(c.pageScale, "on the page");

  zimShowSetRender(ZIM_RENDER_GDI);
  ExpectPlanConversions(1.0, "back on the screen");
}

INSTANTIATE_TEST_SUITE_P(Pages, PrintConversions, ::testing::ValuesIn(kPrintCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A camera written with a scale it cannot take keeps its scale (and takes
// the rest), on the screen and on the page.
using CameraScale = vorerar::testing::HostWindowTest<>;

TEST_F(CameraScale, AScaleWithoutAnInverseKeepsTheOneInForce) {
  OpenWindow(kW, kH);
  for (USHORT mode : {ZIM_RENDER_GDI, ZIM_RENDER_PRINT}) {
    zimShowSetRender(mode);
    ASSERT_EQ(zimShowGetCurRender(), mode);
    for (double scale : {0.0, -0.0, kNaN, kInfinity, -kInfinity}) {
      double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
      zimShowSetCameraData(eye, target, up, 0, 30000, kW, kH, scale, 0);
      zimShowRefreshCamera(0);
      double e[3], t[3], u[3], a[3], s = 0;
      LONG n = 0, f = 0, w = 0, h = 0;
      USHORT code = 0;
      zimShowGetCameraData(e, t, u, a, n, f, w, h, s, code);
      EXPECT_EQ(s, 1.0) << "scale " << scale << ", mode " << mode;
      EXPECT_EQ(f, 30000) << "the rest of the camera is taken";
      ExpectPlanConversions(1.0, mode == ZIM_RENDER_PRINT ? "on the page" : "on the screen");
    }
  }
  zimShowSetRender(ZIM_RENDER_GDI);
}

}  // namespace
