// Progress of a tool while it works, on standard error: one line that each
// step overwrites and that is erased when the work ends. Shown only when
// standard error is a terminal, so scripts and pipes see nothing; -v makes
// every step a line of its own wherever standard error goes, -q silences it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tools {

enum class Verbosity { kQuiet, kNormal, kVerbose };
// For the whole process; kNormal until set.
void SetVerbosity(Verbosity v);
Verbosity CurrentVerbosity();

bool StandardErrorIsATerminal();

class Progress {
 public:
  // `command` leads the line, as in "vorerar render: drawing ..."; shown
  // when `onTerminal` (and not quiet).
  explicit Progress(std::string command, bool onTerminal = StandardErrorIsATerminal());
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Step(const std::string& what);
  // A step with its share done, as "reading plan.dxf: 42%"; shown once the
  // step has taken half a second, so that quick ones do not flicker.
  void Percent(const std::string& what, std::uint64_t done, std::uint64_t total);
  // Erases the line; before the tool writes its results.
  void Clear();

  // Percent() of one step as the callback a reader takes.
  std::function<void(std::uint64_t, std::uint64_t)> Reporter(const std::string& what);

 private:
  std::string command_;
  bool terminal_;
  bool shown_ = false;
  std::string step_;
  std::int64_t stepStart_ = 0;  // milliseconds on the steady clock
};

}  // namespace tools
