// Copies of whole surfaces: they may share pixels, but afterwards each side
// shows only what was written to it.
#include <functional>

#include "tests/d3d9/fixture.h"

namespace d3d9test {
namespace {

// Holds a reference to the back buffer for the whole test, next to the device and window of the
// base fixture. Surfaces made with Target belong to the test, which must release them itself.
class Copy : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_);
  }
  void TearDown() override {
    // The reference taken by GetBackBuffer is given back before the base class tears down, since a
    // back buffer still held would count as a resource in use.
    if (back_ != nullptr) back_->Release();
    DeviceTest::TearDown();
  }
  // Created lockable (the TRUE argument) because At reads it through LockRect, and 64 x 48 so that
  // whole-surface copies need no scaling. The caller owns the reference.
  IDirect3DSurface9* Target() {
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(dev_->CreateRenderTarget(64, 48, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &s,
                                       nullptr),
              D3D_OK);
    return s;
  }
  // Pitch is in bytes, so a quarter of it is the row length in 32-bit pixels. The top byte has no
  // meaning in an X8R8G8B8 surface and is masked off. A failed lock gives 0xDEAD, a colour that no
  // test here expects, so the comparison fails instead of reading a null pointer.
  static std::uint32_t At(IDirect3DSurface9* s, int x, int y) {
    D3DLOCKED_RECT lr{};
    if (FAILED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return 0xDEADu;
    const std::uint32_t v = static_cast<const std::uint32_t*>(lr.pBits)[y * (lr.Pitch / 4) + x];
    s->UnlockRect();
    return v & 0xFFFFFF;
  }
  // Two triangles that share the diagonal from the top left to the bottom right corner. The tests
  // read three pixels in from the corner, for example (8, 8) for Square(5, 5), where the rules for
  // edge pixels cannot matter.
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
  // The draw goes to the back buffer after the copy. If the two surfaces still shared pixels at
  // this point, the red would also turn up at (8, 8) of the saved one.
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
  // Now the back buffer is the target of the last copy and the saved surface its source, so this
  // checks the separation in the other direction.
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
  // Fetches the window's pixels anew on each call, so it reads what the latest Present left there,
  // and follows the pitch reported with them.
  auto window = [&](int x, int y) {
    const std::uint32_t* px = zimHostWindowPixels(window_, &w, &h, &pitch);
    return px[y * (pitch / 4) + x] & 0xFFFFFF;
  };
  for (int paint = 0; paint < 2; ++paint) {
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(back_, nullptr, nullptr, saved, nullptr, nullptr,
                                         D3DX_DEFAULT, 0),
              D3D_OK);
    // Paint 0 draws at x = 5 and is read at 8; paint 1 draws at x = 25 and is read at 28.
    Square(5.0f + 20 * paint, 5, 0xFFFF0000u);
    ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(window(8 + 20 * paint, 8), 0xFF0000u) << "paint " << paint;
    // On paint 1 this reads x = 8, where paint 0 had its overlay. Blue there shows that putting
    // the saved frame back removed the earlier overlay from the window.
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
  // GetRenderTargetData needs a system memory surface with the size and format of the render
  // target, so b repeats those of a.
  ASSERT_EQ(
      dev_->CreateOffscreenPlainSurface(64, 48, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &b, nullptr),
      D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(a->LockRect(&lr, nullptr, 0), D3D_OK);
  static_cast<std::uint32_t*>(lr.pBits)[0] = 0x123456u;
  a->UnlockRect();
  ASSERT_EQ(dev_->GetRenderTargetData(a, b), D3D_OK);
  EXPECT_EQ(At(b, 0, 0), 0x123456u);
  // A lock for writing hands out a raw pointer, so b must have pixels of its own by the time the
  // lock returns; otherwise the store below would change a as well.
  ASSERT_EQ(b->LockRect(&lr, nullptr, 0), D3D_OK);
  static_cast<std::uint32_t*>(lr.pBits)[0] = 0x654321u;
  b->UnlockRect();
  EXPECT_EQ(At(a, 0, 0), 0x123456u);
  EXPECT_EQ(At(b, 0, 0), 0x654321u);
  // A copy over part of a surface keeps the rest.
  const RECT part{0, 0, 32, 48};
  // The rectangle is the left 32 of 64 columns. Pixel (0, 0) lies inside it, so a takes over the
  // 0x654321 written to b.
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
  // This clear must not reach the saved depth. If it did, the restore below would bring back 1
  // instead of 0.25, and the green square at 0.5 would show at (23, 8).
  dev_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  Square(5, 5, 0xFFFF0000u, 0.5f);  // passes against 1
  ASSERT_EQ(dev_->StretchRect(saved, nullptr, depth, nullptr, D3DTEXF_NONE), D3D_OK);
  Square(20, 5, 0xFF00FF00u, 0.5f);  // hidden by the saved 0.25
  const auto px = ReadBack();
  // The red square survives the restore because copying depth leaves the colours alone.
  EXPECT_EQ(Pixel(px, 8, 8), 0xFF0000u);
  EXPECT_EQ(Pixel(px, 23, 8), 0u);
  saved->Release();
  depth->Release();
}

// A whole copy of the back buffer taken while its scene is still queued (the
// pick pass copied onto the pick surface): the copy shows the scene as it
// was drawn, and the back buffer and depth show it too, whatever comes
// between the copy and the reading of either.
class QueuedCopy : public Copy {
 protected:
  // The scene is a blue ground with depth 1 and two red squares at depth 0.25, which hold the
  // pixels (8, 8) and (43, 33). Nothing is read or presented between the draws and the copy, so
  // the draws may still be waiting when the copy is made.
  void SetUp() override {
    Copy::SetUp();
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080u, 1.0f, 0);
    Square(5, 5, 0xFFFF0000u, 0.25f);
    Square(40, 30, 0xFFFF0000u, 0.25f);
    copy_ = Target();
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(copy_, nullptr, nullptr, back_, nullptr, nullptr,
                                         D3DX_DEFAULT, 0),
              D3D_OK);
  }
  void TearDown() override {
    // Tests that release the copy themselves set the pointer to null, so that it is not released a
    // second time here.
    if (copy_ != nullptr) copy_->Release();
    Copy::TearDown();
  }
  // Two pixels inside the red squares and two on the blue ground. (23, 8) and (3, 3) are also
  // where later draws put green in the back buffer, so a draw that leaks into the copy is caught.
  void ExpectCopyShowsTheScene() {
    EXPECT_EQ(At(copy_, 8, 8), 0xFF0000u);
    EXPECT_EQ(At(copy_, 43, 33), 0xFF0000u);
    EXPECT_EQ(At(copy_, 3, 3), 0x000080u);
    EXPECT_EQ(At(copy_, 23, 8), 0x000080u);
  }
  IDirect3DSurface9* copy_ = nullptr;
};

