// Triangulation of large polygons with holes: time per input point for
// outlines of 1k, 10k and 100k points, so that the growth is visible.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/geo/geo.h"

namespace {

using ZimGEO::geoPoint;
using ZimGEO::geoPolygon;

struct Input {
  std::vector<geoPoint> outline;
  std::vector<std::vector<geoPoint>> holes;
  int points = 0;
};

// A wavy outline (97 waves, many reflex corners) of n points around the
// origin, radius 0.82 .. 0.98, and `holes` small round holes of 16 .. 48 points on a
// grid inside it, all in the tilted plane z = 0.3 x + 0.2 y.
Input MakeInput(int n, int holes) {
  std::mt19937 rng(12345);
  // Radial noise of a third of the point spacing: bumpy, but not a saw.
  const double spacing = 2 * M_PI / n;
  std::uniform_real_distribution<double> noise(-spacing / 3, spacing / 3);
  std::uniform_int_distribution<int> holeSize(16, 48);
  Input in;
  auto put = [](std::vector<geoPoint>& ring, double x, double y, double tag) {
    ring.emplace_back(x, y, 0.3 * x + 0.2 * y, tag, static_cast<double>(ring.size()));
  };
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    double r = 0.9 + 0.08 * std::sin(a * 97) + noise(rng);
    put(in.outline, r * std::cos(a), r * std::sin(a), 0);
  }
  in.points = n;
  int grid = 1;
  while (grid * grid < holes) ++grid;
  const double half = 0.5, cell = 2 * half / grid;
  for (int h = 0; h < holes; ++h) {
    double cx = -half + cell * (h % grid + 0.5), cy = -half + cell * (h / grid + 0.5);
    std::vector<geoPoint> ring;
    int m = holeSize(rng);
    for (int i = 0; i < m; ++i) {
      double a = -2 * M_PI * i / m;
      put(ring, cx + 0.3 * cell * std::cos(a), cy + 0.3 * cell * std::sin(a), in.points);
    }
    in.points += m;
    in.holes.push_back(std::move(ring));
  }
  return in;
}

void PerPoint(benchmark::State& state, const Input& in) {
  state.counters["points"] = in.points;
  state.counters["time_per_point"] = benchmark::Counter(
      in.points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The index form: no point copies in the output.
void BM_TriangulateIndices(benchmark::State& state) {
  Input in = MakeInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<int> indices;
  for (auto _ : state) {
    indices.clear();
    ZimGEO::TriangulateIndices(in.outline, in.holes, indices);
    benchmark::DoNotOptimize(indices.data());
  }
  state.counters["triangles"] = static_cast<double>(indices.size() / 3);
  PerPoint(state, in);
}

// As the mesh container calls it: build a geoPolygon, Triangulate into a
// sequence of triangle polygons, read every point back with GetAt.
void BM_GeoPolygon(benchmark::State& state) {
  Input in = MakeInput(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  size_t triangles = 0;
  for (auto _ : state) {
    geoPolygon poly;
    for (const geoPoint& p : in.outline) poly.AppendPoint(p);
    for (const auto& hole : in.holes) {
      poly.StartHole();
      for (const geoPoint& p : hole) poly.AppendPoint(p);
      poly.EndHole();
    }
    std::vector<geoPolygon> out;
    poly.Triangulate(out);
    double sum = 0;
    for (const geoPolygon& t : out) {
      for (int k = 0; k < 3; ++k) sum += t.GetAt(k).a + t.GetAt(k).b;
    }
    benchmark::DoNotOptimize(sum);
    triangles = out.size();
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  PerPoint(state, in);
}

// Outlines whose triangulation needs long fans of triangles: a rectangle
// with one edge cut into n pieces, and a spiral strip of n points.
void BM_Fans(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<geoPoint> outline;
  if (state.range(1) == 0) {
    outline.emplace_back(0, 0, 0);
    outline.emplace_back(n, 0, 0);
    for (int i = n; i >= 0; --i) outline.emplace_back(i, 1, 0, 0, outline.size());
  } else {
    const int arm = n / 2;
    for (int i = 0; i < arm; ++i) {
      double t = 20 * M_PI * i / arm;
      outline.emplace_back((1 + t) * std::cos(t), (1 + t) * std::sin(t), 0);
    }
    for (int i = arm - 1; i >= 0; --i) {
      double t = 20 * M_PI * i / arm;
      outline.emplace_back((1.5 + t) * std::cos(t), (1.5 + t) * std::sin(t), 0);
    }
  }
  std::vector<int> indices;
  for (auto _ : state) {
    indices.clear();
    ZimGEO::TriangulateIndices(outline, {}, indices);
    benchmark::DoNotOptimize(indices.data());
  }
  state.SetLabel(state.range(1) == 0 ? "subdivided rectangle" : "spiral");
  state.counters["triangles"] = static_cast<double>(indices.size() / 3);
  Input in;
  in.points = static_cast<int>(outline.size());
  PerPoint(state, in);
}

// A perforated plate: a round outline of 100 points with a square grid of
// h small round holes of 16 points each.
void BM_Perforated(benchmark::State& state) {
  const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
  Input in;
  for (int i = 0; i < 100; ++i) {
    double a = 2 * M_PI * i / 100;
    in.outline.emplace_back(std::cos(a), std::sin(a), 0);
  }
  in.points = 100;
  for (int gy = 0; gy < side; ++gy) {
    for (int gx = 0; gx < side; ++gx) {
      double cx = -0.6 + 1.2 * gx / std::max(1, side - 1);
      double cy = -0.6 + 1.2 * gy / std::max(1, side - 1);
      std::vector<geoPoint> ring;
      for (int i = 0; i < 16; ++i) {
        double a = -2 * M_PI * i / 16;
        ring.emplace_back(cx + 0.2 / side * std::cos(a), cy + 0.2 / side * std::sin(a), 0);
      }
      in.points += 16;
      in.holes.push_back(std::move(ring));
    }
  }
  std::vector<int> indices;
  for (auto _ : state) {
    indices.clear();
    ZimGEO::TriangulateIndices(in.outline, in.holes, indices);
    benchmark::DoNotOptimize(indices.data());
  }
  state.counters["holes"] = static_cast<double>(in.holes.size());
  state.counters["triangles"] = static_cast<double>(indices.size() / 3);
  PerPoint(state, in);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1000, 0})->Args({1000, 10})->Args({10000, 0})->Args({10000, 100});
  b->Args({100000, 0})->Args({100000, 100});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TriangulateIndices)->Apply(Sizes);
BENCHMARK(BM_GeoPolygon)->Apply(Sizes);
BENCHMARK(BM_Perforated)->Arg(100)->Arg(1024)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fans)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
