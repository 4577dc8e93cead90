// A careless or hostile host: extreme coordinates and sizes, counts far
// beyond the data, multisample types the device does not make, and picks
// after the window changed. Nothing is undefined (the suite runs under UBSan
// with halt_on_error), nothing reserves memory for a count it was only handed,
// and the answers stay those of the data that exist.
#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/gdi/gdihost.h"
#include "platform/win/winhost.h"
#include "tests/common/heap_in_use.h"
#include "tests/common/host_meshes.h"
#include "tests/common/multisample.h"
#include "tests/common/temp_folder.h"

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
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_DIRECT3D);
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
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_DIRECT3D);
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
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_DIRECT3D);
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
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_DIRECT3D);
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
  zimShowSetRender(ZIM_RENDER_GDI);
  zimShowPresent();
  zimShowRendering(window);
  EXPECT_TRUE(RedAt(window, 45, 45)) << "GDI draws too";
  EXPECT_EQ(zimShowPick(60, 45), 4);
}

// With every multisample type the device makes, in wire frame and shaded,
// picks over a scene of lines (some of them drawn after the meshes), a box,
// a plate and points give only ids the scene has: the pick pass is drawn
// without antialiasing, which would blend neighbouring ids into ids of
// nothing.
TEST_F(HostileHost, EveryMultisampleTypePicksOnlyIdsTheSceneHas) {
  Window(120, 90);
  zimShowOpenAxis(0);
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_DIRECT3D);
  vorerar::testing::MeshMaterials materials = vorerar::testing::CreateMeshMaterials();
  zimShowAppendMaterial(materials.box);
  vorerar::testing::AppendTurnedBox(301, 18, -25, 0);
  zimShowAppendMaterial(materials.plate);
  vorerar::testing::AppendPlateWithHole(302, 5, -30, 50, 30, 15, -10, 30, 10);
  zimShowTrianglize();
  for (LONG i = 0; i < 12; ++i) Line(100 + i, -60 + 10 * i, -45, -50 + 7 * i, 45);
  USHORT green[3] = {0, 200, 0};
  zimShowCreatePointShape(green, 0, 500, 0);
  for (LONG i = 0; i < 6; ++i) {
    double p[3] = {-50.0 + 20 * i, 35.0 - 13 * i, 0};
    zimShowAppendPoint(zimShowCreatePoint(p, 200 + i), 1);
  }
  std::vector<LONG> known = {301, 302};
  for (LONG i = 0; i < 12; ++i) known.push_back(100 + i);
  for (LONG i = 0; i < 6; ++i) known.push_back(200 + i);
  const ULONG most = zimShowmaxd3dMultiSampleType();
  ASSERT_GE(most, 2u);
  int typesTried = 0;
  for (ULONG type = 0; type <= most; ++type) {
    zimShowSetd3dMultiSampleType(type);
    if (zimShowd3dMultiSampleType() != type) continue;  // not made by the device
    ++typesTried;
    for (USHORT state : {USHORT{0}, USHORT{1}}) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", state " << state);
      zimShowSetState(state);
      zimShowPresent();
      std::vector<LONG> seen;
      int strange = 0;
      for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 120; ++x) {
          const LONG id = zimShowPick(x, y);
          if (id == -1) continue;
          if (std::find(known.begin(), known.end(), id) == known.end()) {
            if (strange++ < 5) ADD_FAILURE() << "id " << id << " at " << x << ", " << y;
          } else if (std::find(seen.begin(), seen.end(), id) == seen.end()) {
            seen.push_back(id);
          }
        }
      }
      EXPECT_EQ(strange, 0);
      EXPECT_GE(seen.size(), known.size() - 2) << "nearly everything is found";
      for (LONG id : RectIds(0, 0, 120, 90))
        EXPECT_NE(std::find(known.begin(), known.end(), id), known.end()) << id;
    }
  }
  EXPECT_GE(typesTried, 2);
}

TEST_F(HostileHost, APickOutsideTheResizedSurfaceFindsNothing) {
  HWND window = Window(310, 201);
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  zimShowSetd3dMultiSampleType(7);
  zimShowPresent();
  zimHostResizeWindow(window, 96, 147);
  zimShowOnSize(window, 96, 147);
  zimShowUpdatePickSurface(0);
  EXPECT_EQ(zimShowPick(166, 88), -1);
  EXPECT_EQ(zimShowPick(40, 140), -1);
}

