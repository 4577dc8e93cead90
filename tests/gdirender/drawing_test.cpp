// The GDI renderer on a headless window: passes and their copies, pens,
// polylines, points, grips, indicators, texts and surfaces, checked on the
// pixels that reach the window.
#include <string>
#include <vector>

#include "tests/common/software_device.h"
#include "tests/gdirender/fixture.h"

namespace vorerar::gdirendertest {
namespace {

using GdiDrawing = WindowTest;

// Nothing clears the window between the rounds of the first loop, so a red pixel leaked by one of
// its passes would also fail the rounds after it. Row 21 in the second loop checks that the line
// stays one pixel thick on its lower side.
TEST_F(GdiDrawing, OnlyWindowPassesReachTheWindow) {
  // Pass 0 makes the saved frame; passes 1 and 5 copy to the window, and
  // pass 4 by the Present that ends the paint (unless pass 5 did).
  for (short pass : {kPassScene, kPassPick, kPassFrameRecord, kPassTrace}) {
    MakeRender();
    Pass(pass, [&](zimShowRender& r) { Line(r, {10, 20}, {60, 20}, {255, 0, 0}); });
    render->Present();
    EXPECT_EQ(Pixel(30, 20), 0u) << "pass " << pass;
  }
  for (short pass : {kPassSceneUnsaved, kPassOverlay, kPassTransient}) {
    // Each of these passes leaves a red line on the window. Without the clearing resize, the line
    // of the round before would satisfy the check even if the current pass copied nothing.
    zimHostResizeWindow(window, kW, kH);  // cleared
    MakeRender();
    Pass(pass, [&](zimShowRender& r) { Line(r, {10, 20}, {60, 20}, {255, 0, 0}); });
    render->Present();
    EXPECT_EQ(Pixel(30, 20), Px(255, 0, 0)) << "pass " << pass;
    EXPECT_EQ(Pixel(30, 21), 0u);
  }
}

// A pen that differs from the background keeps its colour, and one equal to it is replaced so that
// it stays visible. The replacement depends on the colour: black and white swap, while dark red
// (100, 0, 0) on itself becomes the lighter red (220, 20, 20).
TEST_F(GdiDrawing, PolylineAppearsInItsPenColourAfterTheContrastRule) {
  struct Case {
    zimShowColor background, pen;
    std::uint32_t drawn, backgroundPixel;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 200, 0}, Px(0, 200, 0), 0},
      {{0, 0, 0}, {0, 0, 0}, Px(255, 255, 255), 0},                        // black on black: white
      {{255, 255, 255}, {255, 255, 255}, Px(0, 0, 0), Px(255, 255, 255)},  // white on white: black
      {{100, 0, 0}, {100, 0, 0}, Px(220, 20, 20), Px(100, 0, 0)},
  };
  for (const Case& c : cases) {
    MakeRender();
    render->SetBackgroundColor(0, c.background.r, c.background.g, c.background.b);
    Pass(kPassSceneUnsaved, [&](zimShowRender& r) {
      zimShowVertex3d v[2] = {At(20, 40), At(120, 40)};
      POINT pts[2];
      // WorldToScreen gets the address of the first coordinate and a count of 2, so it walks the
      // vertex array as one flat run of numbers. The line is then drawn between the projected
      // points, which makes the pixel checks below depend on the projection too.
      r.WorldToScreen(pts, &v[0].x, 2);
      EXPECT_EQ(pts[0].x, 20);
      EXPECT_EQ(pts[0].y, 40);
      Line(r, pts[0], pts[1], c.pen);
    });
    // x = 70 is the middle of the line from 20 to 120. Row 60 is well clear of it and shows the
    // plain background.
    EXPECT_EQ(Pixel(70, 40), c.drawn);
    EXPECT_EQ(Pixel(70, 60), c.backgroundPixel);
  }
}

// With colorModel 1 the pen's own hue is dropped even where it differs from the background: (0,
// 200, 0) on white comes out black.
TEST_F(GdiDrawing, ColourModelDrawsEveryColourAgainstTheBackground) {
  Settings().colorModel = 1;
  MakeRender();
  render->SetBackgroundColor(0, 255, 255, 255);
  Pass(kPassSceneUnsaved, [&](zimShowRender& r) { Line(r, {10, 10}, {50, 10}, {0, 200, 0}); });
  EXPECT_EQ(Pixel(20, 10), Px(0, 0, 0));
}

// The pen that SetPen or SetScreenPen selected into the back buffer's DC.
struct SelectedPen {
  DWORD style = 0;
  DWORD width = 0;
  // Filled for extended pens; a plain pen leaves it empty.
  std::vector<DWORD> dashes;
  bool extended = false;
};
// GDI keeps two kinds of pen object with different description structs, so the object type has to
// be asked first. The pen must still be selected in the DC, which means calling this after the pen
// is set and before the pass ends.
SelectedPen ReadPen(HDC dc) {
  SelectedPen out;
  HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
  if (GetObjectType(pen) == OBJ_EXTPEN) {
    // An EXTLOGPEN varies in length with its number of dashes. The call with a null buffer returns
    // the size in bytes, and the second call fills a buffer of that size.
    std::vector<unsigned char> buf(GetObjectA(pen, 0, nullptr));
    GetObjectA(pen, static_cast<int>(buf.size()), buf.data());
    auto* e = reinterpret_cast<const EXTLOGPEN*>(buf.data());
    out.extended = true;
    out.style = e->elpPenStyle;
    out.width = e->elpWidth;
    // elpStyleEntry is the start of an array that runs on past the declared struct, with
    // elpNumEntries as its real length. The entries are copied because buf goes away on return.
    out.dashes.assign(e->elpStyleEntry, e->elpStyleEntry + e->elpNumEntries);
  } else {
    LOGPEN lp{};
    GetObjectA(pen, sizeof lp, &lp);
    out.style = lp.lopnStyle;
    // LOGPEN stores its width in a POINT of which GDI uses x alone.
    out.width = static_cast<DWORD>(lp.lopnWidth.x);
  }
  return out;
}

