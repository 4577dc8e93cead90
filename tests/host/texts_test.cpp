// Texts through the host's pointers on real headless windows: where a text
// appears, in which colour, what picking finds, what hiding its colour and
// the text scale do, Chinese and mixed strings, printing, statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#ifndef _WIN32
#include "platform/d3d9/d3d9faults.h"  // the software device's fault hooks
#endif
#include "platform/gdi/gdihost.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"
#include "tests/common/image_ink.h"

namespace {

constexpr int kW = 200, kH = 150;
constexpr ULONG kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr LONG kTextId = 57;
constexpr LONG kBaselineLeft = 24;
constexpr LONG kBaselineRight = 24 | 2;
// The word for "Chinese" in code page 936.
const char kChinese[] = "\xD6\xD0\xCE\xC4";

using vorerar::testing::Box;
using vorerar::testing::Image;
using vorerar::testing::PageImage;
using vorerar::testing::WindowImage;

LOGFONTA Arial() {
  LOGFONTA lf{};
  lf.lfHeight = 200;
  std::strcpy(lf.lfFaceName, "Arial");
  return lf;
}

// What GDI draws for a text at (x, y), baseline-left, in red with a font of
// `height` pixels and no anti-aliasing, as the renderer asks for its fonts:
// the picture the screen path must match.
std::vector<bool> ReferenceText(const char* text, int x, int y, int height) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kW, kH);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HFONT font =
      CreateFontA(height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 0, 0));
  SetTextAlign(dc, TA_BASELINE);
  TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kW) * kH);
  GetBitmapBits(bitmap, static_cast<LONG>(pixels.size() * 4), pixels.data());
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  std::vector<bool> mask;
  for (std::uint32_t p : pixels) mask.push_back((p & 0xFFFFFFu) == kRed);
  return mask;
}

class Texts : public vorerar::testing::HostWindowTest<::testing::TestWithParam<USHORT>> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(kW, kH));
    zimShowOpenAxis(0);  // the indicator would cover the texts at the view centre
    zimShowSetRender(GetParam());
    ASSERT_EQ(zimShowGetCurRender(), GetParam());
    USHORT yellow[3] = {255, 255, 0}, red[3] = {255, 0, 0};
    ASSERT_EQ(zimShowCreateTextColor(yellow, 0), 0u);  // the highlight colour
    color = zimShowCreateTextColor(red, 0);
    ASSERT_EQ(color, 1u);
    LOGFONTA lf = Arial();
    font = zimShowAppendFont(&lf, 20.0);
    ASSERT_EQ(font, 0u);
  }
  void TearDown() override {
    zimShowSetTextScale(1.0f);
    HostWindowTest::TearDown();
#ifndef _WIN32
    D3D9FaultsClear();
#endif
  }
  // A text at host (x, y, 0), anchored there, appended to the red colour.
  ULONG Text(const char* s, double x, double y, LONG align = kBaselineLeft, LONG id = kTextId) {
    double p[3] = {x, y, 0};
    ULONG t = zimShowCreateText(id, s, p, static_cast<USHORT>(align), font, p, nullptr, 0);
    zimShowAppendTextColor(color);
    zimShowAppendText(t);
    return t;
  }
  void Show() {
    zimShowPresent();
    zimShowRendering(window);
  }
  Box Red() const { return WindowImage(window).Find(kRed); }

  ULONG color = 0;
  ULONG font = 0;
};

TEST_P(Texts, ATextAppearsWhereItsPositionProjectsInItsColourAndIsPicked) {
  ASSERT_EQ(Text("HHHH", -40, 10), 0u);
  Show();
  LONG x = 0, y = 0;
  zimShowW2S(x, y, -40, 10, 0);
  ASSERT_EQ(x, 60);
  ASSERT_EQ(y, 65);
  const LONG extent = zimShowGetTextLength(0);
  EXPECT_GT(extent, 30);
  EXPECT_LT(extent, 80);
  Box b = Red();
  ASSERT_FALSE(b.Empty());
  // Baseline left: the glyphs start at the position and stand on the
  // baseline through it; they are as wide as the measured extent and
  // about a text height (20 units) high.
  EXPECT_NEAR(b.left, x, 3);
  EXPECT_NEAR(b.right, x + extent, 6);
  EXPECT_NEAR(b.bottom, y, 2);
  EXPECT_GT(y - b.top, 10);
  EXPECT_LT(y - b.top, 20);
  // Picked by its id inside the glyphs, and nothing beside them.
  EXPECT_EQ(zimShowPick((b.left + b.right) / 2, (b.top + b.bottom) / 2), kTextId);
  EXPECT_EQ(zimShowPick(b.left, b.bottom + 25), -1);
  EXPECT_EQ(zimShowPick(b.right + 25, b.top), -1);
}

