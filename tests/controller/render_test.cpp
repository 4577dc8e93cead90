// What every renderer inherits: colour contrast, the highlight pattern, the
// host matrix conversion and the projections.
#include "render/render.h"

#include <gtest/gtest.h>

#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "fakes.h"

namespace vorerar {
namespace {

using testing::FakeRender;
using testing::Log;

// The tests call inherited renderer functions through a FakeRender that is built on a bare device
// record, without a Direct3D device. A view of 200 by 100 puts the world origin at pixel (100,
// 50), which the projection tests count from. Settings() is shared between tests, so colorModel is
// reset both before and after each one. The record and the log are declared before the renderer
// because it receives their addresses and is destroyed first.
class BaseRender : public ::testing::Test {
 protected:
  void SetUp() override {
    record.camera.SetViewSize(200, 100);
    Settings().colorModel = 0;
  }
  void TearDown() override { Settings().colorModel = 0; }
  zimShowDeviceRecord record;
  Log log;
  FakeRender render{&record, &log};
};

// The first four cases draw in the background colour itself. White and black swap; the other two
// fit twice the channel plus 20, so 100 gives 220, 0 gives 20 and 200 gives 420, whose low byte is
// 164. The last colour differs from the background and comes back unchanged.
TEST_F(BaseRender, ContrastKeepsColoursVisibleOnTheBackground) {
  struct Case {
    zimShowColor background, color, expected;
  } cases[] = {
      {{255, 255, 255}, {255, 255, 255}, {0, 0, 0}},
      {{100, 0, 0}, {100, 0, 0}, {220, 20, 20}},
      {{0, 0, 0}, {0, 0, 0}, {255, 255, 255}},
      {{200, 0, 0}, {200, 0, 0}, {420, 20, 20}},  // no clamping: the low byte is used
      {{0, 0, 0}, {10, 20, 30}, {10, 20, 30}},
  };
  for (const Case& c : cases) {
    render.SetBackgroundColor(0, c.background.r, c.background.g, c.background.b);
    zimShowColor got = render.Contrast(c.color);
    EXPECT_EQ(got.r, c.expected.r);
    EXPECT_EQ(got.g, c.expected.g);
    EXPECT_EQ(got.b, c.expected.b);
  }
}

// The background is set equal to the id, the very case in which another pass would change the
// colour. A changed id could no longer be matched to what was picked, so colour model 1 must not
// alter it either.
TEST_F(BaseRender, PickPassUsesColoursUnchanged) {
  render.SetBackgroundColor(0, 0, 0, 1);
  render.BeginPass(kPassPick);
  zimShowColor id{0, 0, 1};
  EXPECT_EQ(render.Contrast(id).b, 1);
  Settings().colorModel = 1;
  EXPECT_EQ(render.Contrast(id).b, 1);
}

TEST_F(BaseRender, ColourModelDrawsInBlackOrOnBlackInWhite) {
  Settings().colorModel = 1;
  render.SetBackgroundColor(0, 255, 255, 255);
  zimShowColor red{255, 0, 0};
  EXPECT_EQ(render.Contrast(red).r, 0);
  render.SetBackgroundColor(0, 0, 0, 0);
  EXPECT_EQ(render.Contrast(red).r, 255);
  EXPECT_EQ(render.Contrast(red).g, 255);
}

TEST_F(BaseRender, HighlightPatternSetsThePixelsOfItsRowBits) {
  render.BuildPattern(zimShowColor{1, 2, 3});
  int set = 0;
  // Unset pixels are opaque black, so the count works because the pattern colour is not black.
  for (DWORD px : render.patternBits) set += px != 0xFF000000u ? 1 : 0;
  EXPECT_EQ(set, 24) << "rows 136, 85, 34, 85 twice: 2 + 4 + 2 + 4 bits, twice";
  // Row 0 is 136 = bits 3 and 7: blue, green, red, 255 from the colour.
  EXPECT_EQ(render.patternBits[3], 0xFF010203u);
  EXPECT_EQ(render.patternBits[7], 0xFF010203u);
  EXPECT_EQ(render.patternBits[0], 0xFF000000u);
}

// Vectors are rows, so the move sits in the last row: (5, 6, 7) becomes (5, 7, 6).
TEST_F(BaseRender, HostMatricesExchangeTheirSecondAndThirdAxes) {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  m[1] = 2;  // row 0, column 1
  D3DMATRIX c = zimShowRender::ConvertHostMatrix(m);
  EXPECT_EQ(c._41, 5.0f);
  EXPECT_EQ(c._42, 7.0f);
  EXPECT_EQ(c._43, 6.0f);
  EXPECT_EQ(c._13, 2.0f) << "column 1 becomes column 2";
  render.SetShortLifeTransform(m);
  EXPECT_EQ(render.shortLifeTransform._42, 7.0f);
  // Null puts the identity back, which clears the earlier move.
  render.SetShortLifeTransform(nullptr);
  EXPECT_EQ(render.shortLifeTransform._42, 0.0f);
  EXPECT_EQ(render.shortLifeTransform._33, 1.0f);
}

TEST_F(BaseRender, ProjectionsOnTheCameraPath) {
  record.camera.scale = 0.25;  // 4 world units are one pixel
  // The scale is written straight into the field, so the frame is recomputed before anything is
  // projected.
  record.camera.RecomputeFrame();
  const float pts[] = {0, 0, 0, 40, 0, 80, -40, 0, -8};
  POINT out[3];
  RECT bounds{};
  // Pixels are 100 + x / 4 and 50 - z / 4: (40, 0, 80) lands on (110, 30) and (-40, 0, -8) on (90,
  // 52). The bounds are the smallest and largest of these.
  render.WorldToScreenBounds(out, &bounds, pts, 3);
  EXPECT_EQ(out[0].x, 100);
  EXPECT_EQ(out[0].y, 50);
  EXPECT_EQ(out[1].x, 110);
  EXPECT_EQ(out[1].y, 30);
  EXPECT_EQ(bounds.left, 90);
  EXPECT_EQ(bounds.top, 30);
  EXPECT_EQ(bounds.right, 110);
  EXPECT_EQ(bounds.bottom, 52);
  // Three floats make a point, so pts + 3 starts at the second one.
  render.WorldToScreenBounds(out, &bounds, pts + 3, 1);
  EXPECT_EQ(bounds.left, bounds.right) << "one point: a rectangle of zero size";
  EXPECT_EQ(bounds.top, 30);

  float f[2];
  render.WorldToScreenF(f, pts + 3, 1);
  EXPECT_EQ(f[0], 110.0f);
}

// The transform moves the origin by 40 along x, and 40 * 0.25 is 10 pixels, hence 110.
TEST_F(BaseRender, ShortLifePointsMoveByTheirTransform) {
  record.camera.scale = 0.25;
  record.camera.RecomputeFrame();
  double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 40, 0, 0, 1};
  render.SetShortLifeTransform(shift);
  const float origin[] = {0, 0, 0};
  POINT p{};
  render.ShortLifeToScreen(&p, origin, 1);
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 50);
}

TEST_F(BaseRender, UploadsWithoutBuffersHandOutNothing) {
  // Starts as a non-null address, so that a null afterwards proves the call wrote it.
  void* out = &record;
  EXPECT_EQ(render.LockPoints(&out, 4), 0);
  EXPECT_EQ(out, nullptr);
  // Other locks succeed with nothing to fill, so that data a renderer cannot
  // draw still sets up.
  out = &record;
  // A result of 1 does not promise memory here; a caller has to look at the pointer before filling
  // it.
  EXPECT_EQ(render.LockMeshIndices(&out, 3), 1);
  EXPECT_EQ(out, nullptr);
  void* indices = &record;
  out = &record;
  EXPECT_EQ(render.LockWires(&indices, &out, 8), 1);
  EXPECT_EQ(indices, nullptr);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace vorerar
