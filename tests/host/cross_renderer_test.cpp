// What a host meets on every renderer and display state: a polyline on the
// window and under the pick, shown and hidden, through the whole drawing
// cycle; the focus released and recovered; the background colour of windows
// made before and after it is set; a page printed from each screen renderer
// (colours on paper, the print offset and scale, picks once back on the
// screen); and a lost Direct3D device drawing again.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "ZimGlobals.h"
#ifndef _WIN32
#include "platform/d3d9/d3d9faults.h"  // the software device's fault hooks
#endif
#include "platform/gdi/gdihost.h"
#include "platform/win/winhost.h"
#include "tests/common/host_meshes.h"
#include "tests/common/host_window.h"

namespace {

constexpr int kW = 200, kH = 150;
constexpr LONG kRedLine = 41, kBlackLine = 42, kWhiteLine = 43, kBox = 7;
constexpr std::uint32_t kRed = 0xFF0000, kBlack = 0x000000, kWhite = 0xFFFFFF;

struct Screen {
  const char* name;
  USHORT render;  // zimShowSetRender
  USHORT state;   // zimShowSetState: 1 shaded meshes
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

const Screen kScreens[] = {
    {"Direct3DWire", ZIM_RENDER_DIRECT3D, 0},
    {"Direct3DShaded", ZIM_RENDER_DIRECT3D, 1},
    {"GdiWire", ZIM_RENDER_GDI, 0},
    {"GdiShaded", ZIM_RENDER_GDI, 1},
};

// The pixel of a window or page, without its unused byte.
std::uint32_t PixelOf(const std::uint32_t* px, int pitch, LONG x, LONG y) {
  return px[y * (pitch / 4) + x] & 0xFFFFFF;
}

void SetView(HWND window, double scale = 1.0) {
  vorerar::testing::SetPlanView(window, kW, kH, scale);
}

// Three horizontal lines (red at y 40, black at y 20, white at y 0) and a
// box on the left, below them.
void AppendScene() {
  USHORT highlight[3] = {255, 255, 0}, red[3] = {255, 0, 0}, black[3] = {0, 0, 0},
         white[3] = {255, 255, 255};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, highlight, 0);
  const struct {
    LONG id;
    USHORT* color;
    double y;
  } lines[] = {{kRedLine, red, 40}, {kBlackLine, black, 20}, {kWhiteLine, white, 0}};
  for (const auto& l : lines) {
    zimShowCreatePen(nullptr, 0, 1.0f, 100, l.color, 0);
    double xyz[] = {-60, l.y, 0, 60, l.y, 0};
    zimShowAppendPolylines(zimShowCreatePolylines(l.id, xyz, 2, 0));
  }
  zimShowAppendMaterial(vorerar::testing::CreateMeshMaterials().box);
  vorerar::testing::AppendTurnedBox(kBox, 15, -60, -40);
  zimShowTrianglize();
}

class CrossRenderer : public vorerar::testing::HostWindowTest<::testing::TestWithParam<Screen>> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(kW, kH));
    AppendScene();
    ShowOnScreen();
  }
  void TearDown() override {
    zimShowSetColorofBackground(0, 0, 0, 0);
    zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
    HostWindowTest::TearDown();
    if (page != nullptr) zimHostDeletePrinterDC(page);
  }
  // The test's renderer and state, drawn and shown.
  void ShowOnScreen() {
    zimShowSetRender(GetParam().render);
    ASSERT_EQ(zimShowGetCurRender(), GetParam().render);
    zimShowSetState(GetParam().state);
    zimShowPresent();
    zimShowRendering(window);
  }
  std::uint32_t WindowPixel(LONG x, LONG y, HWND w = nullptr) const {
    int width = 0, height = 0, pitch = 0;
    const std::uint32_t* px =
        zimHostWindowPixels(w != nullptr ? w : window, &width, &height, &pitch);
    if (px == nullptr || x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    return PixelOf(px, pitch, x, y);
  }
  // Whether `color` lies within a pixel of window pixel (x, y).
  bool WindowShowsNear(LONG x, LONG y, std::uint32_t color) const {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (WindowPixel(x + dx, y + dy) == color) return true;
      }
    }
    return false;
  }
  static POINT OnScreen(double x, double y) {
    LONG px = 0, py = 0;
    zimShowW2S(px, py, x, y, 0);
    return POINT{px, py};
  }
  // The red line shows and picks, and so do the box's wires (or its face
  // when it is shaded on Direct3D).
  void ExpectPictureAndPicks(const char* when) const {
    POINT red = OnScreen(30, 40);
    EXPECT_TRUE(WindowShowsNear(red.x, red.y, kRed)) << when;
    EXPECT_EQ(zimShowPick(red.x, red.y), kRedLine) << when;
    POINT black = OnScreen(30, 20);
    EXPECT_EQ(zimShowPick(black.x, black.y), kBlackLine) << when;
    if (GetParam().render == ZIM_RENDER_DIRECT3D && GetParam().state == 1) {
      POINT box = OnScreen(-60, -40);
      EXPECT_EQ(zimShowPick(box.x, box.y), kBox) << when;
    }
  }
  // A fresh white page of `width` x `height` for the printer.
  void NewPage(int width = kW, int height = kH, int colorSwitch = 0) {
    if (page != nullptr) zimHostDeletePrinterDC(page);
    page = zimHostCreatePrinterDC(width, height);
    zimShowSetPrintInfo(page, window, 0, colorSwitch);
  }
  std::uint32_t PagePixel(LONG x, LONG y) const {
    int width = 0, height = 0, pitch = 0;
    const std::uint32_t* px = zimHostPrinterPixels(page, &width, &height, &pitch);
    if (x < 0 || y < 0 || x >= width || y >= height) return kWhite;
    return PixelOf(px, pitch, x, y);
  }
  // The colours met on the page's column x between rows y0 and y1.
  bool PageShowsOnColumn(LONG x, LONG y0, LONG y1, std::uint32_t color) const {
    for (LONG y = y0; y <= y1; ++y) {
      if (PagePixel(x, y) == color) return true;
    }
    return false;
  }

  bool PageShows(std::uint32_t color) const {
    int width = 0, height = 0, pitch = 0;
    const std::uint32_t* px = zimHostPrinterPixels(page, &width, &height, &pitch);
    for (LONG y = 0; y < height; ++y) {
      for (LONG x = 0; x < width; ++x) {
        if (PixelOf(px, pitch, x, y) == color) return true;
      }
    }
    return false;
  }

  vorerar::testing::HostWindow other;
  HDC page = nullptr;
};

