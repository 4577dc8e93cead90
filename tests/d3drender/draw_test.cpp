// What the renderer puts on the back buffer: flat colours and their contrast,
// materials, mesh wires, pens, grips and the indicators.
#include <cmath>
#include <cstring>

#include "tests/d3drender/fixture.h"

namespace vorerar::d3dtest {
namespace {

// Both helpers draw one complete pass and return the pixel at (20, 20), which lies inside the quad
// and on the line.
class DrawTest : public D3DRenderTest {
 protected:
  void SetUp() override {
    D3DRenderTest::SetUp();
    render_->OpenAxis(0);
  }
  // A quad of material `m` drawn by the mesh element in pass 1.
  std::uint32_t QuadPixel(const D3DMATERIAL9& m) {
    UploadQuad(10, 10, 30, 30);
    render_->ClearBackground();
    // A non-fatal check, since ASSERT does not work in a function that returns a value. The draw
    // bracket nests inside the pass, and the back buffer is read only after both are closed.
    EXPECT_EQ(render_->BeginPass(kPassSceneUnsaved), 1);
    EXPECT_EQ(render_->BeginDraw(kDrawTriangles), 1);
    render_->SetMaterial(&m);
    render_->DrawTriangles(0, 6);
    render_->EndDraw();
    render_->EndPass(0);
    return Pixel(BackBuffer(), 20, 20);
  }
  // A horizontal line list on row 20 from x = 5 to x = 40.
  std::uint32_t LinePixel(short pass, zimShowColor c) {
    DrawLines(pass, {At(5, 20), At(40, 20)}, c);
    return Pixel(BackBuffer(), 20, 20);
  }
};

TEST_F(DrawTest, FlatColoursKeepTheirContrastWithTheBackground) {
  // A colour equal to the background is replaced. The second case fits 2 x (c + 10) per channel:
  // 100 gives 220 and 0 gives 20. White on white turns black and black on black turns white, while
  // a colour that already differs passes through unchanged.
  struct Case {
    zimShowColor background, color;
    int colorModel;
    std::uint32_t expected;
  } cases[] = {
      {{255, 255, 255}, {255, 255, 255}, 0, kBlack},
      {{100, 0, 0}, {100, 0, 0}, 0, Rgb(220, 20, 20)},
      {{0, 0, 0}, {0, 0, 0}, 0, kWhite},
      {{0, 0, 0}, {10, 20, 30}, 0, Rgb(10, 20, 30)},
      {{0, 0, 0}, {10, 20, 30}, 1, Rgb(150, 150, 150)},  // the monochrome grey
      {{150, 150, 150}, {10, 20, 30}, 1, kWhite},        // 320 each, clamped
  };
  for (const Case& c : cases) {
    Settings().colorModel = c.colorModel;
    render_->SetBackgroundColor(0, c.background.r, c.background.g, c.background.b);
    EXPECT_EQ(LinePixel(kPassSceneUnsaved, c.color), c.expected);
    // Row 30 lies off the line, so it shows that the background itself was not altered.
    EXPECT_EQ(Pixel(BackBuffer(), 20, 30), Rgb(c.background.r, c.background.g, c.background.b));
  }
}

// The line has exactly the background's colour, which a scene pass would replace. The pick pass
// has to leave it as (0, 0, 1), and the last check shows the scene pass lifting the same colour to
// 2 x (0 + 10) = 20 and 2 x (1 + 10) = 22.
TEST_F(DrawTest, ThePickPassKeepsColoursAndRestoresTheBackground) {
  render_->SetBackgroundColor(0, 0, 0, 1);
  EXPECT_EQ(LinePixel(kPassPick, zimShowColor{0, 0, 1}), Rgb(0, 0, 1));
  EXPECT_EQ(render_->Pick(20, 20), 0);
  // Entry 2 is the blue channel, which must hold its old value again once the pick pass is over.
  EXPECT_EQ(render_->element->background[2], 1);
  EXPECT_EQ(LinePixel(kPassSceneUnsaved, zimShowColor{0, 0, 1}), Rgb(20, 20, 22));
}

TEST_F(DrawTest, MaterialsEqualToTheBackgroundAreLifted) {
  ASSERT_EQ(render_->SetState(1), 1);
  // The diffuse part is black, so the pixel shows the ambient part alone. Ambient 60 on background
  // 100 does not match and stays 60; full white and full black turn into their opposites.
  struct Case {
    USHORT background;
    float ambient;
    int expected;
  } cases[] = {
      {100, 100 / 255.0f, 251},  // 2 (100/255 + 0.1)
      {255, 1.0f, 0},
      {0, 0.0f, 255},
      {100, 60 / 255.0f, 60},
  };
  for (const Case& c : cases) {
    render_->SetBackgroundColor(0, c.background, c.background, c.background);
    D3DMATERIAL9 m{};
    m.Ambient = D3DCOLORVALUE{c.ambient, c.ambient, c.ambient, 1.0f};
    m.Diffuse = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(QuadPixel(m), Rgb(c.expected, c.expected, c.expected)) << c.background;
  }
}

TEST_F(DrawTest, TheColourModelTurnsMaterialsBluishGrey) {
  ASSERT_EQ(render_->SetState(1), 1);
  // Three different channel values keep the background from matching the grey material, so no
  // contrast change mixes into the result.
  render_->SetBackgroundColor(0, 1, 2, 3);
  Settings().colorModel = 1;
  D3DMATERIAL9 m{};
  m.Ambient = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1.0f};  // g equals b, r is 0.5: grey 0.45
  m.Diffuse = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
  // Ambient grey 0.45 (g equals b, r is 0.5), diffuse grey 0.55 (r is not
  // 0.5), each as (0.95 c, c, 1.05 c); the face takes the diffuse part at
  // cos 45 degrees from the first light.
  const double lit = 2.5 / std::sqrt(12.5);
  std::uint32_t px = QuadPixel(m);
  // With lit = 0.7071 the sum 0.45 + 0.55 x lit is 0.839, which gives about 203 for red, 214 for
  // green and 225 for blue. The tolerance of 1 covers rounding.
  EXPECT_NEAR(static_cast<int>(px >> 16), 255 * 0.95 * (0.45 + 0.55 * lit), 1);
  EXPECT_NEAR(static_cast<int>((px >> 8) & 0xFF), 255 * (0.45 + 0.55 * lit), 1);
  EXPECT_NEAR(static_cast<int>(px & 0xFF), 255 * 1.05 * (0.45 + 0.55 * lit), 1);
}

TEST_F(DrawTest, LitFacesAreShadedByTheFirstLight) {
  ASSERT_EQ(render_->SetState(1), 1);
  render_->SetBackgroundColor(0, 1, 2, 3);  // a black ambient would match a black background
  D3DMATERIAL9 m{};
  m.Diffuse = D3DCOLORVALUE{1.0f, 0.0f, 0.0f, 1.0f};
  // Face normal (0, 1, 0) against the light along (-1.5, -2.5, 2): 2.5 / |d|;
  // the second light lies behind the face.
  std::uint32_t px = QuadPixel(m);
  // |d| is the root of 2.25 + 6.25 + 4 = 12.5, so the red channel comes to about 180.
  EXPECT_NEAR(static_cast<int>(px >> 16), 255 * 2.5 / std::sqrt(12.5), 1);
  // Green and blue stay zero because the ambient part is black and the diffuse part is pure red.
  EXPECT_EQ(px & 0xFFFF, 0u);
}

TEST_F(DrawTest, MeshWiresAreDrawnAtTwiceTheirColourUnlessHidingInvisibleLines) {
  ASSERT_EQ(render_->SetState(1), 1);
  const zimShowVertex3d v[2] = {At(5, 20), At(40, 20)};
  const ULONG idx[2] = {0, 1};
  ASSERT_EQ(render_->SetWireVertices(v, 2), 1);
  ASSERT_EQ(render_->SetWireIndices(idx, 2), 1);
  // With hideInvisible off, (100, 50, 20) is doubled to (200, 100, 40); with it on, the colour
  // arrives as set.
  struct Case {
    int hide;
    std::uint32_t expected;
  } cases[] = {{0, Rgb(200, 100, 40)}, {1, Rgb(100, 50, 20)}};
  for (const Case& c : cases) {
    Settings().hideInvisible = c.hide;
    render_->ClearBackground();
    ASSERT_EQ(render_->BeginPass(kPassSceneUnsaved), 1);
    ASSERT_EQ(render_->BeginDraw(kDrawWires), 1);
    zimShowColor color{100, 50, 20};
    render_->SetColor(&color);
    render_->DrawWires(0, 2, 0);
    render_->EndDraw();
    render_->EndPass(0);
    EXPECT_EQ(Pixel(BackBuffer(), 20, 20), c.expected);
  }
}

TEST_F(DrawTest, PolylineOffsetsMoveSegmentsAcrossTheirDirection) {
  zimShowColor red{255, 0, 0};
  render_->SetPen(0xFFFFFFFFu, 1.0f, nullptr, 0, 1.0f, 1.0f, &red);
  const float pts[6] = {10, 20, 40, 20, 40, 40};  // across, then down
  // The offset moves each segment along the positive screen axis, not to one fixed side of the
  // path: 3 takes the horizontal segment from row 20 to 23 and the vertical one from column 40 to
  // 43, and -2 takes them to 18 and 38.
  struct Case {
    int offset;
    int ax, ay, bx, by;  // a lit pixel on each segment
  } cases[] = {{0, 25, 20, 40, 30}, {3, 25, 23, 43, 30}, {-2, 25, 18, 38, 30}};
  for (const Case& c : cases) {
    render_->ClearBackground();
    ASSERT_EQ(render_->BeginPass(kPassSceneUnsaved), 1);
    render_->DrawScreenPolyline(nullptr, pts, 3, 0, c.offset);
    render_->EndPass(0);
    std::vector<std::uint32_t> px = BackBuffer();
    EXPECT_EQ(Pixel(px, c.ax, c.ay), Rgb(255, 0, 0)) << c.offset;
    EXPECT_EQ(Pixel(px, c.bx, c.by), Rgb(255, 0, 0)) << c.offset;
    // A shifted line must leave its original row empty, which cannot be asked of offset 0.
    if (c.offset != 0) {
      EXPECT_EQ(Pixel(px, 25, 20), kBlack);
    }
  }
}

TEST_F(DrawTest, Grips) {
  ASSERT_EQ(render_->BeginPass(kPassOverlay), 1);
  const float grips[4] = {10, 10, 30, 10};
  EXPECT_EQ(render_->DrawGrips(grips, 2), 1);
  EXPECT_EQ(render_->DrawSelectGrip(50, 30), 1);
  EXPECT_EQ(render_->DrawOverGrip(20, 30), 1);
  render_->EndPass(0);
  std::vector<std::uint32_t> px = BackBuffer();
  const std::uint32_t blue = Rgb(0, 0, 255), red = Rgb(255, 0, 0);
  // A grip covers offsets -5 to 4, ten pixels. The first is sampled along one diagonal and the
  // second along the other, from (25, 14) to (34, 5), so together they test all four corners of
  // the square.
  for (int d : {-5, 0, 4}) {
    EXPECT_EQ(Pixel(px, 10 + d, 10 + d), blue) << d;
    EXPECT_EQ(Pixel(px, 30 + d, 9 - d), blue) << d;
    EXPECT_EQ(Pixel(px, 50 + d, 30), red) << d;
  }
  EXPECT_EQ(Pixel(px, 16, 10), kBlack);
  EXPECT_EQ(Pixel(px, 10, 16), kBlack);
  // The outline runs 6 pixels from its centre (20, 30), at columns 14 and 26 and row 24.
  EXPECT_EQ(Pixel(px, 14, 30), kWhite);
  EXPECT_EQ(Pixel(px, 26, 30), kWhite);
  EXPECT_EQ(Pixel(px, 20, 24), kWhite);
  EXPECT_EQ(Pixel(px, 20, 30), kBlack) << "an outline";
}

TEST_F(DrawTest, PointsAreAtLeastThreePixels) {
  zimShowVertex3d p = At(20, 20);
  void* target = nullptr;
  // The vertex has to be copied between lock and unlock, before the pass draws it.
  ASSERT_EQ(render_->LockPoints(&target, 1), 1);
  render_->CopyPoints(target, &p, 1);
  render_->UnlockPoints();
  ASSERT_EQ(render_->BeginPass(kPassSceneUnsaved), 1);
  ASSERT_EQ(render_->BeginDraw(kDrawPoints), 1);
  zimShowColor green{0, 255, 0};
  render_->SetColor(&green);
  // A size of 1 is asked for, yet (19, 21) and (21, 19), two corners of the 3 x 3 block around
  // (20, 20), must be lit, and (22, 20) just outside it must not.
  render_->SetPointSize(1.0f);
  render_->DrawPointList(0, 1, 0);
  render_->EndDraw();
  render_->EndPass(0);
  std::vector<std::uint32_t> px = BackBuffer();
  EXPECT_EQ(Pixel(px, 19, 21), Rgb(0, 255, 0));
  EXPECT_EQ(Pixel(px, 21, 19), Rgb(0, 255, 0));
  EXPECT_EQ(Pixel(px, 22, 20), kBlack);
}

class AxisTest : public D3DRenderTest {
 protected:
  void SetUp() override { Open(240, 200); }
  // Places the indicator at pixel (cx, cy) and runs a pass without any draw call, so what appears
  // in the image is drawn by the pass itself.
  std::vector<std::uint32_t> DrawAxisAt(float scale, int cx, int cy) {
    zimShowVertex3d o = At(static_cast<float>(cx), static_cast<float>(cy));
    render_->PlaceCoordAxis(scale, o.x, o.y, o.z);
    render_->ClearBackground();
    EXPECT_EQ(render_->BeginPass(kPassScene), 1);
    render_->EndPass(0);
    return BackBuffer();
  }
};

TEST_F(AxisTest, TheIndicatorKeepsItsScreenSize) {
  // The camera shows one world unit per pixel: scale 1 draws the arrow
  // 90 pixels long (70 + 20), scale 2 half of it.
  std::vector<std::uint32_t> px = DrawAxisAt(1.0f, 40, 150);
  // The arrow starts at column 40 and is 90 long, so its tip is at 130.
  EXPECT_NE(Pixel(px, 130, 150), kBlack) << "the tip";
  EXPECT_EQ(Pixel(px, 132, 150), kBlack) << "beyond it, before the label";
  EXPECT_EQ(Pixel(px, 100, 150), Rgb(255, 255, 255)) << "the second axis colour";
  // This pixel is 80 along the arrow and 2 rows above its axis, so it lies in the head, which
  // starts at 70.
  EXPECT_EQ(Pixel(px, 40 + 80, 150 - 2), Rgb(204, 204, 204)) << "the first axis colour";
  px = DrawAxisAt(2.0f, 40, 150);
  // Half of 90 puts the tip at 40 + 45 = 85.
  EXPECT_NE(Pixel(px, 85, 150), kBlack);
  EXPECT_EQ(Pixel(px, 86, 150), kBlack);
  EXPECT_EQ(Pixel(px, 100, 150), kBlack);
  EXPECT_EQ(render_->viewScale, 2.0f);
}

TEST_F(AxisTest, LightBackgroundsInvertGreyIndicators) {
  render_->SetBackgroundColor(0, 200, 200, 200);
  std::vector<std::uint32_t> px = DrawAxisAt(1.0f, 40, 150);
  EXPECT_EQ(Pixel(px, 100, 150), kBlack);
  // The inverse of the first axis colour: 255 - 204 = 51.
  EXPECT_EQ(Pixel(px, 40 + 80, 150 - 2), Rgb(51, 51, 51));
}

TEST_F(AxisTest, LabelsAreDrawnAtTheirAnchorsButNotInFrameRecords) {
  DrawAxisAt(1.0f, 40, 150);
  RECT* labels = render_->GetAxisLabelRects();
  // The returned pointer leads into the wire element's own array, not to a copy, and the
  // rectangles are read after DrawAxisAt has filled them.
  ASSERT_EQ(labels, render_->wireElement->labelRects);
  // X label: top left at the projection of (x + T + 5, y, z + 8).
  EXPECT_EQ(labels[0].left, 40 + 95);
  EXPECT_EQ(labels[0].top, 150 - 8);
  EXPECT_GT(labels[0].right, labels[0].left) << "measured by DT_CALCRECT";
  EXPECT_GT(labels[0].bottom, labels[0].top);
  std::vector<std::uint32_t> px = BackBuffer();
  int lit = 0;
  for (int y = labels[0].top; y < labels[0].bottom; ++y) {
    for (int x = labels[0].left; x < labels[0].right; ++x) lit += Pixel(px, x, y) != kBlack;
  }
  EXPECT_GT(lit, 5);

  // The frame surface has to exist before the recording pass can draw to it.
  render_->SetCountOfFrameSurfaces(1);
  render_->ClearBackground();
  ASSERT_EQ(render_->BeginPass(kPassFrameRecord), 1);
  render_->EndPass(0);
  ASSERT_NE(record_.frameSurfaces[0], nullptr);
  px = SurfacePixels(record_.frameSurfaces[0]);
  int frameLit = 0;
  // The mask drops the top byte, so only the colour decides whether a pixel is lit.
  for (std::uint32_t p : px) frameLit += (p & 0xFFFFFF) != 0;
  EXPECT_EQ(frameLit, 0) << "no indicator, no labels";
}

TEST_F(AxisTest, TheMeshElementDrawsShadedArrows) {
  ASSERT_EQ(render_->SetState(1), 1);
  ASSERT_EQ(render_->RestoreObjects(), 1);
  std::vector<std::uint32_t> px = DrawAxisAt(1.0f, 40, 150);
  // The X arrow is red, lit from its side: its shaft lies along row 150.
  std::uint32_t shaft = Pixel(px, 80, 150);
  // The exact red depends on the shading, so it is only required to be present, with no green or
  // blue beside it.
  EXPECT_GT(shaft >> 16, 0u);
  EXPECT_EQ(shaft & 0xFFFF, 0u);
  // Scale 2 ends the arrow near 40 + (0.8 x 90 + 0.8 x 20 / 3) / 2.
  px = DrawAxisAt(2.0f, 40, 150);
  // The sum is 72 + 5.3, and half of it is about 38.7, so the arrow ends near column 79: 70 is
  // still on it and 100 is well past it.
  EXPECT_EQ(Pixel(px, 100, 150), kBlack);
  EXPECT_NE(Pixel(px, 70, 150), kBlack);
}

TEST_F(AxisTest, TheUcsIndicatorUsesTheUcsMatrix) {
  render_->OpenAxis(0);
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  m[12] = -80;  // translation x in the last row
  m[13] = -30;  // host y becomes the third coordinate
  render_->SetUCSAxis(m);
  render_->ucsShown = 1;
  DrawAxisAt(1.0f, 40, 150);
  std::vector<std::uint32_t> px = BackBuffer();
  // Polyline 10 crosses (t - h, -h) to (t + h, h) at half size around
  // (t/2, 0) = (25, 0) from the UCS origin at pixel (120 - 80, 100 + 30).
  EXPECT_EQ(Pixel(px, 40 + 25, 130), Rgb(204, 204, 204));
  D3DXMATRIX world;
  record_.device->GetTransform(D3DTS_WORLD, &world);
  // The UCS matrix must not stay set as the world transform, or whatever is drawn next would be
  // moved by it.
  EXPECT_TRUE(world == IdentityMatrix());
}

TEST_F(AxisTest, TheMeshElementDrawsTheUcsArrowsAtHalfSize) {
  ASSERT_EQ(render_->SetState(1), 1);
  render_->SetRenderStates();
  ASSERT_EQ(render_->RestoreObjects(), 1);
  render_->OpenAxis(0);
  // The translation sits in the last row: x = -60 and host y = -40, which becomes the vertical
  // coordinate.
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -60, -40, 0, 1};
  render_->SetUCSAxis(m);
  render_->ucsShown = 1;
  std::vector<std::uint32_t> px = DrawAxisAt(1.0f, 40, 150);
  // UCS origin at pixel (120 - 60, 100 + 40); the X segment runs 0.4 x 90
  // pixels to the right, in the X arrow's red.
  std::uint32_t segment = Pixel(px, 60 + 20, 140);
  EXPECT_GT(segment >> 16, 0u);
  EXPECT_EQ(segment & 0xFFFF, 0u);
  // The segment is 36 pixels long and ends at column 96, so column 120 lies beyond it.
  EXPECT_EQ(Pixel(px, 60 + 60, 140), kBlack);
}

TEST_F(AxisTest, DepthBiasFollowsOpaqueTrianglesWhereTheDeviceHasIt) {
  ASSERT_EQ(render_->SetState(1), 1);
  // D3DRS_DEPTHBIAS holds the bits of a float in a DWORD, so they are copied over instead of
  // converted as a number.
  auto bias = [&] {
    DWORD bits = 0;
    float f;
    record_.device->GetRenderState(D3DRS_DEPTHBIAS, &bits);
    std::memcpy(&f, &bits, 4);
    return f;
  };
  render_->SetDepthBias(0.5f, 0.25f);
  // Of the two values passed, the second is the one that reaches this render state.
  EXPECT_EQ(bias(), 0.25f);
  record_.depthBiasCapable = 1;
  ASSERT_EQ(render_->BeginPass(kPassSceneUnsaved), 1);
  // No triangle is drawn: the bracket and the pass around it are enough to bring in the recorded
  // bias.
  ASSERT_EQ(render_->BeginDraw(kDrawTriangles), 1);
  render_->EndDraw();
  render_->EndPass(0);
  EXPECT_EQ(bias(), record_.depthBias);
}

}  // namespace
}  // namespace vorerar::d3dtest
