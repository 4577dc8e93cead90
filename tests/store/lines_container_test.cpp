// The line container through its own operations and a recording renderer:
// pens and polylines, the Direct3D and screen paths, picking, pen metrics,
// and ranges that must never leave a buffer.
#include <gtest/gtest.h>

#include <memory>

#include "controller/settings.h"
#include "store/line.h"
#include "store/mempool.h"
#include "tests/common/lines_recorder.h"

namespace vorerar {
namespace {

using testing::Drawn;
using testing::RecordingRender;

// Each test gets a new container with no pool selected. The container is held by pointer so that
// TearDown can end its life at a chosen moment, before the pools go.
class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SelectPool(nullptr);
    lines = std::make_unique<zimShowLineBufferContainer>();
  }
  void TearDown() override {
    // The container must die first, so that releasing the pools cannot take away memory its
    // destructor still touches.
    lines.reset();
    ReleaseAllPools();
  }

  // Returns the new pen's index and leaves that pen current, so a following AppendPolylines adds
  // to it. The width 100 is in hundredths and gives 1.0. Red is the one colour part that varies,
  // which lets a test tell from a recorded draw which pen made it.
  ULONG Pen(std::vector<float> dashes = {}, USHORT r = 10, USHORT viewFilter = 0) {
    USHORT rgb[3] = {r, 20, 30};
    return lines->CreatePen(dashes.empty() ? nullptr : dashes.data(),
                            static_cast<int>(dashes.size()), 1.0f, 100, rgb, viewFilter);
  }
  // Takes three doubles per vertex, so the count is size / 3 and a trailing incomplete triple
  // would be dropped. The result is an index into the polylines, not the id, and is what
  // AppendPolylines expects.
  ULONG Line(LONG id, std::vector<double> pts, USHORT type = 0) {
    return lines->CreatePolylines(id, pts.data(), static_cast<int>(pts.size() / 3), type);
  }
  void Attach(RecordingRender& r) { lines->SetRender(&r); }

  std::unique_ptr<zimShowLineBufferContainer> lines;
};

TEST_F(LineTest, CreatePenSetsItsFields) {
  float dashes[] = {2, -1};
  USHORT rgb[] = {255, 0, 0};
  EXPECT_EQ(lines->CreatePen(dashes, 2, 1.0f, 25, rgb, 0), 0u);
  const zimShowPen& p = lines->pens[0];
  EXPECT_FLOAT_EQ(p.width, 0.25f);
  // The pattern length adds absolute values, since a negative entry is a gap: {2, -1} gives 2 + 1
  // = 3.
  EXPECT_FLOAT_EQ(p.dashLength, 3.0f);
  EXPECT_FLOAT_EQ(p.material.Ambient.r, 1.0f);
  EXPECT_FLOAT_EQ(p.material.Ambient.g, 0.0f);
  EXPECT_EQ(p.visible, 1);
  EXPECT_EQ(lines->currentPen, 0u);
  EXPECT_EQ(Pen(), 1u);
  EXPECT_EQ(lines->currentPen, 1u);
  // Modify keeps visibility and the current pen; a count without lengths
  // leaves no dashes, and the length stays.
  lines->ShowDir(0, 0);
  lines->ModifyPen(0, nullptr, 0, 2.0f, -300, rgb, 1);
  EXPECT_EQ(lines->pens[0].visible, 0);
  EXPECT_EQ(lines->pens[0].dashCount, 0);
  EXPECT_TRUE(lines->pens[0].dashes.empty());
  EXPECT_FLOAT_EQ(lines->pens[0].dashLength, 3.0f);
  EXPECT_FLOAT_EQ(lines->pens[0].width, -3.0f);
  EXPECT_EQ(lines->currentPen, 1u);
  // With two pens, index 9 must neither write past the vector nor make it grow.
  lines->ModifyPen(9, dashes, 2, 1.0f, 1, rgb, 0);  // no such pen
  EXPECT_EQ(lines->pens.size(), 2u);
}

