#include "store/buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/common/heap_fixture.h"

namespace vorerar {
namespace {

using testing::PoolTest;
using testing::TestHeap;

class BufferTest : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    SelectPool(Window(1));
  }
};

// Puts a buffer at `count` elements with its threshold reached, so that the
// next EnsureRoom grows it.
template <typename T>
void FillTo(zimShowBuffer<T>& b, unsigned count) {
  b.Resize(count);
  b.count = count;
  b.growthThreshold = count;
}

TEST_F(BufferTest, GrowthFollowsThePolicy) {
  struct Case {
    unsigned count, n, capacity;
  } cases[] = {
      {0, 1, 2},          // empty buffer: 2·(0 + 1)
      {1, 1, 4},          // doubling while at most 1024
      {1024, 1, 2050},    // 2·1025
      {1025, 1, 1033},    // linear: +8 for fewer than 8
      {1025, 10, 1281},   // +256 for 8 to 127
      {1025, 200, 1425},  // +2·n from 128
  };
  for (const Case& c : cases) {
    zimShowBuffer<int> b;
    FillTo(b, c.count);
    ASSERT_TRUE(b.EnsureRoom(c.n));
    EXPECT_EQ(b.capacity, c.capacity) << c.count << " + " << c.n;
    EXPECT_EQ(b.growthThreshold, b.capacity);
  }
}

TEST_F(BufferTest, LargeArraysTakeTheLinearStepsInPlace) {
  // Past 1024 elements the capacity follows the linear steps, but the heap
  // block taken at the first of them has room for twice the old array, so
  // the steps that follow move nothing.
  zimShowBuffer<int> b;
  FillTo(b, 1025);
  b.data[1024] = 42;
  TestHeap::requests.clear();
  ASSERT_TRUE(b.EnsureRoom(1));
  EXPECT_EQ(b.capacity, 1033u);
  EXPECT_EQ(TestHeap::requests, std::vector<std::size_t>{2050 * sizeof(int)});
  int* array = b.data;
  int v = 7;
  while (b.count < 2047) b.Append(&v, 1);
  EXPECT_EQ(b.data, array);
  EXPECT_EQ(b.capacity, 2048u) << "1033, 1040, 1047, ...: count + 8 at each threshold";
  EXPECT_EQ(b.growthThreshold, b.capacity);
  EXPECT_EQ(b.data[1024], 42);
  EXPECT_EQ(TestHeap::requests.size(), 1u);
  b.Append(&v, 1);  // the block is full: the next one doubles it again
  EXPECT_NE(b.data, array);
  EXPECT_EQ(TestHeap::requests.back(), 4100 * sizeof(int));
}

TEST_F(BufferTest, InPlaceGrowthConstructsTheNewVertices) {
  zimShowBuffer<zimShowVertex3d> b;
  FillTo(b, 1100);
  ASSERT_TRUE(b.EnsureRoom(1));  // a block of 2200, capacity 1108
  zimShowVertex3d* array = b.data;
  // Dirty the room beyond the capacity, as a freed block would be.
  std::memset(static_cast<void*>(b.data + b.capacity), 0x7f, 8 * sizeof(zimShowVertex3d));
  b.count = b.capacity - 1;
  b.growthThreshold = b.capacity;
  ASSERT_TRUE(b.EnsureRoom(1));
  ASSERT_EQ(b.data, array);
  ASSERT_EQ(b.capacity, 1115u);
  for (unsigned i = 1108; i < 1115; ++i) {
    EXPECT_EQ(b.data[i].x, 0.0f) << i;
    EXPECT_EQ(b.data[i].z, 0.0f) << i;
  }
}

TEST_F(BufferTest, SingleAppendsGrowAtTheThreshold) {
  zimShowBuffer<int> b;
  int v = 7;
  b.Append(&v, 1);
  EXPECT_EQ(b.capacity, 2u);
  EXPECT_EQ(b.growthThreshold, 2u);
  b.Append(&v, 1);  // 1 + 1 >= 2 grows again
  EXPECT_EQ(b.capacity, 4u);
  EXPECT_EQ(b.count, 2u);
  EXPECT_EQ(b.data[1], 7);
}

TEST_F(BufferTest, ReserveKeepsTheArrayForExactlyThatMany) {
  zimShowBuffer<int> b;
  b.Reserve(1024);
  EXPECT_EQ(b.capacity, 1025u);
  EXPECT_EQ(b.growthThreshold, 1024u);
  int* array = b.data;
  for (int i = 0; i < 1023; ++i) b.Append(&i, 1);
  EXPECT_EQ(b.data, array) << "1023 appends fit";
  int last = 1023;
  b.Append(&last, 1);
  EXPECT_NE(b.capacity, 1025u) << "the 1024th append grows";
  EXPECT_EQ(b.data[0], 0);
  EXPECT_EQ(b.data[1023], 1023);
}

TEST_F(BufferTest, HostPointsAreStoredAsXZY) {
  zimShowCustomVertex3dBuffer b;
  const double p[] = {1, 2, 3};
  ASSERT_TRUE(b.EnsureRoom(1));
  b.AppendPoints(p, 1);
  ASSERT_EQ(b.count, 1u);
  EXPECT_EQ(b.data[0].x, 1.0f);
  EXPECT_EQ(b.data[0].y, 3.0f);
  EXPECT_EQ(b.data[0].z, 2.0f);
}

