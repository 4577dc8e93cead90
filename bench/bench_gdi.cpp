// The software GDI against cairo (antialiasing off): the same polylines of
// 1,048,576 segments in all, as random walks over a 1920 x 1080 surface,
// with a 1-pixel pen and with a 3-pixel geometric pen (flat caps, miter
// joins), drawn as polylines of 64 and of 1024 segments. Prints the ratios
// cairo time / GDI time at the end (above 1: the GDI is faster), and how a
// whole-frame BitBlt compares with a memcpy of the frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "random_walks.h"
#include "ratio_reporter.h"

#ifdef VORERAR_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// A power of two, so both polyline lengths divide it exactly: 16,384 polylines of 64 segments or
// 1,024 of 1,024. The segments/s counters rely on that total being the same for each length.
constexpr int kSegments = 1 << 20;

std::vector<std::vector<POINT>> MakePolylines(int perLine) {
  return RandomWalks(kSegments, perLine, kWidth, kHeight);
}

// Builds each length's set on first use and keeps it for the rest of the run, so the GDI and cairo
// cases with equal arguments draw the very same points. A std::map does not move its elements when
// others are inserted, so references handed out earlier stay valid.
const std::vector<std::vector<POINT>>& Polylines(int perLine) {
  static std::map<int, std::vector<std::vector<POINT>>> cache;
  auto it = cache.find(perLine);
  if (it == cache.end()) it = cache.emplace(perLine, MakePolylines(perLine)).first;
  return it->second;
}

void BM_Gdi(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const auto& lines = Polylines(static_cast<int>(state.range(1)));
  // Walks, bitmap and pen are all made before the timing loop, so only the drawing is measured.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  LOGBRUSH lb{BS_SOLID, RGB(255, 255, 255), 0};
  // Width 1 takes the plain pen; other widths need the extended one, which lets caps and joins be
  // chosen. They must match the cairo settings below, or the two would fill different shapes.
  HPEN pen = width == 1 ? CreatePen(PS_SOLID, 1, RGB(255, 255, 255))
                        : ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                                       static_cast<DWORD>(width), &lb, 0, nullptr);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  for (auto _ : state) {
    for (const auto& line : lines) Polyline(dc, line.data(), static_cast<int>(line.size()));
    benchmark::ClobberMemory();
  }
  // An invariant rate is multiplied by the iteration count and divided by the elapsed time, so the
  // value given here is the work of one pass.
  state.counters["segments/s"] = benchmark::Counter(static_cast<double>(kSegments),
                                                    benchmark::Counter::kIsIterationInvariantRate);
  // The old objects go back first because GDI does not delete a pen or bitmap properly while a DC
  // still has it selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBitmap);
  DeleteObject(pen);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

#ifdef VORERAR_HAVE_CAIRO
void BM_Cairo(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const auto& lines = Polylines(static_cast<int>(state.range(1)));
  // RGB24 also takes 32 bits per pixel, the top 8 unused, so both libraries write pixels of the
  // same size.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  for (auto _ : state) {
    for (const auto& line : lines) {
      // Through the pixel centres, as the GDI draws.
      cairo_move_to(cr, line[0].x + 0.5, line[0].y + 0.5);
      for (std::size_t i = 1; i < line.size(); ++i)
        cairo_line_to(cr, line[i].x + 0.5, line[i].y + 0.5);
      // Stroking also clears the path. Each polyline is therefore a stroke of its own, like one
      // Polyline call, instead of adding to one growing path.
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  state.counters["segments/s"] = benchmark::Counter(static_cast<double>(kSegments),
                                                    benchmark::Counter::kIsIterationInvariantRate);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
#endif

// A whole-frame SRCCOPY between two memory DCs, as a repaint copies the
// saved frame, against one memcpy of the same bytes.
void BM_GdiBitBltFrame(benchmark::State& state) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  // Two bitmaps, since one can be selected into only one DC at a time.
  HBITMAP ba = CreateBitmap(kWidth, kHeight, 1, 32, nullptr),
          bb = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
  HGDIOBJ oa = SelectObject(a, ba), ob = SelectObject(b, bb);
  for (auto _ : state) {
    BitBlt(a, 0, 0, kWidth, kHeight, b, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  SelectObject(a, oa);
  SelectObject(b, ob);
  DeleteObject(ba);
  DeleteObject(bb);
  DeleteDC(a);
  DeleteDC(b);
}

void BM_MemcpyFrame(benchmark::State& state) {
  // Both vectors are zero-filled here, so their 8,294,400 bytes are already written once before
  // timing starts.
  std::vector<std::uint32_t> from(static_cast<std::size_t>(kWidth) * kHeight), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_GdiBitBltFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

// The order in each pair is what the benchmarks read as range(0) and range(1). BM_Gdi and BM_Cairo
// both take this list, which gives them matching name suffixes for main to pair.
void Args(benchmark::internal::Benchmark* b) {
  for (int width : {1, 3})
    for (int perLine : {64, 1024}) b->Args({width, perLine});
  b->ArgNames({"width", "segments_per_polyline"})->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

BENCHMARK(BM_Gdi)->Apply(Args);
#ifdef VORERAR_HAVE_CAIRO
BENCHMARK(BM_Cairo)->Apply(Args);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& [name, gdi] : reporter.times) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (name.rfind("BM_Gdi/", 0) != 0) continue;
    // 7 is the length of "BM_Gdi/": a name starting "BM_Gdi/width:3/" becomes one starting
    // "BM_Cairo/width:3/".
    const std::string peer = "BM_Cairo/" + name.substr(7);
    auto it = reporter.times.find(peer);
    // A build without cairo or a command-line filter leaves no partner, and then no ratio is
    // printed.
    if (it != reporter.times.end() && gdi > 0)
      std::printf("cairo / GDI, %s: %.2f\n", name.substr(7).c_str(), it->second / gdi);
  }
  auto blit = reporter.times.find("BM_GdiBitBltFrame"),
       copy = reporter.times.find("BM_MemcpyFrame");
  if (blit != reporter.times.end() && copy != reporter.times.end() && copy->second > 0)
    std::printf("BitBlt frame / memcpy frame: %.2f\n", blit->second / copy->second);
  benchmark::Shutdown();
  return 0;
}
