// Picking on the pick surface: entities drawn in their id colours in the pick
// pass by the software device, then read back by Pick, Picks and RectPick.
#include "tests/d3drender/fixture.h"

namespace vorerar::d3dtest {
namespace {

using PickTest = D3DRenderTest;

TEST_F(PickTest, IdsAreDrawnAsTheirColourPlusOne) {
  DrawPickPoints({{10, 10, 0}, {20, 20, 0x12345}});
  ASSERT_NE(record_.pickSurface, nullptr);
  std::vector<std::uint32_t> px = SurfacePixels(record_.pickSurface);
  EXPECT_EQ(Pixel(px, 10, 10), Rgb(0, 0, 1));
  EXPECT_EQ(Pixel(px, 20, 20), 0x12346u);
  // The neighbour of a drawn point must be zero, because a zero colour is how the search tells
  // background from id 0.
  EXPECT_EQ(Pixel(px, 11, 10), 0u) << "the background of the pick pass is black";
  EXPECT_EQ(render_->Pick(10, 10), 0);
  EXPECT_EQ(render_->Pick(20, 20), 0x12345);
}

TEST_F(PickTest, TheRingSearchReachesSixPixels) {
  // The rings are squares, so the larger of the two offsets counts: (-6, 6) is found although it
  // lies more than eight pixels away in a straight line, while (-7, 3) is not.
  struct Case {
    int dx, dy;
    LONG expected;
  } cases[] = {
      {6, 0, 7}, {7, 0, -1}, {0, -6, 7}, {0, 7, -1}, {-6, 6, 7}, {-7, 3, -1}, {0, 0, 7},
  };
  for (const Case& c : cases) {
    DrawPickPoints({{30 + c.dx, 24 + c.dy, 7}});
    EXPECT_EQ(render_->Pick(30, 24), c.expected) << c.dx << ", " << c.dy;
  }
}

// Seen from (30, 24), k is the offset along the sides of a ring. On ring 3, (33, 21) is the right
// pixel in row 24 - 3, so k = -3, and (27, 24) is the left pixel with k = 0. In the last case (32,
// 24) lies on ring 2 and is met before ring 3.
TEST_F(PickTest, RingOrderDecidesAtEqualDistance) {
  struct Case {
    PickPoint a, b;
    LONG expected;
  } cases[] = {
      // k = -3 first: its top pixel before its bottom one.
      {{27, 27, 1}, {27, 21, 2}, 2},
      // The right pixel of k = -3 comes before the left pixel of k = 0.
      {{33, 21, 1}, {27, 24, 2}, 1},
      // The nearer ring wins whatever the order within rings.
      {{27, 21, 1}, {32, 24, 2}, 2},
  };
  for (const Case& c : cases) {
    DrawPickPoints({c.a, c.b});
    EXPECT_EQ(render_->Pick(30, 24), c.expected);
  }
}

TEST_F(PickTest, RingsAreClampedAtTheBorder) {
  DrawPickPoints({{0, 3, 5}});
  // The point is three rows down and two columns left. Ring 3 would reach column -1 and row -3
  // here, so it has to be cut to the surface and still find the point.
  EXPECT_EQ(render_->Pick(2, 0), 5);
  // A centre outside the surface gives -1 at once, even with a point near by; Picks answers the
  // same way.
  EXPECT_EQ(render_->Pick(-1, 0), -1);
  EXPECT_EQ(render_->Pick(width_, 0), -1);
  LONG* ids = nullptr;
  EXPECT_EQ(render_->Picks(ids, 0, height_), -1);
}

TEST_F(PickTest, PicksScansTwelveByTwelveAroundThePoint) {
  // Around (30, 20) the box covers columns 24 to 35 and rows 14 to 25, six before the point and
  // five after. The first two points sit in opposite corners; the other three are one pixel
  // outside.
  DrawPickPoints({{24, 14, 3}, {35, 25, 4}, {36, 25, 9}, {30, 26, 3}, {23, 20, 8}});
  LONG* ids = nullptr;
  ASSERT_EQ(render_->Picks(ids, 30, 20), 2);
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(ids[0], 3) << "ascending, without duplicates";
  EXPECT_EQ(ids[1], 4);
  // The pointer leads into the renderer's own vector, so the caller must not free it and must
  // expect later picks to change it.
  EXPECT_EQ(ids, render_->pickResults.data()) << "the renderer keeps the ids";
}

TEST_F(PickTest, PicksAtTheCornerReadsOnlyWhatIsInside) {
  // From the corner, columns and rows 0 to 5 remain of the box, so (5, 5) counts while (6, 0) and
  // (0, 6) don't.
  DrawPickPoints({{5, 5, 1}, {6, 0, 2}, {0, 6, 3}, {0, 0, 4}});
  LONG* ids = nullptr;
  ASSERT_EQ(render_->Picks(ids, 0, 0), 2);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 4);
}

TEST_F(PickTest, PicksThatFindNothingLeaveThePointerAlone) {
  DrawPickPoints({{10, 10, 1}});
  LONG* ids = nullptr;
  ASSERT_EQ(render_->Picks(ids, 10, 10), 1);
  LONG* first = ids;
  EXPECT_EQ(render_->Picks(ids, 50, 40), 0);
  // The old pointer stays although the results are now empty, so a caller has to go by the count
  // before reading ids.
  EXPECT_EQ(ids, first);
  EXPECT_TRUE(render_->pickResults.empty());
}

TEST_F(PickTest, WindowSelectsOnlyWhatLiesInsideCrossingWhatTouches) {
  // A line from x = 10 to x = 30 on row 10 and a point inside.
  std::vector<zimShowVertex3d> line = {At(10, 10), At(30, 10)};
  ASSERT_EQ(render_->SetLineVertices(line.data(), 2), 1);
  ASSERT_EQ(render_->LockPoints(nullptr, 1), 0);
  void* target = nullptr;
  zimShowVertex3d point = At(25, 8);
  ASSERT_EQ(render_->LockPoints(&target, 1), 1);
  render_->CopyPoints(target, &point, 1);
  render_->UnlockPoints();
  ASSERT_EQ(render_->BeginPass(kPassPick), 1);
  zimShowColor lineId = IdColor(40), pointId = IdColor(41);
  ASSERT_EQ(render_->BeginDraw(kDrawPolylines), 1);
  render_->SetColor(&lineId);
  render_->DrawLineList(0, 2);
  render_->EndDraw();
  ASSERT_EQ(render_->BeginDraw(kDrawPoints), 1);
  render_->SetColor(&pointId);
  render_->DrawPointList(0, 1, 0);
  render_->EndDraw();
  render_->EndPass(0);
  ASSERT_EQ(render_->Pick(20, 10), 40);

  LONG* ids = nullptr;
  // The box spans columns 20 to 30. The line starts at column 10 and enters from the left, so a
  // positive width leaves it out and keeps the point.
  ASSERT_EQ(render_->RectPick(ids, 20, 5, 10, 10), 1) << "the line crosses the left edge";
  EXPECT_EQ(ids[0], 41);
  // The negative width spans columns 19 to 29 and takes whatever touches the box, the line
  // included.
  ASSERT_EQ(render_->RectPick(ids, 29, 5, -10, 10), 2);
  EXPECT_EQ(ids[0], 40);
  EXPECT_EQ(ids[1], 41);
  ASSERT_EQ(render_->RectPick(ids, 5, 5, 30, 10), 2) << "both inside";
  EXPECT_EQ(render_->RectPick(ids, 20, 5, 10, 0), 0) << "no rows";
  // The edges end at 100000000, so the box encloses the whole surface, and even selecting by what
  // lies inside finds both.
  EXPECT_EQ(render_->RectPick(ids, -2000000000, -2000000000, 2100000000, 2100000000), 2)
      << "edges far outside the surface touch nothing";
  EXPECT_EQ(render_->RectPick(ids, 2000000000, 5, -2100000000, 10), 2);
}

TEST_F(PickTest, CrossingOverMoreThanAHundredIdsSelectsNothing) {
  std::vector<PickPoint> points;
  // Ids 0 to 100 fill rows 0, 2 and 4 with 50 points a row, the last one at (0, 4). With 101 ids
  // the result is 0 and the pointer isn't set; one fewer reaches the limit and is accepted.
  for (int i = 0; i < 101; ++i) points.push_back({i % 50, 2 * (i / 50), static_cast<LONG>(i)});
  DrawPickPoints(points);
  LONG* ids = nullptr;
  EXPECT_EQ(render_->RectPick(ids, 63, 0, -64, 48), 0);
  EXPECT_EQ(ids, nullptr);
  points.pop_back();
  DrawPickPoints(points);
  EXPECT_EQ(render_->RectPick(ids, 63, 0, -64, 48), 100);
  EXPECT_EQ(ids[99], 99);
}

TEST_F(PickTest, MeshFacesGiveTheirIdsWithTheLightsOn) {
  ASSERT_EQ(render_->SetState(1), 1);
  UploadQuad(10, 10, 30, 30);
  ASSERT_EQ(render_->BeginPass(kPassPick), 1);
  ASSERT_EQ(render_->BeginDraw(kDrawTriangles), 1);
  // The id is drawn as (0x0A, 0x0B, 0x0D). Any shading of the face would turn it into another id,
  // so the colour must reach the surface unchanged.
  zimShowColor id = IdColor(0x0A0B0C);
  render_->SetColor(&id);
  render_->DrawTriangles(0, 6);
  render_->EndDraw();
  render_->EndPass(0);
  EXPECT_EQ(render_->Pick(20, 20), 0x0A0B0C);
  EXPECT_EQ(render_->Pick(50, 20), -1);
}

TEST_F(PickTest, NoPickSurfaceGivesMinusTwo) {
  LONG* ids = nullptr;
  // Without a pick surface the answer is -2, which differs from the -1 of a search that found
  // nothing.
  EXPECT_EQ(render_->Pick(1, 1), -2);
  EXPECT_EQ(render_->Picks(ids, 1, 1), -2);
  EXPECT_EQ(render_->RectPick(ids, 1, 1, 5, 5), -2);
  DrawPickPoints({{1, 1, 1}});
  EXPECT_EQ(render_->Pick(1, 1), 1);
  // Turning the frame cache off drops the pick surface.
  render_->SetFrameCache(1);
  render_->SetFrameCache(0);
  EXPECT_EQ(render_->Pick(1, 1), -2);
}

TEST_F(PickTest, ASixteenBitDisplayCannotPick) {
  DrawPickPoints({{1, 1, 1}});
  // Five or six bits per channel can't hold an id colour that needs eight. The surface from the
  // first drawing doesn't help: picks must give -2 as well.
  record_.displayFormat = D3DFMT_R5G6B5;
  EXPECT_EQ(render_->BeginPass(kPassPick), E_FAIL);
  LONG* ids = nullptr;
  EXPECT_EQ(render_->Pick(1, 1), -2);
  EXPECT_EQ(render_->Picks(ids, 1, 1), -2);
  EXPECT_EQ(render_->RectPick(ids, 0, 0, 5, 5), -2);
  EXPECT_EQ(render_->BeginPass(kPassSceneUnsaved), 1) << "drawing goes on";
  render_->EndPass(0);
}

TEST_F(PickTest, ASurfaceThatCannotBeLockedGivesNothing) {
  DrawPickPoints({{1, 1, 1}});
  D3D9FaultLockFails(true);
  LONG* ids = nullptr;
  // A failed lock looks like an empty search: -1 from Pick, a count of 0 from the other two, and
  // the pointer stays as it was.
  EXPECT_EQ(render_->Pick(1, 1), -1);
  EXPECT_EQ(render_->Picks(ids, 1, 1), 0);
  EXPECT_EQ(render_->RectPick(ids, 0, 0, 5, 5), 0);
  EXPECT_EQ(ids, nullptr);
}

TEST_F(PickTest, AFailedCopyLeavesNoPickSurface) {
  // The first drawing leaves a good pick surface. After the failed copy it must be gone, or picks
  // would answer with ids of an older frame.
  DrawPickPoints({{1, 1, 1}});
  D3D9FaultSurfaceCopyFails(true);
  DrawPickPoints({{1, 1, 1}});
  EXPECT_EQ(record_.pickSurface, nullptr);
  EXPECT_EQ(render_->Pick(1, 1), -2);
}

}  // namespace
}  // namespace vorerar::d3dtest
