// The point container: shapes and points, upload, drawing and picking with
// the view filters, and indices that must not reach outside its arrays.
#include <gtest/gtest.h>

#include <memory>

#include "content/point.h"
#include "store/mempool.h"
#include "tests/common/lines_recorder.h"

namespace vorerar {
namespace {

using testing::RecordingRender;

// Builds shapes and points, lists points in shapes, and checks what reaches a recording renderer.
// A shape holds indices into the point array and each point an index into the vertex array, so
// most tests go from Shape and Point through AppendPoint to SetupRenderData, then Render or
// RenderPick. A new shape becomes the current one, and AppendPoint works on the current shape. The
// helpers give each shape its own red value, by which the recorded draws are told apart.
class PointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SelectPool(nullptr);
    points = std::make_unique<zimShowPointBufContainer>();
  }
  void TearDown() override {
    // The container goes first, so that its destructor does not run after the pools have been
    // released.
    points.reset();
    ReleaseAllPools();
  }
  ULONG Shape(USHORT r, USHORT viewFilter = 0, ULONG size = 300) {
    USHORT color[3] = {r, 0, 0};
    return points->CreatePointShape(color, 7, size, viewFilter);
  }
  ULONG Point(double x, LONG id) {
    double xyz[3] = {x, 2, 3};
    return points->CreatePoint(xyz, id);
  }
  std::unique_ptr<zimShowPointBufContainer> points;
};

TEST_F(PointTest, ShapesAndPointsTakeTheirFields) {
  // Sizes are given in hundredths, 250 for 2.5. The 65536 below comes out as 0, which is what its
  // low 16 bits hold.
  EXPECT_EQ(Shape(1, 0, 250), 0u);
  EXPECT_FLOAT_EQ(points->shapes[0].size, 2.5f);
  EXPECT_EQ(Shape(2, 0, 65536), 1u);
  EXPECT_FLOAT_EQ(points->shapes[1].size, 0.0f);
  EXPECT_EQ(points->currentShape, 1u);
  points->AppendPointShape(0);
  EXPECT_EQ(points->currentShape, 0u);
  points->AppendPointShape(5);
  EXPECT_EQ(points->currentShape, 0u);

  struct IdCase {
    LONG id;
    USHORT r, g, b;
  };
  // The pick colour is id + 1 spread over three bytes: 65535 + 1 is 0x010000, red 1. Both -1 and
  // 0x00FFFFFF give black, the one because the sum is 0, the other because its carry falls outside
  // the 24 bits.
  const IdCase ids[] = {{0, 0, 0, 1}, {65535, 1, 0, 0}, {-1, 0, 0, 0}, {0x00FFFFFF, 0, 0, 0}};
  for (const IdCase& c : ids) {
    ULONG p = Point(1, c.id);
    const zimShowColor& pc = points->points.data[p].pickColor;
    EXPECT_EQ(pc.r, c.r);
    EXPECT_EQ(pc.g, c.g);
    EXPECT_EQ(pc.b, c.b);
  }
  const zimShowVertex3d& v = points->vertices.data[0];
  EXPECT_EQ(v.y, 3.0f);  // stored (x, z, y)
  EXPECT_EQ(v.z, 2.0f);
}

TEST_F(PointTest, AppendWithCountZeroSelectsTheCurrentPoint) {
  Shape(1);
  for (int i = 0; i < 6; ++i) Point(i, i);
  // A count of 0 lists nothing and makes point 5 the target of the next CreatePoint with a null
  // position. That call gives point 5 the new id 77 and adds no point; with a target that does not
  // exist it returns 0xFFFFFFFF.
  points->AppendPoint(5, 0);
  EXPECT_TRUE(points->shapes[0].members.empty());
  EXPECT_EQ(points->CreatePoint(nullptr, 77), 5u);
  EXPECT_EQ(points->points.data[5].id, 77);
  points->AppendPoint(40, 0);  // no such point
  EXPECT_EQ(points->CreatePoint(nullptr, 78), 0xFFFFFFFFu);
  points->AppendPoint(2, 3);
  EXPECT_EQ(points->shapes[0].members, (std::vector<ULONG>{2, 3, 4}));
  // Ranges stop at the last point that exists, and never wrap round.
  points->AppendPoint(4, 0xFFFFFFFFu);
  // In 32 bits 4 + 0xFFFFFFFF wraps to 3, so an end found by adding would lose points 4 and 5.
  EXPECT_EQ(points->shapes[0].members, (std::vector<ULONG>{2, 3, 4, 4, 5}));
  // Here the wrapped sum is 3, which looks like a valid end; the start itself has to be checked.
  // Point 6 below is the first index past the six points.
  points->AppendPoint(0xFFFFFFFEu, 5);
  points->AppendPoint(6, 1);
  EXPECT_EQ(points->shapes[0].members.size(), 5u);
  // Without shapes nothing is appended and nothing breaks.
  points->ClearDirs();
  points->AppendPoint(0, 3);
  EXPECT_TRUE(points->shapes.empty());
}

