// Pixel rules of filled shapes, brushes, raster operations, stretching and
// bitmap bits.
#include <cmath>

#include "tests/gdi/gdi_fixture.h"

namespace gditest {
namespace {

using Fill = Canvas;
// Pixel values as At returns them, with blue in the lowest byte. A COLORREF made by RGB has red
// there, so the two forms cannot be swapped.
constexpr std::uint32_t kBlue = Px(0, 0, 255);
constexpr std::uint32_t kWhite = Px(255, 255, 255);

TEST_F(Fill, FillRectExcludesRightAndBottom) {
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  const int x = 12, y = 9;
  // Spans (7, 4) to (17, 14), so 10 x 10 pixels are painted and the last one is (16, 13).
  RECT r{x - 5, y - 5, x + 5, y + 5};
  ASSERT_TRUE(FillRect(dc, &r, brush));
  EXPECT_EQ(Count(kBlue), 100);
  EXPECT_EQ(At(x - 5, y - 5), kBlue);
  EXPECT_EQ(At(x + 4, y + 4), kBlue);
  EXPECT_EQ(At(x + 5, y), 0u);
  // Empty and inverted rectangles draw nothing.
  RECT empty{20, 20, 20, 30}, inverted{25, 25, 21, 21};
  FillRect(dc, &empty, brush);
  FillRect(dc, &inverted, brush);
  EXPECT_EQ(Count(kBlue), 100);
  // Partly and far outside: clipped.
  RECT huge{-2000000000, 30, 2000000000, 2000000000};
  // The width of 4,000,000,000 does not fit in a signed 32-bit int, so the edges have to be
  // clipped before they are subtracted. Only rows 30 and 31 remain on the 32 x 32 surface, clear
  // of the first square.
  FillRect(dc, &huge, brush);
  EXPECT_EQ(Count(kBlue), 100 + 2 * 32);
  DeleteObject(brush);
}

TEST_F(Fill, FrameRectPaintsTheOnePixelBorderInside) {
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  RECT r{10 - 6, 10 - 6, 10 + 6, 10 + 6};
  ASSERT_TRUE(FrameRect(dc, &r, white));
  // The rectangle is 12 pixels on a side: 4 * 12 less the four corners counted twice gives 44.
  EXPECT_EQ(Count(kWhite), 44);
  EXPECT_EQ(At(4, 4), kWhite);
  EXPECT_EQ(At(15, 15), kWhite);
  EXPECT_EQ(At(16, 15), 0u);
  EXPECT_EQ(At(5, 5), 0u);
  DeleteObject(white);
}

TEST_F(Fill, PolygonFillsPixelsInsideByTheAlternateRule) {
  SelectObject(dc, GetStockObject(NULL_PEN));
  UseBrush(CreateSolidBrush(RGB(0, 0, 255)));
  const POINT square[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
  ASSERT_TRUE(Polygon(dc, square, 4));
  EXPECT_EQ(Count(kBlue), 100);
  EXPECT_EQ(At(11, 11), kBlue);
  EXPECT_EQ(At(12, 11), 0u);

  // A five-pointed star drawn in one stroke: its centre is covered twice
  // and stays empty under the alternate rule.
  Reset(64, 64);
  SelectObject(dc, GetStockObject(NULL_PEN));
  UseBrush(CreateSolidBrush(RGB(0, 0, 255)));
  POINT star[5];
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + i * 4 * M_PI / 5;
    star[i] =
        POINT{static_cast<LONG>(32 + 30 * std::cos(a)), static_cast<LONG>(32 + 30 * std::sin(a))};
  }
  ASSERT_TRUE(Polygon(dc, star, 5));
  EXPECT_EQ(At(32, 33), 0u);
  EXPECT_EQ(At(32, 8), kBlue);  // inside the top point
}

TEST_F(Fill, SlantedPolygonEdgesKeepThePixelsWhosePointIsInside) {
  // A pixel belongs to a polygon when its own point (x, y) does, its top
  // and left edges included: the pixels Windows fills for these triangles.
  SelectObject(dc, GetStockObject(NULL_PEN));
  UseBrush(CreateSolidBrush(RGB(0, 0, 255)));
  const POINT down[] = {{2, 2}, {10, 2}, {2, 10}}, up[] = {{20, 2}, {28, 10}, {20, 10}};
  ASSERT_TRUE(Polygon(dc, down, 3));
  ASSERT_TRUE(Polygon(dc, up, 3));
  PixelSet expected;
  for (int y = 2; y < 10; ++y) {
    for (int x = 2; x <= 2 + 9 - y; ++x) expected.insert({x, y});    // 8 pixels in row 2
    for (int x = 20; x <= 20 + y - 3; ++x) expected.insert({x, y});  // none in row 2
  }
  EXPECT_EQ(Painted(), expected);
}

TEST_F(Fill, PolygonsFarOutsideAreClipped) {
  SelectObject(dc, GetStockObject(NULL_PEN));
  UseBrush(CreateSolidBrush(RGB(0, 0, 255)));
  // At the height of the surface this triangle is still about a billion units wide, so it covers
  // all 1,024 pixels. Products of its edge lengths reach 4e18, far beyond 32 bits.
  const POINT around[] = {{-1000000000, -1000000000}, {1000000000, -1000000000}, {0, 1000000000}};
  ASSERT_TRUE(Polygon(dc, around, 3));
  EXPECT_EQ(Count(kBlue), 32 * 32);
  Reset(32, 32);
  UseBrush(CreateSolidBrush(RGB(0, 0, 255)));
  // Shares the rows from 5 down with the surface but lies wholly to the left of it, so a fill that
  // clips only by rows would fail here.
  const POINT away[] = {{-1000000000, 5}, {-900000000, 5}, {-950000000, 2000000000}};
  ASSERT_TRUE(Polygon(dc, away, 3));
  EXPECT_EQ(Count(kBlue), 0);
}

TEST_F(Fill, PolygonWithAPenOutlinesThroughItsVertices) {
  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
  UseBrush(CreateSolidBrush(RGB(0, 0, 255)));
  const POINT square[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
  Polygon(dc, square, 4);
  EXPECT_EQ(At(12, 12), kWhite);  // the outline reaches the vertex pixels
  EXPECT_EQ(At(2, 7), kWhite);
  EXPECT_EQ(At(7, 7), kBlue);
  // The outline runs from 2 to 12 inclusive, 11 pixels on a side: 4 * 11 - 4 = 40. It takes in the
  // right and bottom edges that the fill alone leaves out.
  EXPECT_EQ(Count(kWhite), 40);
}

TEST_F(Fill, EllipseCoversCentresInsideWithTheOutlineOnItsEdgePixels) {
  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
  UseBrush(CreateSolidBrush(RGB(0, 0, 255)));
  // The box excludes its right and bottom edges, so the circle has its centre at (10, 10) and
  // touches columns and rows 0 and 19.
  ASSERT_TRUE(Ellipse(dc, 0, 0, 20, 20));
  // Every covered pixel has its centre inside the circle of radius 10.
  for (auto [x, y] : Painted()) EXPECT_LT(std::hypot(x + 0.5 - 10, y + 0.5 - 10), 10.0);
  EXPECT_EQ(At(0, 9), kWhite);  // leftmost column of the middle row
  EXPECT_EQ(At(19, 10), kWhite);
  EXPECT_EQ(At(10, 0), kWhite);
  EXPECT_EQ(At(1, 9), kBlue);
  EXPECT_EQ(At(10, 10), kBlue);
  EXPECT_EQ(At(0, 0), 0u);
  EXPECT_EQ(At(20, 10), 0u);
  // Symmetric about both axes.
  for (auto [x, y] : Painted()) {
    // Columns 0 to 19 mirror as 19 - x: column 0 pairs with 19, and 9 with 10.
    EXPECT_EQ(At(19 - x, y), At(x, y));
    EXPECT_EQ(At(x, 19 - y), At(x, y));
  }
  // A huge ellipse around the surface covers it all without looping over
  // its size.
  Reset(16, 16);
  UseBrush(CreateSolidBrush(RGB(0, 0, 255)));
  SelectObject(dc, GetStockObject(NULL_PEN));
  ASSERT_TRUE(Ellipse(dc, -1000000000, -1000000000, 1000000000, 1000000000));
  EXPECT_EQ(Count(kBlue), 256);
}

TEST_F(Fill, PatternBrushTilesFromTheSurfaceOrigin) {
  std::uint32_t bits[64];
  // Eight is not a multiple of 3, so the marked pixels shift from row to row, and a tile read with
  // x and y swapped or from a wrong start gives other colours.
  for (int i = 0; i < 64; ++i) bits[i] = (i % 3 == 0) ? 0xFF112233u : 0xFF000000u;
  HBITMAP pattern = CreateBitmap(8, 8, 1, 32, bits);
  HBRUSH brush = CreatePatternBrush(pattern);
  ASSERT_NE(brush, nullptr);
  DeleteObject(pattern);  // the brush keeps its own copy
  // The corner is deliberately not a multiple of 8. Pixel (3, 5) must take bits[43], which is
  // black; tiling from the corner of the rectangle would put bits[0], a coloured pixel, there.
  RECT r{3, 5, 30, 29};
  FillRect(dc, &r, brush);
  for (int y = 5; y < 29; ++y)
    for (int x = 3; x < 30; ++x) ASSERT_EQ(At(x, y), bits[(y % 8) * 8 + x % 8]) << x << "," << y;
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectA(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_PATTERN));
  DeleteObject(brush);
}

TEST_F(Fill, PatInvertTwiceRestoresThePicture) {
  for (int i = 0; i < 32; ++i) SetPixel(dc, i, i, RGB(i * 7, 200, 13));
  const auto before = Pixels();
  std::uint32_t bits[64];
  for (int i = 0; i < 64; ++i) bits[i] = (i & 1) ? 0xFF00FF00u : 0xFF000000u;
  HBITMAP pattern = CreateBitmap(8, 8, 1, 32, bits);
  UseBrush(CreatePatternBrush(pattern));
  // PATINVERT XORs the brush into the picture, so a second pass undoes the first. The area sticks
  // out on the left and at the bottom and is clipped to columns 0 to 24 and rows 3 to 31.
  ASSERT_TRUE(PatBlt(dc, -5, 3, 30, 40, PATINVERT));
  // Guards the last check, which would also hold if PatBlt did nothing.
  EXPECT_NE(Pixels(), before);
  // The tile counts from the surface origin even though the blit starts at x = -5: bits[25] is
  // green, while counting from the blit's corner would give a black entry.
  EXPECT_EQ(At(1, 3), before[3 * 32 + 1] ^ bits[3 * 8 + 1]);
  ASSERT_TRUE(PatBlt(dc, -5, 3, 30, 40, PATINVERT));
  EXPECT_EQ(Pixels(), before);
  DeleteObject(pattern);
}

// Adds a second 32 x 32 surface, src, as the source of blits onto the canvas of the base fixture.
class TwoCanvases : public Canvas {
 protected:
  void SetUp() override {
    // The base goes first because src is made compatible with its dc.
    Canvas::SetUp();
    src = CreateCompatibleDC(dc);
    srcBitmap = CreateBitmap(32, 32, 1, 32, nullptr);
    srcOld = SelectObject(src, srcBitmap);
  }
  void TearDown() override {
    // A bitmap cannot be deleted while a DC holds it, so the old one goes back in first. The base
    // is torn down last, in the reverse order of SetUp.
    SelectObject(src, srcOld);
    DeleteDC(src);
    DeleteObject(srcBitmap);
    Canvas::TearDown();
  }
  HDC src = nullptr;
  HBITMAP srcBitmap = nullptr;
  HGDIOBJ srcOld = nullptr;
};

TEST_F(TwoCanvases, SrcPaintOrsAndSrcCopyCopies) {
  SetPixel(dc, 1, 1, RGB(0x10, 0x20, 0x30));
  SetPixel(src, 1, 1, RGB(0x01, 0x02, 0x04));
  SetPixel(src, 2, 2, RGB(0x40, 0x50, 0x60));
  // Each channel is ORed: 0x30 | 0x04 = 0x34. At (2, 2) the destination was still zero, so the
  // source value arrives unchanged.
  ASSERT_TRUE(BitBlt(dc, 0, 0, 32, 32, src, 0, 0, SRCPAINT));
  EXPECT_EQ(At(1, 1), Px(0x11, 0x22, 0x34));
  EXPECT_EQ(At(2, 2), Px(0x40, 0x50, 0x60));
  // Covers (10, 10) to (14, 14), which leaves (15, 15) as it was.
  ASSERT_TRUE(BitBlt(dc, 10, 10, 5, 5, src, 0, 0, SRCCOPY));
  EXPECT_EQ(At(11, 11), Px(0x01, 0x02, 0x04));
  EXPECT_EQ(At(15, 15), 0u);
  // Copying within one DC onto an overlapping place reads the old pixels.
  ASSERT_TRUE(BitBlt(dc, 1, 1, 10, 10, dc, 0, 0, SRCCOPY));
  // Old (1, 1) lands on (2, 2) and old (2, 2) on (3, 3). A plain top-down copy in place would
  // instead drag the pixel of (0, 0) along the diagonal.
  EXPECT_EQ(At(2, 2), Px(0x11, 0x22, 0x34));
  EXPECT_EQ(At(3, 3), Px(0x40, 0x50, 0x60));
}

TEST_F(TwoCanvases, BlitsTakeOnlyTheSourceThatExistsAndOverlapEitherWay) {
  // Each source pixel holds its own coordinates in red and green, so a copied pixel shows where it
  // was read.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) SetPixel(src, x, y, RGB(x, y, 7));
  SetPixel(dc, 20, 20, RGB(9, 9, 9));
  // From (20, 24) the source has only 12 columns and 8 rows left, so just (0, 0) to (11, 7) are
  // written.
  ASSERT_TRUE(BitBlt(dc, 0, 0, 32, 32, src, 20, 24, SRCCOPY));
  EXPECT_EQ(At(0, 0), Px(20, 24, 7));
  EXPECT_EQ(At(11, 7), Px(31, 31, 7));
  EXPECT_EQ(At(12, 0), 0u);            // beyond the source's right edge
  EXPECT_EQ(At(0, 8), 0u);             // and below its bottom
  EXPECT_EQ(At(20, 20), Px(9, 9, 9));  // untouched
  // Within one DC, shifting up and left reads each pixel before it is overwritten.
  ASSERT_TRUE(BitBlt(src, 0, 0, 30, 30, src, 2, 2, SRCCOPY));
  EXPECT_EQ(GetPixel(src, 0, 0), RGB(2, 2, 7));
  EXPECT_EQ(GetPixel(src, 29, 29), RGB(31, 31, 7));
  // The surface already holds the first shift, so (3, 0) reads (0, 1), whose value is now (2, 3).
  ASSERT_TRUE(BitBlt(src, 3, 0, 20, 20, src, 0, 1, SRCCOPY));  // down-left rows, right shift
  EXPECT_EQ(GetPixel(src, 3, 0), RGB(2, 3, 7));
  EXPECT_EQ(GetPixel(src, 22, 19), RGB(21, 22, 7));
}

TEST_F(TwoCanvases, HalftoneStretchAveragesAndColorOnColorPicks) {
  // 2 x 2 blocks of four values each shrink to their mean.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) SetPixel(src, x, y, RGB(((x + y) & 1) ? 200 : 100, x * 4, 0));
  // The call returns the mode it replaces, which is BLACKONWHITE in a DC where none was set.
  ASSERT_EQ(SetStretchBltMode(dc, HALFTONE), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(dc, 0, 0, 16, 16, src, 0, 0, 32, 32, SRCCOPY));
  // Each block holds two reds of 200 and two of 100, hence 150. Destination column 3 covers source
  // columns 6 and 7.
  EXPECT_EQ(At(3, 5), Px(150, 26, 0));  // green: mean of 24 and 28
  EXPECT_EQ(At(16, 5), 0u);
  SetStretchBltMode(dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(dc, 0, 0, 16, 16, src, 0, 0, 32, 32, SRCCOPY));
  // The sample is the lower right pixel of its 2 x 2 block, with red 100 and green 28, so it
  // cannot be mistaken for the mean.
  const COLORREF c = GetPixel(src, 7, 11);  // destination (3, 5) samples (7, 11)
  EXPECT_EQ(At(3, 5), Px(GetRValue(c), GetGValue(c), GetBValue(c)));
}

TEST_F(TwoCanvases, HalftoneWeighsPartlyCoveredSourcePixelsByTheirShare) {
  // Three source pixels onto two: each destination pixel covers 1.5 of them.
  SetPixel(src, 0, 0, RGB(30, 0, 0));
  SetPixel(src, 1, 0, RGB(60, 0, 0));
  SetPixel(src, 2, 0, RGB(90, 0, 0));
  SetStretchBltMode(dc, HALFTONE);
  ASSERT_TRUE(StretchBlt(dc, 0, 0, 2, 1, src, 0, 0, 3, 1, SRCCOPY));
  EXPECT_EQ(At(0, 0), Px(40, 0, 0));  // (30 + 0.5 * 60) / 1.5
  EXPECT_EQ(At(1, 0), Px(80, 0, 0));  // (0.5 * 60 + 90) / 1.5
  // Mirrored source (negative width) reverses the picture.
  ASSERT_TRUE(StretchBlt(dc, 0, 1, 2, 1, src, 3, 0, -3, 1, SRCCOPY));
  EXPECT_EQ(At(0, 1), Px(80, 0, 0));
  EXPECT_EQ(At(1, 1), Px(40, 0, 0));
}

TEST_F(Fill, GetDIBitsWithAPositiveHeightGivesTheBottomRowFirst) {
  Reset(4, 3);
  SetPixel(dc, 0, 0, RGB(1, 0, 0));  // top row
  SetPixel(dc, 0, 2, RGB(3, 0, 0));  // bottom row
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With no buffer the call only fills in the header, and biSize must be set for that. The height
  // it leaves there is used by the next call.
  ASSERT_EQ(GetDIBits(dc, bitmap, 0, 3, nullptr, &info, DIB_RGB_COLORS), 3);
  EXPECT_EQ(info.bmiHeader.biWidth, 4);
  EXPECT_EQ(info.bmiHeader.biBitCount, 32);
  std::uint32_t buf[12] = {};
  ASSERT_EQ(GetDIBits(dc, bitmap, 0, 3, buf, &info, DIB_RGB_COLORS), 3);
  // Rows are four values long, so buf[0] starts the first row stored and buf[8] the third.
  EXPECT_EQ(buf[0], Px(3, 0, 0));
  EXPECT_EQ(buf[8], Px(1, 0, 0));
  // A negative height asks for the top row first, which swaps the two ends.
  info.bmiHeader.biHeight = -3;
  ASSERT_EQ(GetDIBits(dc, bitmap, 0, 3, buf, &info, DIB_RGB_COLORS), 3);
  EXPECT_EQ(buf[0], Px(1, 0, 0));
  EXPECT_EQ(buf[8], Px(3, 0, 0));
  info.bmiHeader.biBitCount = 24;
  // A 24-bit request is answered with 0 lines.
  EXPECT_EQ(GetDIBits(dc, bitmap, 0, 3, buf, &info, DIB_RGB_COLORS), 0);
}

TEST_F(Fill, BitmapBitsRoundTripTopRowFirst) {
  Reset(3, 2);
  const std::uint32_t in[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(SetBitmapBits(bitmap, sizeof in, in), static_cast<LONG>(sizeof in));
  // The third value is the last pixel of the top row, as rows are 3 wide, and its raw 3 lands in
  // the blue channel.
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 3));
  std::uint32_t out[6] = {};
  EXPECT_EQ(GetBitmapBits(bitmap, sizeof out, out), static_cast<LONG>(sizeof out));
  EXPECT_EQ(std::vector<std::uint32_t>(out, out + 6), std::vector<std::uint32_t>(in, in + 6));
  // A short buffer gets what fits.
  EXPECT_EQ(GetBitmapBits(bitmap, 5, out), 5);
}

TEST_F(Fill, PathsFillAndStroke) {
  SelectObject(dc, GetStockObject(NULL_PEN));
  UseBrush(CreateSolidBrush(RGB(0, 0, 255)));
  // FillPath needs a path finished by EndPath, so it fails before the first one and again once a
  // fill has consumed it.
  EXPECT_FALSE(FillPath(dc));  // no path yet
  ASSERT_TRUE(BeginPath(dc));
  MoveToEx(dc, 2, 2, nullptr);
  LineTo(dc, 12, 2);
  LineTo(dc, 12, 12);
  LineTo(dc, 2, 12);
  EXPECT_TRUE(Painted().empty());  // recorded, not drawn
  // Joins (2, 12) back to (2, 2), giving the same square as in the polygon test and the same 100
  // pixels.
  ASSERT_TRUE(CloseFigure(dc));
  ASSERT_TRUE(EndPath(dc));
  ASSERT_TRUE(FillPath(dc));
  EXPECT_EQ(Count(kBlue), 100);
  EXPECT_FALSE(FillPath(dc));  // the path is used up

  UsePen(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
  const POINT tri[] = {{20, 20}, {30, 20}, {30, 30}};
  BeginPath(dc);
  // Polygon closes its own figure, so no CloseFigure is needed before EndPath.
  Polygon(dc, tri, 3);
  EndPath(dc);
  ASSERT_TRUE(StrokePath(dc));
  EXPECT_EQ(At(30, 30), kWhite);
  EXPECT_EQ(At(25, 25), kWhite);  // the closing diagonal
  EXPECT_EQ(At(28, 22), 0u);      // stroked, not filled
}

}  // namespace
}  // namespace gditest