// The polylines share one vertex array, and a polyline covers the half-open range from startVertex
// to endVertex: the first three points give 0 to 3, the next two 3 to 5.
TEST_F(LineTest, CreatePolylinesAndReidentify) {
  EXPECT_EQ(Line(7, {0, 0, 0, 1, 0, 0, 2, 0, 0}), 0u);
  EXPECT_EQ(Line(8, {0, 0, 0, 1, 1, 1}), 1u);
  const zimShowPolylineData& a = lines->polylines.data[0];
  EXPECT_EQ(a.startVertex, 0u);
  EXPECT_EQ(a.endVertex, 3u);
  // The pick colour is id + 1 spread over red, green and blue with blue lowest, so id 7 gives (0,
  // 0, 8) and id 0 still differs from black.
  EXPECT_EQ(a.pickColor.r, 0);
  EXPECT_EQ(a.pickColor.g, 0);
  EXPECT_EQ(a.pickColor.b, 8);
  EXPECT_EQ(lines->polylines.data[1].startVertex, 3u);
  EXPECT_EQ(lines->polylines.data[1].endVertex, 5u);
  // Without points the third argument is not a count but the index of an existing polyline, which
  // gets the new id. The same index comes back as the result.
  EXPECT_EQ(lines->CreatePolylines(9, nullptr, 1, 0), 1u);
  EXPECT_EQ(lines->polylines.data[1].id, 9);
  EXPECT_EQ(lines->CreatePolylines(9, nullptr, 5, 0), 5u);  // no such polyline: nothing changes
  // A negative count adds no vertex and gives an empty polyline.
  double pts[] = {1, 2, 3};
  ULONG empty = lines->CreatePolylines(3, pts, -4, 0);
  EXPECT_EQ(empty, 2u);
  EXPECT_EQ(lines->vertices.count, 5u);
  EXPECT_EQ(lines->polylines.data[2].startVertex, lines->polylines.data[2].endVertex);
  void* out = nullptr;
  EXPECT_EQ(lines->GetVertexsofLine(2, out), 0u);
  EXPECT_EQ(lines->GetVertexsofLine(1, out), 2u);
  EXPECT_EQ(out, &lines->vertices.data[3]);
  EXPECT_EQ(lines->GetPolylineType(40), 0);
}

// The matrix multiplies row vectors and keeps its translation in elements 12 to 14, so (1, 2, 3)
// becomes (11, 22, 33) in host order.
TEST_F(LineTest, TransformKeepsTheIdForIdZero) {
  Line(4, {1, 2, 3});
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  lines->TransformPolylineBy(0, 0, m);
  const zimShowVertex3d& v = lines->vertices.data[0];
  EXPECT_FLOAT_EQ(v.x, 11.0f);
  EXPECT_FLOAT_EQ(v.y, 33.0f);  // stored (x, z, y)
  EXPECT_FLOAT_EQ(v.z, 22.0f);
  EXPECT_EQ(lines->polylines.data[0].id, 4);
  lines->TransformPolylineBy(6, 0, m);
  EXPECT_EQ(lines->polylines.data[0].id, 6);
  lines->TransformPolylineBy(6, 3, m);  // no such polyline
  lines->TransformPolylineBy(6, 0, nullptr);
  // Two of the four calls moved the vertex: 1 + 10 + 10 = 21. The missing index and the null
  // matrix must not add another 10.
  EXPECT_FLOAT_EQ(lines->vertices.data[0].x, 21.0f);
}

// The second argument of ShowDir is a code: 0 hides the pen, 2 bars it from picking and -2 allows
// picking again. The codes 2 and -2 leave visible as it was.
TEST_F(LineTest, DirFlagsAndOutOfRangeDirs) {
  Pen();
  lines->ShowDir(0, 2);
  EXPECT_EQ(lines->pens[0].noPick, 1);
  lines->ShowDir(0, -2);
  EXPECT_EQ(lines->pens[0].noPick, 0);
  EXPECT_EQ(lines->pens[0].visible, 1);
  // One pen exists, so -1 and 5 try both ends of the index range; hiding must not hit pen 0 by
  // mistake.
  lines->ShowDir(-1, 0);
  lines->ShowDir(5, 0);
  lines->ScreenCoordDir(-3, 1);
  lines->ClearDir(7);
  EXPECT_EQ(lines->pens[0].visible, 1);
  EXPECT_EQ(lines->pens[0].screenCoord, 0);
  EXPECT_EQ(lines->DirEmpty(), 0);
  lines->ClearDirs();
  EXPECT_EQ(lines->DirEmpty(), 1);
  lines->AppendPolylines(0);  // no current pen: nothing to add to
  EXPECT_TRUE(lines->pens.empty());
}

