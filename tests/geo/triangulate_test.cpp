// Properties of the triangulation on generated simple polygons, with and
// without holes, in any orientation and in planes at any angle.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

#include "platform/geo/geo.h"
#include "tests/geo/polygons.h"

namespace {

using namespace geotest;

struct SimpleCase {
  const char* name;
  int points;  // outline points
  int holes;
  int holePoints;  // most points per hole
  unsigned seed;
};
// A failing case prints its name.
void PrintTo(const SimpleCase& c, std::ostream* os) { *os << c.name; }

// A star-shaped outline (radii 0.6 .. 1 around the origin) with holes on a
// grid inside a square around the origin that the outline surely contains,
// each hole a small star in its own cell. The outline and every hole run
// either way round at random.
TestPolygon MakeStarWithHoles(const SimpleCase& c) {
  std::mt19937 rng(c.seed);
  TestPolygon poly;
  const double jitter = c.points >= 8 ? 0.4 : 0.1;
  poly.outline = Star(rng, c.points, 0, 0, 0.6, 1.0, jitter);
  std::bernoulli_distribution flip(0.5);
  if (flip(rng)) Reverse(poly.outline);
  // No edge comes nearer to the origin than 0.6 cos(widest angle / 2).
  const double widest = 2 * M_PI / c.points * (1 + 2 * jitter);
  const double half = 0.95 * 0.6 * std::cos(widest / 2) / std::sqrt(2.0);
  int grid = 1;
  while (grid * grid < c.holes) ++grid;
  const double cell = 2 * half / grid;
  std::uniform_int_distribution<int> holeSize(3, c.holePoints);
  for (int h = 0; h < c.holes; ++h) {
    double cx = -half + cell * (h % grid + 0.5), cy = -half + cell * (h / grid + 0.5);
    poly.holes.push_back(Star(rng, holeSize(rng), cx, cy, 0.15 * cell, 0.45 * cell));
    if (flip(rng)) Reverse(poly.holes.back());
  }
  Place(rng, poly);
  Tag(poly);
  return poly;
}

class SimplePolygons : public ::testing::TestWithParam<SimpleCase> {};

TEST_P(SimplePolygons, TriangulationCoversTheRegionExactlyOnce) {
  const SimpleCase& c = GetParam();
  for (unsigned run = 0; run < 4; ++run) {
    SimpleCase variant = c;
    variant.seed = c.seed * 7919 + run;
    TestPolygon poly = MakeStarWithHoles(variant);
    std::vector<geoPolygon> tris;
    poly.Build().Triangulate(tris);
    Report rep = Check(poly, tris);
    SCOPED_TRACE(::testing::Message() << c.name << " run " << run);
    const int n = poly.PointCount();
    const int h = static_cast<int>(poly.holes.size());
    EXPECT_EQ(rep.triangles, n - 2 + 2 * h);
    EXPECT_TRUE(rep.pointsAreInput);
    EXPECT_TRUE(rep.allPointsUsed);
    EXPECT_EQ(rep.flat, 0);
    EXPECT_EQ(rep.reversed, 0);
    EXPECT_TRUE(rep.edgesMatch);
    const double expected = poly.OutlineArea() - poly.HoleArea();
    EXPECT_NEAR(rep.area, expected, 1e-9 * poly.OutlineArea());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Generated, SimplePolygons,
    ::testing::Values(SimpleCase{"triangle", 3, 0, 3, 1}, SimpleCase{"quad", 4, 0, 3, 2},
                      SimpleCase{"small", 7, 0, 3, 3}, SimpleCase{"star50", 50, 0, 3, 4},
                      SimpleCase{"star2000", 2000, 0, 3, 5},
                      SimpleCase{"triangleOneHole", 3, 1, 3, 6}, SimpleCase{"oneHole", 20, 1, 8, 7},
                      SimpleCase{"threeHoles", 40, 3, 10, 8},
                      SimpleCase{"manyHoles", 300, 25, 12, 9},
                      SimpleCase{"bigWithHoles", 5000, 64, 40, 10}),
    [](const ::testing::TestParamInfo<SimpleCase>& info) { return std::string(info.param.name); });

// Irregular simple polygons (random points joined without crossings) with
// small holes wherever they fit (up to 12, so that both ways of joining
// holes are used), placed in random planes.
TEST(SimplePolygonShapes, IrregularPolygonsWithHoles) {
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> size(3, 60), holes(0, 12);
  std::bernoulli_distribution flip(0.5);
  for (int run = 0; run < 150; ++run) {
    TestPolygon poly;
    poly.outline = Untangled(rng, size(rng));
    AddHolesInside(rng, poly, holes(rng), 0.04);
    if (flip(rng)) Reverse(poly.outline);
    for (auto& h : poly.holes) {
      if (flip(rng)) Reverse(h);
    }
    Place(rng, poly);
    Tag(poly);
    std::vector<geoPolygon> tris;
    poly.Build().Triangulate(tris);
    Report rep = Check(poly, tris);
    SCOPED_TRACE(::testing::Message() << "run " << run);
    const int h = static_cast<int>(poly.holes.size());
    ASSERT_EQ(rep.triangles, poly.PointCount() - 2 + 2 * h);
    EXPECT_TRUE(rep.pointsAreInput);
    EXPECT_TRUE(rep.allPointsUsed);
    EXPECT_EQ(rep.reversed, 0);
    EXPECT_TRUE(rep.edgesMatch);
    EXPECT_NEAR(rep.area, poly.OutlineArea() - poly.HoleArea(), 1e-9 * poly.OutlineArea());
  }
}

// Shapes that are not star-shaped: a comb with a square hole in every tooth,
// teeth and holes given clockwise or counter-clockwise.
TEST(SimplePolygonShapes, CombWithHolesInTheTeeth) {
  for (bool reverseOutline : {false, true}) {
    for (bool reverseHoles : {false, true}) {
      std::mt19937 rng(42);
      TestPolygon poly;
      const int teeth = 30;
      poly.outline = Comb(rng, teeth);
      if (reverseOutline) Reverse(poly.outline);
      for (int k = 0; k < teeth; ++k) {
        double x = 2 * k + 0.3, y = 1.7;
        poly.holes.push_back(Ring({{x, y}, {x + 0.4, y}, {x + 0.4, y + 0.6}, {x, y + 0.6}}));
        if (reverseHoles) Reverse(poly.holes.back());
      }
      Place(rng, poly);
      Tag(poly);
      std::vector<geoPolygon> tris;
      poly.Build().Triangulate(tris);
      Report rep = Check(poly, tris);
      SCOPED_TRACE(::testing::Message() << reverseOutline << reverseHoles);
      EXPECT_EQ(rep.triangles, poly.PointCount() - 2 + 2 * teeth);
      EXPECT_TRUE(rep.pointsAreInput);
      EXPECT_TRUE(rep.allPointsUsed);
      EXPECT_EQ(rep.reversed, 0);
      EXPECT_TRUE(rep.edgesMatch);
      EXPECT_NEAR(rep.area, poly.OutlineArea() - poly.HoleArea(), 1e-9 * poly.OutlineArea());
    }
  }
}

// A plate with a grid of square holes on exact coordinates: the bridges
// run along the rows, through corners of other holes and along their edges.
TEST(SimplePolygonShapes, PlateWithAGridOfSquareHoles) {
  for (bool reverseHoles : {false, true}) {
    TestPolygon poly;
    const int k = 6;
    poly.outline = Ring({{0, 0}, {2.0 * k + 1, 0}, {2.0 * k + 1, 2.0 * k + 1}, {0, 2.0 * k + 1}});
    for (int i = 0; i < k; ++i) {
      for (int j = 0; j < k; ++j) {
        double x = 2 * i + 1, y = 2 * j + 1;
        poly.holes.push_back(Ring({{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}}));
        if (reverseHoles) Reverse(poly.holes.back());
      }
    }
    Tag(poly);
    std::vector<geoPolygon> tris;
    poly.Build().Triangulate(tris);
    Report rep = Check(poly, tris);
    SCOPED_TRACE(reverseHoles);
    EXPECT_EQ(rep.triangles, poly.PointCount() - 2 + 2 * k * k);
    EXPECT_TRUE(rep.allPointsUsed);
    EXPECT_EQ(rep.flat, 0);
    EXPECT_EQ(rep.reversed, 0);
    EXPECT_TRUE(rep.edgesMatch);
    EXPECT_NEAR(rep.area, (2.0 * k + 1) * (2.0 * k + 1) - k * k, 1e-9);
  }
}

// Points on straight stretches of the edges are kept: they are corners of
// triangles, and the count stays n - 2 + 2h.
TEST(SimplePolygonShapes, PointsOnStraightEdgesAreKept) {
  TestPolygon poly;
  for (int i = 0; i < 4; ++i) poly.outline.emplace_back(i, 0, 0);
  for (int i = 0; i < 4; ++i) poly.outline.emplace_back(4, i, 0);
  for (int i = 4; i > 0; --i) poly.outline.emplace_back(i, 4, 0);
  for (int i = 4; i > 0; --i) poly.outline.emplace_back(0, i, 0);
  poly.holes.push_back(Ring({{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {2, 1}}));
  Tag(poly);
  std::vector<geoPolygon> tris;
  poly.Build().Triangulate(tris);
  Report rep = Check(poly, tris);
  EXPECT_EQ(rep.triangles, poly.PointCount() - 2 + 2);
  EXPECT_TRUE(rep.pointsAreInput);
  EXPECT_TRUE(rep.allPointsUsed);
  EXPECT_EQ(rep.flat, 0);
  EXPECT_TRUE(rep.edgesMatch);
  EXPECT_NEAR(rep.area, 16 - 4, 1e-12);
}

// Shapes whose triangulation needs long fans of triangles: a rectangle with
// one edge cut into many pieces, a comb whose teeth and gaps all end on two
// lines, and a two-armed spiral strip. Exact coordinates in the plane z = 0,
// so the straight stretches stay exactly straight.
TEST(SimplePolygonShapes, FansAlongStraightRows) {
  struct Shape {
    const char* name;
    std::vector<geoPoint> outline;
  };
  std::vector<Shape> shapes;
  {
    std::vector<geoPoint> r = Ring({{0, 0}, {1000, 0}});
    for (int i = 1000; i >= 0; --i) r.emplace_back(i, 1, 0);
    shapes.push_back({"subdividedRectangle", r});
  }
  {
    const int teeth = 300;
    std::vector<geoPoint> r = Ring({{0, 0}, {2 * teeth - 1, 0}});
    for (int k = teeth - 1; k >= 0; --k) {
      r.emplace_back(2 * k + 1, 3, 0);
      r.emplace_back(2 * k, 3, 0);
      if (k > 0) {
        r.emplace_back(2 * k, 1, 0);
        r.emplace_back(2 * k - 1, 1, 0);
      }
    }
    shapes.push_back({"combOnTwoLines", r});
  }
  {
    const int n = 1500;
    std::vector<geoPoint> r;
    for (int i = 0; i < n; ++i) {
      double t = 6 * M_PI * i / n;
      r.emplace_back((1 + t) * std::cos(t), (1 + t) * std::sin(t), 0);
    }
    for (int i = n - 1; i >= 0; --i) {
      double t = 6 * M_PI * i / n;
      r.emplace_back((1.5 + t) * std::cos(t), (1.5 + t) * std::sin(t), 0);
    }
    shapes.push_back({"spiral", r});
  }
  for (Shape& shape : shapes) {
    TestPolygon poly;
    poly.outline = shape.outline;
    Tag(poly);
    std::vector<geoPolygon> tris;
    poly.Build().Triangulate(tris);
    Report rep = Check(poly, tris);
    SCOPED_TRACE(shape.name);
    EXPECT_EQ(rep.triangles, poly.PointCount() - 2);
    EXPECT_TRUE(rep.allPointsUsed);
    EXPECT_EQ(rep.flat, 0);
    EXPECT_EQ(rep.reversed, 0);
    EXPECT_TRUE(rep.edgesMatch);
    EXPECT_NEAR(rep.area, poly.OutlineArea(), 1e-9 * poly.OutlineArea());
  }
}

// The plane may be any of the coordinate planes, seen from either side.
TEST(SimplePolygonShapes, SquaresInTheCoordinatePlanes) {
  struct Plane {
    const char* name;
    int u, v;  // which coordinates the square spans
  };
  for (Plane p : {Plane{"xy", 0, 1}, Plane{"yx", 1, 0}, Plane{"yz", 1, 2}, Plane{"zy", 2, 1},
                  Plane{"zx", 2, 0}, Plane{"xz", 0, 2}}) {
    TestPolygon poly;
    const double corners[4][2] = {{0, 0}, {2, 0}, {2, 3}, {0, 3}};
    for (const auto& c : corners) {
      double xyz[3] = {5, 5, 5};
      xyz[p.u] = c[0];
      xyz[p.v] = c[1];
      poly.outline.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    Tag(poly);
    std::vector<geoPolygon> tris;
    poly.Build().Triangulate(tris);
    Report rep = Check(poly, tris);
    SCOPED_TRACE(p.name);
    EXPECT_EQ(rep.triangles, 2);
    EXPECT_EQ(rep.reversed, 0);
    EXPECT_TRUE(rep.edgesMatch);
    EXPECT_NEAR(rep.area, 6, 1e-12);
  }
}

// The index form numbers the outline first, then the holes in order.
TEST(IndexForm, IndicesCountOutlineThenHoles) {
  std::vector<geoPoint> outline = Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  std::vector<std::vector<geoPoint>> holes = {Ring({{2, 2}, {4, 2}, {4, 4}}),
                                              Ring({{6, 6}, {8, 6}, {8, 8}})};
  std::vector<int> indices = {99};  // appended to, not replaced
  ZimGEO::TriangulateIndices(outline, holes, indices);
  ASSERT_EQ(indices.size(), 1u + 3u * (10 - 2 + 4));
  EXPECT_EQ(indices[0], 99);
  std::vector<int> seen(10, 0);
  for (size_t i = 1; i < indices.size(); ++i) {
    ASSERT_GE(indices[i], 0);
    ASSERT_LT(indices[i], 10);
    ++seen[static_cast<size_t>(indices[i])];
  }
  for (int k = 0; k < 10; ++k) EXPECT_GT(seen[static_cast<size_t>(k)], 0) << k;
}

}  // namespace
