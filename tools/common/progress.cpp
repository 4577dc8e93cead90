/*
 * Keeps one status line on standard error up to date. Step() starts a step and its clock, and
 * Percent() rewrites the line with the share done. The shown_ flag records whether a line is on
 * screen, so that Clear() and the destructor erase only what was drawn. The verbosity is shared by
 * the whole process.
 */
#include "tools/common/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace tools {

namespace {

// Back to the start of the line and clear it.
constexpr const char* kEraseLine = "\r\033[K";

Verbosity gVerbosity = Verbosity::kNormal;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void SetVerbosity(Verbosity v) { gVerbosity = v; }
Verbosity CurrentVerbosity() { return gVerbosity; }

bool StandardErrorIsATerminal() { return isatty(STDERR_FILENO) == 1; }

Progress::Progress(std::string command, bool onTerminal)
    : command_(std::move(command)), terminal_(onTerminal) {}

Progress::~Progress() { Clear(); }

void Progress::Clear() {
  if (!shown_) return;
  std::fputs(kEraseLine, stderr);
  std::fflush(stderr);
  shown_ = false;
}

void Progress::Step(const std::string& what) {
  step_ = what;
  stepStart_ = NowMs();
  if (gVerbosity == Verbosity::kVerbose) {
    Clear();
    std::fprintf(stderr, "%s: %s\n", command_.c_str(), what.c_str());
    return;
  }
  if (!terminal_ || gVerbosity == Verbosity::kQuiet) return;
  std::fprintf(stderr, "%s%s: %s ...", kEraseLine, command_.c_str(), what.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void Progress::Percent(const std::string& what, std::uint64_t done, std::uint64_t total) {
  if (what != step_) {
    step_ = what;
    stepStart_ = NowMs();
  }
  if (!terminal_ || gVerbosity != Verbosity::kNormal) return;
  // The wait applies only while no line is shown; once Step() has drawn one, percentages replace
  // it at once.
  if (!shown_ && NowMs() - stepStart_ < 500) return;
  // Capped at 100 when done passes total; a total of 0 counts as finished, which also avoids
  // dividing by zero.
  const int percent = total > 0 ? static_cast<int>(100 * std::min(done, total) / total) : 100;
  std::fprintf(stderr, "%s%s: %s: %d%%", kEraseLine, command_.c_str(), what.c_str(), percent);
  std::fflush(stderr);
  shown_ = true;
}

std::function<void(std::uint64_t, std::uint64_t)> Progress::Reporter(const std::string& what) {
  Step(what);
  // The callback holds a pointer to this object, so it must not be called after the Progress is
  // gone.
  return [this, what](std::uint64_t done, std::uint64_t total) { Percent(what, done, total); };
}

}  // namespace tools
