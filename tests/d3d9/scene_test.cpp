// Deferred drawing: draws reach the pixels later, but the pixels show what
// was drawn when it was drawn, whatever the caller changes, locks, clears
// or switches in between, and whatever the number of threads.
#include <random>

#include "tests/d3d9/fixture.h"

namespace d3d9test {
namespace {

// Alpha is opaque here, but Pixel and Count mask it off, so expected values are written as 24-bit
// RGB.
constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kGreen = 0xFF00FF00u;
constexpr D3DCOLOR kBlue = 0xFF0000FFu;

// Two triangles covering [x0, x1) x [y0, y1).
void Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR c, XyzColor* out) {
  // Both triangles share the diagonal from (x0, y0) to (x1, y1), and the fill rule gives each
  // pixel on it to just one of them. Corners 2 and 12 therefore light pixels 2..11 each way, 100
  // in all, a count many tests rely on. The out array needs room for six vertices.
  const XyzColor q[6] = {{x0, y0, z, c}, {x1, y0, z, c}, {x1, y1, z, c},
                         {x0, y0, z, c}, {x1, y1, z, c}, {x0, y1, z, c}};
  std::copy(q, q + 6, out);
}

// Starts each test with unlit vertex colours and cleared colour and depth, but without an open
// scene: tests place BeginScene and EndScene themselves, because what happens between them is what
// they examine.
class Scene : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev_->SetFVF(kXyzColor);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  }
  // The caller owns the returned reference and has to release it before teardown, where the
  // device's count is checked.
  IDirect3DVertexBuffer9* Buffer(const XyzColor* v, UINT n) {
    IDirect3DVertexBuffer9* vb = nullptr;
    EXPECT_EQ(
        dev_->CreateVertexBuffer(n * sizeof(XyzColor), 0, kXyzColor, D3DPOOL_DEFAULT, &vb, nullptr),
        D3D_OK);
    Fill(vb, v, n);
    return vb;
  }
  // Locks the whole buffer (size 0) with no flags, so nothing tells the device that old contents
  // may be dropped or are left alone. Only the first n vertices are overwritten. It returns void
  // because ASSERT_EQ needs that.
  static void Fill(IDirect3DVertexBuffer9* vb, const XyzColor* v, UINT n) {
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, v, n * sizeof(XyzColor));
    vb->Unlock();
  }
};

TEST_F(Scene, AVertexBufferRewrittenAfterADrawKeepsWhatWasDrawn) {
  XyzColor v[6];
  Quad(2, 2, 12, 12, 0, kRed, v);
  IDirect3DVertexBuffer9* vb = Buffer(v, 6);
  dev_->SetStreamSource(0, vb, 0, sizeof(XyzColor));
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  // Same buffer, new position and colour, while the scene is still open. If the first draw read
  // its vertices late, both draws would be green and the red count would be 0.
  Quad(20, 20, 30, 30, 0, kGreen, v);
  Fill(vb, v, 6);
  ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  dev_->EndScene();
  const auto px = ReadBack();
  EXPECT_EQ(Count(px, 0xFF0000), 100);
  EXPECT_EQ(Count(px, 0x00FF00), 100);
  vb->Release();
}

TEST_F(Scene, AnIndexBufferRewrittenAfterADrawKeepsWhatWasDrawn) {
  XyzColor v[12];
  Quad(2, 2, 12, 12, 0, kRed, v);
  Quad(20, 20, 30, 30, 0, kGreen, v + 6);
  IDirect3DVertexBuffer9* vb = Buffer(v, 12);
  IDirect3DIndexBuffer9* ib = nullptr;
  // The length is in bytes: six 16-bit indices.
  ASSERT_EQ(dev_->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr), D3D_OK);
  // Writes six consecutive indices from first, so 0 selects the red quad and 6 the green one.
  auto setIndices = [&](std::uint16_t first) {
    void* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    for (std::uint16_t i = 0; i < 6; ++i) static_cast<std::uint16_t*>(p)[i] = first + i;
    ib->Unlock();
  };
  setIndices(0);
  dev_->SetStreamSource(0, vb, 0, sizeof(XyzColor));
  dev_->SetIndices(ib);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  ASSERT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 12, 0, 2), D3D_OK);
  // No draw follows this rewrite, so any green pixel could only come from the earlier draw picking
  // up the new indices.
  setIndices(6);
  dev_->EndScene();
  const auto px = ReadBack();
  EXPECT_EQ(Count(px, 0xFF0000), 100) << "drawn with the indices it was given";
  EXPECT_EQ(Count(px, 0x00FF00), 0);
  ib->Release();
  vb->Release();
}

