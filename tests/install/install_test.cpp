// The installed package as a host developer meets it: the build is
// installed into a temporary prefix, which is then moved elsewhere (an
// installed tree must not depend on where it was put), and hosts outside the
// source tree are built against it with CMake's find_package and with
// pkg-config, run, and their pictures and picks checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/png_image.h"
#include "tests/common/process.h"

namespace vorerar::testing {
namespace {

namespace fs = std::filesystem;

const char* const kLibraries[] = {"libvorerar.so.1", "libZimGlobals.so.1",
                                  "libvorerar_platform.so.1"};
const char* const kHostHeaders[] = {"ZimGlobals.h", "platform/win/winhost.h",
                                    "platform/gdi/gdihost.h", "platform/win/winbase.h"};

std::vector<std::string> Split(const std::string& words) {
  std::istringstream in(words);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// One install per test program, into a prefix that is moved after
// installing; the hosts are built on first use.
class Installed {
 public:
  static Installed& Get() {
    static Installed installed;
    return installed;
  }

  const fs::path& prefix() const { return prefix_; }
  const std::string& error() const { return error_; }

  // The example host of examples/host, configured and built with CMake.
  std::string CMakeHost() {
    if (cmakeHost_.empty() && error_.empty()) {
      const std::string build = dir_ / "example-build";
      std::vector<std::string> configure = {VORERAR_CMAKE,
                                            "-S",
                                            VORERAR_SOURCE_DIR "/examples/host",
                                            "-B",
                                            build,
                                            "-DCMAKE_PREFIX_PATH=" + prefix_.string(),
                                            "-DCMAKE_CXX_COMPILER=" VORERAR_CXX,
                                            "-DCMAKE_CXX_FLAGS=" VORERAR_SANITIZE_FLAGS};
      if (!Step(configure) || !Step({VORERAR_CMAKE, "--build", build})) return {};
      cmakeHost_ = build + "/vorerar_host_example";
    }
    return cmakeHost_;
  }

  // The same one-file host, compiled with the flags pkg-config gives.
  std::string PkgConfigHost() {
    if (pkgHost_.empty() && error_.empty()) {
      ProcessResult flags =
          RunProcess({"pkg-config", "--cflags", "--libs", "vorerar", "libpng"}, {PkgConfigPath()});
      ProcessResult libdir =
          RunProcess({"pkg-config", "--variable=libdir", "vorerar"}, {PkgConfigPath()});
      if (flags.status != 0 || libdir.status != 0) {
        error_ = "pkg-config: " + Describe(flags) + Describe(libdir);
        return {};
      }
      const std::string host = dir_ / "pkgconfig-host";
      std::vector<std::string> compile = {VORERAR_CXX, "-std=c++20"};
      for (const std::string& f : Split(VORERAR_SANITIZE_FLAGS)) compile.push_back(f);
      compile.push_back(VORERAR_SOURCE_DIR "/examples/host/main.cpp");
      for (const std::string& f : Split(flags.out)) compile.push_back(f);
      // A host that is not installed beside the libraries names their folder.
      compile.push_back("-Wl,-rpath," + Split(libdir.out).at(0));
      compile.insert(compile.end(), {"-o", host});
      if (!Step(compile)) return {};
      pkgHost_ = host;
    }
    return pkgHost_;
  }

  // A host that links only the globals and platform libraries and loads
  // the display library itself. It runs against the libraries as a machine
  // without the development files has them: the versioned files and their
  // soname links, no libNAME.so.
  std::string LoadingHost() {
    if (loadingHost_.empty() && error_.empty()) {
      const fs::path runtime = dir_.path() / "runtime";
      std::error_code e;
      fs::create_directory(runtime, e);
      for (const auto& entry : fs::directory_iterator(prefix_ / "lib")) {
        const std::string name = entry.path().filename().string();
        if (name.find(".so.") == std::string::npos) continue;
        fs::copy(entry.path(), runtime / name, fs::copy_options::copy_symlinks, e);
      }
      // Its flags from the pkg-config module for such hosts.
      ProcessResult flags =
          RunProcess({"pkg-config", "--cflags", "--libs", "vorerar-globals"}, {PkgConfigPath()});
      if (flags.status != 0) {
        error_ = "pkg-config vorerar-globals: " + Describe(flags);
        return {};
      }
      const std::string host = dir_ / "loading-host";
      std::vector<std::string> compile = {VORERAR_CXX, "-std=c++20"};
      for (const std::string& f : Split(VORERAR_SANITIZE_FLAGS)) compile.push_back(f);
      compile.push_back(VORERAR_SOURCE_DIR "/tests/install/hosts/loading_host.cpp");
      for (const std::string& f : Split(flags.out)) compile.push_back(f);
      compile.insert(compile.end(), {"-Wl,-rpath," + runtime.string(), "-o", host});
      if (!Step(compile)) return {};
      loadingHost_ = host;
    }
    return loadingHost_;
  }

  std::string PkgConfigPath() const {
    return "PKG_CONFIG_PATH=" + (prefix_ / "lib/pkgconfig").string();
  }
  std::string Scratch(const std::string& name) const { return dir_ / name; }

 private:
  Installed() {
    const fs::path staged = dir_.path() / "staged";
    if (!Step({VORERAR_CMAKE, "--install", VORERAR_BUILD_DIR, "--prefix", staged.string()})) {
      return;
    }
    prefix_ = dir_.path() / "moved" / "prefix";
    std::error_code e;
    fs::create_directories(prefix_.parent_path(), e);
    fs::rename(staged, prefix_, e);
    if (e) error_ = "cannot move the installed prefix: " + e.message();
  }

  bool Step(const std::vector<std::string>& argv) {
    ProcessResult r = RunProcess(argv);
    if (r.status == 0) return true;
    std::string line;
    for (const std::string& a : argv) line += a + " ";
    error_ = line + "\n" + Describe(r);
    return false;
  }

  TempDir dir_;
  fs::path prefix_;
  std::string error_;
  std::string cmakeHost_;
  std::string pkgHost_;
  std::string loadingHost_;
};

// What the example host printed: "polyline 7 at pixel (90, 80): picked 7".
struct Reported {
  int id = -1, x = -1, y = -1, picked = -2;
};
Reported Find(const std::string& out, const std::string& what) {
  std::smatch m;
  const std::regex line(what + " (-?\\d+) at pixel \\((-?\\d+), (-?\\d+)\\): picked (-?\\d+)");
  Reported r;
  if (std::regex_search(out, m, line)) {
    r = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
  }
  return r;
}

// Runs a host built against the installed package and checks its picture:
// the red polyline and the blue square where the host says it drew them,
// the white background elsewhere, and the ids picked under both.
void ExpectHostDrawsAndPicks(const std::string& host) {
  ASSERT_FALSE(host.empty()) << Installed::Get().error();
  const std::string picture = Installed::Get().Scratch(fs::path(host).filename().string() + ".png");
  ProcessResult r = RunProcess({host, picture});
  ASSERT_EQ(r.status, 0) << Describe(r);

  Reported polyline = Find(r.out, "polyline"), mesh = Find(r.out, "mesh");
  EXPECT_EQ(polyline.picked, polyline.id) << r.out;
  EXPECT_EQ(polyline.id, 7);
  EXPECT_EQ(mesh.picked, mesh.id) << r.out;
  EXPECT_EQ(mesh.id, 8);

  PngImage image;
  ASSERT_TRUE(ReadPng(picture, &image)) << picture;
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 240);
  ASSERT_TRUE(image.Holds(polyline.x, polyline.y) && image.Holds(mesh.x, mesh.y)) << r.out;
  Rgb line = image.At(polyline.x, polyline.y);
  EXPECT_GT(line.r, 150) << "polyline pixel " << line.r << "," << line.g << "," << line.b;
  EXPECT_LT(line.g, 100);
  EXPECT_LT(line.b, 100);
  Rgb face = image.At(mesh.x, mesh.y);
  EXPECT_GT(face.b, 150) << "mesh pixel " << face.r << "," << face.g << "," << face.b;
  EXPECT_GT(face.b, face.r + 60);
  EXPECT_EQ(image.At(2, 2), (Rgb{255, 255, 255}));
}

TEST(Install, CMakePackageHostDrawsAndPicks) {
  ExpectHostDrawsAndPicks(Installed::Get().CMakeHost());
}

TEST(Install, PkgConfigHostDrawsAndPicks) {
  ExpectHostDrawsAndPicks(Installed::Get().PkgConfigHost());
}

// ldd of every host and of the installed command: the libraries resolve
// into the prefix, never into the build tree; a host has the display library
// although no symbol of it is referenced (the command has it built in).
TEST(Install, HostsResolveTheLibrariesFromThePrefix) {
  Installed& installed = Installed::Get();
  const std::string command = (installed.prefix() / "bin" / "vorerar").string();
  const std::vector<std::pair<std::string, std::vector<const char*>>> programs = {
      {installed.CMakeHost(), {std::begin(kLibraries), std::end(kLibraries)}},
      {installed.PkgConfigHost(), {std::begin(kLibraries), std::end(kLibraries)}},
      {command, {"libZimGlobals.so.1", "libvorerar_platform.so.1"}}};
  ASSERT_TRUE(installed.error().empty()) << installed.error();
  const fs::path lib = fs::canonical(installed.prefix() / "lib");
  for (const auto& [host, libraries] : programs) {
    ProcessResult r = RunProcess({"ldd", host});
    ASSERT_EQ(r.status, 0) << Describe(r);
    for (const char* library : libraries) {
      std::smatch m;
      const std::regex resolved(std::string("\\s") + library + " => (\\S+)");
      ASSERT_TRUE(std::regex_search(r.out, m, resolved)) << host << " needs " << library << "\n"
                                                         << r.out;
      EXPECT_EQ(fs::canonical(m[1].str()).parent_path(), lib) << host << ": " << m[0];
    }
  }
}

// A host that loads the module at run time finds it by its soname beside
// the globals library, without naming a path, without linking it, and
// without the development link libvorerar.so.
TEST(Install, HostLoadsTheModuleBySoname) {
  Installed& installed = Installed::Get();
  const std::string host = installed.LoadingHost();
  ASSERT_FALSE(host.empty()) << installed.error();
  ProcessResult r = RunProcess({host});
  ASSERT_EQ(r.status, 0) << Describe(r);
  EXPECT_NE(r.out.find("loaded 154 operations, picked 42"), std::string::npos) << r.out;
  ProcessResult ldd = RunProcess({"ldd", host});
  EXPECT_EQ(ldd.out.find("libvorerar.so"), std::string::npos) << "not linked:\n" << ldd.out;
}

// The installed command runs from the moved prefix.
TEST(Install, CommandRunsFromThePrefix) {
  Installed& installed = Installed::Get();
  ASSERT_TRUE(installed.error().empty()) << installed.error();
  ProcessResult r = RunProcess({(installed.prefix() / "bin" / "vorerar").string(), "--version"});
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_NE(r.out.find("vorerar 0.1"), std::string::npos) << r.out;
  // Its manual page and its bash completion come with it.
  const fs::path share = installed.prefix() / "share";
  EXPECT_TRUE(fs::is_regular_file(share / "man" / "man1" / "vorerar.1"));
  EXPECT_TRUE(fs::is_regular_file(share / "bash-completion" / "completions" / "vorerar"));
  // The HTML documentation, when `make docs` made it in this build.
  if (fs::exists(fs::path(VORERAR_BUILD_DIR) / "docs" / "html" / "index.html")) {
    EXPECT_TRUE(fs::is_regular_file(share / "doc" / "vorerar" / "html" / "index.html"));
  }
}

// objdump -p: each library carries its soname, and a host needs the
// display library by that name.
TEST(Install, LibrariesCarryTheirSonames) {
  Installed& installed = Installed::Get();
  ASSERT_TRUE(installed.error().empty()) << installed.error();
  for (const char* library : kLibraries) {
    const fs::path file = installed.prefix() / "lib" / library;
    ProcessResult r = RunProcess({"objdump", "-p", file.string()});
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_TRUE(std::regex_search(r.out, std::regex(std::string("SONAME\\s+") + library))) << r.out;
    // The real file carries the full version; the soname is a link to it.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_TRUE(fs::is_symlink(file.parent_path() / fs::path(library).stem()))
        << "development link " << fs::path(library).stem();
  }
  const std::string host = installed.CMakeHost();
  ASSERT_FALSE(host.empty()) << installed.error();
  ProcessResult r = RunProcess({"objdump", "-p", host});
  EXPECT_TRUE(std::regex_search(r.out, std::regex("NEEDED\\s+libvorerar\\.so\\.1"))) << r.out;
}

// The quoted includes of a header.
std::vector<std::string> QuotedIncludes(const fs::path& header) {
  std::ifstream in(header);
  std::vector<std::string> names;
  const std::regex include("^#include \"([^\"]+)\"");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, include)) names.push_back(m[1]);
  }
  return names;
}

