// The worker threads of the device: a pool the calling thread takes part
// in, started once per process.
#include "platform/d3d9/threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::d3d9 {

namespace {

class Pool {
 public:
  static Pool& Get() {
    static Pool pool;
    return pool;
  }

  int Threads() const { return threads_; }

  void SetThreads(int n) {
    std::unique_lock<std::mutex> lock(runMutex_);
    Stop();
    threads_ = n > 0 ? std::min(n, 64) : DefaultThreads();
    Start();
  }

  // Runs task(i) for i in [0, tasks); the caller takes part. It waits for
  // the tasks to be done, not for every worker to have woken: on a busy
  // machine a worker may be scheduled long after the others have done all
  // the work, and the caller then does without it.
  void Run(int tasks, const std::function<void(int)>& task) {
    if (tasks <= 0) return;
    if (threads_ <= 1 || tasks == 1) {
      for (int i = 0; i < tasks; ++i) task(i);
      return;
    }
    // One run at a time: two devices may draw on two threads, and a change
    // of the thread count waits for the run.
    std::unique_lock<std::mutex> running(runMutex_);
    std::uint32_t run;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      run = static_cast<std::uint32_t>(++generation_);
      task_ = &task;
      taskCount_ = tasks;
      finished_.store(0);
      next_.store(Claim(run, 0));
    }
    // Only as many workers as there are tasks beside the caller's are woken.
    const int helpers = std::min(tasks - 1, static_cast<int>(workers_.size()));
    if (helpers == static_cast<int>(workers_.size())) {
      wake_.notify_all();
    } else {
      for (int i = 0; i < helpers; ++i) wake_.notify_one();
    }
    Work(task, run, tasks);
    SpinUntil([&] { return finished_.load() == tasks; });
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_.load() == tasks; });
    task_ = nullptr;
  }

  ~Pool() { Stop(); }

 private:
  Pool() {
    threads_ = DefaultThreads();
    Start();
  }

  // The processors this process may run on, not all the machine has: under
  // a smaller affinity mask (a container, taskset) more workers than
  // processors only take turns.
  static int DefaultThreads() {
    unsigned n = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
    if (n == 0) n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n == 0 ? 1u : n, 1u, 16u));
  }

  // The claim counter holds the run it belongs to in its high half and the
  // next task in its low half, so that a worker still holding an earlier
  // run's task never takes, or skips, a task of a later run.
  static std::uint64_t Claim(std::uint32_t run, std::uint32_t index) {
    return (std::uint64_t{run} << 32) | index;
  }

  void Work(const std::function<void(int)>& task, std::uint32_t run, int tasks) {
    int done = 0;
    std::uint64_t c = next_.load();
    for (;;) {
      if (static_cast<std::uint32_t>(c >> 32) != run) break;
      const auto i = static_cast<std::uint32_t>(c);
      if (i >= static_cast<std::uint32_t>(tasks)) break;
      if (!next_.compare_exchange_weak(c, c + 1)) continue;
      task(static_cast<int>(i));
      ++done;
      c = next_.load();
    }
    if (done == 0 || finished_.fetch_add(done) + done != tasks) return;
    // Through the mutex, so that the caller is either still to test the
    // count or already waiting when it is told.
    { std::unique_lock<std::mutex> lock(mutex_); }
    done_.notify_one();
  }

  // Waits up to a while for `ready` without sleeping. A frame runs its
  // stages one after the other, and a frame of a mouse-move loop follows
  // the last within a fraction of a millisecond; a thread put to sleep in
  // between takes far longer to wake (tens of microseconds, hundreds on a
  // busy or virtual machine) than a stage of a small scene takes to draw.
  template <typename Ready>
  static void SpinUntil(Ready&& ready) {
    constexpr auto kSpin = std::chrono::microseconds(500);
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 1; !ready(); ++i) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      if (i % 64 == 0) {
        if (std::chrono::steady_clock::now() >= until) return;
        // A thread with work may have this processor on a crowded machine.
        std::this_thread::yield();
      }
    }
  }

  // `seen` is the generation current when the thread started, so that a
  // thread started after earlier runs waits for the next one.
  void Loop(std::uint64_t seen) {
    for (;;) {
      const std::function<void(int)>* task = nullptr;
      int tasks = 0;
      SpinUntil([&] {
        return static_cast<std::uint32_t>(next_.load() >> 32) != static_cast<std::uint32_t>(seen);
      });
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return quit_ || (generation_ != seen && task_ != nullptr); });
        if (quit_) return;
        seen = generation_;
        task = task_;
        tasks = taskCount_;
      }
      // A task is only claimed while its run lasts: the run waits for it.
      Work(*task, static_cast<std::uint32_t>(seen), tasks);
    }
  }

  void Start() {
    quit_ = false;
    std::uint64_t current;
    {
      // Read before the threads start: a worker reading it for itself could come up after a Run
      // had begun, take that run as seen and leave pending_ above zero.
      std::unique_lock<std::mutex> lock(mutex_);
      current = generation_;
    }
    // The caller counts as one of threads_, so a count of 4 starts 3 workers.
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this, current] { Loop(current); });
  }

  void Stop() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
  }

  std::mutex runMutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  const std::function<void(int)>* task_ = nullptr;
  int taskCount_ = 0;
  std::atomic<std::uint64_t> next_{0};
  std::atomic<int> finished_{0};  // tasks of the current run done
  std::uint64_t generation_ = 0;
  bool quit_ = false;
  std::atomic<int> threads_{1};
};

}  // namespace

void SetThreadCount(int n) { Pool::Get().SetThreads(n); }
int ThreadCount() { return Pool::Get().Threads(); }

void ParallelFor(std::size_t n, std::size_t grain,
                 const std::function<void(std::size_t, std::size_t)>& fn) {
  if (n == 0) return;
  grain = std::max<std::size_t>(grain, 1);
  // Rounds up: n = 10 with grain 4 gives 3 pieces, [0, 4), [4, 8) and [8, 10).
  const std::size_t pieces = (n + grain - 1) / grain;
  if (pieces == 1 || Pool::Get().Threads() <= 1) {
    fn(0, n);
    return;
  }
  Pool::Get().Run(static_cast<int>(pieces), [&](int i) {
    const std::size_t b = static_cast<std::size_t>(i) * grain;
    fn(b, std::min(n, b + grain));
  });
}

}  // namespace platform::d3d9