TEST_F(Scene, CallerMemoryMayChangeRightAfterTheCall) {
  XyzColor v[6];
  Quad(2, 2, 12, 12, 0, kRed, v);
  std::uint16_t changing[6] = {0, 1, 2, 3, 4, 5};
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(XyzColor)), D3D_OK);
  // Reuses the array the first draw was given; a late read would move the red quad to x = 20..29
  // or beyond.
  Quad(20, 2, 30, 12, 0, kGreen, v);
  ASSERT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 6, 2, changing, D3DFMT_INDEX16, v,
                                         sizeof(XyzColor)),
            D3D_OK);
  // All-zero indices would collapse the second quad's triangles to a point, and the blue vertices
  // written next are never drawn. A late read of either array thus loses the green pixel or shows
  // blue.
  for (auto& i : changing) i = 0;
  Quad(40, 2, 50, 12, 0, kBlue, v);
  dev_->EndScene();
  const auto px = ReadBack();
  EXPECT_EQ(Pixel(px, 5, 5), 0xFF0000u);
  EXPECT_EQ(Pixel(px, 25, 5), 0x00FF00u);
  EXPECT_EQ(Count(px, 0x0000FF), 0);
}

TEST_F(Scene, ABufferReleasedBeforeTheEndOfTheSceneIsDrawnFirst) {
  XyzColor v[6];
  Quad(2, 2, 12, 12, 0, kRed, v);
  IDirect3DVertexBuffer9* vb = Buffer(v, 6);
  dev_->SetStreamSource(0, vb, 0, sizeof(XyzColor));
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  // The buffer is still the stream source and EndScene has not run, yet the count must reach zero
  // here: neither the binding nor a waiting draw may show up in it. The pixels must survive the
  // release all the same.
  EXPECT_EQ(vb->Release(), 0u);
  dev_->EndScene();
  EXPECT_EQ(Count(ReadBack(), 0xFF0000), 100);
}

TEST_F(Scene, ClearsAndDrawsKeepTheirOrder) {
  XyzColor red[6], green[6];
  Quad(0, 0, 30, 30, 0, kRed, red);
  Quad(10, 10, 40, 40, 0, kGreen, green);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, red, sizeof(XyzColor));
  // Right and bottom are exclusive, so 15 x 15 pixels turn blue. The green quad then covers the 10
  // x 10 of them from (10, 10) on, leaving 225 - 100 = 125.
  const D3DRECT r{5, 5, 20, 20};
  ASSERT_EQ(dev_->Clear(1, &r, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, green, sizeof(XyzColor));
  dev_->EndScene();
  const auto px = ReadBack();
  EXPECT_EQ(Pixel(px, 2, 2), 0xFF0000u);
  EXPECT_EQ(Pixel(px, 7, 7), 0x0000FFu);
  EXPECT_EQ(Pixel(px, 15, 15), 0x00FF00u);
  EXPECT_EQ(Count(px, 0x0000FF), 15 * 15 - 10 * 10);
}

