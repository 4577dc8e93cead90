// Opening a scene file the way the vorerar command does (the whole file
// read, loaded from memory and checked to end where its data ends) against
// a host's zimShowOpen of the same file (mapped) and against reading the
// file's bytes; at three sizes, each ten times the one before.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "ratio_reporter.h"
#include "tools/vorerar/scene.h"

namespace {

constexpr int kPoints = 8;
constexpr int kSide = 320;

// The run's own folder for its scene files, removed at the end.
std::filesystem::path& Folder() {
  // Empty until main sets it, which must happen before any benchmark asks for a scene file.
  static std::filesystem::path folder;
  return folder;
}

// A scene file of `polylines` polylines of kPoints vertices under two pens,
// saved once per size and run.
std::string SceneFile(int polylines) {
  // The size is in the name, so the three benchmarks, and the repeated calls the library makes to
  // settle its iteration count, share one file.
  const std::string path = (Folder() / ("scene-" + std::to_string(polylines) + ".kx")).string();
  if (std::filesystem::exists(path)) return path;
  HWND window = zimHostCreateWindow(kSide, kSide);
  zimShowAppendController(window);
  zimShowOnSize(window, kSide, kSide);
  USHORT red[3] = {220, 30, 30};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  std::vector<double> pts(3 * kPoints);
  for (int i = 0; i < polylines; ++i) {
    for (int j = 0; j < kPoints; ++j) {
      // Polylines start 0.1 apart, a thousand to a row, and zigzag by 5 in y at steps of 3 in x.
      // Vertex 1 of polyline 2345 lies at x = 34.5 + 3 = 37.5 and y = 0.2 + 5 = 5.2; i / 1000 is a
      // whole-number division.
      pts[3 * j] = (i % 1000) * 0.1 + 3.0 * j;
      pts[3 * j + 1] = (i / 1000) * 0.1 + (j % 2) * 5.0;
      pts[3 * j + 2] = 0;
    }
    zimShowAppendPolylines(zimShowCreatePolylines(i, pts.data(), kPoints, 0));
  }
  zimShowPresent();
  zimShowSave(path.c_str());
  // The scene is dropped once it is saved, so the benchmarks start without it.
  zimShowClear();
  zimHostDestroyWindow(window);
  return path;
}

// The file is made before the loop and is not timed. The scene is destroyed at the end of each
// iteration, so the time covers taking it down as well as opening it.
void BM_VorerarOpen(benchmark::State& state) {
  const std::string path = SceneFile(static_cast<int>(state.range(0)));
  tools::Progress quiet("bench", false);
  for (auto _ : state) {
    vorerar::cli::Scene scene(vorerar::cli::ReadInputOrFail(path), kSide, kSide, quiet);
    benchmark::DoNotOptimize(scene.fileLength());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

// Creating the window and its controller, and removing both, are timed along with the open.
void BM_HostOpen(benchmark::State& state) {
  const std::string path = SceneFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    HWND window = zimHostCreateWindow(kSide, kSide);
    zimShowAppendController(window);
    zimShowOnSize(window, kSide, kSide);
    zimShowOpen(path.c_str());
    zimShowClear();
    zimHostDestroyWindow(window);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

void BM_ReadFileBytes(benchmark::State& state) {
  const std::string path = SceneFile(static_cast<int>(state.range(0)));
  const std::size_t length = std::filesystem::file_size(path);
  for (auto _ : state) {
    // A new buffer in every iteration, so allocating and zeroing it count as part of reading a
    // file into memory.
    std::vector<unsigned char> bytes(length);
    const int fd = open(path.c_str(), O_RDONLY);
    std::size_t done = 0;
    // One read may return fewer bytes than asked for, so the loop goes on from where it stopped
    // until the length is reached; zero or an error ends it early.
    for (ssize_t n; done < length && (n = read(fd, bytes.data() + done, length - done)) > 0;) {
      done += static_cast<std::size_t>(n);
    }
    close(fd);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(length));
}

// Without an argument name the runs are called BM_VorerarOpen/2000 and so on, the names main puts
// together for its ratios.
BENCHMARK(BM_VorerarOpen)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostOpen)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileBytes)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string folder = (std::filesystem::temp_directory_path() / "vorerar-bench-XXXXXX").string();
  // mkdtemp overwrites the six X characters in the string itself, so folder holds the real path
  // afterwards.
  if (mkdtemp(folder.data()) == nullptr) return 1;
  Folder() = folder;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The files can go before the ratios are printed, because the reporter keeps the times in
  // memory.
  std::filesystem::remove_all(Folder());
  for (const char* size : {"2000", "20000", "200000"}) {
    const std::string open = std::string("BM_VorerarOpen/") + size;
    const std::string host = std::string("BM_HostOpen/") + size;
    const std::string read = std::string("BM_ReadFileBytes/") + size;
    std::printf("%s polylines: vorerar open / zimShowOpen = %.2f, vorerar open / read = %.2f\n",
                size, reporter.Ratio(open, host), reporter.Ratio(open, read));
  }
  for (const char* which : {"BM_VorerarOpen", "BM_HostOpen"}) {
    // Cost in step with the data would print 10.0x and 100.0x; smaller figures show a fixed share
    // that does not grow with the file.
    const std::string base = which;
    std::printf("%s growth: x10 data costs %.1fx, x100 data %.1fx\n", which,
                reporter.Ratio(base + "/20000", base + "/2000"),
                reporter.Ratio(base + "/200000", base + "/2000"));
  }
  return 0;
}