// The sign and size of the width choose the rule: negative is a screen width, 250 is read as
// hundredths (2.5, cut to 2 pixels), and the small positive ones are world widths that follow the
// two line width settings.
TEST_F(GdiDrawing, PenWidthsFromWorldWidths) {
  struct Case {
    float width, viewScale;
    int showLineWidth;
    // The scale is applied before the cut to whole pixels: 0.94 x 20 = 18.8 gives 18, not the 20
    // that raising 0.94 to 1 first would give. Width 3.0 at scale 1 is six times 0.94, about 5.6,
    // and gives 5.
    SHORT lineWidthScale;
    int pixels;
  };
  const Case cases[] = {
      {-2.0f, 3.0f, 0, 1, 8},                          // screen width: -w x view scale + 2
      {250.0f, 1.0f, 0, 1, 2},                         // hundredths
      {0.5f, 1.0f, 0, 1, 1},   {0.5f, 1.0f, 1, 1, 1},  // 0.94 cut to 0, taken as 1
      {0.5f, 1.0f, 1, 20, 18}, {3.0f, 1.0f, 1, 1, 5}, {20.0f, 1.0f, 1, 20, 30},  // at most 30
  };
  MakeRender();
  const zimShowColor red{255, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Settings().showLineWidth = c.showLineWidth;
    Settings().lineWidthScale = c.lineWidthScale;
    ASSERT_EQ(render->BeginPass(kPassSceneUnsaved), 1);
    render->viewScale = c.viewScale;
    render->BeginDraw(kDrawPolylines);
    render->SetPen(0, 1.0f, nullptr, 0, 1.0f, c.width, &red);
    EXPECT_EQ(render->penWidth, c.pixels);
    // Read while the kind is still open, so that the pen SetPen made is the one found in the DC.
    SelectedPen pen = ReadPen(render->backDC);
    if (c.pixels > 1) {
      // A wide pen without dashes takes the single style length 3.
      EXPECT_EQ(pen.style, 0x12207u);
      EXPECT_EQ(pen.width, static_cast<DWORD>(c.pixels));
      EXPECT_EQ(pen.dashes, std::vector<DWORD>{3});
    } else {
      // One pixel takes a plain solid pen instead of an extended one, so ReadPen goes through its
      // LOGPEN branch and finds no dashes.
      EXPECT_FALSE(pen.extended);
      EXPECT_EQ(pen.style, static_cast<DWORD>(PS_SOLID));
    }
    render->EndDraw();
    render->EndPass(0);
  }
}

// The sign of a dash length is dropped, since GDI style entries are plain lengths that alternate
// between dash and gap. Each length is scaled, has 0.5 added, is cut to a whole number and is at
// least 1: -4.0 gives 4 and 2.6 gives 3.1, cut to 3.
TEST_F(GdiDrawing, DashLengthsScaleByViewAndDashScale) {
  MakeRender();
  const zimShowColor red{255, 0, 0};
  ASSERT_EQ(render->BeginPass(kPassSceneUnsaved), 1);
  render->viewScale = 1.0f;
  render->BeginDraw(kDrawPolylines);
  const float dashes[] = {0.2f, -4.0f, 2.6f};
  render->SetPen(0, 1.0f, dashes, 3, 1.0f, 0.0f, &red);
  SelectedPen pen = ReadPen(render->backDC);
  EXPECT_EQ(pen.style, 0x12207u);
  EXPECT_EQ(pen.dashes, (std::vector<DWORD>{1, 4, 3}));  // 0.2 + 0.5 cut is 0, taken as 1
  render->viewScale = 2.0f;
  // View scale 2 times dash scale 1.5 makes a factor of 3: 0.2 becomes 0.6, plus 0.5 is 1.1, cut
  // to 1; 4.0 becomes 12; 2.6 becomes 7.8, plus 0.5 is 8.3, cut to 8.
  render->SetPen(0, 1.0f, dashes, 3, 1.5f, 0.0f, &red);
  EXPECT_EQ(ReadPen(render->backDC).dashes, (std::vector<DWORD>{1, 12, 8}));
  render->EndDraw();
  render->EndPass(0);
}

TEST_F(GdiDrawing, DashedPenDrawsGaps) {
  MakeRender();
  Pass(kPassSceneUnsaved, [&](zimShowRender& r) {
    // At view scale 1 the dash lengths are pixels. From x = 10 the line is on for 10 to 13, off
    // for 14 to 17 and on again for 18 to 21, so the checks at 11, 15 and 19 each fall inside a
    // run, away from its ends.
    r.viewScale = 1.0f;
    r.BeginDraw(kDrawPolylines);
    const float dashes[] = {4.0f, -4.0f};
    zimShowColor green{0, 255, 0};
    r.SetPen(0, 1.0f, dashes, 2, 1.0f, 0.0f, &green);
    POINT pts[2] = {{10, 30}, {60, 30}};
    r.DrawScreenPolyline(pts, nullptr, 2, 0, 0);
    r.EndDraw();
  });
  EXPECT_EQ(Pixel(11, 30), Px(0, 255, 0));
  EXPECT_EQ(Pixel(15, 30), 0u);
  EXPECT_EQ(Pixel(19, 30), Px(0, 255, 0));
}

