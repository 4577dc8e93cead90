#include "store/mempool.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace vorerar {

namespace {

void* MallocAllocate(std::size_t bytes) { return std::malloc(bytes); }
void MallocRelease(void* block) { std::free(block); }

struct Registry {
  std::map<HWND, zimShowMemPool*> pools;
  HWND currentKey = nullptr;
};

Registry& Pools() {
  static Registry registry;
  return registry;
}

unsigned ClassOf(std::size_t bytes) {
  unsigned k = static_cast<unsigned>((bytes + 7) / 8);
  return k == 0 ? 1 : k;  // a zero-byte request still gets the smallest block
}

void Push(zimShowMemPool* pool, unsigned k, void* block) {
  *static_cast<void**>(block) = pool->freeLists[k];
  pool->freeLists[k] = block;
}

void* Pop(zimShowMemPool* pool, unsigned k) {
  void* block = pool->freeLists[k];
  if (block != nullptr) pool->freeLists[k] = *static_cast<void**>(block);
  return block;
}

void DestroyPool(zimShowMemPool* pool) {
  SystemHeap& heap = GetSystemHeap();
  for (std::size_t i = 0; i < pool->chunkCount; ++i) heap.release(pool->chunks[i]);
  heap.release(pool->chunks);
  heap.release(pool);
}

// Records a chunk in the pool's chunk list; false when the list cannot grow.
bool RecordChunk(zimShowMemPool* pool, void* chunk) {
  if (pool->chunkCount == pool->chunkCapacity) {
    SystemHeap& heap = GetSystemHeap();
    std::size_t capacity = pool->chunkCapacity == 0 ? 16 : pool->chunkCapacity * 2;
    void** list = static_cast<void**>(heap.allocate(capacity * sizeof(void*)));
    if (list == nullptr) return false;
    if (pool->chunkCount != 0) std::memcpy(list, pool->chunks, pool->chunkCount * sizeof(void*));
    heap.release(pool->chunks);
    pool->chunks = list;
    pool->chunkCapacity = capacity;
  }
  pool->chunks[pool->chunkCount++] = chunk;
  return true;
}

// A new chunk from the system heap, recorded in the pool; null on failure.
unsigned char* NewChunk(zimShowMemPool* pool, std::size_t bytes) {
  SystemHeap& heap = GetSystemHeap();
  void* chunk = heap.allocate(bytes);
  if (chunk == nullptr) return nullptr;
  if (!RecordChunk(pool, chunk)) {
    heap.release(chunk);
    return nullptr;
  }
  return static_cast<unsigned char*>(chunk);
}

// Hands out up to n blocks of s bytes in one piece from the current chunk,
// taking a new chunk when the current one cannot give even one block. n is
// updated to the number delivered. Null when no memory can be had.
void* AllocChunk(zimShowMemPool* pool, std::size_t s, unsigned& n) {
  for (;;) {
    std::size_t total = s * n;
    std::size_t left = static_cast<std::size_t>(pool->chunkEnd - pool->chunkStart);
    if (left >= total) {
      void* result = pool->chunkStart;
      pool->chunkStart += total;
      return result;
    }
    if (left >= s) {
      n = static_cast<unsigned>(left / s);
      void* result = pool->chunkStart;
      pool->chunkStart += s * n;
      return result;
    }
    std::size_t get = 2 * total + ((pool->heapTotal / 16 + 7) & ~std::size_t{7});
    if (left > 0) {
      // The rest of the chunk is too small for this class: keep it as a
      // block of its own size.
      Push(pool, static_cast<unsigned>(left / 8), pool->chunkStart);
      pool->chunkStart = pool->chunkEnd;
    }
    unsigned char* chunk = NewChunk(pool, get);
    if (chunk == nullptr) {
      // Out of system memory: carve from a free block of this size or larger.
      unsigned char* block = nullptr;
      std::size_t blockSize = 0;
      for (unsigned k = static_cast<unsigned>(s / 8); k <= kPoolClassCount && block == nullptr;
           ++k) {
        block = static_cast<unsigned char*>(Pop(pool, k));
        blockSize = 8 * static_cast<std::size_t>(k);
      }
      if (block != nullptr) {
        pool->chunkStart = block;
        pool->chunkEnd = block + blockSize;
        continue;
      }
      chunk = NewChunk(pool, get);
      if (chunk == nullptr) return nullptr;
    }
    std::uint64_t sum = std::uint64_t{pool->heapTotal} + get;
    pool->heapTotal = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
    pool->chunkStart = chunk;
    pool->chunkEnd = chunk + get;
  }
}

void* Refill(zimShowMemPool* pool, unsigned k) {
  std::size_t s = 8 * static_cast<std::size_t>(k);
  unsigned n = kPoolRefillBlocks;
  unsigned char* first = static_cast<unsigned char*>(AllocChunk(pool, s, n));
  if (first == nullptr || n == 1) return first;
  // Link blocks 1 .. n-1 in ascending address order.
  void* next = pool->freeLists[k];
  for (unsigned i = n - 1; i >= 1; --i) {
    void* block = first + s * i;
    *static_cast<void**>(block) = next;
    next = block;
  }
  pool->freeLists[k] = next;
  return first;
}

// The large blocks a recycling scope keeps.
struct Recycled {
  void* block;
  std::size_t bytes;
};
struct Recycler {
  int depth = 0;
  std::size_t count = 0;
  static constexpr std::size_t kMost = 64;
  Recycled blocks[kMost];
};
Recycler& Recycling() {
  static Recycler r;
  return r;
}

// A kept block for `bytes`: the smallest that holds them without wasting
// more than as much again; null when none fits.
void* TakeRecycled(std::size_t bytes) {
  Recycler& r = Recycling();
  std::size_t best = r.count;
  for (std::size_t i = 0; i < r.count; ++i) {
    const std::size_t size = r.blocks[i].bytes;
    if (size >= bytes && size / 2 <= bytes && (best == r.count || size < r.blocks[best].bytes)) {
      best = i;
    }
  }
  if (best == r.count) return nullptr;
  void* block = r.blocks[best].block;
  r.blocks[best] = r.blocks[--r.count];
  return block;
}

}  // namespace

