// The ends of the passes: saved frame and depth, frame and trace surfaces,
// the surface data a host reads, presenting, device loss, and a renderer
// without a device.
#include <cstring>

#include "controller/renderfactory.h"
#include "tests/d3drender/fixture.h"

namespace vorerar::d3dtest {
namespace {

class FrameTest : public D3DRenderTest {
 protected:
  void SetUp() override {
    D3DRenderTest::SetUp();
    // The coordinate-axis indicator is switched off, so the pixels read back come from the test's
    // own shapes. The indicator test turns it on again.
    render_->OpenAxis(0);
  }
  // A mesh-element quad over the pixel box at depth `y` (larger is nearer).
  void Quad(short pass, float x0, float y0, float x1, float y1, float depth, zimShowColor c) {
    zimShowVertex3d p[4] = {At(x0, y0), At(x1, y0), At(x1, y1), At(x0, y1)};
    // At returns points with a second coordinate of 0; replacing it moves the quad towards the eye
    // or away without shifting it on the screen. There is no clear here, so a quad can be drawn
    // over a restored frame.
    for (zimShowVertex3d& v : p) v.y = depth;
    const zimShowVertex3d n[1] = {{0, 1, 0}};
    const ULONG pairs[8] = {0, 0, 1, 0, 2, 0, 3, 0};
    const ULONG idx[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(render_->SetMeshVertices(p, 4, n, 1, pairs, 4), 1);
    ASSERT_EQ(render_->SetMeshIndices(idx, 6), 1);
    ASSERT_EQ(render_->BeginPass(pass), 1);
    ASSERT_EQ(render_->BeginDraw(kDrawTriangles), 1);
    render_->SetColor(&c);
    render_->DrawTriangles(0, 6);
    render_->EndDraw();
    render_->EndPass(0);
  }
  const zimShowColor red_{255, 0, 0}, green_{0, 255, 0};
};

TEST_F(FrameTest, TheScenePassSavesFrameAndDepth) {
  // State 1 followed by SetRenderStates is what gives the pass a depth buffer to save; the next
  // test leaves both out and gets no saved depth.
  ASSERT_EQ(render_->SetState(1), 1);
  render_->SetRenderStates();
  render_->ClearBackground();
  Quad(kPassScene, 10, 10, 30, 30, 100.0f, red_);
  ASSERT_NE(record_.savedFrame, nullptr);
  ASSERT_NE(record_.savedDepth, nullptr);
  EXPECT_EQ(record_.savedDepthFlag, 1);
  EXPECT_EQ(Pixel(SurfacePixels(record_.savedFrame), 20, 20), Rgb(255, 0, 0));

  // Restored frame and depth: a farther quad stays behind the saved one.
  render_->SetBackgroundColor(0, 0, 0, 90);
  render_->ClearBackground();
  // The result is 0 here although the frame is restored, and also 0 when there is nothing to
  // restore, so the pixels below have to prove it.
  EXPECT_EQ(render_->RestoreFrame(), 0);
  // The saved quad covers columns 10 to 30 at depth 100, this one 20 to 40 at depth -100. Column
  // 25 lies in both and stays red if the saved depth is back; column 35 lies in the new quad alone
  // and turns green.
  Quad(kPassOverlay, 20, 10, 40, 30, -100.0f, green_);
  std::vector<std::uint32_t> px = BackBuffer();
  EXPECT_EQ(Pixel(px, 25, 20), Rgb(255, 0, 0));
  EXPECT_EQ(Pixel(px, 35, 20), Rgb(0, 255, 0));
  EXPECT_EQ(Pixel(px, 5, 5), kBlack) << "the saved background";
}

TEST_F(FrameTest, WithoutDepthTestThereIsNoSavedDepth) {
  DrawLines(kPassScene, {At(5, 20), At(40, 20)}, red_);
  ASSERT_NE(record_.savedFrame, nullptr);
  EXPECT_EQ(record_.savedDepth, nullptr);
  EXPECT_EQ(record_.savedDepthFlag, 0);
}

TEST_F(FrameTest, RefusedDepthCopiesLeaveOnlyTheFrame) {
  ASSERT_EQ(render_->SetState(1), 1);
  render_->SetRenderStates();
  // Refuses the copy of the depth surface while the colour copy still works. The flag must then
  // stay 0, and restoring the frame must go on without depth.
  D3D9FaultDepthStretchRectFails(true);
  render_->ClearBackground();
  Quad(kPassScene, 10, 10, 30, 30, 0.0f, red_);
  EXPECT_NE(record_.savedFrame, nullptr);
  EXPECT_EQ(record_.savedDepth, nullptr);
  EXPECT_EQ(record_.savedDepthFlag, 0);
  render_->ClearBackground();
  EXPECT_EQ(render_->RestoreFrame(), 0);
  EXPECT_EQ(Pixel(BackBuffer(), 20, 20), Rgb(255, 0, 0));
}

TEST_F(FrameTest, FailedCopiesLeaveSurfacesEmpty) {
  // One entry makes index 0 valid, so the null entry below is due to the failed copy and not to
  // the index.
  render_->SetCountOfFrameSurfaces(1);
  D3D9FaultSurfaceCopyFails(true);
  DrawLines(kPassScene, {At(5, 20), At(40, 20)}, red_);
  EXPECT_EQ(record_.savedFrame, nullptr);
  render_->ClearBackground();
  ASSERT_EQ(render_->BeginPass(kPassFrameRecord), 1);
  render_->EndPass(0);
  EXPECT_EQ(record_.frameSurfaces[0], nullptr);
  ASSERT_EQ(render_->BeginPass(kPassTrace), 1);
  render_->EndPass(0);
  EXPECT_EQ(record_.traceSurface, nullptr);
  // Having no saved frame or recorded surface is a plain 0 here, not E_FAIL.
  EXPECT_EQ(render_->RestoreFrame(), 0);
  EXPECT_EQ(render_->RenderFrameSurface(0), 0);
  unsigned char* none = nullptr;
  int pitch = 0;
  // The size query with a null buffer needs no saved frame: 64 * 4 * 48 = 12288 bytes. With a real
  // buffer and nothing saved, the result is 0.
  EXPECT_EQ(render_->GetDrawSurfaceData(&none, &pitch), width_ * 4 * height_);
  std::vector<unsigned char> buffer(static_cast<std::size_t>(width_) * 4 * height_);
  unsigned char* out = buffer.data();
  EXPECT_EQ(render_->GetDrawSurfaceData(&out, &pitch), 0) << "nothing to copy";
}

TEST_F(FrameTest, HostsReadTheSavedFrameRowByRow) {
  DrawLines(kPassScene, {At(5, 20), At(40, 20)}, red_);
  unsigned char* none = nullptr;
  int pitch = 0;
  ASSERT_EQ(render_->GetDrawSurfaceData(&none, &pitch), width_ * 4 * height_);
  // After the size query the pitch doesn't hold the length of a row. The copying call below sets
  // it to the bytes per row, 64 * 4 = 256, and returns the number of rows.
  EXPECT_EQ(pitch, 32);
  // The 0xAB filler differs from black, so the black pixel checked in row 21 must have been
  // written by the copy.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(width_) * 4 * height_, 0xAB);
  unsigned char* out = buffer.data();
  ASSERT_EQ(render_->GetDrawSurfaceData(&out, &pitch), height_);
  EXPECT_EQ(pitch, width_ * 4);
  std::uint32_t px;
  std::memcpy(&px, &buffer[(20 * width_ + 20) * 4], 4);
  EXPECT_EQ(px & 0xFFFFFF, Rgb(255, 0, 0));
  std::memcpy(&px, &buffer[(21 * width_ + 20) * 4], 4);
  EXPECT_EQ(px & 0xFFFFFF, kBlack);
}

TEST_F(FrameTest, FrameSurfacesAreRecordedAndShownByIndex) {
  render_->SetCountOfFrameSurfaces(3);
  ASSERT_EQ(record_.frameSurfaces.size(), 3u);
  // Pass 6 keeps the trace; pass 3 starts from it.
  DrawLines(kPassTrace, {At(5, 20), At(40, 20)}, red_);
  ASSERT_NE(record_.traceSurface, nullptr);
  render_->SetBackgroundColor(0, 0, 0, 90);
  render_->ClearBackground();
  // Nothing is drawn in this pass, and the background was cleared just before, so the red pixel in
  // the recorded surface can only come from the trace.
  ASSERT_EQ(render_->BeginPass(kPassFrameRecord), 1);
  // The argument of EndPass chooses the entry that receives the frame; entry 0 stays empty.
  render_->EndPass(1);
  ASSERT_NE(record_.frameSurfaces[1], nullptr);
  EXPECT_EQ(record_.frameSurfaces[0], nullptr);
  EXPECT_EQ(Pixel(SurfacePixels(record_.frameSurfaces[1]), 20, 20), Rgb(255, 0, 0));

  // Clears the red line away, so that finding it again proves that the recorded surface was drawn.
  render_->ClearBackground();
  EXPECT_EQ(render_->RenderFrameSurface(1), 1);
  EXPECT_EQ(Pixel(BackBuffer(), 20, 20), Rgb(255, 0, 0));
  // Index 0 is in range but empty, 3 is one past the end, and -1 and 1000 are far from any entry;
  // the answer is the same 0.
  for (int index : {0, 3, -1, 1000}) EXPECT_EQ(render_->RenderFrameSurface(index), 0) << index;
  // Pass 3 with an index outside the list records nothing.
  ASSERT_EQ(render_->BeginPass(kPassFrameRecord), 1);
  render_->EndPass(7);
  // Shrinking drops the surface in entry 1, and growing again must not bring it back.
  render_->SetCountOfFrameSurfaces(1);
  EXPECT_EQ(render_->RenderFrameSurface(1), 0);
  render_->SetCountOfFrameSurfaces(2);
  EXPECT_EQ(record_.frameSurfaces[1], nullptr) << "new entries are empty";
  render_->ClearFrameSurfaces();
  EXPECT_TRUE(record_.frameSurfaces.empty());
}

TEST_F(FrameTest, TraceSurfaceCopiesTheBackBuffer) {
  render_->ClearBackground();
  // Called outside a pass, so it takes the back buffer as the clear left it.
  render_->SaveTraceSurface();
  ASSERT_NE(record_.traceSurface, nullptr);
  EXPECT_EQ(Pixel(SurfacePixels(record_.traceSurface), 3, 3), kBlack);
}

TEST_F(FrameTest, PresentShowsTheBackBufferAndReportsALostDevice) {
  DrawLines(kPassSceneUnsaved, {At(5, 20), At(40, 20)}, red_);
  ASSERT_EQ(render_->Present(), 1);
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* shown = zimHostWindowPixels(window_, &w, &h, &pitch);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown[20 * (pitch / 4) + 20] & 0xFFFFFF, Rgb(255, 0, 0));