TEST_P(CrossRenderer, FocusRecoveryGivesBackThePictureAndThePicks) {
  ExpectPictureAndPicks("before the focus is released");
  zimShowKillCurrentControllerFocus();
  EXPECT_EQ(zimShowPick(OnScreen(30, 40).x, OnScreen(30, 40).y), -1)
      << "nothing picks while the focus is away";
  zimShowRecoverCurrentControllerFocus();
  EXPECT_EQ(zimShowGetCurRender(), GetParam().render);
  // Without any further call: the window shows its view again.
  ExpectPictureAndPicks("right after the recovery");
  zimShowRendering(window);
  ExpectPictureAndPicks("after a paint");
  // A host that sets its view again gets the same.
  SetView(window);
  ExpectPictureAndPicks("after the view is set again");
}

// A window resized while its focus is away is drawn for its new size.
TEST_P(CrossRenderer, FocusRecoveryAfterAResize) {
  zimShowKillCurrentControllerFocus();
  ASSERT_EQ(zimHostResizeWindow(window, kW + 60, kH + 40), 1);
  zimShowOnSize(window, kW + 60, kH + 40);  // nothing can be told yet
  zimShowRecoverCurrentControllerFocus();
  POINT red = OnScreen(30, 40);
  EXPECT_EQ(red.x, (kW + 60) / 2 + 30) << "the view is centred in the new size";
  EXPECT_EQ(red.y, (kH + 40) / 2 - 40);
  EXPECT_TRUE(WindowShowsNear(red.x, red.y, kRed));
  EXPECT_EQ(zimShowPick(red.x, red.y), kRedLine);
}

