// Input that is not a simple polygon: every case must end, return only
// input points with their tags, and never more than n - 2 + 2h triangles.
// Where the region is still well defined its area must come out right.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "platform/geo/geo.h"
#include "tests/geo/polygons.h"

namespace {

using namespace geotest;

// Runs the triangulator on a table of broken or borderline polygons through one parameterised
// test. Each row holds a function that builds its polygon; the test body calls it, tags the
// points, triangulates and hands input and output to Check, which recognises points by their tags.
// Point identity and the triangle bound are checked for every row. The expected area then picks
// the rest: 0 demands an empty result, a positive value demands that area with no reversed
// triangle, and kAny, being negative, falls through both branches.
constexpr double kAny = -1;  // area not checked

struct DegenerateCase {
  const char* name;
  std::function<TestPolygon()> make;
  double area;         // expected area, 0 for an empty result, kAny for no check
  // The unset value is -1 because 0 would be a real expectation.
  int triangles = -1;  // expected count, -1 for no check
};
// A failing case prints its name.
void PrintTo(const DegenerateCase& c, std::ostream* os) { *os << c.name; }

// Leaves the tags alone; the test body sets them once outline and holes are complete, since a
// hole's tags depend on the sizes of the rings before it.
TestPolygon Poly(std::vector<geoPoint> outline, std::vector<std::vector<geoPoint>> holes = {}) {
  TestPolygon p;
  p.outline = std::move(outline);
  p.holes = std::move(holes);
  return p;
}

// Area 16, counter-clockwise. The expected areas of the hole cases are 16 minus what the holes
// cover.
std::vector<geoPoint> Square4() { return Ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}}); }

