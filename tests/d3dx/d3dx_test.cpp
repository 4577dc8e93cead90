// Our D3DX subset over the real Direct3D 9 device (Windows), checked on the
// pixels it draws and the meshes it makes, and against Wine's own D3DX where
// Wine has one (d3dx9_43.dll: text meshes and font text).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "platform/d3d9/d3dx9.h"
#include "tests/common/software_device.h"
#include "tests/d3dx/wined3dx.h"

namespace {

// Side of the square window, back buffer and read-back image, so pixel (x, y) is at index y *
// kSize + x throughout.
constexpr UINT kSize = 128;
constexpr D3DCOLOR kBlack = 0xFF000000u;

// The box starts inside out, so the first pixel found sets all four sides. Right and bottom are
// exclusive. With no ink the count stays 0 and the box stays inverted, with left 128 and right -1.
struct Ink {
  int count = 0;
  RECT box{kSize, kSize, -1, -1};
};

// Gives each test its own window and device, cleared to black. A test must release whatever it
// made on the device before it ends, as TearDown expects the device's last reference to go there.
class D3dxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"d3dx_test";
    // From the second test on this fails because the class is already registered in the process.
    // The result is ignored, and the window is created from the class registered first.
    RegisterClassW(&wc);
    window_ = CreateWindowW(L"d3dx_test", L"d3dx", WS_POPUP, 0, 0, kSize, kSize, nullptr, nullptr,
                            wc.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(SUCCEEDED(vorerar::testing::CreateSoftwareDevice(
        window_, kSize, kSize, &d3d_, &device_,
        {.behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING})));
    Clear(kBlack);
  }
  void TearDown() override {
    if (device_ != nullptr) {
      EXPECT_EQ(device_->Release(), 0u) << "a D3DX object kept the device";
    }
    if (d3d_ != nullptr) d3d_->Release();
    if (window_ != nullptr) DestroyWindow(window_);
  }

  // Depth goes to 1, the farthest value, along with the colour, so nothing drawn before can hide
  // what follows.
  void Clear(D3DCOLOR c) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1, 0);
  }

  // The back buffer's pixels, 0x00RRGGBB.
  std::vector<std::uint32_t> Pixels() {
    // Starts as zeros, so a read-back that fails gives a black picture.
    std::vector<std::uint32_t> out(kSize * kSize);
    IDirect3DSurface9 *back = nullptr, *copy = nullptr;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // GetRenderTargetData needs a system-memory surface of the same size and format as the back
    // buffer.
    device_->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                         nullptr);
    D3DLOCKED_RECT r{};
    if (back != nullptr && copy != nullptr && SUCCEEDED(device_->GetRenderTargetData(back, copy)) &&
        SUCCEEDED(copy->LockRect(&r, nullptr, D3DLOCK_READONLY))) {
      for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x)
          out[y * kSize + x] = reinterpret_cast<const std::uint32_t*>(
                                   static_cast<const unsigned char*>(r.pBits) + y * r.Pitch)[x] &
                               0xFFFFFFu;
      copy->UnlockRect();
    }
    if (copy != nullptr) copy->Release();
    if (back != nullptr) back->Release();
    return out;
  }
  static std::uint32_t At(const std::vector<std::uint32_t>& p, int x, int y) {
    return p[static_cast<std::size_t>(y) * kSize + x];
  }
  // Pixels whose green is above `level`, and their bounding box.
  static Ink InkOf(const std::vector<std::uint32_t>& p, unsigned level = 0x40) {
    Ink ink;
    for (int y = 0; y < static_cast<int>(kSize); ++y)
      for (int x = 0; x < static_cast<int>(kSize); ++x) {
        // Green stands for brightness: white and green count as ink, while pure red does not. The
        // test is strict, so at the default level a green of 0x40 is still background and 0x41 is
        // ink.
        if (((At(p, x, y) >> 8) & 0xFF) <= level) continue;
        ++ink.count;
        ink.box.left = std::min<LONG>(ink.box.left, x);
        ink.box.top = std::min<LONG>(ink.box.top, y);
        // The added one makes the edge exclusive: a single pixel at x = 7 gives left 7 and right
        // 8, a width of 1.
        ink.box.right = std::max<LONG>(ink.box.right, x + 1);
        ink.box.bottom = std::max<LONG>(ink.box.bottom, y + 1);
      }
    return ink;
  }

  HWND window_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
};

// ---- the DLL ------------------------------------------------------------------

