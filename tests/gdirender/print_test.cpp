// The print renderer on a host printer DC: the print offset, the print
// colour switch and its pen rules, texts and circles on the page, and what
// it leaves alone.
#include <vector>

#include "tests/gdirender/fixture.h"

namespace vorerar::gdirendertest {
namespace {

// Gives each test a blank white page and a print renderer whose camera sees 400 x 400 pixels. The
// page is only 300 high, so the view and the page can be told apart. The renderer finds the page
// through Settings().printerDC, and the SettingsGuard member puts that global back after the test.
class Printing : public ::testing::Test {
 protected:
  static constexpr int kPageW = 400;
  static constexpr int kPageH = 300;

  void SetUp() override {
    page = zimHostCreatePrinterDC(kPageW, kPageH);
    ASSERT_NE(page, nullptr);
    // This must come before AttachPrinter, which takes no DC argument and relies on the setting.
    Settings().printerDC = page;
    // View of 400 x 400 pixels, 1 pixel per unit.
    record.camera.scale = 1.0;
    record.camera.SetViewSize(400, 400);
    record.camera.RecomputeFrame();
    render = std::make_unique<zimShowPrintRender>(&record);
    render->AttachPrinter();
    render->PlaceCoordAxis(1.0f, 0, 0, 0);
  }
  void TearDown() override {
    // The renderer goes first, while the page it may still have objects selected into exists.
    render.reset();
    zimHostDeletePrinterDC(page);
  }
  std::uint32_t Pixel(int x, int y) const { return PagePixel(page, x, y); }
  int Painted(int x0, int y0, int x1, int y1) const {
    return CountPainted([&](int x, int y) { return Pixel(x, y); }, x0, y0, x1, y1, 0xFFFFFFu);
  }
  // Only left and bottom matter to the shift: a view pixel (x, y) prints at (x - left, y -
  // bottom). With Offset(100, 200), (150, 260) lands on (50, 60).
  void Offset(int left, int bottom) { Settings().printArea[0] = CRect(left, 0, 0, bottom); }
  // The world point that projects to (x, y) in the 400 x 400 view.
  static zimShowVertex3d At(int x, int y) { return gdirendertest::At(x, y, 400, 400); }
  // The colour of the pen selected into the page.
  COLORREF PenColor() const {
    HGDIOBJ pen = GetCurrentObject(page, OBJ_PEN);
    if (GetObjectType(pen) == OBJ_EXTPEN) {
      // An extended pen's record varies in length with its dash entries, so the first call asks
      // for the size and the second fills the buffer. Plain pens use the fixed LOGPEN below.
      std::vector<unsigned char> buf(GetObjectA(pen, 0, nullptr));
      GetObjectA(pen, static_cast<int>(buf.size()), buf.data());
      return reinterpret_cast<const EXTLOGPEN*>(buf.data())->elpColor;
    }
    LOGPEN lp{};
    GetObjectA(pen, sizeof lp, &lp);
    return lp.lopnColor;
  }

