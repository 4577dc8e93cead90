// The vorerar command as a user meets it: this test program is a host that
// draws and saves scene files through the host's pointers, then runs the
// built command on them as a separate process and looks at its exit status,
// its output and the pictures it writes.
#pragma once

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_meshes.h"
#include "tests/common/host_window.h"
#include "tests/common/png_image.h"
#include "tests/common/process.h"

namespace vorerar::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

inline ProcessResult Vorerar(std::vector<std::string> args) {
  args.insert(args.begin(), VORERAR_COMMAND);
  return RunProcess(args);
}

// Runs the command with a terminal as its standard output and error; what
// the terminal showed.
inline ProcessResult RunOnTerminal(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string command = VORERAR_COMMAND;
  argv.push_back(command.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  ProcessResult r;
  if (pid < 0) return r;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) r.out.append(buffer, n);
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// The ids `vorerar pick` printed, one per line.
inline std::vector<LONG> Ids(const std::string& lines) {
  std::vector<LONG> ids;
  std::istringstream in(lines);
  for (LONG id; in >> id;) ids.push_back(id);
  return ids;
}

inline Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The ids the drawing gives its entities.
enum : LONG { kZigzag = 10, kFrame = 11, kCircle = 12, kFirstPoint = 20, kBox = 30, kPlate = 31 };

// What the host created, to compare with what `vorerar info` reports.
struct Created {
  int pens = 0, polylines = 0, lineVertices = 0;
  int materials = 0, meshes = 0, meshVertices = 0;
  int pointShapes = 0, points = 0;
};

// Pens (one dashed) with a zigzag, a frame and a circle, a row of points,
// a turned box and a plate with a hole, all within +-90 x +-65 of the
// origin.
inline Created BuildDrawing() {
  Created n;
  USHORT yellow[3] = {255, 220, 0}, red[3] = {220, 30, 30}, blue[3] = {40, 80, 220},
         green[3] = {20, 160, 60};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, yellow, 0);
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double zigzag[] = {-80, -50, 0, -60, -30, 0, -40, -30, 0, -20, -50, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(kZigzag, zigzag, 4, 0));
  std::vector<double> circle = {-50, 30, 0};
  for (int i = 0; i <= 32; ++i) {
    double a = 2 * M_PI * i / 32;
    circle.insert(circle.end(), {-50 + 20 * std::cos(a), 30 + 20 * std::sin(a), 0});
  }
  zimShowAppendPolylines(zimShowCreatePolylines(kCircle, circle.data(), 34, 1));
  float dashes[] = {6, -3};
  zimShowCreatePen(dashes, 2, 1.0f, 100, blue, 0);
  double frame[] = {-90, -65, 0, 90, -65, 0, 90, 65, 0, -90, 65, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(kFrame, frame, 4, 0x10));
  n.pens = 3;
  n.polylines = 3;
  n.lineVertices = 4 + 34 + 4;

  zimShowCreatePointShape(green, 0, 400, 0);
  for (int i = 0; i < 4; ++i) {
    double p[3] = {-75.0 + 12 * i, -5, 0};
    zimShowAppendPoint(zimShowCreatePoint(p, kFirstPoint + i), 1);
  }
  n.pointShapes = 1;
  n.points = 4;

  const MeshMaterials materials = CreateMeshMaterials();
  zimShowAppendMaterial(materials.box);
  AppendTurnedBox(kBox, 18, 40, 30);
  zimShowAppendMaterial(materials.plate);
  AppendPlateWithHole(kPlate, 10, -55, 80, -10, 30, -45, 60, -20);
  zimShowTrianglize();
  n.materials = 3;
  n.meshes = 2;
  n.meshVertices = 16;
  return n;
}

// A window's pixels as the PNG the command writes them: red, green, blue.
inline std::vector<Rgb> WindowPixels(HWND window) {
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
  std::vector<Rgb> out;
  for (int y = 0; px != nullptr && y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = px[static_cast<std::size_t>(y) * (pitch / 4) + x];
      out.push_back(Rgb{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)});
    }
  }
  return out;
}

// The four numbers of the statistics text: triangles, line segments,
// texts, points.
inline std::vector<long> StatisticNumbers() {
  char text[128] = {};
  zimShowCalStatistic(text);
  std::vector<long> numbers;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == ':') numbers.push_back(std::strtol(p + 1, nullptr, 10));
  }
  return numbers;
}

struct SaveSettings {
  USHORT renderer = ZIM_RENDER_GDI;
  USHORT state = 0;  // 1 shaded
  int width = 200, height = 150;
  double targetX = 0, targetY = 0, scale = 1.0;
  // The render mode the window switches to after the save, before its
  // picture is taken (-1: stays).
  int showAfterSave = -1;
};

// What the window that saved a scene showed, and what it picked.
struct Saved {
  std::string path;
  Created created;
  std::vector<Rgb> pixels;
  std::vector<long> statistics;
  // Pixels of a few entities and what the window picked there.
  struct Probe {
    LONG x, y, picked;
  };
  std::vector<Probe> probes;
};

class ToolTest : public ::testing::Test {
 protected:
  void TearDown() override { zimShowClear(); }

  std::string File(const std::string& name) const { return folder_ / name; }

  // Draws the drawing in a window of its own, saves it at `name`, and
  // records what the window showed after the save.
  Saved SaveScene(const std::string& name, const SaveSettings& s = {}) {
    Saved saved;
    saved.path = File(name);
    vorerar::testing::HostWindow window;
    EXPECT_TRUE(window.Open(s.width, s.height, vorerar::testing::HostView::kNothing));
    vorerar::testing::SetPlanView(window, s.width, s.height, s.scale, s.targetX, s.targetY);
    saved.created = BuildDrawing();
    zimShowSetRender(s.renderer);
    EXPECT_EQ(zimShowGetCurRender(), s.renderer);
    zimShowSetState(s.state);
    zimShowPresent();
    zimShowRendering(window);
    zimShowSave(saved.path.c_str());
    if (s.showAfterSave >= 0) {
      zimShowSetRender(static_cast<USHORT>(s.showAfterSave));
      zimShowPresent();
    }
    zimShowRendering(window);
    saved.pixels = WindowPixels(window);
    saved.statistics = StatisticNumbers();
    const double probes[][2] = {{-50, -30}, {-50, 50}, {-75, -5}, {40, 30}, {20, -30}, {45, -32}};
    for (const auto& p : probes) {
      LONG x = 0, y = 0;
      zimShowW2S(x, y, p[0], p[1], 0);
      saved.probes.push_back({x, y, zimShowPick(x, y)});
    }
    return saved;
  }

  TempDir folder_;
};

// Where a drawing's pixels lie in a picture: those in colour, leaving out
// the background and the grey and white axis indicator.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  long count = 0;
};
inline Ink InkOf(const PngImage& image) {
  Ink ink;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb p = image.At(x, y);
      if (p.r == p.g && p.g == p.b) continue;
      ++ink.count;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

}  // namespace vorerar::testing
