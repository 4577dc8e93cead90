// Fonts and text: the font engine (faces, metrics, glyphs, outlines) and
// the GDI text calls built on it.
#include <cmath>
#include <cstring>

#include "platform/text/fontengine.h"
#include "tests/gdi/gdi_fixture.h"

namespace gditest {
namespace {

namespace text = platform::text;

// "中文测试" (Chinese test) in code page 936.
const char kChinese[] = "\xd6\xd0\xce\xc4\xb2\xe2\xca\xd4";

// Builds a request in which all but height, weight and face name stay zero. A positive height asks
// for the height of the cell, a negative one for that of the characters. The copy stops one byte
// short of the field, so a long name is cut and the zeroed structure supplies the terminator.
LOGFONTA Font(LONG height, const char* face, LONG weight = FW_NORMAL) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

TEST(FontEngine, DecodesCodePage936) {
  // A length of -1 reads up to the terminator; otherwise it counts input units, so 1 takes only
  // the first byte of "ab". Eight bytes give four characters here, and in the UTF-16 case a
  // surrogate pair becomes a single code point.
  EXPECT_EQ(text::DecodeCp936(kChinese, -1), std::u32string(U"\u4e2d\u6587\u6d4b\u8bd5"));
  EXPECT_EQ(text::DecodeCp936("ab", 1), std::u32string(U"a"));
  EXPECT_EQ(text::DecodeUtf16(u"x\U0001F600", -1), std::u32string(U"x\U0001F600"));
}

TEST(FontEngine, HeightSignSelectsCharacterOrCellHeight) {
  for (const char* face : {"Times New Roman", "Arial", ""}) {
    SCOPED_TRACE(face);
    text::FontPtr cell = text::OpenFont(Font(20, face));
    text::FontPtr character = text::OpenFont(Font(-20, face));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(cell->GetMetrics().height, 20);
    EXPECT_EQ(character->GetMetrics().emPixels, 20);
    // With -20 the em is 20 pixels and the cell comes out larger. With 20 the cell itself is 20,
    // shared out exactly between ascent and descent.
    EXPECT_GT(character->GetMetrics().height, 20);  // plus the internal leading
    EXPECT_EQ(cell->GetMetrics().ascent + cell->GetMetrics().descent, 20);
    // Cached: the same request gives the same font.
    EXPECT_EQ(text::OpenFont(Font(20, face)), cell);
  }
  // Zero asks for the default size.
  EXPECT_GT(text::OpenFont(Font(0, ""))->GetMetrics().height, 8);
}

TEST(FontEngine, WidthStretchesAndBoldWidens) {
  text::FontPtr normal = text::OpenFont(Font(-30, "Arial"));
  LOGFONTA wide = Font(-30, "Arial");
  // The width field asks for an average character width in pixels, so twice the font's own average
  // stretches every advance by about two. The tolerance of 2 leaves room for rounding to whole
  // pixels.
  wide.lfWidth = normal->GetMetrics().avgCharWidth * 2;
  EXPECT_NEAR(text::OpenFont(wide)->Advance(U'M'), 2 * normal->Advance(U'M'), 2);
  // Bold is only required not to be narrower; an equal advance is accepted.
  EXPECT_GE(text::OpenFont(Font(-30, "Arial", FW_BOLD))->Advance(U'M'), normal->Advance(U'M'));
}

TEST(FontEngine, MonoGlyphsHaveOnlyFullOrNoCoverage) {
  text::FontPtr f = text::OpenFont(Font(-24, "Times New Roman"));
  const text::GlyphBitmap* g = f->Glyph(U'g', text::RenderMode::kMono);
  ASSERT_NE(g->coverage, nullptr);
  int set = 0;
  for (int i = 0; i < g->width * g->height; ++i) {
    ASSERT_TRUE(g->coverage[i] == 0 || g->coverage[i] == 255);
    set += g->coverage[i] == 255;
  }
  EXPECT_GT(set, 10);
  // The top value counts rows from the baseline up to the first row of the bitmap, so height minus
  // top is the number of rows below the baseline. With 16 rows and a top of 11, five would hang
  // below.
  EXPECT_GT(g->height - g->top, 0);  // 'g' descends below the baseline
  // A blank character still has a glyph record, but its coverage is null. Code that reads the
  // coverage has to test for that first.
  EXPECT_EQ(f->Glyph(U' ', text::RenderMode::kMono)->coverage, nullptr);
  const text::GlyphBitmap* gray = f->Glyph(U'g', text::RenderMode::kAntialiased);
  bool partial = false;
  for (int i = 0; i < gray->width * gray->height; ++i)
    partial |= gray->coverage[i] > 0 && gray->coverage[i] < 255;
  EXPECT_TRUE(partial);
}

TEST(FontEngine, ChineseFallsBackToACjkFace) {
  // The face asked for is a Latin one, so both the bitmap and the advance of these characters have
  // to come from the fall-back. Chinese characters are about as wide as the em, here 16 pixels,
  // hence the bound of 8.
  text::FontPtr latin = text::OpenFont(Font(-16, "Times New Roman"));
  const std::u32string s = text::DecodeCp936(kChinese, -1);
  for (char32_t ch : s) {
    const text::GlyphBitmap* g = latin->Glyph(ch, text::RenderMode::kMono);
    EXPECT_NE(g->coverage, nullptr);
    EXPECT_GT(latin->Advance(ch), 8);
  }
  // A Chinese face name finds a face that has the characters itself.
  text::FontPtr song = text::OpenFont(Font(-16, "\xcb\xce\xcc\xe5"));  // SimSun
  ASSERT_NE(song, nullptr);
  EXPECT_NE(song->Glyph(s[0], text::RenderMode::kMono)->coverage, nullptr);
}

// Signed area by the shoelace formula, positive for a counter-clockwise contour with y pointing
// up. The index j trails i and starts at the last point, so the closing edge is counted although
// the contour does not repeat its first point. For (0,0), (1,0), (1,1) the terms are 0, 0 and 1,
// which gives 0.5. An empty contour gives 0, as the loop never runs.
double Area(const std::vector<text::OutlinePoint>& c) {
  double a = 0;
  for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++)
    a += c[j].x * c[i].y - c[i].x * c[j].y;
  return a / 2;
}

TEST(FontEngine, OutlinesAreClosedOrientedAndFlattenedToTheDeviation) {
  for (const char* face : {"Times New Roman", "Arial"}) {
    SCOPED_TRACE(face);
    // The size does not matter here, because outlines are given in em units.
    text::FontPtr f = text::OpenFont(Font(0, face));
    text::GlyphOutline coarse, fine;
    ASSERT_TRUE(f->Outline(U'O', 0.1f, &coarse));
    // The second argument is the allowed deviation from the true curve, so a smaller one needs
    // more points. The letter O is all curves, which makes the difference show.
    ASSERT_TRUE(f->Outline(U'O', 0.001f, &fine));
    ASSERT_EQ(fine.contours.size(), 2u);  // outer ring and hole
    std::size_t coarsePoints = 0, finePoints = 0;
    for (const auto& c : coarse.contours) coarsePoints += c.size();
    for (const auto& c : fine.contours) finePoints += c.size();
    EXPECT_GT(finePoints, coarsePoints);
    // The larger contour (the outer one) runs counter-clockwise, the hole clockwise.
    const double a0 = Area(fine.contours[0]), a1 = Area(fine.contours[1]);
    EXPECT_GT(std::max(a0, a1), 0);
    EXPECT_LT(std::min(a0, a1), 0);
    EXPECT_GT(std::fabs(std::max(a0, a1)), std::fabs(std::min(a0, a1)));
    for (const auto& c : fine.contours) {
      ASSERT_GE(c.size(), 3u);
      // The last point must differ from the first: the closing edge is implied, and whoever uses
      // the contour has to add it.
      EXPECT_FALSE(c.front().x == c.back().x && c.front().y == c.back().y);
      for (const auto& p : c) {  // em units: the glyph is about one em high
        EXPECT_GT(p.y, -0.3f);
        EXPECT_LT(p.y, 1.0f);
      }
    }
    EXPECT_GT(fine.advance, 0.5f);
    EXPECT_LT(fine.advance, 1.2f);
    // The black box reaches from originY, its top edge above the baseline, down to the lowest
    // point of the outline. With a top of 0.7 and a lowest point of -0.01 its height would be
    // 0.71.
    EXPECT_NEAR(
        fine.blackBoxY,
        fine.originY -
            [&] {
              // Starting at 1 is high enough, since every y of these contours was just checked to
              // lie below 1.
              float lo = 1;
              for (const auto& c : fine.contours)
                for (const auto& p : c) lo = std::min(lo, p.y);
              return lo;
            }(),
        1e-5);
  }
  // Outlines for Chinese come from the fall-back face.
  text::GlyphOutline zh;
  EXPECT_TRUE(text::OpenFont(Font(0, "Arial"))->Outline(U'\u4e2d', 0.01f, &zh));
  EXPECT_FALSE(zh.contours.empty());
}

using Text = Canvas;

TEST_F(Text, ChineseTextRendersAndItsExtentGrowsWithTheString) {
  Reset(200, 40);
  HFONT font =
      CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "\xcb\xce\xcc\xe5");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(1, 2, 3));
  ASSERT_TRUE(TextOutA(dc, 5, 5, kChinese, 8));
  // Each of the four characters left pixels of exactly the text colour.
  SIZE one{}, two{}, all{};
  // The counts are bytes, not characters. In code page 936 each of these characters takes two, so
  // 2, 4 and 8 measure one, two and four of them.
  ASSERT_TRUE(GetTextExtentPoint32A(dc, kChinese, 2, &one));
  ASSERT_TRUE(GetTextExtentPoint32A(dc, kChinese, 4, &two));
  ASSERT_TRUE(GetTextExtentPoint32A(dc, kChinese, 8, &all));
  EXPECT_GT(one.cx, 10);
  EXPECT_GT(two.cx, one.cx);
  EXPECT_GT(all.cx, two.cx);
  EXPECT_EQ(all.cy, one.cy);
  // The four characters are taken to be equally wide, and the text starts at x = 5. Slice k
  // therefore covers cw columns from 5 + k * cw, and each slice needs pixels of its own, so a
  // missing character cannot hide behind its neighbours.
  const int cw = all.cx / 4;
  for (int k = 0; k < 4; ++k) {
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 5 + k * cw; x < 5 + (k + 1) * cw; ++x) n += At(x, y) == Px(1, 2, 3);
    EXPECT_GT(n, 15) << "character " << k;
  }
  EXPECT_EQ(Count(Px(1, 2, 3)) + Count(0), 200 * 40);  // no other colours: no anti-aliasing
  SelectObject(dc, old);
  DeleteObject(font);
}

