// Pixels drawn by the software device: coverage, fill rule, depth, lighting,
// blending, lines, points, clipping.
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/d3d9/fixture.h"

namespace d3d9test {
namespace {

constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kGreen = 0xFF00FF00u;

class Draw : public DeviceTest {};

TEST_F(Draw, ClearFillsTheViewportOnly) {
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0),
            D3D_OK);
  D3DVIEWPORT9 vp{10, 5, 20, 10, 0, 1};
  ASSERT_EQ(dev_->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFABCDEFu, 1.0f, 0), D3D_OK);
  auto px = ReadBack();
  EXPECT_EQ(Pixel(px, 10, 5), 0xABCDEFu);
  EXPECT_EQ(Pixel(px, 29, 14), 0xABCDEFu);
  EXPECT_EQ(Pixel(px, 30, 14), 0x102030u);
  EXPECT_EQ(Pixel(px, 9, 5), 0x102030u);
  EXPECT_EQ(Count(px, 0xABCDEF), 200);
}

TEST_F(Draw, RectangleFollowsTheTopLeftRule) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  // Edges on pixel centres: the left and top ones are in, right and bottom out.
  const XyzColor quad[6] = {{2, 2, 0, kRed}, {5, 2, 0, kRed}, {5, 5, 0, kRed},
                            {2, 2, 0, kRed}, {5, 5, 0, kRed}, {2, 5, 0, kRed}};
  DrawUnlit(D3DPT_TRIANGLELIST, 2, quad);
  auto px = ReadBack();
  EXPECT_EQ(Count(px, 0xFF0000), 9);
  for (int y = 2; y < 5; ++y)
    for (int x = 2; x < 5; ++x) EXPECT_EQ(Pixel(px, x, y), 0xFF0000u) << x << "," << y;
  EXPECT_EQ(Pixel(px, 5, 3), 0u);
  EXPECT_EQ(Pixel(px, 3, 5), 0u);
}

TEST_F(Draw, FanCoversEveryInsidePixelExactlyOnce) {
  // Additive blending shows double hits as 2 and gaps as 0.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  const D3DCOLOR one = 0xFF000001u;
  const float cx = 31.3f, cy = 23.7f;
  std::vector<XyzColor> tris;
  const int n = 13;
  for (int i = 0; i < n; ++i) {
    const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
    tris.push_back({cx, cy, 0, one});
    tris.push_back({cx + 20.1f * float(std::cos(a0)), cy + 20.1f * float(std::sin(a0)), 0, one});
    tris.push_back({cx + 20.1f * float(std::cos(a1)), cy + 20.1f * float(std::sin(a1)), 0, one});
  }
  DrawUnlit(D3DPT_TRIANGLELIST, n, tris.data());
  auto px = ReadBack();
  int inside = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const std::uint32_t v = Pixel(px, x, y);
      EXPECT_LE(v, 1u) << "drawn twice at " << x << "," << y;
      inside += v == 1;
    }
  // The 13-gon of circumradius 20.1 has area 13/2 r^2 sin(2 pi / 13) = 1263.
  EXPECT_NEAR(inside, 1263, 40);
  EXPECT_EQ(Pixel(px, 31, 23), 1u);
}

TEST_F(Draw, StripAndSharedEdgesWithArbitraryCoordinates) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-0.45f, 0.45f);
  // A jittered grid of 8 x 6 cells of 7 pixels, two triangles per cell.
  float gxs[9][7], gys[9][7];
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 9; ++i) {
      gxs[i][j] = 2 + 7.0f * i + (i > 0 && i < 8 ? jitter(rng) : 0.0f);
      gys[i][j] = 2 + 7.0f * j + (j > 0 && j < 6 ? jitter(rng) : 0.0f);
    }
  std::vector<XyzColor> tris;
  const D3DCOLOR one = 0xFF000001u;
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 8; ++i) {
      auto v = [&](int a, int b) { return XyzColor{gxs[a][b], gys[a][b], 0, one}; };
      tris.push_back(v(i, j));
      tris.push_back(v(i + 1, j));
      tris.push_back(v(i + 1, j + 1));
      tris.push_back(v(i, j));
      tris.push_back(v(i + 1, j + 1));
      tris.push_back(v(i, j + 1));
    }
  DrawUnlit(D3DPT_TRIANGLELIST, static_cast<UINT>(tris.size() / 3), tris.data());
  auto px = ReadBack();
  // The outer boundary is the rectangle [2, 58) x [2, 44): 56 x 42 pixels.
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const bool in = x >= 2 && x < 58 && y >= 2 && y < 44;
      EXPECT_EQ(Pixel(px, x, y), in ? 1u : 0u) << x << "," << y;
    }
}

