// What the subcommands of the vorerar command share: how one fails, the
// options that set up a view, and the function of each subcommand that adds
// it to the command line.
#pragma once

#include <CLI/CLI.hpp>
#include <map>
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

// One default window size for every subcommand that draws, imports or
// views.
constexpr int kDefaultWidth = 1280, kDefaultHeight = 800;

// How a scene is shown: the window size, the renderer, the display state
// and the view. Unset values keep what the scene file holds.
struct ViewOptions {
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  int renderer = -1;  // a ZimRenderMode; -1 keeps the file's
  bool shaded = false, wire = false;
  std::string view;      // one of view::ViewNames(); empty: fitted along the file's view
  bool asSaved = false;  // the file's camera as saved, not fitted
};

// "WIDTHxHEIGHT" into its two numbers, each 1 to 16384; false with the
// reason when the text is not such a size.
bool ParseSize(const std::string& text, int& width, int& height, std::string& error);

// Adds --size, --renderer (the names of `renderers`, mapped to render
// modes), --shaded, --wire, --view and, with `asSaved`, --as-saved to a
// subcommand.
void AddViewOptions(CLI::App& sub, ViewOptions& options,
                    const std::map<std::string, int>& renderers, bool asSaved);

// The quiet flag of the command line (-q): no summaries either.
bool Quiet();

// Checks that a picture's name is PNG's (or "-", standard output).
CLI::Validator PictureName();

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