// Joins the points in the order drawn, so a long ring crosses itself many times. The fixed seed
// makes a failure repeatable.
std::vector<geoPoint> RandomPoints(unsigned seed, int n, double cx, double cy, double r) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-r, r);
  std::vector<geoPoint> ring;
  for (int i = 0; i < n; ++i) ring.emplace_back(cx + d(rng), cy + d(rng), 0);
  return ring;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const DegenerateCase kCases[] = {
    // Too few points, or no area at all.
    {"empty", [] { return Poly({}); }, 0},
    {"onePoint",
     [] {
       return Poly(Ring({{1, 1}}));
     },
     0},
    {"twoPoints",
     [] {
       return Poly(Ring({{0, 0}, {1, 1}}));
     },
     0},
    {"threeCollinear",
     [] {
       return Poly(Ring({{0, 0}, {1, 1}, {2, 2}}));
     },
     0},
    {"collinearBackAndForth",
     [] {
       // Walks out from i = 0 to 4 and back from 3 to 1 on one line in space: eight points that
       // enclose nothing.
       std::vector<geoPoint> r;
       for (int i = 0; i < 5; ++i) r.emplace_back(i, 2 * i, 3 * i);
       for (int i = 3; i > 0; --i) r.emplace_back(i, 2 * i, 3 * i);
       return Poly(r);
     },
     0},
    {"allOnePoint", [] { return Poly(std::vector<geoPoint>(5, geoPoint(1, 2, 3))); }, 0},
    {"notFinite",
     [] {
       return Poly({{0, 0, 0}, {1, 0, 0}, {1, kNaN, 0}, {0, 1, 0}});
     },
     0},
    {"infinite",
     [] {
       return Poly({{0, 0, 0}, {kInf, 0, 0}, {1, 1, 0}});
     },
     0},
    {"holeNotFinite",
     [] {
       // One bad hole coordinate must empty the whole result, although the outline is sound. Holes
       // that are merely too small or flat, further down, leave the full 16.
       return Poly(Square4(), {{{1, 1, 0}, {2, 1, kNaN}, {2, 2, 0}}});
     },
     0},
    // Repeated points.
    {"duplicatePoints",
     [] {
       return Poly(Ring({{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));
     },
     1},
    {"closingPointRepeated",
     [] {
       return Poly(Ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));
     },
     1},
    // Zero-width parts and self-touching outlines.
    {"spikeOnSquare",
     [] {
       return Poly(Ring({{0, 0}, {1, 0}, {1, 0.5}, {2, 0.5}, {1, 0.5}, {1, 1}, {0, 1}}));
     },
     1},
    {"outlineTouchesItself",
     [] {
       return Poly(Ring({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}));
     },
     2},
    {"bowTie",
     [] {
       // The two lobes are equal and turn opposite ways, so the signed area is 0 and the ring has
       // no usable normal.
       return Poly(Ring({{0, 0}, {1, 1}, {1, 0}, {0, 1}}));
     },
     kAny},
    {"unequalBowTie",
     [] {
       // Here the lobes are 3.375 and 0.375, so the signed area is -3 and a normal exists despite
       // the crossing.
       return Poly(Ring({{0, 0}, {3, 3}, {3, 0}, {0, 1}}));
     },
     kAny},
    {"randomSelfIntersecting", [] { return Poly(RandomPoints(7, 2000, 0, 0, 1)); }, kAny},
    {"nonPlanar",
     [] {
       // Corners alternate between z 0 and 0.5, so no plane holds all four. Either diagonal gives
       // triangles adding up to about 1.22, while the ring's vector area is 1.
       return Poly({{0, 0, 0}, {1, 0, 0.5}, {1, 1, 0}, {0, 1, 0.5}});
     },
     kAny},
    // Holes touching the outline or each other.
    {"holeTouchesEdge",
     [] {
       // The corner (4, 2) lies in the middle of the right edge, where the outline has no point.
       // The hole covers 2 * 2 / 2 = 2, leaving 14.
       return Poly(Square4(), {Ring({{2, 1}, {4, 2}, {2, 3}})});
     },
     14},
    {"holeTouchesLeftEdge",
     [] {
       return Poly(Square4(), {Ring({{0, 2}, {2, 1}, {2, 3}})});
     },
     14},
    {"holeTouchesVertex",
     [] {
       // Same hole, but now the outline has its own point at (4, 2): equal coordinates, different
       // tags.
       return Poly(Ring({{0, 0}, {4, 0}, {4, 2}, {4, 4}, {0, 4}}),
                   {Ring({{2, 1}, {4, 2}, {2, 3}})});
     },
     14},
    {"holeTouchesTopEdge",
     [] {
       return Poly(Square4(), {Ring({{1, 1}, {3, 1}, {2, 4}})});
     },
     13},
    {"holeTouchesBottomEdge",
     [] {
       return Poly(Square4(), {Ring({{2, 0}, {3, 3}, {1, 3}})});
     },
     13},
    {"holeSplitsTheRegion",
     [] {
       // The rhombus reaches both sides and covers 4 * 2 / 2 = 4, leaving two separate pieces of 6
       // each.
       return Poly(Square4(), {Ring({{0, 2}, {2, 1}, {4, 2}, {2, 3}})});
     },
     12},
    {"holeTouchesAllEdges",
     [] {
       return Poly(Square4(), {Ring({{2, 0}, {4, 2}, {2, 4}, {0, 2}})});
     },
     8},
    {"holeInACorner",
     [] {
       return Poly(Square4(), {Ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}})});
     },
     12},
    {"holeIsHalfTheOutline",
     [] {
       return Poly(Square4(), {Ring({{0, 0}, {4, 0}, {4, 2}, {0, 2}})});
     },
     8},
    {"holeWithAnEdgeOnTheOutline",
     [] {
       return Poly(Square4(), {Ring({{4, 1}, {4, 3}, {3, 2}})});
     },
     15},
    {"threeHolesSharingCorners",
     [] {
       return Poly(Square4(),
                   {Ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}}), Ring({{2, 2}, {3, 2}, {3, 3}, {2, 3}}),
                    Ring({{1, 2}, {2, 2}, {2, 3}, {1, 3}})});
     },
     13},
    {"sameHoleTwice",
     [] {
       // The shared area counts once: 16 - 4 = 12, not 8.
       return Poly(Square4(), {Ring({{1, 1}, {3, 1}, {3, 3}, {1, 3}}),
                               Ring({{1, 1}, {3, 1}, {3, 3}, {1, 3}})});
     },
     12},
    {"holeAlongEdge",
     [] {
       return Poly(Square4(), {Ring({{1, 0}, {3, 0}, {2, 1}})});
     },
     15},
    {"holesTouchEachOther",
     [] {
       return Poly(Square4(), {Ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}}),
                               Ring({{2, 2}, {3, 2}, {3, 3}, {2, 3}})});
     },
     14},
    {"holeEqualsOutline", [] { return Poly(Square4(), {Square4()}); }, 0},
    {"overlappingHoles",
     [] {
       return Poly(Square4(), {Ring({{1, 1}, {3, 1}, {3, 3}, {1, 3}}),
                               Ring({{2, 2}, {3.5, 2}, {3.5, 3.5}, {2, 3.5}})});
     },
     kAny},
    {"nestedHoles",
     [] {
       return Poly(Square4(), {Ring({{1, 1}, {3, 1}, {3, 3}, {1, 3}}),
                               Ring({{1.5, 1.5}, {2.5, 1.5}, {2.5, 2.5}, {1.5, 2.5}})});
     },
     kAny},
    {"holeRightOfOutline",
     [] {
       return Poly(Square4(), {Ring({{5, 1}, {6, 1}, {6, 2}})});
     },
     16},
    {"holeLeftOfOutline",
     [] {
       return Poly(Square4(), {Ring({{-2, 1}, {-1, 1}, {-1, 2}})});
     },
     16},
    {"holeAroundOutline",
     [] {
       // A hole enclosing the outline is expected to be ignored, whereas one equal to it, above,
       // removes everything.
       return Poly(Square4(), {Ring({{-1, -1}, {5, -1}, {5, 5}, {-1, 5}})});
     },
     16},
    {"holeOfTwoPoints",
     [] {
       return Poly(Square4(), {Ring({{1, 1}, {2, 2}})});
     },
     16},
    {"holeCollinear",
     [] {
       return Poly(Square4(), {Ring({{1, 1}, {2, 2}, {3, 3}})});
     },
     16},
    {"holeEmpty", [] { return Poly(Square4(), {{}}); }, 16},
    {"randomHoles",
     [] {
       TestPolygon p = Poly(RandomPoints(11, 300, 0, 0, 1));
       for (unsigned k = 0; k < 5; ++k) p.holes.push_back(RandomPoints(20 + k, 30, 0, 0, 0.5));
       return p;
     },
     kAny},
    // Extreme coordinates.
    {"farFromOrigin",
     [] {
       return Poly(
           {{1e7, 1e7, 1e7}, {1e7 + 1, 1e7, 1e7}, {1e7 + 1, 1e7 + 1, 1e7}, {1e7, 1e7 + 1, 1e7}});
     },
     1},
    {"hugeCoordinates",
     [] {
       // Products of these coordinates overflow to infinity, so no area can be compared; the count
       // of one triangle still can.
       return Poly(Ring({{0, 0}, {1e300, 0}, {1e300, 1e300}}));
     },
     kAny, 1},
    {"tinyCoordinates",
     [] {
       return Poly(Ring({{0, 0}, {1e-300, 0}, {1e-300, 1e-300}}));
     },
     kAny, 1},
    {"coordinateRangeOverflows",
     [] {
       // Each coordinate is finite, but the width 2e308 exceeds the largest double, so an empty
       // result is expected.
       return Poly(Ring({{-1e308, 0}, {1e308, 0}, {1e308, 1e308}}));
     },
     0},
};