TEST_F(Draw, CullModesUseScreenWinding) {
  const XyzColor cw[3] = {{2, 2, 0, kRed}, {12, 2, 0, kRed}, {2, 12, 0, kRed}};  // clockwise
  struct Case {
    DWORD cull;
    bool drawn;
  } cases[] = {{D3DCULL_NONE, true}, {D3DCULL_CCW, true}, {D3DCULL_CW, false}};
  for (const Case& c : cases) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev_->SetRenderState(D3DRS_CULLMODE, c.cull);
    DrawUnlit(D3DPT_TRIANGLELIST, 1, cw);
    EXPECT_EQ(Pixel(ReadBack(), 3, 3), c.drawn ? 0xFF0000u : 0u) << "cull " << c.cull;
  }
}

TEST_F(Draw, StripsAndFansKeepTheirWindingUnderCulling) {
  // Both build the square [4, 14) x [4, 14) from clockwise triangles; with
  // counter-clockwise culling every triangle must survive.
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  const XyzColor strip[4] = {
      {4, 4, 0, kRed}, {14, 4, 0, kRed}, {4, 14, 0, kRed}, {14, 14, 0, kRed}};
  const XyzColor fan[4] = {
      {4, 4, 0, kGreen}, {14, 4, 0, kGreen}, {14, 14, 0, kGreen}, {4, 14, 0, kGreen}};
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  DrawUnlit(D3DPT_TRIANGLESTRIP, 2, strip);
  EXPECT_EQ(Count(ReadBack(), 0xFF0000), 100);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  DrawUnlit(D3DPT_TRIANGLEFAN, 2, fan);
  EXPECT_EQ(Count(ReadBack(), 0x00FF00), 100);
  // Indexed from the caller's memory with 16-bit indices.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  const std::uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  dev_->SetFVF(kXyzColor);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  EXPECT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, idx, D3DFMT_INDEX16, fan,
                                         sizeof(XyzColor)),
            D3D_OK);
  dev_->EndScene();
  EXPECT_EQ(Count(ReadBack(), 0x00FF00), 100);
}

TEST_F(Draw, DepthTestKeepsTheNearerSurfaceAtD16Precision) {
  auto quad = [](float z, D3DCOLOR c, std::vector<XyzColor>& out) {
    const XyzColor q[6] = {{0, 0, z, c}, {20, 0, z, c},  {20, 20, z, c},
                           {0, 0, z, c}, {20, 20, z, c}, {0, 20, z, c}};
    out.assign(q, q + 6);
  };
  struct Case {
    float first, second;
    std::uint32_t expected;
  } cases[] = {
      {0.25f, 0.75f, 0xFF0000},               // farther second quad hidden
      {0.75f, 0.25f, 0x00FF00},               // nearer second quad shown
      {0.5f, 0.5f + 2.0f / 65535, 0xFF0000},  // two D16 steps apart: resolved
      {0.5f, 0.5f + 0.1f / 65535, 0x00FF00},  // same D16 value: LESSEQUAL passes
  };
  for (const Case& c : cases) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    std::vector<XyzColor> q;
    quad(c.first, kRed, q);
    DrawUnlit(D3DPT_TRIANGLELIST, 2, q.data());
    quad(c.second, kGreen, q);
    DrawUnlit(D3DPT_TRIANGLELIST, 2, q.data());
    EXPECT_EQ(Pixel(ReadBack(), 10, 10), c.expected) << c.first << " then " << c.second;
  }
  // With the depth test off the last quad always wins.
  dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  std::vector<XyzColor> q;
  quad(0.25f, kRed, q);
  DrawUnlit(D3DPT_TRIANGLELIST, 2, q.data());
  quad(0.75f, kGreen, q);
  DrawUnlit(D3DPT_TRIANGLELIST, 2, q.data());
  EXPECT_EQ(Pixel(ReadBack(), 10, 10), 0x00FF00u);
}

