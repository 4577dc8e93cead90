// Progress of a subcommand on standard error while it works: one line that
// each step overwrites and that is erased when the subcommand ends. Shown
// only when standard error is a terminal, so scripts and pipes see nothing.
#pragma once

#include <string>

namespace vorerar::cli {

bool StandardErrorIsATerminal();

class Progress {
 public:
  // `command` leads the line, as in "vorerar render: drawing"; shown when
  // `onTerminal`.
  explicit Progress(std::string command, bool onTerminal = StandardErrorIsATerminal());
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Step(const std::string& what);
  // Erases the line; before the subcommand writes its results.
  void Clear();

 private:
  std::string command_;
  bool terminal_;
  bool shown_ = false;
};

}  // namespace vorerar::cli
