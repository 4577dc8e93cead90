// Hostile scenes at 1920x1080: every scene the fuzz targets keep (seeds and
// the inputs they found) and scenes made to be hard (a pen wider than the
// window's diagonal over many vertices, a font thousands of times wider than
// high, turned), each loaded and drawn on both screen renderers
// in a process of its own. Prints each input's size, time and peak memory
// (the process's resident size, less that of the same process drawing an
// empty scene) and the worst of each. Goal: no input under 64 KB takes more
// than 0.2 s or 200 MB.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/exercise_scene.h"
#include "tests/fuzz/inputs.h"

namespace {

namespace ops = vorerar::ops;
using Bytes = std::vector<std::uint8_t>;

constexpr int kW = 1920;
constexpr int kH = 1080;

struct Input {
  std::string name;
  Bytes bytes;  // as the scene fuzz target reads them: header byte, then the file
};

// The scene made in the current controller as the scene fuzz target reads
// it: header byte 0, the version and the controller's section (the
// thumbnail between them is left out, and zeros when loaded).
Bytes Kept(vorerar::zimShowController& c) {
  DWORD window = 0;
  const std::uint8_t probe[] = {0, 5, 0, 0, 0};
  const std::size_t header = vorerar::fuzzing::SceneImage(probe, sizeof probe, window).size();
  const std::vector<unsigned char> file = vorerar::fuzzing::StoredScene(c, window);
  Bytes input(1 + 4 + file.size() - header, 0);
  std::copy(file.begin(), file.begin() + 4, input.begin() + 1);
  std::copy(file.begin() + static_cast<std::ptrdiff_t>(header), file.end(), input.begin() + 5);
  return input;
}

void Camera(double scale) {
  double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  ops::zimShowSetCameraData(eye, target, up, 0, 40000, kW, kH, scale, 0);
  ops::zimShowRefreshCamera(0);
}

// Scenes made to be hard, in the window's controller.
std::vector<Input> MadeScenes(HWND window) {
  auto* c = static_cast<vorerar::zimShowController*>(ops::zimShowSetCurrentController(window));
  std::vector<Input> made;
  USHORT red[3] = {255, 0, 0};
  // A pen of width -32,768 (327.68 world units) at scale 10, about 3,280
  // pixels, one and a half times the window's diagonal, over a polyline
  // of 500 vertices zigzagging across the view, and of ten times as many.
  for (int n : {500, 5000}) {
    ops::zimShowClearBufofData();
    Camera(10.0);
    ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
    ops::zimShowCreatePen(nullptr, 0, 1.0f, -32768, red, 0);
    std::vector<double> xyz;
    for (int i = 0; i < n; ++i) {
      xyz.insert(xyz.end(), {-200.0 + 400.0 * i / n, (i % 2 == 0 ? -200.0 : 200.0), 0.0});
    }
    ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(1, xyz.data(), n, 0));
    made.push_back({"wide pen across the view, " + std::to_string(n) + " vertices", Kept(*c)});
  }
  // A font block of width 163,840 turned by 45 degrees, one text.
  ops::zimShowClearBufofData();
  Camera(1.0);
  ops::zimShowCreateTextColor(red, 0);
  const ULONG color = ops::zimShowCreateTextColor(red, 0);
  LOGFONTA lf{};
  lf.lfHeight = 120;
  lf.lfWidth = 163840;
  lf.lfEscapement = 450;
  std::strcpy(lf.lfFaceName, "Arial");
  const ULONG font = ops::zimShowAppendFont(&lf, 12.0);
  double at[3] = {-6037, -6037, 0};
  const ULONG text = ops::zimShowCreateText(31, "\xa1\xf6", at, 0, font, at, nullptr, 0);
  ops::zimShowAppendTextColor(color);
  ops::zimShowAppendText(text);
  made.push_back({"font of width 163,840, turned", Kept(*c)});
  ops::zimShowClearBufofData();
  return made;
}

// Loads and draws one input on both screen renderers; seconds taken.
double Draw(HWND window, const Bytes& bytes) {
  const auto start = std::chrono::steady_clock::now();
  auto* c = static_cast<vorerar::zimShowController*>(ops::zimShowSetCurrentController(window));
  if (bytes.size() > 1) {
    DWORD serializeWindow = 0;
    const std::vector<unsigned char> image =
        vorerar::fuzzing::SceneImage(bytes.data(), bytes.size(), serializeWindow);
    vorerar::fuzzing::LoadImage(*c, image, serializeWindow);
  }
  ops::zimShowOnSize(window, kW, kH);
  for (USHORT renderer : {USHORT{1}, USHORT{0}}) {
    ops::zimShowSetRender(renderer);
    ops::zimShowPresent();
    ops::zimShowRendering(window);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Result {
  double seconds = 0;
  long peakKb = 0;
  bool failed = false;
};

// Draws the input in a child process: its time and peak resident size.
Result InChild(const Bytes& bytes) {
  int fd[2];
  if (pipe(fd) != 0) return {0, 0, true};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    HWND window = zimHostCreateWindow(kW, kH);
    ops::zimShowAppendController(window);
    ops::zimShowOnSize(window, kW, kH);
    const double seconds = Draw(window, bytes);
    if (write(fd[1], &seconds, sizeof seconds) != sizeof seconds) _exit(2);
    _exit(0);
  }
  close(fd[1]);
  Result r;
  if (read(fd[0], &r.seconds, sizeof r.seconds) != sizeof r.seconds) r.failed = true;
  close(fd[0]);
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    r.failed = true;
  r.peakKb = usage.ru_maxrss;
  return r;
}

}  // namespace

// With an argument, only the inputs whose names contain it.
int main(int argc, char** argv) {
  std::vector<Input> inputs;
  for (const char* folder : {"regressions/scene", "corpus/scene"}) {
    for (const std::string& path : vorerar::fuzzing::KeptInputs(folder)) {
      inputs.push_back(
          {path.substr(path.find("tests/fuzz/") + 11), vorerar::fuzzing::ReadInput(path)});
    }
  }
  {
    HWND window = zimHostCreateWindow(kW, kH);
    ops::zimShowAppendController(window);
    ops::zimShowOnSize(window, kW, kH);
    for (Input& made : MadeScenes(window)) inputs.push_back(std::move(made));
    ops::zimShowClear();
    zimHostDestroyWindow(window);
  }
  const Result empty = InChild(Bytes{});
  std::printf("%-44s %9s %9s %9s\n", "input (1920x1080, GDI and Direct3D)", "bytes", "seconds",
              "peak MB");
  std::printf("%-44s %9d %9.3f %9.1f  (the baseline)\n", "empty scene", 0, empty.seconds,
              empty.peakKb / 1024.0);
  double worstSeconds = 0;
  long worstKb = 0;
  std::string slowest, largest;
  for (const Input& in : inputs) {
    if (argc > 1 && in.name.find(argv[1]) == std::string::npos) continue;
    const Result r = InChild(in.bytes);
    const long kb = std::max(0L, r.peakKb - empty.peakKb);
    std::printf("%-44s %9zu %9.3f %9.1f%s\n", in.name.c_str(), in.bytes.size(), r.seconds,
                kb / 1024.0, r.failed ? "  FAILED" : "");
    if (r.seconds > worstSeconds) worstSeconds = r.seconds, slowest = in.name;
    if (kb > worstKb) worstKb = kb, largest = in.name;
  }
  std::printf(
      "worst time %.3f s (%s), worst peak %.1f MB above the baseline (%s); goal 0.2 s, "
      "200 MB\n",
      worstSeconds, slowest.c_str(), worstKb / 1024.0, largest.c_str());
  return 0;
}
