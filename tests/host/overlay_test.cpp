// Temporary and short-life overlays through the host's pointers, on real
// windows of the Direct3D, GDI and print renderers: where they appear, what
// they leave behind, that nothing picks or counts them, how the short-life
// set moves, and that they survive render-mode and controller changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/gdi/gdihost.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/winhost.h"
#include "tests/common/heap_in_use.h"
#include "tests/common/host_window.h"

namespace {

constexpr int kW = 200, kH = 150;
constexpr LONG kSceneLine = 41;
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kCyan = 0x00FFFF, kMagenta = 0xFF00FF;

struct Mode {
  const char* name;
  USHORT render;  // zimShowSetRender
  bool cached;    // paints restore a saved frame (and so draw temporary data)
  bool picks;     // the renderer has a pick image
  USHORT state;   // zimShowSetState: 1 shaded meshes
};
void PrintTo(const Mode& m, std::ostream* os) { *os << m.name; }

const Mode kModes[] = {
    {"Direct3D", ZIM_RENDER_DIRECT3D, true, true, 0},
    {"Direct3DShaded", ZIM_RENDER_DIRECT3D, true, true, 1},
    {"Gdi", ZIM_RENDER_GDI, true, true, 0},
    {"Print", ZIM_RENDER_PRINT, false, false, 0},
};

class Overlays : public vorerar::testing::HostWindowTest<::testing::TestWithParam<Mode>> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(kW, kH));
    USHORT highlight[3] = {255, 255, 0}, red[3] = {255, 0, 0};
    zimShowCreatePen(nullptr, 0, 1.0f, 100, highlight, 0);
    zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
    double line[] = {-90, 20, 0, 90, 20, 0};
    zimShowAppendPolylines(zimShowCreatePolylines(kSceneLine, line, 2, 0));
    if (GetParam().render == ZIM_RENDER_PRINT) {
      zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, kW, kH));
      NewPage();
      zimShowSetPrintViewScale(1.0);
    }
    SetRender(GetParam().render);
    ASSERT_EQ(windowMode, GetParam().render);
    zimShowSetState(GetParam().state);
    zimShowPresent();
    Paint();
  }
  void TearDown() override {
    Settle();
    HostWindowTest::TearDown();
    zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
    if (page != nullptr) zimHostDeletePrinterDC(page);
  }
  // Leaves no redirection behind for the next test, whatever failed.
  static void Settle() {
    zimShowBeginCreateShortLifeData();
    zimShowEndCreateShortLifeData();
  }
  // A fresh white page for the print renderer, so that each paint's
  // picture stands on its own (nothing erases a page).
  void NewPage() {
    HDC old = page;
    page = zimHostCreatePrinterDC(kW, kH);
    zimShowSetPrintInfo(page, window, 0, 0);
    if (old != nullptr) zimHostDeletePrinterDC(old);
  }
  void SetRender(USHORT mode) {
    zimShowSetRender(mode);
    windowMode = zimShowGetCurRender();
  }
  // Whether the test's window draws on the page now.
  bool Printing(HWND w) const { return w == window && windowMode == ZIM_RENDER_PRINT; }
  void Paint(HWND w = nullptr) {
    if (w == nullptr) w = window;
    if (Printing(w)) NewPage();
    zimShowRendering(w);
  }
  // The picture of window w (the page while it prints).
  std::vector<std::uint32_t> Picture(HWND w = nullptr) const {
    if (w == nullptr) w = window;
    int width = 0, height = 0, pitch = 0;
    const std::uint32_t* px = Printing(w) ? zimHostPrinterPixels(page, &width, &height, &pitch)
                                          : zimHostWindowPixels(w, &width, &height, &pitch);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) out.push_back(px[y * (pitch / 4) + x] & 0xFFFFFF);
    }
    return out;
  }
  // Whether `color` lies within a pixel of world point (x, y).
  bool Near(double x, double y, std::uint32_t color, HWND w = nullptr) const {
    LONG px = kW / 2 + static_cast<LONG>(x), py = kH / 2 - static_cast<LONG>(y);
    std::vector<std::uint32_t> p = Picture(w);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        int xx = px + dx, yy = py + dy;
        if (xx >= 0 && yy >= 0 && xx < kW && yy < kH && p[yy * kW + xx] == color) return true;
      }
    }
    return false;
  }
  // The host's mouse-move overlay: a green rubber band at height y and
  // magenta points on it.
  static void RubberBand(double y, int points = 3) {
    zimShowClearTempData();
    USHORT green[3] = {0, 255, 0}, magenta[3] = {255, 0, 255};
    zimShowSetTempPen(0, 0.0f, nullptr, 0, 1.0f, 100, green, 0);
    double band[] = {-80, y, 0, 0, y, 0, 80, y, 0};
    zimShowAppendTempPolylines(band, 3, 0);
    zimShowSetTempPointShape(500, magenta);
    std::vector<double> xyz;
    for (int i = 0; i < points; ++i) xyz.insert(xyz.end(), {-60.0 + 10 * i, y - 10, 0.0});
    zimShowAppendTempPoints(xyz.data(), points);
    zimShowPresentTempData();
  }
  // A cyan short-life selection at height y with a magenta point.
  static void Selection(double y) {
    zimShowClearShortLifeData();
    zimShowBeginCreateShortLifeData();
    USHORT cyan[3] = {0, 255, 255}, magenta[3] = {255, 0, 255};
    zimShowSetTempPen(0, 0.0f, nullptr, 0, 1.0f, 100, cyan, 0);
    double line[] = {-70, y, 0, 70, y, 0};
    zimShowAppendTempPolylines(line, 2, 0);
    zimShowSetTempPointShape(500, magenta);
    double point[] = {50, y + 10, 0};
    zimShowAppendTempPoints(point, 1);
    zimShowEndCreateShortLifeData();
  }
  static void MoveSelection(double dy) {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, dy, 0, 1};
    zimShowShortLifeDataTransFormby(m);
  }

  vorerar::testing::HostWindow other;
  HDC page = nullptr;
  USHORT windowMode = ZIM_RENDER_GDI;
};

