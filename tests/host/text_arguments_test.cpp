// The font and placement arguments of zimShowCreateText on both screen
// renderers: a font index that names no font is refused as the overlay sets
// refuse it, and the placement matrix places the glyph mesh on Direct3D (a
// buffer of zeros counts as none), so a host that passes the position in it
// sees both renderers show the text where the position projects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"

namespace {

constexpr int kW = 200, kH = 150;
constexpr ULONG kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr USHORT kBaselineLeft = 24;

struct Box {
  int left = kW, top = kH, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

class TextArguments : public vorerar::testing::HostWindowTest<::testing::TestWithParam<USHORT>> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(kW, kH));
    zimShowOpenAxis(0);
    zimShowSetRender(GetParam());
    ASSERT_EQ(zimShowGetCurRender(), GetParam());
    USHORT yellow[3] = {255, 255, 0}, red[3] = {255, 0, 0};
    zimShowCreateTextColor(yellow, 0);
    color = zimShowCreateTextColor(red, 0);
    LOGFONTA lf{};
    lf.lfHeight = 200;
    std::strcpy(lf.lfFaceName, "Arial");
    font = zimShowAppendFont(&lf, 20.0);
    ASSERT_EQ(font, 0u);
  }
  // "HHHH" at host (x, y, 0) in red, placed by `matrix`; only it is shown.
  Box Shown(double x, double y, double* matrix) {
    if (last != kNone) zimShowShowText(last, 0);
    double p[3] = {x, y, 0};
    const ULONG t = zimShowCreateText(7, "HHHH", p, kBaselineLeft, font, p, matrix, 0);
    EXPECT_NE(t, kNone);
    last = t;
    zimShowAppendTextColor(color);
    zimShowAppendText(t);
    zimShowPresent();
    zimShowRendering(window);
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
    Box b;
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        if ((px[row * (pitch / 4) + col] & 0xFFFFFF) != kRed) continue;
        b.left = std::min(b.left, col);
        b.right = std::max(b.right, col);
        b.top = std::min(b.top, row);
        b.bottom = std::max(b.bottom, row);
      }
    }
    return b;
  }
  ULONG color = 0;
  ULONG font = 0;
  ULONG last = kNone;  // the text shown last, hidden for the next
};

TEST_P(TextArguments, AFontThatIsNotThereIsRefused) {
  LOGFONTA lf{};
  lf.lfHeight = 200;
  std::strcpy(lf.lfFaceName, "Arial");
  ASSERT_EQ(zimShowAppendTempFont(&lf, 20.0), 0u);
  double p[3] = {0, 0, 0};
  for (ULONG unknown : {ULONG{1}, ULONG{77}, kNone}) {
    EXPECT_EQ(zimShowCreateText(7, "A", p, kBaselineLeft, unknown, p, nullptr, 0), kNone)
        << "font " << unknown;
    EXPECT_EQ(zimShowAppendTempText(7, "A", p, kBaselineLeft, unknown, p, nullptr, 0), kNone)
        << "overlay font " << unknown;
  }
  // Nothing was stored: the first text the host makes is text 0.
  EXPECT_EQ(zimShowCreateText(7, "A", p, kBaselineLeft, font, p, nullptr, 0), 0u);
  EXPECT_EQ(zimShowGetTextLength(1), 0) << "no second text";
}

TEST_P(TextArguments, TheMatrixPlacesTheGlyphMesh) {
  const Box plain = Shown(-40, 10, nullptr);
  ASSERT_FALSE(plain.Empty());
  LONG x = 0, y = 0;
  zimShowW2S(x, y, -40, 10, 0);
  EXPECT_NEAR(plain.left, x, 3);
  EXPECT_NEAR(plain.bottom, y, 2);

  // The host's usual matrix carries the position, and a buffer of zeros (no
  // placement at all) leaves the text at its position.
  double atPosition[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -40, 10, 0, 1};
  double zeros[16] = {};
  for (double* m : {atPosition, zeros}) {
    const Box b = Shown(-40, 10, m);
    ASSERT_FALSE(b.Empty());
    EXPECT_NEAR(b.left, plain.left, 1);
    EXPECT_NEAR(b.right, plain.right, 1);
    EXPECT_NEAR(b.top, plain.top, 1);
    EXPECT_NEAR(b.bottom, plain.bottom, 1);
  }
  // A matrix that carries another point moves the glyph mesh there (as a
  // drawing's mirrored texts need); screen texts stand at the position.
  double elsewhere[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 20, -20, 0, 1};
  const Box moved = Shown(-40, 10, elsewhere);
  ASSERT_FALSE(moved.Empty());
  if (GetParam() == 0) {
    LONG ex = 0, ey = 0;
    zimShowW2S(ex, ey, 20, -20, 0);
    EXPECT_NEAR(moved.left, ex, 3);
    EXPECT_NEAR(moved.bottom, ey, 2);
  } else {
    EXPECT_EQ(moved.left, plain.left);
    EXPECT_EQ(moved.bottom, plain.bottom);
  }
  EXPECT_EQ(zeros[0], 0.0) << "the matrix is read, never written";

  // A quarter turn about the host's z axis: Direct3D draws the glyph mesh
  // upwards from the position; the screen renderers draw texts along the
  // font's angle, from the same position.
  double turned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, -40, 10, 0, 1};
  const Box b = Shown(-40, 10, turned);
  ASSERT_FALSE(b.Empty());
  if (GetParam() == 0) {
    EXPECT_GT(b.bottom - b.top, b.right - b.left) << "upwards";
    EXPECT_NEAR(b.bottom, y, 3);
    EXPECT_LE(b.left, x + 1);
  } else {
    EXPECT_EQ(b.left, plain.left);
    EXPECT_EQ(b.bottom, plain.bottom);
  }
}

INSTANTIATE_TEST_SUITE_P(GdiAndDirect3D, TextArguments,
                         ::testing::Values(ZIM_RENDER_GDI, ZIM_RENDER_DIRECT3D),
                         [](const ::testing::TestParamInfo<USHORT>& info) {
                           return info.param == ZIM_RENDER_GDI ? std::string("Gdi")
                                                               : std::string("Direct3D");
                         });

}  // namespace