TEST_F(Scene, ALockOfTheTargetInTheMiddleSeesTheDrawsBeforeIt) {
  IDirect3DSurface9* rt = nullptr;
  ASSERT_EQ(
      dev_->CreateRenderTarget(64, 48, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &rt, nullptr),
      D3D_OK);
  ASSERT_EQ(dev_->SetRenderTarget(0, rt), D3D_OK);
  // With no depth surface bound, the clear below names the colour target only.
  dev_->SetDepthStencilSurface(nullptr);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  XyzColor v[6];
  Quad(2, 2, 12, 12, 0, kRed, v);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(XyzColor));
  D3DLOCKED_RECT lr{};
  // Locking inside the open scene has to finish the red draw first. Pitch is in bytes, so it is
  // divided by 4 to index 32-bit pixels.
  ASSERT_EQ(rt->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* bits = static_cast<const std::uint32_t*>(lr.pBits);
  EXPECT_EQ(bits[5 * (lr.Pitch / 4) + 5] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(bits[20 * (lr.Pitch / 4) + 20] & 0xFFFFFF, 0u);
  rt->UnlockRect();
  Quad(15, 15, 25, 25, 0, kGreen, v);
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(XyzColor));
  dev_->EndScene();
  // The second lock must show the green quad too, drawn after the first unlock. The bits pointer
  // is fetched again because the old one was valid only until UnlockRect.
  ASSERT_EQ(rt->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  bits = static_cast<const std::uint32_t*>(lr.pBits);
  EXPECT_EQ(bits[20 * (lr.Pitch / 4) + 20] & 0xFFFFFF, 0x00FF00u);
  rt->UnlockRect();
  rt->Release();
}

TEST_F(Scene, SwitchingTargetsDrawsEachIntoItsOwn) {
  IDirect3DSurface9* bb = nullptr;
  IDirect3DSurface9* rt = nullptr;
  // Keeps a reference to the back buffer so that it can be set as target again below; it is
  // released at the end.
  dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  ASSERT_EQ(
      dev_->CreateRenderTarget(64, 48, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &rt, nullptr),
      D3D_OK);
  XyzColor red[6], green[6];
  Quad(2, 2, 12, 12, 0, kRed, red);
  Quad(20, 20, 30, 30, 0, kGreen, green);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, red, sizeof(XyzColor));
  // The switch comes while the red draw may still be waiting. The clear that follows must wipe rt
  // alone, and red must end up in the back buffer. Both targets are 64 x 48, so the pixel-space
  // transforms fit either one.
  dev_->SetRenderTarget(0, rt);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, green, sizeof(XyzColor));
  dev_->SetRenderTarget(0, bb);
  dev_->EndScene();
  auto back = ReadBack();
  EXPECT_EQ(Count(back, 0xFF0000), 100);
  EXPECT_EQ(Count(back, 0x00FF00), 0);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(rt->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* bits = static_cast<const std::uint32_t*>(lr.pBits);
  EXPECT_EQ(bits[25 * (lr.Pitch / 4) + 25] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(bits[5 * (lr.Pitch / 4) + 5] & 0xFFFFFF, 0u);
  rt->UnlockRect();
  rt->Release();
  bb->Release();
}

TEST_F(Scene, TextGoesOverWhatWasDrawnBeforeIt) {
  ID3DXFont* font = nullptr;
  ASSERT_EQ(D3DXCreateFontA(dev_, 20, 0, 400, 1, FALSE, 1, 0, 0, 0, "Arial", &font), D3D_OK);
  XyzColor v[6];
  Quad(0, 0, 64, 48, 0, kRed, v);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(XyzColor));
  RECT r{2, 2, 60, 40};
  // The quad and the text share one scene, so their order has to hold across two ways of drawing.
  // A length of -1 means the string ends at its terminator, and the result is the text height,
  // above 0 on success.
  EXPECT_GT(font->DrawTextA(nullptr, "WWW", -1, &r, 0, 0xFF00FF00u), 0);
  dev_->EndScene();
  const auto px = ReadBack();
  EXPECT_GT(Count(px, 0x00FF00), 20) << "the glyphs are not covered by the quad drawn before";
  font->Release();
}