// The bounding box of the pixels of one colour.
RECT Bounds(const PixelSet& s) {
  // The box starts inside out, so the first pixel replaces all four sides. Right and bottom are
  // exclusive: the single pixel (3, 4) gives 3, 4, 4, 5. An empty set leaves the box inside out,
  // with left greater than right.
  RECT r{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  for (auto [x, y] : s) {
    r.left = std::min<LONG>(r.left, x);
    r.top = std::min<LONG>(r.top, y);
    r.right = std::max<LONG>(r.right, x + 1);
    r.bottom = std::max<LONG>(r.bottom, y + 1);
  }
  return r;
}

TEST_F(Text, GlyphsOfAStringStandWhereWindowsPutsThem) {
  // "Cross check" in a 16-pixel cell of DejaVu Sans, unsmoothed, drawn
  // from x = 10: the last ink column of each prefix, as Windows' GDI draws
  // it (hinted advances at the 14-pixel em).
  Reset(128, 32);
  HFONT font = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0,
                           "DejaVu Sans");
  HGDIOBJ old = SelectObject(dc, font);
  if (text::OpenFont(Font(16, "DejaVu Sans"))->FamilyName() != "DejaVu Sans")
    GTEST_SKIP() << "no DejaVu Sans";
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  const char s[] = "Cross check";
  const int lastInk[] = {18, 24, 32, 40, 48, 48, 60, 69, 78, 86, 94};
  for (int n = 1; n <= 11; ++n) {
    ASSERT_TRUE(PatBlt(dc, 0, 0, 128, 32, BLACKNESS));
    TextOutA(dc, 10, 4, s, n);
    EXPECT_EQ(Bounds(Painted()).right - 1, lastInk[n - 1]) << n << " characters";
  }
  SelectObject(dc, old);
  DeleteObject(font);
}

