// Handles, object queries, DC kinds (memory, window, printer) and failure
// on bad handles.
#include <cstring>

#include "platform/gdi/gdihost.h"
#include "platform/win/winbase.h"
#include "platform/win/winhost.h"
#include "platform/win/winuser.h"
#include "tests/gdi/gdi_fixture.h"

namespace gditest {
namespace {

using Objects = Canvas;

// Every drawing and state call on `dc` fails cleanly.
void ExpectAllFail(HDC bad) {
  // The arguments are well formed, with `counts` matching the three points, so the handle is what
  // the calls have to refuse.
  RECT r{0, 0, 10, 10};
  POINT pts[3] = {{0, 0}, {5, 5}, {9, 0}};
  DWORD counts[1] = {3};
  SIZE size{};
  HBRUSH brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  POLYTEXTA t{0, 0, 1, "x", 0, r, nullptr};
  EXPECT_FALSE(MoveToEx(bad, 1, 1, nullptr));
  EXPECT_FALSE(LineTo(bad, 5, 5));
  EXPECT_FALSE(Polyline(bad, pts, 3));
  EXPECT_FALSE(PolyPolyline(bad, pts, counts, 1));
  EXPECT_FALSE(Polygon(bad, pts, 3));
  EXPECT_FALSE(AngleArc(bad, 5, 5, 3, 0, 360));
  EXPECT_FALSE(Ellipse(bad, 0, 0, 5, 5));
  EXPECT_FALSE(FillRect(bad, &r, brush));
  EXPECT_FALSE(FrameRect(bad, &r, brush));
  EXPECT_FALSE(PatBlt(bad, 0, 0, 5, 5, PATINVERT));
  EXPECT_FALSE(BitBlt(bad, 0, 0, 5, 5, bad, 0, 0, SRCCOPY));
  EXPECT_FALSE(StretchBlt(bad, 0, 0, 5, 5, bad, 0, 0, 9, 9, SRCCOPY));
  EXPECT_FALSE(BeginPath(bad));
  EXPECT_FALSE(EndPath(bad));
  EXPECT_FALSE(CloseFigure(bad));
  EXPECT_FALSE(FillPath(bad));
  EXPECT_FALSE(StrokePath(bad));
  EXPECT_FALSE(TextOutA(bad, 0, 0, "x", 1));
  EXPECT_FALSE(PolyTextOutA(bad, &t, 1));
  // DT_CALCRECT draws nothing but still measures in the DC's font, so it too needs a valid DC;
  // failure is a height of 0.
  EXPECT_EQ(DrawTextA(bad, "x", 1, &r, DT_CALCRECT), 0);
  EXPECT_FALSE(GetTextExtentPoint32A(bad, "x", 1, &size));
  EXPECT_EQ(SelectObject(bad, brush), nullptr);
  EXPECT_EQ(GetCurrentObject(bad, OBJ_FONT), nullptr);
  // The failure value differs by call. A colour setter returns the previous colour, and 0 would be
  // black, so it reports CLR_INVALID instead.
  EXPECT_EQ(SetTextColor(bad, 0), CLR_INVALID);
  EXPECT_EQ(SetBkMode(bad, TRANSPARENT), 0);
  // 0 is a valid alignment (left, top), hence GDI_ERROR.
  EXPECT_EQ(SetTextAlign(bad, TA_BASELINE), GDI_ERROR);
  EXPECT_EQ(SetDCPenColor(bad, 0), CLR_INVALID);
  EXPECT_EQ(SetStretchBltMode(bad, HALFTONE), 0);
  EXPECT_EQ(GetPixel(bad, 0, 0), CLR_INVALID);
  EXPECT_EQ(CreateCompatibleBitmap(bad, 4, 4), nullptr);
  // Last, because a delete that did work would make the checks after it meaningless.
  EXPECT_FALSE(DeleteDC(bad));
}

TEST_F(Objects, NullDeletedAndForeignDcsFailEverywhere) {
  ExpectAllFail(nullptr);
  HDC gone = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteDC(gone));
  ExpectAllFail(gone);
  HWND window = zimHostCreateWindow(8, 8);
  ExpectAllFail(reinterpret_cast<HDC>(window));  // a window is not a DC
  // The brush and the window stay alive during their checks, so they must be refused for their
  // kind and not for being stale.
  HBRUSH brush = CreateSolidBrush(0);
  ExpectAllFail(reinterpret_cast<HDC>(brush));  // nor is a brush
  int local = 0;
  ExpectAllFail(reinterpret_cast<HDC>(&local));
  DeleteObject(brush);
  zimHostDestroyWindow(window);
}

TEST_F(Objects, StaleAndWrongKindObjectsAreRefused) {
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  ASSERT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(SelectObject(dc, pen), nullptr);
  // With a null buffer the call reports the size needed, so 0 means the pen is not known at all.
  EXPECT_EQ(GetObjectA(pen, sizeof(LOGPEN), nullptr), 0);
  RECT r{0, 0, 4, 4};
  // This pen is live; the cast satisfies the compiler, and the kind has to be checked when
  // FillRect runs.
  HPEN notBrush = CreatePen(PS_SOLID, 1, 0);
  EXPECT_FALSE(FillRect(dc, &r, reinterpret_cast<HBRUSH>(notBrush)));
  DeleteObject(notBrush);
  EXPECT_FALSE(DeleteObject(dc));  // DCs go with DeleteDC
  EXPECT_EQ(CreateBitmap(4, 4, 1, 24, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(0, 4, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(-4, 4, 1, 32, nullptr), nullptr);
  // At 4 bytes a pixel this is 2^42 bytes, which wraps to 0 in 32-bit arithmetic, so a size check
  // done in 32 bits would let it through.
  EXPECT_EQ(CreateBitmap(1 << 20, 1 << 20, 1, 32, nullptr), nullptr);
  LOGBRUSH lb{BS_SOLID, 0, 0};
  // A user style needs its array: here one entry is promised but the pointer is null. The next
  // case has entries that are all zero, a dash pattern of no length.
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, &lb, 1, nullptr), nullptr);
  const DWORD zeros[2] = {0, 0};
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, &lb, 2, zeros), nullptr);
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC, 2, nullptr, 0, nullptr), nullptr);
  // BS_PATTERN takes a bitmap handle in this field, and 12345 does not name one.
  LOGBRUSH badPattern{BS_PATTERN, 0, 12345};
  EXPECT_EQ(CreateBrushIndirect(&badPattern), nullptr);
}

