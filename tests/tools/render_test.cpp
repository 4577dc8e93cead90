// vorerar render: the picture of a saved scene, the views it can take, the
// print renderer, and its progress on a terminal.
#include <algorithm>

#include "tests/tools/tool.h"

namespace vorerar::testing {
namespace {

struct RenderCase {
  const char* name;
  SaveSettings save;
  std::vector<std::string> options;  // besides SCENE, -o and --size
};
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class RenderGivesTheSavingWindowsPicture : public ToolTest,
                                           public ::testing::WithParamInterface<RenderCase> {};

// The command opens the file in a window of the same size and draws exactly
// what the window that saved it showed, with the renderer and state saved
// in the file or named on the command line.
TEST_P(RenderGivesTheSavingWindowsPicture, PixelForPixel) {
  const RenderCase& c = GetParam();
  const Saved saved = SaveScene("plan.kx", c.save);
  const std::string out = File("plan.png");
  std::vector<std::string> args = {
      "render",    saved.path, "-o",
      out,         "--size",   std::to_string(c.save.width) + "x" + std::to_string(c.save.height),
      "--as-saved"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  ProcessResult r = Vorerar(args);
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.err, "") << "quiet when standard error is not a terminal";
  PngImage image;
  ASSERT_TRUE(ReadPng(out, &image));
  ASSERT_EQ(image.width, c.save.width);
  ASSERT_EQ(image.height, c.save.height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    differing += image.pixels[i] != saved.pixels[i];
  EXPECT_EQ(differing, 0u);
  // Not a blank picture that happens to match a blank window.
  const Rgb background = image.At(0, 0);
  EXPECT_GT(std::count_if(image.pixels.begin(), image.pixels.end(),
                          [&](const Rgb& p) { return !(p == background); }),
            500);
}

INSTANTIATE_TEST_SUITE_P(
    Renderers, RenderGivesTheSavingWindowsPicture,
    ::testing::Values(RenderCase{"gdi_as_saved", {ZIM_RENDER_GDI, 0, 200, 150}, {}},
                      RenderCase{"d3d_wire_as_saved", {ZIM_RENDER_DIRECT3D, 0, 200, 150}, {}},
                      RenderCase{"d3d_shaded_as_saved", {ZIM_RENDER_DIRECT3D, 1, 240, 180}, {}},
                      RenderCase{"gdi_off_centre", {ZIM_RENDER_GDI, 0, 160, 200, 30, -20, 1.5}, {}},
                      RenderCase{"saved_gdi_drawn_d3d",
                                 {ZIM_RENDER_GDI, 1, 200, 150, 0, 0, 1.0, ZIM_RENDER_DIRECT3D},
                                 {"--renderer", "d3d"}},
                      RenderCase{"saved_d3d_drawn_gdi",
                                 {ZIM_RENDER_DIRECT3D, 1, 200, 150, 0, 0, 1.0, ZIM_RENDER_GDI},
                                 {"--renderer", "gdi"}}),
    [](const ::testing::TestParamInfo<RenderCase>& i) { return std::string(i.param.name); });

struct ViewCase {
  const char* view;
  // The drawing is flat (z within +-25 of the box): seen from the front or
  // the right it is a narrow band.
  bool edgeOn;
};
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.view; }

class RenderViews : public ToolTest, public ::testing::WithParamInterface<ViewCase> {};

// The file's camera looks far away from the drawing at a scale that would
// show a corner of it at most; each view shows all of it, filling most of
// the window on one axis, with room around it. Without --view the file's
// own view is fitted to the picture all the same.
TEST_P(RenderViews, FitTheWholeDrawing) {
  SaveSettings away;
  away.targetX = 5000;
  away.targetY = 5000;
  away.scale = 20;
  const Saved saved = SaveScene("away.kx", away);
  const std::string out = File("view.png");
  std::vector<std::string> args = {"render", saved.path, "-o",         out,
                                   "--size", "300x200",  "--renderer", "gdi"};
  if (std::string(GetParam().view) != "default")
    args.insert(args.end(), {"--view", GetParam().view});
  ProcessResult r = Vorerar(args);
  ASSERT_EQ(r.status, 0) << Describe(r);
  PngImage image;
  ASSERT_TRUE(ReadPng(out, &image));
  const Ink ink = InkOf(image);
  ASSERT_GT(ink.count, 100) << "the drawing is in the picture";
  EXPECT_GT(ink.left, 0);
  EXPECT_GT(ink.top, 0);
  EXPECT_LT(ink.right, image.width - 1);
  EXPECT_LT(ink.bottom, image.height - 1);
  const int across = ink.right - ink.left + 1, tall = ink.bottom - ink.top + 1;
  EXPECT_TRUE(across >= 0.8 * image.width || tall >= 0.8 * image.height)
      << across << " x " << tall << " of " << image.width << " x " << image.height;
  if (GetParam().edgeOn) {
    EXPECT_GT(across, 2 * tall) << "a flat drawing seen edge-on";
  } else {
    EXPECT_LT(across, 2 * tall);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Views, RenderViews,
    ::testing::Values(ViewCase{"top", false}, ViewCase{"bottom", false}, ViewCase{"front", true},
                      ViewCase{"back", true}, ViewCase{"left", true}, ViewCase{"right", true},
                      ViewCase{"iso", false}, ViewCase{"fit", false}, ViewCase{"default", false}),
    [](const ::testing::TestParamInfo<ViewCase>& i) { return std::string(i.param.view); });

bool Has(const std::vector<LONG>& ids, LONG id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Seen from the top the drawing is not mirrored: what lies left of x = 0
// (the zigzag, the circle) is in the left half of the window, the box and
// the plate in the right half; from the front the box, which rises above
// the plane, is in the upper half.
TEST_F(ToolTest, ViewsKeepTheDrawingsSides) {
  SaveSettings away;
  away.targetX = 5000;
  away.scale = 20;
  const Saved saved = SaveScene("plan.kx", away);
  auto picks = [&](const char* x, const char* y, const char* w, const char* h) {
    ProcessResult r = Vorerar({"pick", saved.path, x, y, "--size", "200x150", "--view", "top",
                               "--renderer", "d3d", "--shaded", "--rect", w, h});
    EXPECT_EQ(r.status, 0) << Describe(r);
    return Ids(r.out);
  };
  const std::vector<LONG> left = picks("0", "0", "100", "150");
  const std::vector<LONG> right = picks("100", "0", "100", "150");
  EXPECT_TRUE(Has(left, kZigzag) && Has(left, kCircle)) << ::testing::PrintToString(left);
  EXPECT_FALSE(Has(left, kBox));
  EXPECT_TRUE(Has(right, kBox) && Has(right, kPlate)) << ::testing::PrintToString(right);
  EXPECT_FALSE(Has(right, kZigzag));
}

// A scene saved in wire frame shows its faces with --shaded, and one saved
// shaded shows them open with --wire.
TEST_F(ToolTest, ShadedFillsTheFaces) {
  for (USHORT savedState : {USHORT(0), USHORT(1)}) {
    SaveSettings save;
    save.renderer = ZIM_RENDER_DIRECT3D;
    save.state = savedState;
    const Saved saved = SaveScene("plan.kx", save);
    const Saved::Probe box = saved.probes[3];
    const Rgb background = saved.pixels[0];
    for (const char* option : {"", "--shaded", "--wire"}) {
      const bool shaded =
          std::string(option) == "--shaded" || (std::string(option).empty() && savedState == 1);
      const std::string out = File("faces.png");
      std::vector<std::string> args = {"render", saved.path, "-o",        out,
                                       "--size", "200x150",  "--as-saved"};
      if (*option != '\0') args.push_back(option);
      ASSERT_EQ(Vorerar(args).status, 0);
      PngImage image;
      ASSERT_TRUE(ReadPng(out, &image));
      const Rgb centre = image.At(box.x, box.y);
      EXPECT_EQ(centre == background, !shaded)
          << "saved " << (savedState == 1 ? "shaded" : "wire") << ", option " << option;
    }
  }
}

// The print renderer draws on a white page of the window's size, at the
// window's view.
TEST_F(ToolTest, PrintRendererDrawsOnAWhitePage) {
  const Saved saved = SaveScene("plan.kx");
  const std::string out = File("page.png");
  ProcessResult r = Vorerar(
      {"render", saved.path, "-o", out, "--size", "200x150", "--renderer", "print", "--as-saved"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  PngImage image;
  ASSERT_TRUE(ReadPng(out, &image));
  EXPECT_EQ(image.width, 200);
  EXPECT_EQ(image.At(0, 0), (Rgb{255, 255, 255}));
  // The zigzag's level part, in its red, within a pixel of where the
  // window drew it.
  const Saved::Probe zigzag = saved.probes[0];
  ASSERT_EQ(zigzag.picked, kZigzag);
  bool red = false;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const Rgb p = image.At(zigzag.x + dx, zigzag.y + dy);
      red = red || (p.r > 150 && p.g < 100 && p.b < 100);
    }
  }
  EXPECT_TRUE(red);
}

// On a terminal the render tells its steps on one line that it erases at
// the end; into a pipe it says nothing (the cases above).
TEST_F(ToolTest, ProgressOnATerminalOnly) {
  const Saved saved = SaveScene("plan.kx");
  const std::string out = File("plan.png");
  ProcessResult r = RunOnTerminal({"render", saved.path, "-o", out});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("vorerar render: loading"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("vorerar render: drawing"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("vorerar render: writing"), std::string::npos) << r.out;
  ASSERT_GE(r.out.size(), 4u);
  EXPECT_EQ(r.out.substr(r.out.size() - 4), "\r\033[K") << "the line is erased at the end";
  EXPECT_TRUE(fs::exists(out));
}

}  // namespace
}  // namespace vorerar::testing
