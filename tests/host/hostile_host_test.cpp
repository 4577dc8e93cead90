// A careless or hostile host: extreme coordinates and sizes, counts far
// beyond the data, multisample types the device does not make, and picks
// after the window changed. Nothing is undefined (the suite runs under UBSan
// with halt_on_error), nothing reserves memory for a count it was only handed,
// and the answers stay those of the data that exist.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/multisample.h"

namespace {

class HostileHost : public ::testing::Test {
 protected:
  void SetUp() override { zimShowClear(); }
  void TearDown() override {
    zimShowClear();
    zimShowSetd3dMultiSampleType(0);
    for (HWND w : windows) zimHostDestroyWindow(w);
  }
  // A window with a controller, the camera at scale `scale` over a view of
  // viewW x viewH pixels (the window's size when 0), and a red pen current.
  HWND Window(int w, int h, double scale = 1.0, int viewW = 0, int viewH = 0) {
    HWND window = zimHostCreateWindow(w, h);
    windows.push_back(window);
    EXPECT_NE(zimShowAppendController(window), nullptr);
    zimShowOnSize(window, w, h);
    Camera(scale, viewW != 0 ? viewW : w, viewH != 0 ? viewH : h);
    // Pen 0 is the host's highlight pen; the screen renderers draw the others.
    USHORT yellow[3] = {255, 255, 0}, red[3] = {255, 0, 0};
    zimShowCreatePen(nullptr, 0, 1.0f, 100, yellow, 0);
    zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
    return window;
  }
  static void Camera(double scale, LONG w, LONG h) {
    double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    zimShowSetCameraData(eye, target, up, 0, 40000, w, h, scale, 0);
    zimShowRefreshCamera(0);
  }
  static void Line(LONG id, double x0, double y0, double x1, double y1) {
    double p[] = {x0, y0, 0, x1, y1, 0};
    zimShowAppendPolylines(zimShowCreatePolylines(id, p, 2, 0));
  }
  static bool RedAt(HWND window, int x, int y) {
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
    return px != nullptr && x < w && y < h && (px[y * (pitch / 4) + x] & 0xFFFFFF) == 0xFF0000;
  }
  static std::vector<LONG> RectIds(int x, int y, int w, int h) {
    LONG* ids = nullptr;
    LONG n = zimShowRectPick(ids, x, y, w, h);
    return n > 0 ? std::vector<LONG>(ids, ids + n) : std::vector<LONG>{};
  }
  std::vector<HWND> windows;
};

TEST_F(HostileHost, ExtremePixelsConvertWithoutOverflow) {
  Window(120, 90, 1000.0);  // beyond the device's scales: the camera's own projection
  const LONG pixels[][2] = {{0, INT_MIN}, {INT_MIN, 0}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
  for (const auto& p : pixels) {
    double x = 0, y = 0, z = 0;
    zimShowS2W(x, y, z, p[0], p[1]);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) << p[0] << ", " << p[1];
  }
  double x = 0, y = 0, z = 0;
  zimShowS2W(x, y, z, 60 + 1000, 45);
  EXPECT_NEAR(x, 1.0, 1e-6) << "ordinary pixels are unchanged";
}

TEST_F(HostileHost, ExtremeViewSizesPlaceTheAxis) {
  HWND window = Window(120, 90);
  zimShowOnSize(window, INT_MIN, INT_MIN);
  Camera(1.0, 100, INT_MIN);
  Camera(1.0, INT_MIN, INT_MAX);
  zimShowOnSize(window, 120, 90);
  Camera(1.0, 120, 90);
  zimShowPresent();
  Line(7, -30, 0, 30, 0);
  zimShowPresent();
  EXPECT_EQ(zimShowPick(60, 45), 7) << "the view is usable again";
}

TEST_F(HostileHost, PrintViewScaleOfAnyArea) {
  Window(160, 120);
  zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, 160, 120));
  EXPECT_EQ(zimShowSetPrintViewScale(1e6), 1.0);
  EXPECT_EQ(zimShowSetPrintViewScale(1e-12), 1e6);
  zimShowSetPrintArea(CRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), CRect(INT_MAX, 0, INT_MIN, 1));
  EXPECT_EQ(zimShowSetPrintViewScale(1e9), 1e-12);
}

TEST_F(HostileHost, AxisLabelsAfterAHugeScale) {
  HWND window = Window(160, 120);
  zimShowSetRender(0);
  ASSERT_EQ(zimShowGetCurRender(), 0);
  zimShowOpenAxis(1);
  Camera(1e12, 160, 120);
  // Back to scale 1 without a refresh: the next present places the labels
  // from an axis point of the old view.
  double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0}, scale = 1.0;
  zimShowSetCameraData(eye, target, up, 0, 40000, 160, 120, scale, 0);
  zimShowPresent();
  zimShowRefreshCamera(0);
  Line(3, -40, 10, 40, 10);
  zimShowPresent();
  zimShowRendering(window);
  EXPECT_TRUE(RedAt(window, 70, 50));  // beside the axis indicator at the origin
}

TEST_F(HostileHost, PointRangesAreBoundedByThePointsThatExist) {
  Window(64, 48);
  USHORT green[3] = {0, 200, 0};
  zimShowCreatePointShape(green, 0, 300, 0);
  double p[3] = {0, 0, 0};
  zimShowCreatePoint(p, 5);
  // The range stops at the one point there is; it neither runs through four
  // billion indices nor lists points that come later.
  zimShowAppendPoint(0, 0xFFFFFFFFu);
  zimShowAppendPoint(0xFFFFFFF0u, 0xFFFFFFFFu);
  double later[3] = {-25, 15, 0};
  zimShowCreatePoint(later, 6);
  zimShowPresent();
  EXPECT_EQ(zimShowPick(32, 24), 5);
  EXPECT_EQ(zimShowPick(7, 9), -1) << "point 1 is in no shape";
  zimShowAppendPoint(1, 1);
  zimShowPresent();
  EXPECT_EQ(zimShowPick(7, 9), 6);
}

