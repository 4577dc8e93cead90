// Copies of whole surfaces: they may share pixels, but afterwards each side
// shows only what was written to it.
#include "tests/d3d9/fixture.h"

namespace d3d9test {
namespace {

class Copy : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_);
  }
  void TearDown() override {
    if (back_ != nullptr) back_->Release();
    DeviceTest::TearDown();
  }
  IDirect3DSurface9* Target() {
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(dev_->CreateRenderTarget(64, 48, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &s,
                                       nullptr),
              D3D_OK);
    return s;
  }
  static std::uint32_t At(IDirect3DSurface9* s, int x, int y) {
    D3DLOCKED_RECT lr{};
    if (FAILED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return 0xDEADu;
    const std::uint32_t v = static_cast<const std::uint32_t*>(lr.pBits)[y * (lr.Pitch / 4) + x];
    s->UnlockRect();
    return v & 0xFFFFFF;
  }
  void Square(float x, float y, D3DCOLOR c, float z = 0) {
    const XyzColor q[6] = {{x, y, z, c}, {x + 10, y, z, c},      {x + 10, y + 10, z, c},
                           {x, y, z, c}, {x + 10, y + 10, z, c}, {x, y + 10, z, c}};
    DrawUnlit(D3DPT_TRIANGLELIST, 2, q);
  }
  IDirect3DSurface9* back_ = nullptr;
};

TEST_F(Copy, DrawingAfterACopyChangesOnlyTheTarget) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000080u, 1.0f, 0);
  IDirect3DSurface9* saved = Target();
  ASSERT_EQ(
      D3DXLoadSurfaceFromSurface(saved, nullptr, nullptr, back_, nullptr, nullptr, D3DX_DEFAULT, 0),
      D3D_OK);
  Square(5, 5, 0xFFFF0000u);
  EXPECT_EQ(Pixel(ReadBack(), 8, 8), 0xFF0000u);
  EXPECT_EQ(At(saved, 8, 8), 0x000080u) << "the saved copy keeps what it was given";
  // Back again: the restored frame and a present of it show the copy.
  ASSERT_EQ(
      D3DXLoadSurfaceFromSurface(back_, nullptr, nullptr, saved, nullptr, nullptr, D3DX_DEFAULT, 0),
      D3D_OK);
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* px = zimHostWindowPixels(window_, &w, &h, &pitch);
  EXPECT_EQ(px[8 * (pitch / 4) + 8] & 0xFFFFFF, 0x000080u);
  Square(30, 30, 0xFF00FF00u);
  EXPECT_EQ(Pixel(ReadBack(), 33, 33), 0x00FF00u);
  EXPECT_EQ(At(saved, 33, 33), 0x000080u);
  saved->Release();
}

// A paint of overlays: the saved frame put back, something drawn over it
// and presented. The window shows both; the saved frame, whose pixels the
// back buffer shared, must not take the overlay, and the next paint of the
// frame alone must not show it either.
TEST_F(Copy, OverlaysPresentedOverASharedFrameStayOutOfIt) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000080u, 1.0f, 0);
  IDirect3DSurface9* saved = Target();
  ASSERT_EQ(
      D3DXLoadSurfaceFromSurface(saved, nullptr, nullptr, back_, nullptr, nullptr, D3DX_DEFAULT, 0),
      D3D_OK);
  int w = 0, h = 0, pitch = 0;
  auto window = [&](int x, int y) {
    const std::uint32_t* px = zimHostWindowPixels(window_, &w, &h, &pitch);
    return px[y * (pitch / 4) + x] & 0xFFFFFF;
  };
  for (int paint = 0; paint < 2; ++paint) {
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(back_, nullptr, nullptr, saved, nullptr, nullptr,
                                         D3DX_DEFAULT, 0),
              D3D_OK);
    Square(5.0f + 20 * paint, 5, 0xFFFF0000u);
    ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(window(8 + 20 * paint, 8), 0xFF0000u) << "paint " << paint;
    EXPECT_EQ(window(8 + 20 * (1 - paint), 8), 0x000080u) << "paint " << paint;
    EXPECT_EQ(window(50, 40), 0x000080u);
    EXPECT_EQ(At(saved, 8 + 20 * paint, 8), 0x000080u) << "the overlay reached the saved frame";
  }
  // Drawn and read back without a Present, the back buffer holds the draw.
  ASSERT_EQ(
      D3DXLoadSurfaceFromSurface(back_, nullptr, nullptr, saved, nullptr, nullptr, D3DX_DEFAULT, 0),
      D3D_OK);
  Square(40, 30, 0xFF00FF00u);
  EXPECT_EQ(Pixel(ReadBack(), 43, 33), 0x00FF00u);
  EXPECT_EQ(At(saved, 43, 33), 0x000080u);
  saved->Release();
}

TEST_F(Copy, WritingALockedCopyLeavesTheSourceAlone) {
  IDirect3DSurface9* a = Target();
  IDirect3DSurface9* b = nullptr;
  ASSERT_EQ(
      dev_->CreateOffscreenPlainSurface(64, 48, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &b, nullptr),
      D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(a->LockRect(&lr, nullptr, 0), D3D_OK);
  static_cast<std::uint32_t*>(lr.pBits)[0] = 0x123456u;
  a->UnlockRect();
  ASSERT_EQ(dev_->GetRenderTargetData(a, b), D3D_OK);
  EXPECT_EQ(At(b, 0, 0), 0x123456u);
  ASSERT_EQ(b->LockRect(&lr, nullptr, 0), D3D_OK);
  static_cast<std::uint32_t*>(lr.pBits)[0] = 0x654321u;
  b->UnlockRect();
  EXPECT_EQ(At(a, 0, 0), 0x123456u);
  EXPECT_EQ(At(b, 0, 0), 0x654321u);
  // A copy over part of a surface keeps the rest.
  const RECT part{0, 0, 32, 48};
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(a, nullptr, &part, b, nullptr, &part, D3DX_FILTER_NONE, 0),
            D3D_OK);
  EXPECT_EQ(At(a, 0, 0), 0x654321u);
  b->Release();
  a->Release();
}

TEST_F(Copy, ADepthCopyAndItsSourceAreClearedApart) {
  IDirect3DSurface9* depth = nullptr;
  IDirect3DSurface9* saved = nullptr;
  dev_->GetDepthStencilSurface(&depth);
  ASSERT_EQ(dev_->CreateDepthStencilSurface(64, 48, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE,
                                            &saved, nullptr),
            D3D_OK);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
  ASSERT_EQ(dev_->StretchRect(depth, nullptr, saved, nullptr, D3DTEXF_NONE), D3D_OK);
  dev_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  Square(5, 5, 0xFFFF0000u, 0.5f);  // passes against 1
  ASSERT_EQ(dev_->StretchRect(saved, nullptr, depth, nullptr, D3DTEXF_NONE), D3D_OK);
  Square(20, 5, 0xFF00FF00u, 0.5f);  // hidden by the saved 0.25
  const auto px = ReadBack();
  EXPECT_EQ(Pixel(px, 8, 8), 0xFF0000u);
  EXPECT_EQ(Pixel(px, 23, 8), 0u);
  saved->Release();
  depth->Release();
}

}  // namespace
}  // namespace d3d9test
