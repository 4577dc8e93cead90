// Whole frames on a scene of 100,000 polylines and 10,000 points, on the GDI
// and the Direct3D renderers: the refresh (pick pass and saved frame), a
// paint with the frame cache on (restore and overlays) and off (the whole
// scene), against one memcpy of the frame. Prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "host/entries.h"
#include "platform/d3d9/d3d9faults.h"
#include "platform/win/winhost.h"
#include "ratio_reporter.h"

namespace {

namespace ops = vorerar::ops;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Scene {
  HWND window = nullptr;
  USHORT mode = 0xFFFF;
};

// Builds the scene once for each render mode and keeps it current.
Scene& SceneFor(USHORT mode) {
  static Scene scene;
  if (scene.mode == mode) return scene;
  if (scene.window == nullptr) {
    scene.window = zimHostCreateWindow(kWidth, kHeight);
    ops::zimShowAppendController(scene.window);
    ops::zimShowOnSize(scene.window, kWidth, kHeight);
    double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    double scale = 1.0;
    ops::zimShowSetCameraData(eye, target, up, 0, 40000, kWidth, kHeight, scale, 0);
    ops::zimShowRefreshCamera(0);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-kWidth / 2.0, kWidth / 2.0),
        y(-kHeight / 2.0, kHeight / 2.0);
    std::uniform_real_distribution<double> step(-20, 20);
    // Reserve first, as a host does before a large load.
    ops::zimShowAllocBuffer(0, 0, 0, 0, 0, 0, 400000, 0);
    USHORT colors[3][3] = {{200, 30, 30}, {30, 120, 200}, {40, 160, 60}};
    ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, colors[0], 0);  // the highlight pen
    for (USHORT* c : colors) ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, c, 0);
    for (int i = 0; i < 100000; ++i) {
      ops::zimShowAppendPen(1 + i % 3);
      double p[12];
      p[0] = x(random), p[1] = y(random), p[2] = 0;
      for (int k = 1; k < 4; ++k) {
        p[3 * k] = p[3 * k - 3] + step(random);
        p[3 * k + 1] = p[3 * k - 2] + step(random);
        p[3 * k + 2] = 0;
      }
      ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(i, p, 4, 0));
    }
    ops::zimShowCreatePointShape(colors[2], 0, 300, 0);
    for (int i = 0; i < 10000; ++i) {
      double p[3] = {x(random), y(random), 0};
      ops::zimShowAppendPoint(ops::zimShowCreatePoint(p, 200000 + i), 1);
    }
  }
  ops::zimShowSetRender(mode);
  ops::zimShowPresent();
  scene.mode = mode;
  return scene;
}

void BM_Refresh(benchmark::State& state) {
  SceneFor(static_cast<USHORT>(state.range(0)));
  for (auto _ : state) ops::zimShowRefreshScreen();
}

// The Direct3D refresh with a given number of rasterizer threads.
void BM_RefreshThreads(benchmark::State& state) {
  SceneFor(0);
  D3D9SetRasterThreads(static_cast<int>(state.range(0)));
  for (auto _ : state) ops::zimShowRefreshScreen();
  D3D9SetRasterThreads(0);
}
BENCHMARK(BM_RefreshThreads)->ArgName("threads")->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PaintCached(benchmark::State& state) {
  Scene& s = SceneFor(static_cast<USHORT>(state.range(0)));
  ops::zimShowRefreshCamera(0);
  for (auto _ : state) ops::zimShowRendering(s.window);
}

void BM_PaintWhole(benchmark::State& state) {
  Scene& s = SceneFor(static_cast<USHORT>(state.range(0)));
  ops::zimShowRefreshCamera(1);  // a drag: no frame cache
  for (auto _ : state) ops::zimShowRendering(s.window);
  ops::zimShowRefreshCamera(0);
}

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<std::uint32_t> a(kWidth * kHeight, 1), b(kWidth * kHeight);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
  }
}

void Modes(benchmark::internal::Benchmark* b) {
  b->ArgName("mode")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Refresh)->Apply(Modes);
BENCHMARK(BM_PaintCached)->Apply(Modes);
BENCHMARK(BM_PaintWhole)->Apply(Modes);
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* mode : {"1", "0"}) {
    std::string m = std::string("/mode:") + mode;
    const char* name = mode[0] == '1' ? "GDI" : "Direct3D";
    std::printf("%s: cached paint / memcpy of the frame = %.2f\n", name,
                reporter.Ratio("BM_PaintCached" + m, "BM_MemcpyFrame"));
    std::printf("%s: whole paint / cached paint = %.2f\n", name,
                reporter.Ratio("BM_PaintWhole" + m, "BM_PaintCached" + m));
  }
  ops::zimShowClear();
  benchmark::Shutdown();
  return 0;
}