TEST_P(CrossRenderer, BackgroundHoldsForNewAndRecoveredWindows) {
  constexpr std::uint32_t kBlue = 0x203080;
  zimShowSetColorofBackground(0, 0x20, 0x30, 0x80);
  zimShowPresent();
  zimShowRendering(window);
  EXPECT_EQ(WindowPixel(kW - 3, 3), kBlue) << "the window that was told";

  ASSERT_TRUE(other.Open(kW, kH));
  AppendScene();
  ShowOnScreen();
  zimShowRendering(other);
  EXPECT_EQ(WindowPixel(kW - 3, 3, other), kBlue) << "a window made after the colour was set";
  POINT red = OnScreen(30, 40);
  EXPECT_EQ(zimShowPick(red.x, red.y), kRedLine) << "the pick image keeps its own background";

  zimShowKillCurrentControllerFocus();
  zimShowRecoverCurrentControllerFocus();
  zimShowRendering(other);
  EXPECT_EQ(WindowPixel(kW - 3, 3, other), kBlue) << "after focus recovery";
  EXPECT_EQ(zimShowPick(red.x, red.y), kRedLine);

  // A colour set while the other window is current holds for this one too.
  zimShowSetColorofBackground(0, 0x60, 0x20, 0x10);
  zimShowSetCurrentController(window);
  zimShowPresent();
  zimShowRendering(window);
  EXPECT_EQ(WindowPixel(kW - 3, 3), 0x602010u) << "a window that was not current";
}

// The page prints the window's view: ink for black and white alike (white
// is the usual colour of a dark screen), other colours as they are, on
// white paper whatever the window's background; back on the screen the
// window shows and picks at its own scale.
TEST_P(CrossRenderer, PrintsBlackAndWhiteAsInkAndComesBackToPick) {
  zimShowSetColorofBackground(0, 0x20, 0x30, 0x80);
  NewPage();
  zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, kW, kH));
  EXPECT_EQ(zimShowSetPrintViewScale(1.0), 1.0);
  zimShowSetRender(ZIM_RENDER_PRINT);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_PRINT);
  const struct {
    double y;
    std::uint32_t printed;
  } lines[] = {{40, kRed}, {20, kBlack}, {0, kBlack}};
  for (const auto& l : lines) {
    POINT at = OnScreen(30, l.y);
    EXPECT_TRUE(PageShowsOnColumn(at.x, at.y - 1, at.y + 1, l.printed)) << "line at y " << l.y;
  }
  EXPECT_EQ(PagePixel(kW - 3, 3), kWhite) << "paper stays white";
  for (LONG id : {kRedLine, kBlackLine, kWhiteLine, kBox}) {
    EXPECT_FALSE(PageShows(static_cast<std::uint32_t>(id + 1)))
        << "the pick colour of id " << id << " is never printed";
  }
  POINT empty = OnScreen(30, 30);
  EXPECT_EQ(PagePixel(empty.x, empty.y), kWhite);

  zimShowSetRender(GetParam().render);
  ASSERT_EQ(zimShowGetCurRender(), GetParam().render);
  zimShowSetState(GetParam().state);
  ExpectPictureAndPicks("back on the screen after printing");
  EXPECT_EQ(WindowPixel(kW - 3, 3), 0x203080u);
}

// With the print colour switch on, screen pens and point squares print
// black and line pens are not made: the page is ink only.
TEST_P(CrossRenderer, PrintColourSwitchPrintsInkOnly) {
  NewPage(kW, kH, 1);
  zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, kW, kH));
  zimShowSetPrintViewScale(1.0);
  zimShowSetRender(ZIM_RENDER_PRINT);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_PRINT);
  POINT red = OnScreen(30, 40);
  EXPECT_TRUE(PageShowsOnColumn(red.x, red.y - 1, red.y + 1, kBlack));
  EXPECT_FALSE(PageShowsOnColumn(red.x, red.y - 1, red.y + 1, kRed));
}