TEST_F(Text, AlignmentPlacesTheReferencePoint) {
  Reset(200, 100);
  HFONT font = CreateFontA(30, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 30);
  SIZE ext{};
  GetTextExtentPoint32A(dc, "HH", 2, &ext);

  TextOutA(dc, 20, 10, "HH", 2);  // left, top
  RECT topLeft = Bounds(Painted());
  EXPECT_GE(topLeft.left, 20);
  EXPECT_LT(topLeft.left, 24);
  EXPECT_GE(topLeft.top, 10);
  // The cell top is at y = 10, so the baseline is at 10 plus the ascent. Since the bottom of the
  // box is exclusive, the last row of the letter is the one just above the baseline; one row less
  // is tolerated.
  EXPECT_LE(topLeft.bottom, 10 + tm.tmAscent);  // 'H' sits on the baseline
  EXPECT_GE(topLeft.bottom, 10 + tm.tmAscent - 1);

  // Reset replaces the DC along with the bitmap, so font, background mode, colour and alignment
  // fall back to their defaults and have to be set again before each drawing.
  Reset(200, 100);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
  TextOutA(dc, 150, 60, "HH", 2);
  RECT right = Bounds(Painted());
  EXPECT_EQ(right.bottom, 60);  // on the baseline
  EXPECT_LE(right.right, 150);
  EXPECT_GT(right.right, 150 - 5);
  // Alignment only moves the text. The inked width has to be the same as in the first drawing.
  EXPECT_EQ(right.right - right.left, topLeft.right - topLeft.left);

  Reset(200, 100);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  SetTextAlign(dc, TA_CENTER | TA_BOTTOM);
  TextOutA(dc, 100, 90, "HH", 2);
  RECT centre = Bounds(Painted());
  EXPECT_NEAR((centre.left + centre.right) / 2.0, 100, 3);
  // TA_BOTTOM puts the lower edge of the cell at y = 90, and the baseline lies one descent above
  // it.
  EXPECT_EQ(centre.bottom, 90 - tm.tmDescent);
  SelectObject(dc, old);
  DeleteObject(font);
}