// First of the program: before any test loads Wine's D3DX for comparison,
// no d3dx9_*.dll is in the process, although the platform DLL that carries
// our D3DX is.
TEST(D3dxDll, NeedsNoD3dx9Dll) {
  EXPECT_NE(GetModuleHandleW(L"vorerar_platform.dll"), nullptr);
  // GetModuleHandleW looks among the loaded modules and loads nothing, so the check cannot itself
  // bring in the DLL it searches for.
  for (int v = 24; v <= 43; ++v) {
    wchar_t name[32];
    swprintf(name, 32, L"d3dx9_%d.dll", v);
    EXPECT_EQ(GetModuleHandleW(name), nullptr) << v;
  }
}

// ---- lines -----------------------------------------------------------------

TEST_F(D3dxTest, WideAndThinLinesCoverTheirPixels) {
  ID3DXLine* line = nullptr;
  ASSERT_EQ(D3DXCreateLine(device_, &line), D3D_OK);
  device_->BeginScene();
  line->SetWidth(10.0f);
  line->Begin();
  // With width 10 the band reaches from y = 35 to 45. The probes at 36 and 44 lie one pixel inside
  // it, those at 33 and 47 two pixels outside.
  const D3DXVECTOR2 wide[2] = {{20, 40}, {100, 40}};
  EXPECT_EQ(line->Draw(wide, 2, 0xFFFF0000u), D3D_OK);
  // The width changes between Begin and End and must apply to the next Draw.
  line->SetWidth(1.0f);
  const D3DXVECTOR2 thin[2] = {{20.0f, 80.0f}, {100.0f, 80.0f}};
  EXPECT_EQ(line->Draw(thin, 2, 0xFF00FF00u), D3D_OK);
  line->End();
  device_->EndScene();
  const auto p = Pixels();
  // Ten pixels wide about y = 40, ending flush with its end points.
  EXPECT_EQ(At(p, 60, 36), 0xFF0000u);
  EXPECT_EQ(At(p, 60, 44), 0xFF0000u);
  EXPECT_EQ(At(p, 60, 47), 0u);
  EXPECT_EQ(At(p, 60, 33), 0u);
  // Three pixels beyond the ends at x = 20 and 100: the width must not lengthen the line.
  EXPECT_EQ(At(p, 17, 40), 0u);
  EXPECT_EQ(At(p, 103, 40), 0u);
  // One pixel wide.
  EXPECT_EQ(At(p, 60, 80), 0x00FF00u);
  // Probes two pixels away on both sides leave the rasterizer free to round by one.
  EXPECT_EQ(At(p, 60, 78), 0u);
  EXPECT_EQ(At(p, 60, 82), 0u);
  line->Release();
}

TEST_F(D3dxTest, PatternRunsAlongThePolylineAcrossItsVertices) {
  ID3DXLine* line = nullptr;
  ASSERT_EQ(D3DXCreateLine(device_, &line), D3D_OK);
  line->SetWidth(3.0f);
  line->SetPattern(0x0000FFFFu);  // 16 pixels on, 16 off
  line->SetPatternScale(1.0f);
  device_->BeginScene();
  // A vertex at x = 10 inside the first dash: the pattern goes on past it.
  const D3DXVECTOR2 v[3] = {{0, 20}, {10, 20}, {100, 20}};
  EXPECT_EQ(line->Draw(v, 3, 0xFFFFFFFFu), D3D_OK);  // Draw alone, without Begin
  // A pattern with no bits set must make Draw succeed without touching a pixel. This line at y =
  // 60 is checked through the ink box below.
  line->SetPattern(0);
  const D3DXVECTOR2 none[2] = {{0, 60}, {100, 60}};
  EXPECT_EQ(line->Draw(none, 2, 0xFFFFFFFFu), D3D_OK);
  device_->EndScene();
  const auto p = Pixels();
  // Dashes cover x = 0 to 15, 32 to 47 and 64 to 79. Had the pattern started again at the vertex
  // at x = 10, the first dash would reach 25 and light x = 20, and 36 would fall in a gap.
  for (int x : {4, 12, 36, 44, 70, 76}) EXPECT_EQ(At(p, x, 20), 0xFFFFFFu) << "x " << x;
  for (int x : {20, 28, 52, 60, 84, 92}) EXPECT_EQ(At(p, x, 20), 0u) << "x " << x;
  // A line of width 3 about y = 20 fills rows 19 to 21, so the exclusive bottom is 22. Ink from
  // the second line would push it to about 60.
  EXPECT_EQ(InkOf(p).box.bottom, 22) << "pattern 0 draws nothing";
  line->Release();
}

