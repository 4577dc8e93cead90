// The scene file's frame: its exact length, the place of each section,
// files longer than one window (small windows through the same code), files
// cut anywhere, the thumbnail name and what the file functions do with files
// that are not scenes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/point.h"
#include "controller/controller.h"
#include "controller/renderfactory.h"
#include "controller/scene.h"
#include "host/entries.h"
#include "host/registry.h"
#include "persist/scenefile.h"
#include "platform/win/winhost.h"
#include "store/container.h"
#include "store/line.h"
#include "store/mesh.h"
#include "tests/common/temp_folder.h"

namespace vorerar {
namespace {

namespace fs = std::filesystem;
namespace ops = vorerar::ops;
using Bytes = std::vector<unsigned char>;

Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The bytes a container's section takes, counted on its own.
DWORD SectionBytes(zimShowBufferContainer* c) {
  if (c == nullptr) return 0;
  zimShowSerializeFileSize count(0, 1u << 30);
  c->Serialize(&count);
  return count.CountedLength();
}

// A drawing of `polylines` polylines of `points` vertices each, a dashed
// pen, a mesh with a hole and some points.
void Drawing(int polylines, int points) {
  USHORT rgb[3] = {200, 40, 40};
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, rgb, 0);
  float dashes[] = {4, -2};
  ops::zimShowCreatePen(dashes, 2, 1.0f, 100, rgb, 0);
  std::vector<double> xyz;
  for (int i = 0; i < polylines; ++i) {
    xyz.clear();
    for (int j = 0; j < points; ++j) xyz.insert(xyz.end(), {j * 3.0 - 20, (i % 40) - 20.0, 0});
    ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(i, xyz.data(), points, 0));
  }
  float hi[4] = {1, 1, 0, 1}, black[4] = {0, 0, 0, 1};
  ops::zimShowCreateMaterial(0, rgb, hi, hi, black, black, 0.0f, 0);
  ops::zimShowAppendMaterial(ops::zimShowCreateMaterial(0, rgb, hi, hi, black, black, 0.0f, 0));
  ULONG mesh = ops::zimShowCreateMesh(500);
  double plate[] = {-10, -10, 0, 10, -10, 0, 10, 10, 0, -10, 10, 0,
                    -4,  -4,  0, 4,  -4,  0, 4,  4,  0, -4,  4,  0};
  ops::zimShowAppendVertexs(plate, 8);
  ULONG outline[] = {0, 1, 2, 3}, hole[] = {4, 5, 6, 7};
  ops::zimShowAppendHole(ops::zimShowAppendPolygon(outline, nullptr, 4, 0), hole, 4);
  ops::zimShowAppendMesh(mesh);
  ops::zimShowTrianglize();
  ops::zimShowCreatePointShape(rgb, 0, 300, 0);
  for (int i = 0; i < 7; ++i) {
    double p[3] = {double(i), 2, 0};
    ops::zimShowAppendPoint(ops::zimShowCreatePoint(p, 1000 + i), 1);
  }
}

class SceneFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = vorerar::testing::MakeTempFolder("vorerar-frame");
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override {
    ops::zimShowClear();
    for (HWND w : windows) zimHostDestroyWindow(w);
    fs::remove_all(folder);
  }
  zimShowController& Controller(int width = 48, int height = 32) {
    HWND w = zimHostCreateWindow(width, height);
    windows.push_back(w);
    auto* c = static_cast<zimShowController*>(ops::zimShowAppendController(w));
    EXPECT_NE(c, nullptr);
    ops::zimShowSetCurrentController(w);
    ops::zimShowOnSize(w, width, height);
    return *c;
  }
  static zimShowCamera& Camera(zimShowController& c) {
    return c.renderFactory->DeviceRecord()->camera;
  }
  std::string File(const std::string& name) const { return (folder / name).string(); }

  fs::path folder;
  std::vector<HWND> windows;
};