  SettingsGuard settings;
  HDC page = nullptr;
  zimShowDeviceRecord record;
  std::unique_ptr<zimShowPrintRender> render;
};

TEST_F(Printing, PointSquaresAreShiftedByThePrintOffset) {
  Offset(100, 200);
  void* out = nullptr;
  ASSERT_EQ(render->LockPoints(&out, 1), 1);
  zimShowVertex3d stored[1] = {At(150, 260)};
  render->CopyPoints(out, stored, 1);
  // The stored coordinates are still unshifted view pixels. The print offset is applied when the
  // points are drawn, not when they are copied.
  ASSERT_EQ(render->buffers.pointScreen.data[0].x, 150);
  ASSERT_EQ(render->buffers.pointScreen.data[0].y, 260);
  ASSERT_EQ(render->BeginPass(kPassScene), 1);
  ASSERT_EQ(render->BeginDraw(kDrawPoints), 1);
  zimShowColor blue{0, 0, 255};
  render->SetColor(&blue);
  render->SetPointSize(0.0f);      // the printed squares do not depend on it
  render->DrawPointList(0, 1, 1);  // the screen-coordinate flag has no effect
  POINT screen[1] = {{150, 260}};
  // A null source does not stop points from printing, unlike DrawScreenPolyline, which then prints
  // nothing.
  render->DrawScreenPoints(screen, nullptr, 1);
  render->EndDraw();
  render->EndPass(0);
  // The 4 x 4 square (48, 58)-(52, 62) inside the 8 x 8 one (46, 56)-(54, 64).
  EXPECT_EQ(Painted(0, 0, kPageW, kPageH), 64);
  EXPECT_EQ(Painted(46, 56, 54, 64), 64);
  EXPECT_EQ(Pixel(48, 58), Px(0, 0, 255));
  EXPECT_EQ(Pixel(53, 63), Px(0, 0, 255));
  EXPECT_EQ(render->pointSquare.right, 1);  // a size of 0 is kept as 1
}

TEST_F(Printing, StoredSquaresAloneAtTheOffset) {
  Offset(100, 200);
  void* out = nullptr;
  render->LockPoints(&out, 1);
  zimShowVertex3d stored[1] = {At(150, 260)};
  render->CopyPoints(out, stored, 1);
  // No BeginPass comes before this: a kind alone is enough to print on the page.
  render->BeginDraw(kDrawPoints);
  zimShowColor blue{0, 0, 255};
  render->SetColor(&blue);
  render->DrawPointList(0, 1, 0);
  render->EndDraw();
  // The centre is (50, 60) after the shift, and the square runs two pixels each way, from 48 up to
  // but not including 52 across: 4 x 4 = 16 pixels.
  EXPECT_EQ(Painted(0, 0, kPageW, kPageH), 16);
  EXPECT_EQ(Painted(48, 58, 52, 62), 16);
}

TEST_F(Printing, PenWidths) {
  struct Case {
    float width, viewScale;
    int pixels;
  };
  // A negative width is a size multiplied by the view scale: -2 at scale 3 gives 6 pixels. A
  // positive one does not map to pixels directly, as 250 gives 2 at scale 1. The last case shows
  // that a width below one pixel still gives a pen of 1.
  const Case cases[] = {{-2.0f, 3.0f, 6}, {250.0f, 1.0f, 2}, {0.5f, 1.0f, 1}};
  zimShowColor red{255, 0, 0};
  for (const Case& c : cases) {
    render->viewScale = c.viewScale;
    render->BeginDraw(kDrawPolylines);
    render->SetPen(0, 1.0f, nullptr, 0, 1.0f, c.width, &red);
    EXPECT_EQ(render->penWidth, c.pixels) << c.width;
    render->EndDraw();
  }
}

TEST_F(Printing, DashedLinePensAndTheSolidBreak) {
  zimShowColor red{255, 0, 0};
  render->viewScale = 1.0f;
  render->BeginDraw(kDrawPolylines);
  // Positive entries are dashes and negative ones gaps. At scale 1 the dash stays 5 pixels, and
  // the gap of 0.2 is raised to 1, so it does not vanish.
  const float dashes[] = {5.0f, -0.2f};
  render->SetPen(0, 1.0f, dashes, 2, 1.0f, 0.0f, &red);
  HGDIOBJ pen = GetCurrentObject(page, OBJ_PEN);
  ASSERT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_EXTPEN));
  std::vector<unsigned char> buf(GetObjectA(pen, 0, nullptr));
  GetObjectA(pen, static_cast<int>(buf.size()), buf.data());
  const auto* e = reinterpret_cast<const EXTLOGPEN*>(buf.data());
  // This is PS_GEOMETRIC (0x10000) with PS_USERSTYLE (7). Round caps and round joins have the
  // value 0, so they are part of this style too.
  EXPECT_EQ(e->elpPenStyle, 0x10007u);
  ASSERT_EQ(e->elpNumEntries, 2u);
  EXPECT_EQ(e->elpStyleEntry[0], 5u);
  EXPECT_EQ(e->elpStyleEntry[1], 1u);
  // A gap longer than a pixel makes this renderer's pens solid.
  const float gapped[] = {5.0f, -0.2f, 2.0f, -3.0f};
  // The 0.2 gap alone was allowed above; it is the 3 pixel gap at the end that turns the whole pen
  // into a plain solid one.
  render->SetPen(0, 1.0f, gapped, 4, 1.0f, 0.0f, &red);
  EXPECT_EQ(GetObjectType(GetCurrentObject(page, OBJ_PEN)), static_cast<DWORD>(OBJ_PEN));
  render->EndDraw();
}

