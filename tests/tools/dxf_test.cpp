// vorerar import and the drawings the scene subcommands take: a DXF drawing
// into a scene file the other subcommands read, the failures that leave
// nothing behind, and a drawing rendered directly.
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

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

std::string Entities(const std::string& entities, const std::string& blocks = "",
                     const std::string& tables = "") {
  std::string s;
  if (!tables.empty()) s += "0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n";
  if (!blocks.empty()) s += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
  return s + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// Seventeen blocks each inserting the next, the last holding a line: the
// line lies deeper than references are followed.
std::string NestedTooDeep() {
  std::string blocks;
  for (int i = 0; i < 17; ++i) {
    blocks += "0\nBLOCK\n8\n0\n2\nN" + std::to_string(i) + "\n70\n0\n10\n0\n20\n0\n30\n0\n";
    blocks += i == 16 ? "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n"
                      : "0\nINSERT\n8\n0\n2\nN" + std::to_string(i + 1) + "\n10\n0\n20\n0\n";
    blocks += "0\nENDBLK\n";
  }
  return Entities("0\nINSERT\n8\n0\n2\nN0\n10\n0\n20\n0\n", blocks);
}

struct EmptyDrawing {
  const char* name;
  std::string text;
  const char* line;  // what the one line on standard error says
};
void PrintTo(const EmptyDrawing& e, std::ostream* os) { *os << e.name; }

class DxfNothingToDraw : public DxfCommand, public ::testing::WithParamInterface<EmptyDrawing> {};

// A drawing that makes nothing: the summary, one line that says why, status
// 1, and the scene file already at the target stays as it was.
TEST_P(DxfNothingToDraw, SaysWhyAndLeavesTheTargetAlone) {
  const EmptyDrawing& e = GetParam();
  const std::string drawing = File("drawing.dxf"), scene = File("kept.kx");
  std::ofstream(drawing) << e.text;
  ASSERT_EQ(Vorerar({"import", Sample("usa.dxf"), "-o", scene}).status, 0);
  const Bytes before = ReadAll(scene);
  const auto written = fs::last_write_time(scene);
  for (bool json : {false, true}) {
    std::vector<std::string> args = {"import", drawing, "-o", scene};
    if (json) args.push_back("--json");
    ProcessResult r = Vorerar(args);
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.err, std::string("vorerar import: ") + drawing + ": " + e.line + "\n");
    if (json) {
      nlohmann::json out = nlohmann::json::parse(r.out);
      EXPECT_TRUE(out["scene"].is_null()) << r.out;
    } else {
      EXPECT_EQ(r.out.rfind("read ", 0), 0u) << r.out;
      EXPECT_EQ(r.out.find("wrote"), std::string::npos) << r.out;
    }
    EXPECT_EQ(ReadAll(scene), before);
    EXPECT_EQ(fs::last_write_time(scene), written);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, DxfNothingToDraw,
    ::testing::Values(
        EmptyDrawing{"no_entities", Entities(""), "nothing to draw: the drawing has no entities"},
        EmptyDrawing{"acis_only",
                     Entities("0\n3DSOLID\n5\n1A\n8\n0\n0\n3DSOLID\n5\n1B\n8\n0\n"
                              "0\nREGION\n5\n1C\n8\n0\n"),
                     "nothing to draw: 2 3DSOLID, 1 REGION"},
        EmptyDrawing{"nested_too_deep", NestedTooDeep(),
                     "nothing to draw: 1 block references to missing blocks, nested too deep or "
                     "to themselves"},
        EmptyDrawing{"frozen_layer",
                     Entities("0\nLINE\n8\nF\n10\n0\n20\n0\n11\n1\n21\n1\n", "",
                              "0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nF\n70\n1\n62\n7\n0\nENDTAB\n"),
                     "nothing to draw: 1 on layers off or frozen"}),
    [](const auto& info) { return std::string(info.param.name); });

// A drawing that does not read, or a target that is the drawing, leaves the
// target alone too.
TEST_F(DxfCommand, ImportsThatWriteNothingLeaveTheTargetAlone) {
  const std::string drawing = File("cut.dxf"), scene = File("kept.kx");
  std::ofstream(drawing) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n";
  ASSERT_EQ(Vorerar({"import", Sample("usa.dxf"), "-o", scene}).status, 0);
  const Bytes before = ReadAll(scene);
  EXPECT_EQ(Vorerar({"import", drawing, "-o", scene}).status, 1);
  EXPECT_EQ(ReadAll(scene), before);
  // Nor does a scene aimed at the drawing itself, by its name or a link.
  const std::string usa = File("usa.dxf"), link = File("link.kx");
  fs::copy_file(Sample("usa.dxf"), usa);
  fs::create_symlink(usa, link);
  const Bytes map = ReadAll(usa);
  for (const std::string& target : {usa, link}) {
    ProcessResult r = Vorerar({"import", usa, "-o", target});
    EXPECT_EQ(r.status, 2) << Describe(r);
    EXPECT_NE(r.err.find("is the drawing itself"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(usa), map);
  }
  EXPECT_TRUE(fs::is_symlink(link));
}

// --json: what was read, made and left out, by kind and reason with the
// handles of what was left out.
TEST_F(DxfCommand, JsonTellsWhatWasSkippedAndWhy) {
  const std::string drawing = File("mixed.dxf"), scene = File("mixed.kx");
  std::ofstream(drawing) << Entities(
      "0\nLINE\n5\n10\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n"
      "0\n3DSOLID\n5\n11\n8\n0\n0\n3DSOLID\n5\n12\n8\n0\n"
      "0\nLINE\n5\n13\n8\nF\n10\n0\n20\n0\n11\n1\n21\n1\n"
      "0\nINSERT\n5\n14\n8\n0\n2\nNOWHERE\n10\n0\n20\n0\n"
      "0\nLINE\n5\n15\n8\n0\n67\n1\n10\n0\n20\n0\n11\n1\n21\n1\n",
      "", "0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nF\n70\n1\n62\n7\n0\nENDTAB\n");
  ProcessResult r = Vorerar({"import", drawing, "-o", scene, "--json"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  nlohmann::json out = nlohmann::json::parse(r.out);
  EXPECT_EQ(out["scene"], scene);
  EXPECT_EQ(out["made"]["polylines"], 1);
  EXPECT_EQ(out["read"]["LINE"], 3);
  std::map<std::string, nlohmann::json> skipped;
  for (const auto& s : out["skipped"]) {
    skipped[s["kind"].get<std::string>() + ": " + s["reason"].get<std::string>()] = s;
  }
  ASSERT_EQ(skipped.size(), 4u) << out["skipped"].dump();
  EXPECT_EQ(skipped["3DSOLID: no drawing for this kind"]["count"], 2);
  EXPECT_EQ(skipped["3DSOLID: no drawing for this kind"]["handles"],
            nlohmann::json::array({"11", "12"}));
  EXPECT_EQ(skipped["LINE: on a layer that is off or frozen"]["handles"],
            nlohmann::json::array({"13"}));
  EXPECT_EQ(skipped["INSERT: its block does not exist"]["handles"], nlohmann::json::array({"14"}));
  EXPECT_EQ(skipped["LINE: in a paper space layout"]["count"], 1);
  EXPECT_TRUE(out["stopped"].is_null());
  EXPECT_EQ(out["expansionLimit"], 200000);
  // info on the drawing tells the same.
  ProcessResult info = Vorerar({"info", drawing, "--json"});
  ASSERT_EQ(info.status, 0) << Describe(info);
  EXPECT_EQ(nlohmann::json::parse(info.out)["skipped"]["entities"], out["skipped"]);
  info = Vorerar({"info", drawing});
  ASSERT_EQ(info.status, 0) << Describe(info);
  EXPECT_NE(
      info.out.find("\n  left out\n    2 3DSOLID: no drawing for this kind (handles 11, 12)\n"),
      std::string::npos)
      << info.out;
}

// A drawing whose block references would make far too much ends, names the
// reference and keeps what fits.
TEST_F(DxfCommand, ExpansionPastItsLimitIsNamedAndCut) {
  const std::string scene = File("array.kx");
  ProcessResult r = Vorerar({"import", Sample("hostile_array.dxf"), "-o", scene});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_NE(r.out.find("\nstopped expanding INSERT 2A (block L, 32767 x 32767): "),
            std::string::npos)
      << r.out;
  ProcessResult info = Vorerar({"info", scene, "--json"});
  ASSERT_EQ(info.status, 0) << Describe(info);
  EXPECT_GT(nlohmann::json::parse(info.out)["lines"]["polylines"].get<long>(), 50000);
}

// A WIPEOUT takes the colour of the picture's background: the middle of
// wipeout.dxf (a red square with its middle half wiped out) is background.
TEST_F(DxfCommand, WipeoutsTakeThePicturesBackground) {
  const std::string out = File("wipeout.png");
  ProcessResult r = Vorerar({"render", Sample("wipeout.dxf"), "-o", out, "--size", "200x200",
                             "--renderer", "d3d", "--shaded"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  PngImage image;
  ASSERT_TRUE(ReadPng(out, &image));
  const Rgb background = image.At(0, 0), middle = image.At(100, 100), red = image.At(100, 20);
  EXPECT_LE(std::abs(middle.r - background.r) + std::abs(middle.g - background.g) +
                std::abs(middle.b - background.b),
            3);
  EXPECT_GT(red.r, 200) << "the square around the wiped-out middle";
}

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

// A red wire box 200 x 100 x 50 on the ground (its bottom, two uprights and
// a diagonal of its top) and a point at a corner: each view shows a
// different outline.
const char kBoxDrawing[] =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\n0\n62\n1\n10\n0\n20\n0\n30\n0\n11\n200\n21\n0\n31\n0\n"
    "0\nLINE\n8\n0\n62\n1\n10\n200\n20\n0\n30\n0\n11\n200\n21\n100\n31\n0\n"
    "0\nLINE\n8\n0\n62\n1\n10\n200\n20\n100\n30\n0\n11\n0\n21\n100\n31\n0\n"
    "0\nLINE\n8\n0\n62\n1\n10\n0\n20\n100\n30\n0\n11\n0\n21\n0\n31\n0\n"
    "0\nLINE\n8\n0\n62\n1\n10\n0\n20\n0\n30\n0\n11\n0\n21\n0\n31\n50\n"
    "0\nLINE\n8\n0\n62\n1\n10\n200\n20\n100\n30\n0\n11\n200\n21\n100\n31\n50\n"
    "0\nLINE\n8\n0\n62\n1\n10\n0\n20\n0\n30\n50\n11\n200\n21\n100\n31\n50\n"
    "0\nPOINT\n8\n0\n62\n1\n10\n200\n20\n0\n30\n0\n"
    "0\nENDSEC\n0\nEOF\n";

class DxfViews : public DxfCommand, public ::testing::WithParamInterface<const char*> {};

// The scene import saves for a view is the one render draws of the drawing
// for that view: the scene at its saved camera and the drawing rendered
// directly give the same picture. Views other than the top one differ from
// it (an import used to save the top view for iso and fit).
TEST_P(DxfViews, ImportSavesTheViewRenderDraws) {
  const std::string view = GetParam();
  const std::string drawing = File("box.dxf"), scene = File("box.kx");
  std::ofstream(drawing) << kBoxDrawing;
  const std::vector<std::string> look = {"--size", "320x240", "--renderer", "gdi", "--view", view};
  std::vector<std::string> import = {"import", drawing, "-o", scene};
  import.insert(import.end(), look.begin(), look.end());
  ProcessResult r = Vorerar(import);
  ASSERT_EQ(r.status, 0) << Describe(r);
  auto render = [&](const std::string& input, const std::string& out,
                    std::vector<std::string> options) {
    std::vector<std::string> args = {"render", input,     "-o",         out,
                                     "--size", "320x240", "--renderer", "gdi"};
    args.insert(args.end(), options.begin(), options.end());
    ProcessResult p = Vorerar(args);
    EXPECT_EQ(p.status, 0) << Describe(p);
    PngImage image;
    EXPECT_TRUE(ReadPng(out, &image)) << out;
    return image;
  };
  const PngImage saved = render(scene, File("saved.png"), {"--as-saved"});
  const PngImage direct = render(drawing, File("direct.png"), {"--view", view});
  const PngImage top = render(drawing, File("top.png"), {"--view", "top"});
  ASSERT_EQ(saved.pixels.size(), direct.pixels.size());
  long differing = 0;
  for (std::size_t i = 0; i < saved.pixels.size(); ++i)
    differing += saved.pixels[i] != direct.pixels[i];
  EXPECT_EQ(differing, 0) << view;
  const Ink ink = InkOf(direct);
  EXPECT_GT(ink.count, 100) << view;
  EXPECT_GT(ink.left, 0);
  EXPECT_LT(ink.right, 319);
  if (view != "top" && view != "bottom" && view != "fit") {
    EXPECT_NE(direct.pixels, top.pixels) << view << " is not the top view";
  }
}

INSTANTIATE_TEST_SUITE_P(Views, DxfViews,
                         ::testing::Values("top", "bottom", "front", "back", "left", "right", "iso",
                                           "fit"),
                         [](const auto& info) { return std::string(info.param); });

// A drawing of texts alone is in view: its extent is the texts' boxes, not
// their insertion points; a title beside a line lies inside the picture.
TEST_F(DxfCommand, ExtentsTakeTheTextsBoxes) {
  const std::string drawing = File("title.dxf");
  std::ofstream(drawing) << "0\nSECTION\n2\nENTITIES\n"
                            "0\nTEXT\n8\n0\n62\n1\n10\n0\n20\n0\n40\n100\n1\nA LONG TITLE\n"
                            "0\nENDSEC\n0\nEOF\n";
  for (const char* view : {"top", "fit"}) {
    const std::string out = File("title.png");
    ProcessResult r = Vorerar({"render", drawing, "-o", out, "--size", "400x300", "--view", view});
    ASSERT_EQ(r.status, 0) << Describe(r);
    PngImage image;
    ASSERT_TRUE(ReadPng(out, &image));
    const Ink ink = InkOf(image);
    ASSERT_GT(ink.count, 200) << view;
    EXPECT_GT(ink.left, 4) << view << ": the text starts inside the picture";
    EXPECT_LT(ink.right, 395) << view << ": and ends inside it";
    EXPECT_GT(ink.right - ink.left, 200) << view << ": filling most of its width";
  }
  // The saved view of an import too.
  const std::string scene = File("title.kx"), out = File("saved.png");
  ASSERT_EQ(Vorerar({"import", drawing, "-o", scene, "--size", "400x300"}).status, 0);
  ASSERT_EQ(Vorerar({"render", scene, "-o", out, "--size", "400x300", "--as-saved"}).status, 0);
  PngImage image;
  ASSERT_TRUE(ReadPng(out, &image));
  const Ink ink = InkOf(image);
  EXPECT_GT(ink.left, 4);
  EXPECT_LT(ink.right, 395);
}

// info on a drawing tells the drawing: its DXF version, its entities by
// kind, its extents in its own units and what the import makes of it.
TEST_F(DxfCommand, InfoTellsTheDrawing) {
  const std::string drawing = File("box.dxf");
  std::ofstream(drawing) << kBoxDrawing;
  ProcessResult r = Vorerar({"info", drawing, "--json"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["format"], "DXF");
  EXPECT_EQ(json["dxfVersion"], "AC1015");
  EXPECT_EQ(json["release"], "R2000");
  EXPECT_EQ(json["entities"], 8);
  EXPECT_EQ(json["entitiesByKind"]["LINE"], 7);
  EXPECT_EQ(json["entitiesByKind"]["POINT"], 1);
  EXPECT_EQ(json["made"]["polylines"], 7);
  EXPECT_EQ(json["made"]["points"], 1);
  ASSERT_TRUE(json["extents"].is_object()) << r.out;
  const double low[3] = {0, 0, 0}, high[3] = {200, 100, 50};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(json["extents"]["min"][k].get<double>(), low[k], 1e-3) << k;
    EXPECT_NEAR(json["extents"]["max"][k].get<double>(), high[k], 1e-3) << k;
  }
  EXPECT_TRUE(json["skipped"].is_object());
  ProcessResult text = Vorerar({"info", drawing});
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("DXF AC1015 (R2000)"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("read 8 entities"), std::string::npos) << text.out;
}

// A drawing is told by its content: under another name, and on standard
// input.
TEST_F(DxfCommand, DrawingsAreToldByTheirContent) {
  const std::string drawing = File("box.txt");
  std::ofstream(drawing) << kBoxDrawing;
  ProcessResult named = Vorerar({"info", drawing, "--json"});
  ASSERT_EQ(named.status, 0) << Describe(named);
  EXPECT_EQ(nlohmann::json::parse(named.out)["format"], "DXF");
  ProcessResult piped = RunProcess({"/bin/sh", "-c",
                                    std::string("'") + VORERAR_COMMAND + "' render - -o '" +
                                        File("piped.png") + "' < '" + drawing + "'"});
  ASSERT_EQ(piped.status, 0) << Describe(piped);
  PngImage image;
  ASSERT_TRUE(ReadPng(File("piped.png"), &image));
  EXPECT_GT(InkOf(image).count, 100);
  ProcessResult imported = RunProcess({"/bin/sh", "-c",
                                       std::string("'") + VORERAR_COMMAND + "' import - -o '" +
                                           File("piped.kx") + "' < '" + drawing + "'"});
  EXPECT_EQ(imported.status, 0) << Describe(imported);
  EXPECT_TRUE(fs::exists(File("piped.kx")));
}

// The pictures of a drawing's images are found beside the drawing by render
// and import alike (drawn where meshes are filled); a drawing on standard
// input has no folder, and shows only the frames.
TEST_F(DxfCommand, ImagesShowThePicturesBesideTheDrawing) {
  for (const char* name : {"image_beside.dxf", "image_quadrants.png", "image_halves.jpg"}) {
    fs::copy_file(Sample(name), File(name));
  }
  const std::string drawing = File("image_beside.dxf"), scene = File("image_beside.kx");
  auto count = [](const std::string& png, Rgb colour) {
    PngImage image;
    EXPECT_TRUE(ReadPng(png, &image)) << png;
    return std::count(image.pixels.begin(), image.pixels.end(), colour);
  };
  const Rgb red{255, 0, 0}, blue{0, 0, 255};
  const std::vector<std::string> shaded = {"--size", "400x300", "--renderer", "d3d", "--shaded"};
  auto render = [&](const std::string& input, const std::string& out) {
    std::vector<std::string> args = {"render", input, "-o", out};
    args.insert(args.end(), shaded.begin(), shaded.end());
    return Vorerar(args);
  };
  ProcessResult direct = render(drawing, File("direct.png"));
  ASSERT_EQ(direct.status, 0) << Describe(direct);
  EXPECT_GT(count(File("direct.png"), red), 500);
  EXPECT_GT(count(File("direct.png"), blue), 500);
  ProcessResult imported = Vorerar({"import", drawing, "-o", scene});
  ASSERT_EQ(imported.status, 0) << Describe(imported);
  ProcessResult saved = render(scene, File("saved.png"));
  ASSERT_EQ(saved.status, 0) << Describe(saved);
  EXPECT_GT(count(File("saved.png"), red), 500);
  ProcessResult piped =
      RunProcess({"/bin/sh", "-c",
                  std::string("'") + VORERAR_COMMAND + "' render - -o '" + File("piped.png") +
                      "' --size 400x300 --renderer d3d --shaded < '" + drawing + "'"});
  ASSERT_EQ(piped.status, 0) << Describe(piped);
  EXPECT_EQ(count(File("piped.png"), red), 0);
}

// For a drawing, pick names the kind and handle each id stands for.
TEST_F(DxfCommand, PickNamesKindAndHandle) {
  const std::string drawing = File("box.dxf");
  std::ofstream(drawing) << kBoxDrawing;
  // Everything the top view shows, as JSON, then as lines.
  ProcessResult r =
      Vorerar({"pick", drawing, "0", "0", "--rect", "320", "240", "--size", "320x240", "--json"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  const auto json = nlohmann::json::parse(r.out);
  ASSERT_FALSE(json.empty()) << r.out;
  bool polyline = false, point = false;
  for (const auto& item : json) {
    const long id = item["id"];
    EXPECT_EQ(item["handle"], id & ((1 << 22) - 1));
    polyline = polyline || (item["kind"] == "polyline" && (id >> 22) == 1);
    point = point || (item["kind"] == "point" && (id >> 22) == 3);
  }
  EXPECT_TRUE(polyline && point) << r.out;
  ProcessResult lines =
      Vorerar({"pick", drawing, "0", "0", "--rect", "320", "240", "--size", "320x240"});
  EXPECT_NE(lines.out.find(" polyline "), std::string::npos) << lines.out;
}

// On a terminal the import's steps and its reading percentage share one
// line, erased before the summary.
TEST_F(DxfCommand, ImportProgressIsErased) {
  ProcessResult r = RunOnTerminal({"import", Sample("usa.dxf"), "-o", File("usa.kx")});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("vorerar import: reading"), std::string::npos) << r.out;
  const std::size_t erased = r.out.rfind("\r\033[K");
  ASSERT_NE(erased, std::string::npos) << r.out;
  const std::string after = r.out.substr(erased);
  EXPECT_EQ(after.find("reading"), std::string::npos) << "nothing of the line stays: " << after;
  EXPECT_EQ(after.find('%'), std::string::npos) << after;
  EXPECT_NE(after.find("wrote"), std::string::npos) << after;
}

}  // namespace
}  // namespace vorerar::testing
