// Scene files against the bytes they hold. A scene of 100,000 polylines,
// 100,000 triangles and 10,000 points is saved and opened; in the same run a
// file of the same size is written (with its data flushed to the disk, as a
// save must) and read back. Each container section is stored and loaded
// against copying its bytes. A tenth of the scene shows how the cost grows.
// A scene of more than one window (52,428,800 bytes) is saved and opened
// once and checked to come back whole.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "content/point.h"
#include "controller/controller.h"
#include "controller/scene.h"
#include "host/entries.h"
#include "persist/scenefile.h"
#include "ratio_reporter.h"
#include "store/line.h"
#include "store/mempool.h"
#include "store/mesh.h"

namespace {

using namespace vorerar;
namespace ops = vorerar::ops;
namespace fs = std::filesystem;

// The folder is made on the first call and its name kept for the rest of the run, so all paths
// built from it agree.
const std::string& Folder() {
  static const std::string folder = [] {
    // mkdtemp writes the unique suffix over the X's in place, so the template has to be a writable
    // array and not a string literal.
    char name[] = "/tmp/vorerar-bench-scene-XXXXXX";
    return std::string(mkdtemp(name) != nullptr ? name : "/tmp");
  }();
  return folder;
}

// A window-less controller holding `tenths` tenths of the scene: polylines
// of 8 vertices, meshes of 100 triangles (grids of 50 quadrilaterals), and
// points of one shape.
zimShowController& Build(int tenths, int polylineVertices, bool meshesAndPoints = true) {
  // Starts from a cleared state, so a caller must be done with any controller it got earlier. With
  // `tenths` = 10 the loops below give 100,000 polylines, 1,000 meshes of 100 triangles and 10,000
  // points.
  ops::zimShowClear();
  auto* c = static_cast<zimShowController*>(ops::zimShowAppendController(nullptr));
  USHORT rgb[3] = {200, 40, 40};
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, rgb, 0);
  float dashes[] = {4, -2};
  ops::zimShowCreatePen(dashes, 2, 1.0f, 100, rgb, 0);
  ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, rgb, 0);
  // Room for the vertices (and half as many polylines) first, as a host
  // does before a large load.
  const UINT vertices = static_cast<UINT>(10000 * tenths * polylineVertices);
  // The count must follow the loop below: 10 tenths of 8 vertices ask for 800,000, and the 50
  // tenths of 10 vertices in BM_SceneAcrossWindows for 5,000,000.
  ops::zimShowAllocBuffer(0, 0, 0, 0, 0, 0, vertices, 0);
  std::vector<double> xyz;
  for (int i = 0; i < 10000 * tenths; ++i) {
    xyz.clear();
    for (int j = 0; j < polylineVertices; ++j) {
      // A zigzag whose y alternates between 0 and 5, moved a little for each polyline so that no
      // two hold the same coordinates. For i = 100 and j = 1 the vertex is (4, 5, 0.1).
      xyz.insert(xyz.end(), {i * 0.01 + j * 3.0, (j % 2) * 5.0, i * 0.001});
    }
    ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(i, xyz.data(), polylineVertices, 0));
  }
  // Without meshes and points the scene holds polylines only, and the triangulation below is not
  // run either.
  if (!meshesAndPoints) return *c;
  float hi[4] = {1, 1, 0, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
  ops::zimShowCreateMaterial(0, rgb, hi, hi, hi, hi, 0.0f, 0);
  ops::zimShowAppendMaterial(ops::zimShowCreateMaterial(0, rgb, grey, grey, grey, grey, 0.0f, 0));
  std::vector<double> grid;
  // 6 rows of 11 vertices, 66 in all, stored row by row. The same grid is appended to every mesh.
  for (int y = 0; y <= 5; ++y) {
    for (int x = 0; x <= 10; ++x) grid.insert(grid.end(), {double(x), double(y), 0.0});
  }
  for (int m = 0; m < 100 * tenths; ++m) {
    ULONG mesh = ops::zimShowCreateMesh(m);
    ops::zimShowAppendVertexs(grid.data(), 66);
    for (ULONG y = 0; y < 5; ++y) {
      for (ULONG x = 0; x < 10; ++x) {
        // A row is 11 vertices long, so the corner above index k is k + 11. For y = 1 and x = 2
        // the corners are 13, 14, 25 and 24, in order around the cell. The indexes start again at
        // 0 for each mesh, though its vertices are appended anew.
        ULONG quad[] = {y * 11 + x, y * 11 + x + 1, (y + 1) * 11 + x + 1, (y + 1) * 11 + x};
        ops::zimShowAppendPolygon(quad, nullptr, 4, 0);
      }
    }
    ops::zimShowAppendMesh(mesh);
  }
  // One call after the loop, when all polygons are in, and before the scene is handed back to be
  // saved; the benchmarks that open the file therefore do no triangulation of their own.
  ops::zimShowTrianglize();
  ops::zimShowCreatePointShape(rgb, 0, 300, 0);
  for (int i = 0; i < 1000 * tenths; ++i) {
    double p[3] = {i * 0.1, 1, 2};
    ops::zimShowAppendPoint(ops::zimShowCreatePoint(p, i), 1);
  }
  return *c;
}