TEST_F(Draw, DepthBiasMovesASurfaceTowardsTheViewer) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  const XyzColor red[6] = {{0, 0, 0.5f, kRed}, {20, 0, 0.5f, kRed},  {20, 20, 0.5f, kRed},
                           {0, 0, 0.5f, kRed}, {20, 20, 0.5f, kRed}, {0, 20, 0.5f, kRed}};
  DrawUnlit(D3DPT_TRIANGLELIST, 2, red);
  XyzColor green[6];
  for (int i = 0; i < 6; ++i) green[i] = {red[i].x, red[i].y, 0.5005f, kGreen};
  DrawUnlit(D3DPT_TRIANGLELIST, 2, green);
  EXPECT_EQ(Pixel(ReadBack(), 5, 5), 0xFF0000u);
  dev_->SetRenderState(D3DRS_DEPTHBIAS, F2DW(-0.0006f));
  DrawUnlit(D3DPT_TRIANGLELIST, 2, green);
  EXPECT_EQ(Pixel(ReadBack(), 5, 5), 0x00FF00u);
}

TEST_F(Draw, LightingOfAKnownNormalByTheTwoMeshLights) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  D3DLIGHT9 l0{}, l1{};
  l0.Type = l1.Type = D3DLIGHT_DIRECTIONAL;
  l0.Diffuse = {1, 1, 1, 1};
  l1.Diffuse = {0.05f, 0.05f, 0.05f, 1};
  const float len = std::sqrt(1.5f * 1.5f + 2.5f * 2.5f + 2.0f * 2.0f);
  l0.Direction = {-1.5f / len, -2.5f / len, 2.0f / len};
  l1.Direction = {1.5f / len, 2.5f / len, -2.0f / len};
  dev_->SetLight(0, &l0);
  dev_->SetLight(1, &l1);
  dev_->LightEnable(0, TRUE);
  dev_->LightEnable(1, TRUE);
  D3DMATERIAL9 m{};
  m.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
  m.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
  dev_->SetMaterial(&m);
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev_->SetRenderState(D3DRS_AMBIENT, 0xFF404040u);  // 64 / 255
  dev_->SetFVF(kXyzNormal);
  // Normal (0, 0, -1) faces light 0 with cos = 2 / sqrt(12.5) = 0.565685 and
  // turns away from light 1. Colour = 0.2 * 64/255 + diffuse * 0.565685:
  // red 0.050196 + 0.282843 = 0.333039 -> 84.9 -> 85
  // green 0.050196 + 0.141421 = 0.191617 -> 48.9 -> 49
  // blue 0.050196 + 0.565685 = 0.615881 -> 157.05 -> 157
  const XyzNormal tri[3] = {{0, 0, 0, 0, 0, -1}, {30, 0, 0, 0, 0, -1}, {0, 30, 0, 0, 0, -1}};
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(XyzNormal)), D3D_OK);
  dev_->EndScene();
  EXPECT_EQ(Pixel(ReadBack(), 5, 5), 0x55319Du);
  // The back of the surface is lit by light 1 only: 0.05 * cos on each channel.
  // red 0.050196 + 0.5 * 0.05 * 0.565685 = 0.064338 -> 16.4 -> 16
  // green 0.050196 + 0.25 * 0.05 * 0.565685 = 0.057267 -> 14.6 -> 15
  // blue 0.050196 + 0.05 * 0.565685 = 0.078480 -> 20.0 -> 20
  XyzNormal back[3];
  for (int i = 0; i < 3; ++i) back[i] = {tri[i].x, tri[i].y, 0, 0, 0, 1};
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, back, sizeof(XyzNormal));
  dev_->EndScene();
  EXPECT_EQ(Pixel(ReadBack(), 5, 5), 0x100F14u);
}

