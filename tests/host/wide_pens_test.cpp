// Pens at the window's edges on the GDI renderer: a polyline whose centre
// line lies just outside the window is still drawn where its ink reaches
// into it, after a full projection and after an interactive pan that
// projects only what is near the view; a circle is kept by the box of its
// arc, not of its two points, and is drawn as a circle alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"

namespace {

constexpr int kW = 160, kH = 120;
constexpr std::uint32_t kRed = 0xFF0000u;

struct EdgeCase {
  std::string name;
  SHORT width;                 // host pen width: negative is hundredths of world units
  std::vector<double> points;  // world (x, y, z) triples
  double panY;                 // world y the view moves to afterwards (0: no pan)
  int probeX, probeY;          // a window pixel the ink covers (or not), within a pixel
  USHORT type = 0;             // polyline type: 1 is a circle
  bool inked = true;           // whether the probe carries the pen's colour
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class WidePens : public vorerar::testing::HostWindowTest<::testing::TestWithParam<EdgeCase>> {
 protected:
  void SetUp() override {
    OpenWindow(kW, kH);
    ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_GDI);
  }
  std::uint32_t Pixel(int x, int y) const {
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
    return px[y * (pitch / 4) + x] & 0xFFFFFFu;
  }
};

TEST_P(WidePens, InkReachingIntoTheWindowIsDrawn) {
  const EdgeCase& c = GetParam();
  USHORT yellow[3] = {255, 255, 0}, red[3] = {255, 0, 0};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, yellow, 0);  // pen 0 highlights
  zimShowCreatePen(nullptr, 0, 1.0f, c.width, red, 0);
  std::vector<double> p = c.points;
  zimShowAppendPolylines(
      zimShowCreatePolylines(1, p.data(), static_cast<int>(p.size() / 3), c.type));
  zimShowPresent();
  if (c.panY != 0.0) {
    zimShowRendering(window);
    double eye[3] = {0, c.panY, 20000}, target[3] = {0, c.panY, 0}, up[3] = {0, 1, 0};
    double scale = 1.0;
    zimShowSetCameraData(eye, target, up, 0, 40000, kW, kH, scale, 0);
    zimShowRefreshCamera(1);
  }
  zimShowRendering(window);
  // Within a pixel: GDIs round where a slanting arc or an edge falls.
  bool inked = false;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) inked = inked || Pixel(c.probeX + dx, c.probeY + dy) == kRed;
  }
  EXPECT_EQ(inked, c.inked) << "at " << c.probeX << "," << c.probeY;
}

// Plan view at one pixel a world unit: window y = 60 - world y, window
// x = 80 + world x (the axis indicator's line runs down column 80).
INSTANTIATE_TEST_SUITE_P(
    Edges, WidePens,
    ::testing::Values(
        // 20 pixels wide, centre line 6 pixels above the top: ink down to row 3.
        EdgeCase{"PolylineAboveTheTop", -2000, {-50, 66, 0, 0, 66, 0, 50, 66, 0}, 0, 70, 2},
        EdgeCase{"SegmentAboveTheTop", -2000, {-50, 66, 0, 50, 66, 0}, 0, 70, 2},
        EdgeCase{"SegmentBesideTheRight", -2000, {86, -30, 0, 86, 30, 0}, 0, kW - 3, 60},
        EdgeCase{"SegmentBelowTheBottom", -2000, {-50, -65, 0, 50, -65, 0}, 0, 70, kH - 3},
        // 60 pixels wide; the pan leaves the centre line 20 pixels above the
        // top, beyond the margin an interactive view projects within.
        EdgeCase{"PolylineAfterAPan", -6000, {-50, 0, 0, 0, 0, 0, 50, 0, 0}, -80, 70, 5},
        // Centre (-120, 60) and second point (-120, -180) both outside; the
        // arc of radius 240 crosses the window through (120, 64), below the
        // indicator's row 60.
        EdgeCase{"CircleCrossingTheWindow", 100, {-200, 0, 0, -200, 240, 0}, 0, 120, 64, 1},
        EdgeCase{"CircleCrossingAfterAPan", 100, {-200, 0, 0, -200, 240, 0}, 1, 120, 65, 1},
        // A circle through its top point (80, 30): nothing on the chord from
        // there to the arc's right end (110, 60).
        EdgeCase{"CircleDrawsNoChord", 100, {0, 0, 0, 0, 30, 0}, 0, 95, 45, 1, false},
        EdgeCase{"WideCircleDrawsNoChord", 500, {0, 0, 0, 0, 30, 0}, 0, 95, 45, 1, false}),
    [](const ::testing::TestParamInfo<EdgeCase>& i) { return i.param.name; });

}  // namespace
