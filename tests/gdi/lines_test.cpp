// Pixel rules of lines: 1-pixel lines, dashes, wide lines, joins, arcs and
// clipping of far-away coordinates.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/gdi/gdi_fixture.h"

namespace gditest {
namespace {

using Lines = Canvas;
constexpr std::uint32_t kRed = Px(255, 0, 0);

TEST_F(Lines, LineToCoversStepsRoundedToTheNearestPixelAndNotTheEndPixel) {
  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  MoveToEx(dc, 0, 0, nullptr);
  ASSERT_TRUE(LineTo(dc, 5, 2));
  // Step i of 5 is at y = floor((4 i + 5) / 10).
  EXPECT_EQ(Painted(), (PixelSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}));
  // The current position moved to the end point.
  POINT p;
  MoveToEx(dc, 0, 0, &p);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 2);
}

TEST_F(Lines, StepsHalfwayBetweenTwoPixelsTakeTheSmallerMinorCoordinate) {
  // Lines from (16, 16) in the eight octants, with steps exactly halfway
  // between two pixels; the pixels lit are those Windows lights, whichever
  // way the line runs: the offset of each step's minor coordinate.
  const struct {
    int dx, dy;
    std::vector<int> minor;
  } cases[] = {
      {8, 6, {0, 1, 1, 2, 3, 4, 4, 5}},
      {8, -6, {0, -1, -2, -2, -3, -4, -5, -5}},
      {-8, 6, {0, 1, 1, 2, 3, 4, 4, 5}},
      {-8, -6, {0, -1, -2, -2, -3, -4, -5, -5}},
      {6, 8, {0, 1, 1, 2, 3, 4, 4, 5}},
      {-6, 8, {0, -1, -2, -2, -3, -4, -5, -5}},
      {6, -8, {0, 1, 1, 2, 3, 4, 4, 5}},
      {-6, -8, {0, -1, -2, -2, -3, -4, -5, -5}},
      {4, 2, {0, 0, 1, 1}},
      {4, -2, {0, -1, -1, -2}},
      {-2, 4, {0, -1, -1, -2}},
      {2, 4, {0, 0, 1, 1}},
  };
  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "to (16 + " << c.dx << ", 16 + " << c.dy << ")");
    ASSERT_TRUE(PatBlt(dc, 0, 0, 32, 32, BLACKNESS));
    MoveToEx(dc, 16, 16, nullptr);
    ASSERT_TRUE(LineTo(dc, 16 + c.dx, 16 + c.dy));
    const bool xMajor = std::abs(c.dx) >= std::abs(c.dy);
    const int step = (xMajor ? c.dx : c.dy) > 0 ? 1 : -1;
    PixelSet expected;
    for (std::size_t i = 0; i < c.minor.size(); ++i) {
      const int major = 16 + step * static_cast<int>(i), minor = 16 + c.minor[i];
      expected.insert(xMajor ? std::make_pair(major, minor) : std::make_pair(minor, major));
    }
    EXPECT_EQ(Painted(), expected);
  }
}

TEST_F(Lines, LongLinesOfEverySlopeLightTheStepsOfTheRoundingRule) {
  // Step i of a line with n major steps and a minor extent a lies
  // floor((2 i a + c) / 2n) minor pixels from the start, c = n - 1 when the
  // minor coordinate grows and n when it falls. Lines of up to 400,000
  // steps in every octant, seen through a 64 x 64 surface at any point of
  // their length (the far end of long steep lines is where a rounded slope
  // would drift first), light exactly those steps.
  Reset(64, 64);
  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  std::mt19937 random(11);
  std::uniform_int_distribution<int> length(1, 65536), inside(0, 63);
  std::uniform_real_distribution<double> share(0, 1);
  const int lengths[] = {32767, 32768, 32769, 400000};
  for (int k = 0; k < 400; ++k) {
    const long long n = k < 16 ? lengths[k % 4] : length(random);
    const long long a =
        k < 16 ? n - 1 - k / 4 : std::uniform_int_distribution<long long>(0, n)(random);
    const bool xMajor = (k & 1) != 0, majorUp = (k & 2) != 0, minorUp = (k & 4) != 0;
    // Start so that step t lands on a pixel of the surface.
    const long long t = static_cast<long long>(share(random) * static_cast<double>(n - 1));
    const long long c = minorUp ? n - 1 : n;
    const long long qt = (2 * t * a + c) / (2 * n);
    const long long major0 = inside(random) - (majorUp ? t : -t);
    const long long minor0 = inside(random) - (minorUp ? qt : -qt);
    const long long major1 = major0 + (majorUp ? n : -n), minor1 = minor0 + (minorUp ? a : -a);
    SCOPED_TRACE(testing::Message() << "n " << n << ", a " << a << ", case " << k);
    ASSERT_TRUE(PatBlt(dc, 0, 0, 64, 64, BLACKNESS));
    const POINT from = xMajor ? POINT{static_cast<LONG>(major0), static_cast<LONG>(minor0)}
                              : POINT{static_cast<LONG>(minor0), static_cast<LONG>(major0)};
    const POINT to = xMajor ? POINT{static_cast<LONG>(major1), static_cast<LONG>(minor1)}
                            : POINT{static_cast<LONG>(minor1), static_cast<LONG>(major1)};
    MoveToEx(dc, from.x, from.y, nullptr);
    ASSERT_TRUE(LineTo(dc, to.x, to.y));
    PixelSet expected;
    for (long long i = 0; i < n; ++i) {
      const long long q = (2 * i * a + c) / (2 * n);
      const long long major = major0 + (majorUp ? i : -i), minor = minor0 + (minorUp ? q : -q);
      const long long x = xMajor ? major : minor, y = xMajor ? minor : major;
      if (x >= 0 && x < 64 && y >= 0 && y < 64)
        expected.insert({static_cast<int>(x), static_cast<int>(y)});
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Painted(), expected);
  }
}