// The scene of `tenths`, built once and kept in a file from which each
// benchmark opens it.
zimShowController& Scene(int tenths) {
  const std::string path = Folder() + "/scene-" + std::to_string(tenths) + ".kx";
  // The library runs a benchmark function several times while it looks for an iteration count, and
  // many benchmarks share a size, so only the first use of a size pays for Build. The file name
  // carries `tenths` alone: a scene with another number of vertices per polyline would need
  // another name.
  if (!fs::exists(path)) SaveScene(Build(tenths, 8), path.c_str());
  // Clears what Build left, so that the caller gets the scene as opened from the file whether or
  // not it was built just now.
  ops::zimShowClear();
  auto* c = static_cast<zimShowController*>(ops::zimShowAppendController(nullptr));
  OpenScene(*c, path.c_str());
  return *c;
}

// The overload with an error code does not throw; on failure it returns the largest value of the
// type instead of a size.
std::uint64_t FileSize(const std::string& path) {
  std::error_code e;
  return fs::file_size(path, e);
}

// The peers: a file of `size` bytes written as a careful program writes
// one (into a new file, flushed to the disk, renamed over the old, the
// folder flushed so that the rename is on the disk too, as a save does),
// and read.
void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  // The new file lies beside the old one, hence on the same file system, which rename needs in
  // order to replace the old file in one step.
  const std::string fresh = path + ".new";
  int fd = ::open(fresh.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return;
  std::size_t done = 0;
  // write may take fewer bytes than it was given, so each pass goes on from where the last one
  // stopped.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  // The rename comes after the flush: the other way round, a crash could leave the final name on a
  // file whose data never reached the disk.
  std::rename(fresh.c_str(), path.c_str());
  // A folder can be flushed only through a descriptor of its own, for which read access is enough.
  // Folder() is flushed whatever `path` is, so `path` must lie directly in it.
  const int folder = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

// Reads as many bytes as `into` already holds, so the caller sets its size first. The vector is
// never resized here, which keeps allocation out of the time unless the caller puts it there.
void ReadBytes(const std::string& path, std::vector<char>& into) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < into.size()) {
    ssize_t n = ::read(fd, into.data() + done, into.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void BM_SaveScene(benchmark::State& state) {
  zimShowController& c = Scene(static_cast<int>(state.range(0)));
  const std::string path = Folder() + "/save.kx";
  // Every pass saves to the same path, so from the second one on an existing file is replaced, as
  // in WriteBytes.
  for (auto _ : state) SaveScene(c, path.c_str());
  // The size is asked for after the loop, since the first save of the run creates the file.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize(path)));
  state.counters["MB"] = static_cast<double>(FileSize(path)) / 1e6;
  ops::zimShowClear();
}
// The arguments are tenths: 10,000, 100,000 and 1,000,000 polylines. They become part of the
// benchmark's name, such as BM_SaveScene/10, which main looks up, so a change here needs one
// there.
BENCHMARK(BM_SaveScene)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_WriteFileOfTheSameSize(benchmark::State& state) {
  {
    // The scene is saved only to learn how large its file is, and is cleared before the timed loop
    // begins.
    zimShowController& c = Scene(static_cast<int>(state.range(0)));
    SaveScene(c, (Folder() + "/peer.kx").c_str());
    ops::zimShowClear();
  }
  std::vector<char> bytes(FileSize(Folder() + "/peer.kx"), 1);
  const std::string path = Folder() + "/peer.bin";
  for (auto _ : state) WriteBytes(path, bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_WriteFileOfTheSameSize)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_OpenScene(benchmark::State& state) {
  const std::string path = Folder() + "/open.kx";
  SaveScene(Scene(static_cast<int>(state.range(0))), path.c_str());
  ops::zimShowClear();
  auto* c = static_cast<zimShowController*>(ops::zimShowAppendController(nullptr));
  // All passes open into one controller, so each but the first also has to replace what the one
  // before it loaded.
  for (auto _ : state) OpenScene(*c, path.c_str());
  auto* lines = dynamic_cast<zimShowLineBufferContainer*>(c->Container(kLineContainer));
  // The count must be exact, 100,000 for argument 10. Since the loop opens the file many times,
  // this also shows that an open replaces the old polylines and does not add to them.
  if (lines == nullptr || lines->polylines.count != 10000u * state.range(0)) {
    state.SkipWithError("the scene did not come back");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize(path)));
  ops::zimShowClear();
}
BENCHMARK(BM_OpenScene)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ReadFileOfTheSameSize(benchmark::State& state) {
  const std::string path = Folder() + "/peer.kx";
  {
    zimShowController& c = Scene(static_cast<int>(state.range(0)));
    SaveScene(c, path.c_str());
    ops::zimShowClear();
  }
  // Allocated and filled once before the loop, so its pages are already in place when the timing
  // starts. BM_ReadFileIntoNewMemory differs in just this.
  std::vector<char> bytes(FileSize(path));
  for (auto _ : state) {
    ReadBytes(path, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadFileOfTheSameSize)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The same read into memory allocated for it each time, as an open gets
// the memory of the data it loads (the pool of the cleared data went back
// to the system): the cost of fresh pages is in both.
void BM_ReadFileIntoNewMemory(benchmark::State& state) {
  const std::string path = Folder() + "/peer.kx";
  {
    zimShowController& c = Scene(static_cast<int>(state.range(0)));
    SaveScene(c, path.c_str());
    ops::zimShowClear();
  }
  const std::uint64_t size = FileSize(path);
  for (auto _ : state) {
    // The vector is made, zeroed and freed within the timed pass, so the time holds the zeroing as
    // well as the page faults.
    std::vector<char> bytes(size);
    ReadBytes(path, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_ReadFileIntoNewMemory)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The fixed cost of an open: a scene of one polyline (the file is mostly its
// thumbnail) against reading the file's bytes.
const std::string& SmallScene() {
  // Made once, on the first call, which clears the current state and appends a controller of its
  // own.
  static const std::string path = [] {
    const std::string p = Folder() + "/small.kx";
    ops::zimShowClear();
    auto* c = static_cast<zimShowController*>(ops::zimShowAppendController(nullptr));
    USHORT rgb[3] = {200, 40, 40};
    ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, rgb, 0);
    double xyz[] = {0, 0, 0, 10, 10, 0};
    ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(1, xyz, 2, 0));
    SaveScene(*c, p.c_str());
    ops::zimShowClear();
    return p;
  }();
  return path;
}

void BM_OpenSmallScene(benchmark::State& state) {
  // The path is fetched before the controller is appended, because the first call to SmallScene
  // runs zimShowClear.
  const std::string& path = SmallScene();
  auto* c = static_cast<zimShowController*>(ops::zimShowAppendController(nullptr));
  for (auto _ : state) OpenScene(*c, path.c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(FileSize(path)));
  ops::zimShowClear();
}
BENCHMARK(BM_OpenSmallScene)->Unit(benchmark::kMicrosecond);

void BM_ReadSmallScene(benchmark::State& state) {
  const std::string& path = SmallScene();
  std::vector<char> bytes(FileSize(path));
  for (auto _ : state) {
    ReadBytes(path, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadSmallScene)->Unit(benchmark::kMicrosecond);

// Sections in memory against copying their bytes.
std::vector<unsigned char> Stored(zimShowBufferContainer& x) {
  // Serialize runs twice over the same data: first into a counter that only adds up the length,
  // then into a buffer of exactly that length. The container must not change in between.
  zimShowSerializeFileSize count;
  x.Serialize(&count);
  std::vector<unsigned char> bytes(count.CountedLength());
  zimShowSerializeFilter f(0, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr);
  x.Serialize(&f);
  return bytes;
}

void StoreSection(benchmark::State& state, int index) {
  zimShowController& c = Scene(10);
  zimShowBufferContainer& x = *c.Container(index);
  // This first store gives the loop a buffer of the right size, so no allocation is timed.
  std::vector<unsigned char> bytes = Stored(x);
  for (auto _ : state) {
    // The counting pass is timed together with the writing one, as the length has to be known
    // before a section can be written.
    zimShowSerializeFileSize count;
    x.Serialize(&count);
    zimShowSerializeFilter f(0, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr);
    x.Serialize(&f);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  ops::zimShowClear();
}

// C must be the type of the container at `index`, since it reads back the bytes that container
// wrote. LoadLines, LoadMeshes and LoadPoints keep the pairs together.
template <typename C>
void LoadSection(benchmark::State& state, int index) {
  zimShowController& c = Scene(10);
  std::vector<unsigned char> bytes = Stored(*c.Container(index));
  // Stands outside any controller and is loaded again on each pass, over what the last pass left
  // in it.
  C target;
  for (auto _ : state) {
    zimShowSerializeFilter f(
        zimShowSerializeFilter::MemoryImage{bytes.data(), static_cast<DWORD>(bytes.size())},
        SerializeWindowSize(), 5);
    target.Serialize(&f);
    benchmark::DoNotOptimize(&target);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  // The destructor of `target` runs only after zimShowClear, so its data is dropped here first.
  target.ClearBufofData();
  ops::zimShowClear();
}

void CopySection(benchmark::State& state, int index) {
  zimShowController& c = Scene(10);
  std::vector<unsigned char> bytes = Stored(*c.Container(index));
  // Zeroed on creation, so the pages of both buffers are in use before the first timed copy.
  std::vector<unsigned char> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  ops::zimShowClear();
}

// As plain functions these are registered under their bare names, while the captured ones below
// are named like StoreSection/lines. The table in main relies on both forms.
void LoadLines(benchmark::State& s) { LoadSection<zimShowLineBufferContainer>(s, kLineContainer); }
void LoadMeshes(benchmark::State& s) { LoadSection<zimShowMeshBufferContainer>(s, kMeshContainer); }
void LoadPoints(benchmark::State& s) { LoadSection<zimShowPointBufContainer>(s, kPointContainer); }

BENCHMARK_CAPTURE(StoreSection, lines, kLineContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CopySection, lines, kLineContainer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StoreSection, meshes, kMeshContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CopySection, meshes, kMeshContainer)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StoreSection, points, kPointContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPoints)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CopySection, points, kPointContainer)->Unit(benchmark::kMillisecond);

// More than one window: 500,000 polylines of 10 vertices (about 76 MB).
void BM_SceneAcrossWindows(benchmark::State& state) {
  // Calls Build directly, not Scene, because the file kept by Scene has 8 vertices per polyline
  // and holds meshes and points too.
  zimShowController& c = Build(50, 10, false);
  const std::string path = Folder() + "/big.kx", again = Folder() + "/big-again.kx";
  for (auto _ : state) {
    SaveScene(c, path.c_str());
    auto* loaded = static_cast<zimShowController*>(ops::zimShowAppendController(nullptr));
    OpenScene(*loaded, path.c_str());
    // The second save serves only the comparison below, so it is kept out of the time; what is
    // timed is one save and one open.
    state.PauseTiming();
    SaveScene(*loaded, again.c_str());
    ops::zimShowDeleteController(nullptr);
    state.ResumeTiming();
  }
  const std::uint64_t size = FileSize(path);
  // A file that fits in one window would not test the crossing, so it counts as a failure too.
  // Equal sizes are needed before the bytes can be compared.
  if (size <= SerializeWindowSize() || FileSize(again) != size) {
    state.SkipWithError("the scene did not come back whole");
  } else {
    std::vector<char> a(size), b(size);
    ReadBytes(path, a);
    ReadBytes(again, b);
    if (a != b) state.SkipWithError("the scene did not come back byte for byte");
  }
  state.counters["MB"] = static_cast<double>(size) / 1e6;
  // Rounded up, so a window filled in part counts as one: 76,000,000 bytes at 52,428,800 per
  // window give 2.
  state.counters["windows"] =
      static_cast<double>((size + SerializeWindowSize() - 1) / SerializeWindowSize());
  ops::zimShowClear();
}
// A single pass, because the scene is large and the check needs just one round trip.
BENCHMARK(BM_SceneAcrossWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const std::string& slow, const std::string& fast) {
    // A ratio of 0 prints nothing.
    if (double r = reporter.Ratio(slow, fast)) {
      std::printf("%s / %s = %.2f\n", slow.c_str(), fast.c_str(), r);
    }
  };
  for (const char* n : {"1", "10", "100"}) {
    ratio(std::string("BM_SaveScene/") + n, std::string("BM_WriteFileOfTheSameSize/") + n);
    ratio(std::string("BM_OpenScene/") + n, std::string("BM_ReadFileOfTheSameSize/") + n);
    ratio(std::string("BM_OpenScene/") + n, std::string("BM_ReadFileIntoNewMemory/") + n);
  }
  ratio("BM_OpenSmallScene", "BM_ReadSmallScene");
  // Each step holds ten times the data, so a ratio near 10 means that the cost grows in line with
  // the size, and a lower one that a fixed part still weighs in.
  ratio("BM_SaveScene/10", "BM_SaveScene/1");
  ratio("BM_SaveScene/100", "BM_SaveScene/10");
  ratio("BM_OpenScene/10", "BM_OpenScene/1");
  ratio("BM_OpenScene/100", "BM_OpenScene/10");
  // The first name is the suffix of the captured store and copy benchmarks, the second the full
  // name of the load benchmark; both are set against the same copy.
  const char* sections[][2] = {
      {"lines", "LoadLines"}, {"meshes", "LoadMeshes"}, {"points", "LoadPoints"}};
  for (const auto& s : sections) {
    ratio(std::string("StoreSection/") + s[0], std::string("CopySection/") + s[0]);
    ratio(s[1], std::string("CopySection/") + s[0]);
  }
  std::error_code e;
  fs::remove_all(Folder(), e);
  return 0;
}