TEST_F(HostileHost, AHugeFrameSurfaceCountMakesSurfacesOnlyWhenRecorded) {
  HWND window = Window(80, 60);
  zimShowSetRender(0);
  ASSERT_EQ(zimShowGetCurRender(), 0);
  Line(1, -20, 0, 20, 0);
  zimShowPresent();
  zimShowSetCountofFrameSurfaces(0x7FFFFFFFu);
  zimShowTranceRecoderFrameSurface(5);
  zimShowTranceRecoderFrameSurface(0x7FFFFFFEu);
  zimShowTranceRecoderFrameSurface(0x7FFFFFFFu);  // outside the list
  EXPECT_EQ(zimShowRenderFrameSurface(5), 1);
  EXPECT_EQ(zimShowRenderFrameSurface(0x7FFFFFFEu), 1);
  EXPECT_EQ(zimShowRenderFrameSurface(6), 0) << "never recorded";
  EXPECT_EQ(zimShowRenderFrameSurface(0x7FFFFFFFu), 0);
  zimShowSetCountofFrameSurfaces(0xFFFFFFFFu);
  EXPECT_EQ(zimShowRenderFrameSurface(5), 1);
  zimShowSetCountofFrameSurfaces(3);
  EXPECT_EQ(zimShowRenderFrameSurface(5), 0) << "beyond the new count";
  zimShowRendering(window);
}

TEST_F(HostileHost, OnlyWhatThePickPassDrewIsReadAsIds) {
  // A camera view smaller than the window: the pick pass draws into the view.
  HWND window = Window(207, 181, 1.0, 100, 100);
  zimShowSetd3dMultiSampleType(0);
  zimShowSetRender(0);
  ASSERT_EQ(zimShowGetCurRender(), 0);
  zimShowPresent();
  EXPECT_EQ(RectIds(0, 0, 207, 181), std::vector<LONG>{});
  EXPECT_EQ(RectIds(206, 0, -207, 181), std::vector<LONG>{});
  EXPECT_EQ(zimShowPick(150, 150), -1);
  LONG* ids = nullptr;
  EXPECT_EQ(zimShowPicks(ids, 150, 150), 0);
  // A device reset, and a re-creation at another size.
  zimShowOnSize(window, 207, 181);
  Camera(1.0, 100, 100);
  EXPECT_EQ(RectIds(0, 0, 207, 181), std::vector<LONG>{});
  zimHostResizeWindow(window, 150, 170);
  zimShowReSetup();
  Camera(1.0, 100, 100);
  zimShowUpdatePickSurface(0);
  EXPECT_EQ(RectIds(0, 0, 150, 170), std::vector<LONG>{});
  // What the view holds is still found.
  Line(9, -30, 0, 30, 0);
  zimShowPresent();
  EXPECT_EQ(RectIds(0, 0, 150, 170), std::vector<LONG>{9});
}

TEST_F(HostileHost, UnsupportedMultisampleTypesAreRefused) {
  HWND window = Window(120, 90);
  Line(4, -30, 0, 30, 0);
  zimShowSetRender(0);
  ASSERT_EQ(zimShowGetCurRender(), 0);
  // The lowest type the adapter offers (2 on the software device), then
  // every type up to the highest offered (8 there) that it does not offer.
  ULONG kept = 2;
  while (kept <= 16 && !vorerar::testing::MultiSampleTypeOffered(kept)) ++kept;
  ASSERT_LE(kept, 16u) << "the adapter offers no multisampling";
  zimShowSetd3dMultiSampleType(kept);
  ASSERT_EQ(zimShowd3dMultiSampleType(), kept);
  std::vector<ULONG> refused;
  for (ULONG type = 1; type <= vorerar::testing::HighestMultiSampleType(); ++type) {
    if (!vorerar::testing::MultiSampleTypeOffered(type)) refused.push_back(type);
  }
  for (ULONG type : refused) {
    zimShowSetd3dMultiSampleType(type);
    EXPECT_EQ(zimShowd3dMultiSampleType(), kept) << type << " is not made: the old type stays";
    zimShowPresent();
    zimShowRendering(window);
    EXPECT_TRUE(RedAt(window, 45, 45)) << type;
    EXPECT_EQ(zimShowPick(60, 45), 4) << type;
  }
  zimShowSetRender(1);
  zimShowPresent();
  zimShowRendering(window);
  EXPECT_TRUE(RedAt(window, 45, 45)) << "GDI draws too";
  EXPECT_EQ(zimShowPick(60, 45), 4);
}

TEST_F(HostileHost, APickOutsideTheResizedSurfaceFindsNothing) {
  HWND window = Window(310, 201);
  zimShowSetRender(0);
  zimShowSetd3dMultiSampleType(7);
  zimShowPresent();
  zimHostResizeWindow(window, 96, 147);
  zimShowOnSize(window, 96, 147);
  zimShowUpdatePickSurface(0);
  EXPECT_EQ(zimShowPick(166, 88), -1);
  EXPECT_EQ(zimShowPick(40, 140), -1);
}

}  // namespace