TEST_F(Lines, PolylineOfAClosedSquareCoversEachCornerOnce) {
  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  const POINT pts[] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}, {2, 2}};
  ASSERT_TRUE(Polyline(dc, pts, 5));
  EXPECT_EQ(Count(kRed), 16);  // a 5 x 5 outline
  EXPECT_EQ(At(6, 6), kRed);
  EXPECT_EQ(At(4, 4), 0u);
}

TEST_F(Lines, FarAwayEndPointsAreClippedToTheSameLine) {
  // A line through the surface with end points millions of pixels away
  // covers exactly the pixels of its visible part.
  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  MoveToEx(dc, -3000000, -3000000, nullptr);
  LineTo(dc, 3000000, 3000000);
  PixelSet diagonal;
  for (int i = 0; i < 32; ++i) diagonal.insert({i, i});
  EXPECT_EQ(Painted(), diagonal);

  // A shallow line from far left to far right: one row band, clipped.
  Reset(64, 16);
  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  MoveToEx(dc, -2000000000, 3, nullptr);
  LineTo(dc, 2000000000, 9);
  auto painted = Painted();
  EXPECT_EQ(painted.size(), 64u);
  for (auto [x, y] : painted) EXPECT_EQ(y, 6) << x;  // the middle row of the band
  // Entirely outside: nothing.
  Reset(16, 16);
  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  MoveToEx(dc, -100, -50, nullptr);
  EXPECT_TRUE(LineTo(dc, 2000000000, -40));
  EXPECT_TRUE(Painted().empty());
}

TEST_F(Lines, ClippedLineMatchesTheSameLineDrawnWhole) {
  // Draw a line partly outside a 32 x 32 surface, and the same line moved
  // into a 96 x 96 surface where it fits; the overlap must agree.
  const POINT a{-20, 3}, b{50, 29};
  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  MoveToEx(dc, a.x, a.y, nullptr);
  LineTo(dc, b.x, b.y);
  PixelSet clipped = Painted();
  Reset(96, 96);
  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  MoveToEx(dc, a.x + 32, a.y + 32, nullptr);
  LineTo(dc, b.x + 32, b.y + 32);
  PixelSet whole;
  for (auto [x, y] : Painted())
    if (x >= 32 && x < 64 && y >= 32 && y < 64) whole.insert({x - 32, y - 32});
  EXPECT_FALSE(clipped.empty());
  EXPECT_EQ(clipped, whole);
}

TEST_F(Lines, UserStyleOfOneLengthAlternatesOnAndOffAndRunsOnAcrossSegments) {
  LOGBRUSH lb{BS_SOLID, RGB(255, 0, 0), 0};
  const DWORD style[] = {3};
  UsePen(
      ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 1, &lb, 1, style));
  const POINT pts[] = {{0, 0}, {10, 0}, {20, 0}};
  ASSERT_TRUE(Polyline(dc, pts, 3));
  std::string row;
  for (int x = 0; x < 20; ++x) row += At(x, 0) == kRed ? '#' : '.';
  EXPECT_EQ(row, "###...###...###...##");
}