TEST_F(Text, EscapementTurnsTheBaseline) {
  Reset(100, 200);
  // The escapement is in tenths of a degree, counter-clockwise: 900 turns the baseline straight
  // up. The surface is therefore taller than it is wide, and the text starts near its bottom.
  HFONT font = CreateFontA(-20, 0, 900, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  SetTextAlign(dc, TA_BASELINE);
  ASSERT_TRUE(TextOutA(dc, 50, 180, "HHHHHH", 6));
  RECT r = Bounds(Painted());
  EXPECT_GT(r.bottom - r.top, 3 * (r.right - r.left));  // runs upwards
  // The bounds are exclusive, so 181 and 51 still admit the row and the column of the reference
  // point (50, 180) itself.
  EXPECT_LE(r.bottom, 181);
  EXPECT_LE(r.right, 51);  // glyph tops point left, away from the baseline's right side
  SelectObject(dc, old);
  DeleteObject(font);
}

TEST_F(Text, PolyTextOutClipsToTheRectangleAndOpaqueFillsTheCell) {
  Reset(120, 40);
  HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  // The first text starts at x = 2 and runs well past its rectangle, which ends at x = 20. The
  // second starts at x = 60 and has no clipping flag, so its empty rectangle must not matter.
  POLYTEXTA t[2] = {{2, 2, 5, "WWWWW", ETO_CLIPPED, {0, 0, 20, 40}, nullptr},
                    {60, 2, 3, "WWW", 0, {0, 0, 0, 0}, nullptr}};
  ASSERT_TRUE(PolyTextOutA(dc, t, 2));
  const PixelSet both = Painted();
  // The same texts without clipping: the clipped one keeps exactly its
  // pixels inside the rectangle.
  Reset(120, 40);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  // Only the first entry is drawn this time, unclipped, as the reference for what the rectangle
  // should have kept.
  t[0].uiFlags = 0;
  ASSERT_TRUE(PolyTextOutA(dc, t, 1));
  PixelSet inside, second;
  for (auto [x, y] : Painted())
    if (x < 20) inside.insert({x, y});
  for (auto [x, y] : both)
    if (x >= 20) second.insert({x, y});
  // The margin of 10 pixels makes sure that clipping had something to cut off; otherwise the
  // comparison would prove nothing.
  EXPECT_LT(inside.size() + 10, Painted().size());  // the text does reach past the clip
  // Equal sizes together with the membership check below mean that the pixels left of x = 20 are
  // exactly those of the reference, with none missing and none added.
  EXPECT_EQ(both.size(), inside.size() + second.size());
  for (auto p : inside) EXPECT_EQ(both.count(p), 1u);
  for (auto [x, y] : second) EXPECT_GE(x, 60);  // only the second, unclipped text
  // Far outside: nothing, no failure.
  POLYTEXTA far{-2000000000, 2000000000, 3, "abc", ETO_CLIPPED, {0, 0, 120, 40}, nullptr};
  EXPECT_TRUE(PolyTextOutA(dc, &far, 1));

  Reset(120, 40);
  SelectObject(dc, font);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(0, 0, 255));
  SetTextColor(dc, RGB(255, 255, 255));
  TextOutA(dc, 10, 5, "ab", 2);
  SIZE ext{};
  GetTextExtentPoint32A(dc, "ab", 2, &ext);
  // Opaque mode fills the whole cell, so background and text pixels together make up the measured
  // extent. This would fail if ink stuck out of the cell or the cell did not fit on the surface.
  EXPECT_EQ(Count(Px(0, 0, 255)) + Count(Px(255, 255, 255)), ext.cx * ext.cy);
  SelectObject(dc, old);
  DeleteObject(font);
}

