// The grip container: appending, selecting, hovering, projection and the
// markers handed to the renderer.
#include <gtest/gtest.h>

#include "content/grip.h"
#include "store/mempool.h"
#include "tests/common/lines_recorder.h"

namespace vorerar {
namespace {

using testing::RecordingRender;

// Runs the grip container against a recording renderer and compares its arrays, its two mark
// indices and the draws it asks for. Points go in through AppendGripPoints, SetupRenderData
// projects them into gripScreen, and the draw calls work from those projected positions. The
// containers are locals of the test bodies, so they are gone before TearDown releases the pools.
class GripTest : public ::testing::Test {
 protected:
  void SetUp() override { SelectPool(nullptr); }
  void TearDown() override { ReleaseAllPools(); }
};

TEST_F(GripTest, AppendReturnsTheFirstIndex) {
  zimShowGripBufferContainer g;
  double three[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The result is the count before the call: 0, 0, 3, then 5. A count of zero and a null array add
  // nothing, so the total is still 5 at the end.
  EXPECT_EQ(g.AppendGripPoints(three, 0), 0u);
  EXPECT_EQ(g.AppendGripPoints(three, 3), 0u);
  EXPECT_EQ(g.AppendGripPoints(three, 2), 3u);
  EXPECT_EQ(g.AppendGripPoints(nullptr, 2), 5u);
  EXPECT_EQ(g.vertices.data[1].x, 4.0f);
  EXPECT_EQ(g.vertices.data[1].y, 6.0f);  // stored (x, z, y)
  EXPECT_EQ(g.vertices.data[1].z, 5.0f);
  double moved[3] = {10, 20, 30};
  g.ModifyGripPoint(4, moved);
  EXPECT_EQ(g.vertices.data[4].x, 10.0f);
  g.ModifyGripPoint(5, moved);  // no such grip
  EXPECT_EQ(g.vertices.count, 5u);
}

TEST_F(GripTest, SelectingClearsTheHoveredGrip) {
  zimShowGripBufferContainer g;
  // The hover mark is set first so that selecting has something to clear; the second hover then
  // shows that hovering leaves the selection alone.
  g.SetOverGripPoint(2);
  g.SetSelectGripPoint(1);
  EXPECT_EQ(g.overGrip, -1);
  EXPECT_EQ(g.selectedGrip, 1);
  g.SetOverGripPoint(2);
  EXPECT_EQ(g.selectedGrip, 1);
  EXPECT_EQ(g.overGrip, 2);
}

TEST_F(GripTest, MarkersAtProjectedPositionsOnlyForGripsThatExist) {
  zimShowGripBufferContainer g;
  RecordingRender r(true);
  g.SetRender(&r);
  double pts[6] = {10.7, 20.2, 0, 30, 40, 0};
  g.AppendGripPoints(pts, 2);
  ASSERT_EQ(g.SetupRenderData(), 1);
  ASSERT_EQ(g.gripScreen.count, 2u);
  // Screen positions are whole pixels, cut and not rounded: 10.7 becomes 10.
  EXPECT_EQ(g.gripScreen.data[0].x, 10.0f);
  EXPECT_EQ(g.gripScreen.data[0].y, 20.0f);
  g.SetSelectGripPoint(1);
  g.SetOverGripPoint(0);
  g.Render();
  g.DrawOverGripMarker();
  ASSERT_EQ(r.Of("grips").size(), 1u);
  EXPECT_EQ(r.Of("grips")[0].count, 2);
  ASSERT_EQ(r.Of("select").size(), 1u);
  EXPECT_EQ(r.Of("select")[0].points[0].x, 30);
  ASSERT_EQ(r.Of("over").size(), 1u);
  EXPECT_EQ(r.Of("over")[0].points[0].y, 20);
  // Out-of-range marks are accepted and not drawn.
  r.drawn.clear();
  g.SetSelectGripPoint(7);
  // Read as a signed 32-bit number this is -16, which a comparison with the count alone would let
  // through.
  g.SetOverGripPoint(0xFFFFFFF0u);
  g.Render();
  g.DrawOverGripMarker();
  EXPECT_TRUE(r.Of("select").empty());
  EXPECT_TRUE(r.Of("over").empty());
  // Moved grips move on screen after the next projection only.
  double moved[3] = {100, 200, 0};
  g.ModifyGripPoint(0, moved);
  EXPECT_EQ(g.gripScreen.data[0].x, 10.0f);
  g.UpdateScreenCoord(0);
  EXPECT_EQ(g.gripScreen.data[0].x, 100.0f);
}

TEST_F(GripTest, ClearingDrawsNothingAndStartsAgainAtZero) {
  zimShowGripBufferContainer g;
  RecordingRender r(false);
  g.SetRender(&r);
  double pts[3] = {1, 1, 1};
  g.AppendGripPoints(pts, 1);
  g.SetupRenderData();
  g.SetSelectGripPoint(0);
  // Clearing also drops the selection; index 0 would otherwise mark the first grip appended next.
  g.ClearBufofData();
  EXPECT_EQ(g.IsEmpty(), 1);
  EXPECT_EQ(g.selectedGrip, -1);
  g.Render();
  g.DrawOverGripMarker();
  EXPECT_TRUE(r.drawn.empty());
  EXPECT_EQ(g.AppendGripPoints(pts, 1), 0u);
  EXPECT_EQ(g.Reserved(), 0);
  EXPECT_EQ(g.DirEmpty(), 1);
}

}  // namespace
}  // namespace vorerar