TEST_F(PointTest, TransformAndVertexAccess) {
  Point(1, 3);
  double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The first argument is a new id, and 0 keeps the old one: the point still has id 3 after this
  // call and takes 9 from the next.
  points->TransformPointBy(0, 0, identity);
  EXPECT_EQ(points->vertices.data[0].x, 1.0f);
  EXPECT_EQ(points->points.data[0].id, 3);
  double move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  points->TransformPointBy(9, 0, move);
  EXPECT_EQ(points->vertices.data[0].x, 2.0f);
  EXPECT_EQ(points->vertices.data[0].z, 4.0f);  // host y 2 + 2
  EXPECT_EQ(points->vertices.data[0].y, 6.0f);  // host z 3 + 3
  EXPECT_EQ(points->points.data[0].id, 9);
  points->TransformPointBy(9, 4, move);  // no such point: nothing changes
  void* out = nullptr;
  points->GetVertexsofPoint(3, out);
  EXPECT_EQ(out, nullptr);
  points->GetVertexsofPoint(0, out);
  EXPECT_EQ(out, &points->vertices.data[0]);
}

TEST_F(PointTest, FirstShapeTakesHiddenPointsOthersDoNot) {
  RecordingRender r(true);
  points->SetRender(&r);
  Shape(1);
  Shape(2);
  for (int i = 0; i < 3; ++i) Point(i * 10, i);
  points->AppendPointShape(0);
  points->AppendPoint(0, 3);
  points->AppendPointShape(1);
  points->AppendPoint(0, 3);
  points->AppendPoint(99, 1);  // names nothing
  points->ShowPoint(1, 0);
  ASSERT_EQ(points->SetupRenderData(), 1);
  // Hidden point 1 is uploaded for shape 0, giving vertices 0 to 2, and left out of shape 1, whose
  // points 0 and 2 follow as vertices 3 and 4. Vertex 4 is therefore point 2 at x = 20, and
  // picking yields 3 + 2 = 5 draws.
  EXPECT_EQ(points->shapes[0].drawCount, 3);
  EXPECT_EQ(points->shapes[1].firstVertex, 3);
  EXPECT_EQ(points->shapes[1].drawCount, 2);
  EXPECT_EQ(r.pointBuffer[4].x, 20.0f);
  EXPECT_FALSE(r.overflow);
  points->Render();
  auto draws = r.Of("points");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].color.r, 1);
  EXPECT_EQ(draws[1].start, 3);
  EXPECT_EQ(draws[1].count, 2);
  r.drawn.clear();
  points->RenderPick();
  auto picks = r.Of("points");
  ASSERT_EQ(picks.size(), 5u);
  EXPECT_EQ(picks[0].color.b, 1);  // id 0
  EXPECT_EQ(picks[1].color.b, 2);  // hidden point 1, picked through shape 0
  EXPECT_EQ(picks[4].color.b, 3);
}

