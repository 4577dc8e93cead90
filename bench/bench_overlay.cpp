// Overlays at 1920x1080 on the GDI and the Direct3D renderers, with the
// frame cache on:
// - a host's mouse-move loop: clear the temporary data, append a rubber band
//   of 1,000 vertices and 100 points, present, paint;
// - a dragged selection: move a short-life set of 10,000 segments by its
//   transform and paint;
// against a cached paint without overlays in the same run (the floor: the
// saved frame restored and shown), and the overlay's own cost (what it adds
// to that paint) against one memcpy of the frame, the cost of restoring a
// frame by copying it. Both also run with a tenth of the data, to show how
// the overlay's own cost grows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/entries.h"
#include "platform/win/winhost.h"
#include "ratio_reporter.h"

namespace {

namespace ops = vorerar::ops;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

HWND gWindow = nullptr;

// The window with a scene of 2,000 polylines, shown through `mode`.
void SceneFor(USHORT mode) {
  static USHORT shown = 0xFFFF;
  if (gWindow == nullptr) {
    gWindow = zimHostCreateWindow(kWidth, kHeight);
    ops::zimShowAppendController(gWindow);
    ops::zimShowOnSize(gWindow, kWidth, kHeight);
    double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    double scale = 1.0;
    ops::zimShowSetCameraData(eye, target, up, 0, 40000, kWidth, kHeight, scale, 0);
    ops::zimShowRefreshCamera(0);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(-kWidth / 2.0, kWidth / 2.0),
        y(-kHeight / 2.0, kHeight / 2.0), step(-40, 40);
    USHORT grey[3] = {120, 120, 120}, blue[3] = {40, 90, 200};
    ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, grey, 0);
    ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, blue, 0);
    for (int i = 0; i < 2000; ++i) {
      double p[6] = {x(random), y(random), 0, 0, 0, 0};
      p[3] = p[0] + step(random);
      p[4] = p[1] + step(random);
      ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(i, p, 2, 0));
    }
  }
  if (shown != mode) {
    ops::zimShowSetRender(mode);
    shown = mode;
  }
  ops::zimShowClearTempData();
  ops::zimShowClearShortLifeData();
  ops::zimShowPresent();
}

USHORT ModeOf(const benchmark::State& state) { return static_cast<USHORT>(state.range(0)); }

void BM_PaintCached(benchmark::State& state) {
  SceneFor(ModeOf(state));
  for (auto _ : state) ops::zimShowRendering(gWindow);
}

// One mouse move: the rubber band follows the cursor by `shift` pixels.
void MouseMove(const std::vector<double>& band, std::vector<double>& moved,
               const std::vector<double>& marks, int shift) {
  for (std::size_t i = 0; i < band.size(); i += 3) {
    moved[i] = band[i] + shift;
    moved[i + 1] = band[i + 1];
  }
  ops::zimShowClearTempData();
  USHORT orange[3] = {255, 140, 0}, green[3] = {0, 200, 80};
  ops::zimShowSetTempPen(0, 0.0f, nullptr, 0, 1.0f, 100, orange, 0);
  ops::zimShowAppendTempPolylines(moved.data(), static_cast<int>(moved.size() / 3), 0);
  ops::zimShowSetTempPointShape(500, green);
  ops::zimShowAppendTempPoints(const_cast<double*>(marks.data()),
                               static_cast<int>(marks.size() / 3));
  ops::zimShowPresentTempData();
  ops::zimShowRendering(gWindow);
}

void BM_MouseMove(benchmark::State& state) {
  SceneFor(ModeOf(state));
  const int vertices = static_cast<int>(state.range(1));
  // A wave across the view, and points along it.
  std::vector<double> band, marks;
  for (int i = 0; i < vertices; ++i) {
    double t = static_cast<double>(i) / (vertices - 1);
    band.insert(band.end(), {-850 + 1700 * t, 300 * std::sin(12 * t), 0});
  }
  for (int i = 0; i < vertices / 10; ++i) {
    double t = static_cast<double>(i) / (vertices / 10);
    marks.insert(marks.end(), {-850 + 1700 * t, 300 * std::sin(12 * t) - 20, 0});
  }
  std::vector<double> moved = band;
  int shift = 0;
  for (auto _ : state) MouseMove(band, moved, marks, (shift = (shift + 1) % 50));
  ops::zimShowClearTempData();
}