TEST_F(D3dxTest, LinesBlendByAlphaAndIgnoreDepth) {
  ID3DXLine* line = nullptr;
  ASSERT_EQ(D3DXCreateLine(device_, &line), D3D_OK);
  // A depth buffer at its nearest and depth test on: the line still draws.
  device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
  // The test sets no blend state, so both the blending and the freedom from the depth test must
  // come from the line itself.
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  line->SetWidth(4.0f);
  device_->BeginScene();
  const D3DXVECTOR2 v[2] = {{10, 10}, {100, 10}};
  // White at alpha 128 over black gives 255 * 128 / 255 = 128; the check allows 2 for rounding.
  line->Draw(v, 2, D3DCOLOR_ARGB(128, 255, 255, 255));
  device_->EndScene();
  const std::uint32_t c = At(Pixels(), 50, 10);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 128, 2);
  line->Release();
}

TEST_F(D3dxTest, LinesGiveTheDeviceStateBack) {
  ID3DXLine* line = nullptr;
  ASSERT_EQ(D3DXCreateLine(device_, &line), D3D_OK);
  IDirect3DVertexBuffer9* vb = nullptr;
  // Room for 64 vertices of three floats. The buffer is not drawn from; it is there to be
  // recognized when the stream is read back.
  ASSERT_EQ(device_->CreateVertexBuffer(64 * 12, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr),
            D3D_OK);
  device_->SetStreamSource(0, vb, 0, 12);
  device_->SetFVF(D3DFVF_XYZ);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device_->SetRenderState(D3DRS_LIGHTING, TRUE);
  // Wireframe, like the bound stream, is a setting that line drawing has to replace for itself, so
  // a missing restore would show.
  device_->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device_->BeginScene();
  const D3DXVECTOR2 v[2] = {{10, 10}, {100, 10}};
  // A thin and a wide line, both inside Begin and End and with Draw alone: four ways through the
  // state saving, with one check after them.
  for (float w : {1.0f, 6.0f}) {
    line->SetWidth(w);
    line->Begin();
    line->Draw(v, 2, 0xFFFFFFFFu);
    line->End();
    line->Draw(v, 2, 0xFFFFFFFFu);
  }
  device_->EndScene();
  IDirect3DVertexBuffer9* bound = nullptr;
  // Starting values such as stride 0 and blend 1 differ from the expected ones, so a getter that
  // writes nothing cannot pass its check.
  UINT offset = 1, stride = 0;
  device_->GetStreamSource(0, &bound, &offset, &stride);
  EXPECT_EQ(bound, vb);
  EXPECT_EQ(stride, 12u);
  // GetStreamSource added a reference, which would otherwise keep the buffer and through it the
  // device.
  if (bound != nullptr) bound->Release();
  DWORD fvf = 0, z = 0, lighting = 0, fill = 0, blend = 1;
  device_->GetFVF(&fvf);
  device_->GetRenderState(D3DRS_ZENABLE, &z);
  device_->GetRenderState(D3DRS_LIGHTING, &lighting);
  device_->GetRenderState(D3DRS_FILLMODE, &fill);
  device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(fvf, static_cast<DWORD>(D3DFVF_XYZ));
  EXPECT_EQ(z, static_cast<DWORD>(D3DZB_TRUE));
  EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
  EXPECT_EQ(fill, static_cast<DWORD>(D3DFILL_WIREFRAME));
  EXPECT_EQ(blend, static_cast<DWORD>(FALSE));
  // Begin twice or End without Begin are refused.
  EXPECT_EQ(line->Begin(), D3D_OK);
  EXPECT_EQ(line->Begin(), D3DERR_INVALIDCALL);
  EXPECT_EQ(line->End(), D3D_OK);
  EXPECT_EQ(line->End(), D3DERR_INVALIDCALL);
  // One point makes no segment, so a count below two is an invalid call.
  EXPECT_EQ(line->Draw(v, 1, 0), D3DERR_INVALIDCALL);
  // Unbound before the release, so the device no longer refers to the buffer.
  device_->SetStreamSource(0, nullptr, 0, 0);
  vb->Release();
  line->Release();
}

// ---- surfaces --------------------------------------------------------------

