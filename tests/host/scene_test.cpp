// Scene files through the host's pointers: a drawing saved and opened into
// a controller of another window, the thumbnail, the empty-controller rule,
// files that are not scenes, older versions, names that look like options,
// and a save that cannot finish.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_meshes.h"
#include "tests/common/temp_folder.h"

namespace {

using vorerar::testing::AppendPlateWithHole;
using vorerar::testing::AppendTurnedBox;
using vorerar::testing::CreateMeshMaterials;
using vorerar::testing::MeshMaterials;

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr int kW = 160, kH = 120;
constexpr ULONG kNone = 0xFFFFFFFFu;
constexpr std::size_t kHeader = 262148;  // version and thumbnail
constexpr std::size_t kThumbnail = 262144;

Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void SetCamera(double x, double y, double scale, int width = kW, int height = kH) {
  double eye[3] = {x, y, 20000}, target[3] = {x, y, 0}, up[3] = {0, 1, 0};
  zimShowSetCameraData(eye, target, up, 0, 40000, width, height, scale, 0);
  zimShowRefreshCamera(0);
}

// Pens (one dashed, one hidden), polylines and a circle, a row of points,
// two materials with a box and a plate with a hole, texts, and grips.
void BuildDrawing() {
  USHORT yellow[3] = {255, 220, 0}, red[3] = {220, 30, 30}, blue[3] = {40, 80, 220},
         green[3] = {20, 160, 60};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, yellow, 0);
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double zigzag[] = {-70, -45, 0, -50, -25, 0, -30, -45, 0, -10, -25, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(10, zigzag, 4, 0));
  std::vector<double> circle = {-45, 28, 0};
  for (int i = 0; i <= 32; ++i) {
    double a = 2 * M_PI * i / 32;
    circle.insert(circle.end(), {-45 + 18 * std::cos(a), 28 + 18 * std::sin(a), 0});
  }
  zimShowAppendPolylines(zimShowCreatePolylines(12, circle.data(), 34, 1));
  float dashes[] = {6, -3};
  ULONG dashed = zimShowCreatePen(dashes, 2, 1.0f, 100, blue, 0);
  double frame[] = {-75, -55, 0, 75, -55, 0, 75, 55, 0, -75, 55, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(11, frame, 4, 0x10));
  ULONG hidden = zimShowCreatePen(nullptr, 0, 1.0f, 100, green, 0);
  double across[] = {-70, 0, 0, 70, 0, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(13, across, 2, 0));
  zimShowShowDir(0, kNone, hidden, kNone, 0);
  zimShowShowDir(0, kNone, dashed, kNone, 0);
  zimShowShowDir(0, kNone, dashed, kNone, 1);

  zimShowCreatePointShape(green, 0, 400, 0);
  for (int i = 0; i < 4; ++i) {
    double p[3] = {-65.0 + 12 * i, -8, 0};
    zimShowAppendPoint(zimShowCreatePoint(p, 20 + i), 1);
  }

  const MeshMaterials materials = CreateMeshMaterials();
  zimShowAppendMaterial(materials.box);
  AppendTurnedBox(30, 15, 30, 25);
  zimShowAppendMaterial(materials.plate);
  AppendPlateWithHole(31, 10, -50, 70, -10, 30, -40, 50, -20);
  zimShowTrianglize();

  // Texts: a Latin label and a turned Chinese one ("中文"), each in a
  // colour of its own; text colour 0 is the highlight colour.
  USHORT ink[3] = {30, 30, 200}, label[3] = {200, 40, 120};
  zimShowCreateTextColor(yellow, 0);
  auto text = [](LONG id, LONG escapement, USHORT* color, const char* s, double x, double y) {
    LOGFONTA lf{};
    lf.lfHeight = 140;
    lf.lfEscapement = escapement;
    std::strcpy(lf.lfFaceName, "Arial");
    ULONG font = zimShowAppendFont(&lf, 14.0);
    zimShowCreateTextColor(color, 0);
    double at[3] = {x, y, 0};
    zimShowAppendText(zimShowCreateText(id, s, at, 24, font, at, nullptr, 0));
  };
  text(40, 0, ink, "PLAN 1:50", -20, 40);
  text(41, 900, label, "\xD6\xD0\xCE\xC4", 60, 30);