// A pen 5 pixels wide on row 30 covers rows 28 to 32, two on either side, and the rows just
// outside stay black.
TEST_F(GdiDrawing, ScreenPenWidthAndHighlightPattern) {
  MakeRender();
  Pass(kPassSceneUnsaved, [&](zimShowRender& r) {
    r.BeginDraw(kDrawPolylines);
    zimShowColor blue{0, 0, 255};
    r.SetScreenPen(nullptr, 0, 5, &blue, 0);
    EXPECT_EQ(ReadPen(render->backDC).style, 0x12200u);
    POINT wide[2] = {{10, 30}, {60, 30}};
    r.DrawScreenPolyline(wide, nullptr, 2, 0, 0);
    // Highlighted and wide: the pen paints the 8 x 8 pattern.
    r.SetScreenPen(nullptr, 0, 8, &blue, 1);
    POINT patterned[2] = {{0, 100}, {80, 100}};
    r.DrawScreenPolyline(patterned, nullptr, 2, 0, 0);
    r.EndDraw();
  });
  for (int y = 28; y <= 32; ++y) EXPECT_EQ(Pixel(30, y), Px(0, 0, 255)) << y;
  EXPECT_EQ(Pixel(30, 27), 0u);
  EXPECT_EQ(Pixel(30, 33), 0u);
  // The set bits of the pattern rows carry the colour, the rest are black.
  int set = 0;
  // Only the low byte of each row belongs to the 8 x 8 pattern, hence the mask before the bits are
  // counted.
  for (USHORT row : render->patternRows) set += __builtin_popcount(row & 0xFFu);
  int blue = 0, black = 0;
  // The 8-pixel pen on row 100 covers rows 96 to 103. A block of 8 x 8 pixels holds each cell of
  // the repeating pattern once wherever the pattern starts, so the counts do not depend on its
  // origin. Blue and black together make 64, which leaves no room for a third colour.
  for (int y = 96; y < 104; ++y) {
    for (int x = 16; x < 24; ++x) {
      blue += Pixel(x, y) == Px(0, 0, 255);
      black += Pixel(x, y) == 0;
    }
  }
  EXPECT_EQ(blue, set);
  EXPECT_EQ(black, 64 - set);
}

// The first point is the centre and the second lies on the circle. (100, 70) and (120, 70) give
// radius 20, so the line crosses x = 80 on the left, y = 50 at the top and y = 90 at the bottom.
TEST_F(GdiDrawing, CircleThroughTheSecondPoint) {
  MakeRender();
  Pass(kPassSceneUnsaved, [&](zimShowRender& r) {
    r.BeginDraw(kDrawPolylines);
    zimShowColor white{255, 255, 255};
    r.SetScreenPen(nullptr, 0, 1, &white, 0);
    POINT pts[2] = {{100, 70}, {120, 70}};  // through the rightmost point
    r.DrawScreenPolyline(pts, nullptr, 2, kPolylineCircle, 0);
    r.EndDraw();
  });
  EXPECT_NE(Pixel(80, 70), 0u);
  EXPECT_NE(Pixel(100, 50), 0u);
  EXPECT_NE(Pixel(100, 90), 0u);
  EXPECT_EQ(Pixel(100, 70), 0u);
  EXPECT_EQ(Painted(92, 62, 109, 79), 0);  // the inside stays empty
}

TEST_F(GdiDrawing, WideCircleFromWorldDistanceAndTinyCircleNothing) {
  MakeRender();
  Pass(kPassSceneUnsaved, [&](zimShowRender& r) {
    r.viewScale = 1.0f;
    r.BeginDraw(kDrawPolylines);
    zimShowColor red{255, 0, 0};
    r.SetScreenPen(nullptr, 0, 3, &red, 0);
    // When world points are passed along, their distance times the view scale sets the radius and
    // the screen points just place the centre. The two distances differ on purpose, 20 against 40,
    // so the check at 40 pixels above the centre would catch the wrong one being used.
    zimShowVertex3d world[2] = {{0, 0, 0}, {0, 0, 20}};  // 20 units in the ground plane
    POINT pts[2] = {{60, 60}, {100, 60}};                // 40 pixels: not what sizes it
    r.DrawScreenPolyline(pts, world, 2, kPolylineCircle, 0);
    // 0.2 units at view scale 1 is far below a pixel, and nothing is drawn although the screen
    // points lie one pixel apart.
    zimShowVertex3d tiny[2] = {{0, 0, 0}, {0.2f, 0, 0}};
    POINT at[2] = {{150, 60}, {151, 60}};
    r.DrawScreenPolyline(at, tiny, 2, kPolylineCircle, 0);
    r.EndDraw();
  });
  EXPECT_EQ(Pixel(60, 60 - 21), Px(255, 0, 0));  // radius 20 + 1
  EXPECT_EQ(Pixel(60, 60 - 40), 0u);
  EXPECT_EQ(Pixel(60, 60), 0u);
  EXPECT_EQ(Painted(140, 50, 160, 70), 0);
}

// The larger of the two extents decides the direction. The flat segment runs 50 across and 2 down,
// so its y grows by 3, from row 20 to 23; the steep one runs 1 across and 60 down, so its x grows
// by 3, from 100 to 103. The old places must be empty: the segment is moved, not doubled.
TEST_F(GdiDrawing, OffsetSegmentsMoveAcrossTheirDirection) {
  MakeRender();
  Pass(kPassSceneUnsaved, [&](zimShowRender& r) {
    r.BeginDraw(kDrawPolylines);
    zimShowColor white{255, 255, 255};
    r.SetScreenPen(nullptr, 0, 1, &white, 0);
    POINT flat[2] = {{10, 20}, {60, 22}};  // mostly horizontal: moved down
    r.DrawScreenPolyline(flat, nullptr, 2, 0, 3);
    POINT steep[2] = {{100, 20}, {101, 80}};  // mostly vertical: moved right
    r.DrawScreenPolyline(steep, nullptr, 2, 0, 3);
    r.EndDraw();
  });
  EXPECT_NE(Pixel(10, 23), 0u);
  EXPECT_EQ(Pixel(10, 20), 0u);
  EXPECT_NE(Pixel(103, 20), 0u);
  EXPECT_EQ(Pixel(100, 20), 0u);
}