// A scene smaller than one window: the header, then the controller
// section, with no padding. The sections follow in index order.
TEST_F(SceneFrame, LengthIsTheHeaderAndTheControllerSection) {
  zimShowController& c = Controller();
  Drawing(30, 5);
  ops::zimShowPresent();
  const std::string path = File("plan.kx");
  SaveScene(c, path.c_str());
  const Bytes file = ReadAll(path);
  DWORD sections = 0;
  for (int i = 0; i < kContainerCount; ++i) sections += SectionBytes(c.Container(i));
  EXPECT_EQ(file.size(), kSceneHeaderBytes + 2 + 2 + 16 + 16 + sections + 92);

  LONG version = 0;
  std::memcpy(&version, file.data(), 4);
  EXPECT_EQ(version, 5);
  USHORT mode = 0;
  std::memcpy(&mode, file.data() + kSceneHeaderBytes, 2);
  EXPECT_EQ(mode, c.renderMode);
  int show[4];
  std::memcpy(show, file.data() + kSceneHeaderBytes + 4, 16);
  EXPECT_EQ(std::vector<int>(show, show + 4), (std::vector<int>{1, 0, 2, 3}));
  // The camera closes the file: its scale (after eye, target, up, axis
  // point, near, far and the spare value) is the controller's.
  double scale = 0;
  std::memcpy(&scale, file.data() + file.size() - 92 + 64, 8);
  EXPECT_EQ(scale, Camera(c).scale);
  // The text container, holding nothing here, between the lines and the
  // points: eight counts and meshesPending after its statistic count, then
  // the highlight colour.
  const std::size_t at = kSceneHeaderBytes + 36 + SectionBytes(c.Container(kMeshContainer)) +
                         SectionBytes(c.Container(kLineContainer));
  ASSERT_EQ(SectionBytes(c.Container(kTextContainer)), 46u);
  Bytes empty(46, 0);
  empty[40] = 255;
  empty[42] = 255;
  EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 46), empty);
}

// Windows of 1 and 5 times the granularity: the thumbnail, larger than the
// first, runs on through the windows after it; the sections cross several.
class SmallWindows : public SceneFrame, public ::testing::WithParamInterface<DWORD> {};

TEST_P(SmallWindows, SceneAcrossWindowsComesBackWhole) {
  const DWORD w = GetParam();
  zimShowController& a = Controller();
  Drawing(6000, 9);
  ops::zimShowPresent();
  SaveScene(a, File("big.kx").c_str(), w);
  const Bytes file = ReadAll(File("big.kx"));
  ASSERT_GT(file.size(), 2u * w + kSceneHeaderBytes);

  zimShowController& b = Controller();
  OpenScene(b, File("big.kx").c_str(), w);
  for (int i = 0; i < kContainerCount; ++i) {
    if (a.Container(i) == nullptr) continue;
    EXPECT_EQ(SectionBytes(b.Container(i)), SectionBytes(a.Container(i))) << "container " << i;
    EXPECT_EQ(b.Container(i)->statisticCount, a.Container(i)->statisticCount) << "container " << i;
  }
  auto* lines = dynamic_cast<zimShowLineBufferContainer*>(b.Container(kLineContainer));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->polylines.count, 6000u);
  EXPECT_EQ(Camera(b).scale, Camera(a).scale);
  SaveScene(b, File("again.kx").c_str(), w);
  EXPECT_EQ(ReadAll(File("again.kx")), file);

  // Read with a window other than the one it was written with, the file is
  // not the same scene; it still loads without harm.
  zimShowController& c = Controller();
  OpenScene(c, File("big.kx").c_str(), w == 65536 ? 5 * 65536 : 65536);
}

INSTANTIATE_TEST_SUITE_P(Granularity, SmallWindows, ::testing::Values(65536u, 5u * 65536u),
                         [](const auto& info) { return "w" + std::to_string(info.param / 65536); });

// A file cut at any byte loads as far as it goes: a value whose item is cut
// keeps what the controller had, the camera included.
TEST_F(SceneFrame, FileCutAnywhereKeepsWhatItCannotRead) {
  zimShowController& a = Controller();
  Drawing(4, 3);
  ops::zimShowSetState(1);
  Camera(a).scale = 0.75;
  Camera(a).target = D3DXVECTOR3(3, 0, 4);
  ops::zimShowPresent();
  SaveScene(a, File("cut.kx").c_str());
  const Bytes file = ReadAll(File("cut.kx"));
  const std::size_t cameraAt = file.size() - 92;

  zimShowController& b = Controller();
  for (std::size_t length = kSceneHeaderBytes - 2; length <= file.size(); ++length) {
    ops::zimShowSetState(0);
    Camera(b).scale = 2.0;
    Camera(b).target = D3DXVECTOR3(0, 0, 0);
    zimShowSerializeFilter f(
        zimShowSerializeFilter::MemoryImage{file.data(), static_cast<DWORD>(length)},
        SerializeWindowSize(), 0);
    LoadScene(b, f);
    const bool stateRead = length >= kSceneHeaderBytes + 4;
    ASSERT_EQ(b.state, stateRead ? 1 : 0) << "cut at " << length;
    // Target at bytes 12-23 of the camera section, scale at 64-71.
    ASSERT_EQ(Camera(b).scale, length >= cameraAt + 72 ? 0.75 : 2.0) << "cut at " << length;
    ASSERT_EQ(Camera(b).target.x, length >= cameraAt + 24 ? 3.0f : 0.0f) << "cut at " << length;
  }
  auto* points = dynamic_cast<zimShowPointBufContainer*>(b.Container(kPointContainer));
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->points.count, 7u) << "the whole file loads the whole scene";
}

