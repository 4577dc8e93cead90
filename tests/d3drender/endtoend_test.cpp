// The Direct3D renderer inside the whole drawing cycle: a controller on a
// headless window in render mode 0, data through the operations, the
// window's pixels and picks back.
#include "controller/settings.h"
#include "host/entries.h"
#include "tests/d3drender/fixture.h"

namespace vorerar::d3dtest {
namespace {

// Masks the result to 24 bits, so the 0xFFFFFFFF given for a missing image or a point outside it
// equals no real colour and fails any comparison. The pitch is in bytes, hence the division by 4.
std::uint32_t WindowPixel(HWND window, int x, int y) {
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* p = zimHostWindowPixels(window, &w, &h, &pitch);
  if (p == nullptr || x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFFu;
  return p[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch / 4) +
           static_cast<std::size_t>(x)] &
         0xFFFFFFu;
}

// Each test starts from an empty show with one controller on a 200 by 150 window. TearDown clears
// the show before it destroys the window that the controller was appended for.
class D3DEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ops::zimShowClear();
    window = zimHostCreateWindow(200, 150);
    ASSERT_NE(ops::zimShowAppendController(window), nullptr);
    ops::zimShowOnSize(window, 200, 150);
    ops::zimShowSetRender(ZIM_RENDER_DIRECT3D);
    ASSERT_EQ(ops::zimShowGetCurRender(), ZIM_RENDER_DIRECT3D);
  }
  void TearDown() override {
    ops::zimShowClear();
    zimHostDestroyWindow(window);
    Settings() = saved;
    D3D9FaultsClear();
  }
  // Copied when the fixture is constructed, before SetUp selects the renderer, so TearDown can put
  // the earlier settings back.
  zimShowSettings saved = Settings();
  HWND window = nullptr;
};

TEST_F(D3DEndToEnd, PolylineOnTheWindowAndUnderThePick) {
  USHORT grey[3] = {9, 9, 9}, red[3] = {255, 0, 0};
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, grey, 0);  // pen 0 shows highlights only
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double pts[6] = {-2000, 400, 0, 2000, 400, 0};
  ULONG line = ops::zimShowCreatePolylines(17, pts, 2, 0);
  ops::zimShowAppendPolylines(line);
  LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The probes come from projected end points, so the test needs no knowledge of the camera's
  // scale.
  ops::zimShowW2S(x0, y0, -2000, 400, 0);
  ops::zimShowW2S(x1, y1, 2000, 400, 0);
  ASSERT_EQ(y0, y1);
  // Leaves room for mid and mid + 10, which must both lie on the line.
  ASSERT_LT(x0 + 20, x1);
  ops::zimShowPresent();
  ops::zimShowRendering(window);
  const int mid = x0 + 10;  // clear of the coordinate-axis indicator
  EXPECT_EQ(WindowPixel(window, mid, y0), Rgb(255, 0, 0));
  EXPECT_EQ(WindowPixel(window, mid, y0 + 5), 0u);
  // A pick three pixels off the line still hits; one twenty pixels off gives -1.
  EXPECT_EQ(ops::zimShowPick(mid, y0 + 3), 17);
  EXPECT_EQ(ops::zimShowPick(mid, y0 + 20), -1);
  LONG* ids = nullptr;
  ASSERT_EQ(ops::zimShowPicks(ids, mid, y0), 1);
  EXPECT_EQ(ids[0], 17);
  EXPECT_EQ(ops::zimShowRectPick(ids, mid, y0 - 5, 10, 10), 0) << "crossing, not inside";
  // The same ten by ten box, given from its right edge with a negative width, also takes lines
  // that merely cross it.
  ASSERT_EQ(ops::zimShowRectPick(ids, mid + 10, y0 - 5, -10, 10), 1);
  EXPECT_EQ(ids[0], 17);

  ops::zimShowShowPolylines(line, 0);
  ops::zimShowPresent();
  ops::zimShowRendering(window);
  EXPECT_EQ(WindowPixel(window, mid, y0), 0u);
  EXPECT_EQ(ops::zimShowPick(mid, y0), -1);
}

TEST_F(D3DEndToEnd, ALostDeviceIsResetAndDrawsAgain) {
  USHORT grey[3] = {9, 9, 9}, red[3] = {255, 0, 0};
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, grey, 0);
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double pts[6] = {-2000, 400, 0, 2000, 400, 0};
  ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(17, pts, 2, 0));
  LONG x0 = 0, y0 = 0;
  ops::zimShowW2S(x0, y0, -2000, 400, 0);
  ops::zimShowPresent();
  // Nothing is created or presented again after the loss, so the polyline and its pick must come
  // back from what is already held.
  D3D9FaultLoseDeviceAtNextPresent(true);
  ops::zimShowRendering(window);  // reported lost
  ops::zimShowRendering(window);  // reset, rebuilt and drawn
  EXPECT_EQ(WindowPixel(window, x0 + 10, y0), Rgb(255, 0, 0));
  EXPECT_EQ(ops::zimShowPick(x0 + 10, y0), 17);
}

}  // namespace
}  // namespace vorerar::d3dtest
