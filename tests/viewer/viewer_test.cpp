// The viewer in a real X server: Xvfb on a free display, `vorerar view` on a
// scene `vorerar import` saved and on a drawing, driven with xdotool (clicks, drags, keys);
// screenshots of its window (xwd) and the ids its title reports. Skipped
// only where no X server can be started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr std::uint32_t kHighlight = 0xFFAA00;  // the importer's highlight colour
constexpr std::uint32_t kWhite = 0xFFFFFF;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Starts a program that ends with the test: it gets SIGTERM when the test
// process goes, however it goes.
pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool WaitFor(const std::function<bool()>& ready, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

// A screenshot read from xwd's window dump.
struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? rgb[static_cast<size_t>(y) * width + x]
                                                       : 0;
  }
  // Whether a pixel of this colour lies within `r` of (x, y).
  bool Near(int x, int y, std::uint32_t color, int r = 2) const {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        if (At(x + dx, y + dy) == color) return true;
      }
    }
    return false;
  }
};

bool ReadXwd(const std::string& path, Shot& shot) {
  std::ifstream in(path, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto be32 = [&](size_t at) -> std::uint32_t {
    if (at + 4 > d.size()) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(d.data() + at);
    return (std::uint32_t{b[0]} << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
  };
  std::uint32_t header = be32(0), width = be32(16), height = be32(20), order = be32(28);
  std::uint32_t bpp = be32(44), line = be32(48), red = be32(56), green = be32(60), blue = be32(64);
  std::uint32_t colors = be32(76);
  if (be32(4) != 7 || be32(8) != 2 || bpp != 32 || width == 0 || height == 0) return false;
  size_t data = header + static_cast<size_t>(colors) * 12;
  if (data + static_cast<size_t>(line) * height > d.size()) return false;
  auto shift = [](std::uint32_t mask) {
    int s = 0;
    while (mask != 0 && !(mask & 1)) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  shot.width = static_cast<int>(width);
  shot.height = static_cast<int>(height);
  shot.rgb.resize(static_cast<size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto* b = reinterpret_cast<const unsigned char*>(d.data() + data + y * line + x * 4);
      std::uint32_t v = order == 0
                            ? (b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24))
                            : ((std::uint32_t{b[0]} << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
      std::uint32_t r = (v & red) >> shift(red), g = (v & green) >> shift(green),
                    bl = (v & blue) >> shift(blue);
      shot.rgb[static_cast<size_t>(y) * width + x] = (r << 16) | (g << 8) | bl;
    }
  }
  return true;
}

// Three entities at known places: a horizontal line (polyline 0), a
// vertical one (1) and a closed box (2).
const char kDrawing[] =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n0\n"
    "0\nLINE\n8\n0\n10\n150\n20\n-20\n11\n150\n21\n60\n"
    "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n200\n20\n0\n10\n260\n20\n0\n10\n260\n20\n50\n10\n200\n"
    "20\n50\n"
    "0\nENDSEC\n0\nEOF\n";
constexpr long kLineA = 4194304, kLineB = 4194305, kBox = 4194306;
constexpr LONG kHostLineA = 7, kHostLineB = 8, kHostBox = 9, kHostPlate = 12;

class Viewer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!OnPath("Xvfb")) {
      skip_ = "no X server can be started here: Xvfb is not installed (scripts/install-deps)";
      return;
    }
    // Test programs may run side by side: each starts its own server, from
    // a number of its own, and keeps it only when its server is the one
    // that came up there.
    for (int i = 0; i < 200 && display_.empty(); ++i) {
      std::string number = std::to_string(100 + (getpid() + i) % 800);
      if (Exists("/tmp/.X11-unix/X" + number) || Exists("/tmp/.X" + number + "-lock")) continue;
      pid_t pid = Spawn(
          {"Xvfb", ":" + number, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
      if (pid <= 0) continue;
      bool up = WaitFor(
          [&] {
            return Exists("/tmp/.X11-unix/X" + number) || waitpid(pid, nullptr, WNOHANG) == pid;
          },
          5000);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (up && waitpid(pid, nullptr, WNOHANG) == 0) {
        server_ = pid;
        display_ = ":" + number;
      } else {
        Stop(pid);
      }
    }
    if (display_.empty()) skip_ = "no X server can be started here: Xvfb did not come up";
  }
  static void TearDownTestSuite() {
    Stop(server_);
    server_ = -1;
    display_.clear();
    skip_.clear();
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_TRUE(OnPath("xdotool")) << "xdotool is missing (scripts/install-deps installs it)";
    ASSERT_TRUE(OnPath("xwd")) << "xwd is missing (scripts/install-deps installs x11-apps)";
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // A viewer that ends by itself (Q) meets the leak checker of a sanitizer
    // build, which should not take the system libraries' kept memory for
    // the viewer's.
    setenv("LSAN_OPTIONS", "suppressions=" VORERAR_SOURCE_DIR "/tests/viewer/lsan.supp", 1);
    char dir[] = "/tmp/vorerar-viewer-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    std::ofstream(dir_ + "/drawing.dxf") << kDrawing;
    // The scene the viewer mostly works on, saved by the command's import.
    std::string out =
        Output("cd '" + dir_ + "' && '" + VORERAR_COMMAND +
               "' import drawing.dxf -o drawing.scene --size " + std::to_string(kWidth) + "x" +
               std::to_string(kHeight) + " 2>&1; echo status $?");
    ASSERT_NE(out.find("status 0"), std::string::npos) << out;
    SaveHostScene(dir_ + "/host.kx");
  }
  // A host's scene with ids of its own: the test drawing's two lines and
  // box as polylines 7, 8 and 9 and a filled plate (id 12) in its box.
  static void SaveHostScene(const std::string& path) {
    vorerar::testing::HostWindow window;
    ASSERT_TRUE(window.Open(kWidth, kHeight, vorerar::testing::HostView::kNothing));
    vorerar::testing::SetPlanView(window, kWidth, kHeight, 2, 130, 20);
    USHORT yellow[3] = {255, 255, 0}, white[3] = {255, 255, 255};
    zimShowCreatePen(nullptr, 0, 1.0f, 100, yellow, 0);
    zimShowCreatePen(nullptr, 0, 1.0f, 100, white, 0);
    double a[] = {0, 0, 0, 100, 0, 0}, b[] = {150, -20, 0, 150, 60, 0},
           box[] = {200, 0, 0, 260, 0, 0, 260, 50, 0, 200, 50, 0};
    zimShowAppendPolylines(zimShowCreatePolylines(kHostLineA, a, 2, 0));
    zimShowAppendPolylines(zimShowCreatePolylines(kHostLineB, b, 2, 0));
    zimShowAppendPolylines(zimShowCreatePolylines(kHostBox, box, 4, 0x10));
    USHORT none[3] = {0, 0, 0}, slate[3] = {90, 120, 160};
    float hi[4] = {1, 1, 0, 1}, black[4] = {0, 0, 0, 1}, slateA[4] = {0.3f, 0.4f, 0.5f, 1},
          slateD[4] = {0.35f, 0.47f, 0.63f, 1};
    zimShowCreateMaterial(0, none, hi, hi, black, black, 0.0f, 0);
    zimShowAppendMaterial(zimShowCreateMaterial(0, slate, slateA, slateD, black, black, 0.0f, 0));
    ULONG plate = zimShowCreateMesh(kHostPlate);
    double corners[] = {210, 10, 0, 250, 10, 0, 250, 40, 0, 210, 40, 0};
    zimShowAppendVertexs(corners, 4);
    ULONG outline[] = {0, 1, 2, 3};
    zimShowAppendPolygon(outline, nullptr, 4, 0);
    zimShowAppendMesh(plate);
    zimShowTrianglize();
    zimShowSetRender(ZIM_RENDER_DIRECT3D);
    zimShowSetState(1);
    zimShowPresent();
    zimShowSave(path.c_str());
  }
  void TearDown() override {
    Stop(viewer_);
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Starts the viewer on a file of the test's folder and waits for its
  // window.
  void Start(const std::string& file, const std::string& options = "") {
    std::string command = "cd '" + dir_ + "' && exec '" + VORERAR_COMMAND + "' view '" + file +
                          "' --size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                          " " + options + " >viewer.out 2>viewer.err";
    viewer_ = Spawn({"/bin/sh", "-c", command});
    ASSERT_GT(viewer_, 0);
    // SDL may make and drop a window before the one it keeps: look until a
    // window of the viewer's pid carries the viewer's title.
    ASSERT_TRUE(WaitFor([&] {
      // The shell execs the viewer, so the window belongs to its pid.
      window_ = Output("xdotool search --onlyvisible --pid " + std::to_string(viewer_) +
                       " --name 'vorerar view' 2>/dev/null | tail -n 1");
      return !window_.empty() && Title().find(" ms ") != std::string::npos;
    })) << "no viewer window; the viewer said: "
        << Output("cat '" + dir_ + "/viewer.err'");
    // The viewer says when its first frame is up; the pointer then enters
    // its window, so that it has the mouse before the first click.
    ASSERT_TRUE(WaitFor([&] { return Said().find("ready") != std::string::npos; }));
    MoveTo(kWidth / 2, kHeight / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  std::string Said() const { return Output("cat '" + dir_ + "/viewer.out'"); }
  // The window's name; the ids in it are what the viewer picked.
  std::string Title() const { return Output("xdotool getwindowname " + window_ + " 2>/dev/null"); }
  // For failure messages: the name and where the window is.
  std::string Seen() const {
    return "\"" + Title() + "\" (display " + display_ + ", window " + window_ + ")";
  }
  bool WaitTitle(const std::string& part) {
    return WaitFor([&] { return Title().find(part) != std::string::npos; });
  }
  void Xdo(const std::string& args) const {
    std::system(("xdotool " + args + " >/dev/null 2>&1").c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  void MoveTo(int x, int y) const {
    Xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
  }
  void Click(int x, int y) const {
    MoveTo(x, y);
    Xdo("click 1");
  }
  void Drag(int x0, int y0, int x1, int y1) const {
    MoveTo(x0, y0);
    Xdo("mousedown 1");
    for (int i = 1; i <= 4; ++i) MoveTo(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
    Xdo("mouseup 1");
  }
  // A drag with Shift held: what moves a selection.
  void ShiftDrag(int x0, int y0, int x1, int y1) const {
    Xdo("keydown shift");
    Drag(x0, y0, x1, y1);
    Xdo("keyup shift");
  }
  void Key(const std::string& key) const { Xdo("key --window " + window_ + " " + key); }
  Shot Screenshot() const {
    Shot shot;
    std::string path = dir_ + "/shot.xwd";
    std::system(("xwd -silent -id " + window_ + " > '" + path + "'").c_str());
    EXPECT_TRUE(ReadXwd(path, shot)) << path;
    return shot;
  }
  // Screenshots until one shows what is asked: the viewer may still be
  // putting its frame up.
  bool Shows(const std::function<bool(const Shot&)>& what) const {
    return WaitFor([&] { return what(Screenshot()); }, 5000);
  }
  // The pixel of a world point of the test drawing: the viewer fits its
  // extent (0, -20)..(260, 60) into 90% of the window, looking down.
  static int Px(double x) {
    double scale = 0.9 * std::min(kWidth / 260.0, kHeight / 80.0);
    return static_cast<int>(kWidth / 2 + (x - 130) * scale);
  }
  static int Py(double y) {
    double scale = 0.9 * std::min(kWidth / 260.0, kHeight / 80.0);
    return static_cast<int>(kHeight / 2 - (y - 20) * scale);
  }
  static std::string Id(long id) { return std::to_string(id); }

  static inline std::string skip_, display_;
  static inline pid_t server_ = -1;
  std::string dir_, window_;
  pid_t viewer_ = -1;
};

TEST_F(Viewer, ClickPicksAndHighlightsAPolyline) {
  Start("drawing.scene");
  EXPECT_TRUE(Shows([](const Shot& s) {
    return s.width == kWidth && s.Near(Px(50), Py(0), kWhite) && !s.Near(Px(50), Py(0), kHighlight);
  })) << "line A is drawn white";

  Click(Px(50), Py(0));
  ASSERT_TRUE(WaitTitle("picked: " + Id(kLineA))) << Seen();
  EXPECT_NE(Title().find("Direct3D"), std::string::npos) << Seen();
  EXPECT_TRUE(Shows([](const Shot& s) {
    return s.Near(Px(50), Py(0), kHighlight) && s.Near(Px(150), Py(20), kWhite) &&
           !s.Near(Px(150), Py(20), kHighlight);
  })) << "line A is highlighted, line B is not";

  Key("Escape");
  ASSERT_TRUE(WaitTitle("picked: none")) << Seen();
  EXPECT_TRUE(Shows([](const Shot& s) { return !s.Near(Px(50), Py(0), kHighlight); }));

  // The same on the GDI renderer, whose highlight is the same short-life
  // data in the highlight colour.
  Key("g");
  ASSERT_TRUE(WaitTitle("GDI")) << Seen();
  Click(Px(150), Py(30));
  ASSERT_TRUE(WaitTitle("picked: " + Id(kLineB))) << Seen();
  EXPECT_TRUE(Shows([](const Shot& s) {
    for (double y = -15; y < 55; y += 2) {
      if (s.Near(Px(150), Py(y), kHighlight, 1)) return true;
    }
    return false;
  })) << "line B is highlighted on GDI";
}

TEST_F(Viewer, DragsSelectByCrossingOrByWindow) {
  Start("drawing.scene");
  // Right to left over line B only: a crossing selection.
  Drag(Px(170), Py(50), Px(140), Py(10));
  ASSERT_TRUE(WaitTitle("picked: " + Id(kLineB))) << Seen() << "\n" << Said();
  EXPECT_EQ(Title().find(Id(kBox)), std::string::npos) << Seen();
  // Right to left over line A (horizontal) and line B.
  Drag(Px(160), Py(10), Px(40), Py(-5));
  ASSERT_TRUE(WaitTitle("picked: " + Id(kLineA) + " " + Id(kLineB))) << Seen();
  // Left to right around the box and across line B: only what lies inside.
  Drag(Px(140), Py(58), Px(270), Py(-10));
  ASSERT_TRUE(WaitTitle("picked: " + Id(kBox))) << Seen();
  EXPECT_EQ(Title().find(Id(kLineB)), std::string::npos) << Seen();
  EXPECT_TRUE(Shows([](const Shot& s) { return s.Near(Px(230), Py(50), kHighlight); }))
      << "the box is highlighted";
}

// While a drag goes on, its band shows over the drawing: the temporary
// data. A selection dragged with Shift follows the mouse as short-life data
// and stays where it is dropped.
TEST_F(Viewer, BandsShowAndShiftDragsMoveTheSelection) {
  Start("drawing.scene");
  constexpr std::uint32_t kWindowBand = 0x50A0FF;
  MoveTo(Px(190), Py(58));
  Xdo("mousedown 1");
  MoveTo(Px(230), Py(30));
  MoveTo(Px(270), Py(-10));
  EXPECT_TRUE(Shows([](const Shot& s) {
    for (double x = 195; x < 265; x += 4) {
      if (s.Near(Px(x), Py(58), kWindowBand, 1)) return true;
    }
    return false;
  })) << "the band's top edge shows";
  Xdo("mouseup 1");
  ASSERT_TRUE(WaitTitle("picked: " + Id(kBox))) << Seen();
  EXPECT_TRUE(Shows([](const Shot& s) { return !s.Near(Px(230), Py(58), kWindowBand, 1); }))
      << "the band goes with the drag";

  // Line A, picked, moved up by 30 units with Shift.
  Click(Px(50), Py(0));
  ASSERT_TRUE(WaitTitle("picked: " + Id(kLineA))) << Seen();
  ShiftDrag(Px(50), Py(0), Px(50), Py(30));
  EXPECT_TRUE(Shows([](const Shot& s) {
    return s.Near(Px(50), Py(30), kHighlight) && !s.Near(Px(50), Py(0), kHighlight) &&
           !s.Near(Px(50), Py(0), kWhite);
  })) << "line A lies 30 units higher";
  Key("Escape");
  ASSERT_TRUE(WaitTitle("picked: none")) << Seen();
  Click(Px(50), Py(30));
  EXPECT_TRUE(WaitTitle("picked: " + Id(kLineA))) << "and is picked there: " << Seen();
}

TEST_F(Viewer, KeysChangeTheViewAndWritePictures) {
  Start("drawing.dxf");
  Key("3");  // the front view: the drawing is seen edge on
  Key("1");  // and the top view again
  Key("w");
  ASSERT_TRUE(WaitTitle("wire frame")) << Seen();
  Key("s");
  ASSERT_TRUE(WaitTitle("shaded")) << Seen();
  EXPECT_TRUE(Shows([](const Shot& s) { return s.Near(Px(50), Py(0), kWhite); }));
  // A larger window shows the same view, centred.
  Xdo("windowsize " + window_ + " 800 600");
  EXPECT_TRUE(Shows([](const Shot& s) {
    return s.width == 800 && s.height == 600 && s.Near(Px(50) + 80, Py(0) + 60, kWhite);
  })) << "the picture follows the window's size";
  Key("p");
  EXPECT_TRUE(WaitFor([&] { return Exists(dir_ + "/vorerar-view.png"); }));
  EXPECT_TRUE(WaitFor([&] { return Exists(dir_ + "/vorerar-page.png"); }));
}

TEST_F(Viewer, UnreadableInputIsAnErrorWithoutAWindow) {
  std::ofstream(dir_ + "/broken.scene") << "not a scene";
  std::string scene = Output("cd '" + dir_ + "' && '" + VORERAR_COMMAND +
                             "' view broken.scene 2>&1; echo status $?");
  EXPECT_NE(scene.find("status 1"), std::string::npos) << scene;
  EXPECT_EQ(std::count(scene.begin(), scene.end(), '\n'), 1) << "one line, then the status";
  std::ofstream(dir_ + "/broken.dxf") << "0\nSECTION\n2\nENTITIES\n";
  std::string out =
      Output("cd '" + dir_ + "' && '" + VORERAR_COMMAND + "' view broken.dxf 2>&1; echo status $?");
  EXPECT_NE(out.find("truncated"), std::string::npos) << out;
  EXPECT_NE(out.find("status 1"), std::string::npos) << out;
}

// A host's scene, whose ids mean nothing to the viewer: a click still
// highlights what it picked, three pixels wide, and Shift drags it.
TEST_F(Viewer, HighlightsAndMovesInAHostsScene) {
  Start("host.kx");
  EXPECT_TRUE(Shows([](const Shot& s) { return s.Near(Px(50), Py(0), kWhite); }));
  Click(Px(50), Py(0));
  ASSERT_TRUE(WaitTitle("picked: " + Id(kHostLineA))) << Seen();
  EXPECT_TRUE(Shows([](const Shot& s) {
    // Across the line: three pixels of the column are highlighted.
    int across = 0;
    for (int y = Py(0) - 4; y <= Py(0) + 4; ++y) across += s.At(Px(30), y) == kHighlight;
    return across >= 3 && !s.Near(Px(150), Py(20), kHighlight);
  })) << "line 7 is highlighted, three pixels wide: "
      << [&] {
           const Shot s = Screenshot();
           std::ostringstream column;
           for (int y = Py(0) - 4; y <= Py(0) + 4; ++y)
             column << std::hex << s.At(Px(30), y) << " ";
           return column.str();
         }();
  // The plate (a mesh) highlights by its outline.
  Click(Px(230), Py(25));
  ASSERT_TRUE(WaitTitle("picked: " + Id(kHostPlate))) << Seen();
  EXPECT_TRUE(Shows([](const Shot& s) { return s.Near(Px(210), Py(25), kHighlight); }))
      << "the plate's outline";
  // Line 7 moved 30 units up with Shift.
  Click(Px(50), Py(0));
  ASSERT_TRUE(WaitTitle("picked: " + Id(kHostLineA))) << Seen();
  ShiftDrag(Px(50), Py(0), Px(50), Py(30));
  EXPECT_TRUE(Shows([](const Shot& s) {
    return s.Near(Px(50), Py(30), kHighlight) && !s.Near(Px(50), Py(0), kHighlight) &&
           !s.Near(Px(50), Py(0), kWhite);
  })) << "line 7 lies 30 units higher";
  Key("Escape");
  Click(Px(50), Py(30));
  EXPECT_TRUE(WaitTitle("picked: " + Id(kHostLineA))) << "and is picked there: " << Seen();
}

// The status line under the drawing follows the cursor: what is under it
// and where it is change the line's pixels.
TEST_F(Viewer, StatusLineFollowsTheCursor) {
  Start("drawing.scene");
  auto bar = [](const Shot& s) {
    std::vector<std::uint32_t> row;
    for (int y = kHeight - 20; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) row.push_back(s.At(x, y));
    }
    return row;
  };
  MoveTo(Px(120), Py(40));  // nothing there
  ASSERT_TRUE(Shows([&](const Shot& s) {
    // A dark bar with light text on it.
    long light = 0;
    for (std::uint32_t p : bar(s)) light += (p & 0xFF) > 180 && ((p >> 8) & 0xFF) > 180;
    return s.At(2, kHeight - 2) == 0x181820 && light > 50;
  })) << "a status line";
  const std::vector<std::uint32_t> empty = bar(Screenshot());
  MoveTo(Px(50), Py(0));  // line A
  EXPECT_TRUE(Shows([&](const Shot& s) { return bar(s) != empty; }))
      << "the line says what is under the cursor";
}

// H, ? and F1 show and hide the keys over the middle of the window.
TEST_F(Viewer, HelpOverlay) {
  Start("drawing.scene");
  constexpr std::uint32_t kPanel = 0x101018;
  auto middle = [](const Shot& s) { return s.At(kWidth / 2, kHeight / 2 + 60); };
  ASSERT_TRUE(Shows([&](const Shot& s) { return middle(s) != kPanel; }));
  for (const char* key : {"h", "question", "F1"}) {
    Key(key);
    EXPECT_TRUE(Shows([&](const Shot& s) { return middle(s) == kPanel; })) << key << " shows";
    Key(key);
    EXPECT_TRUE(Shows([&](const Shot& s) { return middle(s) != kPanel; })) << key << " hides";
  }
}

// Q and Ctrl+Q end the viewer with status 0.
class ViewerQuits : public Viewer, public ::testing::WithParamInterface<const char*> {};

TEST_P(ViewerQuits, OnTheKey) {
  Start("drawing.scene");
  // As typed (XTEST) on the window under the pointer, modifier and all.
  Xdo(std::string("key ") + GetParam());
  int status = -1;
  EXPECT_TRUE(WaitFor([&] { return waitpid(viewer_, &status, WNOHANG) == viewer_; }, 5000));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << status << ": " << Output("cat '" + dir_ + "/viewer.err'");
  viewer_ = -1;
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewerQuits, ::testing::Values("q", "ctrl+q"), [](const auto& info) {
  return std::string(info.param) == "q" ? "Q" : "CtrlQ";
});

// L lists the pens; a click on pen 1 (layer 0 of the drawing) hides what
// it draws, a second click shows it again.
TEST_F(Viewer, PenListShowsAndHidesPens) {
  Start("drawing.dxf");
  ASSERT_TRUE(Shows([](const Shot& s) { return s.Near(Px(50), Py(0), kWhite); }));
  Key("l");
  constexpr int kRowX = 40, kPen1Y = 12 + 2 * 18 + 9;
  Click(kRowX, kPen1Y);
  EXPECT_TRUE(WaitFor([&] { return Said().find("pen 1 hidden") != std::string::npos; })) << Said();
  EXPECT_TRUE(Shows([](const Shot& s) { return !s.Near(Px(50), Py(0), kWhite); }))
      << "line A is hidden with its pen";
  Click(kRowX, kPen1Y);
  EXPECT_TRUE(WaitFor([&] { return Said().find("pen 1 shown") != std::string::npos; }));
  EXPECT_TRUE(Shows([](const Shot& s) { return s.Near(Px(50), Py(0), kWhite); }));
}

// M, then two clicks near line 7's ends: the distance between the vertices
// they snap to, in world units, printed and drawn.
TEST_F(Viewer, MeasuresBetweenTwoPoints) {
  Start("host.kx");
  Key("m");
  Click(Px(0) + 3, Py(0) - 2);
  Click(Px(100) - 2, Py(0) + 3);
  EXPECT_TRUE(WaitFor([&] { return Said().find("distance 100 ") != std::string::npos; })) << Said();
  constexpr std::uint32_t kMeasure = 0x5AE6FF;
  EXPECT_TRUE(Shows([](const Shot& s) { return s.Near(Px(50), Py(0), kMeasure); }))
      << "the measured line";
}

// U goes back to the view before; a double middle click fits.
TEST_F(Viewer, PreviousViewAndDoubleMiddleClick) {
  Start("drawing.scene");
  auto topView = [](const Shot& s) {
    return s.Near(Px(50), Py(0), kWhite) && s.Near(Px(150), Py(40), kWhite);
  };
  ASSERT_TRUE(Shows(topView));
  Key("3");  // the front view: the drawing edge on
  EXPECT_TRUE(Shows([](const Shot& s) { return !s.Near(Px(150), Py(40), kWhite); }));
  Key("u");
  EXPECT_TRUE(Shows(topView)) << "back to the top view";
  // Zoomed in far about a corner, then fitted by a double middle click.
  MoveTo(20, 20);
  for (int i = 0; i < 6; ++i) Xdo("click 4");
  EXPECT_TRUE(Shows([&](const Shot& s) { return !topView(s); }));
  MoveTo(kWidth / 2, kHeight / 2);
  Xdo("click --repeat 2 --delay 40 2");
  EXPECT_TRUE(Shows(topView)) << "fitted again";
}

// --view opens the drawing from that side: from the front line B (upright
// in the plan) is edge on, and line A lies along the middle.
TEST_F(Viewer, OpensWithTheViewAskedFor) {
  Start("drawing.dxf", "--view front");
  EXPECT_TRUE(Shows([](const Shot& s) {
    return !s.Near(Px(150), Py(40), kWhite) && !s.Near(Px(150), Py(-15), kWhite) &&
           s.Near(Px(50), kHeight / 2, kWhite);
  }));
}

// --background white: a white window, and the drawing's colour 7 black.
TEST_F(Viewer, LightBackground) {
  Start("drawing.dxf", "--background white");
  EXPECT_TRUE(
      Shows([](const Shot& s) { return s.At(5, 5) == kWhite && s.Near(Px(50), Py(0), 0x000000); }));
}

// P says the names of the picture and the page it wrote.
TEST_F(Viewer, PrintsTheNamesOfWhatPWrites) {
  Start("drawing.scene");
  Key("p");
  EXPECT_TRUE(WaitFor([&] {
    return Said().find("wrote the picture vorerar-view.png") != std::string::npos &&
           Said().find("wrote the printed page vorerar-page.png") != std::string::npos;
  })) << Said();
}

// Without a display the viewer ends at once with one line.
TEST_F(Viewer, WithoutADisplayItEndsAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  std::string out = Output("cd '" + dir_ + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" +
                           VORERAR_COMMAND + "' view drawing.dxf 2>&1; echo status $?");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(out.find("no display: set DISPLAY or use vorerar render"), std::string::npos) << out;
  EXPECT_NE(out.find("status 1"), std::string::npos) << out;
}

}  // namespace