// include/vorerar holds the host headers and exactly the headers they
// include, and each of them compiles on its own.
TEST(Install, HeadersAreExactlyWhatHostsIncludeAndStandAlone) {
  Installed& installed = Installed::Get();
  ASSERT_TRUE(installed.error().empty()) << installed.error();
  const fs::path include = installed.prefix() / "include" / "vorerar";
  std::set<std::string> needed;
  std::vector<std::string> pending(std::begin(kHostHeaders), std::end(kHostHeaders));
  while (!pending.empty()) {
    std::string name = pending.back();
    pending.pop_back();
    if (!needed.insert(name).second) continue;
    ASSERT_TRUE(fs::exists(include / name)) << name << " is included but not installed";
    for (const std::string& n : QuotedIncludes(include / name)) pending.push_back(n);
  }
  std::set<std::string> present;
  for (const auto& entry : fs::recursive_directory_iterator(include)) {
    if (entry.is_regular_file()) present.insert(fs::relative(entry.path(), include).string());
  }
  EXPECT_EQ(present, needed);

  for (const std::string& name : present) {
    const std::string source = installed.Scratch("alone.cpp");
    std::ofstream(source) << "#include \"" << name << "\"\n";
    ProcessResult r = RunProcess({VORERAR_CXX, "-std=c++20", "-fsyntax-only", "-Wall", "-Werror",
                                  "-I" + include.string(), source});
    EXPECT_EQ(r.status, 0) << name << "\n" << Describe(r);
  }
}

}  // namespace
}  // namespace vorerar::testing