TEST_P(Overlays, TemporaryDataComeAndGoOverAnIntactScene) {
  const std::vector<std::uint32_t> scene = Picture();
  ASSERT_TRUE(Near(-30, 20, kRed));
  RubberBand(-40);
  Paint();
  EXPECT_EQ(Near(-40, -40, kGreen), GetParam().cached)
      << "temporary data are drawn only over a restored saved frame";
  EXPECT_EQ(Near(-60, -50, kMagenta), GetParam().cached);
  EXPECT_TRUE(Near(-30, 20, kRed));
  zimShowClearTempData();
  Paint();
  EXPECT_FALSE(Near(-40, -40, kGreen));
  EXPECT_TRUE(Picture() == scene) << "the scene under the overlay is restored pixel for pixel";
}

TEST_P(Overlays, ShortLifeDataMoveByTheirTransformWithoutARebuild) {
  Selection(50);
  Paint();
  EXPECT_TRUE(Near(-30, 50, kCyan));
  EXPECT_TRUE(Near(50, 60, kMagenta)) << "short-life points are drawn on every renderer";
  MoveSelection(-110);
  Paint();
  EXPECT_FALSE(Near(-30, 50, kCyan));
  EXPECT_FALSE(Near(50, 60, kMagenta));
  EXPECT_TRUE(Near(-30, -60, kCyan));
  EXPECT_TRUE(Near(50, -50, kMagenta));
  EXPECT_TRUE(Near(-30, 20, kRed)) << "the scene stays";
  // A clear keeps the set drawable: what is built next appears.
  zimShowClearShortLifeData();
  Paint();
  EXPECT_FALSE(Near(-30, -60, kCyan));
  Selection(50);
  MoveSelection(0);
  Paint();
  EXPECT_TRUE(Near(-30, 50, kCyan));
}

TEST_P(Overlays, OverlaysAreNeitherPickedNorCounted) {
  char before[128] = {}, after[128] = {};
  zimShowCalStatistic(before);
  RubberBand(-40);
  Selection(50);
  zimShowRefreshScreen();
  Paint();
  for (double y : {-40.0, 50.0}) EXPECT_EQ(zimShowPick(kW / 2 - 40, kH / 2 - y), -1) << y;
  EXPECT_EQ(zimShowPick(kW / 2 + 50, kH / 2 - 50 - 10), -1);
  EXPECT_EQ(zimShowPick(kW / 2 - 30, kH / 2 - 20), GetParam().picks ? kSceneLine : -1);
  zimShowPresent();
  zimShowCalStatistic(after);
  EXPECT_EQ(std::string(before), std::string(after));
}

TEST_P(Overlays, RenderModeSwitchesKeepBothSetsWhereTheyWere) {
  RubberBand(-40);
  Selection(50);
  MoveSelection(-20);
  const USHORT away = GetParam().render == ZIM_RENDER_GDI ? ZIM_RENDER_DIRECT3D : ZIM_RENDER_GDI;
  SetRender(away);
  ASSERT_EQ(windowMode, away);
  Paint();
  EXPECT_TRUE(Near(-40, -40, kGreen));
  EXPECT_TRUE(Near(-30, 30, kCyan)) << "the moved selection stays moved";
  EXPECT_FALSE(Near(-30, 50, kCyan));
  SetRender(GetParam().render);
  Paint();
  EXPECT_EQ(Near(-40, -40, kGreen), GetParam().cached);
  EXPECT_TRUE(Near(-30, 30, kCyan));
  EXPECT_FALSE(Near(-30, 50, kCyan));
}