TEST_F(Draw, PointAndSpotLightsWithRangeAttenuationAndCone) {
  // Identity transforms: an equilateral triangle of circumradius 0.6 in the
  // plane z = 0.5, facing -z, and a light 0.8 in front of its centre. Every
  // vertex is at distance 1 with cos = 0.8, so the triangle is flat-lit.
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  dev_->SetTransform(D3DTS_WORLD, &id);
  dev_->SetTransform(D3DTS_VIEW, &id);
  dev_->SetTransform(D3DTS_PROJECTION, &id);
  D3DMATERIAL9 m{};
  m.Diffuse = {1, 1, 1, 1};
  dev_->SetMaterial(&m);
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev_->SetRenderState(D3DRS_AMBIENT, 0);
  dev_->SetFVF(kXyzNormal);
  const XyzNormal tri[3] = {{0, 0.6f, 0.5f, 0, 0, -1},
                            {-0.5196152f, -0.3f, 0.5f, 0, 0, -1},
                            {0.5196152f, -0.3f, 0.5f, 0, 0, -1}};
  struct Case {
    D3DLIGHTTYPE type;
    float range, a0, a2, theta, phi;
    std::uint32_t expected;
  } cases[] = {
      // (1, 0.5, 0.25) * 0.8 = (204, 102, 51)
      {D3DLIGHT_POINT, 10, 1, 0, 0, 0, 0xCC6633},
      // attenuation 1 / (5 d^2) = 0.2: (40.8, 20.4, 10.2)
      {D3DLIGHT_POINT, 10, 0, 5, 0, 0, 0x29140A},
      // out of range
      {D3DLIGHT_POINT, 0.9f, 1, 0, 0, 0, 0x000000},
      // rho = 0.8 between cos 45 and cos 30: (0.8 - 0.707107) / (0.866025 - 0.707107)
      // = 0.584537, times (204, 102, 51) = (119.2, 59.6, 29.8)
      {D3DLIGHT_SPOT, 10, 1, 0, 1.0471976f, 1.5707963f, 0x773C1E},
      // inside the inner cone: full light
      {D3DLIGHT_SPOT, 10, 1, 0, 1.6f, 2.0f, 0xCC6633},
      // outside the outer cone: nothing
      {D3DLIGHT_SPOT, 10, 1, 0, 0.5f, 1.0f, 0x000000},
  };
  for (const Case& c : cases) {
    D3DLIGHT9 l{};
    l.Type = c.type;
    l.Diffuse = {1, 0.5f, 0.25f, 1};
    l.Position = {0, 0, -0.3f};
    l.Direction = {0, 0, 1};
    l.Range = c.range;
    l.Attenuation0 = c.a0;
    l.Attenuation2 = c.a2;
    l.Theta = c.theta;
    l.Phi = c.phi;
    l.Falloff = 1;
    ASSERT_EQ(dev_->SetLight(0, &l), D3D_OK);
    dev_->LightEnable(0, TRUE);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ASSERT_EQ(dev_->BeginScene(), D3D_OK);
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(XyzNormal));
    dev_->EndScene();
    EXPECT_EQ(Pixel(ReadBack(), 32, 24), c.expected) << c.type << " range " << c.range;
  }
}

TEST_F(Draw, AmbientOnlyIdColoursReadBackExactly) {
  // The pick pass: lighting on, ambient state white, material ambient the id
  // colour / 255, diffuse black, lights enabled.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  D3DLIGHT9 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {1, 1, 1, 1};
  l.Direction = {0, 0, 1};
  dev_->SetLight(0, &l);
  dev_->LightEnable(0, TRUE);
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev_->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
  dev_->SetFVF(kXyzNormal);
  const std::uint32_t ids[] = {1, 0x000100, 0x123457, 0xFFFFFF, 0x7F80FE, 0xABCDEF};
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  for (int k = 0; k < 6; ++k) {
    const std::uint32_t id = ids[k];
    D3DMATERIAL9 m{};
    m.Diffuse = {0, 0, 0, 1};
    m.Ambient = {((id >> 16) & 0xFF) / 255.0f, ((id >> 8) & 0xFF) / 255.0f, (id & 0xFF) / 255.0f,
                 1.0f};
    dev_->SetMaterial(&m);
    const float x = 10.0f * k;
    const XyzNormal t[3] = {{x, 0, 0.5f, 0.3f, -0.2f, -0.9f},
                            {x + 9.5f, 0, 0.4f, 0, 0, -1},
                            {x, 30, 0.6f, 0.7f, 0.7f, 0}};
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, t, sizeof(XyzNormal));
  }
  dev_->EndScene();
  auto px = ReadBack();
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Pixel(px, 10 * k + 2, 3), ids[k]) << k;
}

