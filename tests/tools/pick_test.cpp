// vorerar pick and vorerar thumbnail: the ids the saving window picked, and
// the picture stored in the file.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "tests/tools/tool.h"

namespace vorerar::testing {
namespace {

// At each probe the command finds what the saving window found, on both
// renderers; where the window found nothing, nothing is printed.
TEST_F(ToolTest, PickFindsWhatTheSavingWindowPicked) {
  for (USHORT renderer : {ZIM_RENDER_GDI, ZIM_RENDER_DIRECT3D}) {
    SaveSettings s;
    s.renderer = renderer;
    s.state = 1;
    const Saved saved = SaveScene("plan.kx", s);
    std::vector<LONG> found;
    for (const Saved::Probe& p : saved.probes) {
      ProcessResult r = Vorerar({"pick", saved.path, std::to_string(p.x), std::to_string(p.y),
                                 "--size", "200x150", "--as-saved"});
      ASSERT_EQ(r.status, 0) << Describe(r);
      const std::vector<LONG> ids = Ids(r.out);
      if (p.picked == -1) {
        EXPECT_TRUE(ids.empty()) << r.out;
      } else {
        EXPECT_EQ(ids, std::vector<LONG>{p.picked}) << "at " << p.x << ", " << p.y;
        found.push_back(p.picked);
      }
    }
    // The probes hit the zigzag and a point at least, and the box where
    // faces are picked (the GDI renderer picks meshes by their wires).
    std::vector<LONG> expected = {kZigzag, kFirstPoint};
    if (renderer == ZIM_RENDER_DIRECT3D) expected.push_back(kBox);
    for (LONG id : expected) {
      EXPECT_NE(std::find(found.begin(), found.end(), id), found.end())
          << id << " on renderer " << renderer << ": " << ::testing::PrintToString(found);
    }
  }
}

// A rectangle reaching left from X (a negative width) selects what it
// crosses, as a crossing selection does; reaching right only what lies
// inside. The frame round the drawing crosses the left half's rectangle
// without lying inside it.
TEST_F(ToolTest, PickWithANegativeWidthSelectsWhatTheRectangleCrosses) {
  const Saved saved = SaveScene("plan.kx");
  auto picks = [&](const char* x, const char* width) {
    ProcessResult r = Vorerar(
        {"pick", saved.path, x, "0", "--rect", width, "150", "--size", "200x150", "--as-saved"});
    EXPECT_EQ(r.status, 0) << Describe(r);
    return Ids(r.out);
  };
  const std::vector<LONG> inside = picks("0", "95"), crossing = picks("95", "-95");
  auto has = [](const std::vector<LONG>& ids, LONG id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  EXPECT_FALSE(has(inside, kFrame)) << ::testing::PrintToString(inside);
  EXPECT_TRUE(has(crossing, kFrame)) << ::testing::PrintToString(crossing);
  EXPECT_TRUE(has(crossing, kZigzag) && has(crossing, kCircle));
  EXPECT_FALSE(has(crossing, kBox));
}

// --json: an array of the ids, each as an object.
TEST_F(ToolTest, PickAsJson) {
  const Saved saved = SaveScene("plan.kx");
  const Saved::Probe zigzag = saved.probes[0];
  ASSERT_EQ(zigzag.picked, kZigzag);
  ProcessResult r = Vorerar({"pick", saved.path, std::to_string(zigzag.x), std::to_string(zigzag.y),
                             "--size", "200x150", "--as-saved", "--json"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  const auto json = nlohmann::json::parse(r.out);
  ASSERT_TRUE(json.is_array());
  ASSERT_EQ(json.size(), 1u) << r.out;
  EXPECT_EQ(json[0]["id"], kZigzag);
  EXPECT_FALSE(json[0].contains("kind")) << "a host's ids mean what the host says";
}

// A rectangle around the left half holds the zigzag, the circle and the
// points, and nothing of the right half.
TEST_F(ToolTest, PickInARectangle) {
  const Saved saved = SaveScene("plan.kx");
  ProcessResult r = Vorerar(
      {"pick", saved.path, "0", "0", "--rect", "95", "150", "--size", "200x150", "--as-saved"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  std::vector<LONG> ids = Ids(r.out);
  std::sort(ids.begin(), ids.end());
  for (LONG id : {LONG{kZigzag}, LONG{kCircle}, LONG{kFirstPoint}, LONG{kFirstPoint + 3}}) {
    EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), id)) << id << " in " << r.out;
  }
  for (LONG id : {LONG{kBox}, LONG{kPlate}}) {
    EXPECT_FALSE(std::binary_search(ids.begin(), ids.end(), id)) << id << " in " << r.out;
  }
}

// The thumbnail is the picture stored after the file's version, whether it
// is asked for by the scene file's own name or, by the ".kx" rule, by the
// name of a drawing beside it.
TEST_F(ToolTest, ThumbnailIsTheStoredPicture) {
  const Saved saved = SaveScene("plan.kx");
  const Bytes file = ReadAll(saved.path);
  ASSERT_GT(file.size(), 4u + 262144u);
  WriteAll(File("plan.dwg"), Bytes{'D', 'W', 'G'});
  for (const std::string& name : {saved.path, File("plan.dwg"), File("plan")}) {
    const std::string out = File("thumbnail.png");
    fs::remove(out);
    ProcessResult r = Vorerar({"thumbnail", name, "-o", out});
    if (name == File("plan")) {
      EXPECT_EQ(r.status, 1) << "no extension, no scene file: " << Describe(r);
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ASSERT_EQ(r.status, 0) << name << ": " << Describe(r);
    PngImage image;
    ASSERT_TRUE(ReadPng(out, &image));
    ASSERT_EQ(image.width, 256);
    ASSERT_EQ(image.height, 256);
    std::size_t differing = 0, pictured = 0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const unsigned char* p = &file[4 + (static_cast<std::size_t>(y) * 256 + x) * 4];
        const Rgb stored{p[2], p[1], p[0]};
        differing += !(image.At(x, y) == stored);
        pictured += !(stored == Rgb{0, 0, 0});
      }
    }
    EXPECT_EQ(differing, 0u) << name;
    EXPECT_GT(pictured, 1000u) << "the stored picture is not blank";
  }
}

}  // namespace
}  // namespace vorerar::testing
