// vorerar import and the drawings the scene subcommands take: a DXF drawing
// into a scene file the other subcommands read, the failures that leave
// nothing behind, and a drawing rendered directly.
#include <algorithm>

#include "tests/tools/tool.h"

namespace vorerar::testing {
namespace {

std::string Sample(const std::string& name) {
  return std::string(VORERAR_SOURCE_DIR) + "/tests/data/dxf/" + name;
}

// Without libdxflib the command has no importer.
class DxfCommand : public ToolTest {
 protected:
  void SetUp() override {
#ifndef VORERAR_HAVE_DXF
    GTEST_SKIP() << "the DXF importer is not built (libdxflib-dev is missing)";
#endif
  }
};

TEST_F(DxfCommand, ImportWritesASceneTheOtherSubcommandsRead) {
  const std::string scene = File("usa.kx");
  ProcessResult r = Vorerar({"import", Sample("usa.dxf"), "-o", scene});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_NE(r.out.find("read 59 entities: 59 LWPOLYLINE"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("made 59 polylines"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "") << "quiet when standard error is not a terminal";
  ProcessResult info = Vorerar({"info", scene});
  ASSERT_EQ(info.status, 0) << Describe(info);
  EXPECT_NE(info.out.find("59 polylines"), std::string::npos) << info.out;
  // The scene's view shows the whole map: the middle of the picture is on
  // the map, its corners are not.
  const std::string out = File("usa.png");
  ProcessResult render = Vorerar({"render", scene, "-o", out, "--size", "400x300"});
  ASSERT_EQ(render.status, 0) << Describe(render);
  PngImage image;
  ASSERT_TRUE(ReadPng(out, &image));
  long drawn = 0;
  for (const Rgb& p : image.pixels) drawn += !(p == image.At(0, 0));
  EXPECT_GT(drawn, 1000);
}

struct BadDrawing {
  const char* name;
  std::string text;  // empty: the file does not exist
  const char* reason;
};
void PrintTo(const BadDrawing& b, std::ostream* os) { *os << b.name; }

class DxfCommandFails : public DxfCommand, public ::testing::WithParamInterface<BadDrawing> {};

TEST_P(DxfCommandFails, WithOneLineAndNoScene) {
  const BadDrawing& b = GetParam();
  const std::string drawing = File("drawing.dxf"), scene = File("drawing.kx");
  if (!b.text.empty()) std::ofstream(drawing) << b.text;
  ProcessResult r = Vorerar({"import", drawing, "-o", scene});
  EXPECT_EQ(r.status, 1) << Describe(r);
  EXPECT_NE(r.err.find(b.reason), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(fs::exists(scene));
  ProcessResult render = Vorerar({"render", drawing, "-o", File("drawing.png")});
  EXPECT_EQ(render.status, 1) << Describe(render);
  EXPECT_FALSE(fs::exists(File("drawing.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, DxfCommandFails,
    ::testing::Values(BadDrawing{"missing", "", "cannot be opened"},
                      BadDrawing{"prose", "A letter, not a drawing.\n", "not a DXF file"},
                      BadDrawing{"cut", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n",
                                 "truncated"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DxfCommand, UsageErrorsHaveTheirOwnStatus) {
  EXPECT_EQ(Vorerar({"import", Sample("usa.dxf")}).status, 2) << "no -o";
  EXPECT_EQ(Vorerar({"import", Sample("usa.dxf"), "-o", File("x.kx"), "--size", "big"}).status, 2);
  EXPECT_FALSE(fs::exists(File("x.kx")));
}

TEST_F(DxfCommand, RenderTakesADrawingDirectly) {
  const std::string out = File("hatches.png");
  ProcessResult r = Vorerar({"render", Sample("hatches_1.dxf"), "-o", out, "--size", "640x480",
                             "--renderer", "d3d", "--shaded"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  PngImage image;
  ASSERT_TRUE(ReadPng(out, &image));
  ASSERT_EQ(image.width, 640);
  // The ten hatches lie in a row across the middle, filled; the top and
  // bottom rows of the picture are empty.
  long filled = 0;
  for (int x = 0; x < image.width; ++x) filled += !(image.At(x, 240) == image.At(0, 0));
  EXPECT_GT(filled, 150);
  long edges = 0;
  for (int x = 0; x < image.width; ++x) edges += !(image.At(x, 10) == image.At(0, 0));
  EXPECT_EQ(edges, 0);
}

}  // namespace
}  // namespace vorerar::testing