TEST_F(Scene, DrawsThatFollowEachOtherDrawAsOneDrawWould) {
  // 200 one-line draws with the same state from consecutive vertices, then
  // the same 200 lines as one draw, on a cleared target.
  std::vector<XyzColor> v;
  for (int i = 0; i < 200; ++i) {
    // Starts stay within x 0..49 and y 1..45, so the ends, at most (62.5, 47.3), remain on the 64
    // x 48 target. Each line runs from red to green, which makes the comparison cover interpolated
    // colours as well as positions.
    const float y = 1 + (i % 45), x = static_cast<float>(i % 50);
    v.push_back({x, y, 0, kRed});
    v.push_back({x + 13.5f, y + 2.3f, 0, kGreen});
  }
  IDirect3DVertexBuffer9* vb = Buffer(v.data(), static_cast<UINT>(v.size()));
  dev_->SetStreamSource(0, vb, 0, sizeof(XyzColor));
  // Each run clears first, so the two images don't depend on which operand of the comparison below
  // is evaluated first.
  auto draw = [&](bool one) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    EXPECT_EQ(dev_->BeginScene(), D3D_OK);
    if (one) {
      dev_->DrawPrimitive(D3DPT_LINELIST, 0, 200);
    } else {
      for (UINT i = 0; i < 200; ++i) dev_->DrawPrimitive(D3DPT_LINELIST, 2 * i, 1);
    }
    dev_->EndScene();
    return ReadBack();
  };
  EXPECT_TRUE(draw(false) == draw(true));
  // Strips do not join: two strips of consecutive vertices leave the
  // segment between them out.
  const XyzColor strips[4] = {
      {2, 40, 0, kBlue}, {10, 40, 0, kBlue}, {30, 10, 0, kBlue}, {40, 10, 0, kBlue}};
  // Replaces only the first four of the 400 vertices, which is all that the remaining draws read.
  Fill(vb, strips, 4);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  dev_->DrawPrimitive(D3DPT_LINESTRIP, 0, 1);
  dev_->DrawPrimitive(D3DPT_LINESTRIP, 2, 1);
  dev_->EndScene();
  // Both ends of a line are drawn, so x = 2..10 gives 9 pixels and x = 30..40 gives 11. A joined
  // strip would add the slanted segment between them.
  EXPECT_EQ(Count(ReadBack(), 0x0000FF), 9 + 11);
  // Nor do draws with another material between them.
  D3DMATERIAL9 m{};
  // With white ambient light, no enabled lights and an otherwise zero material, a line's colour is
  // its material's ambient colour. The vertex format drops the colour, but the stride still steps
  // over it.
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
  dev_->SetFVF(D3DFVF_XYZ);
  dev_->SetStreamSource(0, vb, 0, sizeof(XyzColor));
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  m.Ambient = {1, 0, 0, 1};
  dev_->SetMaterial(&m);
  dev_->DrawPrimitive(D3DPT_LINELIST, 0, 1);
  // Consecutive vertices would let the two draws be joined, except that the material differs.
  // Joining them would give both lines one colour.
  m.Ambient = {0, 1, 0, 1};
  dev_->SetMaterial(&m);
  dev_->DrawPrimitive(D3DPT_LINELIST, 2, 1);
  dev_->EndScene();
  const auto px = ReadBack();
  EXPECT_EQ(Pixel(px, 5, 40), 0xFF0000u);
  EXPECT_EQ(Pixel(px, 35, 10), 0x00FF00u);
  vb->Release();
}

