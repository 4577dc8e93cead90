// What the screen and print renderers hand to GDI stays within +-2^27,
// however far outside the window a projection puts a vertex, and what lies
// inside the window is drawn as it would be unclipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include "render/gdiguard.h"
#include "tests/gdi/gdi_fixture.h"

namespace vorerar {
namespace {

constexpr LONG kFar = 2000000000;
constexpr LONG kMin = std::numeric_limits<LONG>::min();
constexpr LONG kMax = std::numeric_limits<LONG>::max();

// Distance of p from the line through a and b.
double OffLine(POINT a, POINT b, POINT p) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double cross =
      dx * (static_cast<double>(p.y) - a.y) - dy * (static_cast<double>(p.x) - a.x);
  return std::fabs(cross) / std::hypot(dx, dy);
}

bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

TEST(GdiGuard, SegmentsAreClippedToTheSquareAlongTheirOwnLine) {
  struct Case {
    const char* what;
    POINT a, b;
    bool kept;
  };
  const Case cases[] = {
      {"inside", {-5, 7}, {300, 40}, true},
      {"from far left into the window", {-kFar, -kFar / 2}, {100, 60}, true},
      {"from far below and right", {kFar, kFar - 12345}, {10, 20}, true},
      {"across the square", {-kFar, 3}, {kFar, 9}, true},
      {"steep across", {5, -kFar}, {7, kFar}, true},
      {"corner to corner of the 32-bit range", {kMin, kMin}, {kMax, kMax}, true},
      {"beside the square", {-kFar, -kFar}, {-kFar + 10, kFar}, false},
      {"past a corner", {-kFar, kGdiCoordLimit + 2}, {-kGdiCoordLimit - 2, kFar}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    POINT a = c.a, b = c.b;
    ASSERT_EQ(ClipToGuard(a, b), c.kept);
    if (!c.kept) continue;
    EXPECT_TRUE(InGuard(a));
    EXPECT_TRUE(InGuard(b));
    EXPECT_LE(OffLine(c.a, c.b, a), 1.0);
    EXPECT_LE(OffLine(c.a, c.b, b), 1.0);
    // An end inside stays; one outside comes to the square's edge.
    for (auto [was, is] : {std::pair{c.a, a}, std::pair{c.b, b}}) {
      if (InGuard(was)) {
        EXPECT_TRUE(SamePoint(was, is));
      } else {
        EXPECT_EQ(std::max(std::abs(is.x), std::abs(is.y)), kGdiCoordLimit);
      }
    }
  }
}

TEST(GdiGuard, AClippedStartKeepsThePhaseOfTheDashes) {
  for (double lead : {0.0, 5.0, 36.5}) {
    SCOPED_TRACE(lead);
    const POINT from{-kFar, -kFar / 3};
    POINT a = from, b{50, 40};
    ASSERT_TRUE(ClipToGuard(a, b, lead, 37.0));
    EXPECT_TRUE(InGuard(a));
    const double phase =
        std::fmod(lead + std::hypot(static_cast<double>(a.x) - from.x, a.y - from.y), 37.0);
    EXPECT_LE(std::min(phase, 37.0 - phase), 1.0);
  }
}

// Figures drawn through the guard and handed to GDI as they are: on the
// stand-in GDI, which takes any 32-bit coordinate, both give the same
// pixels inside the canvas. (Windows documents +-2^27 and Wine's GDI fails
// beyond it, so there only the guarded drawing runs.)
class GdiGuardDrawing : public gditest::Canvas {
 protected:
  void SetUp() override { Reset(200, 150); }

  std::vector<std::uint32_t> Draw(const std::function<void(HDC)>& draw) {
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    draw(dc);
    return Pixels();
  }
  static HPEN Dashed(int width) {
    static const DWORD kStyle[3] = {7, 3, 2};
    LOGBRUSH lb{BS_SOLID, RGB(255, 0, 0), 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                        static_cast<DWORD>(width), &lb, 3, kStyle);
  }
  static HPEN Wide(int width) {
    LOGBRUSH lb{BS_SOLID, RGB(0, 255, 0), 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                        static_cast<DWORD>(width), &lb, 0, nullptr);
  }
};

TEST_F(GdiGuardDrawing, LinesAndFiguresFromFarOutsideDrawTheirInsidePart) {
  const POINT segment[2] = {{-kFar, -737777777}, {150, 70}};
  const POINT bent[4] = {{10, 10}, {-kFar, 50}, {kFar / 3, kFar}, {190, 20}};
  const POINT triangle[3] = {{20, 20}, {kFar, 75}, {20, 130}};
  struct Case {
    const char* what;
    std::function<HPEN()> pen;
    std::function<void(HDC)> guarded, unguarded;
  };
  const Case cases[] = {
      {"thin segment", [] { return CreatePen(PS_SOLID, 1, RGB(255, 255, 255)); },
       [&](HDC d) { GuardedSegment(d, segment[0], segment[1]); },
       [&](HDC d) {
         MoveToEx(d, segment[0].x, segment[0].y, nullptr);
         LineTo(d, segment[1].x, segment[1].y);
       }},
      {"dashed wide segment", [] { return Dashed(3); },
       [&](HDC d) { GuardedSegment(d, segment[0], segment[1]); },
       [&](HDC d) {
         MoveToEx(d, segment[0].x, segment[0].y, nullptr);
         LineTo(d, segment[1].x, segment[1].y);
       }},
      {"wide polyline through far corners", [] { return Wide(5); },
       [&](HDC d) { GuardedPolyline(d, bent, 4, false); }, [&](HDC d) { Polyline(d, bent, 4); }},
      {"chain through far corners", [] { return CreatePen(PS_SOLID, 1, RGB(255, 0, 255)); },
       [&](HDC d) { GuardedPolyline(d, bent, 4, true); },
       [&](HDC d) {
         MoveToEx(d, bent[0].x, bent[0].y, nullptr);
         for (int i = 1; i < 4; ++i) LineTo(d, bent[i].x, bent[i].y);
       }},
      {"polygon with a far corner", [] { return Wide(3); },
       [&](HDC d) { GuardedPolygon(d, triangle, 3, FigureAs::kPolygon); },
       [&](HDC d) { Polygon(d, triangle, 3); }},
      {"filled path with a far corner", [] { return CreatePen(PS_SOLID, 1, 0); },
       [&](HDC d) {
         BeginPath(d);
         GuardedPolygon(d, triangle, 3, FigureAs::kPolyline);
         CloseFigure(d);
         EndPath(d);
         FillPath(d);
       },
       [&](HDC d) {
         BeginPath(d);
         Polyline(d, triangle, 3);
         CloseFigure(d);
         EndPath(d);
         FillPath(d);
       }},
  };
  UseBrush(CreateSolidBrush(RGB(0, 0, 255)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UsePen(c.pen());
    const std::vector<std::uint32_t> guarded = Draw(c.guarded);
    int painted = 0;
    for (std::uint32_t p : guarded) painted += p != 0;
    EXPECT_GT(painted, 20);
#ifndef _WIN32
    EXPECT_EQ(guarded, Draw(c.unguarded));
#endif
  }
}

TEST_F(GdiGuardDrawing, CirclesFarLargerThanTheSquareKeepTheirEdgeInTheWindow) {
  // A disc and a circle of radius 10^9 whose lowest point is (100, 60):
  // inside the canvas the edge runs along row 60.
  const LONG r = 1000000000;
  const POINT centre{100, 60 - r};
  UseBrush(CreateSolidBrush(RGB(0, 0, 255)));
  UsePen(CreatePen(PS_SOLID, 1, RGB(0, 0, 255)));
  Draw([&](HDC d) { GuardedEllipse(d, centre.x - r, centre.y - r, centre.x + r, centre.y + r); });
  for (int x : {0, 60, 100, 140, 199}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(At(x, 10) & 0xFFFFFF, gditest::Px(0, 0, 255));
    EXPECT_EQ(At(x, 58) & 0xFFFFFF, gditest::Px(0, 0, 255));
    EXPECT_EQ(At(x, 62) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(x, 140) & 0xFFFFFF, 0u);
  }
  // Its outline: the arc along row 60.
  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
  Draw([&](HDC d) { GuardedCircle(d, centre, static_cast<DWORD>(r)); });
  for (int x : {0, 40, 99}) {
    SCOPED_TRACE(x);
    const std::uint32_t row = (At(x, 59) | At(x, 60) | At(x, 61)) & 0xFFFFFF;
    EXPECT_EQ(row, gditest::Px(255, 255, 255));
    EXPECT_EQ(At(x, 50) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(x, 70) & 0xFFFFFF, 0u);
  }
  // A circle inside: drawn whole, and nothing but the circle.
  Draw([&](HDC d) { GuardedCircle(d, POINT{100, 75}, 20); });
  for (POINT p : {POINT{80, 75}, POINT{100, 95}, POINT{100, 55}}) {
    EXPECT_EQ(At(p.x, p.y) & 0xFFFFFF, gditest::Px(255, 255, 255)) << p.x << "," << p.y;
  }
  EXPECT_EQ(At(100, 75) & 0xFFFFFF, 0u);
  EXPECT_EQ(At(120, 20) & 0xFFFFFF, 0u);
  // A circle far away draws nothing inside.
  Draw([&](HDC d) { GuardedEllipse(d, kFar - 50, kFar - 50, kFar + 50, kFar + 50); });
  EXPECT_TRUE(Painted().empty());
}

}  // namespace
}  // namespace vorerar
