// Every subcommand on files that are not scenes, and on command lines it
// does not understand: status 1 for a file, 2 for a command line, one line
// on standard error, and nothing written.
#include <sys/stat.h>

#include "tests/tools/tool.h"

namespace vorerar::testing {
namespace {

// The subcommands, with SCENE where the file goes and OUT where the
// picture would go.
const std::vector<std::vector<std::string>> kSubcommands = {
    {"render", "SCENE", "-o", "OUT"},
    {"render", "SCENE", "-o", "OUT", "--renderer", "print"},
    {"thumbnail", "SCENE", "-o", "OUT"},
    {"info", "SCENE"},
    {"info", "SCENE", "--json"},
    {"pick", "SCENE", "10", "10"},
    {"pick", "SCENE", "0", "0", "--rect", "20", "20"},
};

// Takes the arguments by value, so the shared tables keep their placeholders for the next run.
// Only a whole argument is replaced: "OUT" becomes the output path, while "OUT.jpg" goes through
// unchanged.
std::vector<std::string> With(std::vector<std::string> args, const std::string& scene,
                              const std::string& out) {
  for (std::string& a : args) {
    if (a == "SCENE") a = scene;
    if (a == "OUT") a = out;
  }
  return args;
}

// Puts a space after each argument, the last one too; the result serves only as a label in failure
// messages.
std::string Joined(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += a + " ";
  return line;
}

// The first newline must also be the last character, which proves there is exactly one line. For
// "a\nb\n" the first newline is at 1 but the size less one is 3, so the check fails. The ASSERT
// comes first because back() on an empty string is undefined; it leaves only this function, and
// the calling test goes on.
void ExpectOneLine(const ProcessResult& r, const std::string& what) {
  ASSERT_FALSE(r.err.empty()) << what;
  EXPECT_EQ(r.err.back(), '\n') << what;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": " << r.err;
}

// One way to spoil a scene file. As make is a plain function pointer, the lambdas in the table
// cannot capture and must work from their two arguments alone.
struct BadFile {
  const char* name;
  // Makes the file (or folder, or nothing) at `path` from a good scene.
  void (*make)(const std::string& path, const Bytes& scene);
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

// Gives the same bytes on every run, so a failure can be repeated. Each step multiplies and adds
// with unsigned wraparound and keeps the bits from 24 up: with a 32-bit unsigned, the first step
// gives 3554416254 and so the byte 211.
Bytes Noise(std::size_t n) {
  Bytes b(n);
  unsigned v = 12345;
  for (unsigned char& c : b) c = static_cast<unsigned char>((v = v * 1103515245u + 12345u) >> 24);
  return b;
}

// The cuts use fixed offsets, so the good scene must be longer than 262148 bytes; with a shorter
// one the iterators would run past its end.
const BadFile kBadFiles[] = {
    {"missing", [](const std::string&, const Bytes&) {}},
    {"folder", [](const std::string& p, const Bytes&) { fs::create_directory(p); }},
    {"empty", [](const std::string& p, const Bytes&) { WriteAll(p, {}); }},
    {"random", [](const std::string& p, const Bytes& s) { WriteAll(p, Noise(s.size())); }},
    {"random_short", [](const std::string& p, const Bytes&) { WriteAll(p, Noise(5000)); }},
    {"cut_in_version",
     [](const std::string& p, const Bytes& s) { WriteAll(p, Bytes(s.begin(), s.begin() + 3)); }},
    {"cut_in_thumbnail", [](const std::string& p,
                            const Bytes& s) { WriteAll(p, Bytes(s.begin(), s.begin() + 100000)); }},
    {"cut_after_thumbnail",
     [](const std::string& p, const Bytes& s) {
       // 262148 is 4 bytes of version plus 262144 of thumbnail, so both are whole and all that
       // follows is gone.
       WriteAll(p, Bytes(s.begin(), s.begin() + 262148));
     }},
    {"cut_in_the_middle",
     [](const std::string& p, const Bytes& s) {
       // Halfway between the end of the thumbnail and the end of the file: for a scene of 300000
       // bytes the cut is at 281074.
       WriteAll(p, Bytes(s.begin(), s.begin() + (262148 + s.size()) / 2));
     }},
    {"cut_by_one_byte",
     [](const std::string& p, const Bytes& s) { WriteAll(p, Bytes(s.begin(), s.end() - 1)); }},
    {"one_byte_more",
     [](const std::string& p, const Bytes& s) {
       // The scene is shared as const, so the extra byte goes on a copy. Everything before it is
       // still a good scene.
       Bytes b = s;
       b.push_back(0);
       WriteAll(p, b);
     }},
};

// Joins the helpers of ToolTest with GetParam(), so each bad file runs as a test of its own.
class FilesThatDoNotLoad : public ToolTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(FilesThatDoNotLoad, FailWithOneLineAndWriteNothing) {
  const Saved saved = SaveScene("good.kx");
  const Bytes scene = ReadAll(saved.path);
  const std::string bad = File("bad.kx");
  // The bad file is made once and then given to every subcommand in turn, so none of them may
  // change it.
  GetParam().make(bad, scene);
  // An earlier picture at the output stays as it was.
  const std::string out = File("out.png");
  // Three bytes that no picture would consist of, so any write to the output shows in the
  // comparison after each run.
  WriteAll(out, Bytes{'o', 'l', 'd'});
  for (const std::vector<std::string>& sub : kSubcommands) {
    const std::vector<std::string> args = With(sub, bad, out);
    ProcessResult r = Vorerar(args);
    EXPECT_EQ(r.status, 1) << Joined(args) << "\n" << Describe(r);
    ExpectOneLine(r, Joined(args));
    EXPECT_EQ(r.out, "") << Joined(args);
    EXPECT_EQ(ReadAll(out), (Bytes{'o', 'l', 'd'})) << Joined(args);
  }
  // Nothing left beside the output either.
  std::vector<std::string> names;
  // Directory iteration has no set order, so the names are sorted before they are compared.
  for (const auto& e : fs::directory_iterator(folder_.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {"good.kx", "out.png"};
  // The "missing" case makes no file, so the name is expected only if something is there. It goes
  // in front because "bad.kx" sorts before "good.kx", which keeps the list in the order of the
  // sorted names.
  if (fs::exists(bad) || fs::is_directory(bad)) expected.insert(expected.begin(), "bad.kx");
  EXPECT_EQ(names, expected);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, FilesThatDoNotLoad, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& i) {
                           return std::string(i.param.name);
                         });

// The good file loads with every subcommand (the table above is sound).
TEST_F(ToolTest, EverySubcommandTakesAGoodFile) {
  const Saved saved = SaveScene("good.kx");
  for (const std::vector<std::string>& sub : kSubcommands) {
    // All subcommands share one output path, so later runs that write a picture find an earlier
    // one there.
    const std::vector<std::string> args = With(sub, saved.path, File("out.png"));
    ProcessResult r = Vorerar(args);
    EXPECT_EQ(r.status, 0) << Joined(args) << "\n" << Describe(r);
  }
}

// An output that cannot be written: status 1, nothing left behind.
TEST_F(ToolTest, OutputThatCannotBeWritten) {
  const Saved saved = SaveScene("good.kx");
  for (const std::string& out : {File("no/such/folder/out.png"), File("")}) {
    ProcessResult r = Vorerar({"render", saved.path, "-o", out});
    EXPECT_EQ(r.status, 1) << out << "\n" << Describe(r);
    ExpectOneLine(r, out);
  }
}

// The arguments use the same SCENE and OUT placeholders as the subcommand table and are filled in
// by With().
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CommandLinesNotUnderstood : public ToolTest,
                                  public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CommandLinesNotUnderstood, ExitWithStatus2) {
  // The scene is a good one, so a failure can only come from the command line and not from
  // loading.
  const Saved saved = SaveScene("good.kx");
  const std::string out = File("out.png");
  const std::vector<std::string> args = With(GetParam().args, saved.path, out);
  ProcessResult r = Vorerar(args);
  EXPECT_EQ(r.status, 2) << Joined(args) << "\n" << Describe(r);
  ExpectOneLine(r, Joined(args));
  EXPECT_NE(r.err.find("--help"), std::string::npos) << "tells where help is: " << r.err;
  // No earlier picture is put here, unlike in the test of bad files, so the mere presence of the
  // file would show a write.
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(
    Usage, CommandLinesNotUnderstood,
    ::testing::Values(
        UsageCase{"nothing", {}}, UsageCase{"unknown_subcommand", {"draw", "SCENE"}},
        UsageCase{"unknown_option", {"info", "SCENE", "--colour"}},
        UsageCase{"render_without_output", {"render", "SCENE"}},
        UsageCase{"render_without_scene", {"render", "-o", "OUT"}},
        UsageCase{"size_not_a_size", {"render", "SCENE", "-o", "OUT", "--size", "wide"}},
        UsageCase{"size_zero", {"render", "SCENE", "-o", "OUT", "--size", "0x100"}},
        UsageCase{"size_too_large", {"render", "SCENE", "-o", "OUT", "--size", "20000x10"}},
        UsageCase{"size_negative", {"render", "SCENE", "-o", "OUT", "--size", "-5x10"}},
        // 2^32 + 1 would read as 1 where the number is cut to an int.
        UsageCase{"size_width_overflows",
                  {"render", "SCENE", "-o", "OUT", "--size", "4294967297x480"}},
        UsageCase{"size_height_overflows",
                  {"render", "SCENE", "-o", "OUT", "--size", "640x4294967297"}},
        UsageCase{"size_two_xs", {"render", "SCENE", "-o", "OUT", "--size", "0640x0480x"}},
        UsageCase{"wire_and_shaded", {"render", "SCENE", "-o", "OUT", "--wire", "--shaded"}},
        UsageCase{"jpeg_name", {"render", "SCENE", "-o", "OUT.jpg"}},
        UsageCase{"as_saved_with_a_view",
                  {"render", "SCENE", "-o", "OUT", "--as-saved", "--view", "top"}},
        UsageCase{"unknown_renderer", {"render", "SCENE", "-o", "OUT", "--renderer", "opengl"}},
        UsageCase{"unknown_view", {"render", "SCENE", "-o", "OUT", "--view", "sideways"}},
        UsageCase{"two_scenes", {"info", "SCENE", "SCENE"}},
        UsageCase{"pick_without_y", {"pick", "SCENE", "10"}},
        UsageCase{"pick_not_a_number", {"pick", "SCENE", "ten", "10"}},
        UsageCase{"pick_outside_the_window", {"pick", "SCENE", "1280", "10"}},
        UsageCase{"pick_negative", {"pick", "SCENE", "-1", "10"}},
        UsageCase{"pick_rect_one_value", {"pick", "SCENE", "1", "1", "--rect", "5"}},
        UsageCase{"pick_rect_empty", {"pick", "SCENE", "1", "1", "--rect", "0", "5"}},
        UsageCase{"pick_print", {"pick", "SCENE", "1", "1", "--renderer", "print"}},
        UsageCase{"thumbnail_without_output", {"thumbnail", "SCENE"}}),
    [](const ::testing::TestParamInfo<UsageCase>& i) { return std::string(i.param.name); });

// Each subcommand has its help, on standard output with status 0.
TEST(VorerarHelp, EverySubcommandHasHelp) {
  // The empty name stands for the program without a subcommand: no argument is added for it, and
  // only --help is passed.
  for (const std::string sub : {"", "render", "thumbnail", "info", "pick"}) {
    std::vector<std::string> args;
    if (!sub.empty()) args.push_back(sub);
    args.push_back("--help");
    ProcessResult r = Vorerar(args);
    EXPECT_EQ(r.status, 0) << sub << "\n" << Describe(r);
    // For "render" this looks for "Usage: vorerar render"; for the empty name the bare "Usage:
    // vorerar" is enough.
    EXPECT_NE(r.out.find("Usage: vorerar" + (sub.empty() ? "" : " " + sub)), std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "");
  }
  ProcessResult version = Vorerar({"--version"});
  EXPECT_EQ(version.status, 0);
  // Only the start of the version is compared, so later numbers may change freely, but a move away
  // from major version 0 needs a change here.
  EXPECT_NE(version.out.find("vorerar 0."), std::string::npos) << version.out;
}

}  // namespace
}  // namespace vorerar::testing
