// The safe writing of the tools' files (tools/safefile.h), on links, files,
// read-only files, pipes and device nodes the test makes in its own folder;
// and the command's pictures, which are written that way.
#include "tools/safefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/tool.h"

namespace vorerar::testing {
namespace {

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Text(const fs::path& p) {
  const Bytes b = ReadAll(p);
  return std::string(b.begin(), b.end());
}

struct stat StatOf(const std::string& path, bool follow = true) {
  struct stat st {};
  EXPECT_EQ(follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st), 0) << path;
  return st;
}

std::string WriteText(const std::string& path, const std::string& text) {
  return WriteFileSafely(path, [&](std::FILE* f) {
    return std::fwrite(text.data(), 1, text.size(), f) == text.size();
  });
}

class SafeFile : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return folder_ / name; }
  TempDir folder_;
};

TEST_F(SafeFile, WhatIsAtThePathDecidesHowItIsWritten) {
  // A new file, with the permissions the umask gives.
  const mode_t mask = umask(022);
  EXPECT_EQ(WriteText(File("new.txt"), "new"), "");
  EXPECT_EQ(StatOf(File("new.txt")).st_mode & 0777, 0644u);
  umask(mask);

  // A link into another folder: the file it names is replaced, the link
  // stays.
  fs::create_directory(folder_.path() / "real");
  WriteAll(File("real/target.txt"), {'o', 'l', 'd'});
  fs::create_symlink("real/target.txt", folder_.path() / "link.txt");
  EXPECT_EQ(WriteText(File("link.txt"), "through the link"), "");
  EXPECT_TRUE(fs::is_symlink(folder_.path() / "link.txt"));
  EXPECT_EQ(Text(File("real/target.txt")), "through the link");

  // Permissions and owner stay.
  WriteAll(File("private.txt"), {'o'});
  ASSERT_EQ(chmod(File("private.txt").c_str(), 0600), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(File("private.txt").c_str(), 4321, 5432), 0);
  }
  EXPECT_EQ(WriteText(File("private.txt"), "private"), "");
  const struct stat st = StatOf(File("private.txt"));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (geteuid() == 0) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 5432u);
  }
  EXPECT_EQ(Text(File("private.txt")), "private");

  // Hard links: written in place, every name sees it, a longer old file is
  // cut.
  WriteAll(File("a.txt"), Bytes(500, 'x'));
  fs::create_hard_link(folder_.path() / "a.txt", folder_.path() / "b.txt");
  const ino_t inode = StatOf(File("a.txt")).st_ino;
  EXPECT_EQ(WriteText(File("a.txt"), "both"), "");
  EXPECT_EQ(StatOf(File("b.txt")).st_ino, inode);
  EXPECT_EQ(Text(File("b.txt")), "both");

  // A writer that fails: the old file stays, nothing is left beside it.
  EXPECT_NE(WriteFileSafely(File("new.txt"),
                            [](std::FILE* f) {
                              std::fputs("half", f);
                              return false;
                            }),
            "");
  EXPECT_EQ(Text(File("new.txt")), "new");
  EXPECT_EQ(Listing(folder_.path()), (std::vector<std::string>{"a.txt", "b.txt", "link.txt",
                                                               "new.txt", "private.txt", "real"}));
  EXPECT_EQ(Listing(folder_.path() / "real"), std::vector<std::string>{"target.txt"});
}

TEST_F(SafeFile, RefusesWhatIsNoWritableFileAndTouchesNothing) {
  WriteAll(File("read-only.txt"), {'r'});
  ASSERT_EQ(chmod(File("read-only.txt").c_str(), 0444), 0);
  ASSERT_EQ(mkfifo(File("pipe").c_str(), 0644), 0);
  fs::create_directory(folder_.path() / "folder");
  std::vector<std::string> refused = {"read-only.txt", "pipe", "folder"};
  if (geteuid() == 0) {
    // A device node of a number no driver has, made here.
    ASSERT_EQ(mknod(File("device").c_str(), S_IFCHR | 0644, makedev(240, 78)), 0);
    refused.push_back("device");
  }
  const std::vector<std::string> before = Listing(folder_.path());
  for (const std::string& name : refused) {
    const struct stat was = StatOf(File(name), false);
    EXPECT_NE(WriteText(File(name), "no"), "") << name;
    const struct stat is = StatOf(File(name), false);
    EXPECT_EQ(is.st_ino, was.st_ino) << name;
    EXPECT_EQ(is.st_mode, was.st_mode) << name;
  }
  EXPECT_EQ(Text(File("read-only.txt")), "r");
  EXPECT_EQ(Listing(folder_.path()), before);
}

// The command's pictures: `-o` through a link, over a private or read-only
// file, a pipe or a device node.
TEST_F(ToolTest, PicturesAreWrittenSafely) {
  const Saved saved = SaveScene("good.kx");
  fs::create_directory(File("real"));
  WriteAll(File("real/picture.png"), {'o', 'l', 'd'});
  fs::create_symlink("real/picture.png", File("link.png"));
  ProcessResult r = Vorerar({"render", saved.path, "-o", File("link.png")});
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_TRUE(fs::is_symlink(File("link.png")));
  EXPECT_EQ(ReadAll(File("real/picture.png")).size() > 100, true) << "a picture behind the link";

  WriteAll(File("private.png"), {'o'});
  ASSERT_EQ(chmod(File("private.png").c_str(), 0600), 0);
  r = Vorerar({"render", saved.path, "-o", File("private.png")});
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(StatOf(File("private.png")).st_mode & 0777, 0600u);

  WriteAll(File("read-only.png"), {'r'});
  ASSERT_EQ(chmod(File("read-only.png").c_str(), 0444), 0);
  ASSERT_EQ(mkfifo(File("pipe.png").c_str(), 0644), 0);
  std::vector<std::string> refused = {"read-only.png", "pipe.png"};
  if (geteuid() == 0) {
    ASSERT_EQ(mknod(File("device.png").c_str(), S_IFCHR | 0644, makedev(240, 79)), 0);
    refused.push_back("device.png");
  }
  for (const std::string& name : refused) {
    const struct stat was = StatOf(File(name), false);
    r = Vorerar({"render", saved.path, "-o", File(name)});
    EXPECT_EQ(r.status, 1) << name << "\n" << Describe(r);
    const struct stat is = StatOf(File(name), false);
    EXPECT_EQ(is.st_ino, was.st_ino) << name;
    EXPECT_EQ(is.st_mode, was.st_mode) << name;
  }
  EXPECT_EQ(ReadAll(File("read-only.png")), Bytes{'r'});
}

}  // namespace
}  // namespace vorerar::testing
