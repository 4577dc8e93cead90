// The host's progress function during long work (opening and saving a scene
// file, triangulating): called as progress(done, total), both in the work's
// own unit (bytes of the file, polygons), only once the work has taken a
// while and then no more often than a few times a second, the last call with
// done == total. A short piece of work never calls it.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/win/windef.h"

namespace vorerar {

class ProgressReport {
 public:
  using Function = void (*)(LONG done, LONG total);
  // The least time between two calls, and before the first.
  static constexpr std::chrono::milliseconds kInterval{250};

  ProgressReport(Function f, std::uint64_t total)
      : f_(f), total_(total), last_(std::chrono::steady_clock::now()) {}
  ProgressReport(const ProgressReport&) = delete;
  ProgressReport& operator=(const ProgressReport&) = delete;
  // Ends with done == total when the function was called at all.
  ~ProgressReport() { Finish(); }

  bool active() const { return f_ != nullptr; }
  std::uint64_t total() const { return total_; }

  // `done` of the total so far; calls the function when the interval has
  // passed since the last call (or the start). Cheap enough to call every
  // few thousand items, not for every item.
  void At(std::uint64_t done) {
    if (f_ == nullptr) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kInterval) return;
    last_ = now;
    Call(done < total_ ? done : total_);
  }

  // The last call, when there was a first.
  void Finish() {
    if (f_ != nullptr && called_) Call(total_);
    f_ = nullptr;
  }

 private:
  // Both numbers halved together until the total fits a LONG, so that a
  // host sees the same fraction.
  void Call(std::uint64_t done) {
    std::uint64_t total = total_;
    while (total > 0x7FFFFFFFu) {
      total >>= 1;
      done >>= 1;
    }
    called_ = true;
    f_(static_cast<LONG>(done), static_cast<LONG>(total));
  }

  Function f_;
  std::uint64_t total_;
  std::chrono::steady_clock::time_point last_;
  bool called_ = false;
};

}  // namespace vorerar
