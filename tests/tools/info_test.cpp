// vorerar info: the counts the host created, the camera it set, the version
// and length of the file, as text and as JSON.
#include <nlohmann/json.hpp>

#include "tests/tools/tool.h"

namespace vorerar::testing {
namespace {

TEST_F(ToolTest, InfoJsonReportsWhatTheHostCreated) {
  SaveSettings s;
  s.targetX = 12.5;
  s.targetY = -4;
  s.scale = 0.75;
  const Saved saved = SaveScene("plan.kx", s);
  ProcessResult r = Vorerar({"info", saved.path, "--json"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  const nlohmann::json info = nlohmann::json::parse(r.out);
  const Created& n = saved.created;
  EXPECT_EQ(info["file"], saved.path);
  EXPECT_EQ(info["version"], 5);
  EXPECT_EQ(info["fileLength"], fs::file_size(saved.path));
  EXPECT_EQ(info["lines"]["pens"], n.pens);
  EXPECT_EQ(info["lines"]["polylines"], n.polylines);
  EXPECT_EQ(info["lines"]["vertices"], n.lineVertices);
  EXPECT_EQ(info["meshes"]["materials"], n.materials);
  EXPECT_EQ(info["meshes"]["meshes"], n.meshes);
  EXPECT_EQ(info["meshes"]["vertices"], n.meshVertices);
  // Triangles and texts as the saving window's statistics counted them.
  ASSERT_EQ(saved.statistics.size(), 4u);
  EXPECT_GT(saved.statistics[0], 0);
  EXPECT_EQ(info["meshes"]["triangles"], saved.statistics[0]);
  EXPECT_EQ(info["texts"]["texts"], saved.statistics[2]);
  EXPECT_EQ(info["points"]["pointShapes"], n.pointShapes);
  EXPECT_EQ(info["points"]["points"], n.points);
  const nlohmann::json& camera = info["camera"];
  EXPECT_EQ(camera["target"], nlohmann::json::array({12.5, -4.0, 0.0}));
  EXPECT_EQ(camera["eye"], nlohmann::json::array({12.5, -4.0, 20000.0}));
  EXPECT_EQ(camera["up"], nlohmann::json::array({0.0, 1.0, 0.0}));
  EXPECT_EQ(camera["scale"], 0.75);
  EXPECT_EQ(camera["far"], 40000);
  EXPECT_EQ(camera["projection"], "orthographic");
}

TEST_F(ToolTest, InfoTextNamesEachCount) {
  const Saved saved = SaveScene("plan.kx");
  ProcessResult r = Vorerar({"info", saved.path});
  ASSERT_EQ(r.status, 0) << Describe(r);
  const std::string triangles = std::to_string(saved.statistics.at(0)) + " triangles";
  for (const std::string& part :
       {std::string("version      5"),
        "file length  " + std::to_string(fs::file_size(saved.path)) + " bytes",
        std::string("3 pens, 3 polylines, 42 vertices"),
        "3 materials, 2 meshes, 16 vertices, " + triangles, std::string("0 texts"),
        std::string("1 point shape, 4 points"), std::string("scale 1 (pixels per unit)")}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << " in\n" << r.out;
  }
}

// A scene file of version 1 has no drawing orders; it loads whole, and
// info tells its version. (Points without shapes: their section is the
// same in every version.)
TEST_F(ToolTest, InfoReadsOlderVersions) {
  vorerar::testing::HostWindow window;
  ASSERT_TRUE(window.Open(64, 64, vorerar::testing::HostView::kSize));
  for (int i = 0; i < 5; ++i) {
    double p[3] = {double(i), 0, 0};
    zimShowCreatePoint(p, i);
  }
  const std::string path = File("points.kx");
  zimShowSave(path.c_str());
  window.Close();

  Bytes bytes = ReadAll(path);
  const LONG one = 1;
  std::memcpy(bytes.data(), &one, 4);
  const std::size_t orders = 4 + 262144 + 4;  // version, thumbnail, render mode and state
  ASSERT_GT(bytes.size(), orders + 32);
  bytes.erase(bytes.begin() + orders, bytes.begin() + orders + 32);
  WriteAll(File("old.kx"), bytes);
  ProcessResult r = Vorerar({"info", File("old.kx"), "--json"});
  ASSERT_EQ(r.status, 0) << Describe(r);
  const nlohmann::json info = nlohmann::json::parse(r.out);
  EXPECT_EQ(info["version"], 1);
  EXPECT_EQ(info["fileLength"], bytes.size());
  EXPECT_EQ(info["points"]["points"], 5);
}

}  // namespace
}  // namespace vorerar::testing