void BM_ShortLifeMove(benchmark::State& state) {
  SceneFor(ModeOf(state));
  const int segments = static_cast<int>(state.range(1));
  std::mt19937 random(5);
  std::uniform_real_distribution<double> x(-800, 800), y(-450, 450), step(-15, 15);
  ops::zimShowBeginCreateShortLifeData();
  USHORT cyan[3] = {0, 220, 220};
  ops::zimShowSetTempPen(0, 0.0f, nullptr, 0, 1.0f, 100, cyan, 0);
  for (int i = 0; i < segments; ++i) {
    double p[6] = {x(random), y(random), 0, 0, 0, 0};
    p[3] = p[0] + step(random);
    p[4] = p[1] + step(random);
    ops::zimShowAppendTempPolylines(p, 2, 0);
  }
  ops::zimShowEndCreateShortLifeData();
  int shift = 0;
  for (auto _ : state) {
    shift = (shift + 1) % 50;
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, static_cast<double>(shift), 0, 0, 1};
    ops::zimShowShortLifeDataTransFormby(m);
    ops::zimShowRendering(gWindow);
  }
  ops::zimShowShortLifeDataTransFormby(nullptr);
  ops::zimShowClearShortLifeData();
}

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<std::uint32_t> a(static_cast<std::size_t>(kWidth) * kHeight, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
  }
}

void Modes(benchmark::internal::Benchmark* b) {
  b->ArgName("mode")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
}
void ModesAndSizes(benchmark::internal::Benchmark* b, int large) {
  b->ArgNames({"mode", "n"})->Unit(benchmark::kMillisecond);
  for (int mode : {1, 0}) {
    for (int n : {large / 10, large}) b->Args({mode, n});
  }
}

BENCHMARK(BM_PaintCached)->Apply(Modes);
BENCHMARK(BM_MouseMove)->Apply([](benchmark::internal::Benchmark* b) { ModesAndSizes(b, 1000); });
BENCHMARK(BM_ShortLifeMove)->Apply([](benchmark::internal::Benchmark* b) {
  ModesAndSizes(b, 10000);
});
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto at = [&](const std::string& name) {
    auto it = reporter.times.find(name);
    return it != reporter.times.end() ? it->second : 0.0;
  };
  for (const char* mode : {"1", "0"}) {
    const std::string m = std::string("/mode:") + mode;
    const char* name = mode[0] == '1' ? "GDI" : "Direct3D";
    const std::string cached = "BM_PaintCached" + m;
    const double floor = at(cached);
    std::printf("%s: mouse-move loop (1,000 vertices, 100 points) / cached paint = %.2f (goal 2)\n",
                name, reporter.Ratio("BM_MouseMove" + m + "/n:1000", cached));
    std::printf("%s: short-life move of 10,000 segments / cached paint = %.2f (goal 3)\n", name,
                reporter.Ratio("BM_ShortLifeMove" + m + "/n:10000", cached));
    // The overlay's own cost: what it adds to the cached paint.
    const double copy = at("BM_MemcpyFrame");
    std::printf(
        "%s: what the mouse-move loop adds to the cached paint / memcpy of the frame = "
        "%.2f\n",
        name, copy > 0 ? (at("BM_MouseMove" + m + "/n:1000") - floor) / copy : 0.0);
    auto growth = [&](const std::string& small, const std::string& large) {
      double a = at(small) - floor, b = at(large) - floor;
      return a > 0 ? b / a : 0.0;
    };
    std::printf("%s: overlay cost, 10x the rubber band = %.1fx, 10x the selection = %.1fx\n", name,
                growth("BM_MouseMove" + m + "/n:100", "BM_MouseMove" + m + "/n:1000"),
                growth("BM_ShortLifeMove" + m + "/n:1000", "BM_ShortLifeMove" + m + "/n:10000"));
  }
  ops::zimShowClear();
  benchmark::Shutdown();
  return 0;
}