TEST_F(Draw, SourceAlphaBlending) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Red at alpha 128 over white: red (255 * 128 + 255 * 127) / 255 = 255,
  // green and blue 255 * 127 / 255 = 127.
  const D3DCOLOR half = 0x80FF0000u;
  const XyzColor t[3] = {{0, 0, 0, half}, {20, 0, 0, half}, {0, 20, 0, half}};
  DrawUnlit(D3DPT_TRIANGLELIST, 1, t);
  EXPECT_EQ(Pixel(ReadBack(), 2, 2), 0xFF7F7Fu);
  // Opaque colours blend to themselves exactly.
  const XyzColor o[3] = {{0, 0, 0, 0xFF123456u}, {20, 0, 0, 0xFF123456u}, {0, 20, 0, 0xFF123456u}};
  DrawUnlit(D3DPT_TRIANGLELIST, 1, o);
  EXPECT_EQ(Pixel(ReadBack(), 2, 2), 0x123456u);
}

TEST_F(Draw, LineListPixels) {
  struct Case {
    XyzColor a, b;
    BOOL lastPixel;
    int count;
    int x, y;  // a pixel that must be set
  } cases[] = {
      {{2, 5, 0, kRed}, {12, 5, 0, kRed}, TRUE, 11, 12, 5},
      {{2, 5, 0, kRed}, {12, 5, 0, kRed}, FALSE, 10, 11, 5},
      {{7, 1, 0, kRed}, {7, 9, 0, kRed}, TRUE, 9, 7, 9},
      {{1, 1, 0, kRed}, {11, 6, 0, kRed}, TRUE, 11, 5, 3},  // x-major: one pixel per column
  };
  for (const Case& c : cases) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev_->SetRenderState(D3DRS_LASTPIXEL, c.lastPixel);
    const XyzColor v[2] = {c.a, c.b};
    DrawUnlit(D3DPT_LINELIST, 1, v);
    auto px = ReadBack();
    EXPECT_EQ(Count(px, 0xFF0000), c.count);
    EXPECT_EQ(Pixel(px, c.x, c.y), 0xFF0000u);
  }
}

TEST_F(Draw, LineStripJoinsItsVertices) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  const XyzColor v[3] = {{2, 2, 0, kGreen}, {10, 2, 0, kGreen}, {10, 8, 0, kGreen}};
  DrawUnlit(D3DPT_LINESTRIP, 2, v);
  auto px = ReadBack();
  EXPECT_EQ(Count(px, 0x00FF00), 9 + 6);  // (2..10, 2) and (10, 3..8)
  EXPECT_EQ(Pixel(px, 10, 8), 0x00FF00u);
}

TEST_F(Draw, PointOfSizeThreeIsASquare) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  dev_->SetRenderState(D3DRS_POINTSIZE, F2DW(3.0f));
  const XyzColor p[2] = {{10, 10, 0, kRed}, {40, 30, 0, kGreen}};
  DrawUnlit(D3DPT_POINTLIST, 2, p);
  auto px = ReadBack();
  EXPECT_EQ(Count(px, 0xFF0000), 9);
  EXPECT_EQ(Count(px, 0x00FF00), 9);
  for (int y = 9; y <= 11; ++y)
    for (int x = 9; x <= 11; ++x) EXPECT_EQ(Pixel(px, x, y), 0xFF0000u);
  EXPECT_EQ(Pixel(px, 41, 31), 0x00FF00u);
  // A point whose centre is outside the view is not drawn at all.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  const XyzColor edge[1] = {{-1, 10, 0, kRed}};
  DrawUnlit(D3DPT_POINTLIST, 1, edge);
  EXPECT_EQ(Count(ReadBack(), 0xFF0000), 0);
}

TEST_F(Draw, HugeCoordinatesAreClippedAnalytically) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  // A triangle reaching a billion pixels out covers the whole window.
  const XyzColor big[3] = {
      {-1e9f, -1e9f, 0.5f, kRed}, {3e9f, -1e9f, 0.5f, kRed}, {-1e9f, 3e9f, 0.5f, kRed}};
  DrawUnlit(D3DPT_TRIANGLELIST, 1, big);
  EXPECT_EQ(Count(ReadBack(), 0xFF0000), width_ * height_);
  // Half-plane: the edge through (30, -1e12) and (30, 1e12) splits at x = 30.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  const XyzColor half[3] = {
      {30, -1e12f, 0.5f, kGreen}, {30, 1e12f, 0.5f, kGreen}, {-1e12f, 0, 0.5f, kGreen}};
  DrawUnlit(D3DPT_TRIANGLELIST, 1, half);
  auto px = ReadBack();
  EXPECT_EQ(Pixel(px, 29, 20), 0x00FF00u);
  EXPECT_EQ(Pixel(px, 30, 20), 0u);
  EXPECT_EQ(Pixel(px, 0, 0), 0x00FF00u);
  // Lines too.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  const XyzColor line[2] = {{-1e15f, 7, 0.5f, kRed}, {1e15f, 7, 0.5f, kRed}};
  DrawUnlit(D3DPT_LINELIST, 1, line);
  EXPECT_EQ(Count(ReadBack(), 0xFF0000), width_);
}

