// The layers of the tree, checked: every #include of every source file must
// be allowed by allowed_includes.txt beside this file. The checker itself is
// tried on includes that break the layers, so a rule that lets everything
// through cannot pass unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Rules as read from the list. The sorted map fixes the order in which folders are tried but not
// which one wins, since RuleFolder picks by length.
struct Rules {
  std::map<std::string, std::vector<std::string>> lines;  // folder or @name -> entries
};

// A line is cut at its first '#' and split at its first colon: "store: @base <std>  # why" gives
// key "store" with entries "@base" and "<std>". Lines with no colon or no key are skipped, and a
// key given twice gathers the entries of both lines.
Rules ParseRules(std::istream& in) {
  Rules rules;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream head(line.substr(0, colon)), tail(line.substr(colon + 1));
    std::string folder, entry;
    head >> folder;
    if (folder.empty()) continue;
    // Indexing creates the key even when nothing follows the colon, so such a folder still counts
    // as covered and may include only its own files.
    auto& entries = rules.lines[folder];
    while (tail >> entry) entries.push_back(entry);
  }
  return rules;
}

// The slash test keeps "render" from holding "renderer/x.cpp". The strict size test keeps the
// index in range and means a folder is not within itself.
bool Within(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// The folder whose line a file obeys: the longest one that holds it.
std::string RuleFolder(const Rules& rules, const std::string& file) {
  std::string best;
  for (const auto& [folder, entries] : rules.lines) {
    // Folder lines are not merged. With lines for "platform" and "platform/gdi",
    // "platform/gdi/x.cpp" obeys the second alone. ParseRules stores no empty key, so folder[0]
    // exists.
    if (folder[0] != '@' && Within(file, folder) && folder.size() > best.size()) best = folder;
  }
  return best;
}

// The entries of a line with its @names spelled out.
std::vector<std::string> Entries(const Rules& rules, const std::string& folder) {
  std::vector<std::string> out;
  auto it = rules.lines.find(folder);
  // An unknown @name adds no entries, so a misspelt group allows less, not more.
  if (it == rules.lines.end()) return out;
  for (const std::string& e : it->second) {
    if (e[0] == '@') {
      // A group may name other groups, so the lookup recurses until only plain entries remain.
      auto named = Entries(rules, e);
      out.insert(out.end(), named.begin(), named.end());
    } else {
      out.push_back(e);
    }
  }
  return out;
}

bool AllowsSystem(const std::vector<std::string>& entries, const std::string& header) {
  for (const std::string& e : entries) {
    if (e == "*" || e == "<any>" || e == "<" + header + ">") return true;
    // Standard C++ headers are told by the missing dot: "vector" passes, while "unistd.h" has to
    // be listed by name or fall under a wildcard.
    if (e == "<std>" && header.find('.') == std::string::npos) return true;
  }
  return false;
}

bool AllowsQuoted(const std::vector<std::string>& entries, const std::string& own,
                  const std::string& target) {
  // `own` is the folder of the rule line, not the directory of the file, so files under one line
  // may include each other across subfolders.
  if (Within(target, own)) return true;
  for (const std::string& e : entries) {
    // An entry can be one file, such as "controller/settings.h", or a folder that covers
    // everything below it.
    if (e == "*" || e == target || Within(target, e)) return true;
  }
  return false;
}

// What a quoted include names, as a path from the top of the tree. `exists`
// tells whether a path of the tree is a file.
template <typename Exists>
std::string Resolve(const std::string& file, const std::string& name, Exists exists) {
  if (name.find('/') != std::string::npos) return name;
  // For a bare name the include folder wins over the file's own. The fallback below is not checked
  // for existence: "d3dutil.h" in "render/x.cpp" becomes "render/d3dutil.h".
  if (exists("include/" + name)) return "include/" + name;
  return fs::path(file).parent_path().append(name).generic_string();
}

// The includes of `text` (the file `file`) that its line does not allow,
// each as "file: include".
template <typename Exists>
std::vector<std::string> Violations(const Rules& rules, const std::string& file,
                                    const std::string& text, Exists exists) {
  std::vector<std::string> found;
  const std::string folder = RuleFolder(rules, file);
  // An uncovered folder is itself a violation, so a new folder cannot stay unchecked.
  if (folder.empty()) return {file + ": no line of the list covers this folder"};
  const auto entries = Entries(rules, folder);
  // Group 1 is the opening mark and group 2 the name. Only blanks may stand before the '#', so an
  // include behind "//" is not matched.
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, kInclude)) continue;
    const std::string name = m[2];
    const bool ok = m[1] == "<" ? AllowsSystem(entries, name)
                                : AllowsQuoted(entries, folder, Resolve(file, name, exists));
    if (!ok) found.push_back(file + ": " + line);
  }
  return found;
}