TEST_F(GdiDrawing, ClosedAndFilledPolylines) {
  MakeRender();
  Pass(kPassSceneUnsaved, [&](zimShowRender& r) {
    r.BeginDraw(kDrawPolylines);
    zimShowColor green{0, 255, 0};
    r.SetScreenPen(nullptr, 0, 1, &green, 0);
    POINT outline[5] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 10}};
    r.DrawScreenPolyline(outline, nullptr, 5, kPolylineClosed, 0);
    // The left side is not given. Filling closes the shape by itself, so the inside is painted
    // although the last point differs from the first.
    POINT open[4] = {{60, 10}, {90, 10}, {90, 40}, {60, 40}};
    r.DrawScreenPolyline(open, nullptr, 4, kPolylineFilled, 0);
    POINT both[5] = {{110, 10}, {140, 10}, {140, 40}, {110, 40}, {110, 10}};
    r.DrawScreenPolyline(both, nullptr, 5, kPolylineFilled | kPolylineClosed, 0);
    r.EndDraw();
  });
  EXPECT_EQ(Pixel(10, 25), Px(0, 255, 0));  // outline only
  EXPECT_EQ(Pixel(25, 25), 0u);
  EXPECT_EQ(Pixel(75, 25), Px(0, 255, 0));  // filled with the pen's brush
  // Filled and closed is filled too, not just outlined.
  EXPECT_EQ(Pixel(125, 25), Px(0, 255, 0));
}

TEST_F(GdiDrawing, ScreenPensTakeTurnsWithinOneKind) {
  // Solid 1-pixel pens between wide, dashed and patterned ones: each figure
  // in its own pen and fill, and nothing of them outlives the pass.
  MakeRender();
  const zimShowColor red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  const unsigned dashes[] = {4, 4};
  auto draw = [&](zimShowRender& r) {
    r.BeginDraw(kDrawPolylines);
    // Three sides of a box, open on the left. Row y + 5 at x = 30 therefore tells filled from
    // unfilled: it is painted in the first case and empty in the second.
    auto figure = [&](int y, int flags) {
      POINT pts[4] = {{10, y}, {60, y}, {60, y + 10}, {10, y + 10}};
      r.DrawScreenPolyline(pts, nullptr, 4, flags, 0);
    };
    r.SetScreenPen(nullptr, 0, 1, &red, 0);
    figure(10, kPolylineFilled);
    r.SetScreenPen(nullptr, 0, 3, &blue, 0);
    figure(30, 0);
    r.SetScreenPen(nullptr, 0, 1, &green, 0);
    figure(50, kPolylineFilled);
    r.SetScreenPen(dashes, 2, 1, &red, 0);
    figure(70, 0);
    r.SetScreenPen(nullptr, 0, 0, &blue, 0);
    figure(90, 0);
    // This patterned pen is replaced before anything is drawn with it. The red figure that follows
    // must show neither its colour nor its width of 8.
    r.SetScreenPen(nullptr, 0, 8, &green, 1);
    r.SetScreenPen(nullptr, 0, 1, &red, 0);
    figure(110, 0);
    r.EndDraw();
  };
  // The first pass makes the renderer's lasting objects (its pattern).
  Pass(kPassSceneUnsaved, draw);
  // The mark is taken after the first pass, so the objects the renderer keeps for its lifetime are
  // not counted. Running the same drawing again must then leave no further GDI object alive.
  const std::uintptr_t mark = HandleMark();
  Pass(kPassSceneUnsaved, draw);
  EXPECT_EQ(LiveObjectsSince(mark), 0);
  EXPECT_EQ(Pixel(30, 15), Px(255, 0, 0));  // filled in its own colour
  EXPECT_EQ(Pixel(30, 31), Px(0, 0, 255));  // 3 pixels wide
  EXPECT_EQ(Pixel(30, 29), Px(0, 0, 255));
  EXPECT_EQ(Pixel(30, 55), Px(0, 255, 0));
  EXPECT_EQ(Pixel(11, 70), Px(255, 0, 0));  // dashed: on, off, on
  EXPECT_EQ(Pixel(15, 70), 0u);
  EXPECT_EQ(Pixel(19, 70), Px(255, 0, 0));
  EXPECT_EQ(Pixel(30, 90), Px(0, 0, 255));  // width 0 is one pixel
  EXPECT_EQ(Pixel(30, 89), 0u);
  EXPECT_EQ(Pixel(30, 91), 0u);
  EXPECT_EQ(Pixel(30, 95), 0u);  // open and unfilled
  EXPECT_EQ(Pixel(30, 110), Px(255, 0, 0));
  EXPECT_EQ(Pixel(30, 109), 0u);
}

TEST_F(GdiDrawing, PointSquaresFromScreenAndStoredPoints) {
  MakeRender();
  Pass(kPassSceneUnsaved, [&](zimShowRender& r) {
    void* out = nullptr;
    ASSERT_EQ(r.LockPoints(&out, 2), 1);
    ASSERT_NE(out, nullptr);
    zimShowVertex3d stored[2] = {At(50, 50), At(150, 100)};
    r.CopyPoints(out, stored, 2);
    // The stored points are copied between lock and unlock, before the kind begins; DrawPointList
    // later names them by index.
    r.UnlockPoints();
    ASSERT_EQ(r.BeginDraw(kDrawPoints), 1);
    zimShowColor yellow{255, 255, 0};
    r.SetColor(&yellow);
    EXPECT_EQ(r.SetPointSize(5.0f), 1);  // corner at the point minus 3
    r.DrawPointList(0, 2, 0);
    POINT screen[1] = {{20, 120}};
    r.DrawScreenPoints(screen, nullptr, 1);
    // Screen coordinates stored as vertices: x, and y from the bottom.
    zimShowVertex3d raw[1] = {{100.0f, 0.0f, static_cast<float>(kH - 20)}};
    r.CopyPoints(out, raw, 1);
    // The third stored vertex has index 2, and the last argument 1 takes it as screen coordinates
    // instead of projecting it. Its third component kH - 20 counts from the bottom, so the square
    // lands on row kH - (kH - 20) = 20.
    r.DrawPointList(2, 1, 1);
    r.DrawPointList(5, 3, 0);  // beyond what is stored: nothing
    r.EndDraw();
  });
  // Size 5 covers offsets -3 to +1 from the point: the square at (50, 50) spans 47 to 51 in both
  // directions, and columns 46 and 52 stay black.
  for (POINT p : {POINT{50, 50}, POINT{150, 100}, POINT{20, 120}, POINT{100, 20}}) {
    EXPECT_EQ(Pixel(p.x - 3, p.y - 3), Px(255, 255, 0)) << p.x;
    EXPECT_EQ(Pixel(p.x + 1, p.y + 1), Px(255, 255, 0)) << p.x;
    EXPECT_EQ(Pixel(p.x + 2, p.y), 0u) << p.x;
    EXPECT_EQ(Pixel(p.x - 4, p.y), 0u) << p.x;
  }
}