TEST_F(Scene, AnIndexedDrawOfFewVerticesFromALargeRangeDrawsThem) {
  // Indices reach from the first vertex to the last of 100,000; the draw
  // reads three triangles' worth of them.
  std::vector<XyzColor> v(100000, XyzColor{0, 0, 0, 0});
  const XyzColor tri[6] = {{2, 2, 0, kRed},     {20, 2, 0, kRed},    {2, 20, 0, kRed},
                           {30, 30, 0, kGreen}, {50, 30, 0, kGreen}, {30, 45, 0, kGreen}};
  // The red corners sit at both ends of the range and the green ones in the middle. Other vertices
  // are zero, so a wrongly mapped index would pull a corner to the origin. 99999 does not fit in
  // 16 bits, hence the 32-bit indices.
  const std::uint32_t at[6] = {0, 7, 99999, 50000, 50001, 12};
  for (int i = 0; i < 6; ++i) v[at[i]] = tri[i];
  IDirect3DVertexBuffer9* vb = Buffer(v.data(), static_cast<UINT>(v.size()));
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(dev_->CreateIndexBuffer(24, 0, D3DFMT_INDEX32, D3DPOOL_DEFAULT, &ib, nullptr), D3D_OK);
  void* p = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
  std::memcpy(p, at, sizeof at);
  ib->Unlock();
  dev_->SetStreamSource(0, vb, 0, sizeof(XyzColor));
  dev_->SetIndices(ib);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  ASSERT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 100000, 0, 2), D3D_OK);
  dev_->EndScene();
  auto px = ReadBack();
  // Draws the same triangles directly as the reference image. DrawUnlit opens its own scene, so
  // this has to follow EndScene.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  DrawUnlit(D3DPT_TRIANGLELIST, 2, tri);
  EXPECT_TRUE(px == ReadBack()) << "the same pixels as the triangles drawn on their own";
  // Guards against two equal but empty images; the triangles cover roughly 162 and 150 pixels.
  EXPECT_GT(Count(px, 0xFF0000), 100);
  EXPECT_GT(Count(px, 0x00FF00), 100);
  ib->Release();
  vb->Release();
}

// A scene of thousands of small draws with state changes between them, a
// vertex buffer rewritten and the target locked in the middle. `lockEach`
// reads the target after every draw, which draws each one on its own.
std::vector<std::uint32_t> SmallDraws(IDirect3DDevice9* dev, IDirect3DSurface9* rt, bool lockEach) {
  // The fixed seed gives every call the same sequence of random values, which makes the images
  // comparable. Values must therefore be taken in the same number and order in both modes: a use
  // of rng that depended on lockEach would shift all later draws.
  std::mt19937 rng(23);
  // Positions run past the 320 x 200 target on all sides (y is scaled by 0.6 to -12..204), so
  // clipping is exercised too.
  std::uniform_real_distribution<float> pos(-20.0f, 340.0f), off(-12.0f, 12.0f), unit(0, 1);
  std::uniform_int_distribution<std::uint32_t> col(0, 0xFFFFFFFF);
  IDirect3DVertexBuffer9* vb = nullptr;
  dev->CreateVertexBuffer(64 * sizeof(XyzColor), 0, kXyzColor, D3DPOOL_DEFAULT, &vb, nullptr);
  auto fillBuffer = [&] {
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    auto* v = static_cast<XyzColor*>(p);
    for (int i = 0; i < 64; ++i) v[i] = {pos(rng), pos(rng) * 0.6f, unit(rng), col(rng)};
    vb->Unlock();
  };
  // Looks at no pixel: taking the lock is enough, since the draws before it have to be finished by
  // then.
  auto readPixel = [&] {
    D3DLOCKED_RECT lr{};
    if (SUCCEEDED(rt->LockRect(&lr, nullptr, D3DLOCK_READONLY))) rt->UnlockRect();
  };
  fillBuffer();
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetFVF(kXyzColor);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev->BeginScene();
  for (int i = 0; i < 4000; ++i) {
    // The state cycle of 7 and the draw cycle of 5 share no factor, so within 35 rounds each state
    // change meets each kind of draw.
    switch (i % 7) {
      case 0:
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, unit(rng) < 0.5f);
        break;
      case 1:
        // Adds 0 to 5 to D3DCMP_LESS, which leaves out D3DCMP_NEVER and D3DCMP_ALWAYS.
        dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS + static_cast<DWORD>(unit(rng) * 6));
        break;
      case 2:
        // Render states take a DWORD, so the float size is passed as its bit pattern.
        dev->SetRenderState(D3DRS_POINTSIZE, F2DW(1 + 6 * unit(rng)));
        break;
      case 3:
        dev->SetRenderState(D3DRS_SHADEMODE, unit(rng) < 0.5f ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
        break;
      default:
        break;
    }
    // Lives for one round only, so a draw that runs later cannot rely on this memory.
    XyzColor v[6];
    const float cx = pos(rng), cy = pos(rng) * 0.6f;
    for (auto& p : v) p = {cx + off(rng), cy + off(rng), unit(rng), col(rng)};
    const int kind = i % 5;
    if (kind == 0) dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(XyzColor));
    if (kind == 1) dev->DrawPrimitiveUP(D3DPT_LINESTRIP, 5, v, sizeof(XyzColor));
    if (kind == 2) dev->DrawPrimitiveUP(D3DPT_POINTLIST, 6, v, sizeof(XyzColor));
    if (kind == 3) {
      dev->SetStreamSource(0, vb, 0, sizeof(XyzColor));
      // The start is at most 59 and two lines read four vertices, so the last index is 63, the end
      // of the buffer.
      dev->DrawPrimitive(D3DPT_LINELIST, (i * 7) % 60, 2);
    }
    if (kind == 4) {
      // The rectangle can lie partly or wholly off the target. Being among the draws, the clear
      // has to keep its place in their order.
      const D3DRECT r{static_cast<LONG>(cx), static_cast<LONG>(cy), static_cast<LONG>(cx) + 9,
                      static_cast<LONG>(cy) + 5};
      dev->Clear(1, &r, D3DCLEAR_TARGET, col(rng), 1.0f, 0);
    }
    // Rewrites the buffer at rounds 500, 1500, 2500 and 3500, with earlier draws from it possibly
    // still waiting.
    if (i % 1000 == 500) fillBuffer();
    if (i % 1000 == 700 || lockEach) readPixel();
  }
  dev->EndScene();
  vb->Release();
  // Zero-filled, so if the lock fails the image stays black and the caller's background check
  // fails.
  std::vector<std::uint32_t> out(320 * 200);
  D3DLOCKED_RECT lr{};
  if (SUCCEEDED(rt->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
    for (int y = 0; y < 200; ++y)
      std::memcpy(&out[y * 320], static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch, 320 * 4);
    rt->UnlockRect();
  }
  return out;
}

