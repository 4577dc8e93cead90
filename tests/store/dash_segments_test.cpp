// Dash segments laid on hand-computed polylines: the single-segment layouts,
// the continuous walk across corners, and the cases that must neither loop
// nor reach outside the vertex store.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "store/dash.h"
#include "store/mempool.h"

namespace vorerar {
namespace {

struct DashCase {
  const char* name;
  std::vector<float> dashes;
  std::vector<double> hostPoints;  // x, y, z triples
  std::vector<double> expected;    // distance of each processed point from the first vertex
};

class DashTest : public ::testing::Test {
 protected:
  void SetUp() override { SelectPool(nullptr); }
  void TearDown() override { ReleaseAllPools(); }

  // Lays one polyline with pen 1 and returns its processed points.
  std::vector<zimShowVertex3d> Lay(const std::vector<float>& dashes, const std::vector<double>& pts,
                                   USHORT type = 0, LONG show = 1) {
    zimShowCustomVertex3dBuffer vertices;
    zimShowCustomVertex3dBuffer processed;
    zimShowBuffer<zimShowPolylineData> polylines;
    auto n = static_cast<unsigned>(pts.size() / 3);
    vertices.EnsureRoom(n);
    vertices.AppendPoints(pts.data(), n);
    polylines.EnsureRoom(1);
    zimShowPolylineData p;
    p.startVertex = 0;
    p.endVertex = n;
    p.show = show;
    p.type = type;
    polylines.data[polylines.count++] = p;
    std::vector<zimShowPen> pens(2);
    pens[1].dashes = dashes;
    pens[1].dashCount = static_cast<LONG>(dashes.size());
    for (float d : dashes) pens[1].dashLength += std::fabs(d);
    pens[1].members = {0};
    BuildDashSegments(1, processed, vertices, pens.data(), 2, polylines);
    range = {polylines.data[0].startProcessed, polylines.data[0].endProcessed};
    std::vector<zimShowVertex3d> out(processed.data + range.first, processed.data + range.second);
    return out;
  }
  std::pair<ULONG, ULONG> range;
};

double Along(const zimShowVertex3d& from, const zimShowVertex3d& to) {
  double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST_F(DashTest, SingleSegmentLayouts) {
  const std::vector<DashCase> cases = {
      {"short axis", {2, -1}, {0, 0, 0, 10, 0, 0}, {0, 1.5, 2.5, 4.5, 5.5, 7.5, 8.5, 10}},
      {"short diagonal ends on a gap", {2, -1}, {0, 0, 0, 6, 8, 0}, {0, 3, 4, 6, 7, 9, 10}},
      {"medium", {2, -1}, {0, 0, 0, 10.5, 0, 0}, {0, 2, 3, 5, 6, 8, 9, 10.5}},
      {"long", {1, -1}, {0, 0, 0, 7.5, 0, 0}, {0, 1.25, 2.25, 3.25, 4.25, 5.25, 6.25, 7.5}},
      {"no whole repetition", {2, -1}, {0, 0, 0, 2.5, 0, 0}, {0, 2.5}},
      {"odd count", {2, -1, 1}, {0, 0, 0, 10, 0, 0}, {0, 3, 4, 5, 7, 8, 9, 10}},
      {"whole multiple of the pattern", {2, -1}, {0, 0, 0, 0, 0, 9}, {0, 1, 2, 4, 5, 7, 8, 9}},
      {"along the host's y", {2, -1}, {0, 0, 0, 0, 10, 0}, {0, 1.5, 2.5, 4.5, 5.5, 7.5, 8.5, 10}},
  };
  for (const DashCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto pts = Lay(c.dashes, c.hostPoints);
    ASSERT_EQ(pts.size(), c.expected.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
      EXPECT_NEAR(Along(pts[0], pts[i]), c.expected[i], 1e-4) << "point " << i;
    }
  }
}

TEST_F(DashTest, NegativeDirectionIsTheMirrorImage) {
  auto pts = Lay({2, -1}, {10, 0, 0, 0, 0, 0});
  const double expected[] = {10, 8.5, 7.5, 5.5, 4.5, 2.5, 1.5, 0};
  ASSERT_EQ(pts.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(pts[i].x, expected[i], 1e-5);
    EXPECT_EQ(pts[i].y, 0.0f);
    EXPECT_EQ(pts[i].z, 0.0f);
  }
}

TEST_F(DashTest, ContinuousWalkCarriesADashRoundACorner) {
  // Two segments of 4 at a right angle: host (0,0,0) (4,0,0) (4,4,0).
  auto pts = Lay({2, -1}, {0, 0, 0, 4, 0, 0, 4, 4, 0});
  // Stored (x, z, y): the second segment runs along the third coordinate.
  const float expected[][2] = {{0, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 0},
                               {4, 1}, {4, 2}, {4, 4}, {4, 4}, {4, 4}};
  ASSERT_EQ(pts.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(pts[i].x, expected[i][0], 1e-5) << i;
    EXPECT_NEAR(pts[i].z, expected[i][1], 1e-5) << i;
  }
  // Drawn pairs: 0-2, 3-corner, corner-1 on the next segment, 2-4, and the
  // zero-length pair of the dash cut at the last vertex.
}

TEST_F(DashTest, WalkAfterASegmentEndingOnAWholePattern) {
  // Segments of 3 and 3 with pattern {2, -1}: each lays one whole pattern,
  // and the second starts again from the first dash.
  auto pts = Lay({2, -1}, {0, 0, 0, 3, 0, 0, 3, 3, 0});
  const float expected[][2] = {{0, 0}, {2, 0}, {3, 0}, {3, 2}, {3, 3}};
  ASSERT_EQ(pts.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(pts[i].x, expected[i][0], 1e-5) << i;
    EXPECT_NEAR(pts[i].z, expected[i][1], 1e-5) << i;
  }
}

TEST_F(DashTest, OffsetsOfEverySegmentAddUpToItsLength) {
  // Lengths that are whole multiples of the pattern and others, in turn.
  std::vector<double> host = {0, 0, 0, 6, 0, 0, 6, 4.5, 0, 6, 4.5, 3, 0, 4.5, 3};
  auto pts = Lay({1, -0.5f}, host);
  ASSERT_GE(pts.size(), 2u);
  zimShowVertex3d last = pts.back();
  EXPECT_NEAR(last.x, 0.0f, 1e-4);
  EXPECT_NEAR(last.z, 4.5f, 1e-4);
  EXPECT_NEAR(last.y, 3.0f, 1e-4);
}

TEST_F(DashTest, ShortSegmentsAddNoPoint) {
  auto pts = Lay({2, -1}, {0, 0, 0, 0.0001, 0, 0, 0.0002, 0, 0});
  EXPECT_EQ(pts.size(), 1u);  // only the first point
  auto mixed = Lay({2, -1}, {0, 0, 0, 4, 0, 0, 4.0001, 0, 0, 4.0001, 4, 0});
  EXPECT_EQ(mixed.size(), 10u);  // as the plain corner case
}

TEST_F(DashTest, SkippedPolylinesAndPens) {
  auto hidden = Lay({2, -1}, {0, 0, 0, 10, 0, 0}, 0, 0);
  EXPECT_TRUE(hidden.empty());
  EXPECT_EQ(range.first, range.second);
  auto single = Lay({2}, {0, 0, 0, 10, 0, 0});
  EXPECT_TRUE(single.empty());
  auto highlighted = Lay({2, -1}, {0, 0, 0, 10, 0, 0}, 0, -1);
  EXPECT_EQ(highlighted.size(), 8u);
}

TEST_F(DashTest, CircleFlagStartsAtTheSecondVertex) {
  auto pts = Lay({2, -1}, {100, 0, 0, 0, 0, 0, 4, 0, 0, 4, 4, 0}, kPolylineTypeCircle);
  ASSERT_FALSE(pts.empty());
  EXPECT_EQ(pts[0].x, 0.0f);
}

TEST_F(DashTest, PatternsWithoutLengthOrFarTooFineAreDrawnSolid) {
  EXPECT_TRUE(Lay({0, 0}, {0, 0, 0, 10, 0, 0}).empty());
  EXPECT_TRUE(Lay({0, -0.0f, 0}, {0, 0, 0, 10, 0, 0, 10, 10, 0}).empty());
  EXPECT_TRUE(Lay({1e-30f, -1e-30f}, {0, 0, 0, 1e30, 0, 0}).empty());
  EXPECT_TRUE(Lay({NAN, 1}, {0, 0, 0, 10, 0, 0}).empty());
  EXPECT_TRUE(Lay({INFINITY, -1}, {0, 0, 0, 10, 0, 0, 10, 10, 0}).empty());
}

TEST_F(DashTest, MembersNamingNothingAreSkipped) {
  zimShowCustomVertex3dBuffer vertices;
  zimShowCustomVertex3dBuffer processed;
  zimShowBuffer<zimShowPolylineData> polylines;
  double pts[] = {0, 0, 0, 10, 0, 0};
  vertices.EnsureRoom(2);
  vertices.AppendPoints(pts, 2);
  polylines.EnsureRoom(2);
  zimShowPolylineData outside;
  outside.startVertex = 1;
  outside.endVertex = 50;  // past the vertex store
  polylines.data[polylines.count++] = outside;
  std::vector<zimShowPen> pens(2);
  pens[1].dashes = {2, -1};
  pens[1].dashCount = 2;
  pens[1].dashLength = 3;
  pens[1].members = {7, 0, 0xFFFFFFFFu};
  BuildDashSegments(1, processed, vertices, pens.data(), 2, polylines);
  EXPECT_EQ(processed.count, 0u);
  EXPECT_EQ(polylines.data[0].startProcessed, polylines.data[0].endProcessed);
}

}  // namespace
}  // namespace vorerar