// With the display off, the size is taken in pixels and the view scale of 2 has no effect. With it
// on, 3 x 2 x 4 = 24. The half is rounded up for odd sizes, 3 giving 2, while 24 gives 12.
TEST_F(GdiDrawing, PointSizeFollowsThePointSizeDisplay) {
  MakeRender();
  render->viewScale = 2.0f;
  render->SetPointSize(3.0f);
  EXPECT_EQ(render->pointSquare.right, 3);
  EXPECT_EQ(render->pointHalfX, 2);
  Settings().showPointSize = 1;
  Settings().pointSizeScale = 4;
  render->SetPointSize(3.0f);
  EXPECT_EQ(render->pointSquare.right, 24);
  EXPECT_EQ(render->pointHalfY, 12);
}

TEST_F(GdiDrawing, WiresFromTheirLockedVertices) {
  MakeRender();
  // A recognisable value that is never dereferenced: finding it unchanged shows that LockWires
  // does not write the index pointer.
  void* index = reinterpret_cast<void*>(0x1);  // left as it is
  void* vertices = nullptr;
  ASSERT_EQ(render->LockWires(&index, &vertices, 4), 1);
  EXPECT_EQ(index, reinterpret_cast<void*>(0x1));
  ASSERT_NE(vertices, nullptr);
  auto* v = static_cast<zimShowVertex3d*>(vertices);
  v[0] = At(10, 10);
  v[1] = At(60, 10);
  v[2] = At(10, 80);
  v[3] = At(10, 140);
  render->UnlockWires();
  Pass(kPassSceneUnsaved, [&](zimShowRender& r) {
    r.BeginDraw(kDrawWires);
    zimShowColor red{255, 0, 0};
    r.SetColor(&red);
    // Vertices are taken in pairs: 0 and 1 make the wire on row 10, 2 and 3 the one in column 10
    // from row 80 to 140.
    r.DrawWires(0, 4, 0);
    r.DrawWires(3, 100, 0);  // a count beyond the buffer is cut
    r.EndDraw();
  });
  EXPECT_EQ(Pixel(30, 10), Px(255, 0, 0));
  EXPECT_EQ(Pixel(10, 100), Px(255, 0, 0));
  EXPECT_EQ(Pixel(10, 40), 0u);  // no segment from vertex 1 to 2
}

TEST_F(GdiDrawing, Grips) {
  MakeRender();
  Pass(kPassSceneUnsaved, [&](zimShowRender& r) {
    // The floats are x, y pairs and the count is in grips, not floats. Fractions are cut, so
    // (20.7, 20.2) becomes (20, 20), and the square runs from 15 to 24, ten pixels with 25 already
    // outside.
    const float grips[] = {20.7f, 20.2f, 60.0f, 20.0f};
    r.DrawGrips(grips, 2);
    r.DrawSelectGrip(100.0f, 20.0f);
    r.DrawOverGrip(140.0f, 20.0f);
  });
  EXPECT_EQ(Pixel(15, 15), Px(0, 0, 255));
  EXPECT_EQ(Pixel(24, 24), Px(0, 0, 255));
  EXPECT_EQ(Pixel(25, 25), 0u);
  EXPECT_EQ(Pixel(55, 15), Px(0, 0, 255));
  EXPECT_EQ(Pixel(95, 15), Px(255, 0, 0));
  // The hover grip is larger than the filled ones: its outline runs from 134 to 145 around x =
  // 140, twelve pixels, and from 14 to 25 around y = 20.
  EXPECT_EQ(Pixel(134, 14), Px(255, 255, 255));  // outline
  EXPECT_EQ(Pixel(145, 25), Px(255, 255, 255));
  EXPECT_EQ(Pixel(140, 20), 0u);  // not filled
}

// Colour parts from 0 to 1 are scaled to 255: 0.8 gives 204. A grey on a light background is
// inverted to 255 - 204 = 51. One dark channel, such as the 90 in the last case, is enough for the
// background not to count as light.
TEST_F(GdiDrawing, IndicatorColoursInvertGreyOnLightBackgrounds) {
  struct Case {
    float second[3];
    USHORT background[3];
    std::uint32_t shaft;
  };
  const Case cases[] = {
      {{0.8f, 0.8f, 0.8f}, {0, 0, 0}, Px(204, 204, 204)},
      {{0.8f, 0.8f, 0.8f}, {255, 255, 255}, Px(51, 51, 51)},    // light grey drawn dark
      {{1.0f, 0.0f, 0.0f}, {255, 255, 255}, Px(255, 0, 0)},     // not grey: as it is
      {{0.8f, 0.8f, 0.8f}, {255, 90, 255}, Px(204, 204, 204)},  // not light everywhere
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) Settings().axisColors0[1][i] = c.second[i];
    // Clears the shaft of the case before, which would otherwise still be on the window.
    zimHostResizeWindow(window, kW, kH);
    MakeRender(true);
    render->SetFrameCache(0);  // the indicator is drawn at the start of the pass
    render->SetBackgroundColor(0, c.background[0], c.background[1], c.background[2]);
    Pass(kPassSceneUnsaved, [](zimShowRender&) {});
    // The indicator sits at the view centre: the X shaft runs right along
    // its row, from -7 to 70 pixels.
    EXPECT_EQ(Pixel(kW / 2 + 30, kH / 2), c.shaft);
    // 20 pixels left of the centre is beyond the shaft's short end at -7, so the plain background
    // must show there.
    EXPECT_EQ(Pixel(kW / 2 - 20, kH / 2), Px(c.background[0], c.background[1], c.background[2]));
  }
}