HeapRecycling::HeapRecycling() { ++Recycling().depth; }

bool HeapRecycling::Active() { return Recycling().depth != 0; }

HeapRecycling::~HeapRecycling() {
  Recycler& r = Recycling();
  if (--r.depth != 0) return;
  for (std::size_t i = 0; i < r.count; ++i) GetSystemHeap().release(r.blocks[i].block);
  r.count = 0;
}

zimShowMemPool* gSelectedPool = nullptr;

SystemHeap& GetSystemHeap() {
  static SystemHeap heap{MallocAllocate, MallocRelease};
  return heap;
}

void SelectPool(HWND key) {
  Registry& r = Pools();
  auto it = r.pools.find(key);
  // Registering may run out of memory; the selection changes only after.
  if (it == r.pools.end()) it = r.pools.emplace(key, nullptr).first;
  r.currentKey = key;
  gSelectedPool = it->second;
}

zimShowMemPool* CurrentPool() {
  Registry& r = Pools();
  if (gSelectedPool != nullptr) return gSelectedPool;
  // The pool object comes from the system heap, never from a pool.
  auto* pool = static_cast<zimShowMemPool*>(GetSystemHeap().allocate(sizeof(zimShowMemPool)));
  if (pool == nullptr) return nullptr;
  std::memset(static_cast<void*>(pool), 0, sizeof *pool);
  pool->key = r.currentKey;
  r.pools[r.currentKey] = pool;
  gSelectedPool = pool;
  return pool;
}

void ReleasePool(HWND key) {
  Registry& r = Pools();
  auto it = r.pools.find(key);
  if (it == r.pools.end()) return;
  zimShowMemPool* pool = it->second;
  r.pools.erase(it);
  if (pool != nullptr) {
    if (pool == gSelectedPool) {
      gSelectedPool = nullptr;
      r.currentKey = nullptr;
    }
    DestroyPool(pool);
  }
}

void ReleaseAllPools() {
  Registry& r = Pools();
  for (auto& entry : r.pools) {
    if (entry.second != nullptr) DestroyPool(entry.second);
  }
  r.pools.clear();
  gSelectedPool = nullptr;
  r.currentKey = nullptr;
}

void* PoolAllocSlow(std::size_t bytes) {
  if (bytes > kPoolMaxBlock) {
    if (Recycling().count != 0) {
      if (void* block = TakeRecycled(bytes)) return block;
    }
    return GetSystemHeap().allocate(bytes);
  }
  unsigned k = ClassOf(bytes);
  zimShowMemPool* pool = CurrentPool();
  if (pool == nullptr) return nullptr;
  void* block = Pop(pool, k);
  return block != nullptr ? block : Refill(pool, k);
}

void PoolFreeSlow(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes > kPoolMaxBlock) {
    Recycler& r = Recycling();
    if (r.depth != 0 && r.count < Recycler::kMost) {
      r.blocks[r.count++] = Recycled{block, bytes};
      return;
    }
    GetSystemHeap().release(block);
    return;
  }
  // A small block belongs to the selected pool; with none selected there is
  // no list it could go back to (its pool has already been released).
  zimShowMemPool* pool = gSelectedPool;
  if (pool != nullptr) Push(pool, ClassOf(bytes), block);
}

HWND CurrentPoolKey() { return Pools().currentKey; }

bool PoolRegistered(HWND key) { return Pools().pools.count(key) != 0; }

zimShowMemPool* FindPool(HWND key) {
  auto& pools = Pools().pools;
  auto it = pools.find(key);
  return it == pools.end() ? nullptr : it->second;
}

std::size_t FreeListLength(const zimShowMemPool* pool, unsigned k) {
  if (pool == nullptr || k == 0 || k > kPoolClassCount) return 0;
  std::size_t n = 0;
  for (void* p = pool->freeLists[k]; p != nullptr; p = *static_cast<void**>(p)) ++n;
  return n;
}

}  // namespace vorerar