TEST_F(Scene, ThousandsOfSmallDrawsAreTheSameOnOneThreadAndManyAndOneAtATime) {
  // SetUp has already opened a 64 x 48 device. Replacing it also discards the states set there,
  // which is why SmallDraws sets lighting and vertex format itself.
  Close();
  Open(320, 200);
  IDirect3DSurface9* rt = nullptr;
  ASSERT_EQ(dev_->CreateRenderTarget(320, 200, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &rt,
                                     nullptr),
            D3D_OK);
  ASSERT_EQ(dev_->SetRenderTarget(0, rt), D3D_OK);
  D3D9SetRasterThreads(1);
  const auto one = SmallDraws(dev_, rt, false);
  D3D9SetRasterThreads(8);
  const auto many = SmallDraws(dev_, rt, false);
  // Runs on 8 threads as well, so comparing it with the first image changes both the thread count
  // and the batching.
  const auto each = SmallDraws(dev_, rt, true);
  // The count is not set through dev_, so it is set to 0 here rather than leaving 8 behind for
  // later tests.
  D3D9SetRasterThreads(0);
  EXPECT_TRUE(one == many);
  EXPECT_TRUE(one == each) << "batching the draws changes no pixel";
  // Three black images would compare equal, so at least half of the pixels must have been drawn
  // on.
  std::size_t background = 0;
  for (std::uint32_t p : one) background += (p & 0xFFFFFF) == 0;
  EXPECT_LT(background, one.size() / 2) << "the draws cover most of the target";
  rt->Release();
}

}  // namespace
}  // namespace d3d9test
