// The worker threads: every task of a run done once, and done before the
// run returns, however runs of different sizes follow each other (a worker
// woken for one run may still be looking for tasks when the next begins).
#include "platform/d3d9/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace platform::d3d9 {
namespace {

TEST(Threads, EveryTaskOnceBeforeTheRunReturns) {
  for (int threads : {2, 8}) {
    SetThreadCount(threads);
    for (int run = 0; run < 3000; ++run) {
      // Runs of one task, of fewer tasks than workers and of many.
      const std::size_t n = static_cast<std::size_t>(run * 7 % 41 + 1);
      auto hits = std::make_unique<std::atomic<int>[]>(n);
      for (std::size_t i = 0; i < n; ++i) hits[i] = 0;
      ParallelFor(n, 1, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) hits[i].fetch_add(1);
      });
      for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(hits[i].load(), 1) << "run " << run << " task " << i;
    }
  }
  SetThreadCount(0);
}

// Two devices drawing on two threads share the workers: their runs take
// turns, and each still has every task done once.
TEST(Threads, RunsFromTwoThreadsTakeTurns) {
  SetThreadCount(4);
  auto runs = [](int seed) {
    for (int run = 0; run < 500; ++run) {
      const std::size_t n = static_cast<std::size_t>((run + seed) * 5 % 23 + 2);
      std::vector<std::atomic<int>> hits(n);
      ParallelFor(n, 1, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) hits[i].fetch_add(1);
      });
      for (std::size_t i = 0; i < n; ++i)
        if (hits[i].load() != 1) return false;
    }
    return true;
  };
  bool other = false;
  std::thread t([&] { other = runs(1); });
  const bool mine = runs(2);
  t.join();
  EXPECT_TRUE(mine);
  EXPECT_TRUE(other);
  SetThreadCount(0);
}

TEST(Threads, PiecesCoverTheRangeByGrain) {
  SetThreadCount(4);
  struct Case {
    std::size_t n, grain;
  };
  for (const Case& c : {Case{1, 1}, Case{10, 3}, Case{1000, 64}, Case{64, 64}, Case{65, 64}}) {
    std::vector<int> covered(c.n, 0);
    std::atomic<int> pieces{0};
    ParallelFor(c.n, c.grain, [&](std::size_t b, std::size_t e) {
      EXPECT_LE(e - b, c.grain);
      for (std::size_t i = b; i < e; ++i) ++covered[i];
      pieces.fetch_add(1);
    });
    EXPECT_EQ(pieces.load(), static_cast<int>((c.n + c.grain - 1) / c.grain));
    for (std::size_t i = 0; i < c.n; ++i) EXPECT_EQ(covered[i], 1) << c.n << "/" << c.grain;
  }
  SetThreadCount(0);
}

}  // namespace
}  // namespace platform::d3d9
