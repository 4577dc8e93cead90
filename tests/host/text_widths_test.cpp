// Texts of one face at several widths and heights through the host's
// pointers: each is measured in its own width, its glyph mesh is aligned by
// that measure, and GDI and Direct3D draw it in the same box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/gdi/gdihost.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"
#include "tests/common/image_ink.h"

namespace {

constexpr int kW = 320, kH = 160;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr USHORT kBaselineLeft = 24, kBaselineCentre = 24 | 6;
constexpr USHORT kDirect3D = ZIM_RENDER_DIRECT3D, kGdi = ZIM_RENDER_GDI;

using vorerar::testing::Box;

Box RedBox(HWND w) { return vorerar::testing::WindowImage(w).Find(kRed); }

std::vector<bool> RedMask(HWND w) { return vorerar::testing::WindowImage(w).Mask(kRed); }

LOGFONTA Arial(LONG width) {
  LOGFONTA lf{};
  lf.lfHeight = 400;
  lf.lfWidth = width;
  std::strcpy(lf.lfFaceName, "Arial");
  return lf;
}

// What GDI measures for a text in Arial of cell height `height` and average
// width `width` (0 natural), and the natural average width at that height.
LONG Measured(const char* text, int height, int width, LONG* naturalAverage = nullptr) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontA(height, width, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (naturalAverage != nullptr) *naturalAverage = tm.tmAveCharWidth;
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return size.cx;
}

class TextWidths : public vorerar::testing::HostWindowTest<> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(kW, kH));
    zimShowOpenAxis(0);
    USHORT yellow[3] = {255, 255, 0}, red[3] = {255, 0, 0};
    zimShowCreateTextColor(yellow, 0);
    color = zimShowCreateTextColor(red, 0);
  }
  ULONG Text(const char* s, LONG width, double x, double y, USHORT align, double height = 40) {
    LOGFONTA lf = Arial(width);
    lf.lfHeight = static_cast<LONG>(height * 10);
    ULONG font = zimShowAppendFont(&lf, height);
    double p[3] = {x, y, 0};
    ULONG t = zimShowCreateText(70, s, p, align, font, p, nullptr, 0);
    zimShowAppendTextColor(color);
    zimShowAppendText(t);
    return t;
  }
  Box Drawn(USHORT renderer) {
    zimShowSetRender(renderer);
    zimShowPresent();
    zimShowRendering(window);
    return RedBox(window);
  }

  ULONG color = 0;
};

TEST_F(TextWidths, BlocksDifferingOnlyInWidthAreMeasuredAndAlignedInTheirOwnWidth) {
  // Natural, then narrow, then wide: one font record, three widths.
  const ULONG natural = Text("HHHH", 0, -100, 0, kBaselineCentre);
  const ULONG narrow = Text("HHHH", 60, -100, 0, kBaselineCentre);
  const ULONG wide = Text("HHHH", 300, -100, 0, kBaselineCentre);
  EXPECT_EQ(zimShowGetTextLength(natural), Measured("HHHH", 40, 0));
  EXPECT_EQ(zimShowGetTextLength(narrow), Measured("HHHH", 40, 6));
  EXPECT_EQ(zimShowGetTextLength(wide), Measured("HHHH", 40, 30));
  EXPECT_LT(zimShowGetTextLength(narrow), zimShowGetTextLength(natural));
  EXPECT_GT(zimShowGetTextLength(wide), zimShowGetTextLength(natural));
  // A centred glyph mesh starts half its own measure before the position.
  for (ULONG t : {natural, narrow, wide}) {
    const float* m = zimShowGetTextMatrix(t);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m[12], -100.0f - static_cast<float>(zimShowGetTextLength(t) / 2)) << t;
  }
  // Copies measure in the width of their source.
  double offset[3] = {0, 50, 0};
  const ULONG copy = zimShowCopyText(71, narrow, 0, 0, 1.0, offset, nullptr);
  EXPECT_EQ(zimShowGetTextLength(copy), zimShowGetTextLength(narrow));
}

// Width factors 0.5, 1 and 1.5 of the natural width, left and centred.
struct Case {
  double factor;
  USHORT align;
};

