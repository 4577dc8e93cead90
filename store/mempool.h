// The per-window pooled allocator. Small blocks (up to 1024 bytes) come from
// per-size free lists refilled in batches of 2000 from large chunks; larger
// blocks go straight to the system heap. Destroying a window's pool drops all
// of its small blocks at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/windef.h"

namespace vorerar {

// The system heap behind the pools. Tests replace these to make it fail.
struct SystemHeap {
  void* (*allocate)(std::size_t bytes);
  void (*release)(void* block);
};
SystemHeap& GetSystemHeap();

constexpr unsigned kPoolClassCount = 128;  // classes of 8, 16, ..., 1024 bytes
constexpr unsigned kPoolMaxBlock = 1024;   // larger blocks bypass the pool
constexpr unsigned kPoolRefillBlocks = 2000;

struct zimShowMemPool {
  void* freeLists[kPoolClassCount + 1];  // index k = 1..128 holds blocks of 8·k bytes
  void** chunks;                         // every chunk obtained, in order
  std::size_t chunkCount;
  std::size_t chunkCapacity;
  unsigned char* chunkStart;  // first byte of the current chunk not handed out
  unsigned char* chunkEnd;
  std::uint32_t heapTotal;  // bytes obtained for chunks so far (saturating)
  HWND key;
};

// Pool registry: one pool per window handle (the null handle included).
void SelectPool(HWND key);
zimShowMemPool* CurrentPool();
void ReleasePool(HWND key);
void ReleaseAllPools();

// The selected pool; null until the first allocation after SelectPool.
extern zimShowMemPool* gSelectedPool;

// Out-of-line parts of PoolAlloc and PoolFree.
void* PoolAllocSlow(std::size_t bytes);
void PoolFreeSlow(void* block, std::size_t bytes);

// A block of at least `bytes` bytes, or null when no memory can be had.
inline void* PoolAlloc(std::size_t bytes) {
  zimShowMemPool* pool = gSelectedPool;
  if (bytes <= kPoolMaxBlock && bytes != 0 && pool != nullptr) {
    void*& head = pool->freeLists[(bytes + 7) / 8];
    if (void* block = head) {
      head = *static_cast<void**>(block);
      return block;
    }
  }
  return PoolAllocSlow(bytes);
}

// Gives a block back; `bytes` is the count it was allocated with.
inline void PoolFree(void* block, std::size_t bytes) {
  zimShowMemPool* pool = gSelectedPool;
  if (block != nullptr && bytes <= kPoolMaxBlock && bytes != 0 && pool != nullptr) {
    void*& head = pool->freeLists[(bytes + 7) / 8];
    *static_cast<void**>(block) = head;
    head = block;
    return;
  }
  PoolFreeSlow(block, bytes);
}

// While one is alive, large blocks (beyond kPoolMaxBlock) given back are
// kept and handed out again to requests they fit, so that work which clears
// a controller's data and fills it again (opening a file into it) reuses the
// memory it had instead of faulting in fresh pages from the system; what is
// left at the end goes back to the system heap. Scopes may nest.
class HeapRecycling {
 public:
  HeapRecycling();
  ~HeapRecycling();
  HeapRecycling(const HeapRecycling&) = delete;
  HeapRecycling& operator=(const HeapRecycling&) = delete;
  // Whether a scope is open: then a window's pool is kept through a clear,
  // its free blocks serving what comes next.
  static bool Active();
};

// For tests and statistics: the selected key, whether the registry knows a
// key, and the pool registered under a key (null when none was created).
HWND CurrentPoolKey();
bool PoolRegistered(HWND key);
zimShowMemPool* FindPool(HWND key);
// Number of blocks on free list k (1..128) of a pool.
std::size_t FreeListLength(const zimShowMemPool* pool, unsigned k);

}  // namespace vorerar