TEST_F(Lines, LineToRunsTheDashPatternOnUntilTheNextMoveTo) {
  LOGBRUSH lb{BS_SOLID, RGB(255, 0, 0), 0};
  const DWORD style[] = {3};
  UsePen(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, &lb, 1, style));
  MoveToEx(dc, 0, 0, nullptr);
  for (int x = 2; x <= 20; x += 2) LineTo(dc, x, 0);  // as one polyline
  MoveToEx(dc, 0, 2, nullptr);
  LineTo(dc, 2, 2);
  MoveToEx(dc, 2, 2, nullptr);  // starts the pattern again
  LineTo(dc, 4, 2);
  std::string row0, row2;
  for (int x = 0; x < 20; ++x) row0 += At(x, 0) == kRed ? '#' : '.';
  for (int x = 0; x < 4; ++x) row2 += At(x, 2) == kRed ? '#' : '.';
  EXPECT_EQ(row0, "###...###...###...##");
  EXPECT_EQ(row2, "####");
}

TEST_F(Lines, DashPhaseOfAFarAwayStartIsKeptWithoutWalkingThere) {
  // Style (3) has a period of 6; a start 2000000001 pixels to the left is the
  // same phase as a start 3 pixels to the left.
  LOGBRUSH lb{BS_SOLID, RGB(255, 0, 0), 0};
  const DWORD style[] = {3};
  UsePen(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, &lb, 1, style));
  MoveToEx(dc, -2000000001, 4, nullptr);
  LineTo(dc, 32, 4);
  const PixelSet far = Painted();
  Reset(32, 32);
  UsePen(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, &lb, 1, style));
  MoveToEx(dc, -3, 4, nullptr);
  LineTo(dc, 32, 4);
  EXPECT_EQ(far, Painted());
  EXPECT_EQ(At(0, 4), 0u);    // position 3: the first "off" run
  EXPECT_EQ(At(3, 4), kRed);  // position 6: "on" again
}

TEST_F(Lines, WideFlatCappedLineIsTheRectangleCentredOnThePixelCentres) {
  LOGBRUSH lb{BS_SOLID, RGB(255, 0, 0), 0};
  UsePen(
      ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 3, &lb, 0, nullptr));
  MoveToEx(dc, 0, 5, nullptr);
  LineTo(dc, 10, 5);
  PixelSet expected;
  for (int x = 0; x < 10; ++x)
    for (int y = 4; y <= 6; ++y) expected.insert({x, y});
  EXPECT_EQ(Painted(), expected);
}

TEST_F(Lines, CreatePenWiderThanOneHasRoundCaps) {
  UsePen(CreatePen(PS_SOLID, 5, RGB(255, 0, 0)));
  MoveToEx(dc, 10, 10, nullptr);
  LineTo(dc, 20, 10);
  EXPECT_EQ(At(8, 10), kRed);   // 2 pixels before the start: inside the cap
  EXPECT_EQ(At(7, 10), 0u);     // 3 pixels: outside
  EXPECT_EQ(At(22, 10), kRed);  // and after the end
  EXPECT_EQ(At(15, 8), kRed);
  EXPECT_EQ(At(15, 7), 0u);
}

TEST_F(Lines, MiterJoinFillsTheOuterCornerAndBevelCutsIt) {
  LOGBRUSH lb{BS_SOLID, RGB(255, 0, 0), 0};
  const POINT pts[] = {{5, 5}, {15, 5}, {15, 15}};
  UsePen(
      ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 6, &lb, 0, nullptr));
  Polyline(dc, pts, 3);
  EXPECT_EQ(At(17, 3), kRed);
  EXPECT_EQ(At(18, 3), 0u);  // the miter ends at the pen's edges
  Reset(32, 32);
  UsePen(
      ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 6, &lb, 0, nullptr));
  Polyline(dc, pts, 3);
  EXPECT_EQ(At(17, 3), 0u);
  EXPECT_EQ(At(16, 4), kRed);
}

TEST_F(Lines, WideDashedLineDrawsFlatDashes) {
  LOGBRUSH lb{BS_SOLID, RGB(255, 0, 0), 0};
  const DWORD style[] = {4, 2};
  UsePen(
      ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, 3, &lb, 2, style));
  MoveToEx(dc, 0, 10, nullptr);
  LineTo(dc, 20, 10);
  std::string row;
  for (int x = 0; x < 20; ++x) row += At(x, 10) == kRed ? '#' : '.';
  EXPECT_EQ(row, "####..####..####..##");
  EXPECT_EQ(At(1, 9), kRed);
  EXPECT_EQ(At(1, 12), 0u);
}

TEST_F(Lines, WideLinesFarOutsideAreClipped) {
  UsePen(CreatePen(PS_SOLID, 3, RGB(255, 0, 0)));
  const POINT pts[] = {{-2000000000, 16}, {2000000000, 16}, {2000000000, -2000000000}};
  ASSERT_TRUE(Polyline(dc, pts, 3));
  EXPECT_EQ(Count(kRed), 32 * 3);
  LOGBRUSH lb{BS_SOLID, RGB(255, 0, 0), 0};
  const DWORD style[] = {1, 1};
  Reset(32, 32);
  UsePen(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 3, &lb, 2, style));
  ASSERT_TRUE(Polyline(dc, pts, 3));
  EXPECT_EQ(Count(kRed), 16 * 3);
}