TEST_F(BufferTest, SegmentsRepeatInnerPoints) {
  zimShowCustomVertex3dBuffer b;
  const double abc[] = {1, 0, 0, 2, 0, 0, 3, 0, 0};
  ASSERT_TRUE(b.EnsureRoom(4));
  b.AppendSegments(abc, 3);
  ASSERT_EQ(b.count, 4u);
  const float expected[] = {1, 2, 2, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.data[i].x, expected[i]) << i;

  zimShowCustomVertex3dBuffer one;
  ASSERT_TRUE(one.EnsureRoom(1));
  one.AppendSegments(abc, 1);
  EXPECT_EQ(one.count, 1u);
}

TEST_F(BufferTest, DirectWritesNeverPassTheCapacity) {
  zimShowCustomVertex3dBuffer b;
  const double p[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  b.Resize(2);
  b.AppendPoints(p, 3);  // no EnsureRoom: only what fits is written
  EXPECT_EQ(b.count, 2u);
}

TEST_F(BufferTest, NewVerticesStartAtZero) {
  // Dirty the pool block first so that zeros come from construction.
  void* block = PoolAlloc(8 * sizeof(zimShowVertex3d));
  std::memset(block, 0x7f, 8 * sizeof(zimShowVertex3d));
  PoolFree(block, 8 * sizeof(zimShowVertex3d));
  zimShowBuffer<zimShowVertex3d> b;
  b.Resize(8);
  ASSERT_EQ(static_cast<void*>(b.data), block);
  for (unsigned i = 0; i < 8; ++i) {
    EXPECT_EQ(b.data[i].x, 0.0f);
    EXPECT_EQ(b.data[i].z, 0.0f);
  }
}

// A record that owns an inner array, as pens and polygons do.
struct Owner {
  static inline int destroyed = 0;
  int* inner = nullptr;
  Owner() {
    inner = static_cast<int*>(PoolAlloc(sizeof(int)));
    *inner = 5;
  }
  ~Owner() {
    ++destroyed;
    PoolFree(inner, sizeof(int));
  }
};

TEST_F(BufferTest, RelocationHandsInnerArraysOverAndShrinkingReleasesThem) {
  Owner::destroyed = 0;
  {
    zimShowBuffer<Owner> b;
    b.Resize(4);
    int* first = b.data[0].inner;
    b.Resize(64);  // growth moves the records without destroying them
    EXPECT_EQ(Owner::destroyed, 0);
    EXPECT_EQ(b.data[0].inner, first);
    EXPECT_EQ(*b.data[0].inner, 5);
    b.count = 10;
    b.Resize(6);  // the records beyond the new capacity go
    EXPECT_EQ(Owner::destroyed, 58);
    EXPECT_EQ(b.count, 6u) << "the count cannot claim elements that are gone";
  }
  EXPECT_EQ(Owner::destroyed, 64);
}

TEST_F(BufferTest, FailedGrowthRetriesWithTheExactNeed) {
  zimShowBuffer<int> b;
  FillTo(b, 600);              // 2400 bytes: heap-backed
  TestHeap::failAbove = 4000;  // the doubled array (4808 bytes) cannot be had
  ASSERT_TRUE(b.EnsureRoom(1));
  EXPECT_EQ(b.capacity, 601u);
  EXPECT_EQ(b.growthThreshold, 601u);
}

TEST_F(BufferTest, FailedGrowthLeavesTheBufferAsItWas) {
  zimShowBuffer<int> b;
  int values[300];
  for (int i = 0; i < 300; ++i) values[i] = i;
  b.Append(values, 300);
  unsigned capacity = b.capacity;
  int* array = b.data;
  TestHeap::failAbove = 0;
  ReleasePool(Window(1));  // no pool blocks to fall back on
  SelectPool(Window(1));
  EXPECT_FALSE(b.EnsureRoom(capacity));
  b.Append(values, 300);  // the room the array has is still used
  ASSERT_EQ(b.count, 600u);
  b.Append(values, 1);  // beyond it nothing is written
  EXPECT_EQ(b.count, 600u);
  EXPECT_EQ(b.data, array);
  EXPECT_EQ(b.capacity, capacity);
  EXPECT_EQ(b.data[299], 299);
  TestHeap::failAbove = static_cast<std::size_t>(-1);
}

TEST_F(BufferTest, CountsThatWouldOverflowAreRefused) {
  zimShowBuffer<int> b;
  int v = 1;
  b.Append(&v, 1);
  std::size_t before = TestHeap::requests.size();
  EXPECT_FALSE(b.EnsureRoom(0xFFFFFFFFu));
  EXPECT_EQ(TestHeap::requests.size(), before);
  EXPECT_EQ(b.count, 1u);
}

TEST_F(BufferTest, ResetBehavesLikeANewBuffer) {
  zimShowBuffer<int> b;
  int values[50] = {};
  b.Append(values, 50);
  b.lastStart = 40;
  b.Reset();
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.Elements(), nullptr);
  EXPECT_EQ(b.lastStart, 0u);
  b.Append(values, 1);
  EXPECT_EQ(b.capacity, 2u);
  EXPECT_EQ(b.count, 1u);
}

}  // namespace
}  // namespace vorerar
