// What the subcommands of the vorerar command share: how one fails, the
// options that set up a view, and the function of each subcommand that adds
// it to the command line.
#pragma once

#include <CLI/CLI.hpp>
#include <stdexcept>
#include <string>

namespace vorerar::cli {

// Exit statuses: 0 done, 1 a file that cannot be read, does not load or
// cannot be written, 2 a command line that is not understood.
enum ExitStatus : int { kDone = 0, kFileFailed = 1, kUsage = 2 };

// A subcommand that cannot go on throws this; main prints the message on one
// line and exits with the status. Nothing has been written by then.
class CommandError : public std::runtime_error {
 public:
  CommandError(ExitStatus status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  ExitStatus status() const { return status_; }

 private:
  ExitStatus status_;
};

// How a scene is shown: the window size, the renderer, the display state
// and the view. Empty strings keep what the scene file holds.
struct ViewOptions {
  int width = 640;
  int height = 480;
  std::string renderer;  // "gdi", "d3d" or "print"
  bool shaded = false;
  std::string view;  // "top", "front", "right", "iso" or "fit"
};

// Adds --size, --renderer (one of `renderers`), --shaded and --view to a
// subcommand.
void AddViewOptions(CLI::App& sub, ViewOptions& options, const std::vector<std::string>& renderers);

// The subcommands. Each function adds its sub-app to the command line, binds
// its options and sets the callback that runs it; main.cpp calls them in
// the order `vorerar --help` lists them.
void AddRenderCommand(CLI::App& app);
void AddThumbnailCommand(CLI::App& app);
void AddInfoCommand(CLI::App& app);
void AddPickCommand(CLI::App& app);
// With the DXF importer and the viewer (tools/dxf, tools/viewer).
void AddImportCommand(CLI::App& app);
void AddViewCommand(CLI::App& app);

}  // namespace vorerar::cli
