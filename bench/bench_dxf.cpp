// Real drawings (tests/data/dxf): importing a map against parsing it alone
// with libdxflib, and how the import grows with the drawing; a refresh of
// the imported map on both screen renderers; a frame while orbiting the view
// against a refresh of the same scene, at 1920 x 1080.
#include <benchmark/benchmark.h>
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "bench/ratio_reporter.h"
#include "platform/win/winhost.h"
#include "tools/common/camera.h"
#include "tools/dxf/import.h"
#include "tools/dxf/reader.h"
#ifdef VORERAR_BENCH_SDL
#include <SDL.h>
#endif

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

std::string Sample(const char* name) {
  return std::string(VORERAR_SOURCE_DIR) + "/tests/data/dxf/" + name;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The map's entities k times over: the same file with a longer entity
// section.
std::string Repeated(const std::string& text, int k) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  auto trim = [](const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
  };
  size_t start = 1;
  while (start < lines.size() && !(trim(lines[start - 1]) == "2" && lines[start] == "ENTITIES")) {
    start += 2;
  }
  size_t end = start + 1;
  while (end + 1 < lines.size() && !(trim(lines[end]) == "0" && lines[end + 1] == "ENDSEC")) {
    end += 2;
  }
  if (end + 1 >= lines.size()) return text;
  std::string out;
  auto append = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) out += lines[i] + "\n";
  };
  append(0, start + 1);
  for (int i = 0; i < k; ++i) append(start + 1, end);
  append(end, lines.size());
  return out;
}

// A window with a controller at full-HD size.
struct Window {
  Window() {
    zimShowClear();
    hwnd = zimHostCreateWindow(kWidth, kHeight);
    zimShowAppendController(hwnd);
    zimShowOnSize(hwnd, kWidth, kHeight);
  }
  ~Window() {
    zimShowClear();
    zimHostDestroyWindow(hwnd);
  }
  void Empty() {
    zimShowClearBufofData();
    zimShowClearDirs();
  }
  HWND hwnd;
};

// Parsing alone: libdxflib calls back for every entity and nothing is kept.
void ParseOnly(benchmark::State& state, const char* name) {
  std::string path = Sample(name);
  DL_CreationAdapter nothing;
  for (auto _ : state) {
    DL_Dxf dxf;
    benchmark::DoNotOptimize(dxf.in(path, &nothing));
  }
}

// The importer: reading, flattening and drawing into the library.
void Import(benchmark::State& state, const char* name) {
  Window w;
  std::string path = Sample(name);
  for (auto _ : state) {
    w.Empty();
    dxf::ImportReport report;
    std::string error;
    if (!dxf::ImportFile(path, report, error)) state.SkipWithError(error.c_str());
  }
}

// The import of the map's entities 1 and 10 times over, per entity.
void ImportGrowth(benchmark::State& state) {
  Window w;
  std::string text = Repeated(ReadAll(Sample("usa.dxf")), static_cast<int>(state.range(0)));
  long entities = 0;
  for (auto _ : state) {
    w.Empty();
    dxf::Drawing d;
    std::string error;
    if (!dxf::ReadDxfText(text, d, error)) state.SkipWithError(error.c_str());
    entities = static_cast<long>(dxf::DrawInto(d).polylines);
  }
  state.SetItemsProcessed(state.iterations() * entities);
}

void Show(const char* name, USHORT render) {
  dxf::ImportReport report;
  std::string error;
  dxf::ImportFile(Sample(name), report, error);
  zimShowSetRender(render);
  zimShowSetState(1);
  zimShowPresent();
  view::ApplyCamera(view::Fit(report.extent, kWidth, kHeight), 0);
}

// A refresh of the whole scene (pick surface and saved frame) and the paint
// that shows it.
void Refresh(benchmark::State& state, const char* name, USHORT render) {
  Window w;
  Show(name, render);
  for (auto _ : state) {
    zimShowRefreshScreen();
    zimShowRendering(w.hwnd);
  }
}

// One frame of a drag that orbits the view: the camera turns, the scene is
// drawn without its saved frame.
void Orbit(benchmark::State& state, const char* name, USHORT render) {
  Window w;
  Show(name, render);
  view::Camera start = view::CurrentCamera();
  int step = 0;
  for (auto _ : state) {
    ++step;
    view::Camera c = view::Orbit(start, 0.002 * (step % 200), 0.001 * (step % 100));
    view::ApplyCamera(c, 1);
    zimShowRendering(w.hwnd);
  }
  view::ApplyCamera(start, 0);
}

#ifdef VORERAR_BENCH_SDL
// The viewer's whole orbit frame: the library's frame and its copy into an
// SDL surface of the window's format, as the viewer shows it.
void OrbitViewerFrame(benchmark::State& state, const char* name) {
  Window w;
  Show(name, 0);
  SDL_Surface* target =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
  view::Camera start = view::CurrentCamera();
  int step = 0;
  for (auto _ : state) {
    ++step;
    view::ApplyCamera(view::Orbit(start, 0.002 * (step % 200), 0.001 * (step % 100)), 1);
    zimShowRendering(w.hwnd);
    int width = 0, height = 0, pitch = 0;
    const std::uint32_t* px = zimHostWindowPixels(w.hwnd, &width, &height, &pitch);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(px), width, height, 32, pitch, SDL_PIXELFORMAT_RGB888);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
  }
  SDL_FreeSurface(target);
  view::ApplyCamera(start, 0);
}
BENCHMARK_CAPTURE(OrbitViewerFrame, world_d3d, "4_world.dxf")->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_CAPTURE(ParseOnly, usa, "usa.dxf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Import, usa, "usa.dxf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseOnly, world, "4_world.dxf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Import, world, "4_world.dxf")->Unit(benchmark::kMillisecond);
BENCHMARK(ImportGrowth)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Refresh, usa_gdi, "usa.dxf", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Refresh, usa_d3d, "usa.dxf", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Refresh, world_gdi, "4_world.dxf", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Refresh, world_d3d, "4_world.dxf", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Orbit, world_d3d, "4_world.dxf", 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Orbit, world_gdi, "4_world.dxf", 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* what, const char* slow, const char* fast, const char* goal) {
    double r = reporter.Ratio(slow, fast);
    if (r > 0) std::printf("%-58s %6.2fx  (goal %s)\n", what, r, goal);
  };
  std::printf("\n");
  ratio("import of usa.dxf / parsing alone with libdxflib", "Import/usa", "ParseOnly/usa",
        "at most 3x");
  ratio("import of 4_world.dxf / parsing alone with libdxflib", "Import/world", "ParseOnly/world",
        "at most 3x");
  ratio("import of 10x the map / import of the map", "ImportGrowth/10", "ImportGrowth/1",
        "about 10x");
  ratio("orbit frame of 4_world.dxf / its refresh, Direct3D", "Orbit/world_d3d",
        "Refresh/world_d3d", "at most 2x");
  ratio("viewer's orbit frame of 4_world.dxf (with its copy) / refresh, Direct3D",
        "OrbitViewerFrame/world_d3d", "Refresh/world_d3d", "at most 2x");
  ratio("orbit frame of 4_world.dxf / its refresh, GDI", "Orbit/world_gdi", "Refresh/world_gdi",
        "at most 2x");
  benchmark::Shutdown();
  return 0;
}