TEST_P(Texts, HidingItsColourRemovesItFromThePictureAndThePicks) {
  Text("HHHH", -40, 10);
  Show();
  const Box b = Red();
  ASSERT_FALSE(b.Empty());
  const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
  zimShowShowDir(0, kNone, kNone, color, 0);
  Show();
  EXPECT_TRUE(Red().Empty());
  EXPECT_EQ(zimShowPick(cx, cy), -1);
  zimShowShowDir(0, kNone, kNone, color, 1);
  Show();
  EXPECT_EQ(Red().count, b.count);
  EXPECT_EQ(zimShowPick(cx, cy), kTextId);
  // Not pickable, still drawn.
  zimShowShowDir(0, kNone, kNone, color, 2);
  Show();
  EXPECT_EQ(Red().count, b.count);
  EXPECT_EQ(zimShowPick(cx, cy), -1);
  // Emptying the colour takes the text out on every renderer.
  zimShowShowDir(0, kNone, kNone, color, -2);
  zimShowClearDir(0, kNone, kNone, color);
  Show();
  EXPECT_TRUE(Red().Empty());
  EXPECT_EQ(zimShowPick(cx, cy), -1);
}

TEST_P(Texts, TextScaleKeepsTheAnchorAndTheAlignedEnd) {
  // Right-aligned at its anchor: the text grows to the left.
  Text("HHHH", 40, 10, kBaselineRight);
  Show();
  const Box one = Red();
  ASSERT_FALSE(one.Empty());
  LONG x = 0, y = 0;
  zimShowW2S(x, y, 40, 10, 0);
  // The extent is measured in a font of the text height as its cell
  // height, and glyph meshes are a cell high too; their outlines are not
  // hinted as GDI's glyphs are, so their ends may stand a few pixels off.
  const int slack = GetParam() == 1 ? 3 : 6;
  EXPECT_NEAR(one.right, x, slack);
  zimShowSetTextScale(2.0f);
  Show();
  const Box two = Red();
  ASSERT_FALSE(two.Empty());
  EXPECT_NEAR(two.right, one.right, slack) << "the aligned end stays at the anchor";
  EXPECT_NEAR(two.bottom, one.bottom, 2) << "the baseline stays";
  EXPECT_NEAR(one.right - two.left, 2 * (one.right - one.left), 8);
  EXPECT_NEAR(two.bottom - two.top, 2 * (one.bottom - one.top), 4);
  zimShowSetTextScale(1.0f);
  Show();
  const Box back = Red();
  EXPECT_NEAR(back.left, one.left, 1);
  EXPECT_NEAR(back.right, one.right, 1);
}

TEST_P(Texts, ChineseTextIsDrawnAsItsTwoGlyphs) {
  Text(kChinese, -40, 10);
  Show();
  const Image shown = WindowImage(window);
  const Box chinese = shown.Find(kRed);
  ASSERT_FALSE(chinese.Empty());
  // Two square glyphs a text height high: wider than high.
  EXPECT_GT(chinese.right - chinese.left, chinese.bottom - chinese.top);
  EXPECT_GT(chinese.bottom - chinese.top, 10);
  const std::vector<bool> chineseMask = shown.Mask(kRed);
  if (GetParam() == 1) {
    // Exactly what the GDI draws for those bytes in that font.
    EXPECT_EQ(chineseMask, ReferenceText(kChinese, 60, 65, 20));
  }
  // Not the picture of two characters that did not convert.
  zimShowClearBufofData();
  LOGFONTA lf = Arial();
  zimShowAppendFont(&lf, 20.0);
  Text("??", -40, 10);
  Show();
  EXPECT_NE(WindowImage(window).Mask(kRed), chineseMask);
}

