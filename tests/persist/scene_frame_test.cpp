// The scene file's frame: its exact length, the place of each section,
// files longer than one window (small windows through the same code), files
// cut anywhere, the thumbnail name and what the file functions do with files
// that are not scenes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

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
#include "platform/win/winbase.h"
#include "platform/win/winhost.h"
#include "store/container.h"
#include "store/line.h"
#include "store/mempool.h"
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
    const LoadReport report = LoadScene(b, f);
    // Only the whole file ends where its data does; a cut one runs past its
    // end, and nothing is lost to memory.
    ASSERT_EQ(report.EndedWhereItShould(), length == file.size()) << "cut at " << length;
    ASSERT_EQ(report.RunsPastEnd(), length != file.size()) << "cut at " << length;
    ASSERT_EQ(report.itemsDropped, 0u);
    ASSERT_LE(report.bytesConsumed, length);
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

#ifndef _WIN32  // the cut comes through a hook of the file-mapping stand-in
namespace {

struct Cut {
  std::string path;
  off_t to;
  int reads = 0;
};
void CutBeforeSecondRead(platform::FileViewStep step, void* user) {
  auto* cut = static_cast<Cut*>(user);
  if (step == platform::FileViewStep::kRead && ++cut->reads == 2) {
    ASSERT_EQ(truncate(cut->path.c_str(), cut->to), 0);
  }
}

}  // namespace

// A file that another process cuts while the loader is in a later window
// loads what was read before (no signal): the load is short and says so.
TEST_F(SceneFrame, FileCutInALaterWindowIsAShortLoad) {
  zimShowController& a = Controller();
  Drawing(400, 30);
  constexpr DWORD kWindow = 65536;
  SaveScene(a, File("plan.kx").c_str(), kWindow);
  const std::uintmax_t size = fs::file_size(File("plan.kx"));
  ASSERT_GT(size, 7u * kWindow);
  zimShowController& b = Controller();
  // Cut at a window's end, after the first window of data (the thumbnail
  // fills windows 1 to 4 and is passed over unread): the windows before the
  // cut are read whole.
  Cut cut{File("plan.kx"), static_cast<off_t>(6 * kWindow)};
  platform::SetFileViewHook(CutBeforeSecondRead, &cut);
  LoadReport report;
  const LoadResult result = OpenScene(b, File("plan.kx").c_str(), kWindow, &report);
  const DWORD error = GetLastError();
  platform::SetFileViewHook(nullptr, nullptr);
  EXPECT_EQ(result, LoadResult::kShort);
  EXPECT_EQ(error, ERROR_HANDLE_EOF);
  EXPECT_TRUE(report.endedShort);
  EXPECT_EQ(report.fileLength, size) << "the length the file had when it was opened";
  EXPECT_LE(report.bytesConsumed, 6u * kWindow) << "read up to the cut";
  EXPECT_GE(cut.reads, 3) << "the windows the file still held were read";
  auto* lines = dynamic_cast<zimShowLineBufferContainer*>(b.Container(kLineContainer));
  ASSERT_NE(lines, nullptr);
  EXPECT_LT(lines->polylines.count, 400u) << "the drawing is not whole";
}
#endif

// Opening a file again into the same controller clears its data and fills
// it again from the memory it had: the window's pool takes no new chunk.
TEST_F(SceneFrame, OpenAgainKeepsThePoolsMemory) {
  zimShowController& a = Controller();
  Drawing(400, 30);
  SaveScene(a, File("plan.kx").c_str());
  zimShowController& b = Controller();
  LoadReport report;
  ASSERT_EQ(OpenScene(b, File("plan.kx").c_str(), SerializeWindowSize(), &report),
            LoadResult::kWhole);
  EXPECT_TRUE(report.Whole());
  EXPECT_EQ(report.bytesConsumed, fs::file_size(File("plan.kx")));
  const zimShowMemPool* pool = FindPool(b.window);
  ASSERT_NE(pool, nullptr);
  const std::size_t chunks = pool->chunkCount;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(OpenScene(b, File("plan.kx").c_str()), LoadResult::kWhole);
    EXPECT_EQ(FindPool(b.window), pool);
    EXPECT_EQ(pool->chunkCount, chunks) << "open " << i + 2;
  }
  // A clear outside an open gives the memory back.
  ops::zimShowClearBufofData();
  EXPECT_EQ(FindPool(b.window), nullptr);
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

// What is checked before a section runs (a file that holds the version and
// the thumbnail, a known version), and what the thread's last error says.
TEST_F(SceneFrame, FileFunctionsOnWhatIsNoScene) {
  int runs = 0;
  // The section reads one 4-byte item, so a file without it is short.
  const SceneSection count = [&](zimShowSerializeFilter& f) {
    ++runs;
    LONG item = 0;
    f.Item(item);
  };
  auto scene = [](LONG version, std::size_t after) {
    Bytes b(kSceneHeaderBytes + after, 0);
    std::memcpy(b.data(), &version, 4);
    return b;
  };
  fs::create_directory(folder / "sub");
  WriteAll(File("empty"), {});
  WriteAll(File("three"), {5, 0, 0});
  Bytes header = scene(5, 0);
  header.pop_back();
  WriteAll(File("no-thumbnail"), header);
  WriteAll(File("v0"), scene(0, 4));
  WriteAll(File("v6"), scene(6, 4));
  WriteAll(File("cut"), scene(5, 3));
  WriteAll(File("v1"), scene(1, 4));
  WriteAll(File("whole"), scene(5, 4));
  struct Case {
    std::string path;
    LoadResult result;
    DWORD error;
  };
  const Case cases[] = {
      {File("missing"), LoadResult::kNotLoaded, ERROR_FILE_NOT_FOUND},
      {File("sub"), LoadResult::kNotLoaded, ERROR_ACCESS_DENIED},
      {File("empty"), LoadResult::kNotLoaded, ERROR_BAD_FORMAT},
      {File("three"), LoadResult::kNotLoaded, ERROR_BAD_FORMAT},
      {File("no-thumbnail"), LoadResult::kNotLoaded, ERROR_BAD_FORMAT},
      {File("v0"), LoadResult::kNotLoaded, ERROR_BAD_FORMAT},
      {File("v6"), LoadResult::kNotLoaded, ERROR_BAD_FORMAT},
      {File("cut"), LoadResult::kShort, ERROR_HANDLE_EOF},
      {File("v1"), LoadResult::kWhole, ERROR_SUCCESS},
      {File("whole"), LoadResult::kWhole, ERROR_SUCCESS},
      {"", LoadResult::kNotLoaded, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    runs = 0;
    SetLastError(12345);
    EXPECT_EQ(LoadSceneFile(c.path.c_str(), count, SerializeWindowSize()), c.result) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    EXPECT_EQ(runs, c.result == LoadResult::kNotLoaded ? 0 : 1) << c.path;
  }
  EXPECT_EQ(LoadSceneFile(nullptr, count, SerializeWindowSize()), LoadResult::kNotLoaded);

  EXPECT_FALSE(StoreSceneFile(File("no/such/folder.kx").c_str(), nullptr, count, 65536));
  EXPECT_FALSE(StoreSceneFile(File("sub").c_str(), nullptr, count, 65536));
  EXPECT_TRUE(fs::is_directory(folder / "sub")) << "a folder is never replaced";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sub"), fs::directory_iterator()), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 9)
      << "no partial file is left";
}

}  // namespace
}  // namespace vorerar
