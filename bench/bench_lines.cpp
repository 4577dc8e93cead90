// Line and point sections of a scene file against copying the same bytes,
// and dash processing of many dashed polylines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "content/point.h"
#include "persist/serialize.h"
#include "ratio_reporter.h"
#include "store/dash.h"
#include "store/line.h"
#include "store/mempool.h"

namespace {

using namespace vorerar;

// The scene holds 20,000 x 8 = 160,000 vertices, and the store, load and copy benchmarks all work
// on the bytes of this same scene.
constexpr int kPolylines = 20000;
constexpr int kPoints = 8;

// A line container of kPolylines polylines of kPoints vertices, two pens.
std::unique_ptr<zimShowLineBufferContainer> MakeScene() {
  SelectPool(nullptr);
  auto l = std::make_unique<zimShowLineBufferContainer>();
  float dashes[] = {2, -1, 0.5f, -1};
  USHORT rgb[] = {1, 2, 3};
  l->CreatePen(nullptr, 0, 1, 10, rgb, 0);
  l->CreatePen(dashes, 4, 1, 10, rgb, 0);
  // One buffer of 24 doubles serves all polylines; the inner loop overwrites every entry before
  // each CreatePolylines call.
  std::vector<double> pts(3 * kPoints);
  for (int i = 0; i < kPolylines; ++i) {
    for (int j = 0; j < kPoints; ++j) {
      // A zigzag that shifts with i: for i = 2, j = 3 the vertex is (41, 17, 1).
      pts[3 * j] = i + 13.0 * j;
      pts[3 * j + 1] = (j % 2) * 17.0;
      pts[3 * j + 2] = i * 0.5;
    }
    l->AppendPolylines(l->CreatePolylines(i, pts.data(), kPoints, 0));
  }
  return l;
}

// Serializes twice: the first pass only counts the length, the second writes into a buffer of
// exactly that size. The container must not change in between, or the size no longer fits. The
// length goes to the filter as a 32-bit DWORD.
std::vector<unsigned char> Stored(zimShowLineBufferContainer& l) {
  zimShowSerializeFileSize count;
  l.Serialize(&count);
  std::vector<unsigned char> bytes(count.CountedLength());
  zimShowSerializeFilter f(0, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr);
  l.Serialize(&f);
  return bytes;
}

void BM_StoreLineSection(benchmark::State& state) {
  auto l = MakeScene();
  std::vector<unsigned char> bytes = Stored(*l);
  // Times both passes, counting and writing, as Stored runs them. The buffer from the setup is
  // reused, so its allocation stays out of the timing.
  for (auto _ : state) {
    zimShowSerializeFileSize count;
    l->Serialize(&count);
    zimShowSerializeFilter f(0, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr);
    l->Serialize(&f);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_StoreLineSection)->Unit(benchmark::kMillisecond);

void BM_LoadLineSection(benchmark::State& state) {
  auto l = MakeScene();
  std::vector<unsigned char> bytes = Stored(*l);
  // Declared outside the loop, so from the second iteration on each load goes into a container
  // that already holds the previous one.
  zimShowLineBufferContainer target;
  for (auto _ : state) {
    // A new filter for each iteration starts again on the same image; its construction is part of
    // the measured time.
    zimShowSerializeFilter f(
        zimShowSerializeFilter::MemoryImage{bytes.data(), static_cast<DWORD>(bytes.size())},
        SerializeWindowSize(), 5);
    target.Serialize(&f);
    benchmark::DoNotOptimize(target.vertices.data);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadLineSection)->Unit(benchmark::kMillisecond);

void BM_CopySectionBytes(benchmark::State& state) {
  auto l = MakeScene();
  std::vector<unsigned char> bytes = Stored(*l);
  std::vector<unsigned char> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as observed, so it can't drop the memcpy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_CopySectionBytes)->Unit(benchmark::kMillisecond);

void BM_DashSegments(benchmark::State& state) {
  auto l = MakeScene();
  for (auto _ : state) {
    BuildDashSegments(1, l->processedVertices, l->vertices, l->pens.data(),
                      static_cast<unsigned>(l->pens.size()), l->polylines);
    benchmark::DoNotOptimize(l->processedVertices.data);
  }
  // Read once after the loop: a plain count as the last iteration left it, not a rate.
  state.counters["points"] = l->processedVertices.count;
}
BENCHMARK(BM_DashSegments)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Looks results up by name, so renaming a benchmark function means changing these strings too. A
  // ratio of zero prints nothing.
  for (const char* slow : {"BM_StoreLineSection", "BM_LoadLineSection"}) {
    if (double r = reporter.Ratio(slow, "BM_CopySectionBytes")) {
      std::printf("%s / BM_CopySectionBytes = %.2f\n", slow, r);
    }
  }
  return 0;
}