  zimShowAppendGripPoints(zigzag, 4);
}

// What a host sees of the current controller on a renderer: the window's
// pixels and the id picked at every pixel.
struct Picture {
  std::vector<std::uint32_t> pixels;
  std::vector<LONG> picks;
};

Picture Capture(HWND window, USHORT renderer) {
  zimShowSetCurrentController(window);
  zimShowSetRender(renderer);
  zimShowPresent();
  zimShowRendering(window);
  Picture p;
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) p.pixels.push_back(px[y * (pitch / 4) + x] & 0xFFFFFFu);
  }
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) p.picks.push_back(zimShowPick(x, y));
  }
  return p;
}

std::size_t Differences(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
  return n;
}

std::string Statistics() {
  char text[128] = {};
  zimShowCalStatistic(text);
  return text;
}

class SceneFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = vorerar::testing::MakeTempFolder("vorerar-scene");
    ASSERT_FALSE(folder.empty());
    first = zimHostCreateWindow(kW, kH);
    second = zimHostCreateWindow(kW, kH);
  }
  void TearDown() override {
    zimShowClear();
    zimHostDestroyWindow(first);
    zimHostDestroyWindow(second);
    fs::remove_all(folder);
  }
  // A controller for a window, made current, with its view set.
  static void Controller(HWND window) {
    ASSERT_NE(zimShowAppendController(window), nullptr);
    zimShowSetCurrentController(window);
    zimShowOnSize(window, kW, kH);
  }
  void DrawingOnFirst() {
    Controller(first);
    SetCamera(5, -3, 0.9);
    BuildDrawing();
    zimShowPresent();
    zimShowRendering(first);
  }
  std::string File(const std::string& name) const { return (folder / name).string(); }

  fs::path folder;
  HWND first = nullptr;
  HWND second = nullptr;
};

TEST_F(SceneFile, DrawingComesBackInAnotherWindow) {
  DrawingOnFirst();
  const std::string saved = File("plan.kx");
  zimShowSave(saved.c_str());
  const Bytes withGrips = ReadAll(saved);
  ASSERT_GT(withGrips.size(), kHeader);

  Controller(second);
  zimShowOpen(saved.c_str());
  const std::string loadedStatistics = Statistics();
  zimShowSetCurrentController(first);
  EXPECT_EQ(Statistics(), loadedStatistics);
  EXPECT_NE(loadedStatistics.find("\xb5\xe3:4"), std::string::npos) << "four points";
  EXPECT_NE(loadedStatistics.find("\xce\xc4\xd7\xd6:2"), std::string::npos) << "two texts";

  // Grips are not stored: they are the only difference on the screen.
  EXPECT_GT(Differences(Capture(first, 1).pixels, Capture(second, 1).pixels), 0u);
  zimShowSetCurrentController(first);
  zimShowClearGripPoints();
  for (USHORT renderer : {USHORT{1}, USHORT{0}}) {
    Picture a = Capture(first, renderer), b = Capture(second, renderer);
    ASSERT_EQ(zimShowGetCurRender(), renderer);
    EXPECT_EQ(Differences(a.pixels, b.pixels), 0u) << "renderer " << renderer;
    EXPECT_EQ(a.picks, b.picks) << "renderer " << renderer;
    for (LONG id : {10, 11, 12, 20, 30, 31, 40, 41}) {
      EXPECT_NE(std::find(b.picks.begin(), b.picks.end(), id), b.picks.end())
          << "id " << id << " on renderer " << renderer;
    }
    EXPECT_EQ(std::find(b.picks.begin(), b.picks.end(), 13), b.picks.end())
        << "the hidden pen stays hidden";
  }

  // Saved again from both, the files are the same bytes; the first file
  // differs from them only in its thumbnail, which showed the grips.
  for (HWND w : {first, second}) {
    zimShowSetCurrentController(w);
    zimShowSetRender(1);
    zimShowPresent();
    zimShowRendering(w);
  }
  zimShowSetCurrentController(first);
  zimShowSave(File("again-first.kx").c_str());
  zimShowSetCurrentController(second);
  zimShowSave(File("again-second.kx").c_str());
  const Bytes a = ReadAll(File("again-first.kx")), b = ReadAll(File("again-second.kx"));
  EXPECT_EQ(a, b);
  ASSERT_EQ(a.size(), withGrips.size());
  EXPECT_TRUE(std::equal(a.begin() + kHeader, a.end(), withGrips.begin() + kHeader));
  EXPECT_FALSE(std::equal(a.begin() + 4, a.begin() + kHeader, withGrips.begin() + 4));
}