class Degenerate : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(Degenerate, EndsWithAValidResult) {
  const DegenerateCase& c = GetParam();
  TestPolygon poly = c.make();
  // Must come before Build, which copies the points: Check looks up each output point by a + b and
  // compares its tags with those in poly.
  Tag(poly);
  std::vector<geoPolygon> tris;
  poly.Build().Triangulate(tris);
  Report rep = Check(poly, tris);
  EXPECT_TRUE(rep.pointsAreInput);
  int holes = 0;
  // Rings of fewer than three points add nothing to h, yet PointCount still includes their points.
  // For holeOfTwoPoints the bound is 6 - 2 + 0 = 4.
  for (const auto& h : poly.holes) holes += h.size() >= 3 ? 1 : 0;
  EXPECT_LE(rep.triangles, std::max(0, poly.PointCount() - 2 + 2 * holes));
  if (c.triangles >= 0) {
    EXPECT_EQ(rep.triangles, c.triangles);
  }
  if (c.area == 0) {
    EXPECT_EQ(rep.triangles, 0);
  } else if (c.area > 0) {
    // The tolerance is relative to the expected area, and turning direction is checked only here,
    // where the outline has a meaningful normal.
    EXPECT_NEAR(rep.area, c.area, 1e-9 * c.area);
    EXPECT_EQ(rep.reversed, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Degenerate, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DegenerateCase>& info) {
                           // GoogleTest needs these names to be unique and made of letters, digits
                           // or underscores, so every row's name must be too.
                           return std::string(info.param.name);
                         });

}  // namespace