// Handles are slots that are reused: a deleted handle must stay dead when
// its slot holds a new object, and the process's object count follows.
TEST_F(Objects, ReusedSlotsDoNotRevivePastHandles) {
  // Counts are compared with this starting value because other objects may already exist in the
  // process.
  const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  HPEN old = CreatePen(PS_SOLID, 1, 0);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before + 1);
  ASSERT_TRUE(DeleteObject(old));
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before);
  // Made straight after the delete so that it can take the freed slot. It is a brush, not a pen,
  // so the type queries below can tell the two apart.
  HBRUSH fresh = CreateSolidBrush(RGB(1, 2, 3));
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(static_cast<HGDIOBJ>(fresh), static_cast<HGDIOBJ>(old));
  EXPECT_EQ(GetObjectType(old), 0u);
  EXPECT_EQ(GetObjectType(fresh), static_cast<DWORD>(OBJ_BRUSH));
  EXPECT_FALSE(DeleteObject(old));
  EXPECT_EQ(GetObjectType(fresh), static_cast<DWORD>(OBJ_BRUSH))
      << "the stale delete hit the new brush";
  // Neither a pointer nor a handle one byte off names an object.
  int local = 0;
  EXPECT_EQ(GetObjectType(&local), 0u);
  EXPECT_EQ(GetObjectType(reinterpret_cast<char*>(fresh) + 1), 0u);
  DeleteObject(fresh);
}

