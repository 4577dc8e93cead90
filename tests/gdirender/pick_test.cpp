// Picking on the GDI pick buffer: entities drawn in pass 2 in the colour of
// their id + 1, read back from the buffer.
#include <vector>

#include "tests/gdirender/fixture.h"

namespace vorerar::gdirendertest {
namespace {

class GdiPicking : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    MakeRender();
  }
  // A run of `length` pixels of entity `id` from (x, y), to the right or
  // downward.
  struct Run {
    long id;
    int x, y, length;
    bool down = false;
  };
  void PickPass(const std::vector<Run>& runs) {
    render->ClearBackground();
    ASSERT_EQ(render->BeginPass(kPassPick), 1);
    for (const Run& r : runs) {
      POINT end = r.down ? POINT{r.x, r.y + r.length} : POINT{r.x + r.length, r.y};
      Line(*render, {r.x, r.y}, end, IdColor(r.id));
    }
    render->EndPass(0);
  }
  std::vector<LONG> Ids(LONG count, const LONG* ids) const {
    return count > 0 ? std::vector<LONG>(ids, ids + count) : std::vector<LONG>{};
  }
};

TEST_F(GdiPicking, IdsDrawnAsColoursComeBack) {
  render->SetBackgroundColor(0, 255, 255, 255);  // the pick pass draws on black all the same
  PickPass({{0, 10, 10, 30}, {41, 10, 30, 30}, {0x12345, 10, 50, 30}});
  EXPECT_EQ(render->Pick(20, 10), 0);  // id 0 is drawn as (0, 0, 1)
  EXPECT_EQ(render->Pick(20, 30), 41);
  EXPECT_EQ(render->Pick(20, 50), 0x12345);
  EXPECT_EQ(render->Pick(100, 100), -1);
  // The background is back after the pass, and the window untouched.
  EXPECT_EQ(render->background[0], 255);
  EXPECT_EQ(Pixel(20, 30), 0u);
  // Buffer rows are bottom-up: screen row y is row height - 1 - y.
  EXPECT_EQ(render->pickBuffer[static_cast<std::size_t>(kH - 1 - 10) * kW + 20] & 0xFFFFFFu, 1u);
}

TEST_F(GdiPicking, NearestWithinSixPixels) {
  PickPass({{7, 100, 60, 1}});  // one pixel at (100, 60)
  EXPECT_EQ(render->Pick(100, 60), 7);
  EXPECT_EQ(render->Pick(106, 60), 7);
  EXPECT_EQ(render->Pick(100, 54), 7);
  EXPECT_EQ(render->Pick(106, 66), 7);  // the ring is a square
  EXPECT_EQ(render->Pick(107, 60), -1);
  EXPECT_EQ(render->Pick(100, 67), -1);
}

TEST_F(GdiPicking, RingOrderDecidesBetweenEqualDistances) {
  // Around (50, 50) at distance 3: above (top side) beats below, and left
  // to right within a side.
  PickPass({{1, 50, 53, 1}, {2, 51, 47, 1}, {3, 49, 47, 1}});
  EXPECT_EQ(render->Pick(50, 50), 3);
  PickPass({{1, 53, 50, 1}, {2, 47, 50, 1}});  // left side before right side
  EXPECT_EQ(render->Pick(50, 50), 2);
}

TEST_F(GdiPicking, RingsAreClampedIntoTheSurface) {
  PickPass({{5, 0, 3, 1}});
  EXPECT_EQ(render->Pick(2, 0), 5);
  EXPECT_EQ(render->Pick(-1, 0), -1);
  EXPECT_EQ(render->Pick(kW, 0), -1);
}

TEST_F(GdiPicking, PicksNeedsTwoPixelsInARow) {
  PickPass({{1, 40, 40, 1}, {2, 44, 42, 2}, {3, 36, 38, 1, true}, {3, 36, 44, 1}});
  LONG* ids = nullptr;
  LONG n = render->Picks(ids, 40, 40);
  // 1 covers one pixel only; 3 shows up twice, but not in a row.
  EXPECT_EQ(Ids(n, ids), std::vector<LONG>{2});
}