// A camera that is no view (non-finite values) gives the default view.
TEST_F(SceneFrame, CameraThatIsNoViewBecomesTheDefault) {
  zimShowController& a = Controller();
  Drawing(1, 2);
  Camera(a).scale = 0.75;
  SaveScene(a, File("nan.kx").c_str());
  Bytes file = ReadAll(File("nan.kx"));
  const double nan = std::nan("");
  std::memcpy(file.data() + file.size() - 92 + 64, &nan, 8);
  WriteAll(File("nan.kx"), file);
  zimShowController& b = Controller();
  OpenScene(b, File("nan.kx").c_str());
  EXPECT_EQ(Camera(b).scale, 1.0);
  EXPECT_EQ(Camera(b).eye.y, 20000.0f);
}

// A controller without a window stores the default camera and reads none.
TEST_F(SceneFrame, ControllerWithoutWindow) {
  auto* c = static_cast<zimShowController*>(ops::zimShowAppendController(nullptr));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->renderFactory, nullptr);
  Drawing(2, 2);
  SaveScene(*c, File("plain.kx").c_str());
  const Bytes file = ReadAll(File("plain.kx"));
  ASSERT_GT(file.size(), kSceneHeaderBytes + 92);
  Bytes camera(92);
  zimShowCamera().Store(camera.data());
  EXPECT_EQ(Bytes(file.end() - 92, file.end()), camera);
  EXPECT_EQ(std::count(file.begin() + 4, file.begin() + kSceneHeaderBytes, 0),
            std::ptrdiff_t(kThumbnailBytes))
      << "no picture, so a thumbnail of zeros";
  ops::zimShowClearBufofData();
  OpenScene(*c, File("plain.kx").c_str());
  SaveScene(*c, File("again.kx").c_str());
  EXPECT_EQ(ReadAll(File("again.kx")), file);
  ops::zimShowDeleteController(nullptr);
}

struct NameCase {
  const char* path;
  const char* scene;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class ThumbnailName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ThumbnailName, LastDotOfTheWholePath) {
  EXPECT_EQ(ThumbnailFileName(GetParam().path), GetParam().scene);
}

INSTANTIATE_TEST_SUITE_P(Paths, ThumbnailName,
                         ::testing::Values(NameCase{"plans/house.dwg", "plans/house.kx"},
                                           NameCase{"plans/plan.old.dwg", "plans/plan.old.kx"},
                                           NameCase{"plans.v2/house", "plans.kx"},
                                           NameCase{"house", ""}, NameCase{"house.", "house.kx"},
                                           NameCase{".kx", ".kx"},
                                           NameCase{"a/b/c.kx", "a/b/c.kx"}));

TEST_F(SceneFrame, FileFunctionsOnWhatIsNoScene) {
  int runs = 0;
  const SceneSection count = [&](zimShowSerializeFilter&) { ++runs; };
  fs::create_directory(folder / "sub");
  WriteAll(File("empty"), {});
  for (const std::string& p : {File("missing"), File("sub"), File("empty")}) {
    EXPECT_FALSE(LoadSceneFile(p.c_str(), count, SerializeWindowSize())) << p;
  }
  EXPECT_FALSE(LoadSceneFile(nullptr, count, SerializeWindowSize()));
  EXPECT_EQ(runs, 0) << "nothing is read from a file that cannot be mapped";

  WriteAll(File("short"), {9, 0, 0});
  EXPECT_TRUE(LoadSceneFile(File("short").c_str(), count, SerializeWindowSize()));
  EXPECT_EQ(runs, 1) << "a short file loads as far as it goes";

  EXPECT_FALSE(StoreSceneFile(File("no/such/folder.kx").c_str(), nullptr, count, 65536));
  EXPECT_FALSE(StoreSceneFile(File("sub").c_str(), nullptr, count, 65536));
  EXPECT_TRUE(fs::is_directory(folder / "sub")) << "a folder is never replaced";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sub"), fs::directory_iterator()), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3)
      << "no partial file is left";
}

}  // namespace
}  // namespace vorerar
