// vorerar: one command for scene files, with a subcommand for each job.
//
// A subcommand is a function that adds its sub-app to the command line and
// runs from the sub-app's callback (command.h); a new one is that function
// and one line in kSubcommands below. The command is a host of the display
// library: the library is built into it, registers its operations at start
// as it does when a host loads it, and the subcommands call them through
// ZimGlobals.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/vorerar/command.h"

namespace vorerar::cli {
namespace {

using AddSubcommand = void (*)(CLI::App&);
// In the order `vorerar --help` lists them.
constexpr AddSubcommand kSubcommands[] = {
    AddRenderCommand, AddThumbnailCommand, AddInfoCommand, AddPickCommand,
#ifdef VORERAR_HAVE_DXF
    AddImportCommand,
#endif
#ifdef VORERAR_HAVE_VIEWER
    AddViewCommand,
#endif
};

// "vorerar render" for the subcommand the command line chose, or "vorerar".
std::string CommandName(const CLI::App& app) {
  std::string name = "vorerar";
  for (const CLI::App* sub : app.get_subcommands()) name += " " + sub->get_name();
  return name;
}

// One line on standard error.
void Report(const std::string& command, const std::string& message) {
  std::string line = message;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "%s: %s\n", command.c_str(), line.c_str());
}

int Run(int argc, char** argv) {
  CLI::App app("Renders, picks and tells about vorerar scene files.", "vorerar");
  app.set_version_flag("--version", "vorerar " VORERAR_VERSION);
  app.require_subcommand(1);
  for (AddSubcommand add : kSubcommands) add(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with status 0.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    const std::string command = CommandName(app);
    Report(command, std::string(e.what()) + " (see " + command + " --help)");
    return kUsage;
  } catch (const CommandError& e) {
    const std::string command = CommandName(app);
    Report(command, e.status() == kUsage ? std::string(e.what()) + " (see " + command + " --help)"
                                         : std::string(e.what()));
    return e.status();
  } catch (const std::exception& e) {
    Report(CommandName(app), e.what());
    return kFileFailed;
  }
  return kDone;
}

}  // namespace
}  // namespace vorerar::cli

int main(int argc, char** argv) { return vorerar::cli::Run(argc, argv); }