TEST_F(Printing, PolylinesAreProjectedFromTheirSourceAndShifted) {
  Offset(50, 20);
  zimShowVertex3d source[3] = {At(100, 100), At(200, 100), At(200, 150)};
  POINT ignored[3] = {{0, 0}, {1, 0}, {1, 1}};  // directions only
  render->BeginDraw(kDrawPolylines);
  zimShowColor green{0, 200, 0};
  render->SetScreenPen(nullptr, 0, 1, &green, 0);
  render->DrawScreenPolyline(ignored, source, 3, 0, 0);
  render->EndDraw();
  // The corners (100, 100), (200, 100) and (200, 150) print at (50, 80), (150, 80) and (150, 130).
  // This pixel lies on the first segment and the next one checked on the second.
  EXPECT_EQ(Pixel(100, 80), Px(0, 200, 0));
  EXPECT_EQ(Pixel(150, 100), Px(0, 200, 0));
  EXPECT_EQ(Pixel(100, 100), 0xFFFFFFu);  // where it would be unshifted
}

TEST_F(Printing, NullSourcePrintsNothingWhateverTheFlags) {
  POINT pts[3] = {{10, 10}, {100, 10}, {100, 100}};
  render->BeginDraw(kDrawPolylines);
  zimShowColor green{0, 200, 0};
  render->SetScreenPen(nullptr, 0, 1, &green, 0);
  // The pen is already set, so a blank page can only come from the missing source. The flags must
  // not open a path that falls back to the screen points.
  for (int flags : {0, kPolylineCircle, kPolylineClosed, kPolylineFilled}) {
    render->DrawScreenPolyline(pts, nullptr, 3, flags, 0);
  }
  render->EndDraw();
  EXPECT_EQ(Painted(0, 0, kPageW, kPageH), 0);
}

TEST_F(Printing, ThinWorldCircleWithAWidePenPrintsNothing) {
  render->BeginDraw(kDrawPolylines);
  zimShowColor green{0, 200, 0};
  render->SetScreenPen(nullptr, 0, 3, &green, 0);
  zimShowVertex3d tiny[2] = {At(100, 100), At(100, 100)};
  tiny[1].x += 0.9f;  // 0.9 units apart: cut to 0
  // These screen points are 20 pixels apart. A radius taken from them would paint inside the
  // rectangle checked below, so the blank result proves that the world points decide.
  POINT pts[2] = {{100, 100}, {120, 100}};
  render->DrawScreenPolyline(pts, tiny, 2, kPolylineCircle, 0);
  // The first point is the centre and the distance to the second the radius, here 40. The circle
  // stays right of x = 150 and so cannot disturb the blank area around the tiny one.
  zimShowVertex3d big[2] = {At(200, 100), At(240, 100)};
  render->DrawScreenPolyline(pts, big, 2, kPolylineCircle, 0);
  render->EndDraw();
  EXPECT_EQ(Painted(80, 80, 125, 125), 0);
  EXPECT_EQ(Pixel(200, 100 - 41), Px(0, 200, 0));  // radius 40 + 1 around the projected centre
}

TEST_F(Printing, PrintColourSwitch) {
  Settings().printColorSwitch = 1;
  render->BeginDraw(kDrawPolylines);
  // Comparing handles is enough to see that no new pen was selected, whatever its colour.
  HGDIOBJ before = GetCurrentObject(page, OBJ_PEN);
  zimShowColor red{255, 0, 0};
  render->SetPen(0, 1.0f, nullptr, 0, 1.0f, 0.0f, &red);  // line pens are left alone
  EXPECT_EQ(GetCurrentObject(page, OBJ_PEN), before);
  render->SetTextColor(&red);
  EXPECT_EQ(GetCurrentObject(page, OBJ_PEN), before);
  // Unlike the two calls above, this one does select a pen, but black in place of the red it was
  // given.
  render->SetScreenPen(nullptr, 0, 3, &red, 0);
  EXPECT_EQ(PenColor(), 0u);
  // The line needs a source, since polylines without one print nothing and the black pixel below
  // would be missing.
  zimShowVertex3d source[2] = {At(10, 10), At(100, 10)};
  POINT pts[2] = {{10, 10}, {100, 10}};
  render->DrawScreenPolyline(pts, source, 2, 0, 0);
  render->EndDraw();
  render->BeginDraw(kDrawPoints);
  render->SetColor(&red);
  POINT at[1] = {{200, 200}};
  render->DrawScreenPoints(at, nullptr, 1);
  render->EndDraw();
  EXPECT_EQ(Pixel(50, 10), 0u);
  EXPECT_EQ(Pixel(200, 200), 0u);
}