TEST_F(SceneFile, ThumbnailKeepsTheAspectOfTheFrame) {
  HWND wide = zimHostCreateWindow(640, 480);
  ASSERT_NE(zimShowAppendController(wide), nullptr);
  zimShowOnSize(wide, 640, 480);
  zimShowSetColorofBackground(0, 200, 100, 50);
  SetCamera(0, 0, 1.0, 640, 480);
  double line[] = {-100, 0, 0, 100, 0, 0};
  USHORT white[3] = {255, 255, 255};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, white, 0);
  zimShowAppendPolylines(zimShowCreatePolylines(1, line, 2, 0));
  // The saved frame of either screen renderer.
  for (USHORT renderer : {USHORT{1}, USHORT{0}}) {
    zimShowSetRender(renderer);
    ASSERT_EQ(zimShowGetCurRender(), renderer);
    zimShowPresent();
    zimShowRendering(wide);
    // The look-up takes the scene's name from any name with the same stem.
    zimShowSave(File("plan.old.kx").c_str());

    std::vector<unsigned char> thumbnail(kThumbnail, 0xAB);
    zimShowGetThumbnails(File("plan.old.dwg").c_str(), thumbnail.data());
    for (int row = 0; row < 256; ++row) {
      const bool covered = row >= 32 && row <= 223;
      int lit = 0;
      for (int x = 0; x < 256; ++x) {
        const unsigned char* px = &thumbnail[(row * 256 + x) * 4];
        lit += px[0] != 0 || px[1] != 0 || px[2] != 0;
      }
      EXPECT_EQ(lit, covered ? 256 : 0) << "row " << row << ", renderer " << renderer;
    }
    // The background, blue first: away from the line it is the frame's
    // colour.
    EXPECT_EQ(thumbnail[(40 * 256 + 10) * 4 + 0], 50) << "renderer " << renderer;
    EXPECT_EQ(thumbnail[(40 * 256 + 10) * 4 + 2], 200) << "renderer " << renderer;
  }
  zimShowSetColorofBackground(0, 0, 0, 0);

  // A file too short for a thumbnail, a name without '.', and no file at
  // all leave the buffer as it was.
  WriteAll(File("short.kx"), Bytes(kHeader - 1, 7));
  std::vector<unsigned char> untouched(kThumbnail, 0xCD);
  for (const std::string& name : {File("short.dwg"), File("plan"), File("none.dwg")}) {
    zimShowGetThumbnails(name.c_str(), untouched.data());
    EXPECT_EQ(std::count(untouched.begin(), untouched.end(), 0xCD), std::ptrdiff_t(kThumbnail))
        << name;
  }
  zimShowGetThumbnails(File("plan.old.dwg").c_str(), nullptr);
  zimShowDeleteController(wide);
  zimHostDestroyWindow(wide);
}