const fs::path kTop = VORERAR_SOURCE_DIR;

Rules TreeRules() {
  std::ifstream in(kTop / "tests/layers/allowed_includes.txt");
  return ParseRules(in);
}

std::vector<std::string> SourceFiles() {
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(kTop); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name[0] == '.' || name.rfind("build", 0) == 0)) {
      // This must come before the loop's ++it, which would otherwise descend into the folder. The
      // name test applies at any depth.
      it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (it->is_regular_file() && (ext == ".cpp" || ext == ".h")) {
      // Forward slashes and paths relative to the top make the names comparable with the keys of
      // the rules.
      files.push_back(fs::relative(it->path(), kTop).generic_string());
    }
  }
  return files;
}

TEST(Layers, EveryIncludeOfTheTreeIsAllowed) {
  const Rules rules = TreeRules();
  // A list that cannot be opened parses to no rules, and this stops the test there.
  ASSERT_FALSE(rules.lines.empty());
  const auto files = SourceFiles();
  ASSERT_GT(files.size(), 100u);  // the walk found the tree
  auto exists = [](const std::string& p) { return fs::is_regular_file(kTop / p); };
  std::vector<std::string> all;
  for (const std::string& f : files) {
    std::ifstream in(kTop / f);
    std::stringstream text;
    text << in.rdbuf();
    auto v = Violations(rules, f, text.str(), exists);
    all.insert(all.end(), v.begin(), v.end());
  }
  // All violations go into one failure message, so a single run shows the whole list.
  std::string report;
  for (const std::string& v : all) report += v + "\n";
  EXPECT_TRUE(all.empty()) << report;
}

struct Case {
  const char* name;
  const char* file;
  const char* include;
  bool allowed;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CheckerCases : public testing::TestWithParam<Case> {};

TEST_P(CheckerCases, JudgesOneInclude) {
  const Case& c = GetParam();
  const Rules rules = TreeRules();
  auto exists = [](const std::string& p) { return p == "include/ZimOperations.h"; };
  auto v = Violations(rules, c.file, c.include, exists);
  EXPECT_EQ(v.empty(), c.allowed) << (v.empty() ? "" : v[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, CheckerCases,
    testing::Values(
        Case{"storeIncludesRenderInterface", "store/x.cpp", "#include \"render/render.h\"", true},
        Case{"storeIncludesD3DRenderer", "store/x.cpp", "#include \"render/d3drender.h\"", false},
        Case{"storeIncludesGDIRenderer", "store/x.h", "#include \"render/gdirender.h\"", false},
        Case{"storeIncludesController", "store/x.cpp", "#include \"controller/controller.h\"",
             false},
        Case{"renderReadsSharedRecords", "render/x.cpp", "#include \"controller/settings.h\"",
             true},
        Case{"platformIncludesLibrary", "platform/gdi/x.cpp", "#include \"store/buffer.h\"", false},
        Case{"platformIncludesRenderer", "platform/d3d9/x.cpp", "#include \"render/render.h\"",
             false},
        Case{"platformTalksToFreeType", "platform/text/x.cpp", "#include <ft2build.h>", true},
        Case{"libraryTalksToTheSystem", "host/x.cpp", "#include <unistd.h>", false},
        Case{"libraryUsesStandardLibrary", "content/x.cpp", "#include <vector>", true},
        Case{"bareNameFromInclude", "host/x.cpp", "#include \"ZimOperations.h\"", true},
        Case{"bareNameFromOwnFolder", "render/x.cpp", "#include \"d3dutil.h\"", true},
        Case{"bareNameIntoOtherFolder", "platform/win/x.cpp", "#include \"ZimOperations.h\"",
             false},
        Case{"folderWithoutALine", "elsewhere/x.cpp", "#include <vector>", false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
