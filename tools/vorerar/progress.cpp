/*
 * Keeps one status line on standard error, with shown_ recording whether a line is up, so that
 * clearing twice or without a step writes nothing.
 */
#include "tools/vorerar/progress.h"

#include <unistd.h>

#include <cstdio>

namespace vorerar::cli {

namespace {
// Back to the start of the line and clear it.
constexpr const char* kEraseLine = "\r\033[K";
}  // namespace

bool StandardErrorIsATerminal() { return isatty(STDERR_FILENO) == 1; }

Progress::Progress(std::string command, bool onTerminal)
    : command_(std::move(command)), terminal_(onTerminal) {}

// Also runs while an exception unwinds, so Run's message starts on a clean line.
Progress::~Progress() { Clear(); }

void Progress::Clear() {
  if (!shown_) return;
  std::fputs(kEraseLine, stderr);
  std::fflush(stderr);
  shown_ = false;
}

void Progress::Step(const std::string& what) {
  if (!terminal_) return;
  std::fprintf(stderr, "%s%s: %s ...", kEraseLine, command_.c_str(), what.c_str());
  std::fflush(stderr);
  shown_ = true;
}

}  // namespace vorerar::cli