TEST_P(Overlays, EachControllerKeepsItsOwnSets) {
  RubberBand(-40);
  Selection(50);
  ASSERT_TRUE(other.Open(kW, kH));
  zimShowPresent();
  // Built while the other controller is current: they are its own.
  Selection(-20);
  zimShowRendering(other);
  EXPECT_TRUE(Near(-30, -20, kCyan, other));
  EXPECT_FALSE(Near(-30, 50, kCyan, other));
  Paint();
  EXPECT_TRUE(Near(-30, 50, kCyan)) << "a controller that is not current paints its own set";
  EXPECT_FALSE(Near(-30, -20, kCyan));
  // Coming back clears the outgoing controller's temporary data only.
  RubberBand(10);
  zimShowSetCurrentController(window);
  zimShowRendering(other);
  EXPECT_FALSE(Near(-40, 10, kGreen, other));
  EXPECT_TRUE(Near(-30, -20, kCyan, other));
  MoveSelection(-40);
  Paint();
  EXPECT_TRUE(Near(-30, 10, kCyan));
  EXPECT_EQ(Near(-40, -40, kGreen), GetParam().cached);
  RubberBand(-60);
  Paint();
  EXPECT_EQ(Near(-40, -60, kGreen), GetParam().cached);
}

TEST_P(Overlays, MouseMoveLoopDoesNotGrowTheProcess) {
  auto cycle = [&](int i) {
    zimShowClearTempData();
    USHORT green[3] = {0, 255, 0};
    zimShowSetTempPen(0, 0.0f, nullptr, 0, 1.0f, 100, green, i % 3);
    std::vector<double> xyz;
    for (int k = 0; k < 50; ++k) xyz.insert(xyz.end(), {-80.0 + 3 * k, (i % 7) * 5.0 - 20, 0.0});
    zimShowAppendTempPolylines(xyz.data(), 50, 0);
    zimShowSetTempPointShape(300, green);
    zimShowAppendTempPoints(xyz.data(), 10);
    zimShowPresentTempData();
    zimShowRendering(window);
  };
  for (int i = 0; i < 100; ++i) cycle(i);
  const std::size_t start = vorerar::testing::HeapInUse();
  for (int i = 0; i < 10000; ++i) cycle(i);
  const std::size_t end = vorerar::testing::HeapInUse();
  EXPECT_LT(end, start + 16 * 1024) << "grew from " << start << " to " << end << " bytes";
}

TEST_P(Overlays, OverlayTextsAppearAndMove) {
  // Counts the pixels of a colour in a band of rows.
  auto pixels = [&](std::uint32_t color, int top, int bottom) {
    std::vector<std::uint32_t> p = Picture();
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, kH); ++y) {
      for (int x = 0; x < kW; ++x) n += p[y * kW + x] == color;
    }
    return n;
  };
  LOGFONTA lf{};
  lf.lfHeight = 200;
  std::strcpy(lf.lfFaceName, "Arial");
  USHORT green[3] = {0, 255, 0}, cyan[3] = {0, 255, 255};
  // A temporary text: screen text in its colour on the screen renderers, a
  // glyph mesh in the overlay's yellow on Direct3D; the rows 100 to 125.
  zimShowClearTempData();
  ASSERT_EQ(zimShowAppendTempFont(&lf, 20.0), 0u);
  zimShowSetColorofTempTexts(green, 0);
  double p[3] = {-80, -45, 0};
  ASSERT_EQ(zimShowAppendTempText(7, "HHHH", p, 24, 0, p, nullptr, 0), 0u);
  EXPECT_GT(zimShowGetTempTextLength(0), 20);
  zimShowPresentTempData();
  Paint();
  const bool d3d = GetParam().render == ZIM_RENDER_DIRECT3D;
  EXPECT_EQ(pixels(0xFFFF00, 100, 125) > 0, GetParam().cached && d3d);
  EXPECT_EQ(pixels(kGreen, 100, 125) > 0, GetParam().cached && !d3d);
  // A short-life text in the rows 15 to 40, moved 60 rows down.
  zimShowClearShortLifeData();
  zimShowBeginCreateShortLifeData();
  ASSERT_EQ(zimShowAppendTempFont(&lf, 20.0), 0u);
  zimShowSetColorofTempTexts(cyan, 0);
  double q[3] = {10, 40, 0};
  ASSERT_EQ(zimShowAppendTempText(8, "HHHH", q, 24, 0, q, nullptr, 0), 0u);
  zimShowEndCreateShortLifeData();
  Paint();
  EXPECT_GT(pixels(kCyan, 15, 40), 0);
  EXPECT_EQ(pixels(kCyan, 75, 100), 0);
  MoveSelection(-60);
  Paint();
  EXPECT_EQ(pixels(kCyan, 15, 40), 0);
  EXPECT_GT(pixels(kCyan, 75, 100), 0);
}