TEST_F(SceneFile, ThumbnailNameTakesTheLastDotOfThePath) {
  Controller(first);
  double p[3] = {0, 0, 0};
  zimShowCreatePoint(p, 1);
  fs::create_directory(folder / "v1.2");
  // "v1.2/plan" names the scene "v1.kx" beside the folder.
  zimShowSave(File("v1.kx").c_str());
  // Read over two different fillings: a byte the read did not write keeps
  // its filling in both (a picture may hold either value itself).
  std::vector<unsigned char> a(kThumbnail, 0xAB), b(kThumbnail, 0x54);
  zimShowGetThumbnails(File("v1.2/plan").c_str(), a.data());
  zimShowGetThumbnails(File("v1.2/plan").c_str(), b.data());
  EXPECT_EQ(a, b);
}

TEST_F(SceneFile, SavingNothingRemovesTheFile) {
  Controller(first);
  const std::string path = File("empty.kx");
  WriteAll(path, Bytes(100, 1));
  zimShowSave(path.c_str());
  EXPECT_FALSE(fs::exists(path));
  zimShowSave(path.c_str());
  EXPECT_FALSE(fs::exists(path)) << "and writes none";
  // Pens alone are no data either.
  zimShowCreatePen(nullptr, 0, 1.0f, 100, nullptr, 0);
  zimShowSave(path.c_str());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(Listing(folder), std::vector<std::string>{});
}

// Names are only names: spaces, quotes, a leading dash, a name like an
// option or a command.
TEST_F(SceneFile, AnyNameIsJustAName) {
  DrawingOnFirst();
#ifdef _WIN32
  // Windows allows no double quote and no bar in a file name.
  const std::vector<std::string> names = {"-rf plan.kx", "it's 'quoted'.kx", "a;b&c$(x).kx",
                                          "--help", " spaced .kx"};
#else
  const std::vector<std::string> names = {"-rf plan.kx", "it's \"quoted\".kx", "a;b|c$(x).kx",
                                          "--help", " spaced .kx"};
#endif
  for (const std::string& name : names) {
    zimShowSave(File(name).c_str());
  }
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(folder), expected);
  const Bytes one = ReadAll(File(names[0]));
  for (const std::string& name : names) EXPECT_EQ(ReadAll(File(name)), one) << name;

  Controller(second);
  zimShowOpen(File(names[1]).c_str());
  EXPECT_EQ(Statistics(), (zimShowSetCurrentController(first), Statistics()));
}

// A file that cannot be opened changes nothing; a file that is not a scene
// loads as far as it can be read, which clears the drawing, and the
// controller goes on working.
TEST_F(SceneFile, FilesThatAreNotScenes) {
  DrawingOnFirst();
  const Picture before = Capture(first, 1);
  fs::create_directory(folder / "folder.kx");
  WriteAll(File("nothing.kx"), {});
#ifndef _WIN32
  mkfifo(File("pipe.kx").c_str(), 0600);
#endif
  for (const std::string& name : {File("missing.kx"), File("folder.kx"), File("nothing.kx"),
                                  File("pipe.kx"), std::string()}) {
    zimShowOpen(name.c_str());
    EXPECT_EQ(Capture(first, 1).picks, before.picks) << name;
  }
  zimShowOpen(nullptr);

  Bytes noise(300000);
  unsigned v = 12345;
  for (unsigned char& b : noise)
    b = static_cast<unsigned char>((v = v * 1103515245u + 12345u) >> 24);
  for (std::size_t length : {std::size_t{3}, std::size_t{5000}, noise.size()}) {
    WriteAll(File("noise.kx"), Bytes(noise.begin(), noise.begin() + length));
    zimShowSetCurrentController(first);
    zimShowOpen(File("noise.kx").c_str());
    Picture after = Capture(first, 1);
    EXPECT_EQ(std::count(after.picks.begin(), after.picks.end(), 10), 0) << length;
  }
  USHORT red[3] = {255, 0, 0};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  ULONG pen = zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  zimShowAppendPen(pen);
  double line[] = {-70, 10, 0, 70, 10, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(99, line, 2, 0));
  SetCamera(0, 0, 1.0);
  zimShowPresent();
  LONG x = 0, y = 0;
  zimShowW2S(x, y, 0, 10, 0);
  EXPECT_EQ(zimShowPick(x, y), 99);
}

