// Scene files through the host's pointers: a drawing saved and opened into
// a controller of another window, the thumbnail, the empty-controller rule,
// files that are not scenes and scenes cut short, older versions, names
// that look like options, a save that cannot finish, and what the thread's
// last error says.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winbase.h"
#include "platform/win/winhost.h"
#include "tests/common/host_meshes.h"
#include "tests/common/host_window.h"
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
  for (USHORT renderer : {ZIM_RENDER_GDI, ZIM_RENDER_DIRECT3D}) {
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
    zimShowSetRender(ZIM_RENDER_GDI);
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
  vorerar::testing::HostWindow wide;
  ASSERT_TRUE(wide.Open(640, 480, vorerar::testing::HostView::kSize));
  zimShowSetColorofBackground(0, 200, 100, 50);
  SetCamera(0, 0, 1.0, 640, 480);
  double line[] = {-100, 0, 0, 100, 0, 0};
  USHORT white[3] = {255, 255, 255};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, white, 0);
  zimShowAppendPolylines(zimShowCreatePolylines(1, line, 2, 0));
  // The saved frame of either screen renderer.
  for (USHORT renderer : {ZIM_RENDER_GDI, ZIM_RENDER_DIRECT3D}) {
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

// A file that cannot be opened, and one that is not a scene (too short for
// the version and the thumbnail, or of a version no library wrote), change
// nothing; the thread's last error says why, and the controller goes on
// working.
TEST_F(SceneFile, FilesThatAreNotScenesChangeNothing) {
  DrawingOnFirst();
  const Picture before = Capture(first, 1);
  const std::string statistics = Statistics();
  fs::create_directory(folder / "folder.kx");
  WriteAll(File("nothing.kx"), {});
#ifndef _WIN32
  mkfifo(File("pipe.kx").c_str(), 0600);
#endif
  const std::string text =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nEOF\n"
      "a drawing, not a scene file: 100 bytes of text.....";
  WriteAll(File("text.kx"), Bytes(text.begin(), text.begin() + 100));
  Bytes noise(300000);
  unsigned v = 12345;
  for (unsigned char& b : noise)
    b = static_cast<unsigned char>((v = v * 1103515245u + 12345u) >> 24);
  noise[3] = 0x40;  // a version no library wrote
  for (std::size_t length : {std::size_t{3}, std::size_t{5000}, noise.size()}) {
    WriteAll(File("noise-" + std::to_string(length) + ".kx"),
             Bytes(noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(length)));
  }
  // A scene whose version is unknown, with everything else in its place.
  zimShowSave(File("plan.kx").c_str());
  Bytes future = ReadAll(File("plan.kx"));
  const LONG six = 6;
  std::memcpy(future.data(), &six, 4);
  WriteAll(File("future.kx"), future);

  for (const std::string& name :
       {File("missing.kx"), File("folder.kx"), File("nothing.kx"), File("pipe.kx"), std::string(),
        File("text.kx"), File("noise-3.kx"), File("noise-5000.kx"), File("noise-300000.kx"),
        File("future.kx")}) {
    zimShowSetCurrentController(first);
    SetLastError(ERROR_SUCCESS);
    zimShowOpen(name.c_str());
    EXPECT_NE(GetLastError(), ERROR_SUCCESS) << name;
    EXPECT_EQ(Statistics(), statistics) << name;
    EXPECT_EQ(Capture(first, 1).picks, before.picks) << name;
  }
  SetLastError(ERROR_SUCCESS);
  zimShowOpen(nullptr);
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
  SetLastError(ERROR_SUCCESS);
  zimShowOpen(File("text.kx").c_str());
  EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
  zimShowOpen(File("missing.kx").c_str());
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  USHORT red[3] = {255, 0, 0};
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

// A scene cut short loads what it holds; the last error says it was short.
TEST_F(SceneFile, CutSceneLoadsWhatItHolds) {
  DrawingOnFirst();
  const std::string statistics = Statistics();
  zimShowSave(File("plan.kx").c_str());
  const Bytes whole = ReadAll(File("plan.kx"));
  Controller(second);
  // Without the camera's last item: every entity is there.
  WriteAll(File("cut.kx"), Bytes(whole.begin(), whole.end() - 1));
  SetLastError(ERROR_SUCCESS);
  zimShowOpen(File("cut.kx").c_str());
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  EXPECT_EQ(Statistics(), statistics);
  LONG x = 0, y = 0;
  zimShowW2S(x, y, -50, -25, 0);
  EXPECT_EQ(zimShowPick(x, y), 10);
  // Cut inside the first section: the drawing it replaced is gone, the
  // render mode and state of the file are taken.
  WriteAll(File("cut.kx"), Bytes(whole.begin(), whole.begin() + kHeader + 40));
  zimShowOpen(File("cut.kx").c_str());
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  EXPECT_EQ(zimShowPick(x, y), -1);
  // And the whole file again.
  zimShowOpen(File("plan.kx").c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(zimShowPick(x, y), 10);
}

// Saving, opening and reading thumbnails set the thread's last error on
// every failure and clear it on success, also without a controller.
TEST_F(SceneFile, LastErrorOfEachFileOperation) {
  std::vector<unsigned char> thumbnail(kThumbnail);
  SetLastError(ERROR_SUCCESS);
  zimShowSave(File("plan.kx").c_str());
  EXPECT_NE(GetLastError(), ERROR_SUCCESS) << "no controller";
  SetLastError(ERROR_SUCCESS);
  zimShowOpen(File("plan.kx").c_str());
  EXPECT_NE(GetLastError(), ERROR_SUCCESS) << "no controller";
  DrawingOnFirst();
  SetLastError(ERROR_SUCCESS);
  zimShowGetThumbnails(File("plan.dwg").c_str(), thumbnail.data());
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  SetLastError(ERROR_FILE_NOT_FOUND);
  zimShowSave(File("plan.kx").c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  SetLastError(ERROR_FILE_NOT_FOUND);
  zimShowGetThumbnails(File("plan.dwg").c_str(), thumbnail.data());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  SetLastError(ERROR_FILE_NOT_FOUND);
  zimShowOpen(File("plan.kx").c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

  for (const std::string& name : {File("no/such/folder/plan.kx"), std::string()}) {
    SetLastError(ERROR_SUCCESS);
    zimShowSave(name.c_str());
    EXPECT_NE(GetLastError(), ERROR_SUCCESS) << name;
  }
  SetLastError(ERROR_SUCCESS);
  zimShowGetThumbnails(File("plan").c_str(), thumbnail.data());
  EXPECT_NE(GetLastError(), ERROR_SUCCESS) << "a name without '.'";
  SetLastError(ERROR_SUCCESS);
  zimShowGetThumbnails(File("plan.dwg").c_str(), nullptr);
  EXPECT_NE(GetLastError(), ERROR_SUCCESS) << "no buffer";
  WriteAll(File("short.kx"), Bytes(kHeader - 1, 0));
  zimShowGetThumbnails(File("short.dwg").c_str(), thumbnail.data());
  EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);

  // Saving an empty controller removes the file; with none there it is
  // done as well.
  Controller(second);
  SetLastError(ERROR_FILE_NOT_FOUND);
  zimShowSave(File("plan.kx").c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(File("plan.kx")));
  SetLastError(ERROR_FILE_NOT_FOUND);
  zimShowSave(File("plan.kx").c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

// Versions 2 and later store the orders; version 1 has none and the orders
// keep their values. A version no library wrote is not a scene file: it
// changes nothing.
struct VersionCase {
  const char* name;
  LONG version;
  bool orders;
  bool known;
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
  SetCamera(-7, 3, 1.5);
  int kept[4] = {2, 3, 0, 1};
  zimShowSetShowOrder(kept);
  zimShowSetSelectOrder(kept);
  double p[3] = {9, 9, 9};
  zimShowCreatePoint(p, 99);
  const std::string before = Statistics();
  zimShowOpen(path.c_str());
  const bool known = GetParam().known;
  EXPECT_EQ(GetLastError(), known ? ERROR_SUCCESS : ERROR_BAD_FORMAT);
  const int* loadedShow = zimShowGetShowOrder();
  const int* loadedSelect = zimShowGetSelectOrder();
  const int* wantShow = known && GetParam().orders ? show : kept;
  const int* wantSelect = known && GetParam().orders ? select : kept;
  EXPECT_TRUE(std::equal(wantShow, wantShow + 4, loadedShow));
  EXPECT_TRUE(std::equal(wantSelect, wantSelect + 4, loadedSelect));
  double eye[3], target[3], up[3], axis[3], scale = 0;
  LONG nearD = 0, farD = 0, w = 0, h = 0;
  USHORT code = 0;
  zimShowGetCameraData(eye, target, up, axis, nearD, farD, w, h, scale, code);
  EXPECT_EQ(scale, known ? 2.5 : 1.5);
  EXPECT_EQ(target[0], known ? 40 : -7);
  EXPECT_EQ(target[1], known ? -20 : 3);
  EXPECT_EQ(w, kW) << "the view size is the window's, not the file's";
  if (known) {
    EXPECT_NE(Statistics().find("\xb5\xe3:5"), std::string::npos) << Statistics();
  } else {
    EXPECT_EQ(Statistics(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SceneVersions,
    ::testing::Values(VersionCase{"v1", 1, false, true}, VersionCase{"v0", 0, false, false},
                      VersionCase{"negative", -7, false, false}, VersionCase{"v2", 2, true, true},
                      VersionCase{"v3", 3, true, true}, VersionCase{"v4", 4, true, true},
                      VersionCase{"v5", 5, true, true}, VersionCase{"v6", 6, true, false},
                      VersionCase{"v1000", 1000, true, false}),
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

INSTANTIATE_TEST_SUITE_P(
    Modes, SceneRenderModes,
    ::testing::Values(ModeCase{"gdi", ZIM_RENDER_GDI, 1, ZIM_RENDER_GDI},
                      ModeCase{"direct3D", ZIM_RENDER_DIRECT3D, 1, ZIM_RENDER_DIRECT3D},
                      ModeCase{"direct3DNotAllowed", ZIM_RENDER_DIRECT3D, 0, ZIM_RENDER_GDI},
                      ModeCase{"print", ZIM_RENDER_PRINT, 1, ZIM_RENDER_GDI}),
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

#ifndef _WIN32  // hooks of the file-mapping stand-in, links, modes, devices and processes
namespace {

// The file a hook of the file-mapping stand-in changes before a view's
// bytes are read, as another process might while the host opens it.
struct Shrinking {
  std::string path;
  off_t to = 0;
  int reads = 0;
  int shrinkAtRead = 1;  // the read before which the file is cut
};
void ShrinkBeforeRead(platform::FileViewStep step, void* user) {
  auto* s = static_cast<Shrinking*>(user);
  if (step == platform::FileViewStep::kRead && ++s->reads == s->shrinkAtRead) {
    ASSERT_EQ(truncate(s->path.c_str(), s->to), 0);
  }
}

}  // namespace

// A scene file that another process cuts while it is opened, or while its
// thumbnail is read, is a short read: no signal ends the host, the drawing
// stays, and the last error says the file ended too soon.
TEST_F(SceneFile, FileCutWhileItIsReadIsAShortRead) {
  DrawingOnFirst();
  const std::string statistics = Statistics();
  const Picture before = Capture(first, 1);
  for (off_t to : {off_t{0}, off_t{1000}, off_t{kHeader + 10}}) {
    zimShowSetCurrentController(first);
    zimShowSave(File("plan.kx").c_str());
    Shrinking shrink{File("plan.kx"), to};
    platform::SetFileViewHook(ShrinkBeforeRead, &shrink);
    zimShowOpen(File("plan.kx").c_str());
    const DWORD opened = GetLastError();
    platform::SetFileViewHook(nullptr, nullptr);
    EXPECT_EQ(shrink.reads, 1) << to;
    EXPECT_EQ(opened, ERROR_HANDLE_EOF) << to;
    EXPECT_EQ(Statistics(), statistics) << to;
    EXPECT_EQ(Capture(first, 1).picks, before.picks) << to;

    zimShowSave(File("plan.kx").c_str());
    std::vector<unsigned char> thumbnail(kThumbnail, 0xCD);
    shrink = Shrinking{File("plan.kx"), to};
    platform::SetFileViewHook(ShrinkBeforeRead, &shrink);
    zimShowGetThumbnails(File("plan.dwg").c_str(), thumbnail.data());
    const DWORD read = GetLastError();
    platform::SetFileViewHook(nullptr, nullptr);
    // A file that still holds its thumbnail gives it.
    const bool holdsThumbnail = to >= off_t{kHeader};
    EXPECT_EQ(read, holdsThumbnail ? ERROR_SUCCESS : ERROR_HANDLE_EOF) << to;
    const std::ptrdiff_t untouched = std::count(thumbnail.begin(), thumbnail.end(), 0xCD);
    if (holdsThumbnail) {
      EXPECT_LT(untouched, std::ptrdiff_t(kThumbnail)) << to;
    } else {
      EXPECT_EQ(untouched, std::ptrdiff_t(kThumbnail)) << to;
    }
  }
}

namespace {

struct ProgressCall {
  LONG done;
  LONG total;
  std::chrono::steady_clock::time_point at;
};
std::vector<ProgressCall> gProgress;
void RecordProgress(LONG done, LONG total) {
  gProgress.push_back({done, total, std::chrono::steady_clock::now()});
}

// What a host may rely on: one total, done never above it nor going back,
// calls at least a quarter of a second apart but for the last, which has
// done == total.
void ExpectProgress(const std::vector<ProgressCall>& calls, LONG total, const std::string& what) {
  ASSERT_FALSE(calls.empty()) << what;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].total, total) << what << " call " << i;
    EXPECT_LE(calls[i].done, total) << what << " call " << i;
    if (i == 0) continue;
    EXPECT_GE(calls[i].done, calls[i - 1].done) << what << " call " << i;
    if (i + 1 < calls.size()) {
      EXPECT_GE(calls[i].at - calls[i - 1].at, std::chrono::milliseconds(240))
          << what << " call " << i;
    }
  }
  EXPECT_EQ(calls.back().done, total) << what;
}

void SlowRead(platform::FileViewStep step, void*) {
  if (step == platform::FileViewStep::kRead) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
}

}  // namespace

// The progress function hears of long saves and opens in bytes of the file
// (here made long by a file system that takes its time), and of nothing
// short.
TEST_F(SceneFile, ProgressOfLongOpensAndSaves) {
  DrawingOnFirst();
  zimShowSetProgressCallBackFunc(RecordProgress);
  gProgress.clear();
  zimShowSave(File("plan.kx").c_str());
  zimShowOpen(File("plan.kx").c_str());
  EXPECT_TRUE(gProgress.empty()) << "a short save and open say nothing";
  const LONG size = static_cast<LONG>(fs::file_size(File("plan.kx")));

  platform::SetFileViewHook(SlowRead, nullptr);
  gProgress.clear();
  zimShowSave(File("plan.kx").c_str());
  const std::vector<ProgressCall> saved = gProgress;
  gProgress.clear();
  zimShowOpen(File("plan.kx").c_str());
  const std::vector<ProgressCall> opened = gProgress;
  platform::SetFileViewHook(nullptr, nullptr);
  ExpectProgress(saved, size, "save");
  ExpectProgress(opened, size, "open");
  EXPECT_LT(opened.front().done, size) << "the first call comes while the file is read";
  zimShowSetProgressCallBackFunc(nullptr);
}

// A long triangulation tells its progress in polygons: the workload doubles
// until it takes long enough to be told.
TEST_F(SceneFile, ProgressOfALongTriangulation) {
  Controller(first);
  const MeshMaterials materials = CreateMeshMaterials();
  zimShowAppendMaterial(materials.plate);
  zimShowSetProgressCallBackFunc(RecordProgress);
  // Rings of 48 corners, each a polygon the library's triangulator takes.
  std::vector<double> ring;
  for (int i = 0; i < 48; ++i) {
    const double a = 2 * M_PI * i / 48;
    ring.insert(ring.end(), {std::cos(a) * (i % 2 != 0 ? 10 : 7), std::sin(a) * 10, 0});
  }
  std::vector<ULONG> corners(48);
  for (ULONG i = 0; i < 48; ++i) corners[i] = i;
  bool told = false;
  for (int meshes = 2000; meshes <= 2000 * 64 && !told; meshes *= 2) {
    for (int m = 0; m < meshes; ++m) {
      const ULONG mesh = zimShowCreateMesh(m);
      zimShowAppendVertexs(ring.data(), 48);
      for (int k = 0; k < 4; ++k) zimShowAppendPolygon(corners.data(), nullptr, 48, 0);
      zimShowAppendMesh(mesh);
    }
    gProgress.clear();
    zimShowTrianglize();
    told = !gProgress.empty();
    if (told) ExpectProgress(gProgress, 4 * meshes, "triangulation");
  }
  EXPECT_TRUE(told);
  zimShowSetProgressCallBackFunc(nullptr);
}

namespace {

struct stat StatOf(const std::string& path, bool follow = true) {
  struct stat st {};
  EXPECT_EQ(follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st), 0) << path;
  return st;
}

}  // namespace

// What a save finds at its path decides how it writes, and it never
// surprises: through a symbolic link it replaces the file the link names
// and keeps the link; the old file's permissions and owner stay; a file
// with other hard links is written in place so that every name sees the new
// scene; a device, a pipe or a read-only file is refused, also by an empty
// controller, and never removed; files left by earlier saves never block
// one.
TEST_F(SceneFile, SavesThatNeverSurprise) {
  DrawingOnFirst();
  zimShowSave(File("reference.kx").c_str());
  const Bytes scene = ReadAll(File("reference.kx"));
  const Bytes old(100, 'x');

  // A symbolic link into another folder.
  fs::create_directory(folder / "real");
  WriteAll(File("real/plan.kx"), old);
  fs::create_symlink("real/plan.kx", folder / "link.kx");
  SetLastError(ERROR_FILE_NOT_FOUND);
  zimShowSave(File("link.kx").c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(fs::is_symlink(folder / "link.kx"));
  EXPECT_EQ(fs::read_symlink(folder / "link.kx"), "real/plan.kx");
  EXPECT_EQ(ReadAll(File("real/plan.kx")), scene);
  EXPECT_EQ(Listing(folder / "real"), std::vector<std::string>{"plan.kx"});

  // Permissions, and the owner where the process may set it.
  for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}}) {
    WriteAll(File("private.kx"), old);
    ASSERT_EQ(chmod(File("private.kx").c_str(), mode), 0);
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(File("private.kx").c_str(), 12345, 23456), 0);
    }
    zimShowSave(File("private.kx").c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << std::oct << mode;
    const struct stat st = StatOf(File("private.kx"));
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    if (root) {
      EXPECT_EQ(st.st_uid, 12345u);
      EXPECT_EQ(st.st_gid, 23456u);
    }
    EXPECT_EQ(ReadAll(File("private.kx")), scene);
  }

  // Hard links: both names see the new scene, in the same file.
  WriteAll(File("a.kx"), Bytes(scene.size() + 5000, 'x'));
  fs::create_hard_link(folder / "a.kx", folder / "b.kx");
  const ino_t inode = StatOf(File("a.kx")).st_ino;
  zimShowSave(File("a.kx").c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(StatOf(File("b.kx")).st_ino, inode);
  EXPECT_EQ(StatOf(File("a.kx")).st_nlink, 2u);
  EXPECT_EQ(ReadAll(File("b.kx")), scene) << "a longer old file is cut at the scene's end";

  // Refused, and left as they are: a read-only file, a pipe, a device node
  // (made here, as root only), a folder; by a save and by an empty
  // controller's.
  WriteAll(File("read-only.kx"), old);
  ASSERT_EQ(chmod(File("read-only.kx").c_str(), 0444), 0);
  ASSERT_EQ(mkfifo(File("pipe.kx").c_str(), 0644), 0);
  fs::create_directory(folder / "folder.kx");
  std::vector<std::string> refused = {"read-only.kx", "pipe.kx", "folder.kx"};
  if (geteuid() == 0) {
    // A character device of a number no driver has (opening it fails).
    ASSERT_EQ(mknod(File("device.kx").c_str(), S_IFCHR | 0644, makedev(240, 77)), 0);
    refused.push_back("device.kx");
  }
  Controller(second);
  for (const std::string& name : refused) {
    const struct stat before = StatOf(File(name), false);
    for (HWND w : {first, second}) {
      zimShowSetCurrentController(w);
      SetLastError(ERROR_SUCCESS);
      zimShowSave(File(name).c_str());
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << name << (w == first ? "" : ", empty");
      const struct stat after = StatOf(File(name), false);
      EXPECT_EQ(after.st_ino, before.st_ino) << name;
      EXPECT_EQ(after.st_mode, before.st_mode) << name;
    }
  }
  EXPECT_EQ(ReadAll(File("read-only.kx")), old);
  zimShowSetCurrentController(first);

  // Files left by saves that were killed, of this process's old naming and
  // of other processes, are passed over and left alone.
  fs::create_directory(folder / "busy");
  for (int i = 0; i < 1100; ++i) {
    WriteAll(folder / "busy" / ("~vorerar" + std::to_string(i) + ".tmp"), {});
    WriteAll(folder / "busy" / ("~vorerar1-" + std::to_string(i) + ".tmp"), {});
  }
  zimShowSave(File("busy/plan.kx").c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(ReadAll(File("busy/plan.kx")), scene);
  EXPECT_EQ(Listing(folder / "busy").size(), 2201u);

  std::vector<std::string> expected = {"a.kx",       "b.kx",        "busy", "folder.kx",
                                       "link.kx",    "pipe.kx",     "real", "reference.kx",
                                       "private.kx", "read-only.kx"};
  if (geteuid() == 0) expected.push_back("device.kx");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(folder), expected) << "no partial file is left";
}

// A folder that takes no new file, holding a file that may be written: the
// save writes the file in place. (As root, which any folder admits, the
// save runs in a child process that has given up root.)
TEST_F(SceneFile, FolderThatTakesNoNewFileGetsTheFileWrittenInPlace) {
  DrawingOnFirst();
  zimShowSave(File("reference.kx").c_str());
  const Bytes scene = ReadAll(File("reference.kx"));
  fs::create_directory(folder / "locked");
  WriteAll(File("locked/plan.kx"), Bytes(scene.size() * 2, 'x'));
  ASSERT_EQ(chmod(File("locked/plan.kx").c_str(), 0666), 0);
  ASSERT_EQ(chmod((folder / "locked").c_str(), 0555), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    SetLastError(ERROR_FILE_NOT_FOUND);
    zimShowSave(File("locked/plan.kx").c_str());
    _exit(static_cast<int>(GetLastError() & 0x7F));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's last error";
  chmod((folder / "locked").c_str(), 0755);
  EXPECT_EQ(ReadAll(File("locked/plan.kx")), scene);
  EXPECT_EQ(Listing(folder / "locked"), std::vector<std::string>{"plan.kx"});
}
#endif  // !_WIN32
