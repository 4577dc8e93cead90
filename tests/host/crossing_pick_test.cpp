// The crossing selection (zimShowRectPick with a negative width) of the GDI
// renderer, through the host's pointers: every polyline with a run of pixels
// inside the rectangle is selected, whatever its direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"

namespace {

constexpr int kW = 200, kH = 150;

struct Line {
  LONG id;
  double x0, y0, x1, y1;  // world coordinates; one world unit is one pixel
};

struct CrossingCase {
  std::string name;
  std::vector<Line> lines;
  // The rectangle in window pixels: columns left..right, rows top..bottom.
  int left, top, right, bottom;
  std::vector<LONG> expected;
};

void PrintTo(const CrossingCase& c, std::ostream* os) { *os << c.name; }

class CrossingPick
    : public vorerar::testing::HostWindowTest<::testing::TestWithParam<CrossingCase>> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(kW, kH));
    ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_GDI) << "GDI is the default";
    USHORT highlight[3] = {255, 255, 0}, red[3] = {255, 0, 0};
    zimShowCreatePen(nullptr, 0, 1.0f, 100, highlight, 0);
    zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  }
};

// Window pixel (x, y) is world (x - kW / 2, kH / 2 - y).
TEST_P(CrossingPick, SelectsEveryLineWithPixelsInside) {
  const CrossingCase& c = GetParam();
  for (const Line& l : c.lines) {
    double p[] = {l.x0, l.y0, 0, l.x1, l.y1, 0};
    zimShowAppendPolylines(zimShowCreatePolylines(l.id, p, 2, 0));
  }
  zimShowPresent();
  LONG* ids = nullptr;
  // Leftward from the right column.
  LONG n = zimShowRectPick(ids, c.right, c.top, -(c.right - c.left + 1), c.bottom - c.top + 1);
  std::vector<LONG> found = n > 0 ? std::vector<LONG>(ids, ids + n) : std::vector<LONG>{};
  EXPECT_EQ(found, c.expected);
  if (c.expected.empty()) {
    EXPECT_EQ(ids, nullptr) << "nothing found leaves the pointer alone";
  }
}

// The lines: horizontal at row 65, vertical at column 130, a diagonal from
// (40, 40) to (70, 70) in window pixels.
const Line kHorizontal{1, -20, 10, 20, 10};
const Line kVertical{2, 30, 40, 30, -40};
const Line kDiagonal{3, -60, 35, -30, 5};

INSTANTIATE_TEST_SUITE_P(
    Gdi, CrossingPick,
    ::testing::Values(CrossingCase{"horizontal", {kHorizontal}, 70, 55, 90, 75, {1}},
                      CrossingCase{"horizontalEnd", {kHorizontal}, 115, 60, 140, 70, {1}},
                      CrossingCase{"vertical", {kVertical}, 120, 50, 140, 70, {2}},
                      CrossingCase{"diagonal", {kDiagonal}, 45, 45, 60, 60, {3}},
                      CrossingCase{"oneRow", {kHorizontal}, 85, 65, 110, 65, {1}},
                      CrossingCase{"twoInOne", {kHorizontal, kVertical}, 100, 50, 140, 70, {1, 2}},
                      CrossingCase{"empty", {kHorizontal, kVertical}, 10, 100, 60, 140, {}}),
    [](const ::testing::TestParamInfo<CrossingCase>& info) { return info.param.name; });

}  // namespace
