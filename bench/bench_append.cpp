// Building a drawing one entity at a time through the host's operations:
// 4-vertex polylines without a reservation, the same after zimShowAllocBuffer,
// and std::vector growth of the same records (vertices, polyline records,
// member list); points created one by one against the same with std::vector.
// Appends a host makes one at a time into the lists of the current style
// (points, temporary points and texts, texts with distinct strings). Each
// runs at two sizes ten times apart, so the growth with the input shows.
// Prints the ratios.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "content/point.h"
#include "host/entries.h"
#include "platform/win/winhost.h"
#include "ratio_reporter.h"
#include "store/line.h"

namespace {

namespace ops = vorerar::ops;
using vorerar::zimShowPoint;
using vorerar::zimShowPolylineData;
using vorerar::zimShowVertex3d;

HWND Window() {
  static HWND window = [] {
    HWND w = zimHostCreateWindow(64, 64);
    ops::zimShowAppendController(w);
    return w;
  }();
  return window;
}

// The i-th polyline's four points: a short zigzag.
void PolylinePoints(int i, double* p) {
  for (int k = 0; k < 4; ++k) {
    p[3 * k] = i + k;
    p[3 * k + 1] = (k & 1) != 0 ? 1.0 : 0.0;
    p[3 * k + 2] = 0.5 * k;
  }
}

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// Starts from empty display data, outside the timing.
void StartEmpty(benchmark::State& state) {
  state.PauseTiming();
  ops::zimShowClearBufofData();
  ops::zimShowClearDirs();
  state.ResumeTiming();
}

void AppendPolylines(benchmark::State& state, bool reserve) {
  long faults = MinorFaults();
  Window();
  const int polylines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    StartEmpty(state);
    if (reserve) ops::zimShowAllocBuffer(0, 0, 0, 0, 0, 0, 4u * polylines, 0);
    USHORT rgb[3] = {200, 30, 30};
    ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, rgb, 0);
    double p[12];
    for (int i = 0; i < polylines; ++i) {
      PolylinePoints(i, p);
      ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(i, p, 4, 0));
    }
  }
  state.counters["faults"] =
      benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * polylines * 4);
}

void BM_HostPolylines(benchmark::State& state) { AppendPolylines(state, false); }
void BM_HostPolylinesReserved(benchmark::State& state) { AppendPolylines(state, true); }

// The same records grown in std::vector: what the container keeps per
// polyline (four stored vertices, one polyline record, one member index).
void BM_VectorPolylines(benchmark::State& state) {
  long faults = MinorFaults();
  const int polylines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<zimShowVertex3d> vertices;
    std::vector<zimShowPolylineData> records;
    std::vector<ULONG> members;
    double p[12];
    for (int i = 0; i < polylines; ++i) {
      PolylinePoints(i, p);
      auto first = static_cast<ULONG>(vertices.size());
      for (int k = 0; k < 4; ++k) vertices.push_back(vorerar::FromHostPoint(p + 3 * k));
      zimShowPolylineData r{};
      r.startVertex = first;
      r.endVertex = first + 4;
      r.id = i;
      records.push_back(r);
      members.push_back(static_cast<ULONG>(records.size() - 1));
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(records.data());
    benchmark::DoNotOptimize(members.data());
  }
  state.counters["faults"] =
      benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * polylines * 4);
}

void BM_HostPoints(benchmark::State& state) {
  long faults = MinorFaults();
  Window();
  const int points = static_cast<int>(state.range(0));
  for (auto _ : state) {
    StartEmpty(state);
    USHORT rgb[3] = {40, 160, 60};
    ops::zimShowCreatePointShape(rgb, 0, 300, 0);
    for (int i = 0; i < points; ++i) {
      double p[3] = {double(i), 1.0, 2.0};
      ops::zimShowCreatePoint(p, i);
    }
    ops::zimShowAppendPoint(0, static_cast<ULONG>(points));
  }
  state.counters["faults"] =
      benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * points);
}

void BM_VectorPoints(benchmark::State& state) {
  long faults = MinorFaults();
  const int points = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<zimShowVertex3d> vertices;
    std::vector<zimShowPoint> records;
    std::vector<ULONG> members;
    for (int i = 0; i < points; ++i) {
      double p[3] = {double(i), 1.0, 2.0};
      vertices.push_back(vorerar::FromHostPoint(p));
      zimShowPoint r{};
      r.vertexIndex = static_cast<ULONG>(vertices.size() - 1);
      r.visible = 1;
      r.id = i;
      records.push_back(r);
    }
    for (int i = 0; i < points; ++i) members.push_back(static_cast<ULONG>(i));
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(records.data());
    benchmark::DoNotOptimize(members.data());
  }
  state.counters["faults"] =
      benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * points);
}

// Appends a host makes one at a time, each listing its entity in the current
// style: a point appended to its shape (zimShowAppendPoint(k, 1)), a
// temporary point, a temporary text in a colour, and a text with a string of
// its own on a controller without a window (its glyphs wait for a device).
enum class OneByOne { kPoints, kTempPoints, kTempTexts, kTexts };