TEST_F(Draw, NearlyLevelLinesToFarAwayDrawTheirVisiblePart) {
  // A slope of one in a billion: on screen the clipped line climbs a few
  // millionths of a pixel, so the rows of its band lie billions of columns
  // away along it.
  struct Case {
    const char* name;
    XyzColor a, b;
    int x, y;   // a pixel that must be set
    int count;  // pixels of the line inside the window
  } cases[] = {
      {"x-major, rightwards", {2, 20.3f, 0.5f, kRed}, {1e12f, 1020.3f, 0.5f, kRed}, 63, 20, 62},
      {"x-major, leftwards", {1e12f, 1020.3f, 0.5f, kRed}, {2, 20.3f, 0.5f, kRed}, 2, 20, 62},
      {"x-major, both ends outside",
       {-1e12f, 19.3f, 0.5f, kRed},
       {1e12f, 21.3f, 0.5f, kRed},
       0,
       20,
       64},
      {"y-major, downwards", {20.3f, 2, 0.5f, kRed}, {1020.3f, 1e12f, 0.5f, kRed}, 20, 47, 46},
  };
  for (const Case& c : cases) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    const XyzColor v[2] = {c.a, c.b};
    DrawUnlit(D3DPT_LINELIST, 1, v);
    auto px = ReadBack();
    EXPECT_EQ(Count(px, 0xFF0000), c.count) << c.name;
    EXPECT_EQ(Pixel(px, c.x, c.y), 0xFF0000u) << c.name;
  }
}

TEST_F(Draw, PointsLandWhereVec3ProjectSays) {
  // A camera as the view build makes it: eye above the target, orthographic
  // projection of the window's size at 2 pixels per unit, a viewport with an
  // offset.
  D3DXVECTOR3 eye(0, 20000, 0), at(0, 0, 0), up(0, 0, 1);
  D3DXMATRIX world, view, proj, scale;
  D3DXMatrixIdentity(&world);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixOrthoLH(&proj, 40, 30, 0, 40000);
  D3DXMatrixScaling(&scale, 2, 2, 1);
  D3DXMatrixMultiply(&proj, &proj, &scale);
  dev_->SetTransform(D3DTS_WORLD, &world);
  dev_->SetTransform(D3DTS_VIEW, &view);
  dev_->SetTransform(D3DTS_PROJECTION, &proj);
  D3DVIEWPORT9 vp{4, 6, 40, 30, 0, 1};
  ASSERT_EQ(dev_->SetViewport(&vp), D3D_OK);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  const D3DXVECTOR3 pts[3] = {{0, 0, 0}, {3, 100, -2}, {-5.2f, 0, 4.1f}};
  std::vector<XyzColor> v;
  for (const D3DXVECTOR3& p : pts) v.push_back({p.x, p.y, p.z, kRed});
  DrawUnlit(D3DPT_POINTLIST, 3, v.data());
  auto px = ReadBack();
  EXPECT_EQ(Count(px, 0xFF0000), 3);
  for (const D3DXVECTOR3& p : pts) {
    D3DXVECTOR3 s;
    D3DXVec3Project(&s, &p, &vp, &proj, &view, &world);
    const int x = static_cast<int>(std::floor(s.x + 0.5f)),
              y = static_cast<int>(std::floor(s.y + 0.5f));
    EXPECT_EQ(Pixel(px, x, y), 0xFF0000u) << p.x << "," << p.z << " at " << s.x << "," << s.y;
  }
  // The target sits at the centre of the viewport: (4 + 20, 6 + 15).
  EXPECT_EQ(Pixel(px, 24, 21), 0xFF0000u);
}