// SetupRenderData lays out the line buffer in pen order: 4 vertices for pen 0, 4 for pen 1 and 2
// for pen 2. Render then draws these ranges in another order, with pen 0 at the end.
TEST_F(LineTest, Direct3DDrawsPensByRangeAndPenZeroLast) {
  RecordingRender r(true);
  Attach(r);
  Pen({}, 100);   // pen 0
  Pen({}, 1);     // pen 1
  Pen({}, 2, 2);  // pen 2: only in view modes above 1
  lines->AppendPen(1);
  lines->AppendPolylines(Line(0, {0, 0, 0, 5, 0, 0, 5, 5, 0}));
  lines->AppendPen(2);
  lines->AppendPolylines(Line(1, {0, 0, 0, 1, 1, 1}));  // 2 vertices
  lines->AppendPen(0);
  lines->AppendPolylines(0);
  ASSERT_EQ(lines->SetupRenderData(), 1);
  lines->ShowDir(0, 0);  // pen 0 is drawn even when hidden
  EXPECT_EQ(lines->statisticCount, 2);
  // Pen 2 has view filter 2, which view mode 0 does not reach, so two draws remain.
  r.viewMode = 0;
  lines->Render();
  auto draws = r.Of("lines");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].color.r, 1);
  // Uploaded in pen order: pen 0's copy first, then pen 1's; 3 vertices
  // become 2 line-list pairs.
  EXPECT_EQ(draws[0].start, 4);
  EXPECT_EQ(draws[0].count, 4);
  EXPECT_EQ(draws[1].color.r, 100);  // pen 0, last, with pattern scale 3
  EXPECT_FLOAT_EQ(draws[1].patternScale, 3.0f);
  EXPECT_EQ(draws[1].start, 0);
  EXPECT_EQ(draws[1].count, 4);
  r.drawn.clear();
  r.viewMode = 2;
  // No new SetupRenderData comes before this Render: the view mode is read while drawing, and pen
  // 2's range was in the buffer already.
  lines->Render();
  auto all = r.Of("lines");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].color.r, 2);
  EXPECT_FALSE(r.overflow);
  EXPECT_EQ(r.begins, r.ends);
}

TEST_F(LineTest, Direct3DPickColoursAndSkippedPens) {
  RecordingRender r(true);
  Attach(r);
  Pen();  // pen 0
  Pen();  // pen 1
  lines->AppendPolylines(Line(0, {0, 0, 0, 1, 0, 0}));
  lines->AppendPolylines(Line(255, {0, 0, 0, 2, 0, 0}));
  ULONG hl = Line(3, {0, 0, 0, 3, 0, 0});
  lines->AppendPolylines(hl);
  lines->ShowPolylines(hl, -1);  // highlighted, not in pen 0: no range
  Pen();                         // pen 2: no pick
  lines->AppendPolylines(Line(4, {0, 0, 0, 4, 0, 0}));
  lines->ShowDir(2, 2);
  Pen();  // pen 3: screen coordinates
  lines->AppendPolylines(Line(5, {0, 0, 0, 5, 0, 0}));
  lines->ScreenCoordDir(3, 1);
  lines->SetupRenderData();
  lines->RenderPick();
  auto picks = r.Of("lines");
  ASSERT_EQ(picks.size(), 2u);
  // Id 0 gives 1, and id 255 gives 256, which carries into green as (0, 1, 0).
  EXPECT_EQ(picks[0].color.r, 0);
  EXPECT_EQ(picks[0].color.g, 0);
  EXPECT_EQ(picks[0].color.b, 1);
  EXPECT_EQ(picks[1].color.r, 0);
  EXPECT_EQ(picks[1].color.g, 1);
  EXPECT_EQ(picks[1].color.b, 0);
  // Hidden pens are not picked either.
  r.drawn.clear();
  // The pen is hidden after SetupRenderData, so RenderPick has to look at the flag itself and not
  // at the ranges alone.
  lines->ShowDir(1, 0);
  lines->RenderPick();
  EXPECT_TRUE(r.Of("lines").empty());
}

// Polyline b is a member of pen 1 alone, yet its highlight gives it pen 0's colour and a pattern
// of 3 on, 3 off. On the Direct3D path a highlighted polyline outside pen 0 has no range to draw.
TEST_F(LineTest, ScreenPathHighlightsWithPenZerosColour) {
  RecordingRender r(false);
  Attach(r);
  Pen({}, 200);  // pen 0
  Pen({}, 1);
  ULONG a = Line(1, {0, 0, 0, 10, 5, 0, 20, 5, 0});
  ULONG b = Line(2, {1, 0, 1, 2, 0, 2});
  lines->AppendPolylines(a);
  lines->AppendPolylines(b);
  lines->ShowPolylines(b, -1);
  lines->SetupRenderData();
  lines->Render();
  auto draws = r.Of("polyline");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].color.r, 1);
  EXPECT_EQ(draws[0].count, 3);
  EXPECT_EQ(draws[0].points[1].x, 10);
  EXPECT_EQ(draws[0].points[1].y, 5);
  EXPECT_TRUE(draws[0].dashes.empty());
  EXPECT_EQ(draws[1].color.r, 200);
  EXPECT_EQ(draws[1].dashes, (std::vector<unsigned>{3, 3}));
  EXPECT_EQ(draws[1].patterned, 1);
  EXPECT_EQ(draws[1].count, 2);
  // Picking on the screen path: every shown member in its pick colour.
  r.drawn.clear();
  lines->RenderPick();
  auto picks = r.Of("polyline");
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0].color.b, 2);
  EXPECT_EQ(picks[1].color.b, 3);
}