// Versions 2 and later store the orders; version 1 has none and the orders
// keep their values. Unknown versions read as the newest.
struct VersionCase {
  const char* name;
  LONG version;
  bool orders;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class SceneVersions : public SceneFile, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SceneVersions, OrdersAndCameraAfterTheDataOfEachVersion) {
  // Points without shapes: their section is the same in every version.
  Controller(first);
  SetCamera(40, -20, 2.5);
  for (int i = 0; i < 5; ++i) {
    double p[3] = {double(i), 0, 0};
    zimShowCreatePoint(p, i);
  }
  int show[4] = {3, 2, 1, 0}, select[4] = {0, 1, 3, 2};
  zimShowSetShowOrder(show);
  zimShowSetSelectOrder(select);
  const std::string path = File("scene.kx");
  zimShowSave(path.c_str());
  Bytes bytes = ReadAll(path);
  const LONG version = GetParam().version;
  std::memcpy(bytes.data(), &version, 4);
  if (!GetParam().orders) bytes.erase(bytes.begin() + kHeader + 4, bytes.begin() + kHeader + 36);
  WriteAll(path, bytes);

  Controller(second);
  int kept[4] = {2, 3, 0, 1};
  zimShowSetShowOrder(kept);
  zimShowSetSelectOrder(kept);
  zimShowOpen(path.c_str());
  const int* loadedShow = zimShowGetShowOrder();
  const int* loadedSelect = zimShowGetSelectOrder();
  const int* wantShow = GetParam().orders ? show : kept;
  const int* wantSelect = GetParam().orders ? select : kept;
  EXPECT_TRUE(std::equal(wantShow, wantShow + 4, loadedShow));
  EXPECT_TRUE(std::equal(wantSelect, wantSelect + 4, loadedSelect));
  double eye[3], target[3], up[3], axis[3], scale = 0;
  LONG nearD = 0, farD = 0, w = 0, h = 0;
  USHORT code = 0;
  zimShowGetCameraData(eye, target, up, axis, nearD, farD, w, h, scale, code);
  EXPECT_EQ(scale, 2.5);
  EXPECT_EQ(target[0], 40);
  EXPECT_EQ(target[1], -20);
  EXPECT_EQ(w, kW) << "the view size is the window's, not the file's";
  EXPECT_NE(Statistics().find("\xb5\xe3:5"), std::string::npos) << Statistics();
}

