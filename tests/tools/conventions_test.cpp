// The command's conventions: help for every subcommand and through `help`,
// what is wrong with a command line and the name that was probably meant,
// "-" for standard input and output, pictures named as something else than
// PNG, -q and -v.
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "tests/tools/tool.h"

namespace vorerar::testing {
namespace {

const char* const kSubcommandNames[] = {"render", "thumbnail", "info", "pick",
#ifdef VORERAR_HAVE_DXF
                                        "import", "view"
#endif
};

// `vorerar help SUB` prints what `vorerar SUB --help` prints, and every
// subcommand's help has its examples.
TEST(VorerarHelp, HelpSubcommandAndExamples) {
  for (const char* sub : kSubcommandNames) {
    ProcessResult help = Vorerar({"help", sub});
    ProcessResult flag = Vorerar({sub, "--help"});
    EXPECT_EQ(help.status, 0) << sub << "\n" << Describe(help);
    EXPECT_EQ(help.out, flag.out) << sub;
    EXPECT_NE(help.out.find("Examples:"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("vorerar " + std::string(sub) + " "), std::string::npos) << help.out;
  }
  ProcessResult top = Vorerar({"help"});
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(top.out.find("DXF"), std::string::npos) << "speaks of drawings too: " << top.out;
  // The renderer's names once, without CLI11's own listing of them.
  ProcessResult render = Vorerar({"render", "--help"});
  EXPECT_EQ(render.out.find(":{"), std::string::npos) << render.out;
#ifdef VORERAR_HAVE_DXF
  ProcessResult view = Vorerar({"view", "--help"});
  for (const char* key : {"wheel", "Shift", "Q or Ctrl+Q", "H, ? or F1", "pen list"}) {
    EXPECT_NE(view.out.find(key), std::string::npos) << key << " in\n" << view.out;
  }
#endif
}

struct Mistake {
  const char* name;
  std::vector<std::string> args;
  const char* says;  // what the one line names
};
void PrintTo(const Mistake& m, std::ostream* os) { *os << m.name; }

class CommandLineMistakes : public ::testing::TestWithParam<Mistake> {};

// Each says what is wrong, with the name that was probably meant, on one
// line, with status 2.
TEST_P(CommandLineMistakes, SayWhatIsWrong) {
  ProcessResult r = Vorerar(GetParam().args);
  EXPECT_EQ(r.status, 2) << Describe(r);
  EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(r.err.find("A subcommand is required"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, CommandLineMistakes,
    ::testing::Values(
        Mistake{"unknown_subcommand",
                {"rendr", "x.kx"},
                "unknown subcommand rendr (did you mean render?)"},
        Mistake{"unknown_far_from_all", {"frobnicate"}, "unknown subcommand frobnicate"},
        Mistake{"unknown_global_option", {"-V"}, "unknown option -V (did you mean -v?)"},
        Mistake{"unknown_option",
                {"info", "x.kx", "--jsno"},
                "unknown option --jsno (did you mean --json?)"},
        Mistake{"help_for_unknown", {"help", "pik"}, "unknown subcommand pik (did you mean pick?)"},
        Mistake{"one_too_many", {"info", "a.kx", "b.kx"}, "one argument too many: b.kx"},
        Mistake{"jpeg", {"render", "x.kx", "-o", "x.jpg"}, "PNG only"}),
    [](const auto& info) { return std::string(info.param.name); });

class Conventions : public ToolTest {
 protected:
  // A shell command line, for pipes.
  ProcessResult Shell(const std::string& line) { return RunProcess({"/bin/sh", "-c", line}); }
  std::string Command() const { return std::string("'") + VORERAR_COMMAND + "'"; }
};

// "-" reads the input from standard input and writes the picture to
// standard output; the same picture as from the files.
TEST_F(Conventions, DashIsStandardInputAndOutput) {
  const Saved saved = SaveScene("plan.kx");
  const std::string file = File("file.png"), piped = File("piped.png");
  ASSERT_EQ(Vorerar({"render", saved.path, "-o", file, "--size", "200x150"}).status, 0);
  ProcessResult r =
      Shell(Command() + " render - -o - --size 200x150 < '" + saved.path + "' > '" + piped + "'");
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(ReadAll(piped), ReadAll(file));
  ProcessResult info = Shell(Command() + " info - --json < '" + saved.path + "'");
  ASSERT_EQ(info.status, 0) << Describe(info);
  const auto json = nlohmann::json::parse(info.out);
  EXPECT_EQ(json["file"], "standard input");
  EXPECT_EQ(json["lines"]["polylines"], saved.created.polylines);
  // A scene cut short on standard input fails as the file would.
  ProcessResult cut = Shell("head -c 200000 '" + saved.path + "' | " + Command() + " info -");
  EXPECT_EQ(cut.status, 1) << Describe(cut);
}

// A picture named for another format is refused before anything is read
// or written.
TEST_F(Conventions, PicturesAreNamedAsPng) {
  const Saved saved = SaveScene("plan.kx");
  for (const char* name : {"out.jpg", "out.JPEG", "out.gif"}) {
    ProcessResult r = Vorerar({"render", saved.path, "-o", File(name)});
    EXPECT_EQ(r.status, 2) << name << "\n" << Describe(r);
    EXPECT_FALSE(fs::exists(File(name)));
  }
  EXPECT_EQ(Vorerar({"render", saved.path, "-o", File("out.png")}).status, 0);
  EXPECT_EQ(Vorerar({"render", saved.path, "-o", File("no-extension")}).status, 0);
}

// -v says each step on a line of its own wherever standard error goes; -q
// says nothing, not even an import's summary.
TEST_F(Conventions, VerboseAndQuiet) {
  const Saved saved = SaveScene("plan.kx");
  ProcessResult verbose = Vorerar({"-v", "render", saved.path, "-o", File("v.png")});
  ASSERT_EQ(verbose.status, 0) << Describe(verbose);
  for (const char* step :
       {"vorerar render: loading", "vorerar render: drawing\n", "vorerar render: writing"}) {
    EXPECT_NE(verbose.err.find(step), std::string::npos) << verbose.err;
  }
  EXPECT_EQ(verbose.err.find('\r'), std::string::npos) << "lines, not a line rewritten";
  ProcessResult quiet = Vorerar({"-q", "render", saved.path, "-o", File("q.png")});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, "");
#ifdef VORERAR_HAVE_DXF
  const std::string usa = std::string(VORERAR_SOURCE_DIR) + "/tests/data/dxf/usa.dxf";
  ProcessResult import = Vorerar({"-q", "import", usa, "-o", File("usa.kx")});
  EXPECT_EQ(import.status, 0) << Describe(import);
  EXPECT_EQ(import.out, "");
  EXPECT_TRUE(fs::exists(File("usa.kx")));
#endif
}

}  // namespace
}  // namespace vorerar::testing
