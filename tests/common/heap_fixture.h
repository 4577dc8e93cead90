// A system heap for tests: counts requests and fails them on demand.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "store/mempool.h"

namespace vorerar::testing {

struct TestHeap {
  static inline std::vector<std::size_t> requests;
  // Requests of more than this many bytes fail.
  static inline std::size_t failAbove = static_cast<std::size_t>(-1);
  // Requests of exactly this many bytes fail (0: none): one reservation
  // picked by its size.
  static inline std::size_t failExactly = 0;

  static void* Allocate(std::size_t bytes) {
    requests.push_back(bytes);
    return bytes > failAbove || bytes == failExactly ? nullptr : std::malloc(bytes);
  }
  static void Release(void* p) { std::free(p); }
};

// Every test starts with an empty pool registry and a counting heap.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseAllPools();
    saved_ = GetSystemHeap();
    GetSystemHeap() = SystemHeap{TestHeap::Allocate, TestHeap::Release};
    TestHeap::requests.clear();
    TestHeap::failAbove = static_cast<std::size_t>(-1);
    TestHeap::failExactly = 0;
  }
  void TearDown() override {
    TestHeap::failAbove = static_cast<std::size_t>(-1);
    TestHeap::failExactly = 0;
    ReleaseAllPools();
    GetSystemHeap() = saved_;
  }
  static HWND Window(std::uintptr_t n) { return reinterpret_cast<HWND>(n * 0x100); }
  // Requests of exactly `bytes` bytes made so far.
  static int RequestsOf(std::size_t bytes) {
    int n = 0;
    for (std::size_t r : TestHeap::requests) n += r == bytes ? 1 : 0;
    return n;
  }

 private:
  SystemHeap saved_{};
};

}  // namespace vorerar::testing