INSTANTIATE_TEST_SUITE_P(Versions, SceneVersions,
                         ::testing::Values(VersionCase{"v1", 1, false}, VersionCase{"v0", 0, false},
                                           VersionCase{"negative", -7, false},
                                           VersionCase{"v2", 2, true}, VersionCase{"v3", 3, true},
                                           VersionCase{"v4", 4, true}, VersionCase{"v5", 5, true},
                                           VersionCase{"v6", 6, true},
                                           VersionCase{"v1000", 1000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The render mode of a file is switched to by the rules of a host's
// switch: Direct3D only where it is allowed. A file saved while printing
// opens on the screen renderer the window has.
struct ModeCase {
  const char* name;
  USHORT stored;
  int directX;
  USHORT opened;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class SceneRenderModes : public SceneFile, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SceneRenderModes, OpenSwitchesAsTheHostWould) {
  DrawingOnFirst();
  const std::string path = File("mode.kx");
  zimShowSave(path.c_str());
  Bytes bytes = ReadAll(path);
  std::memcpy(bytes.data() + kHeader, &GetParam().stored, 2);
  WriteAll(path, bytes);
  Controller(second);
  zimShowuseDirectXShow(GetParam().directX);
  zimShowOpen(path.c_str());
  EXPECT_EQ(zimShowGetCurRender(), GetParam().opened);
  LONG x = 0, y = 0;
  zimShowW2S(x, y, -50, -25, 0);
  EXPECT_EQ(zimShowPick(x, y), 10) << "the drawing is on the window";
  zimShowuseDirectXShow(1);
}

INSTANTIATE_TEST_SUITE_P(Modes, SceneRenderModes,
                         ::testing::Values(ModeCase{"gdi", 1, 1, 1}, ModeCase{"direct3D", 0, 1, 0},
                                           ModeCase{"direct3DNotAllowed", 0, 0, 1},
                                           ModeCase{"print", 2, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneFile, OrdersThatAreNoPermutationBecomeTheDefault) {
  Controller(first);
  double p[3] = {0, 0, 0};
  zimShowCreatePoint(p, 1);
  int twice[4] = {0, 0, 2, 3}, outside[4] = {3, 2, 1, 4};
  zimShowSetShowOrder(twice);
  zimShowSetSelectOrder(outside);
  zimShowSave(File("orders.kx").c_str());
  Controller(second);
  zimShowOpen(File("orders.kx").c_str());
  const int standard[4] = {1, 0, 2, 3};
  EXPECT_TRUE(std::equal(standard, standard + 4, zimShowGetShowOrder()));
  EXPECT_TRUE(std::equal(standard, standard + 4, zimShowGetSelectOrder()));
}

#ifndef _WIN32
// A save that cannot be finished (here a file-size limit smaller than the
// new file) leaves the earlier file as it was and no partial file beside it.
TEST_F(SceneFile, FailedSaveKeepsTheEarlierFile) {
  Controller(first);
  SetCamera(0, 0, 1.0);
  USHORT red[3] = {255, 0, 0};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  zimShowAppendPen(zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0));
  double line[] = {-50, 10, 0, 50, 10, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(77, line, 2, 0));
  zimShowPresent();
  const std::string path = File("kept.kx");
  zimShowSave(path.c_str());
  const Bytes earlier = ReadAll(path);
  ASSERT_GT(earlier.size(), kHeader);

  // A larger drawing, then the save in a child process under the limit.
  std::vector<double> many;
  for (int i = 0; i < 40000; ++i) many.insert(many.end(), {double(i % 100), 30, 0});
  zimShowAppendPolylines(zimShowCreatePolylines(78, many.data(), 40000, 0));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{static_cast<rlim_t>(earlier.size() + 4096),
                 static_cast<rlim_t>(earlier.size() + 4096)};
    setrlimit(RLIMIT_FSIZE, &limit);
    zimShowSave(path.c_str());
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(ReadAll(path), earlier);
  EXPECT_EQ(Listing(folder), std::vector<std::string>{"kept.kx"});

  // Without the limit the same save goes through.
  Controller(second);
  zimShowOpen(path.c_str());
  LONG x = 0, y = 0;
  zimShowW2S(x, y, 0, 10, 0);
  EXPECT_EQ(zimShowPick(x, y), 77);
  zimShowSetCurrentController(first);
  zimShowSave(path.c_str());
  EXPECT_GT(ReadAll(path).size(), earlier.size() + 40000 * 12);
  EXPECT_EQ(Listing(folder), std::vector<std::string>{"kept.kx"});
}
#endif  // !_WIN32

TEST_F(SceneFile, OpenReplacesDataAndCamera) {
  DrawingOnFirst();
  zimShowSave(File("plan.kx").c_str());
  Controller(second);
  SetCamera(-300, 200, 3.0);
  USHORT c[3] = {1, 2, 3};
  for (int i = 0; i < 6; ++i) zimShowCreatePen(nullptr, 0, 1.0f, 100, c, 0);
  double p[3] = {1, 1, 1};
  zimShowCreatePoint(p, 5);
  zimShowOpen(File("plan.kx").c_str());
  double eye[3], target[3], up[3], axis[3], scale = 0;
  LONG nearD = 0, farD = 0, w = 0, h = 0;
  USHORT code = 0;
  zimShowGetCameraData(eye, target, up, axis, nearD, farD, w, h, scale, code);
  EXPECT_FLOAT_EQ(static_cast<float>(scale), 0.9f);
  EXPECT_EQ(target[0], 5);
  EXPECT_EQ(Statistics(), (zimShowSetCurrentController(first), Statistics()));
}

}  // namespace
