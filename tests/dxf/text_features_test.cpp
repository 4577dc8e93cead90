// Texts of DXF drawings as a CAD user reads them: the height of a capital,
// backwards texts, MTEXT wrapped to its column width with its colour codes
// and its direction kept from an embedded object's positions, signs beyond
// code page 936, style fonts mapped to installed faces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "dxf_fixture.h"
#include "platform/text/fontengine.h"

namespace {

using dxftest::DxfWindow;

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kCyan = 0x00FFFF,
                        kMagenta = 0xFF00FF, kYellow = 0xFFFF00;

class TextFeatures : public DxfWindow {
 protected:
  // The drawing-unit box of the pixels of `color` (x0, y0, x1, y1), or
  // nothing when there are none.
  struct Extent {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    long count = 0;
  };
  // Within the drawing box (x0, y0)-(x1, y1).
  Extent Find(std::uint32_t color, double bx0 = -1e9, double by0 = -1e9, double bx1 = 1e9,
              double by1 = 1e9) const {
    Extent e;
    POINT o = DrawingPixel(0, 0), u = DrawingPixel(100, 100);
    const double sx = (u.x - o.x) / 100.0, sy = (u.y - o.y) / 100.0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (Pixel(x, y) != color) continue;
        const double dx = (x - o.x) / sx, dy = (y - o.y) / sy;
        if (dx < bx0 || dx > bx1 || dy < by0 || dy > by1) continue;
        e.x0 = std::min(e.x0, dx);
        e.x1 = std::max(e.x1, dx);
        e.y0 = std::min(e.y0, dy);
        e.y1 = std::max(e.y1, dy);
        ++e.count;
      }
    }
    return e;
  }
};

TEST_F(TextFeatures, HeightsWrappingMirrorsAndSignsOnBothRenderers) {
  dxf::ImportReport r = Import("text_features.dxf");
  dxf::Box view;
  view.Add(r.ToWorld({-10, -115, 0}));
  view.Add(r.ToWorld({150, 25, 0}));
  FitAll(view);
  for (USHORT render : {ZIM_RENDER_GDI, ZIM_RENDER_DIRECT3D}) {
    Show(render);
    SavePicture(render == ZIM_RENDER_DIRECT3D ? "text_features-d3d.png" : "text_features-gdi.png");
    const double pixel = 100.0 / (DrawingPixel(100, 0).x - DrawingPixel(0, 0).x);
    // The capital "H" is as high as the text's height: 10.
    Extent h = Find(kRed, -5, -5, 20, 20);
    ASSERT_GT(h.count, 0) << render;
    EXPECT_NEAR(h.y1, 10, 2 * pixel + 0.3) << render;
    EXPECT_NEAR(h.y0, 0, 2 * pixel + 0.3) << render;
    // Backwards from (40, 0): to its left.
    Extent b = Find(kGreen);
    ASSERT_GT(b.count, 0) << render;
    EXPECT_LT(b.x1, 40.5) << render;
    EXPECT_GT(b.x0, 20) << render;
    // MTEXT wrapped within its 60 units, several lines running down from
    // (0, -30), not turned by the embedded object's (55, 66).
    Extent m = Find(kBlue);
    ASSERT_GT(m.count, 0) << render;
    EXPECT_GT(m.x0, -1) << render;
    EXPECT_LT(m.x1, 61) << render;
    EXPECT_LT(m.y1, -29) << render;
    EXPECT_LT(m.y0, -45) << render << ": at least three lines";
    // Its colour code: "red" in red below the blue lines.
    EXPECT_GT(Find(kRed, -5, -70, 70, -20).count, 20) << render;
    // "%%c20": a diameter sign and two digits.
    Extent d = Find(kCyan);
    ASSERT_GT(d.count, 0) << render;
    EXPECT_LT(d.x1 - d.x0, 30) << render;
    // Upside down from (80, 0): hanging below its baseline; on Direct3D
    // mirrored, the bars of its "T"s at the bottom.
    Extent u = Find(kMagenta);
    ASSERT_GT(u.count, 0) << render;
    EXPECT_LT(u.y1, 0.6) << render;
    EXPECT_GT(u.y0, -11) << render;
    if (render == ZIM_RENDER_DIRECT3D) {
      EXPECT_GT(Find(kMagenta, 70, -10.5, 110, -9).count,
                2 * Find(kMagenta, 70, -1.5, 110, 0).count);
    }
    // Oblique by 30 degrees: the top of its "I" lies right of its foot, by
    // 10 x tan 30 on Direct3D; GDI leans it as its italic face does.
    Extent top = Find(kYellow, 110, 8.5, 140, 10.5), foot = Find(kYellow, 110, -0.5, 140, 1.5);
    ASSERT_GT(top.count, 0) << render;
    ASSERT_GT(foot.count, 0) << render;
    const double lean = (top.x0 + top.x1) / 2 - (foot.x0 + foot.x1) / 2;
    if (render == ZIM_RENDER_DIRECT3D) {
      EXPECT_NEAR(lean, 10 * std::tan(M_PI / 6), 1.2);
    } else {
      EXPECT_GT(lean, 1);
    }
  }
}