// The label rectangles are read after a pass because drawing the texts is what measures them. The
// bounds are loose, as the exact size depends on the font.
TEST_F(GdiDrawing, IndicatorLabelsTakeTheirTextSize) {
  MakeRender(true);
  render->SetFrameCache(0);
  Pass(kPassSceneUnsaved, [](zimShowRender&) {});
  const RECT* labels = render->GetAxisLabelRects();
  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(labels[i].right - labels[i].left, 3) << i;
    EXPECT_GT(labels[i].bottom - labels[i].top, 8) << i;
  }
  // X to the right of the shaft's end (T + 5 = 95 pixels), Y above.
  EXPECT_EQ(labels[0].left, kW / 2 + 95);
  EXPECT_LT(labels[1].top, kH / 2 - 90);
  EXPECT_GT(Painted(labels[2].left, labels[2].top, labels[2].right, labels[2].bottom), 0);
  // Placing again keeps the measured size.
  LONG w = labels[0].right - labels[0].left;
  Place();
  EXPECT_EQ(labels[0].right - labels[0].left, w);
}

TEST_F(GdiDrawing, UcsIndicatorFollowsItsMatrix) {
  MakeRender();
  render->ucsShown = 1;
  // Host matrix moving the UCS by (-60, -40) host units (x, y).
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -60, -40, 0, 1};
  render->SetUCSAxis(m);
  Pass(kPassSceneUnsaved, [](zimShowRender&) {});
  // Its X arrow runs along row centre + 40 from column centre - 60 on.
  EXPECT_EQ(Pixel(kW / 2 - 60 + 10, kH / 2 + 40 - 4), Px(255, 255, 255));
  // The quarter above and to the right of the view centre must be empty, which shows that the
  // indicator moved instead of also being drawn at its usual place.
  EXPECT_EQ(Painted(kW / 2 + 5, 0, kW, kH / 2 - 5), 0);
}

// The renderer projects the indicator points through the device when the record has one and
// computes them itself otherwise. Both ways must agree to within one pixel, the room left for
// rounding.
TEST_F(GdiDrawing, IndicatorsProjectAlikeWithAndWithoutADevice) {
  ASSERT_EQ(vorerar::testing::CreateSoftwareDevice(window, kW, kH, &record.direct3D, &record.device,
                                                   {.depth = false}),
            D3D_OK);
  BuildView(record);
  MakeRender();
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -60, -40, 0, 1};
  render->SetUCSAxis(m);
  POINT withDevice[25], axisWithDevice[25];
  // Copies are needed because RestoreObjects below fills the same arrays again.
  std::copy(std::begin(render->ucsScreen), std::end(render->ucsScreen), withDevice);
  std::copy(std::begin(render->axisScreen), std::end(render->axisScreen), axisWithDevice);
  // The device's world transform is the identity again.
  D3DMATRIX world{};
  record.device->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(world._41, 0.0f);
  EXPECT_EQ(world._11, 1.0f);

  // The local pointer keeps the device for its release at the end, while the cleared record sends
  // RestoreObjects down the path without a device.
  IDirect3DDevice9* device = record.device;
  record.device = nullptr;
  render->RestoreObjects();
  for (int i = 0; i < 25; ++i) {
    EXPECT_NEAR(render->ucsScreen[i].x, withDevice[i].x, 1) << i;
    EXPECT_NEAR(render->ucsScreen[i].y, withDevice[i].y, 1) << i;
    EXPECT_NEAR(render->axisScreen[i].x, axisWithDevice[i].x, 1) << i;
    EXPECT_NEAR(render->axisScreen[i].y, axisWithDevice[i].y, 1) << i;
  }
  // Counts of 0 show that the renderer holds no reference of its own to either object.
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(record.direct3D->Release(), 0u);
  record.direct3D = nullptr;
}

TEST_F(GdiDrawing, SavedFrameRestoresAndReadsBack) {
  MakeRender();
  Pass(kPassScene, [&](zimShowRender& r) { Line(r, {10, 50}, {90, 50}, {0, 0, 255}); });
  EXPECT_EQ(Pixel(40, 50), 0u);  // pass 0 saves, shows nothing
  render->ClearBackground();
  EXPECT_EQ(render->RestoreFrame(), 1);
  Pass(kPassOverlay, [](zimShowRender&) {});
  render->Present();
  EXPECT_EQ(Pixel(40, 50), 0u);  // the overlay pass cleared first in Pass()

  render->ClearBackground();
  render->RestoreFrame();
  // BeginPass is called directly because the Pass() helper clears the background first, which
  // would wipe the restored frame as it did above.
  ASSERT_EQ(render->BeginPass(kPassOverlay), 1);
  render->EndPass(0);
  render->Present();
  EXPECT_EQ(Pixel(40, 50), Px(0, 0, 255));

  int pitch = 0;
  unsigned char* none = nullptr;
  // A null buffer asks for the size: the result is the number of bytes needed and pitch receives
  // 32. With a buffer, the result is the number of rows and pitch the bytes per row, so the two
  // calls must not be read alike.
  EXPECT_EQ(render->GetDrawSurfaceData(&none, &pitch), kW * 4 * kH);
  EXPECT_EQ(pitch, 32);
  std::vector<unsigned char> pixels(kW * 4 * kH);
  unsigned char* buffer = pixels.data();
  EXPECT_EQ(render->GetDrawSurfaceData(&buffer, &pitch), kH);
  EXPECT_EQ(pitch, kW * 4);
  std::uint32_t v;
  // Rows are stored from the top, 4 bytes to a pixel, so row 50, column 40 starts at (50 x kW +
  // 40) x 4. The fourth byte is masked off in the comparison because it is no part of the colour.
  std::memcpy(&v, pixels.data() + (50 * kW + 40) * 4, 4);
  EXPECT_EQ(v & 0xFFFFFFu, Px(0, 0, 255));
}