TEST_F(Printing, ContrastWorksAgainstThePaper) {
  struct Case {
    int colorModel;
    zimShowColor color;
    std::uint32_t printed;
  };
  // Only exact white is turned to black: 254, 255, 255 keeps its colour although it looks the same
  // on paper.
  const Case cases[] = {
      {0, {0, 0, 0}, 0u},        // black prints black
      {0, {255, 255, 255}, 0u},  // and so does white, the dark screen's colour
      {0, {10, 20, 30}, Px(10, 20, 30)},
      {0, {254, 255, 255}, Px(254, 255, 255)},
      {1, {10, 20, 30}, 0u},  // monochrome: every colour black
  };
  render->SetBackgroundColor(0, 255, 255, 255);  // kept apart from the contrast background
  for (const Case& c : cases) {
    Settings().colorModel = c.colorModel;
    // Every case gets a new page, because the square printed at (100, 100) would otherwise still
    // be there for the next one. The setting must follow at once, as the old DC is gone.
    zimHostDeletePrinterDC(page);
    page = zimHostCreatePrinterDC(kPageW, kPageH);
    Settings().printerDC = page;
    render->BeginDraw(kDrawPoints);
    render->SetColor(&c.color);
    // A COLORREF keeps red in its low byte while the expected values keep it in the high one, so
    // the parts are taken out and put together again. 10, 20, 30 is 0x0A141E as a pixel and
    // 0x1E140A as a COLORREF.
    EXPECT_EQ(PenColor(), RGB((c.printed >> 16) & 0xFF, (c.printed >> 8) & 0xFF, c.printed & 0xFF));
    POINT at[1] = {{100, 100}};
    render->DrawScreenPoints(at, nullptr, 1);
    render->EndDraw();
    EXPECT_EQ(Pixel(100, 100), c.printed);
  }
  EXPECT_EQ(render->printBackground[0], 255);
  EXPECT_EQ(render->background[0], 0);
}

TEST_F(Printing, ScreenHeightFontsPrintOnlyTheirBox) {
  render->viewScale = 2.0f;
  render->BeginDraw(kDrawScreenTexts);
  LOGFONTA lf = FontBlock();
  render->SetFont(AsFont(lf), -10.0f, 0.0f, 0.0f);
  // The requested -10 is multiplied by the view scale of 2.
  EXPECT_EQ(render->fontRecord.lfHeight, -20);
  zimShowColor blue{0, 0, 255};
  render->SetTextColor(&blue);
  POINT at{50, 50};
  POINT box[4] = {{50, 50}, {150, 50}, {150, 80}, {50, 80}};
  render->DrawText("Hello", 5, &at, 0, 0, box, nullptr);
  // The text never enters the queue, so EndDraw has nothing to write. The outline of the box, in
  // the text colour, is all that reaches the page.
  EXPECT_EQ(render->textQueueCount, 0);
  render->EndDraw();
  EXPECT_EQ(Pixel(100, 50), Px(0, 0, 255));
  EXPECT_EQ(Pixel(150, 65), Px(0, 0, 255));
  EXPECT_EQ(Painted(52, 52, 149, 79), 0);
}

TEST_F(Printing, TextsAreShiftedAndNeverCulled) {
  Offset(10, 10);
  render->viewScale = 1.0f;
  render->BeginDraw(kDrawScreenTexts);
  LOGFONTA lf = FontBlock();
  render->SetFont(AsFont(lf), 24.0f, 0.0f, 0.0f);
  zimShowColor blue{0, 0, 255};
  render->SetTextColor(&blue);
  POINT at{60, 60};
  POINT far{-100000, 5000000};
  POINT box[4] = {{60, 60}, {160, 60}, {160, 90}, {60, 90}};
  render->DrawText("Print", 5, &at, 0, 0, box, nullptr);
  render->DrawText("Far", 3, &far, 0, 0, box, nullptr);
  // The second text lies far outside both view and page and is queued all the same.
  ASSERT_EQ(render->textQueueCount, 2);
  // The shift is already in the queued position: 60 - 10 = 50.
  EXPECT_EQ(render->textQueue[0].x, 50);
  EXPECT_EQ(render->textQueue[0].uiFlags, 0u);
  // Ending the kind writes out the queue and empties it, so the page can only be checked for text
  // after this call.
  render->EndDraw();
  EXPECT_EQ(render->textQueueCount, 0);
  EXPECT_GT(Painted(50, 50, 150, 80), 20);
  EXPECT_EQ(render->CullsTextsByView(), 0);
}