TEST_F(Text, DrawTextMeasuresWithCalcRectAndDrawsWithNoClip) {
  Reset(100, 60);
  HFONT font = CreateFontA(16, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  // The rectangle is far too small on purpose. Measuring keeps its top left corner and moves the
  // right and bottom sides to fit the text, and the drawing below then uses the result.
  RECT r{30, 20, 31, 21};
  const int h = DrawTextA(dc, "X", -1, &r, DT_CALCRECT);
  SIZE ext{};
  GetTextExtentPoint32A(dc, "X", 1, &ext);
  EXPECT_EQ(h, 16);
  EXPECT_EQ(r.right - r.left, ext.cx);
  EXPECT_EQ(r.bottom - r.top, 16);
  EXPECT_TRUE(Painted().empty());  // measuring draws nothing
  ASSERT_GT(DrawTextA(dc, "X", -1, &r, DT_NOCLIP), 0);
  RECT b = Bounds(Painted());
  EXPECT_GE(b.left, r.left);
  // One pixel beyond the right side is accepted, as a glyph may overhang its advance and DT_NOCLIP
  // does not cut it off.
  EXPECT_LE(b.right, r.right + 1);
  EXPECT_GE(b.top, r.top);
  EXPECT_LE(b.bottom, r.bottom);
  // Two lines are twice as high.
  RECT two{0, 0, 0, 0};
  EXPECT_EQ(DrawTextA(dc, "X\nYY", -1, &two, DT_CALCRECT), 32);
  SelectObject(dc, old);
  DeleteObject(font);
}

TEST_F(Text, UnderlineRunsBelowTheBaselineAndStrikeOutAboveIt) {
  // Draws the same text on a new surface and returns its pixels with its advance width. As only
  // the two line flags change between calls, the difference between two results is the line
  // itself. The thin letters leave gaps in which a line can show.
  auto draw = [&](DWORD underline, DWORD strike) {
    Reset(120, 60);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    SetTextAlign(dc, TA_BASELINE);
    HFONT f = CreateFontA(-24, 0, 0, 0, FW_NORMAL, 0, underline, strike, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, f);
    TextOutA(dc, 10, 40, "iiii", 4);
    SIZE ext{};
    GetTextExtentPoint32A(dc, "iiii", 4, &ext);
    SelectObject(dc, old);
    DeleteObject(f);
    return std::make_pair(Painted(), ext.cx);
  };
  const auto [plain, width] = draw(0, 0);
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "underline" : "strike-out");
    const auto [lined, unused] = draw(kind == 0, kind == 1);
    PixelSet added;
    // Pixels that the line shares with a letter are not in this difference, so a strike-out
    // appears here only in the gaps between the letters.
    for (auto p : lined)
      if (plain.count(p) == 0) added.insert(p);
    ASSERT_FALSE(added.empty());
    for (auto [x, y] : added) {
      // With the baseline at y = 40 the letters stand on row 39, so row 40 is the first one an
      // underline may use.
      EXPECT_TRUE(kind == 0 ? y >= 40 : y < 40) << y;
      EXPECT_GE(x, 10);
      EXPECT_LT(x, 10 + width);
    }
    // One whole row across the text's width.
    const int row = added.begin()->second;
    // The set is ordered by x and then y, so the row tested is the topmost one in the leftmost
    // added column. The full drawing is searched rather than the difference, because a strike-out
    // also crosses pixels that belong to letters.
    for (int x = 10; x < 10 + width; ++x) EXPECT_EQ(lined.count({x, row}), 1u) << x;
  }
}