TEST_F(Draw, ColoursArePerspectiveCorrect) {
  // w = z: the near end at w = 1, the far end at w = 3. Halfway across the
  // screen is a quarter of the way in space: t' = (0.5 / 3) / (0.5 + 0.5 / 3).
  D3DXMATRIX id, proj(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0);
  D3DXMatrixIdentity(&id);
  dev_->SetTransform(D3DTS_WORLD, &id);
  dev_->SetTransform(D3DTS_VIEW, &id);
  dev_->SetTransform(D3DTS_PROJECTION, &proj);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  const D3DCOLOR black = 0xFF000000u, red = 0xFFC80000u;
  // Screen x = 32 (1 + x / w): from x = 16 to x = 48 on row 24.
  const XyzColor line[2] = {{-0.5f, 0, 1, black}, {1.5f, 0, 3, red}};
  DrawUnlit(D3DPT_LINELIST, 1, line);
  auto px = ReadBack();
  EXPECT_NEAR(static_cast<int>(Pixel(px, 32, 24) >> 16), 50, 1);  // affine would give 100
  // A triangle along the bottom of the window: at (32, 46) u = 0.25.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  const XyzColor tri[3] = {{-0.5f, -1, 1, black}, {1.5f, -3, 3, red}, {-0.5f, 1, 1, black}};
  DrawUnlit(D3DPT_TRIANGLELIST, 1, tri);
  px = ReadBack();
  EXPECT_NEAR(static_cast<int>(Pixel(px, 32, 46) >> 16), 50, 3);
}

TEST_F(Draw, NonFiniteVerticesDropTheirPrimitives) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  const float nan = std::nanf("");
  const float inf = INFINITY;
  const XyzColor t[6] = {{0, 0, 0, kRed},   {nan, 0, 0, kRed},  {0, 20, 0, kRed},
                         {0, 0, 0, kGreen}, {20, 0, 0, kGreen}, {inf, 20, 0, kGreen}};
  DrawUnlit(D3DPT_TRIANGLELIST, 2, t);
  auto px = ReadBack();
  EXPECT_EQ(Count(px, 0xFF0000), 0);
  EXPECT_EQ(Count(px, 0x00FF00), 0);
}

TEST_F(Draw, NearPlaneClipsWhatLiesBehindTheViewer) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  // Depth runs from -1 at x = 0 to 1 at x = 40: only x >= 20 survives.
  const XyzColor t[6] = {{0, 0, -1, kRed}, {40, 0, 1, kRed},  {40, 40, 1, kRed},
                         {0, 0, -1, kRed}, {40, 40, 1, kRed}, {0, 40, -1, kRed}};
  DrawUnlit(D3DPT_TRIANGLELIST, 2, t);
  auto px = ReadBack();
  EXPECT_EQ(Pixel(px, 19, 10), 0u);
  EXPECT_EQ(Pixel(px, 21, 10), 0xFF0000u);
  EXPECT_EQ(Count(px, 0xFF0000), 20 * 40);
}

TEST_F(Draw, IndexedDrawsFromBuffers) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(dev_->CreateVertexBuffer(5 * sizeof(XyzColor), D3DUSAGE_WRITEONLY, kXyzColor,
                                     D3DPOOL_DEFAULT, &vb, nullptr),
            D3D_OK);
  ASSERT_EQ(dev_->CreateIndexBuffer(6 * 4, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_DEFAULT, &ib,
                                    nullptr),
            D3D_OK);
  const XyzColor v[5] = {
      {0, 0, 0, 0}, {4, 4, 0, kRed}, {14, 4, 0, kRed}, {14, 14, 0, kRed}, {4, 14, 0, kRed}};
  const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  void* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
  std::memcpy(p, v, sizeof v);
  vb->Unlock();
  ASSERT_EQ(ib->Lock(0, sizeof idx, &p, 0), D3D_OK);
  std::memcpy(p, idx, sizeof idx);
  ib->Unlock();
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetFVF(kXyzColor);
  dev_->SetStreamSource(0, vb, 0, sizeof(XyzColor));
  dev_->SetIndices(ib);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  // Base vertex 1 moves indices 0..3 onto vertices 1..4.
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2), D3D_OK);
  // Reading past the vertices or the indices is refused.
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->DrawPrimitive(D3DPT_LINELIST, 0, 3), D3DERR_INVALIDCALL);
  dev_->EndScene();
  EXPECT_EQ(Count(ReadBack(), 0xFF0000), 100);
  // A released buffer is unbound: drawing from it is refused.
  EXPECT_EQ(vb->Release(), 0u);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  dev_->EndScene();
  EXPECT_EQ(ib->Release(), 0u);
}

