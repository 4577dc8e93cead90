// Paints on the Direct3D path: with the frame cache a paint puts the saved
// frame back and draws the overlays over it; the picture is the one a paint
// that draws the whole scene gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"

namespace {

constexpr int kW = 160, kH = 120;

std::vector<std::uint32_t> WindowPixels(HWND window) {
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(px[y * (pitch / 4) + x] & 0xFFFFFF);
  return out;
}

using Direct3DPaint = vorerar::testing::HostWindowTest<>;

TEST_F(Direct3DPaint, TheAxisLabelsLookTheSameWithAndWithoutTheFrameCache) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow(kW, kH, vorerar::testing::HostView::kSize));
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_DIRECT3D);
  zimShowOpenAxis(1);
  zimShowPresent();
  zimShowRefreshCamera(0);  // the frame cache on: restore and overlays
  zimShowRendering(window);
  const std::vector<std::uint32_t> cached = WindowPixels(window);
  zimShowRendering(window);
  EXPECT_TRUE(WindowPixels(window) == cached) << "a second cached paint changes nothing";
  zimShowRefreshCamera(1);  // a drag: the whole scene straight to the window
  zimShowRendering(window);
  const std::vector<std::uint32_t> whole = WindowPixels(window);
  std::size_t differ = 0, drawn = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    differ += whole[i] != cached[i];
    drawn += whole[i] != whole[0];
  }
  EXPECT_GT(drawn, 20u) << "the axis and its labels are on the window";
  EXPECT_EQ(differ, 0u) << "the labels were blended over themselves";
  zimShowRefreshCamera(0);
}

}  // namespace