// The pattern lies symmetrically on the line, with a shortened dash at both ends: 1.5 + 1 + 2 + 1
// + 2 + 1 + 1.5 = 10. A dash is recorded as a polyline of its own with two points.
TEST_F(LineTest, ScreenPathDrawsDashedPensAsPairs) {
  RecordingRender r(false);
  Attach(r);
  Pen();
  Pen({2, -1});
  lines->AppendPolylines(Line(1, {0, 0, 0, 10, 0, 0}));
  lines->SetupRenderData();
  lines->Render();
  auto draws = r.Of("polyline");
  ASSERT_EQ(draws.size(), 4u);  // 0-1.5, 2.5-4.5, 5.5-7.5, 8.5-10
  // The dash from 2.5 to 4.5 comes out at the whole pixels 2 and 4.
  EXPECT_EQ(draws[1].points[0].x, 2);
  EXPECT_EQ(draws[1].points[1].x, 4);
  EXPECT_EQ(draws[3].points[1].x, 10);
}

TEST_F(LineTest, PenScreenMetrics) {
  zimShowPen pen;
  struct Case {
    float width;
    double scale;
    int showLineWidth;
    SHORT lineWidthScale;
    LONG expected;
  };
  // A negative width grows with the scale, so -2 at 3.0 gives 6 pixels. The result never falls
  // below 1 in these cases, and for the last three it also depends on the line width settings.
  const Case cases[] = {
      {-2.0f, 3.0, 0, 1, 6}, {250.0f, 1.0, 0, 1, 2}, {0.5f, 1.0, 0, 1, 1},
      {0.5f, 1.0, 1, 1, 1},  {0.5f, 1.0, 1, 20, 18}, {3.0f, 1.0, 1, 100, 30},
  };
  // The settings are shared by the whole program, so they are put back after the loop. EXPECT goes
  // on after a failure, which makes sure the restoring line is reached.
  zimShowSettings saved = Settings();
  for (const Case& c : cases) {
    Settings().showLineWidth = c.showLineWidth;
    Settings().lineWidthScale = c.lineWidthScale;
    pen.width = c.width;
    zimShowLineBufferContainer::ComputeScreenMetrics(pen, c.scale);
    EXPECT_EQ(pen.screenWidth, c.expected) << c.width << " at " << c.scale;
  }
  Settings() = saved;
  // A pattern that fits whole pixels is kept; one that does not is
  // repeated and padded on its gaps.
  pen.dashes = {4, -2};
  pen.dashCount = 2;
  pen.dashLength = 6;
  pen.dashScale = 1.0f;
  zimShowLineBufferContainer::ComputeScreenMetrics(pen, 1.0);
  EXPECT_EQ(pen.screenDashCount, 2);
  EXPECT_EQ(pen.screenDashes[0], 4);
  EXPECT_EQ(pen.screenDashes[1], 2);
  zimShowLineBufferContainer::ComputeScreenMetrics(pen, 1.25);  // 5, -2.5: E 7.5, T 7
  ASSERT_EQ(pen.screenDashCount, 4);                            // k = 2 gives a whole pixel
  // Two repeats of 7.5 make 15 pixels, but the truncated entries 5, 2, 5, 2 add up to 14. The
  // missing pixel goes to the first gap, which gives 5, 3, 5, 2.
  EXPECT_EQ(pen.screenDashes[0], 5);
  EXPECT_EQ(pen.screenDashes[1], 3);
  EXPECT_EQ(pen.screenDashes[2], 5);
  EXPECT_EQ(pen.screenDashes[3], 2);
  // The slot after the last entry holds 14, the sum before padding, and not the 15 of the padded
  // entries.
  EXPECT_EQ(pen.screenDashes[4], 14);
  pen.dashes = {4, 2};  // no gap: solid
  zimShowLineBufferContainer::ComputeScreenMetrics(pen, 1.0);
  EXPECT_EQ(pen.screenDashCount, 0);
}