TEST_P(Texts, MixedAndInvalidStringsDrawAsFarAsTheyConvert) {
  const char mixed[] =
      "AB\xD6\xD0\xCE\xC4"
      "CD";
  ASSERT_EQ(Text(mixed, -60, 10), 0u);
  // Bytes that are not code page 936: a lead byte without its trail byte
  // and an undefined byte, between letters.
  const char invalid[] = "H\x81\x20\xFFH";
  ASSERT_EQ(Text(invalid, -60, -30, kBaselineLeft, kTextId + 1), 1u);
  Show();
  EXPECT_GT(zimShowGetTextLength(0), zimShowGetTextLength(1));
  const Image shown = WindowImage(window);
  const Box b = shown.Find(kRed);
  ASSERT_FALSE(b.Empty());
  if (GetParam() == 1) {
    std::vector<bool> both = ReferenceText(mixed, 40, 65, 20);
    std::vector<bool> second = ReferenceText(invalid, 40, 105, 20);
    for (std::size_t i = 0; i < both.size(); ++i) both[i] = both[i] || second[i];
    EXPECT_EQ(shown.Mask(kRed), both);
  }
  LONG x = 0, y = 0;
  zimShowW2S(x, y, -60, -30, 0);
  EXPECT_EQ(zimShowPick(x + 4, y - 6), kTextId + 1);
}

TEST_P(Texts, StatisticsCountTheTexts) {
  Text("one", 0, 0);
  Text("two", 0, 30);
  zimShowPresent();
  char text[256] = {};
  zimShowCalStatistic(text);
  // "文字:2" in code page 936.
  EXPECT_NE(std::strstr(text, "\xce\xc4\xd7\xd6:2,"), nullptr) << text;
  zimShowClearBufofData();
  zimShowPresent();
  std::memset(text, 0, sizeof text);
  zimShowCalStatistic(text);
  EXPECT_NE(std::strstr(text, "\xce\xc4\xd7\xd6:0,"), nullptr) << text;
}

TEST_P(Texts, TextPrecisionRebuildsTheGlyphMeshesOnly) {
  Text("HHHH", -40, 10);
  Show();
  const Box before = Red();
  ASSERT_FALSE(before.Empty());
  const float* matrix = zimShowGetTextMatrix(0);
  ASSERT_NE(matrix, nullptr);
  float kept[16];
  std::memcpy(kept, matrix, sizeof kept);
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 50, 50, 0, 1};
  zimShowTransformTextBy(1, 0, m);
  EXPECT_EQ(std::memcmp(zimShowGetTextMatrix(0), kept, sizeof kept), 0) << "texts never move";
  // Precision 0 builds no glyphs: the Direct3D text goes, the screen text
  // stays.
  zimShowSetPrecisionofD3DText(0);
  Show();
  if (GetParam() == 0) {
    EXPECT_TRUE(Red().Empty());
  } else {
    EXPECT_EQ(Red().count, before.count);
  }
  zimShowSetPrecisionofD3DText(250);  // kept as 100
  Show();
  EXPECT_EQ(Red().count, before.count);
  EXPECT_EQ(zimShowGetTextMatrix(5), nullptr);
}

INSTANTIATE_TEST_SUITE_P(GdiAndDirect3D, Texts,
                         ::testing::Values(ZIM_RENDER_GDI, ZIM_RENDER_DIRECT3D),
                         [](const ::testing::TestParamInfo<USHORT>& info) {
                           return info.param == ZIM_RENDER_GDI ? std::string("Gdi")
                                                               : std::string("Direct3D");
                         });

class PrintedTexts : public Texts {};

TEST_P(PrintedTexts, ATextIsPrintedAtThePrintOffset) {
  Text(kChinese, -40, 10);
  HDC page = zimHostCreatePrinterDC(kW, kH);
  ASSERT_NE(page, nullptr);
  zimShowSetPrintInfo(page, window, 0, 0);
  zimShowSetPrintArea(CRect(-20, 0, 0, -30), CRect(0, 0, kW, kH));
  zimShowSetPrintViewScale(1.0);
  zimShowSetRender(ZIM_RENDER_PRINT);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_PRINT);
  const Image printed = PageImage(page);
  const Box b = printed.Find(kRed);
  ASSERT_FALSE(b.Empty());
  // 20 to the right and 30 down of where the screen shows it (within the
  // pixel the print area's round trip through the world may move it by),
  // exactly the glyphs the GDI draws.
  bool found = false;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      found = found || printed.Mask(kRed) == ReferenceText(kChinese, 80 + dx, 95 + dy, 20);
    }
  }
  EXPECT_TRUE(found);
  zimShowSetRender(ZIM_RENDER_GDI);
  zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
  zimShowSetPrintArea(CRect(), CRect());
  zimHostDeletePrinterDC(page);
}

INSTANTIATE_TEST_SUITE_P(Print, PrintedTexts, ::testing::Values(ZIM_RENDER_GDI),
                         [](const ::testing::TestParamInfo<USHORT>&) {
                           return std::string("Gdi");
                         });

}  // namespace