TEST_F(GdiPicking, PicksSortsAndSkipsDuplicates) {
  PickPass({{9, 30, 30, 12}, {4, 30, 33, 12}, {9, 30, 36, 12}});
  LONG* ids = nullptr;
  LONG n = render->Picks(ids, 36, 33);
  EXPECT_EQ(Ids(n, ids), (std::vector<LONG>{4, 9}));
  EXPECT_EQ(ids, render->pickResults.data());
}

TEST_F(GdiPicking, PicksAtTheCornerScansTheSixBySixInside) {
  PickPass({{1, 4, 0, 2}, {2, 6, 3, 3}, {3, 0, 5, 2}});
  LONG* ids = nullptr;
  LONG n = render->Picks(ids, 0, 0);
  EXPECT_EQ(Ids(n, ids), (std::vector<LONG>{1, 3}));
  EXPECT_EQ(render->Picks(ids, -1, 0), -1);
}

TEST_F(GdiPicking, EmptyPicksLeaveThePointerAlone) {
  PickPass({{3, 20, 20, 5}});
  LONG* ids = nullptr;
  ASSERT_EQ(render->Picks(ids, 22, 20), 1);
  LONG* first = ids;
  EXPECT_EQ(render->Picks(ids, 150, 100), 0);
  EXPECT_EQ(ids, first);
  EXPECT_TRUE(render->pickResults.empty());
}

TEST_F(GdiPicking, WindowAndCrossingRectangles) {
  // 1 inside the rectangle (20..29, 20..29), 2 crossing its right edge,
  // 3 crossing it vertically, 4 outside.
  PickPass({{1, 22, 24, 4}, {2, 26, 27, 10}, {3, 24, 15, 20, true}, {4, 60, 60, 5, true}});
  LONG* ids = nullptr;
  LONG n = render->RectPick(ids, 20, 20, 10, 10);
  // A one-pixel line crossing an edge line touches it with one pixel only:
  // that is enough to leave it out.
  EXPECT_EQ(Ids(n, ids), std::vector<LONG>{1});
  // Crossing, leftward from x = 29: every entity with two pixels in a row
  // inside, the horizontal runs along a row, the vertical one down its column.
  n = render->RectPick(ids, 29, 20, -10, 10);
  EXPECT_EQ(Ids(n, ids), (std::vector<LONG>{1, 2, 3}));
  n = render->RectPick(ids, 100, 0, -100, 100);
  EXPECT_EQ(Ids(n, ids), (std::vector<LONG>{1, 2, 3, 4}));
}

TEST_F(GdiPicking, RectanglesFarOutsideReadNothingOutside) {
  PickPass({{1, 10, 10, 5}, {1, 10, 11, 5}});
  LONG* ids = nullptr;
  LONG n = render->RectPick(ids, -2000000000, -2000000000, 2100000000, 2100000000);
  EXPECT_EQ(Ids(n, ids), std::vector<LONG>{1});
  n = render->RectPick(ids, 2000000000, -5, -2100000000, 100);
  EXPECT_EQ(Ids(n, ids), std::vector<LONG>{1});
}

TEST_F(GdiPicking, NoPickImageYet) {
  LONG* ids = nullptr;
  EXPECT_EQ(render->Pick(10, 10), -1);
  EXPECT_EQ(render->Picks(ids, 10, 10), 0);
  EXPECT_EQ(render->RectPick(ids, 0, 0, 50, 50), 0);
  EXPECT_EQ(ids, nullptr);
}

TEST_F(GdiPicking, ScreenPassesDoNotChangeTheIds) {
  PickPass({{6, 10, 10, 10}});
  Pass(kPassSceneUnsaved, [&](zimShowRender& r) { Line(r, {10, 40}, {30, 40}, {255, 0, 0}); });
  EXPECT_EQ(render->Pick(15, 10), 6);
  EXPECT_EQ(render->Pick(15, 40), -1);
}

}  // namespace
}  // namespace vorerar::gdirendertest