TEST_F(PointTest, ViewFiltersOfDrawingAndPicking) {
  RecordingRender r(true);
  points->SetRender(&r);
  Shape(1, 1);
  points->AppendPoint(Point(0, 0), 1);
  Shape(2, 2);
  points->AppendPoint(Point(1, 1), 1);
  points->SetupRenderData();
  struct Case {
    short mode;
    std::vector<USHORT> drawn;
    std::vector<USHORT> picked;  // pick blue = id + 1
  };
  // Both columns name the shape, as red is 1 or 2 and the ids 0 and 1 give pick blue 1 and 2. In
  // mode 0 the shape with filter 2 is drawn while the one with filter 1 is picked.
  const Case cases[] = {{0, {2}, {1}}, {1, {1}, {1}}, {2, {2}, {2}}, {7, {2}, {2}}};
  for (const Case& c : cases) {
    // The mode changes without another SetupRenderData, so the filters must be applied while
    // drawing and not during the upload.
    r.viewMode = c.mode;
    r.drawn.clear();
    points->Render();
    std::vector<USHORT> drawn;
    for (auto& d : r.Of("points")) drawn.push_back(d.color.r);
    EXPECT_EQ(drawn, c.drawn) << "mode " << c.mode;
    r.drawn.clear();
    points->RenderPick();
    std::vector<USHORT> picked;
    for (auto& d : r.Of("points")) picked.push_back(d.color.b);
    EXPECT_EQ(picked, c.picked) << "mode " << c.mode;
  }
}

TEST_F(PointTest, ScreenCoordinateShapesAreDrawnAsSuchAndNeverPicked) {
  RecordingRender r(true);
  points->SetRender(&r);
  Shape(1);
  points->AppendPoint(Point(0, 0), 1);
  Shape(2);
  points->AppendPoint(Point(1, 1), 1);
  points->ScreenCoordDir(1, 1);
  // With shape 0 barred from picking, an empty result shows that shape 1 is left out as well.
  // Undoing it with -2 below brings back one pick, that of shape 0.
  points->ShowDir(0, 2);  // no pick
  points->SetupRenderData();
  points->Render();
  auto draws = r.Of("points");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].screenCoords, 0);
  EXPECT_EQ(draws[1].screenCoords, 1);
  r.drawn.clear();
  points->RenderPick();
  EXPECT_TRUE(r.Of("points").empty());
  points->ShowDir(0, -2);
  points->RenderPick();
  EXPECT_EQ(r.Of("points").size(), 1u);
}

TEST_F(PointTest, PointsListedTwiceAreUploadedTwiceWithinTheBuffer) {
  RecordingRender r(true);
  points->SetRender(&r);
  Shape(1);
  Point(0, 0);
  // One point listed ten times needs ten vertices, so a buffer sized by the number of points would
  // be too small.
  for (int i = 0; i < 10; ++i) points->AppendPoint(0, 1);
  points->SetupRenderData();
  EXPECT_FALSE(r.overflow);
  EXPECT_EQ(points->shapes[0].drawCount, 10);
  // Foreign vertex indices are not followed.
  points->points.data[0].vertexIndex = 500;
  points->SetupRenderData();
  EXPECT_EQ(points->shapes[0].drawCount, 0);
  void* out = nullptr;
  points->GetVertexsofPoint(0, out);
  EXPECT_EQ(out, nullptr);
}

TEST_F(PointTest, ClearingAndScreenUpdates) {
  RecordingRender r(false);
  points->SetRender(&r);
  Shape(1);
  points->AppendPoint(Point(0, 0), 1);
  EXPECT_EQ(points->UpdateScreenCoord(0), 1);
  EXPECT_EQ(r.pointScreenUpdates, 1);
  points->ClearDir(-1);
  points->ClearDir(3);
  EXPECT_EQ(points->shapes[0].members.size(), 1u);
  // The points go but the shape keeps its member 0, which now names no point; uploading and
  // picking have to check members against the point count.
  points->ClearBufofData();
  EXPECT_EQ(points->IsEmpty(), 1);
  EXPECT_EQ(points->shapes[0].members.size(), 1u);
  points->UpdateScreenCoord(0);
  EXPECT_EQ(r.pointScreenUpdates, 1);
  points->SetupRenderData();
  points->RenderPick();  // the member names nothing now
  EXPECT_TRUE(r.Of("points").empty());
  points->SetRender(nullptr);
  EXPECT_LT(points->SetupRenderData(), 0);
}

}  // namespace
}  // namespace vorerar