TEST_F(Printing, WhatThePageNeverShows) {
  ASSERT_EQ(render->BeginPass(kPassScene), 1);
  EXPECT_EQ(render->ClearBackground(), 1);
  render->RestoreFrame();
  render->DrawCoordAxis();
  const float grips[] = {50, 50};
  render->DrawGrips(grips, 1);
  render->DrawSelectGrip(50, 50);
  render->DrawOverGrip(50, 50);
  render->EndPass(0);
  EXPECT_EQ(Painted(0, 0, kPageW, kPageH), 0);
  LONG* ids = nullptr;
  EXPECT_EQ(render->Pick(50, 50), -1);  // no entity, not entity 0
  EXPECT_EQ(render->Picks(ids, 50, 50), 0);
  EXPECT_EQ(render->RectPick(ids, 0, 0, 100, 100), 0);
  EXPECT_EQ(ids, nullptr);
  EXPECT_EQ(render->OnResetDevice(), E_FAIL);
  EXPECT_EQ(render->ReservedG(), E_FAIL);
  render->SetFrameCache(1);
  EXPECT_EQ(render->GetFrameCache(), 0);
  // The page is 300 high, so 400 can only come from the camera. Both output pointers may be null.
  EXPECT_EQ(render->GetDrawSurfaceData(nullptr, nullptr), 400);  // the view height
}

TEST_F(Printing, PickPassKeepsThePrintBackground) {
  render->SetBackgroundColor(0, 1, 2, 3);
  ASSERT_EQ(render->BeginPass(kPassPick), 1);
  // The pick pass swaps in black for its duration, and EndPass puts the colour set before it back.
  EXPECT_EQ(render->printBackground[2], 0);
  render->EndPass(0);
  EXPECT_EQ(render->printBackground[0], 1);
  EXPECT_EQ(render->printBackground[2], 3);
}

TEST_F(Printing, ANewPageIsAttachedAtItsFirstUse) {
  HDC second = zimHostCreatePrinterDC(50, 50);
  ASSERT_EQ(GetBkMode(second), OPAQUE);
  Settings().printerDC = second;
  // BeginDraw notices that the setting names another DC and prepares it, which shows in the
  // background mode changing from the default OPAQUE.
  render->BeginDraw(kDrawScreenTexts);
  EXPECT_EQ(GetBkMode(second), TRANSPARENT);
  zimShowColor c{1, 2, 3};
  render->SetScreenPen(nullptr, 0, 3, &c, 0);
  // The change is noticed by the next SetScreenPen, without a new BeginDraw. The renderer has to
  // give the second page its own pen back before moving on, or its pen would stay selected there.
  Settings().printerDC = page;  // back to the first page mid-kind
  render->SetScreenPen(nullptr, 0, 3, &c, 0);
  render->EndDraw();
  HGDIOBJ ownPen = GetCurrentObject(second, OBJ_PEN);
  EXPECT_NE(GetObjectType(ownPen), static_cast<DWORD>(OBJ_EXTPEN));  // its own pen is back
  zimHostDeletePrinterDC(second);
}

TEST_F(Printing, WithoutADeviceRecordNoPass) {
  zimShowPrintRender lone(nullptr);
  EXPECT_EQ(lone.BeginPass(kPassScene), E_FAIL);
}