TEST_F(D3dxTest, LoadSurfaceCopiesBetweenTargetsAndRefusesDepth) {
  IDirect3DSurface9 *back = nullptr, *copy = nullptr, *depth = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  ASSERT_EQ(device_->CreateRenderTarget(kSize, kSize, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                        &copy, nullptr),
            D3D_OK);
  // A round trip: the colour goes into the copy, the back buffer is blacked out, and the colour
  // can then return from the copy alone.
  Clear(0xFF204060u);
  EXPECT_EQ(
      D3DXLoadSurfaceFromSurface(copy, nullptr, nullptr, back, nullptr, nullptr, D3DX_DEFAULT, 0),
      D3D_OK);
  Clear(kBlack);
  EXPECT_EQ(
      D3DXLoadSurfaceFromSurface(back, nullptr, nullptr, copy, nullptr, nullptr, D3DX_DEFAULT, 0),
      D3D_OK);
  EXPECT_EQ(At(Pixels(), 5, 100), 0x204060u);
  // A part into a part.
  Clear(kBlack);
  // The third argument of the call is the target rectangle and the sixth the source. Both are ten
  // by ten, so no scaling is involved, and x = 45 lies outside the target and must stay black.
  const RECT part{0, 0, 10, 10}, there{50, 50, 60, 60};
  EXPECT_EQ(
      D3DXLoadSurfaceFromSurface(back, nullptr, &there, copy, nullptr, &part, D3DX_FILTER_NONE, 0),
      D3D_OK);
  const auto p = Pixels();
  EXPECT_EQ(At(p, 55, 55), 0x204060u);
  EXPECT_EQ(At(p, 45, 55), 0u);
  ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
  EXPECT_EQ(
      D3DXLoadSurfaceFromSurface(depth, nullptr, nullptr, back, nullptr, nullptr, D3DX_DEFAULT, 0),
      D3DERR_INVALIDCALL);
  // One pixel too wide, 129 against 128: a source rectangle beyond the surface is refused, not
  // clipped.
  const RECT outside{0, 0, kSize + 1, 4};
  EXPECT_EQ(
      D3DXLoadSurfaceFromSurface(back, nullptr, nullptr, copy, nullptr, &outside, D3DX_DEFAULT, 0),
      D3DERR_INVALIDCALL);
  // The two Get calls added references of their own, so these surfaces are released just like the
  // created one.
  depth->Release();
  copy->Release();
  back->Release();
}

// ---- fonts -----------------------------------------------------------------

TEST_F(D3dxTest, FontMeasuresAndDrawsWhereItMeasured) {
  ID3DXFont* font = nullptr;
  ASSERT_EQ(D3DXCreateFontA(device_, 0, 0, 0, 0, FALSE, 0, 0, 0, 0, nullptr, &font), D3D_OK);
  // Empty, with its corner at (30, 40). DT_CALCRECT draws nothing and moves right and bottom to
  // enclose the text, so the same rectangle later serves as the place to draw.
  RECT r{30, 40, 30, 40};
  const INT h = font->DrawTextA(nullptr, "X", -1, &r, DT_CALCRECT, 0xFFFFFFFFu);
  EXPECT_EQ(h, 16) << "height 0 is a 16-pixel cell";
  EXPECT_EQ(r.bottom - r.top, 16);
  EXPECT_GT(r.right - r.left, 4);
  RECT two{0, 0, 0, 0};
  // Two lines of 16 pixels make 32. The width is that of the wider line, so it must exceed the
  // width of a single X.
  EXPECT_EQ(font->DrawTextA(nullptr, "X\nYY", -1, &two, DT_CALCRECT, 0), 32);
  EXPECT_GT(two.right, r.right - r.left);
  device_->BeginScene();
  EXPECT_EQ(font->DrawTextA(nullptr, "X", -1, &r, DT_NOCLIP, 0xFFFFFFFFu), 16);
  device_->EndScene();
  const Ink ink = InkOf(Pixels());
  EXPECT_GT(ink.count, 10);
  // Ink may pass the measured width by one pixel at either side, but it must stay within the
  // measured height.
  EXPECT_GE(ink.box.left, r.left - 1);
  EXPECT_LE(ink.box.right, r.right + 1);
  EXPECT_GE(ink.box.top, r.top);
  EXPECT_LE(ink.box.bottom, r.bottom);
  font->Release();
}