class TextWidthsOnBoth : public TextWidths, public ::testing::WithParamInterface<Case> {};

TEST_P(TextWidthsOnBoth, GdiDirect3DAndPrintDrawTheTextInOneBox) {
  const Case c = GetParam();
  LONG average = 0;
  Measured("H", 40, 0, &average);
  const LONG width = c.factor == 1.0 ? 0 : static_cast<LONG>(average * c.factor * 10);
  Text("HOH", width, 0, 0, c.align);
  const Box gdi = Drawn(kGdi);
  const Box d3d = Drawn(kDirect3D);
  ASSERT_GT(gdi.count, 0);
  ASSERT_GT(d3d.count, 0);
  const int extent = zimShowGetTextLength(0);
  const int natural = Measured("HOH", 40, 0);
  EXPECT_NEAR(extent, natural * c.factor, natural * 0.05 + 2);
  // The same box, within a pixel or two of rounding.
  EXPECT_NEAR(d3d.left, gdi.left, 2);
  EXPECT_NEAR(d3d.right, gdi.right, 3);
  EXPECT_NEAR(d3d.top, gdi.top, 2) << "glyphs a cell high on both";
  EXPECT_NEAR(d3d.bottom, gdi.bottom, 1);
  // Printed 20 right and 30 down of the window's picture, in the same box.
  HDC page = zimHostCreatePrinterDC(kW, kH);
  ASSERT_NE(page, nullptr);
  zimShowSetPrintInfo(page, window, 0, 0);
  zimShowSetPrintArea(CRect(-20, 0, 0, -30), CRect(0, 0, kW, kH));
  zimShowSetPrintViewScale(1.0);
  zimShowSetRender(ZIM_RENDER_PRINT);
  const Box printed = vorerar::testing::PageImage(page).Find(kRed);
  zimShowSetRender(kGdi);
  zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
  zimShowSetPrintArea(CRect(), CRect());
  zimHostDeletePrinterDC(page);
  ASSERT_GT(printed.count, 0);
  EXPECT_NEAR(printed.left, gdi.left + 20, 1);
  EXPECT_NEAR(printed.right, gdi.right + 20, 1);
  EXPECT_NEAR(printed.bottom, gdi.bottom + 30, 1);
  // Where the alignment puts it: the position (160, 80) at its left end or
  // its middle.
  const int start = c.align == kBaselineCentre ? 160 - extent / 2 : 160;
  EXPECT_NEAR(gdi.left, start, 4);
  EXPECT_NEAR(gdi.right, start + extent, 5);
}

INSTANTIATE_TEST_SUITE_P(Factors, TextWidthsOnBoth,
                         ::testing::Values(Case{0.5, kBaselineLeft}, Case{1.0, kBaselineLeft},
                                           Case{1.5, kBaselineLeft}, Case{0.5, kBaselineCentre},
                                           Case{1.0, kBaselineCentre}, Case{1.5, kBaselineCentre}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.align == kBaselineCentre ? "Centred"
                                                                                  : "Left") +
                                  std::to_string(static_cast<int>(info.param.factor * 10));
                         });

TEST_F(TextWidths, VerticalAlignmentsPutTheGlyphsAtOneHeightOnBoth) {
  // Top, bottom and middle of the cell at the position, on GDI as on
  // Direct3D.
  for (USHORT vertical : {USHORT{0}, USHORT{8}, USHORT{56}, USHORT{24}}) {
    zimShowClearBufofData();
    Text("Hg", 0, 0, 0, vertical, 60);
    const Box gdi = Drawn(kGdi);
    const Box d3d = Drawn(kDirect3D);
    ASSERT_GT(gdi.count, 0) << vertical;
    EXPECT_NEAR(d3d.top, gdi.top, 1) << vertical;
    EXPECT_NEAR(d3d.bottom, gdi.bottom, 1) << vertical;
  }
}