TEST_F(LineTest, RepeatedMembersAndForeignRangesStayInsideBuffers) {
  RecordingRender r(true);
  Attach(r);
  Pen();
  Pen();
  // Four vertices make three segments, so one membership takes 6 line-list vertices and the 5 + 3
  // memberships take 48. The buffer must therefore be sized by memberships and not by the few
  // vertices stored.
  ULONG a = Line(1, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0});
  for (int i = 0; i < 5; ++i) lines->AppendPolylines(a);  // five times the same
  lines->AppendPolylines(99);                             // names nothing
  Pen();
  for (int i = 0; i < 3; ++i) lines->AppendPolylines(a);
  // A polyline whose range leaves the vertex store, as a file could hold.
  ULONG bad = Line(2, {0, 0, 0, 1, 1, 1});
  // Six vertices are stored, so an end of 1000 points far outside. The polyline is left out whole
  // and adds nothing to the 48.
  lines->polylines.data[bad].endVertex = 1000;
  lines->AppendPolylines(bad);
  ASSERT_EQ(lines->SetupRenderData(), 1);
  EXPECT_FALSE(r.overflow);
  EXPECT_EQ(lines->lineVertexTotal, 8 * 6);
  lines->Render();
  lines->RenderPick();
  for (const Drawn& d : r.Of("lines")) {
    EXPECT_LE(d.start + d.count, lines->lineVertexTotal);
  }
  // A failing lock leaves nothing to draw.
  r.refuseLineLock = true;
  r.drawn.clear();
  // A failed setup has to drop the ranges of the earlier successful one, or both render calls
  // would still draw them.
  lines->SetupRenderData();
  lines->Render();
  lines->RenderPick();
  EXPECT_TRUE(r.Of("lines").empty());
}

TEST_F(LineTest, NothingWithoutRendererOrWhenBeginDrawFails) {
  Pen();
  lines->AppendPolylines(Line(1, {0, 0, 0, 1, 0, 0}));
  EXPECT_LT(lines->SetupRenderData(), 0);
  lines->Render();
  lines->RenderPick();
  EXPECT_EQ(lines->UpdateScreenCoord(1), 1);
  RecordingRender r(true);
  Attach(r);
  // An end call belongs to a begin that succeeded, so after a failed begin the count of ends stays
  // 0.
  r.failBeginDraw = true;
  lines->SetupRenderData();
  lines->Render();
  EXPECT_TRUE(r.drawn.empty());
  EXPECT_EQ(r.ends, 0);
}

TEST_F(LineTest, ClearBufofDataKeepsPensAndEmptiesTheContainer) {
  Pen({2, -1});
  lines->AppendPolylines(Line(1, {0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(lines->IsEmpty(), 0);
  lines->ClearBufofData();
  EXPECT_EQ(lines->IsEmpty(), 1);
  // The member index outlives the polyline it named; emptying the list takes ClearDir.
  EXPECT_EQ(lines->pens[0].members.size(), 1u);
  EXPECT_EQ(lines->pens[0].dashCount, 2);
  lines->ClearDir(0);
  EXPECT_TRUE(lines->pens[0].members.empty());
}

// With culling on, SetupRenderData decides per polyline whether it is on screen and clips the
// visible one: x runs from -100 to 900 and is cut to 0 and 800, while y stays 300.
TEST_F(LineTest, ScreenCullingAndClipping) {
  RecordingRender r(false);
  r.culls = 1;
  Attach(r);
  Pen();
  Pen();
  ULONG off = Line(1, {2000, 2000, 0, 3000, 2500, 0});
  ULONG cross = Line(2, {-100, 300, 0, 900, 300, 0});
  lines->AppendPolylines(off);
  lines->AppendPolylines(cross);
  lines->SetupRenderData();
  EXPECT_EQ(lines->polylines.data[off].onScreen, 0);
  EXPECT_EQ(lines->polylines.data[cross].onScreen, 1);
  // Screen points have the same indices as the stored vertices, so startVertex finds the
  // polyline's first point in both arrays.
  const CUSTOMVERTEX2L* s = &lines->screenPoints.data[lines->polylines.data[cross].startVertex];
  EXPECT_EQ(s[0].x, 0);
  EXPECT_EQ(s[1].x, 800);
  EXPECT_EQ(s[0].y, 300);
  lines->Render();
  ASSERT_EQ(r.Of("polyline").size(), 1u);
}

}  // namespace
}  // namespace vorerar
