// The font argument of zimShowCreateText on both screen renderers: a font
// index that names no font is refused as the overlay sets refuse it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"

namespace {

constexpr int kW = 200, kH = 150;
constexpr ULONG kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr USHORT kBaselineLeft = 24;

struct Box {
  int left = kW, top = kH, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

class TextArguments : public ::testing::TestWithParam<USHORT> {
 protected:
  void SetUp() override {
    zimShowClear();
    window = zimHostCreateWindow(kW, kH);
    ASSERT_NE(zimShowAppendController(window), nullptr);
    zimShowOnSize(window, kW, kH);
    double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    double scale = 1.0;
    zimShowSetCameraData(eye, target, up, 0, 40000, kW, kH, scale, 0);
    zimShowRefreshCamera(0);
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
  void TearDown() override {
    zimShowClear();
    zimHostDestroyWindow(window);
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
  HWND window = nullptr;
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

INSTANTIATE_TEST_SUITE_P(GdiAndDirect3D, TextArguments, ::testing::Values(USHORT{1}, USHORT{0}),
                         [](const ::testing::TestParamInfo<USHORT>& info) {
                           return info.param == 1 ? std::string("Gdi") : std::string("Direct3D");
                         });

}  // namespace