TEST_F(Text, HugeFontsFillTheirOutlinesClipped) {
  Reset(64, 64);
  HFONT font = CreateFontA(-5000, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  // The two bytes drawn below are one character. With its origin at (-1000, 1000) the surface
  // shows the part of the square 1000 to 1063 pixels right of the origin and 937 to 1000 pixels
  // above the baseline. That is about a fifth of the em each way, well inside the square, so no
  // edge of it should show.
  SetTextAlign(dc, TA_BASELINE);
  // A 5000-pixel black square (U+25A0) covers the whole surface.
  ASSERT_TRUE(TextOutA(dc, -1000, 1000, "\xa1\xf6", 2));
  EXPECT_EQ(Count(Px(255, 255, 255)), 64 * 64);
  SelectObject(dc, old);
  DeleteObject(font);
}

// A font many times wider than it is high, turned: its glyphs would be
// bitmaps of tens of thousands of pixels on each side. Such fonts are
// outlines only, filled clipped like fonts of a huge height.
TEST_F(Text, HugeWidthsFillTheirOutlinesClipped) {
  Reset(64, 64);
  for (LONG escapement : {0, 450, 900}) {
    SCOPED_TRACE(escapement);
    LOGFONTA lf = Font(-20, "Arial");
    lf.lfWidth = 163840;
    lf.lfEscapement = escapement;
    text::FontPtr f = text::OpenFont(lf);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->GetMetrics().outlineOnly);
    EXPECT_EQ(f->Glyph(U'\u25a0', text::RenderMode::kMono)->coverage, nullptr);
    EXPECT_EQ(f->Glyph(U'W', text::RenderMode::kAntialiased)->coverage, nullptr);
    text::GlyphOutline outline;
    EXPECT_TRUE(f->Outline(U'\u25a0', 0.5f, &outline));
    EXPECT_FALSE(outline.contours.empty());

    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    SetTextAlign(dc, TA_BASELINE);
    RECT all{0, 0, 64, 64};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &all, black);
    DeleteObject(black);
    // The square, stretched along its baseline, covers the middle of its
    // advance just above the baseline; that point is put at the centre.
    const double half = f->Advance(U'\u25a0') / 2.0, angle = escapement * M_PI / 1800.0;
    const int x = static_cast<int>(std::lround(32 - half * std::cos(angle) + 3 * std::sin(angle)));
    const int y = static_cast<int>(std::lround(32 + half * std::sin(angle) + 3 * std::cos(angle)));
    ASSERT_TRUE(TextOutA(dc, x, y, "\xa1\xf6", 2));
    EXPECT_EQ(At(32, 32), Px(255, 255, 255));
    SelectObject(dc, old);
    DeleteObject(font);
  }
}

}  // namespace
}  // namespace gditest