TEST_F(TextWidths, LargeGlyphsAreSmoothAndSmallOnesKeepTheirLetters) {
  // A large "O" on Direct3D covers about what GDI's covers: a polygon of
  // few sides would lose its rounded parts. It is made while the view shows
  // it tiny, then the view zooms in.
  vorerar::testing::SetPlanView(window, kW, kH, 0.05);
  Text("O", 0, -20, -60, kBaselineLeft, 140);
  Drawn(kDirect3D);
  vorerar::testing::SetPlanView(window, kW, kH, 1.0);
  const Box gdi = Drawn(kGdi);
  const std::vector<bool> gdiMask = RedMask(window);
  const Box d3d = Drawn(kDirect3D);
  const std::vector<bool> d3dMask = RedMask(window);
  ASSERT_GT(gdi.count, 0);
  EXPECT_NEAR(d3d.count, gdi.count, gdi.count * 0.04);
  // Pixels one draws and the other not: the edges' rounding only, where
  // flattening for the tiny view would leave flat sides.
  long differ = 0;
  for (std::size_t i = 0; i < gdiMask.size(); ++i) differ += gdiMask[i] != d3dMask[i];
  EXPECT_LT(differ, gdi.count * 0.15);
  zimShowClearBufofData();
  // Small letters side by side: each is drawn.
  Text("il1il1", 0, -150, 0, kBaselineLeft, 12);
  Drawn(kDirect3D);
  int width = 0, height = 0, pitch = 0;
  const std::uint32_t* bits = zimHostWindowPixels(window, &width, &height, &pitch);
  int columns = 0;
  bool inside = false;
  for (int x = 0; x < width; ++x) {
    bool lit = false;
    for (int y = 0; y < height && !lit; ++y) {
      lit = (bits[static_cast<std::size_t>(y) * (pitch / 4) + x] & 0xFFFFFFu) == kRed;
    }
    if (lit && !inside) ++columns;
    inside = lit;
  }
  EXPECT_EQ(columns, 6);
}

}  // namespace

namespace {

class TextEncoding : public TextWidths, public ::testing::WithParamInterface<USHORT> {
 protected:
  std::vector<bool> Picture(const char* s) {
    zimShowClearBufofData();
    Text(s, 0, -120, 0, kBaselineLeft);
    zimShowSetRender(GetParam());
    zimShowPresent();
    zimShowRendering(window);
    int width = 0, height = 0, pitch = 0;
    const std::uint32_t* bits = zimHostWindowPixels(window, &width, &height, &pitch);
    std::vector<bool> mask;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        mask.push_back((bits[static_cast<std::size_t>(y) * (pitch / 4) + x] & 0xFFFFFFu) == kRed);
      }
    }
    return mask;
  }
};

TEST_P(TextEncoding, CharactersBeyondCodePage936AreDrawnAndMeasured) {
  // "ä", "Ø" and "⌀" in GB18030, four bytes each: each one letter as wide as
  // its base letter (Arial's "ä" as its "a", "Ø" as "O"), not the four
  // characters code page 936 would make of the bytes.
  struct Case {
    const char* gb18030;
    const char* base;
  } cases[] = {{"\x81\x30\x8a\x31", "a"}, {"\x81\x30\x89\x31", "O"}};
  for (const Case& c : cases) {
    const std::vector<bool> base = Picture(c.base);
    const LONG baseExtent = zimShowGetTextLength(0);
    const std::vector<bool> letter = Picture(c.gb18030);
    EXPECT_EQ(zimShowGetTextLength(0), baseExtent) << c.base;
    EXPECT_NE(letter, base) << c.base << " with its mark";
  }
  const std::vector<bool> diameter = Picture("\x81\x36\xe7\x35");
  EXPECT_GT(zimShowGetTextLength(0), 0);
  EXPECT_LT(zimShowGetTextLength(0), 40) << "one sign";
  EXPECT_NE(diameter, Picture("?"));
  // Code page 936 strings draw as before: "€" (its byte 0x80) and "中" beside
  // their GB18030 spellings.
  EXPECT_EQ(Picture("\x80\xd6\xd0"), Picture("\xa2\xe3\xd6\xd0"));
}

INSTANTIATE_TEST_SUITE_P(GdiAndDirect3D, TextEncoding, ::testing::Values(kGdi, kDirect3D),
                         [](const ::testing::TestParamInfo<USHORT>& info) {
                           return info.param == kGdi ? std::string("Gdi") : std::string("Direct3D");
                         });

}  // namespace