TEST_F(D3dxTest, FontAlignsAndClipsToItsRectangle) {
  ID3DXFont* font = nullptr;
  ASSERT_EQ(D3DXCreateFontA(device_, 20, 0, 700, 0, FALSE, 0, 0, 0, 0, "DejaVu Sans", &font),
            D3D_OK);
  device_->BeginScene();
  RECT right{0, 0, 120, 30};
  // The text ends at x = 120, so its ink must lie in the right half. The limit of 121 again allows
  // one pixel of overhang.
  font->DrawTextA(nullptr, "MM", -1, &right, DT_RIGHT | DT_VCENTER | DT_SINGLELINE, 0xFFFFFFFFu);
  const Ink atRight = InkOf(Pixels());
  EXPECT_GT(atRight.box.left, 60);
  EXPECT_LE(atRight.box.right, 121);
  // Without this the first text would count as ink of the second.
  Clear(kBlack);
  // Clipped to a rectangle narrower than the text.
  RECT narrow{10, 50, 20, 90};
  // DT_NOCLIP is absent, so four wide letters are cut to the ten columns from 10 to 19. The
  // exclusive right edge may therefore be 20 at most.
  font->DrawTextA(nullptr, "MMMM", -1, &narrow, DT_LEFT, 0xFFFFFFFFu);
  const Ink clipped = InkOf(Pixels());
  EXPECT_GT(clipped.count, 0);
  EXPECT_GE(clipped.box.left, 10);
  EXPECT_LE(clipped.box.right, 20);
  device_->EndScene();
  font->Release();
}

// What GDI itself draws: the text with the same font, white on black, into
// a DIB of the target's size.
std::vector<std::uint32_t> GdiText(int height, const wchar_t* face, const wchar_t* text, int x,
                                   int y) {
  std::vector<std::uint32_t> out(kSize * kSize, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = kSize;
  // A negative height makes the DIB top-down, so its rows run in the same order as those from
  // Pixels().
  bi.bmiHeader.biHeight = -static_cast<LONG>(kSize);
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Grey antialiasing, not subpixel rendering, so a single channel tells the coverage.
  lf.lfQuality = ANTIALIASED_QUALITY;
  // Copies one character less than the array holds; the zeroed structure supplies the terminator
  // even for a name that fills it.
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, RGB(255, 255, 255));
  // The background is left alone, so pixels without text keep the zeros of a new DIB section.
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, x, y, text, static_cast<int>(wcslen(text)));
  // GDI may batch its calls. They have to be finished before the bitmap memory is read directly.
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = p[i] & 0xFFFFFFu;
  // The old objects are selected back first, because GDI objects should not be deleted while
  // selected into a DC.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBmp);
  DeleteObject(font);
  DeleteObject(bmp);
  DeleteDC(dc);
  return out;
}

TEST_F(D3dxTest, FontTextIsWhatGdiDrawsAndMeasuresAsWinesD3dx) {
  ID3DXFont* font = nullptr;
  // Height, face and character set agree with the GDI font made in GdiText, and both texts start
  // at (10, 20). Otherwise the pixel comparison below would mean nothing.
  ASSERT_EQ(
      D3DXCreateFontA(device_, 24, 0, 0, 0, FALSE, DEFAULT_CHARSET, 0, 0, 0, "DejaVu Sans", &font),
      D3D_OK);
  const struct {
    const char* text;
    const wchar_t* wide;
  } cases[] = {{"X", L"X"}, {"Ag", L"Ag"}, {"Hello", L"Hello"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Clear(kBlack);
    device_->BeginScene();
    RECT at{10, 20, 118, 60};
    font->DrawTextA(nullptr, c.text, -1, &at, DT_NOCLIP, 0xFFFFFFFFu);
    device_->EndScene();
    const auto ours = Pixels();
    const auto gdi = GdiText(24, L"DejaVu Sans", c.wide, 10, 20);
    // Coverage blended over black: GDI's grey levels within rounding.
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
      worst = std::max(worst, std::abs(static_cast<int>((ours[i] >> 8) & 0xFF) -
                                       static_cast<int>((gdi[i] >> 8) & 0xFF)));
    // Compares the largest single difference, not an average, so one misplaced glyph edge is
    // enough to fail.
    EXPECT_LE(worst, 1);
    // Guards against two blank pictures, which would agree perfectly.
    EXPECT_GT(InkOf(gdi).count, 10);
    if (!wined3dx::Available()) continue;
    // Both rectangles start empty at the same corner, so equal right and bottom edges mean equal
    // measured sizes.
    RECT mine{10, 20, 10, 20}, theirs = mine;
    const INT h = font->DrawTextA(nullptr, c.text, -1, &mine, DT_CALCRECT, 0);
    EXPECT_EQ(h, wined3dx::DrawText(device_, 24, "DejaVu Sans", c.text, &theirs, DT_CALCRECT, 0));
    EXPECT_EQ(mine.right, theirs.right);
    EXPECT_EQ(mine.bottom, theirs.bottom);
    Clear(kBlack);
    device_->BeginScene();
    wined3dx::DrawText(device_, 24, "DejaVu Sans", c.text, &at, DT_NOCLIP, 0xFFFFFFFFu);
    device_->EndScene();
    // The higher level keeps pixels of more than about half coverage, so faint antialiased edges
    // do not shift the boxes being compared.
    const Ink a = InkOf(ours, 0x80), b = InkOf(Pixels(), 0x80);
    // Wine's D3DX draws its glyphs smaller than GDI does (the table of
    // differences); the text starts at the same place.
    EXPECT_NEAR(a.box.left, b.box.left, 1);
    EXPECT_NEAR(a.box.top, b.box.top, 1);
    std::printf("%s: ink ours %ld x %ld (%d pixels), Wine's D3DX %ld x %ld (%d pixels)\n", c.text,
                a.box.right - a.box.left, a.box.bottom - a.box.top, a.count,
                b.box.right - b.box.left, b.box.bottom - b.box.top, b.count);
  }
  font->Release();
}

// ---- text meshes -------------------------------------------------------------

using MeshData = wined3dx::MeshSummary;

// A negative height sets the em and a positive one the whole cell, so the default is an em of 40
// pixels. The caller owns both handles and deletes the DC first, as the font stays selected in it.
HDC FontDC(const wchar_t* face, HFONT* font, LONG height = -40) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  *font = CreateFontIndirectW(&lf);
  SelectObject(dc, *font);
  return dc;
}

