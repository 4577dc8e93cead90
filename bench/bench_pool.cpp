// Pool allocation against glibc malloc/free, mimalloc and jemalloc, and
// typed-buffer growth against std::vector, on the growth pattern of the
// display buffers: many small arrays that double while they grow. Prints
// the ratios at the end.
//
// mimalloc and jemalloc (Debian libmimalloc2.0, libjemalloc2) are loaded at
// run time with local symbols, so that they do not replace glibc's malloc
// for the rest of the process; jemalloc needs room in the static TLS block
// for that, which glibc gives only from the start: the program restarts
// itself once with the tunable set. A missing allocator is left out.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ratio_reporter.h"
#include "store/buffer.h"
#include "store/mempool.h"

namespace {

using namespace vorerar;

HWND BenchWindow() { return reinterpret_cast<HWND>(0x1000); }

// The byte sizes a buffer of 12-byte vertices passes through while it grows
// from 1 to 1024 elements: 2, 4, 6, 14, 30, ... elements.
std::vector<std::size_t> GrowthSizes() {
  std::vector<std::size_t> sizes;
  for (unsigned count = 0, cap = 0; count < 80; ++count) {
    if (count + 1 >= cap) {
      cap = 2 * (count + 1);
      sizes.push_back(cap * 12);
    }
  }
  return sizes;
}

constexpr int kArrays = 4096;

// Grows kArrays small arrays through their sizes, freeing each old block, as
// the buffers do, then frees them all.
template <typename Alloc, typename Free>
void GrowArrays(Alloc alloc, Free release, const std::vector<std::size_t>& sizes,
                std::vector<void*>& blocks) {
  for (int a = 0; a < kArrays; ++a) blocks[a] = nullptr;
  std::size_t previous = 0;
  for (std::size_t bytes : sizes) {
    if (bytes > 1024) break;
    for (int a = 0; a < kArrays; ++a) {
      void* fresh = alloc(bytes);
      if (blocks[a] != nullptr) release(blocks[a], previous);
      blocks[a] = fresh;
    }
    previous = bytes;
  }
  for (int a = 0; a < kArrays; ++a) release(blocks[a], previous);
}

void BM_PoolSmallBlocks(benchmark::State& state) {
  std::vector<std::size_t> sizes = GrowthSizes();
  std::vector<void*> blocks(kArrays);
  SelectPool(BenchWindow());
  for (auto _ : state) {
    GrowArrays([](std::size_t n) { return PoolAlloc(n); },
               [](void* p, std::size_t n) { PoolFree(p, n); }, sizes, blocks);
    benchmark::DoNotOptimize(blocks.data());
  }
  ReleaseAllPools();
}
BENCHMARK(BM_PoolSmallBlocks);

// A general allocator, called through pointers as a loaded one must be.
struct Allocator {
  void* (*allocate)(std::size_t) = nullptr;
  void (*release)(void*) = nullptr;
};

Allocator Loaded(const char* library, const char* allocate, const char* release) {
  void* h = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    std::fprintf(stderr, "%s left out: %s\n", library, dlerror());
    return {};
  }
  Allocator a;
  a.allocate = reinterpret_cast<void* (*)(std::size_t)>(dlsym(h, allocate));
  a.release = reinterpret_cast<void (*)(void*)>(dlsym(h, release));
  if (a.allocate == nullptr || a.release == nullptr) return {};
  return a;
}

void AllocatorSmallBlocks(benchmark::State& state, const Allocator& a) {
  if (a.allocate == nullptr) {
    state.SkipWithError("not installed");
    return;
  }
  std::vector<std::size_t> sizes = GrowthSizes();
  std::vector<void*> blocks(kArrays);
  for (auto _ : state) {
    GrowArrays([&](std::size_t n) { return a.allocate(n); },
               [&](void* p, std::size_t) { a.release(p); }, sizes, blocks);
    benchmark::DoNotOptimize(blocks.data());
  }
}

Allocator gGlibc{&std::malloc, &std::free};
Allocator gMimalloc, gJemalloc;

void BM_MallocSmallBlocks(benchmark::State& state) { AllocatorSmallBlocks(state, gGlibc); }
void BM_MimallocSmallBlocks(benchmark::State& state) { AllocatorSmallBlocks(state, gMimalloc); }
void BM_JemallocSmallBlocks(benchmark::State& state) { AllocatorSmallBlocks(state, gJemalloc); }
BENCHMARK(BM_MallocSmallBlocks);
BENCHMARK(BM_MimallocSmallBlocks);
BENCHMARK(BM_JemallocSmallBlocks);

constexpr unsigned kVertices = 1000;
constexpr int kBuffers = 256;

void BM_BufferGrowth(benchmark::State& state) {
  SelectPool(BenchWindow());
  for (auto _ : state) {
    std::vector<zimShowCustomVertex3dBuffer> buffers(kBuffers);
    for (auto& b : buffers) {
      for (unsigned i = 0; i < kVertices; ++i) {
        zimShowVertex3d v{static_cast<float>(i), 0.0f, 1.0f};
        b.Append(&v, 1);
      }
    }
    benchmark::DoNotOptimize(buffers.data());
  }
  ReleaseAllPools();
}
BENCHMARK(BM_BufferGrowth);

void BM_VectorGrowth(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::vector<zimShowVertex3d>> buffers(kBuffers);
    for (auto& b : buffers) {
      for (unsigned i = 0; i < kVertices; ++i)
        b.push_back(zimShowVertex3d{static_cast<float>(i), 0.0f, 1.0f});
    }
    benchmark::DoNotOptimize(buffers.data());
  }
}
BENCHMARK(BM_VectorGrowth);

}  // namespace

int main(int argc, char** argv) {
  constexpr char kTunable[] = "glibc.rtld.optional_static_tls=16384";
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables == nullptr || std::strstr(tunables, "optional_static_tls") == nullptr) {
    std::string value = tunables != nullptr ? std::string(tunables) + ":" + kTunable : kTunable;
    setenv("GLIBC_TUNABLES", value.c_str(), 1);
    execv("/proc/self/exe", argv);  // goes on without jemalloc when this fails
  }
  gMimalloc = Loaded("libmimalloc.so.2", "mi_malloc", "mi_free");
  gJemalloc = Loaded("libjemalloc.so.2", "malloc", "free");
  // glibc keeps its heap between iterations, as the others do.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* slow, const char* fast) {
    if (double r = reporter.Ratio(slow, fast)) std::printf("%s / %s = %.2f\n", slow, fast, r);
  };
  ratio("BM_MallocSmallBlocks", "BM_PoolSmallBlocks");
  ratio("BM_MimallocSmallBlocks", "BM_PoolSmallBlocks");
  ratio("BM_JemallocSmallBlocks", "BM_PoolSmallBlocks");
  ratio("BM_VectorGrowth", "BM_BufferGrowth");
  benchmark::Shutdown();
  return 0;
}
