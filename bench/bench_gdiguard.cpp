// What keeping GDI's coordinates within +-2^27 costs the screen renderers:
// the same polylines (random walks over a 1920 x 1080 surface, 64 segments
// each) handed to GDI through the guard and straight, with a 1-pixel pen.
// Inside the surface the guard only looks at the points; with every 64th
// point moved 1.5e9 pixels away it clips (the stand-in GDI takes such
// coordinates, so the straight drawing is the peer there too). Each at
// 2^14, 2^16 and 2^18 segments; prints guarded / straight for each and the
// cost per segment as the input grows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "random_walks.h"
#include "ratio_reporter.h"
#include "render/gdiguard.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPerLine = 64;

std::vector<std::vector<POINT>> MakePolylines(int segments, bool far) {
  auto lines = RandomWalks(segments, kPerLine, kWidth, kHeight);
  if (far) {
    for (auto& line : lines) line[kPerLine / 2] = POINT{-1500000000, 700000000};
  }
  return lines;
}

void Draw(benchmark::State& state, bool guarded, bool far) {
  const int segments = static_cast<int>(state.range(0));
  const auto lines = MakePolylines(segments, far);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  for (auto _ : state) {
    for (const auto& line : lines) {
      if (guarded) {
        vorerar::GuardedPolyline(dc, line.data(), static_cast<int>(line.size()), false);
      } else {
        Polyline(dc, line.data(), static_cast<int>(line.size()));
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["ns/segment"] = benchmark::Counter(
      static_cast<double>(segments),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBitmap);
  DeleteObject(pen);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

void BM_GuardedInside(benchmark::State& s) { Draw(s, true, false); }
void BM_StraightInside(benchmark::State& s) { Draw(s, false, false); }
void BM_GuardedFar(benchmark::State& s) { Draw(s, true, true); }
void BM_StraightFar(benchmark::State& s) { Draw(s, false, true); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1 << 14, 1 << 16, 1 << 18}) b->Arg(n);
  b->ArgName("segments")->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_GuardedInside)->Apply(Sizes);
BENCHMARK(BM_StraightInside)->Apply(Sizes);
BENCHMARK(BM_GuardedFar)->Apply(Sizes);
BENCHMARK(BM_StraightFar)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* kind : {"Inside", "Far"}) {
    double first = 0.0;
    for (int n : {1 << 14, 1 << 16, 1 << 18}) {
      const std::string arg = "/segments:" + std::to_string(n);
      const std::string guarded = std::string("BM_Guarded") + kind + arg;
      const double ratio = reporter.Ratio(guarded, std::string("BM_Straight") + kind + arg);
      const double t = reporter.times.count(guarded) != 0 ? reporter.times[guarded] : 0.0;
      if (first == 0.0) first = t;
      std::printf("%s, %d segments: guarded / straight %.2f, time / time at 2^14 %.1f\n", kind, n,
                  ratio, first > 0 ? t / first : 0.0);
    }
  }
  benchmark::Shutdown();
  return 0;
}