// Gives false if creation fails or yields no mesh. The mesh is released before returning, so the
// summary has to hold its own copy of the data.
bool Ours(IDirect3DDevice9* device, HDC dc, const wchar_t* text, float deviation, float extrusion,
          MeshData* out) {
  ID3DXMesh* mesh = nullptr;
  if (FAILED(D3DXCreateTextW(device, dc, text, deviation, extrusion, &mesh, nullptr, nullptr)) ||
      mesh == nullptr)
    return false;
  wined3dx::Summarize(mesh, out);
  mesh->Release();
  return true;
}

// Whether (x, y) lies in a front face (z = 0, normal +z) of the mesh.
bool FrontCovers(const MeshData& m, float x, float y) {
  for (DWORD t = 0; t < m.faces; ++t) {
    const float* p[3];
    bool front = true;
    for (int k = 0; k < 3; ++k) {
      // A vertex is six floats, position then normal, so element 2 is z and element 5 the normal's
      // z. The exact comparison holds back and side faces out.
      p[k] = &m.data[m.indices[t * 3 + k] * 6];
      front = front && p[k][2] == 0.0f && p[k][5] == 1.0f;
    }
    if (!front) continue;
    // The cross product tells on which side of the edge from a to b the point lies. For the
    // triangle (0,0), (1,0), (0,1) and the point (0.25, 0.25) the three values are 0.25, 0.5 and
    // 0.25.
    auto side = [&](int a, int b) {
      return (p[b][0] - p[a][0]) * (y - p[a][1]) - (p[b][1] - p[a][1]) * (x - p[a][0]);
    };
    const float s0 = side(0, 1), s1 = side(1, 2), s2 = side(2, 0);
    // Equal signs mean inside, whichever way the triangle winds; a zero puts the point on an edge
    // and counts as covered.
    if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
  }
  return false;
}