void AppendOneByOne(benchmark::State& state, OneByOne kind) {
  static HWND none = [] {
    ops::zimShowAppendController(nullptr);
    return HWND{nullptr};
  }();
  const int n = static_cast<int>(state.range(0));
  USHORT rgb[3] = {40, 160, 60};
  LOGFONTA lf{};
  lf.lfHeight = 200;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
  for (auto _ : state) {
    state.PauseTiming();
    ops::zimShowSetCurrentController(kind == OneByOne::kTexts ? none : Window());
    ops::zimShowClearBufofData();
    ops::zimShowClearDirs();
    ops::zimShowClearTempData();
    state.ResumeTiming();
    switch (kind) {
      case OneByOne::kPoints:
        ops::zimShowCreatePointShape(rgb, 0, 300, 0);
        for (int i = 0; i < n; ++i) {
          double p[3] = {double(i), 1.0, 2.0};
          ops::zimShowAppendPoint(ops::zimShowCreatePoint(p, i), 1);
        }
        break;
      case OneByOne::kTempPoints:
        ops::zimShowSetTempPointShape(3.0f, rgb);
        for (int i = 0; i < n; ++i) {
          double p[3] = {double(i), 1.0, 2.0};
          ops::zimShowAppendTempPoints(p, 1);
        }
        break;
      case OneByOne::kTempTexts:
        ops::zimShowAppendTempFont(&lf, 20.0);
        ops::zimShowSetColorofTempTexts(rgb, 0);
        for (int i = 0; i < n; ++i) {
          double p[3] = {double(i), 1.0, 2.0};
          ops::zimShowAppendTempText(i, "A", p, 0, 0, p, nullptr, 1);
        }
        break;
      case OneByOne::kTexts: {
        ops::zimShowAppendTextColor(ops::zimShowCreateTextColor(rgb, 0));
        ops::zimShowAppendFont(&lf, 20.0);
        char text[16];
        for (int i = 0; i < n; ++i) {
          double p[3] = {double(i), 1.0, 2.0};
          std::snprintf(text, sizeof text, "%d", i);
          ops::zimShowAppendText(ops::zimShowCreateText(i, text, p, 0, 0, p, nullptr, 0));
        }
        break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_PointsOneByOne(benchmark::State& state) { AppendOneByOne(state, OneByOne::kPoints); }
void BM_TempPointsOneByOne(benchmark::State& state) {
  AppendOneByOne(state, OneByOne::kTempPoints);
}
void BM_TempTextsOneByOne(benchmark::State& state) { AppendOneByOne(state, OneByOne::kTempTexts); }
void BM_TextsWithoutWindow(benchmark::State& state) { AppendOneByOne(state, OneByOne::kTexts); }

// 250,000 polylines are the million vertices; a tenth of it shows the growth.
void PolylineSizes(benchmark::internal::Benchmark* b) {
  b->Arg(25000)->Arg(250000)->Unit(benchmark::kMillisecond);
}
void PointSizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_HostPolylines)->Apply(PolylineSizes);
BENCHMARK(BM_HostPolylinesReserved)->Apply(PolylineSizes);
BENCHMARK(BM_VectorPolylines)->Apply(PolylineSizes);
BENCHMARK(BM_HostPoints)->Apply(PointSizes);
BENCHMARK(BM_VectorPoints)->Apply(PointSizes);
BENCHMARK(BM_PointsOneByOne)->Apply(PointSizes);
BENCHMARK(BM_TempPointsOneByOne)->Apply(PointSizes);
BENCHMARK(BM_TempTextsOneByOne)->Apply(PointSizes);
BENCHMARK(BM_TextsWithoutWindow)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // glibc would hand the freed blocks of one iteration back to the system
  // and fault fresh pages in the next, depending on their sizes; a host
  // loads once. Keep the heap for both sides so the comparison is the
  // appends themselves; the faults counter shows what is left.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const std::string& slow, const std::string& fast, const char* what) {
    if (double r = reporter.Ratio(slow, fast)) std::printf("%s: %.2f\n", what, r);
  };
  ratio("BM_HostPolylines/250000", "BM_HostPolylinesReserved/250000",
        "1M vertices, no reservation / reserved");
  ratio("BM_HostPolylines/250000", "BM_VectorPolylines/250000",
        "1M vertices, no reservation / std::vector");
  ratio("BM_HostPolylines/250000", "BM_HostPolylines/25000",
        "polylines, 10x the data / time (about 10)");
  ratio("BM_HostPoints/100000", "BM_VectorPoints/100000", "100,000 points / std::vector");
  ratio("BM_HostPoints/100000", "BM_HostPoints/10000", "points, 10x the data / time (about 10)");
  ratio("BM_PointsOneByOne/100000", "BM_PointsOneByOne/10000",
        "points appended one by one, 10x the data / time (about 10)");
  ratio("BM_TempPointsOneByOne/100000", "BM_TempPointsOneByOne/10000",
        "temporary points one by one, 10x the data / time (about 10)");
  ratio("BM_TempTextsOneByOne/100000", "BM_TempTextsOneByOne/10000",
        "temporary texts in a colour, 10x the data / time (about 10)");
  ratio("BM_TextsWithoutWindow/40000", "BM_TextsWithoutWindow/4000",
        "distinct texts without a window, 10x the data / time (about 10)");
  ops::zimShowClear();
  benchmark::Shutdown();
  return 0;
}