TEST_P(Overlays, AShortLifeTextMovedIntoTheWindowAppears) {
  auto cyanRows = [&](int top, int bottom) {
    std::vector<std::uint32_t> p = Picture();
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < kW; ++x) n += p[y * kW + x] == kCyan;
    }
    return n;
  };
  LOGFONTA lf{};
  lf.lfHeight = 200;
  std::strcpy(lf.lfFaceName, "Arial");
  USHORT cyan[3] = {0, 255, 255};
  // Laid out above the window (rows -75 to -55), where none of its box
  // shows.
  zimShowClearShortLifeData();
  zimShowBeginCreateShortLifeData();
  ASSERT_EQ(zimShowAppendTempFont(&lf, 20.0), 0u);
  zimShowSetColorofTempTexts(cyan, 0);
  double q[3] = {-20, 130, 0};
  ASSERT_EQ(zimShowAppendTempText(8, "HHHH", q, 24, 0, q, nullptr, 0), 0u);
  zimShowEndCreateShortLifeData();
  Paint();
  EXPECT_EQ(cyanRows(0, kH), 0);
  // A move brings it to the rows 65 to 85; its box is still the one laid
  // out above the window.
  MoveSelection(-140);
  Paint();
  EXPECT_GT(cyanRows(60, 90), 0);
}

// Which set the filling operations reach, and what a set without a window
// or a text without a font gives.
using OverlayRouting = vorerar::testing::HostWindowTest<>;

TEST_F(OverlayRouting, TheRedirectFlagChoosesTheSetOfEveryController) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow(64, 48, vorerar::testing::HostView::kNothing));
  USHORT c[3] = {1, 2, 3};
  EXPECT_EQ(zimShowSetTempPen(0, 0, nullptr, 0, 1, 100, c, 0), 0u);
  EXPECT_EQ(zimShowSetTempPen(0, 0, nullptr, 0, 1, 100, c, 0), 1u);
  EXPECT_EQ(zimShowSetTempPointShape(300, c), 0u);
  zimShowBeginCreateShortLifeData();
  EXPECT_EQ(zimShowGetTempPen(), 0u) << "the short-life set has no pen yet";
  EXPECT_EQ(zimShowSetTempPen(0, 0, nullptr, 0, 1, 100, c, 0), 0u);
  zimShowSetTempPointShapeByIndex(7);
  EXPECT_EQ(zimShowGetTempPointShape(), 7u);
  zimShowBeginCreateShortLifeData();  // twice changes nothing
  zimShowEndCreateShortLifeData();
  EXPECT_EQ(zimShowGetTempPen(), 1u);
  EXPECT_EQ(zimShowGetTempPointShape(), 0u);
  zimShowEndCreateShortLifeData();  // without a begin: only hands over again
  EXPECT_EQ(zimShowGetTempPen(), 1u);

  // A text before any overlay font is refused and changes nothing.
  LONG id = 5;
  double at[3] = {0, 0, 0};
  EXPECT_EQ(zimShowAppendTempText(id, "abc", at, 0, 0, at, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(zimShowGetTempTextLength(0), 0);
  EXPECT_EQ(zimShowGetTempPen(), 1u);
  EXPECT_EQ(zimShowCopyTextToTempData(0), 0xFFFFFFFFu);

  // A controller without a window has no sets.
  ASSERT_NE(zimShowAppendController(nullptr), nullptr);
  EXPECT_EQ(zimShowSetTempPen(0, 0, nullptr, 0, 1, 100, c, 0), 0xFFFFFFFFu);
  EXPECT_EQ(zimShowGetTempPen(), 0xFFFFFFFFu);
  EXPECT_EQ(zimShowSetTempPointShape(300, c), 0xFFFFFFFFu);
  EXPECT_EQ(zimShowGetTempTextLength(0), -1);
  double xyz[3] = {};
  zimShowAppendTempPoints(xyz, 1);
  zimShowAppendTempPolylines(xyz, 1, 0);
  zimShowAppendTempMesh(0);
  zimShowPresentTempData();
  zimShowClearTempData();
  zimShowShortLifeDataTransFormby(nullptr);
  zimShowClearShortLifeData();
}

INSTANTIATE_TEST_SUITE_P(AllRenderers, Overlays, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