// A round pen covers what lies within half its width of the path. Pens from
// a little wider than the surface to thousands of times wider, on paths
// through it, beside it and far from it, with many short segments: every
// pixel farther than one pixel from the pen's edge is painted exactly when
// its centre is inside, whatever the number of pieces.
TEST_F(Lines, WideRoundPensCoverWhatLiesWithinHalfTheirWidth) {
  struct Case {
    const char* name;
    int width;
    std::vector<POINT> path;
  };
  std::vector<POINT> zigzag;
  for (int i = 0; i < 400; ++i) zigzag.push_back({-590 + i % 7, -700 + 3 * i});
  const Case cases[] = {
      {"through", 41, {{-10, 5}, {40, 20}, {10, 40}}},
      {"beside", 90, {{-40, -30}, {-35, 70}}},
      {"wide, just beside", 200000, {{-100010, -50000}, {-100010, 50000}}},
      {"corner", 9000, {{-3170, -3170}, {-3171, -3170}}},
      {"many segments", 1200, zigzag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset(64, 48);
    UsePen(CreatePen(PS_SOLID, c.width, RGB(255, 0, 0)));
    ASSERT_TRUE(Polyline(dc, c.path.data(), static_cast<int>(c.path.size())));
    const std::vector<std::uint32_t> pixels = Pixels();
    int inside = 0, outside = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Distance from the pixel's centre to the path through the pixel
        // centres of its points.
        double d = 1e300;
        for (std::size_t i = 0; i + 1 < c.path.size(); ++i) {
          const double ax = c.path[i].x + 0.5, ay = c.path[i].y + 0.5;
          const double bx = c.path[i + 1].x + 0.5, by = c.path[i + 1].y + 0.5;
          const double px = x + 0.5 - ax, py = y + 0.5 - ay, dx = bx - ax, dy = by - ay;
          const double t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0);
          d = std::min(d, std::hypot(px - t * dx, py - t * dy));
        }
        const double edge = d - c.width / 2.0;
        if (std::fabs(edge) < 1) continue;
        ++(edge < 0 ? inside : outside);
        ASSERT_EQ(pixels[static_cast<std::size_t>(y) * width + x] == kRed, edge < 0)
            << x << ", " << y << " lies " << edge << " from the edge";
      }
    }
    EXPECT_GT(inside + outside, width * height / 2);
    if (c.width != 200000) {
      EXPECT_GT(inside, 0);
      EXPECT_GT(outside, 0);
    }
  }
}

TEST_F(Lines, AngleArcDrawsTheCircleAndMovesTheCurrentPosition) {
  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  MoveToEx(dc, 26, 16, nullptr);
  ASSERT_TRUE(AngleArc(dc, 16, 16, 10, 0, 360));
  EXPECT_EQ(At(16, 6), kRed);   // top, 90 degrees counter-clockwise
  EXPECT_EQ(At(6, 16), kRed);   // left
  EXPECT_EQ(At(16, 26), kRed);  // bottom
  EXPECT_EQ(At(16, 16), 0u);
  for (auto [x, y] : Painted()) {
    const double d = std::hypot(x - 16, y - 16);
    EXPECT_NEAR(d, 10, 1.0) << x << "," << y;
  }
  POINT p;
  MoveToEx(dc, 0, 0, &p);
  EXPECT_EQ(p.x, 26);
  EXPECT_EQ(p.y, 16);
}

TEST_F(Lines, PolyPolylineDrawsEachPolylineSeparately) {
  SelectObject(dc, GetStockObject(DC_PEN));
  SetDCPenColor(dc, RGB(0, 255, 0));
  const POINT pts[] = {{0, 0}, {4, 0}, {0, 2}, {4, 2}};
  const DWORD counts[] = {2, 2};
  ASSERT_TRUE(PolyPolyline(dc, pts, counts, 2));
  EXPECT_EQ(Count(Px(0, 255, 0)), 8);
  EXPECT_EQ(At(0, 1), 0u);  // no segment joins the two
  SelectObject(dc, GetStockObject(BLACK_PEN));
}

TEST_F(Lines, NullPenDrawsNothing) {
  SelectObject(dc, GetStockObject(NULL_PEN));
  MoveToEx(dc, 0, 0, nullptr);
  EXPECT_TRUE(LineTo(dc, 20, 20));
  EXPECT_TRUE(Painted().empty());
}

}  // namespace
}  // namespace gditest