TEST_F(TextFeatures, MTextFlowsIntoItsColumns) {
  // Six paragraphs 2 high in columns 10 high: the fourth begins the second
  // column, 25 to the right; the last, twice as high, sits in it too.
  Import("text_columns.dxf");
  for (USHORT render : {ZIM_RENDER_GDI, ZIM_RENDER_DIRECT3D}) {
    Show(render);
    SavePicture(render == ZIM_RENDER_DIRECT3D ? "text_columns-d3d.png" : "text_columns-gdi.png");
    Extent first = Find(kRed, -2, -12, 22, 1), second = Find(kRed, 23, -20, 47, 1);
    ASSERT_GT(first.count, 0) << render;
    ASSERT_GT(second.count, 0) << render;
    EXPECT_GT(second.x0, 24) << render;
    EXPECT_LT(first.x1, 20) << render;
    EXPECT_GT(first.y0, -10.5) << render << ": three lines within the column's height";
    EXPECT_GT(second.y1 - second.y0, first.y1 - first.y0) << render << ": the taller last line";
    EXPECT_EQ(Find(kRed, -2, -30, 22, -11).count, 0) << render;
  }
}

TEST_F(TextFeatures, MTextColumnsTakeTheirOwnHeights) {
  // Static columns 20 wide, 5 apart, 6, 10 and 10 high; lines 2 high, 3.33
  // apart: two red lines fill the first column, three green ones the second
  // (the fourth line's baseline, 12 down, would pass its 10), the blue rest
  // the third.
  Import("text_column_heights.dxf");
  for (USHORT render : {USHORT(1), USHORT(0)}) {
    Show(render);
    SavePicture(render == 0 ? "text_column_heights-d3d.png" : "text_column_heights-gdi.png");
    struct Column {
      std::uint32_t color;
      double x0, lowest;  // where the column begins; its last baseline
    };
    for (const Column& c :
         {Column{kRed, 0, -5.33}, Column{kGreen, 25, -8.67}, Column{kBlue, 50, -5.33}}) {
      Extent e = Find(c.color);
      ASSERT_GT(e.count, 0) << render << " " << std::hex << c.color;
      EXPECT_GT(e.x0, c.x0 - 0.5) << render << " " << std::hex << c.color;
      EXPECT_LT(e.x1, c.x0 + 20) << render << " " << std::hex << c.color;
      EXPECT_LT(e.y1, 0.5) << render << " " << std::hex << c.color << ": from the top";
      EXPECT_NEAR(e.y0, c.lowest, 0.8) << render << " " << std::hex << c.color;
    }
  }
}

TEST(TextStyles, FontsMapToInstalledFaces) {
  EXPECT_EQ(platform::text::CadFontFamily("times.ttf", ""), "Times New Roman");
  EXPECT_EQ(platform::text::CadFontFamily("", "Arial"), "Arial");
  EXPECT_EQ(platform::text::CadFontFamily("gbcbig.shx", ""), "WenQuanYi Micro Hei");
  const std::string shape = platform::text::CadFontFamily("romans.shx", "");
  EXPECT_TRUE(shape == "osifont" || shape == "Arial") << shape;
  EXPECT_FALSE(platform::text::CadFontFamily("monotxt.shx", "").empty());
  // A TrueType file found among the installed fonts by its name.
  EXPECT_EQ(platform::text::CadFontFamily("DejaVuSans.ttf", ""), "DejaVu Sans");
  EXPECT_EQ(platform::text::CadFontFamily("no-such-font.ttf", ""), "");
}

}  // namespace