  // The loss is played through in both states, since state 1 fills the mesh buffers and state 0
  // the line buffer, and both kinds must survive a reset.
  for (short state : {1, 0}) {
    render_->SetState(state);
    render_->RestoreObjects();
    if (state == 1) {
      Quad(kPassScene, 10, 10, 30, 30, 0.0f, red_);
    } else {
      DrawLines(kPassScene, {At(5, 20), At(40, 20)}, red_);
    }
    D3D9FaultLoseDeviceAtNextPresent(true);
    EXPECT_EQ(render_->Present(), E_FAIL);
    EXPECT_EQ(record_.lost, 1);
    // A second present doesn't bring the device back; it keeps failing until Reset succeeds.
    EXPECT_EQ(render_->Present(), E_FAIL) << "lost until reset";
    // The controller's reset: every default-pool resource must be gone, or
    // the device refuses the reset.
    render_->OnLostDevice();
    // OnLostDevice is not enough by itself: the surfaces in the record are released separately.
    ReleaseFrameSurfaces(record_, true);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = static_cast<UINT>(width_);
    pp.BackBufferHeight = static_cast<UINT>(height_);
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.hDeviceWindow = window_;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    ASSERT_EQ(record_.device->Reset(&pp), D3D_OK) << "state " << state;
    // Reset puts the device back to its default states, so the view, the render states and the
    // buffers are set up again before drawing. The new line is green to tell it from the red one
    // shown before the loss.
    BuildView(record_);
    EXPECT_EQ(render_->OnResetDevice(), 1);
    render_->SetRenderStates();
    ASSERT_EQ(render_->RestoreObjects(), 1);
    render_->ClearBackground();
    DrawLines(kPassSceneUnsaved, {At(5, 20), At(40, 20)}, green_);
    EXPECT_EQ(render_->Present(), 1);
    EXPECT_EQ(record_.lost, 0);
    shown = zimHostWindowPixels(window_, &w, &h, &pitch);
    EXPECT_EQ(shown[20 * (pitch / 4) + 20] & 0xFFFFFF, Rgb(0, 255, 0));
  }
}

TEST_F(FrameTest, AFailingSceneStopsThePass) {
  D3D9FaultSceneFails(true);
  EXPECT_EQ(render_->ClearBackground(), E_FAIL);
  EXPECT_EQ(record_.lost, 1);
  // A pass refuses to start after the failed clear. Once scenes work again, a new clear is enough
  // and no device reset is needed.
  EXPECT_EQ(render_->BeginPass(kPassScene), E_FAIL);
  D3D9FaultSceneFails(false);
  EXPECT_EQ(render_->ClearBackground(), 1);
  EXPECT_EQ(render_->BeginPass(kPassScene), 1);
  render_->EndPass(0);
}

TEST_F(FrameTest, TheTransientPassUsesTheShortLifeTransform) {
  // The translation stands in the last row. The second and third coordinates change places on the
  // way to the device, so (7, 8, 9) arrives as (7, 9, 8).
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
  render_->SetShortLifeTransform(m);
  ASSERT_EQ(render_->BeginPass(kPassTransient), 1);
  D3DXMATRIX world;
  record_.device->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(world._41, 7.0f);
  EXPECT_EQ(world._42, 9.0f);
  EXPECT_EQ(world._43, 8.0f);
  render_->EndPass(0);
  // The end of the pass must put the identity back, or the translation would shift whatever is
  // drawn next.
  record_.device->GetTransform(D3DTS_WORLD, &world);
  EXPECT_TRUE(world == IdentityMatrix());
}

TEST_F(FrameTest, TheIndicatorIsDrawnFirstOnlyWithoutTheFrameCache) {
  render_->OpenAxis(1);
  zimShowVertex3d o = At(20, 30);
  render_->PlaceCoordAxis(4.0f, o.x, o.y, o.z);
  for (int cache : {0, 1}) {
    render_->SetFrameCache(cache);
    // Clears the indicator of the first round away; otherwise it would still be seen in the
    // second, where the cache is on and it must be missing.
    render_->ClearBackground();
    ASSERT_EQ(render_->BeginPass(kPassSceneUnsaved), 1);
    render_->EndPass(0);
    // The X shaft runs from (20 - 7/4) to (20 + 70/4) on row 30.
    EXPECT_EQ(Pixel(BackBuffer(), 30, 30) != kBlack, cache == 0) << cache;
  }
}

class NoDeviceTest : public ::testing::Test {
 protected:
  zimShowDeviceRecord record_;
};

TEST_F(NoDeviceTest, EveryOperationFailsOrDoesNothing) {
  // The same calls run on a record without a device and on no record at all, so the renderer has
  // to test both pointers before use.
  for (zimShowDeviceRecord* record : {&record_, static_cast<zimShowDeviceRecord*>(nullptr)}) {
    zimShowD3DRender r(record);
    EXPECT_EQ(r.line, nullptr);
    EXPECT_EQ(r.ClearBackground(), E_FAIL);
    EXPECT_EQ(r.BeginPass(kPassScene), E_FAIL);
    r.EndPass(0);
    EXPECT_EQ(r.BeginDraw(kDrawWires), E_FAIL);
    EXPECT_EQ(r.Present(), E_FAIL);
    EXPECT_EQ(r.RestoreObjects(), E_FAIL);
    EXPECT_EQ(r.RestoreFrame(), 0);
    EXPECT_EQ(r.RenderFrameSurface(0), 0);
    EXPECT_EQ(r.SetPointSize(4.0f), E_FAIL);
    const zimShowVertex3d v[2] = {};
    EXPECT_EQ(r.SetWireVertices(v, 2), E_FAIL);
    // Starts as a non-null value, so the null found after the call must have been written by
    // LockPoints.
    void* out = &out;
    EXPECT_EQ(r.LockPoints(&out, 2), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(r.Pick(1, 1), -2);
    LONG* ids = nullptr;
    EXPECT_EQ(r.Picks(ids, 1, 1), -2);
    unsigned char* none = nullptr;
    int pitch = 0;
    // Without a device even the size query gives 0, unlike the query on a device with no saved
    // frame.
    EXPECT_EQ(r.GetDrawSurfaceData(&none, &pitch), 0);
    zimShowColor c{1, 2, 3};
    r.SetPen(0xFFFFFFFFu, 1.0f, nullptr, 0, 1.0f, 2.0f, &c);
    r.SetColor(&c);
    r.DrawWires(0, 2, 0);
    r.DrawScreenPolyline(nullptr, v, 2, 0, 0);
    EXPECT_EQ(r.DrawGrips(&v[0].x, 1), E_FAIL);
    r.PlaceCoordAxis(1.0f, 0, 0, 0);
    r.DrawUCSAxis();
    r.SetCountOfFrameSurfaces(2);
    r.ClearFrameSurfaces();
    r.OnLostDevice();
    // State changes and the reset notice report success without a device, in contrast to the
    // drawing calls above.
    EXPECT_EQ(r.SetState(1), 1);
    EXPECT_EQ(r.OnResetDevice(), 1);
    r.SetRenderStates();
    r.ClearBufOfRender(0);
  }
  EXPECT_EQ(record_.lost, 1) << "a clear without a device marks it lost";
}

}  // namespace
}  // namespace vorerar::d3dtest