TEST_F(D3dxTest, TextMeshIsExtrudedEmHighGlyphs) {
  HFONT font = nullptr;
  HDC dc = FontDC(L"DejaVu Sans", &font);
  MeshData i, o;
  ASSERT_TRUE(Ours(device_, dc, L"I", 0.001f, 0.5f, &i));
  // A bar: four front, four back and sixteen side vertices; two faces on
  // each side of it and two per side edge.
  EXPECT_EQ(i.vertices, 24u);
  EXPECT_EQ(i.faces, 12u);
  EXPECT_EQ(i.fvf, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
  EXPECT_EQ(i.stride, 24u);
  // The front stays at z = 0 and the extrusion of 0.5 runs backwards to -0.5.
  EXPECT_FLOAT_EQ(i.min[2], -0.5f);
  EXPECT_FLOAT_EQ(i.max[2], 0.0f);
  EXPECT_FLOAT_EQ(i.min[1], 0.0f);       // on the baseline
  EXPECT_NEAR(i.max[1], 0.729f, 0.01f);  // DejaVu's cap height, in ems
  // Front normals +z, back -z, sides in the plane and outward.
  for (DWORD k = 0; k < i.vertices; ++k) {
    const float* v = &i.data[k * 6];
    // This relies on the order of the vertices: 0 to 3 front, 4 to 7 back, the sides from 8 on.
    if (k < 4) {
      EXPECT_EQ(v[5], 1.0f);
    } else if (k < 8) {
      EXPECT_EQ(v[5], -1.0f);
    }
    if (k >= 8) {
      EXPECT_EQ(v[5], 0.0f);
      const float cx = (i.min[0] + i.max[0]) / 2, cy = (i.min[1] + i.max[1]) / 2;
      // The vector from the bar's centre to the vertex must not point against the normal. That
      // proves an outward side here because the bar is convex; it would not hold for a glyph with
      // a hole.
      EXPECT_GE((v[0] - cx) * v[3] + (v[1] - cy) * v[4], 0.0f) << "vertex " << k;
    }
  }
  // A glyph with a hole: the hole is not covered by front faces, the ring is.
  ASSERT_TRUE(Ours(device_, dc, L"O", 0.001f, 0.5f, &o));
  const float cx = (o.min[0] + o.max[0]) / 2, cy = (o.min[1] + o.max[1]) / 2;
  EXPECT_FALSE(FrontCovers(o, cx, cy));
  // A point 0.03 em in from the left edge at mid-height falls within the stroke of the ring.
  EXPECT_TRUE(FrontCovers(o, o.min[0] + 0.03f, cy));
  // A finer deviation gives more vertices.
  MeshData coarse;
  ASSERT_TRUE(Ours(device_, dc, L"O", 0.05f, 0.5f, &coarse));
  EXPECT_LT(coarse.vertices, o.vertices);
  // Two glyphs: the second starts one advance along x.
  MeshData two;
  ASSERT_TRUE(Ours(device_, dc, L"II", 0.001f, 0.5f, &two));
  EXPECT_EQ(two.vertices, 48u);
  // Both glyphs are the same, so the right edge moves by exactly one advance. A second glyph laid
  // over the first would give the right vertex count but fail here.
  EXPECT_GT(two.max[0], i.max[0] + 0.2f);
  // Refused: no DC, a negative deviation or extrusion.
  ID3DXMesh* mesh = nullptr;
  EXPECT_EQ(D3DXCreateTextW(device_, nullptr, L"I", 0.01f, 1, &mesh, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextW(device_, dc, L"I", -1, 1, &mesh, nullptr, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextW(device_, dc, L"I", 0.01f, -1, &mesh, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  // The pointer was null before the three refused calls and must still be, so a failed call hands
  // out no mesh.
  EXPECT_EQ(mesh, nullptr);
  DeleteDC(dc);
  DeleteObject(font);
}

TEST_F(D3dxTest, ChineseTextHasAMesh) {
  HFONT font = nullptr;
  HDC dc = FontDC(L"WenQuanYi Micro Hei", &font);
  MeshData m;
  ASSERT_TRUE(Ours(device_, dc, L"\x4E2D\x6587", 0.01f, 1.0f, &m));  // 中文
  // More than the 12 faces of a plain bar, so an empty result or a single box does not pass.
  EXPECT_GT(m.faces, 20u);
  // A full-width glyph advances about one em, which puts the right edge of the second near 2.
  EXPECT_GT(m.max[0], 1.5f) << "two full-width glyphs";
  EXPECT_LT(m.max[0], 2.2f);
  DeleteDC(dc);
  DeleteObject(font);
}

TEST_F(D3dxTest, TextMeshMatchesWinesD3dx) {
  if (!wined3dx::Available()) GTEST_SKIP() << "no d3dx9_43.dll";
  HFONT font = nullptr;
  HDC dc = FontDC(L"DejaVu Sans", &font);
  // The cell in ems, measured where a pixel is a design unit.
  HFONT big = nullptr;
  // A 2048-pixel em makes rounding in the measured cell height negligible; at 40 pixels it would
  // spoil the tolerance of 0.005 used below.
  HDC bigDC = FontDC(L"DejaVu Sans", &big, -2048);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(bigDC, &tm));
  // Em divided by cell: a cell of 2384 pixels, for example, would give 2048 / 2384 = 0.859, and a
  // height of one em in our mesh would be 0.859 in the other.
  const float emToCell = 2048.0f / static_cast<float>(tm.tmHeight);
  DeleteDC(bigDC);
  DeleteObject(big);
  // Straight edges, a curve with a hole, several glyphs in a row and a Chinese character.
  for (const wchar_t* text : {L"I", L"O", L"Text", L"\x4E2D"}) {
    SCOPED_TRACE(testing::Message()
                 << "text of " << wcslen(text) << " chars, first " << static_cast<int>(text[0]));
    MeshData ours;
    wined3dx::MeshSummary theirs;
    ASSERT_TRUE(Ours(device_, dc, text, 0.001f, 0.25f, &ours));
    ASSERT_TRUE(wined3dx::CreateText(device_, dc, text, 0.001f, 0.25f, &theirs));
    EXPECT_EQ(ours.fvf, theirs.fvf);
    EXPECT_EQ(ours.stride, theirs.stride);
    // Ours is an em high, Wine's a cell (ascent + descent) high: the same
    // outline at another scale (the table of differences). Depth is the
    // extrusion in both.
    for (int k = 0; k < 2; ++k) {
      // The factor applies to x and y alone. Depth is compared unscaled below.
      EXPECT_NEAR(ours.min[k] * emToCell, theirs.min[k], 0.005f) << "axis " << k;
      EXPECT_NEAR(ours.max[k] * emToCell, theirs.max[k], 0.005f) << "axis " << k;
    }
    EXPECT_FLOAT_EQ(ours.min[2], theirs.min[2]);
    EXPECT_FLOAT_EQ(ours.max[2], theirs.max[2]);
    // The counts are printed and not compared, since the same outline can be divided into
    // triangles in different ways.
    std::printf("mesh of %d chars: ours %lu vertices %lu faces, Wine %lu vertices %lu faces\n",
                static_cast<int>(wcslen(text)), static_cast<unsigned long>(ours.vertices),
                static_cast<unsigned long>(ours.faces), static_cast<unsigned long>(theirs.vertices),
                static_cast<unsigned long>(theirs.faces));
  }
  DeleteDC(dc);
  DeleteObject(font);
}

TEST_F(D3dxTest, WineLacksTheLineDrawThatOursHas) {
  if (!wined3dx::Available()) GTEST_SKIP() << "no d3dx9_43.dll";
  // Why the DLL carries its own ID3DXLine: Wine's Draw is not implemented.
  const HRESULT hr = wined3dx::LineDraw(device_);
  std::printf("Wine's ID3DXLine::Draw: 0x%08lx\n", static_cast<unsigned long>(hr));
  ID3DXLine* line = nullptr;
  ASSERT_EQ(D3DXCreateLine(device_, &line), D3D_OK);
  const D3DXVECTOR2 v[2] = {{1, 1}, {10, 10}};
  device_->BeginScene();
  EXPECT_EQ(line->Draw(v, 2, 0xFFFFFFFFu), D3D_OK);
  device_->EndScene();
  line->Release();
}

TEST(D3dxMath, ProjectAndUnprojectAreInverse) {
  D3DXMATRIX view, proj, world;
  const D3DXVECTOR3 eye(3, 4, -10), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 1.5f, 1, 100);
  D3DXMatrixIdentity(&world);
  // The origin (10, 20) is not zero, so a viewport offset left out of one direction would break
  // the round trip.
  const D3DVIEWPORT9 vp{10, 20, 300, 200, 0, 1};
  const D3DXVECTOR3 p(1, 2, 3);
  D3DXVECTOR3 s, back;
  ASSERT_NE(D3DXVec3Project(&s, &p, &vp, &proj, &view, &world), nullptr);
  // Takes the same viewport and matrices as the projection and must undo them in reverse, back to
  // (1, 2, 3).
  ASSERT_NE(D3DXVec3Unproject(&back, &s, &vp, &proj, &view, &world), nullptr);
  EXPECT_NEAR(back.x, 1, 1e-4);
  EXPECT_NEAR(back.y, 2, 1e-4);
  EXPECT_NEAR(back.z, 3, 1e-4);
  // The round trip alone would also pass if both directions shared a mistake. This pins the
  // projected x inside the viewport, from 10 to 10 + 300.
  EXPECT_GT(s.x, 10);
  EXPECT_LT(s.x, 310);
}

}  // namespace