// A null printer DC: every call fails inside GDI; nothing is drawn, nothing
// is left behind.
TEST_F(Printing, NullPrinterDcMakesEveryCallFailCleanly) {
  // Stock objects are made on first use, so they are made here before the mark and cannot be
  // mistaken for leaks.
  for (int i : {WHITE_BRUSH, BLACK_PEN, SYSTEM_FONT}) GetStockObject(i);
  std::uintptr_t mark = HandleMark();
  Settings().printerDC = nullptr;
  {
    // A renderer in its own scope is destroyed before the count. The fixture's renderer is older
    // than the mark and does not enter into it.
    zimShowPrintRender r(&record);
    r.AttachPrinter();
    r.PlaceCoordAxis(1.0f, 0, 0, 0);
    void* out = nullptr;
    r.LockPoints(&out, 1);
    zimShowVertex3d v[2] = {At(10, 10), At(20, 20)};
    r.CopyPoints(out, v, 2);
    // A pass needs the device record but not a DC, so it starts even here, whereas a renderer
    // without a record refuses it.
    ASSERT_EQ(r.BeginPass(kPassScene), 1);
    zimShowColor c{1, 2, 3};
    // Every kind receives all the calls, including those meant for other kinds, such as a font
    // while points are drawn.
    for (short kind : {kDrawPoints, kDrawPolylines, kDrawScreenTexts, kDrawWires}) {
      r.BeginDraw(kind);
      r.SetColor(&c);
      r.SetScreenPen(nullptr, 0, 3, &c, 1);
      const float dashes[] = {1, -1};
      r.SetPen(0, 1, dashes, 2, 1, 5, &c);
      LOGFONTA lf = FontBlock();
      r.SetFont(AsFont(lf), 12, 0, 0);
      r.SetTextColor(&c);
      r.SetTextAlign(TA_BASELINE);
      r.DrawPointList(0, 2, 0);
      POINT pts[2] = {{0, 0}, {5, 5}};
      r.DrawScreenPoints(pts, v, 2);
      r.DrawScreenPolyline(pts, v, 2, kPolylineCircle, 0);
      r.DrawScreenPolyline(pts, v, 2, kPolylineFilled | kPolylineClosed, 2);
      POINT box[4] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
      r.DrawText("x", 1, pts, 0, 0, box, nullptr);
      r.DrawText("x", 1, pts, 0, 100, box, nullptr);
      r.FlushTexts();
      r.EndDraw();
    }
    r.EndPass(0);
  }
  EXPECT_EQ(LiveObjectsSince(mark), 0);
  // This reads the fixture's page, which still exists, so drawing that strayed there would show.
  EXPECT_EQ(Painted(0, 0, kPageW, kPageH), 0);
}

TEST_F(Printing, OwnObjectsAreDeletedAndThePageGetsItsOwnBack) {
  for (int i : {WHITE_BRUSH, BLACK_PEN, SYSTEM_FONT}) GetStockObject(i);
  // The page's own objects are noted before the first kind begins, while nothing of the renderer's
  // is selected.
  HGDIOBJ pen = GetCurrentObject(page, OBJ_PEN);
  HGDIOBJ brush = GetCurrentObject(page, OBJ_BRUSH);
  HGDIOBJ font = GetCurrentObject(page, OBJ_FONT);
  std::uintptr_t mark = HandleMark();
  zimShowColor c{1, 2, 3};
  for (int round = 0; round < 3; ++round) {
    render->BeginDraw(kDrawScreenTexts);
    render->SetScreenPen(nullptr, 0, 3, &c, 0);
    // The second pen pushes out the first within one kind, so both the replaced and the last pen
    // must be deleted.
    render->SetScreenPen(nullptr, 0, 1, &c, 0);
    render->SetColor(&c);
    LOGFONTA lf = FontBlock();
    render->SetFont(AsFont(lf), 12, 0, 0);
    render->SetFont(AsFont(lf), 14, 0, 0);
    render->EndDraw();
    EXPECT_EQ(GetCurrentObject(page, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(page, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(page, OBJ_FONT), font);
    // Zero after every round means that EndDraw itself frees the objects, without waiting for the
    // renderer to be destroyed.
    EXPECT_EQ(LiveObjectsSince(mark), 0);
  }
  // A kind that is never ended gives its objects up at the next one.
  render->BeginDraw(kDrawPolylines);
  render->SetScreenPen(nullptr, 0, 3, &c, 0);
  render->BeginDraw(kDrawPoints);
  EXPECT_EQ(LiveObjectsSince(mark), 0);
}

}  // namespace
}  // namespace vorerar::gdirendertest