// zimShowSetPrintViewScale(2) prints the view at twice its size on a page
// twice the window's, set before the page is drawn by zimShowSetRender(ZIM_RENDER_PRINT)
// or after it, for the next page; the screen keeps its scale.
TEST_P(CrossRenderer, PrintScaleHoldsBeforeAndAfterTheSwitch) {
  for (bool before : {true, false}) {
    SCOPED_TRACE(before ? "scale set before the switch" : "scale set after the switch");
    zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, kW, kH));
    if (before) {
      NewPage(2 * kW, 2 * kH);
      EXPECT_EQ(zimShowSetPrintViewScale(2.0), 1.0);
      zimShowSetRender(ZIM_RENDER_PRINT);
    } else {
      NewPage();
      zimShowSetRender(ZIM_RENDER_PRINT);
      NewPage(2 * kW, 2 * kH);
      EXPECT_EQ(zimShowSetPrintViewScale(2.0), 1.0);
      zimShowSetRender(ZIM_RENDER_PRINT);
    }
    ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_PRINT);
    // The red line runs from window column 40 to 160 on row 35: on the
    // page from 80 to 320 on row 70.
    for (LONG x : {90, 200, 310}) {
      EXPECT_TRUE(PageShowsOnColumn(x, 68, 72, kRed)) << "column " << x;
    }
    EXPECT_FALSE(PageShowsOnColumn(330, 68, 72, kRed));
    EXPECT_FALSE(PageShowsOnColumn(200, 30, 40, kRed)) << "nothing at the window's scale";
    zimShowSetRender(GetParam().render);
    ASSERT_EQ(zimShowGetCurRender(), GetParam().render);
    zimShowSetState(GetParam().state);
    ExpectPictureAndPicks("back on the screen");
    POINT red = OnScreen(30, 40);
    EXPECT_EQ(red.x, kW / 2 + 30) << "the screen keeps its scale";
  }
}

// A print scale set and left unused does not outlive the host's own next
// view: printing then comes back to the scale the host set last.
TEST_P(CrossRenderer, PrintingComesBackToTheHostsLatestScale) {
  zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, kW, kH));
  zimShowSetPrintViewScale(3.0);
  SetView(window, 1.5);
  NewPage(2 * kW, 2 * kH);
  EXPECT_EQ(zimShowSetPrintViewScale(3.0), 1.5);
  zimShowSetRender(ZIM_RENDER_PRINT);
  zimShowSetRender(GetParam().render);
  zimShowSetState(GetParam().state);
  POINT red = OnScreen(30, 40);
  EXPECT_EQ(red.x, kW / 2 + 45) << "the scale of 1.5 the host set";
  EXPECT_EQ(zimShowPick(red.x, red.y), kRedLine);
}

INSTANTIATE_TEST_SUITE_P(Renderers, CrossRenderer, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return std::string(info.param.name);
                         });