TEST_F(GdiDrawing, SurfaceDataNeverExceedsTheView) {
  MakeRender();
  Pass(kPassScene, [&](zimShowRender& r) { Line(r, {0, 5}, {kW, 5}, {0, 0, 255}); });
  render->width = 50;  // a view smaller than the client area
  render->height = 40;
  int pitch = 0;
  unsigned char* none = nullptr;
  ASSERT_EQ(render->GetDrawSurfaceData(&none, &pitch), 50 * 4 * 40);
  // The view needs 50 x 4 x 40 = 8000 bytes. The 64 bytes behind them hold 0xAB, and the loop
  // below finds any write past the view's share.
  std::vector<unsigned char> pixels(50 * 4 * 40 + 64, 0xAB);
  unsigned char* buffer = pixels.data();
  EXPECT_EQ(render->GetDrawSurfaceData(&buffer, &pitch), 40);
  EXPECT_EQ(pitch, 50 * 4);
  for (std::size_t i = 50 * 4 * 40; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], 0xAB) << i;
  std::uint32_t v;
  std::memcpy(&v, pixels.data() + (5 * 50 + 49) * 4, 4);  // row 5, last column
  EXPECT_EQ(v & 0xFFFFFFu, Px(0, 0, 255));
}

TEST_F(GdiDrawing, BitmapsFollowTheClientSize) {
  MakeRender();
  // The new window is wider and lower than the one the renderer was made for. A line from x = 250
  // to 290 appears only if the bitmaps were made again at the new width.
  zimHostResizeWindow(window, 300, 40);
  render->SetFrameCache(1);
  Pass(kPassSceneUnsaved, [&](zimShowRender& r) { Line(r, {250, 30}, {290, 30}, {255, 0, 0}); });
  EXPECT_EQ(Pixel(260, 30), Px(255, 0, 0));
  EXPECT_EQ(render->pickBufferSize, kW * kH);  // grown only, never shrunk
}

TEST_F(GdiDrawing, DroppedBitmapsComeBackBlack) {
  // Kept bitmaps of the client's size are reused, never with the last
  // picture in them: a pass after the buffers are dropped starts black,
  // with or without a frame-cache refresh in between.
  MakeRender();
  for (bool refresh : {false, true}) {
    Pass(kPassSceneUnsaved, [&](zimShowRender& r) { Line(r, {10, 30}, {60, 30}, {255, 0, 0}); });
    ASSERT_EQ(Pixel(20, 30), Px(255, 0, 0)) << refresh;
    render->ClearBufOfRender(0);
    if (refresh) render->SetFrameCache(1);
    // Begun without the Pass() helper, whose clearing would hide an old picture left in a reused
    // bitmap.
    ASSERT_EQ(render->BeginPass(kPassSceneUnsaved), 1);
    render->EndPass(0);
    EXPECT_EQ(Pixel(20, 30), 0u) << refresh;
  }
}

TEST_F(GdiDrawing, DrawKindsThatFail) {
  MakeRender();
  ASSERT_EQ(render->BeginPass(kPassSceneUnsaved), 1);
  for (short kind = 0; kind <= 11; ++kind) {
    bool fails = kind == kDrawTriangles || kind == kDrawTransparentTriangles ||
                 kind == kDrawTextMeshes || kind == kDrawNothing;
    int result = render->BeginDraw(kind);
    EXPECT_EQ(result, fails ? E_FAIL : 1) << kind;
    // EndDraw pairs with a successful BeginDraw; after a failure no kind is open and the next one
    // can begin at once.
    if (result == 1) render->EndDraw();
  }
  render->EndPass(0);
  EXPECT_EQ(render->IsDirect3D(), 0);
  EXPECT_EQ(render->UpdateTextScale(), E_FAIL);
  EXPECT_EQ(render->CullsTextsByView(), 1);
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(render->LockLineVertices(&out, 3), E_FAIL);
  // Locking no points gives 0, not the E_FAIL of the unsupported lock above, so callers have to
  // tell the two apart.
  EXPECT_EQ(render->LockPoints(&out, 0), 0);
}

// ---- Texts ----------------------------------------------------------------------------------

class GdiTexts : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    MakeRender();
    render->viewScale = 1.0f;
  }
  // Draws in one kind 5 with a 20-pixel Arial and a green text colour.
  template <typename Fn>
  void Texts(Fn draw, float height = 20.0f) {
    Pass(kPassSceneUnsaved, [&](zimShowRender& r) {
      ASSERT_EQ(r.BeginDraw(kDrawScreenTexts), 1);
      LOGFONTA lf = FontBlock();
      r.SetFont(AsFont(lf), height, 0.0f, 0.0f);
      zimShowColor green{0, 255, 0};
      r.SetTextColor(&green);
      draw(r);
      r.EndDraw();
    });
  }
  // Corners go round the box from the top left: top right, bottom right, bottom left. Drawing the
  // box as an outline depends on that order.
  static void Box(POINT* box, int x0, int y0, int x1, int y1) {
    box[0] = {x0, y0};
    box[1] = {x1, y0};
    box[2] = {x1, y1};
    box[3] = {x0, y1};
  }
};

TEST_F(GdiTexts, QueuedTextsAppearAtTheEndOfTheKind) {
  const std::string text = "Hello";
  POINT at{20, 30};
  POINT box[4];
  Box(box, 20, 30, 80, 55);
  Texts([&](zimShowRender& r) {
    r.DrawText(text.c_str(), 5, &at, 0, 0, box, nullptr);
    // DrawText merely queues the text here; the count drops to 0 and the pixels appear when
    // EndDraw runs, which is why the other checks come after the pass.
    EXPECT_EQ(render->textQueueCount, 1);
  });
  EXPECT_EQ(render->textQueueCount, 0);
  EXPECT_GT(Painted(20, 30, 80, 55), 20);
  EXPECT_EQ(Painted(0, 60, kW, kH), 0);
  EXPECT_EQ(render->fontRecord.lfHeight, 20);
}

