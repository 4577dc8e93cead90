// Triangulation of the mesh container on generated polygons with holes:
// a wavy outline (not convex) and small round holes on a grid inside it.
// Reports the time per point so that growth with the size shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "store/mempool.h"
#include "store/mesh.h"

namespace {

using vorerar::zimShowMeshBufferContainer;

struct Shape {
  int outline;
  int holes;
  int holePoints;
};

// Builds one mesh of one polygon with its holes; returns the point count.
int Build(zimShowMeshBufferContainer& c, const Shape& s) {
  c.CreateMesh(0);
  std::vector<double> xyz;
  const double radius = 1000.0;
  for (int i = 0; i < s.outline; ++i) {
    double a = 2 * M_PI * i / s.outline;
    double r = radius * (1.0 + 0.05 * std::sin(a * 37));
    xyz.insert(xyz.end(), {r * std::cos(a), r * std::sin(a), 0.0});
  }
  // Holes on a square grid inside half the radius, apart from each other.
  int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(s.holes))));
  double step = radius / side;
  double holeRadius = step * 0.3;
  for (int h = 0; h < s.holes; ++h) {
    double cx = -radius / 2 + step * (h % side + 0.5);
    double cy = -radius / 2 + step * (h / side + 0.5);
    for (int j = 0; j < s.holePoints; ++j) {
      double a = -2 * M_PI * j / s.holePoints;
      xyz.insert(xyz.end(), {cx + holeRadius * std::cos(a), cy + holeRadius * std::sin(a), 0.0});
    }
  }
  int total = static_cast<int>(xyz.size() / 3);
  c.AppendVertexs(xyz.data(), total);
  std::vector<ULONG> corners(static_cast<std::size_t>(total));
  for (int i = 0; i < total; ++i) corners[static_cast<std::size_t>(i)] = static_cast<ULONG>(i);
  ULONG p = c.AppendPolygon(corners.data(), nullptr, s.outline, 0);
  for (int h = 0; h < s.holes; ++h) {
    c.AppendHole(p, corners.data() + s.outline + h * s.holePoints,
                 static_cast<unsigned>(s.holePoints));
  }
  return total;
}

void BM_Trianglize(benchmark::State& state) {
  static const Shape shapes[] = {{800, 10, 20}, {8000, 50, 40}, {60000, 100, 400}};
  const Shape& s = shapes[state.range(0)];
  vorerar::SelectPool(nullptr);
  int points = 0;
  std::size_t triangles = 0;
  for (auto _ : state) {
    auto* c = new zimShowMeshBufferContainer();
    points = Build(*c, s);
    auto start = std::chrono::steady_clock::now();
    c->Trianglize();
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    triangles = c->triangles.count / 3;
    benchmark::DoNotOptimize(c->triangles.data);
    delete c;
  }
  state.counters["points"] = points;
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(points) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  vorerar::ReleaseAllPools();
}
BENCHMARK(BM_Trianglize)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
