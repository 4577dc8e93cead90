// geoPolygon as a container: the hole brackets, point access, the output
// sequence and the values carried through the triangulation.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/geo/geo.h"
#include "tests/geo/polygons.h"

namespace {

using namespace geotest;

// One step of building a polygon: 'p' appends a point, 's' StartHole,
// 'e' EndHole.
struct BracketCase {
  const char* name;
  const char* steps;
  int outline;
  // The length of this list is also the expected number of holes, so an empty hole needs an
  // explicit 0.
  std::vector<int> holeSizes;
};
// A failing case prints its name.
void PrintTo(const BracketCase& c, std::ostream* os) { *os << c.name; }

const BracketCase kBrackets[] = {
    {"outlineOnly", "ppp", 3, {}},
    {"oneHole", "ppppsppe", 4, {2}},
    {"pointsAfterEndHoleGoToOutline", "ppspppepp", 4, {3}},
    {"startHoleWhileOpenStartsAnother", "pppspsppe", 3, {1, 2}},
    {"endHoleWithoutStartDoesNothing", "eppep", 3, {}},
    {"holeLeftOpen", "pppspp", 3, {2}},
    {"emptyHole", "pppse", 3, {0}},
};

class Brackets : public ::testing::TestWithParam<BracketCase> {};

TEST_P(Brackets, PointsGoWhereTheBracketsSay) {
  const BracketCase& c = GetParam();
  geoPolygon poly;
  // Numbers the points across outline and holes alike, and goes into tag a. For "ppspppepp" the
  // outline ends up with 0, 1, 5, 6, so the order check below asks for rising values, not
  // consecutive ones.
  int k = 0;
  for (const char* s = c.steps; *s != 0; ++s) {
    if (*s == 'p') poly.AppendPoint(geoPoint(k, k * k, 0, k, 0)), ++k;
    if (*s == 's') poly.StartHole();
    if (*s == 'e') poly.EndHole();
  }
  // Both counts are asserted, not just expected, because the loops below use them to index, the
  // second one into holeSizes.
  ASSERT_EQ(poly.GetCount(), c.outline);
  ASSERT_EQ(poly.GetHoleCount(), static_cast<int>(c.holeSizes.size()));
  // Points keep their order within the outline and within each hole.
  double last = -1;
  for (int i = 0; i < poly.GetCount(); ++i) {
    EXPECT_GT(poly.GetAt(i).a, last);
    last = poly.GetAt(i).a;
  }
  for (int h = 0; h < poly.GetHoleCount(); ++h) {
    EXPECT_EQ(poly.GetHoleSize(h), c.holeSizes[static_cast<size_t>(h)]) << h;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, Brackets, ::testing::ValuesIn(kBrackets),
                         [](const ::testing::TestParamInfo<BracketCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(GeoPolygon, PointsOutOfRangeAreZero) {
  geoPolygon poly;
  poly.AppendPoint(geoPoint(1, 2, 3, 4, 5));
  poly.StartHole();
  poly.AppendPoint(geoPoint(6, 7, 8, 9, 10));
  poly.EndHole();
  geoPoint p = poly.GetAt(0);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.b, 5);
  EXPECT_EQ(poly.GetHoleAt(0, 0).z, 8);
  // Covers just below and just past the single point, then the extremes of int, where careless
  // index arithmetic would overflow.
  for (int i : {-1, 1, INT_MAX, INT_MIN}) {
    geoPoint q = poly.GetAt(i);
    EXPECT_TRUE(q.x == 0 && q.y == 0 && q.z == 0 && q.a == 0 && q.b == 0) << i;
  }
  // Pairs of hole and index: past the end of a real hole, a negative index, a hole that does not
  // exist and a negative hole.
  for (auto [h, i] : {std::pair{0, 1}, std::pair{0, -1}, std::pair{1, 0}, std::pair{-1, 0}}) {
    geoPoint q = poly.GetHoleAt(h, i);
    EXPECT_TRUE(q.x == 0 && q.y == 0 && q.z == 0 && q.a == 0 && q.b == 0) << h << "," << i;
  }
  EXPECT_EQ(poly.GetHoleSize(1), 0);
  EXPECT_EQ(poly.GetHoleSize(-1), 0);
}

TEST(GeoPolygon, TriangulateReplacesTheSequence) {
  geoPolygon square;
  for (auto [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
    square.AppendPoint(geoPoint(x, y, 0));
  }
  // Starts with five entries so that appending would show: the square must leave exactly 4 - 2 =
  // 2, not 7.
  std::vector<geoPolygon> out(5);
  square.Triangulate(out);
  ASSERT_EQ(out.size(), 2u);
  for (const geoPolygon& t : out) {
    EXPECT_EQ(t.GetCount(), 3);
    EXPECT_EQ(t.GetHoleCount(), 0);
  }
  // An empty result also replaces.
  geoPolygon line;
  line.AppendPoint(geoPoint(0, 0, 0));
  line.AppendPoint(geoPoint(1, 0, 0));
  line.Triangulate(out);
  EXPECT_TRUE(out.empty());
}

// The sequence may hold the polygon being triangulated.
TEST(GeoPolygon, TriangulateIntoASequenceHoldingItself) {
  std::vector<geoPolygon> seq(1);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{2, 2}, std::pair{0, 2}}) {
    // The tags repeat the coordinates, so each output point can be checked without the input,
    // which the call overwrites.
    seq[0].AppendPoint(geoPoint(x, y, 0, x, y));
  }
  // The object being read lives in the vector being replaced, so the input must be fully used
  // before the vector changes.
  seq[0].Triangulate(seq);
  ASSERT_EQ(seq.size(), 2u);
  double area = 0;
  for (const geoPolygon& t : seq) {
    geoPoint a = t.GetAt(0), b = t.GetAt(1), c = t.GetAt(2);
    // Signed area, so a clockwise triangle would subtract. The total of 4 needs both triangles to
    // turn like the square, and these small whole numbers make it exact.
    area += ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    EXPECT_EQ(a.a, a.x);
    EXPECT_EQ(a.b, a.y);
  }
  EXPECT_EQ(area, 4);
}

// The mesh container stores an entry number as a + b, both unsigned 32-bit
// values, and reads it back by truncating the sum: values come back bit for
// bit, also large and fractional ones.
TEST(GeoPolygon, CarriedValuesComeBackUnchanged) {
  // Just below 2^32 = 4294967296, so the sums need nearly all 32 bits; a float could not hold them
  // exactly.
  const double base = 4294967000.0;
  geoPolygon poly;
  const int n = 12;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    // The quarter is exact in binary and is lost on truncation: point 3 sums to 4294967003.25 and
    // reads back as 4294967003.
    poly.AppendPoint(geoPoint(std::cos(a), std::sin(a), 0.5, base, i + 0.25));
  }
  poly.StartHole();
  for (int i = 0; i < 4; ++i) {
    double a = 2 * M_PI * i / 4;
    // The negative a tells hole points from outline points in the loop below, and b from 100 to
    // 103 gives the corner.
    poly.AppendPoint(geoPoint(0.3 * std::cos(a), 0.3 * std::sin(a), 0.5, -7.5, 100 + i));
  }
  poly.EndHole();
  std::vector<geoPolygon> out;
  poly.Triangulate(out);
  // 16 points and one hole give 16 - 2 + 2 = 16 triangles.
  ASSERT_EQ(out.size(), static_cast<size_t>(n + 4 - 2 + 2));
  std::vector<int> seen(n + 4, 0);
  for (const geoPolygon& t : out) {
    for (int k = 0; k < 3; ++k) {
      geoPoint p = t.GetAt(k);
      // Exact comparison is intended: a carried value that was recomputed or rounded would fail
      // here or in the checks that follow.
      if (p.a == base) {
        double i = p.b - 0.25;
        ASSERT_TRUE(i >= 0 && i < n && i == std::floor(i)) << p.b;
        EXPECT_EQ(static_cast<unsigned long long>(p.a + p.b),
                  4294967000ull + static_cast<unsigned>(i));
        ++seen[static_cast<size_t>(i)];
      } else {
        ASSERT_EQ(p.a, -7.5);
        ASSERT_TRUE(p.b >= 100 && p.b < 104) << p.b;
        // Hole corners use slots 12 to 15 after the outline's 0 to 11; b = 102 lands in slot 14.
        ++seen[static_cast<size_t>(n + p.b - 100)];
      }
    }
  }
  for (int k = 0; k < n + 4; ++k) EXPECT_GT(seen[static_cast<size_t>(k)], 0) << k;
}

TEST(GeoPolygon, CopiesAreIndependentAndResultsRepeat) {
  std::mt19937 rng(3);
  TestPolygon input;
  input.outline = Star(rng, 40, 0, 0, 0.6, 1);
  input.holes.push_back(Star(rng, 6, 0, 0, 0.1, 0.2));
  Tag(input);
  geoPolygon a = input.Build();
  geoPolygon b = a;
  // Changes the copy only; the counts of 40 and 41 would agree if the two shared their points.
  b.AppendPoint(geoPoint(5, 5, 5));
  EXPECT_EQ(a.GetCount(), 40);
  EXPECT_EQ(b.GetCount(), 41);
  std::vector<geoPolygon> first, second;
  a.Triangulate(first);
  a.Triangulate(second);
  ASSERT_EQ(first.size(), second.size());
  for (size_t t = 0; t < first.size(); ++t) {
    for (int k = 0; k < 3; ++k) {
      // The sum is the input point's number, so this demands the same triangles in the same order,
      // each starting at the same corner.
      EXPECT_EQ(first[t].GetAt(k).a + first[t].GetAt(k).b,
                second[t].GetAt(k).a + second[t].GetAt(k).b);
    }
  }
}

// Small random polygons on a coarse grid: full of duplicate, collinear and
// touching points, crossing edges and holes anywhere. Each must end with
// input points only and at most n - 2 + 2h triangles.
TEST(GeoPolygon, RandomGridPolygonsGiveValidResults) {
  std::mt19937 rng(2024);
  // Only 25 grid positions exist for up to 12 outline points, which makes repeats and straight
  // runs common. Sizes start at 0, so empty and too short rings occur as well.
  std::uniform_int_distribution<int> coord(0, 4), size(0, 12), holeCount(0, 3);
  std::uniform_int_distribution<int> plane(0, 2);
  for (int run = 0; run < 3000; ++run) {
    TestPolygon poly;
    int axis = plane(rng);
    auto point = [&] {
      double c[3] = {static_cast<double>(coord(rng)), static_cast<double>(coord(rng)), 1};
      // Rotates the coordinates so that the constant 1 falls on z, y or x for axis 0, 1 or 2; axis
      // 1 gives (c[1], 1, c[0]).
      return geoPoint(c[axis % 3], c[(axis + 1) % 3], c[(axis + 2) % 3]);
    };
    for (int i = size(rng); i > 0; --i) poly.outline.push_back(point());
    for (int h = holeCount(rng); h > 0; --h) {
      poly.holes.emplace_back();
      // Halving gives holes of 0 to 6 points; those under three are left out of the hole count in
      // the bound below.
      for (int i = size(rng) / 2; i > 0; --i) poly.holes.back().push_back(point());
    }
    Tag(poly);
    std::vector<geoPolygon> tris;
    poly.Build().Triangulate(tris);
    Report rep = Check(poly, tris);
    int holes = 0;
    for (const auto& h : poly.holes) holes += h.size() >= 3 ? 1 : 0;
    // Stops at the first bad polygon and prints its run number, which the fixed seed makes
    // repeatable.
    ASSERT_TRUE(rep.pointsAreInput) << run;
    ASSERT_LE(rep.triangles, std::max(0, poly.PointCount() - 2 + 2 * holes)) << run;
  }
}

}  // namespace