TEST_F(Objects, SelectedObjectsCannotBeDeletedButStockObjectsStay) {
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ old = SelectObject(dc, brush);
  EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(DeleteObject(brush));
  // Getting `brush` back shows that the refused delete left it selected. Once it is out of the DC,
  // the same delete succeeds.
  EXPECT_EQ(SelectObject(dc, old), brush);
  EXPECT_TRUE(DeleteObject(brush));
  // A bitmap lives in one DC at a time.
  HDC other = CreateCompatibleDC(dc);
  EXPECT_EQ(SelectObject(other, bitmap), nullptr);
  EXPECT_FALSE(DeleteObject(bitmap));
  DeleteDC(other);
  // Stock objects: "deleted" without effect.
  HGDIOBJ black = GetStockObject(BLACK_BRUSH);
  EXPECT_TRUE(DeleteObject(black));
  RECT r{0, 0, 2, 2};
  // Gives the pixel a colour first; otherwise the check for 0 could pass on a black surface that
  // the fill did not touch.
  SetPixel(dc, 0, 0, RGB(9, 9, 9));
  EXPECT_TRUE(FillRect(dc, &r, static_cast<HBRUSH>(black)));
  EXPECT_EQ(At(0, 0), 0u);
}

TEST_F(Objects, GetObjectDescribesEachKind) {
  BITMAP bm{};
  ASSERT_GT(GetObjectA(bitmap, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 32);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  // 32 pixels of 4 bytes each.
  EXPECT_EQ(bm.bmWidthBytes, 128);

  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  LOGPEN lp{};
  ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));
  DeleteObject(pen);

  LOGBRUSH lb{BS_SOLID, RGB(4, 5, 6), 0};
  const DWORD style[] = {5, 2, 1};
  HPEN ext = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 4, &lb, 3, style);
  // The style array makes an EXTLOGPEN variable in length, so the size is asked for first. Entry
  // 2, read below, lies beyond the one entry the struct declares and is there only because the
  // buffer has `need` bytes.
  const int need = GetObjectA(ext, 0, nullptr);
  std::vector<unsigned char> buf(static_cast<std::size_t>(need));
  ASSERT_EQ(GetObjectA(ext, need, buf.data()), need);
  const auto* elp = reinterpret_cast<const EXTLOGPEN*>(buf.data());
  EXPECT_EQ(elp->elpWidth, 4u);
  EXPECT_EQ(elp->elpNumEntries, 3u);
  EXPECT_EQ(elp->elpStyleEntry[2], 1u);
  EXPECT_EQ(GetObjectType(ext), static_cast<DWORD>(OBJ_EXTPEN));
  DeleteObject(ext);

  HFONT font = CreateFontA(-20, 0, 450, 0, FW_BOLD, 1, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  HGDIOBJ current = GetCurrentObject(dc, OBJ_FONT);
  EXPECT_EQ(current, font);
  LOGFONTA lf{};
  // Five 4-byte LONGs, eight single bytes and the 32-byte face name: 20 + 8 + 32 = 60.
  ASSERT_EQ(GetObjectA(current, sizeof lf, &lf), 60);
  EXPECT_EQ(lf.lfHeight, -20);
  EXPECT_EQ(lf.lfEscapement, 450);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfCharSet, GB2312_CHARSET);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  // The font must leave the DC before it can be deleted.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  // A face name from UTF-16 arrives in code page 936.
  HFONT wide = CreateFontW(12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, u"\u5b8b\u4f53");  // SimSun
  ASSERT_GT(GetObjectA(wide, sizeof lf, &lf), 0);
  EXPECT_STREQ(lf.lfFaceName, "\xcb\xce\xcc\xe5");
  DeleteObject(wide);
}

TEST_F(Objects, DcPenTakesTheDcColourAtDrawingTime) {
  HGDIOBJ old = SelectObject(dc, GetStockObject(DC_PEN));
  // The setter returns the previous colour, black by default.
  EXPECT_EQ(SetDCPenColor(dc, RGB(10, 20, 30)), 0u);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 3, 0);
  SetDCPenColor(dc, RGB(40, 50, 60));
  // Continues from (3, 0) with the same pen still selected. A line leaves out its end point, so
  // the first covers x = 0 to 2 and this one 3 to 5.
  LineTo(dc, 6, 0);
  EXPECT_EQ(At(1, 0), Px(10, 20, 30));
  EXPECT_EQ(At(4, 0), Px(40, 50, 60));
  SelectObject(dc, old);
}