// The whole drawing cycle on one screen renderer: a window told only its
// size (the camera a new controller has), pen 0 for highlights and a red
// polyline 17 far across the view above its centre.
class EndToEnd : public vorerar::testing::HostWindowTest<::testing::TestWithParam<USHORT>> {
 protected:
  static constexpr LONG kLine = 17;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(kW, kH, vorerar::testing::HostView::kSize));
    zimShowSetRender(GetParam());
    ASSERT_EQ(zimShowGetCurRender(), GetParam());
    USHORT grey[3] = {9, 9, 9}, red[3] = {255, 0, 0};
    zimShowCreatePen(nullptr, 0, 1.0f, 100, grey, 0);  // pen 0 shows highlights only
    zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
    double pts[6] = {-2000, 400, 0, 2000, 400, 0};
    line = zimShowCreatePolylines(kLine, pts, 2, 0);
    zimShowAppendPolylines(line);
    zimShowW2S(x0, y0, -2000, 400, 0);
    zimShowW2S(x1, y1, 2000, 400, 0);
  }
  void TearDown() override {
    zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
    zimShowSetPrintArea(CRect(), CRect());
    HostWindowTest::TearDown();
#ifndef _WIN32
    D3D9FaultsClear();
#endif
  }
  std::uint32_t WindowPixel(LONG x, LONG y) const {
    int width = 0, height = 0, pitch = 0;
    const std::uint32_t* px = zimHostWindowPixels(window, &width, &height, &pitch);
    if (px == nullptr || x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    return PixelOf(px, pitch, x, y);
  }
  static std::uint32_t PagePixel(HDC page, LONG x, LONG y) {
    int width = 0, height = 0, pitch = 0;
    const std::uint32_t* px = zimHostPrinterPixels(page, &width, &height, &pitch);
    if (px == nullptr || x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
    return PixelOf(px, pitch, x, y);
  }

  ULONG line = 0;
  LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the line's ends on the window
};

std::string RenderName(const ::testing::TestParamInfo<USHORT>& info) {
  return info.param == ZIM_RENDER_DIRECT3D ? "Direct3D" : "Gdi";
}

TEST_P(EndToEnd, PolylineOnTheWindowAndUnderThePick) {
  ASSERT_EQ(y0, y1);
  ASSERT_LT(x0 + 20, x1);
  zimShowPresent();
  zimShowRendering(window);
  const LONG mid = x0 + 10;  // clear of the coordinate-axis indicator at the view centre
  EXPECT_EQ(WindowPixel(mid, y0), kRed);
  EXPECT_EQ(WindowPixel(mid, y0 + 5), kBlack);
  EXPECT_EQ(zimShowPick(mid, y0 + 3), kLine);
  EXPECT_EQ(zimShowPick(mid, y0 + 20), -1);
  LONG* ids = nullptr;
  ASSERT_EQ(zimShowPicks(ids, mid, y0), 1);
  EXPECT_EQ(ids[0], kLine);
  EXPECT_EQ(zimShowRectPick(ids, mid, y0 - 5, 10, 10), 0) << "crossing, not inside";
  ASSERT_EQ(zimShowRectPick(ids, mid + 10, y0 - 5, -10, 10), 1);
  EXPECT_EQ(ids[0], kLine);

  zimShowShowPolylines(line, 0);
  zimShowPresent();
  zimShowRendering(window);
  EXPECT_EQ(WindowPixel(mid, y0), kBlack);
  EXPECT_EQ(zimShowPick(mid, y0), -1);
}

// The page shows the scene shifted by the print offset, 20 to the right and
// 30 down, in ink (the colour switch prints screen pens black); the print
// area's round trip through the world may move it by a pixel.
TEST_P(EndToEnd, PrintingDrawsTheSceneOnThePrinterPage) {
  HDC page = zimHostCreatePrinterDC(300, 200);
  ASSERT_NE(page, nullptr);
  zimShowSetPrintInfo(page, window, 0, 1);
  zimShowSetPrintArea(CRect(-20, 0, 200, -30), CRect(0, 0, 200, 150));
  zimShowSetPrintViewScale(0.025);
  zimShowSetRender(ZIM_RENDER_PRINT);
  EXPECT_EQ(zimShowGetCurRender(), ZIM_RENDER_PRINT);
  const LONG px = x0 + 10 + 20, py = y0 + 30;
  bool inked = false;
  for (LONG dy = -1; dy <= 1; ++dy) {
    for (LONG dx = -1; dx <= 1; ++dx) inked = inked || PagePixel(page, px + dx, py + dy) == kBlack;
  }
  EXPECT_TRUE(inked) << "the line, shifted by the print offset";
  EXPECT_EQ(PagePixel(page, px, py + 4), kWhite);
  EXPECT_EQ(PagePixel(page, x0 + 10, y0), kWhite) << "nothing where the window shows it";
  zimShowSetRender(GetParam());
  EXPECT_EQ(zimShowGetCurRender(), GetParam());
  zimHostDeletePrinterDC(page);
}

INSTANTIATE_TEST_SUITE_P(Renderers, EndToEnd,
                         ::testing::Values(ZIM_RENDER_DIRECT3D, ZIM_RENDER_GDI), RenderName);

#ifndef _WIN32
// A device lost at a present is reset on the next paint, which rebuilds
// what the device held and draws and picks again.
class LostDevice : public EndToEnd {};

TEST_P(LostDevice, ALostDeviceIsResetAndDrawsAgain) {
  zimShowPresent();
  D3D9FaultLoseDeviceAtNextPresent(true);
  zimShowRendering(window);  // reported lost
  zimShowRendering(window);  // reset, rebuilt and drawn
  EXPECT_EQ(WindowPixel(x0 + 10, y0), kRed);
  EXPECT_EQ(zimShowPick(x0 + 10, y0), kLine);
}

INSTANTIATE_TEST_SUITE_P(Direct3D, LostDevice, ::testing::Values(ZIM_RENDER_DIRECT3D), RenderName);
#endif

}  // namespace