TEST_F(QueuedCopy, TheCopyAndTheBackBufferShowTheSceneWhateverFollows) {
  struct Case {
    const char* what;
    std::function<void()> after;
    // Reading either surface may be what makes waiting draws happen, so both orders are tried.
    // When this is set the copy is read twice, before and after the back buffer.
    bool copyFirst;  // the copy read before the back buffer
    // Expected back buffer at (8, 8), (3, 3) and (43, 33).
    std::uint32_t at8, at3, at43;
  };
  const Case cases[] = {
      {"nothing", [] {}, false, 0xFF0000u, 0x000080u, 0xFF0000u},
      {"nothing, the copy read first", [] {}, true, 0xFF0000u, 0x000080u, 0xFF0000u},
      {"a whole clear and a draw",
       [this] {
         // Depth is back at 1 everywhere, so the green square at 0.5 passes and covers both (8, 8)
         // and (3, 3). (43, 33) keeps the clear's 0.
         dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
         Square(2, 2, 0xFF00FF00u, 0.5f);
       },
       false, 0x00FF00u, 0x00FF00u, 0u},
      {"a draw behind the scene", [this] { Square(2, 2, 0xFF00FF00u, 0.5f); }, false, 0xFF0000u,
       0x00FF00u, 0xFF0000u},
      {"a clear of the colour alone and a draw behind the scene's depth",
       [this] {
         // Depth stays as the scene left it. At (8, 8) it is 0.25, so the green at 0.5 is rejected
         // and the cleared 0 remains; at (3, 3) it is 1 and the green passes.
         dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
         Square(2, 2, 0xFF00FF00u, 0.5f);
       },
       false, 0u, 0x00FF00u, 0u},
      {"a clear of the left half",
       [this] {
         // Columns 0 to 31 hold (8, 8) and (3, 3), which become 0. (43, 33) lies to the right and
         // keeps its red.
         const D3DRECT left{0, 0, 32, 48};
         dev_->Clear(1, &left, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
       },
       false, 0u, 0u, 0xFF0000u},
      {"other states and transforms",
       [this] {
         D3DXMATRIX m;
         D3DXMatrixScaling(&m, 0.5f, 0.5f, 1.0f);
         dev_->SetTransform(D3DTS_WORLD, &m);
         // Draws must use the states in force when they were issued. Were the waiting scene drawn
         // with this comparison, all its pixels would be rejected and the squares would be
         // missing.
         dev_->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
       },
       false, 0xFF0000u, 0x000080u, 0xFF0000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already run SetUp once and runs TearDown once more at the end. Tearing
    // down first therefore keeps the calls paired, and each case starts from a fresh scene and
    // copy.
    TearDown();
    SetUp();
    c.after();
    if (c.copyFirst) ExpectCopyShowsTheScene();
    const auto px = ReadBack();
    EXPECT_EQ(Pixel(px, 8, 8), c.at8);
    EXPECT_EQ(Pixel(px, 3, 3), c.at3);
    EXPECT_EQ(Pixel(px, 43, 33), c.at43);
    ExpectCopyShowsTheScene();
  }
}

TEST_F(QueuedCopy, APresentShowsTheScene) {
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* px = zimHostWindowPixels(window_, &w, &h, &pitch);
  EXPECT_EQ(px[8 * (pitch / 4) + 8] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px[3 * (pitch / 4) + 3] & 0xFFFFFF, 0x000080u);
  ExpectCopyShowsTheScene();
}

TEST_F(QueuedCopy, TheBackBufferKeepsTheSceneWhenTheCopyGoes) {
  // The copy goes before anything has been read. Draws that it was waiting for are still needed by
  // the back buffer and must not be dropped with it.
  copy_->Release();
  copy_ = nullptr;
  const auto px = ReadBack();
  EXPECT_EQ(Pixel(px, 8, 8), 0xFF0000u);
  EXPECT_EQ(Pixel(px, 3, 3), 0x000080u);
  // Cleared whole and drawn over, then the copy goes: only the new draw.
  TearDown();
  SetUp();
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  Square(20, 5, 0xFF00FF00u, 0.5f);
  // The clear has made the old scene irrelevant to the back buffer. Releasing the copy must
  // neither bring the red back at (8, 8) nor lose the green drawn since.
  copy_->Release();
  copy_ = nullptr;
  const auto after = ReadBack();
  EXPECT_EQ(Pixel(after, 8, 8), 0u);
  EXPECT_EQ(Pixel(after, 23, 8), 0x00FF00u);
}

// The scene drew from a vertex buffer that is written after the copy, also
// when a later scene drew from it too.
TEST_F(QueuedCopy, ABufferRewrittenAfterTheCopyLeavesTheCopyAlone) {
  for (bool drawnAgain : {false, true}) {
    SCOPED_TRACE(drawnAgain ? "drawn from again" : "written at once");
    // The copy made by SetUp is dropped, as is that of the previous round, because this test needs
    // a copy of a scene drawn from its own buffer. TearDown releases the last one.
    copy_->Release();
    copy_ = nullptr;
    const XyzColor red[6] = {{5, 5, 0, 0xFFFF0000u},   {15, 5, 0, 0xFFFF0000u},
                             {15, 15, 0, 0xFFFF0000u}, {5, 5, 0, 0xFFFF0000u},
                             {15, 15, 0, 0xFFFF0000u}, {5, 15, 0, 0xFFFF0000u}};
    XyzColor green[6];
    // Shifting by 20 moves the square clear of the red one: (8, 8) is only ever covered by the red
    // vertices and (28, 8) only by the green.
    for (int i = 0; i < 6; ++i) green[i] = {red[i].x + 20, red[i].y, 0, 0xFF00FF00u};
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(sizeof red, 0, kXyzColor, D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, red, sizeof red);
    vb->Unlock();
    auto drawBuffer = [&] {
      dev_->SetFVF(kXyzColor);
      dev_->SetStreamSource(0, vb, 0, sizeof(XyzColor));
      // ASSERT_EQ returns from the function it stands in, here the lambda, so a failure skips the
      // draw but not the rest of the test.
      ASSERT_EQ(dev_->BeginScene(), D3D_OK);
      EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
      dev_->EndScene();
    };
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    drawBuffer();
    copy_ = Target();
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(copy_, nullptr, nullptr, back_, nullptr, nullptr,
                                         D3DX_DEFAULT, 0),
              D3D_OK);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    if (drawnAgain) drawBuffer();
    // Earlier draws must keep the vertices they were issued with. If they read the buffer later,
    // the copy would show green at (28, 8) and nothing at (8, 8).
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, green, sizeof green);
    vb->Unlock();
    drawBuffer();
    EXPECT_EQ(At(copy_, 8, 8), 0xFF0000u);
    EXPECT_EQ(At(copy_, 28, 8), 0u);
    const auto px = ReadBack();
    // Red remains only when the buffer was drawn from between the clear and the rewrite, as that
    // draw still had the red vertices.
    EXPECT_EQ(Pixel(px, 8, 8), drawnAgain ? 0xFF0000u : 0u);
    EXPECT_EQ(Pixel(px, 28, 8), 0x00FF00u);
    vb->Release();
  }
}

}  // namespace
}  // namespace d3d9test