TEST(WindowDc, DrawsIntoTheWindowUntilItIsGone) {
  HWND w = zimHostCreateWindow(20, 10);
  HDC dc = GetDC(w);
  ASSERT_NE(dc, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
  RECT r{2, 3, 4, 5};
  ASSERT_TRUE(FillRect(dc, &r, brush));
  int width = 0, height = 0, pitch = 0;
  const std::uint32_t* px = zimHostWindowPixels(w, &width, &height, &pitch);
  ASSERT_NE(px, nullptr);
  // Row 3, column 2 is the rectangle's top left pixel. The pitch is in bytes, so it is divided by
  // 4 to index 32-bit pixels. A COLORREF keeps red in its low byte, while the window's pixels keep
  // blue there.
  EXPECT_EQ(px[3 * (pitch / 4) + 2], 0x00123456u);
  // A compatible memory DC and bitmap, copied to the window.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(dc, 20, 10);
  HGDIOBJ old = SelectObject(mem, bm);
  SetPixel(mem, 7, 7, RGB(1, 2, 3));
  ASSERT_TRUE(BitBlt(dc, 0, 0, 20, 10, mem, 0, 0, SRCCOPY));
  px = zimHostWindowPixels(w, nullptr, nullptr, &pitch);
  EXPECT_EQ(px[7 * (pitch / 4) + 7], 0x00010203u);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 0);  // not this window's
  zimHostDestroyWindow(w);
  EXPECT_FALSE(FillRect(dc, &r, brush));  // the window is gone
  EXPECT_EQ(GetDC(w), nullptr);
  // The DC outlives its window: drawing fails, but it is still held and must be released.
  EXPECT_EQ(ReleaseDC(w, dc), 1);
  EXPECT_FALSE(FillRect(dc, &r, brush));
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  DeleteObject(brush);
}

TEST(PrinterDc, PrintsOnAWhitePageTheHostReadsBack) {
  HDC p = zimHostCreatePrinterDC(30, 20);
  ASSERT_NE(p, nullptr);
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* page = zimHostPrinterPixels(p, &w, &h, &pitch);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(pitch, 120);
  EXPECT_EQ(page[0], 0x00FFFFFFu);
  SetBkMode(p, TRANSPARENT);
  MoveToEx(p, 0, 5, nullptr);
  LineTo(p, 10, 5);
  // `page` was fetched before the line was drawn, so the pointer must show later drawing without
  // another call.
  EXPECT_EQ(page[5 * 30 + 3], 0u);  // the black stock pen
  HBITMAP bm = CreateCompatibleBitmap(p, 2, 2);
  EXPECT_EQ(SelectObject(p, bm), nullptr);  // no bitmaps in a printer DC
  DeleteObject(bm);
  zimHostDeletePrinterDC(p);
  EXPECT_EQ(zimHostPrinterPixels(p, &w, &h, &pitch), nullptr);
  ExpectAllFail(p);
  EXPECT_EQ(zimHostCreatePrinterDC(0, 10), nullptr);
  // 100000 x 100000 pixels would need 40 GB, and the byte count does not fit in 32 bits.
  EXPECT_EQ(zimHostCreatePrinterDC(100000, 100000), nullptr);
  zimHostDeletePrinterDC(nullptr);  // ignored
  // A memory DC is not a printer page.
  HDC mem = CreateCompatibleDC(nullptr);
  EXPECT_EQ(zimHostPrinterPixels(mem, &w, &h, &pitch), nullptr);
  zimHostDeletePrinterDC(mem);
  // Succeeds only if the printer delete above left the memory DC alone.
  EXPECT_TRUE(DeleteDC(mem));
}

}  // namespace
}  // namespace gditest
