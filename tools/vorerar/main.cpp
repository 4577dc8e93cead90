// vorerar: one command for scene files and DXF drawings, with a subcommand
// for each job.
//
// A subcommand is a function that adds its sub-app to the command line and
// runs from the sub-app's callback (command.h); a new one is that function
// and one line in kSubcommands below. The command is a host of the display
// library: the library is built into it, registers its operations at start
// as it does when a host loads it, and the subcommands call them through
// ZimGlobals.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tools/common/progress.h"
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

// The options of the command itself, before the subcommand.
const std::vector<std::string> kGlobalOptions = {"-q", "--quiet", "-v",       "--verbose",
                                                 "-h", "--help",  "--version"};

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

// Edit distance, for the nearest name to a mistyped one.
std::size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// " (did you mean NAME?)" when a name is near enough, else nothing; a
// difference of case alone counts least.
std::string Nearest(const std::string& typed, const std::vector<std::string>& names) {
  std::string best;
  std::size_t bestDistance = 0;
  for (const std::string& n : names) {
    const std::size_t d = 2 * Distance(Lower(typed), Lower(n)) + (Distance(typed, n) > 0 ? 1 : 0);
    if (best.empty() || d < bestDistance) {
      best = n;
      bestDistance = d;
    }
  }
  const std::size_t allowed = 2 * std::max<std::size_t>(2, typed.size() / 3) + 1;
  return !best.empty() && bestDistance <= allowed ? " (did you mean " + best + "?)" : "";
}

std::vector<std::string> SubcommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    names.push_back(sub->get_name());
  }
  return names;
}

std::vector<std::string> OptionNames(const CLI::App& sub) {
  std::vector<std::string> names;
  for (const CLI::Option* o : sub.get_options()) {
    for (const std::string& n : o->get_lnames()) names.push_back("--" + n);
    for (const std::string& n : o->get_snames()) names.push_back("-" + n);
  }
  return names;
}

// What the command line says before its subcommand: -q and -v take effect
// at once; anything else that is not the command's own is reported with the
// nearest name. Throws CommandError (kUsage).
void ReadGlobalOptions(int argc, char** argv, const CLI::App& app) {
  const std::vector<std::string> subcommands = SubcommandNames(app);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-q" || a == "--quiet") {
      tools::SetVerbosity(tools::Verbosity::kQuiet);
    } else if (a == "-v" || a == "--verbose") {
      tools::SetVerbosity(tools::Verbosity::kVerbose);
    } else if (a.size() > 1 && a[0] == '-') {
      if (std::find(kGlobalOptions.begin(), kGlobalOptions.end(), a) == kGlobalOptions.end()) {
        throw CommandError(kUsage, "unknown option " + a + Nearest(a, kGlobalOptions));
      }
    } else {
      if (std::find(subcommands.begin(), subcommands.end(), a) == subcommands.end()) {
        throw CommandError(kUsage, "unknown subcommand " + a + Nearest(a, subcommands));
      }
      return;
    }
  }
  // No subcommand: say which there are, unless help or the version was
  // asked for.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help" || a == "--version") return;
  }
  std::string names;
  for (const std::string& n : subcommands) names += (names.empty() ? "" : ", ") + n;
  throw CommandError(kUsage, "a subcommand is needed: " + names);
}

// What a subcommand left over: an option it does not have, or one argument
// too many.
void CheckLeftOver(const CLI::App& sub) {
  const std::vector<std::string> rest = sub.remaining();
  if (rest.empty()) return;
  const std::string& a = rest.front();
  if (a.size() > 1 && a[0] == '-' && (a[1] < '0' || a[1] > '9')) {
    const std::string name = a.substr(0, a.find('='));
    throw CommandError(kUsage, "unknown option " + name + Nearest(name, OptionNames(sub)));
  }
  throw CommandError(kUsage, "one argument too many: " + a);
}

// vorerar help [SUBCOMMAND]: the help of the command or of a subcommand.
void AddHelpCommand(CLI::App& app) {
  auto name = std::make_shared<std::string>();
  CLI::App* sub = app.add_subcommand("help", "Shows the help of the command or of a subcommand.");
  sub->add_option("SUBCOMMAND", *name, "the subcommand");
  sub->callback([&app, name] {
    if (name->empty()) {
      // The command's own help, not that of the subcommand chosen (help).
      std::fputs(
          app.get_formatter()->make_help(&app, "vorerar", CLI::AppFormatMode::Normal).c_str(),
          stdout);
      return;
    }
    const std::vector<std::string> names = SubcommandNames(app);
    if (std::find(names.begin(), names.end(), *name) == names.end()) {
      throw CommandError(kUsage, "unknown subcommand " + *name + Nearest(*name, names));
    }
    std::fputs(app.get_subcommand(*name)->help("vorerar").c_str(), stdout);
  });
}

int Run(int argc, char** argv) {
  CLI::App app(
      "Renders, picks, imports, views and tells about vorerar scene files and DXF drawings.\n"
      "An INPUT is a scene file a host saved with zimShowSave, or a DXF drawing (told by its\n"
      "content); - reads it from standard input.\n\n"
      "Examples:\n"
      "  vorerar import plan.dxf -o plan.kx\n"
      "  vorerar render plan.kx -o plan.png --view iso --shaded\n"
      "  vorerar pick plan.kx 640 400 --json\n"
      "  vorerar help render\n",
      "vorerar");
  app.set_version_flag("--version", "vorerar " VORERAR_VERSION);
  app.add_flag("-q,--quiet")->description("no progress and no summaries on standard error");
  app.add_flag("-v,--verbose")->description("each step on a line of its own on standard error");
  app.require_subcommand(1);
  for (AddSubcommand add : kSubcommands) add(app);
  AddHelpCommand(app);
  const std::string status =
      "Exit status: 0 done, 1 a file that cannot be read, does not load or cannot be written, "
      "2 a command line that is not understood.\n";
  app.footer(status);
  for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    // The first line of a subcommand's text sums it up in the command's
    // list; the rest, with its examples, follows its options.
    const std::string text = sub->get_description();
    const std::size_t end = text.find('\n');
    std::string footer;
    if (end != std::string::npos) {
      sub->description(text.substr(0, end));
      const std::size_t rest = text.find_first_not_of('\n', end);
      if (rest != std::string::npos) footer = text.substr(rest) + "\n\n";
    }
    sub->footer(footer + status);
    // A subcommand's callback runs after a check of what it left over.
    sub->allow_extras();
    sub->parse_complete_callback([sub] { CheckLeftOver(*sub); });
  }
  try {
    ReadGlobalOptions(argc, argv, app);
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