// A pen of width -32,768 (327.68 world units) at scale 10, about 3,280
// pixels, sixteen times the window's diagonal, along a polyline of many
// vertices zigzagging beyond the view's edges: the view is covered whole,
// and the polyline is picked anywhere in it.
TEST_F(HostileHost, APenWiderThanTheWindowCoversIt) {
  HWND window = Window(160, 120, 10.0);
  zimShowOpenAxis(0);
  USHORT red[3] = {255, 0, 0};
  zimShowCreatePen(nullptr, 0, 1.0f, -32768, red, 0);
  std::vector<double> xyz;
  for (int i = 0; i < 500; ++i)
    xyz.insert(xyz.end(), {-20.0 + 0.08 * i, i % 2 == 0 ? -20.0 : 20.0, 0.0});
  zimShowAppendPolylines(zimShowCreatePolylines(12, xyz.data(), 500, 0));
  zimShowSetRender(ZIM_RENDER_GDI);
  zimShowPresent();
  zimShowRendering(window);
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
  ASSERT_NE(px, nullptr);
  int painted = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) painted += (px[y * (pitch / 4) + x] & 0xFFFFFF) == 0xFF0000;
  EXPECT_EQ(painted, w * h);
  for (int y : {0, 60, 119}) {
    for (int x : {0, 80, 159}) EXPECT_EQ(zimShowPick(x, y), 12) << x << ", " << y;
  }
}

#ifndef _WIN32  // the peak resident size is getrusage's
// Focus lost while the print renderer is current, after a view of a huge
// height: the print renderer has no saved frame, and its answer to the size
// question (the view's height) is no size to make room for. The window
// comes back with its picture and picks.
TEST_F(HostileHost, FocusLostWhilePrintingTakesNoRoomForAFrame) {
  HWND window = Window(120, 90);
  Line(8, -30, 0, 30, 0);
  HDC page = zimHostCreatePrinterDC(120, 90);
  ASSERT_NE(page, nullptr);
  zimShowSetPrintInfo(page, window, 0, 0);
  zimShowSetRender(ZIM_RENDER_PRINT);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_PRINT);
  Camera(1.0, 120, INT_MAX);
  // What is taken and given back inside the call shows in the process's
  // peak resident size (a room of 2 GB would be zeroed, so resident).
  auto peakKb = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
  };
  const long before = peakKb();
  zimShowKillCurrentControllerFocus();
  EXPECT_LT(peakKb(), before + 256 * 1024) << "peak " << before << " KB before";
  zimShowRecoverCurrentControllerFocus();
  zimShowSetRender(ZIM_RENDER_GDI);
  zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
  Camera(1.0, 120, 90);
  zimShowPresent();
  zimShowRendering(window);
  EXPECT_TRUE(RedAt(window, 45, 45));
  EXPECT_EQ(zimShowPick(60, 45), 8);
  zimHostDeletePrinterDC(page);
}
#endif

// A font block thousands of times wider than high, turned, in a small scene
// file: its glyphs are filled from their outlines, so opening and drawing it
// takes no more memory than an ordinary text (as bitmaps they would take
// gigabytes), and GDI draws and picks the text.
TEST_F(HostileHost, AFontFarWiderThanHighOpensAndDrawsFromItsOutlines) {
  const std::filesystem::path folder = vorerar::testing::MakeTempFolder("vorerar-hostile");
  ASSERT_FALSE(folder.empty());
  const std::string path = (folder / "wide.kx").string();
  HWND window = Window(320, 240);
  zimShowOpenAxis(0);
  USHORT yellow[3] = {255, 255, 0}, red[3] = {255, 0, 0};
  zimShowCreateTextColor(yellow, 0);
  const ULONG color = zimShowCreateTextColor(red, 0);
  LOGFONTA lf{};
  lf.lfHeight = 120;
  lf.lfWidth = 163840;
  lf.lfEscapement = 450;
  std::strcpy(lf.lfFaceName, "Arial");
  const ULONG font = zimShowAppendFont(&lf, 12.0);
  // Half the text's extent (17,074) down and left of the view along its
  // baseline: its middle crosses the view's centre.
  double at[3] = {-6037, -6037, 0};
  const ULONG text = zimShowCreateText(31, "\xa1\xf6", at, 0, font, at, nullptr, 0);
  zimShowAppendTextColor(color);
  zimShowAppendText(text);
  zimShowSave(path.c_str());
  zimShowClearBufofData();

  const std::size_t before = vorerar::testing::HeapInUse();
  zimShowOpen(path.c_str());
  zimShowSetRender(ZIM_RENDER_GDI);
  zimShowPresent();
  zimShowRendering(window);
  // The square, turned up to the right and stretched thousands of pixels
  // along its baseline, is a band across the view through its centre.
  for (int t : {-40, 0, 40}) {
    EXPECT_TRUE(RedAt(window, 168 + t, 120 - t)) << t;
    EXPECT_FALSE(RedAt(window, 156 + t, 120 - t)) << t;
    EXPECT_FALSE(RedAt(window, 180 + t, 120 - t)) << t;
  }
  EXPECT_EQ(zimShowPick(168, 120), 31);
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  zimShowPresent();
  const std::size_t after = vorerar::testing::HeapInUse();
  EXPECT_LT(after, before + 64 * 1024 * 1024) << "grew from " << before << " to " << after;
  std::filesystem::remove_all(folder);
}

}  // namespace
