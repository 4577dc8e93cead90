#include "store/mempool.h"

#include <gtest/gtest.h>

#include "tests/common/heap_fixture.h"

namespace vorerar {
namespace {

using testing::PoolTest;
using testing::TestHeap;

// The class is the size divided by 8, rounded up: 9 and 12 bytes both need 16 and so use class 2.
// Releasing the pools for each case makes 1999 the count of exactly one refill.
TEST_F(PoolTest, RequestSizesMapToTheirClasses) {
  struct Case {
    std::size_t bytes;
    unsigned expectedClass;
  } cases[] = {{1, 1}, {8, 1}, {9, 2}, {12, 2}, {24, 3}, {1023, 128}, {1024, 128}};
  for (const Case& c : cases) {
    ReleaseAllPools();
    SelectPool(Window(1));
    ASSERT_NE(PoolAlloc(c.bytes), nullptr);
    const zimShowMemPool* pool = FindPool(Window(1));
    ASSERT_NE(pool, nullptr);
    // The refill of the class keeps all but the returned block.
    EXPECT_EQ(FreeListLength(pool, c.expectedClass), 1999u) << c.bytes << " bytes";
  }
}

TEST_F(PoolTest, BlocksAbove1024BytesBypassThePool) {
  SelectPool(Window(1));
  void* big = PoolAlloc(1025);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(RequestsOf(1025), 1);
  EXPECT_EQ(FindPool(Window(1)), nullptr) << "no pool is made for a large block";
  PoolFree(big, 1025);  // back to the heap; leak checkers see it go
}

TEST_F(PoolTest, FirstSmallBlockTakesOneChunkAnd2000Blocks) {
  SelectPool(Window(1));
  ASSERT_NE(PoolAlloc(8), nullptr);
  const zimShowMemPool* pool = FindPool(Window(1));
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(RequestsOf(32000), 1);
  EXPECT_EQ(pool->heapTotal, 32000u);
  EXPECT_EQ(FreeListLength(pool, 1), 1999u);
  EXPECT_EQ(pool->chunkEnd - pool->chunkStart, 16000);

  std::size_t before = TestHeap::requests.size();
  // The free list gives 1999 blocks. The last request then refills it with 2000 blocks of 8 from
  // the 16000 bytes left in the chunk.
  for (int i = 0; i < 2000; ++i) ASSERT_NE(PoolAlloc(8), nullptr);
  EXPECT_EQ(TestHeap::requests.size(), before) << "the next 2000 blocks need no new chunk";
}

// A chunk is twice 2000 blocks plus a sixteenth of what the pool obtained so far: 2 * 2000 * 1024
// = 4096000 at first, and 32000 / 16 = 2000 more for the second pool.
TEST_F(PoolTest, ChunksGrowWithWhatWasObtained) {
  SelectPool(Window(1));
  ASSERT_NE(PoolAlloc(1024), nullptr);
  EXPECT_EQ(RequestsOf(4096000), 1);

  ReleaseAllPools();
  TestHeap::requests.clear();
  SelectPool(Window(2));
  ASSERT_NE(PoolAlloc(8), nullptr);  // 32000 bytes obtained
  // Use up the 16000 bytes left so that the next class needs a chunk.
  zimShowMemPool* pool = FindPool(Window(2));
  pool->chunkStart = pool->chunkEnd;
  ASSERT_NE(PoolAlloc(1024), nullptr);
  EXPECT_EQ(RequestsOf(4096000 + 2000), 1);
}

TEST_F(PoolTest, LastFreedBlockIsReusedFirst) {
  SelectPool(Window(1));
  void* a = PoolAlloc(24);
  void* b = PoolAlloc(24);
  PoolFree(a, 24);
  PoolFree(b, 24);
  // 17 bytes round up to 24, so both sizes use the same list, which hands out b, freed last,
  // before a.
  for (std::size_t bytes : {17u, 24u}) {
    void* again = PoolAlloc(bytes);
    EXPECT_EQ(again, bytes == 17 ? b : a);
  }
}

TEST_F(PoolTest, ChunkRestBecomesABlockOfItsOwnSize) {
  SelectPool(Window(1));
  ASSERT_NE(PoolAlloc(8), nullptr);  // 16000 bytes left in the chunk
  zimShowMemPool* pool = FindPool(Window(1));
  // 15 blocks of 1024 fit; 640 bytes remain, too few for another one.
  for (int i = 0; i < 15; ++i) ASSERT_NE(PoolAlloc(1024), nullptr);
  EXPECT_EQ(pool->chunkEnd - pool->chunkStart, 640);
  // The chunk must be replaced now, and its 640 bytes first go to the list of class 80 so that
  // they are not lost.
  ASSERT_NE(PoolAlloc(1024), nullptr);
  EXPECT_EQ(FreeListLength(pool, 640 / 8), 1u);
}

TEST_F(PoolTest, SelectingWithoutAllocatingCreatesNoPool) {
  SelectPool(Window(7));
  EXPECT_TRUE(PoolRegistered(Window(7)));
  ReleasePool(Window(7));
  EXPECT_FALSE(PoolRegistered(Window(7)));
  EXPECT_TRUE(TestHeap::requests.empty());
}

TEST_F(PoolTest, ReleaseAndReselectStartsAFreshPool) {
  SelectPool(Window(1));
  for (int i = 0; i < 5000; ++i) ASSERT_NE(PoolAlloc(16), nullptr);
  ReleasePool(Window(1));
  // Releasing the selected pool also ends the selection, so SelectPool has to be called again
  // before the next allocation.
  EXPECT_EQ(CurrentPoolKey(), nullptr);
  SelectPool(Window(1));
  ASSERT_NE(PoolAlloc(16), nullptr);
  const zimShowMemPool* pool = FindPool(Window(1));
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->heapTotal, 2u * 16 * 2000) << "a new pool starts from nothing";
  EXPECT_EQ(pool->chunkCount, 1u);
}

TEST_F(PoolTest, EachWindowAllocatesFromItsOwnPool) {
  SelectPool(Window(1));
  void* a = PoolAlloc(32);
  SelectPool(Window(2));
  void* b = PoolAlloc(32);
  // A freed block goes to the selected pool, so window 1 must be selected again before a is freed.
  SelectPool(Window(1));
  PoolFree(a, 32);
  ReleasePool(Window(2));  // window 1's blocks stay usable
  EXPECT_EQ(PoolAlloc(32), a);
  (void)b;
}

TEST_F(PoolTest, OutOfHeapCarvesFromALargerFreeBlock) {
  SelectPool(Window(1));
  ASSERT_NE(PoolAlloc(1024), nullptr);
  zimShowMemPool* pool = FindPool(Window(1));
  pool->chunkStart = pool->chunkEnd;  // nothing left in the chunk
  // From here each heap request is refused, which leaves the larger free lists as the one source.
  TestHeap::failAbove = 0;            // and nothing more from the heap

  void* block = PoolAlloc(16);
  ASSERT_NE(block, nullptr);
  // One 1024-byte block became the chunk: 64 blocks of 16, one handed out.
  EXPECT_EQ(FreeListLength(pool, 128), 1998u);
  EXPECT_EQ(FreeListLength(pool, 2), 63u);
}

TEST_F(PoolTest, AllocationFailsCleanlyWhenNothingIsLeft) {
  SelectPool(Window(1));
  TestHeap::failAbove = 0;
  EXPECT_EQ(PoolAlloc(8), nullptr);
  EXPECT_EQ(PoolAlloc(4096), nullptr);
  TestHeap::failAbove = static_cast<std::size_t>(-1);
  EXPECT_NE(PoolAlloc(8), nullptr) << "the pool works again once memory is back";
}

TEST_F(PoolTest, FreeingWithNoPoolSelectedIsIgnored) {
  SelectPool(Window(1));
  void* a = PoolAlloc(8);
  ReleasePool(Window(1));
  // The release gave the block's memory back, so linking it into a free list would write to memory
  // the pool no longer owns.
  PoolFree(a, 8);  // its pool is gone; nothing may be written
  PoolFree(nullptr, 8);
  EXPECT_EQ(FindPool(nullptr), nullptr);
}

// Inside a recycling scope a large block given back is handed out again to
// a request it fits (not to one it would waste), without asking the heap;
// what is left goes back to the heap when the scope ends.
TEST_F(PoolTest, RecyclingScopeReusesLargeBlocksAndReleasesTheRest) {
  SelectPool(Window(1));
  void* big = PoolAlloc(1 << 20);
  void* other = PoolAlloc(5000);
  ASSERT_NE(big, nullptr);
  {
    HeapRecycling recycle;
    PoolFree(big, 1 << 20);
    PoolFree(other, 5000);
    const std::size_t asked = TestHeap::requests.size();
    EXPECT_EQ(PoolAlloc((1 << 20) - 100), big) << "a block it fits";
    EXPECT_EQ(TestHeap::requests.size(), asked);
    void* small = PoolAlloc(2000);
    EXPECT_NE(small, other) << "5000 bytes for 2000 would waste more than half";
    EXPECT_EQ(TestHeap::requests.size(), asked + 1);
    PoolFree(small, 2000);
    PoolFree(big, (1 << 20) - 100);
  }
  // The scope gave everything back: a new request goes to the heap.
  const std::size_t asked = TestHeap::requests.size();
  void* again = PoolAlloc(1 << 20);
  EXPECT_EQ(TestHeap::requests.size(), asked + 1);
  PoolFree(again, 1 << 20);
}

}  // namespace
}  // namespace vorerar