TEST_F(Draw, ResultsDoNotDependOnTheThreadCount) {
  Close();
  Open(320, 200);
  // Enough primitives for several setup chunks, overlapping in depth and
  // blended, so that any change of order would show.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-40.0f, 360.0f), off(-30.0f, 30.0f), z(0.0f, 1.0f);
  std::uniform_int_distribution<std::uint32_t> col(0, 0xFFFFFFFF);
  std::vector<XyzColor> tris, lines;
  for (int i = 0; i < 9000; ++i) {
    const float cx = pos(rng), cy = pos(rng) * 0.6f;
    for (int k = 0; k < 3; ++k) tris.push_back({cx + off(rng), cy + off(rng), z(rng), col(rng)});
  }
  for (int i = 0; i < 2 * 6000; ++i) lines.push_back({pos(rng), pos(rng) * 0.6f, z(rng), col(rng)});
  auto render = [&](int threads) {
    D3D9SetRasterThreads(threads);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawUnlit(D3DPT_TRIANGLELIST, 9000, tris.data());
    DrawUnlit(D3DPT_LINELIST, 6000, lines.data());
    return ReadBack();
  };
  const auto one = render(1);
  const auto many = render(8);
  D3D9SetRasterThreads(0);
  EXPECT_TRUE(one == many);
  EXPECT_LT(Count(one, 0), 320 * 200 / 4);  // the primitives cover most of it
}

// Triangles of one colour drawn without a depth test keep compact set-up
// records, the others full ones. Within a tile both kinds are drawn in
// submission order: blended, all in one draw on one thread or on eight, they
// give the pixels of drawing them one at a time.
TEST_F(Draw, CompactAndFullTrianglesKeepTheirOrder) {
  Close();
  Open(320, 200);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(-20.0f, 340.0f), off(-25.0f, 25.0f);
  std::uniform_int_distribution<std::uint32_t> col(0, 0xFFFFFFFF);
  constexpr int kTris = 1200;
  std::vector<XyzColor> tris;
  for (int i = 0; i < kTris; ++i) {
    const float cx = pos(rng), cy = pos(rng) * 0.6f;
    const D3DCOLOR one = col(rng);
    for (int k = 0; k < 3; ++k)
      tris.push_back({cx + off(rng), cy + off(rng), 0.5f, i % 2 == 0 ? one : col(rng)});
  }
  auto render = [&](int threads, bool oneAtATime) {
    D3D9SetRasterThreads(threads);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (!oneAtATime) {
      DrawUnlit(D3DPT_TRIANGLELIST, kTris, tris.data());
      return ReadBack();
    }
    for (int i = 0; i < kTris; ++i) {
      DrawUnlit(D3DPT_TRIANGLELIST, 1, &tris[3 * static_cast<std::size_t>(i)]);
      ReadBack();  // draws the scene: one triangle at a time
    }
    return ReadBack();
  };
  const auto each = render(1, true);
  const auto one = render(1, false);
  const auto many = render(8, false);
  D3D9SetRasterThreads(0);
  EXPECT_TRUE(one == each);
  EXPECT_TRUE(many == each);
  EXPECT_LT(Count(each, 0), 320 * 200 / 4);  // the triangles cover most of it
}

// Under an affinity mask smaller than the machine, more workers than
// processors would only take turns; the automatic choice follows the mask.
TEST(RasterThreads, AutomaticCountFollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  for (int wanted : {1, 2}) {
    if (CPU_COUNT(&saved) < wanted) continue;
    cpu_set_t narrow;
    CPU_ZERO(&narrow);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu) {
      if (CPU_ISSET(cpu, &saved)) {
        CPU_SET(cpu, &narrow);
        ++taken;
      }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof narrow, &narrow), 0);
    D3D9SetRasterThreads(0);
    EXPECT_EQ(D3D9RasterThreads(), wanted);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  D3D9SetRasterThreads(0);
  EXPECT_EQ(D3D9RasterThreads(), std::min(CPU_COUNT(&saved), 16));
  D3D9SetRasterThreads(3);
  EXPECT_EQ(D3D9RasterThreads(), 3);
  D3D9SetRasterThreads(0);
}

}  // namespace
}  // namespace d3d9test