TEST_F(GdiTexts, TextsLowerThanTheMinimumDrawTheirBoxOnly) {
  POINT at{20, 30};
  POINT box[4];
  Box(box, 20, 30, 80, 55);
  // The fifth argument is the least height at which glyphs are drawn. The font is 20 pixels high,
  // one short of 21, so the green outline of the box stands in for the text.
  Texts([&](zimShowRender& r) { r.DrawText("Hello", 5, &at, 0, 21, box, nullptr); });
  EXPECT_EQ(Pixel(50, 30), Px(0, 255, 0));  // top edge
  EXPECT_EQ(Pixel(80, 40), Px(0, 255, 0));  // right edge
  EXPECT_EQ(Painted(22, 32, 79, 54), 0);    // no glyphs inside
}

TEST_F(GdiTexts, FontHeightsAndTheTextScale) {
  Settings().textScale = 2.0f;
  LOGFONTA lf = FontBlock();
  render->viewScale = 3.0f;
  // A positive height is multiplied by both scales: 5 x 2 x 3 = 30, and the width 2 x 2 x 3 = 12.
  // The angle 450.7 is cut to 450, in GDI's tenths of a degree.
  render->SetFont(AsFont(lf), 5.0f, 2.0f, 450.7f);
  EXPECT_EQ(render->fontRecord.lfHeight, 30);
  EXPECT_EQ(render->fontRecord.lfWidth, 12);
  EXPECT_EQ(render->fontRecord.lfEscapement, 450);
  render->SetFont(AsFont(lf), -5.0f, 2.0f, 0.0f);  // screen heights ignore the view scale
  EXPECT_EQ(render->fontRecord.lfHeight, 10);
  EXPECT_EQ(render->fontRecord.lfWidth, 4);
}

TEST_F(GdiTexts, TextsOutsideTheSurfaceAreClipped) {
  POINT at{kW - 10, 40};
  POINT box[4];
  Box(box, kW - 10, 40, kW + 50, 60);
  Texts([&](zimShowRender& r) {
    r.DrawText("WWWW", 4, &at, 0, 0, box, nullptr);
    EXPECT_EQ(render->textQueue[0].uiFlags, static_cast<UINT>(ETO_CLIPPED));
    // The box reaches to kW + 50 and its clip rectangle is cut back to the surface's edge at kW.
    // The queue entry has to be checked inside the callback, before the kind ends.
    EXPECT_EQ(render->textQueue[0].rcl.right, kW);
  });
  EXPECT_GT(Painted(kW - 10, 40, kW, 65), 0);
}

TEST_F(GdiTexts, HighlightedTextsFillTheirGlyphsWithThePattern) {
  POINT at{20, 30};
  POINT box[4];
  Box(box, 20, 30, 80, 60);
  int dummy = 1;
  Texts(
      [&](zimShowRender& r) {
        // A pointer other than null as the last argument asks for the highlighted form, which
        // bypasses the queue.
        r.DrawText("W", 1, &at, 0, 0, box, &dummy);
        EXPECT_EQ(render->textQueueCount, 0);  // drawn at once
      },
      28.0f);
  int green = 0, other = 0;
  for (int y = 30; y < 60; ++y) {
    for (int x = 20; x < 80; ++x) {
      std::uint32_t p = Pixel(x, y);
      green += p == Px(0, 255, 0);
      // Black pixels are left out of both counts, since they may be pattern gaps or background.
      // Anything neither black nor pure green would mean blended edges or a foreign colour.
      other += p != 0 && p != Px(0, 255, 0);
    }
  }
  EXPECT_GT(green, 5);
  EXPECT_EQ(other, 0);
  // Only the pattern's share of the glyph: a plain W covers far more.
  int plain = 0;
  Texts([&](zimShowRender& r) { r.DrawText("W", 1, &at, 0, 0, box, nullptr); }, 28.0f);
  plain = Painted(20, 30, 80, 60);
  EXPECT_LT(green * 2, plain);
}

// The dot is drawn once by itself and once after a highlighted W in the same kind. The pictures
// must match pixel for pixel, so a glyph shape carried over from the W would show as a difference.
TEST_F(GdiTexts, AHighlightedTextLeavesNothingBehindForTheNext) {
  POINT at{20, 30};
  POINT box[4];
  Box(box, 20, 30, 80, 60);
  int flag = 1;
  auto dotOnly = [&]() {
    std::vector<std::uint32_t> p;
    for (int y = 30; y < 60; ++y)
      for (int x = 20; x < 80; ++x) p.push_back(Pixel(x, y));
    return p;
  };
  Texts([&](zimShowRender& r) { r.DrawText(".", 1, &at, 0, 0, box, &flag); }, 28.0f);
  std::vector<std::uint32_t> alone = dotOnly();
  Texts(
      [&](zimShowRender& r) {
        r.DrawText("W", 1, &at, 0, 0, box, &flag);
        // Removes the W from the picture but not from any state the renderer keeps, so what
        // differs afterwards can come only from that state.
        r.ClearBackground();
        r.DrawText(".", 1, &at, 0, 0, box, &flag);
      },
      28.0f);
  EXPECT_EQ(dotOnly(), alone);
}

TEST_F(GdiTexts, TextAlignmentReducedWhenAllOfItsHighBitsAreSet) {
  ASSERT_EQ(render->BeginPass(kPassSceneUnsaved), 1);
  render->BeginDraw(kDrawScreenTexts);
  // 0x3E has both bits of 0x30 set and is reduced to its low four bits, 0xE. TA_BASELINE |
  // TA_CENTER is 0x1E, with just one of the two bits, and passes unchanged.
  render->SetTextAlign(0x3E);
  EXPECT_EQ(render->textAlign, 0xEu);
  EXPECT_EQ(GetTextAlign(render->backDC), 0xEu);
  render->SetTextAlign(TA_BASELINE | TA_CENTER);
  EXPECT_EQ(render->textAlign, static_cast<UINT>(TA_BASELINE | TA_CENTER));
  render->EndDraw();
  EXPECT_EQ(GetTextAlign(render->backDC), 0u);  // the DC's own alignment back
  render->EndPass(0);
}

}  // namespace
}  // namespace vorerar::gdirendertest
