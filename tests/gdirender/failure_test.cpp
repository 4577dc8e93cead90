// The GDI renderer when things go wrong: a window destroyed under it, no
// device record, unbalanced calls, bad input; and the GDI objects it makes,
// every one of which is deleted.
#include <cmath>
#include <limits>

#include "tests/gdirender/fixture.h"

namespace vorerar::gdirendertest {
namespace {

using GdiFailures = WindowTest;

// One frame as the controller draws it: pick pass, saved frame, paint.
void Frame(zimShowGDIRender& r) {
  zimShowColor red{255, 0, 0}, green{0, 255, 0};
  // The same scene serves the pick pass and the saved pass. The flag changes only the screen pen's
  // colour, green for picking and red otherwise.
  auto scene = [&](zimShowRender& x, bool pick) {
    x.BeginDraw(kDrawPolylines);
    const float dashes[] = {3, -2};
    x.SetPen(0, 1, dashes, 2, 1, -2, &red);
    x.SetScreenPen(nullptr, 0, 4, pick ? &green : &red, 1);
    POINT pts[3] = {{10, 10}, {50, 10}, {50, 50}};
    x.DrawScreenPolyline(pts, nullptr, 3, 0, 0);
    x.DrawScreenPolyline(pts, nullptr, 2, kPolylineCircle, 0);
    x.EndDraw();
    x.BeginDraw(kDrawPoints);
    x.SetColor(&green);
    x.SetPointSize(4);
    x.DrawScreenPoints(pts, nullptr, 3);
    x.EndDraw();
    x.BeginDraw(kDrawScreenTexts);
    LOGFONTA lf = FontBlock();
    x.SetFont(AsFont(lf), 12, 0, 0);
    // This font replaces the 12 high one within the same kind, so the renderer has to free
    // replaced fonts as well as the last one.
    x.SetFont(AsFont(lf), 14, 0, 0);
    x.SetTextColor(&green);
    x.SetTextColor(&red);
    POINT box[4] = {{20, 20}, {60, 20}, {60, 40}, {20, 40}};
    int flag = 1;
    x.DrawText("Ab", 2, box, 0, 0, box, nullptr);
    x.DrawText("Cd", 2, box, 0, 0, box, &flag);
    x.EndDraw();
  };
  r.ClearBackground();
  // The tests also run this on a destroyed window and without a device record, where a pass can be
  // refused. Drawing and EndPass are then skipped, while the calls between the passes still run.
  if (r.BeginPass(kPassPick) == 1) {
    scene(r, true);
    r.EndPass(0);
  }
  r.ClearBackground();
  if (r.BeginPass(kPassScene) == 1) {
    scene(r, false);
    r.EndPass(0);
  }
  r.RestoreFrame();
  if (r.BeginPass(kPassOverlay) == 1) {
    const float grips[] = {30, 30};
    r.DrawGrips(grips, 1);
    r.DrawOverGrip(30, 30);
    r.EndPass(0);
  }
  if (r.BeginPass(kPassTransient) == 1) r.EndPass(0);
  r.Present();
}

TEST_F(GdiFailures, EveryGdiObjectIsDeleted) {
  // The mark is taken before the renderer exists, so everything it makes counts. SetUp has already
  // made the stock objects, which therefore stay out of the difference.
  std::uintptr_t mark = HandleMark();
  MakeRender(true);
  render->ucsShown = 1;
  Frame(*render);
  int steady = LiveObjectsSince(mark);
  // Its three bitmaps, the pattern bitmap and the text DC's pattern brush.
  EXPECT_EQ(steady, 5);
  // One object left over per frame would raise the count from 5 to 8 here.
  for (int i = 0; i < 3; ++i) Frame(*render);
  EXPECT_EQ(LiveObjectsSince(mark), steady);
  render->ClearBufOfRender(0);
  EXPECT_EQ(LiveObjectsSince(mark), steady)
      << "the bitmaps of the client's size are kept for the next pass";
  render->SetFrameCache(1);
  Frame(*render);
  EXPECT_EQ(LiveObjectsSince(mark), steady);
  // The count must fall to exactly 0. A positive result is a leak; a negative one means something
  // older than the mark was deleted.
  render.reset();
  EXPECT_EQ(LiveObjectsSince(mark), 0);
}

TEST_F(GdiFailures, UnbalancedCallsLeaveNothingBehind) {
  std::uintptr_t mark = HandleMark();
  MakeRender();
  zimShowColor c{9, 9, 9};
  // Pens and fonts outside a pass, a kind and a pass never ended, the
  // bitmaps re-made inside a pass.
  render->SetScreenPen(nullptr, 0, 3, &c, 1);
  LOGFONTA lf = FontBlock();
  render->SetFont(AsFont(lf), 10, 0, 0);
  ASSERT_EQ(render->BeginPass(kPassSceneUnsaved), 1);
  render->BeginDraw(kDrawPolylines);
  render->SetScreenPen(nullptr, 0, 3, &c, 0);
  render->SetFont(AsFont(lf), 10, 0, 0);
  render->SetFrameCache(1);
  // The pass above was never ended, yet a new one must start and return 1 rather than be refused.
  ASSERT_EQ(render->BeginPass(kPassSceneUnsaved), 1);
  render->BeginDraw(kDrawScreenTexts);
  POINT at{1, 1};
  render->DrawText("queued", 6, &at, 0, 0, nullptr, nullptr);
  // The renderer goes away with a pass and a text kind still open, so its destructor has to do the
  // cleanup that EndDraw and EndPass would have done.
  render.reset();
  EXPECT_EQ(LiveObjectsSince(mark), 0);
}

TEST_F(GdiFailures, DestroyedWindow) {
  std::uintptr_t mark = HandleMark();
  MakeRender();
  Pass(kPassPick, [&](zimShowRender& r) { Line(r, {10, 10}, {30, 10}, IdColor(4)); });
  zimHostDestroyWindow(window);
  EXPECT_EQ(render->BeginPass(kPassSceneUnsaved), E_FAIL);
  EXPECT_EQ(render->ClearBackground(), E_FAIL);
  EXPECT_EQ(render->RestoreFrame(), E_FAIL);
  render->SetFrameCache(1);
  render->EndPass(0);
  Frame(*render);
  EXPECT_EQ(render->Present(), 1);
  // The last pick image still answers.
  EXPECT_EQ(render->Pick(15, 10), 4);
  render.reset();
  EXPECT_EQ(LiveObjectsSince(mark), 0);
  window = zimHostCreateWindow(kW, kH);  // for TearDown
}

TEST_F(GdiFailures, NoDeviceRecord) {
  zimShowGDIRender lone(nullptr);
  EXPECT_EQ(lone.BeginPass(kPassScene), E_FAIL);
  EXPECT_EQ(lone.ClearBackground(), E_FAIL);
  lone.SetFrameCache(1);
  lone.PlaceCoordAxis(1, 0, 0, 0);
  EXPECT_EQ(lone.RestoreObjects(), 1);
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  lone.SetUCSAxis(m);
  Frame(lone);
  EXPECT_EQ(lone.Pick(0, 0), -1);
}

TEST_F(GdiFailures, BadInputIsIgnored) {
  MakeRender();
  const float big = std::numeric_limits<float>::max();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Nothing is compared inside this pass. The test is that each call returns without crashing or
  // hanging, and that the calls after it still give sane results.
  Pass(kPassSceneUnsaved, [&](zimShowRender& r) {
    r.BeginDraw(kDrawPolylines);
    r.SetPen(0, 1, nullptr, 5, 1, nan, nullptr);  // no colour
    zimShowColor c{255, 255, 255};
    const float dashes[] = {big, -nan, 0, -1e-30f};
    r.SetPen(0, 1, dashes, 4, big, big, &c);
    r.SetPen(0, 1, dashes, -4, 1, -big, &c);
    r.SetScreenPen(nullptr, 7, -5, &c, 0);
    // Both entries are zero, so the pattern has no length, and code stepping along a line by it
    // would never advance.
    const unsigned zeros[2] = {0, 0};
    r.SetScreenPen(zeros, 2, 1, &c, 1);
    // The first two x values lie 4000000000 apart, which does not fit in a 32-bit LONG, so
    // differences and lengths need a wider type.
    POINT far[3] = {{-2000000000, 5}, {2000000000, 7}, {5, 2000000000}};
    r.DrawScreenPolyline(far, nullptr, 3, 0, 0);
    r.DrawScreenPolyline(far, nullptr, 3, kPolylineClosed, 2000000000);
    r.DrawScreenPolyline(far, nullptr, 3, kPolylineCircle, -2000000000);
    r.DrawScreenPolyline(far, nullptr, 1, kPolylineCircle, 0);
    r.DrawScreenPolyline(nullptr, nullptr, 3, 0, 0);
    r.DrawScreenPolyline(far, nullptr, -1, 0, 0);
    r.DrawLineList(-5, 10);
    r.DrawWires(0, 1 << 30, 1);
    r.EndDraw();
    r.BeginDraw(kDrawPoints);
    r.SetPointSize(nan);
    r.SetPointSize(-3);
    r.SetColor(&c);
    r.DrawScreenPoints(far, nullptr, 3);
    // Half of this size added to a coordinate of 2000000000 gives 2500000000, beyond the largest
    // LONG.
    r.SetPointSize(1e9f);
    r.DrawScreenPoints(far, nullptr, 3);
    r.DrawPointList(-1, 5, 0);
    r.EndDraw();
    r.BeginDraw(kDrawScreenTexts);
    r.SetFont(nullptr, 10, 0, 0);
    LOGFONTA lf = FontBlock();
    std::memset(lf.lfFaceName, 'x', sizeof lf.lfFaceName);  // not terminated
    r.SetFont(AsFont(lf), big, nan, big);
    r.DrawText(nullptr, 5, far, 0, 0, far, nullptr);
    r.DrawText("abc", -1, far, 0, 0, nullptr, nullptr);
    r.DrawText("abc", 1000, nullptr, 0, 0, nullptr, nullptr);
    r.EndDraw();
    const float grips[] = {nan, big};
    r.DrawGrips(grips, 1);
    r.DrawGrips(nullptr, 5);
  });
  LONG* ids = nullptr;
  // A negative width asks for a crossing pick leftward from x. This one is the smallest int, whose
  // negation overflows, so the far edge cannot be found by simply flipping the sign.
  EXPECT_EQ(render->RectPick(ids, 0, 0, -2147483647 - 1, 2147483647), 0);
  unsigned char* none = nullptr;
  EXPECT_GT(render->GetDrawSurfaceData(&none, nullptr), 0);
  EXPECT_EQ(render->LockWires(nullptr, nullptr, -3), 1);
  EXPECT_EQ(render->LockTempPoints(nullptr, 5), 1);
  render->CopyTempPoints(nullptr, nullptr, 5);
}

}  // namespace
}  // namespace vorerar::gdirendertest
