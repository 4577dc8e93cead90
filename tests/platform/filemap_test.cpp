// Files and file mapping: growth allocated at once, the one-step rename,
// flushing, and paths that are not plain files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/winbase.h"

namespace {

namespace fs = std::filesystem;

// Runs the Win32-style file calls on real files in a temporary folder made fresh for each test,
// and checks the outcome mostly through POSIX calls and standard streams, so that the layer is not
// judged by its own answers. Path builds names inside the folder, while Write and Read move whole
// contents past the layer. A mapping is made from an open file handle and views from the mapping;
// the tests release them in the opposite order. Where an error code matters, GetLastError is read
// straight after the failed call, before another call can replace it.
class FileMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so this must be a writable array and not a pointer
    // to a literal.
    char name[] = "/tmp/vorerar-filemap-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
  }
  // This also runs when an ASSERT has ended a test early, so no folder is left behind; links are
  // removed without following them.
  void TearDown() override { fs::remove_all(folder); }
  std::string Path(const char* name) const { return (folder / name).string(); }
  static void Write(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next call looks at it.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string here and not a test failure.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::path folder;
};

// A grown file has its blocks on the disk before any page is written, so a
// store into the mapping can never find the disk full.
TEST_F(FileMapping, GrowthIsAllocatedWhenTheMappingIsMade) {
  const std::string path = Path("grown");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // 196731 bytes: the odd 123 puts the end inside a page, so the partial tail is tested too.
  const DWORD size = 3 * 65536 + 123;
  // The file is new and empty, so the mapping's size alone makes it grow from 0 to 196731 bytes.
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, size, nullptr);
  ASSERT_NE(mapping, nullptr);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size);
  // st_blocks counts units of 512 bytes, so at least 385 are needed. A file merely extended with a
  // hole would pass the size check above but fail here.
  EXPECT_GE(static_cast<std::uint64_t>(st.st_blocks) * 512, size) << "not a sparse file";
  // Length 0 maps from the offset to the end of the mapping, here 196731 - 65536 = 131195 bytes,
  // which is just what the memset fills.
  auto* view = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 65536, 0));
  ASSERT_NE(view, nullptr);
  std::memset(view, 0x5A, size - 65536);
  EXPECT_NE(FlushViewOfFile(view, 0), 0);
  EXPECT_NE(UnmapViewOfFile(view), 0);
  EXPECT_NE(CloseHandle(mapping), 0);
  EXPECT_NE(FlushFileBuffers(file), 0);
  EXPECT_NE(CloseHandle(file), 0);
  const std::string bytes = Read(path);
  // The byte just before the view keeps the zero it got from growth; the next is the view's first.
  // Together they show that the offset was applied exactly.
  EXPECT_EQ(bytes[65535], '\0');
  EXPECT_EQ(bytes[65536], 0x5A);
  EXPECT_EQ(bytes[size - 1], 0x5A);
}

TEST_F(FileMapping, FlushNeedsAFileOpenForWriting) {
  Write(Path("a"), "x");
  HANDLE reader = CreateFileA(Path("a").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FlushFileBuffers(reader), 0);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
  // The closed handle is passed on purpose: its old value must be recognised as invalid, with a
  // different error from a handle that is open but read-only.
  EXPECT_EQ(FlushFileBuffers(reader), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileMapping, RenameReplacesOnlyWhenAskedAndNeverAFolder) {
  Write(Path("new"), "new");
  Write(Path("old"), "old");
  // Without the replace flag an existing target stops the move, and both files must survive, since
  // the next move uses them again.
  EXPECT_EQ(MoveFileExA(Path("new").c_str(), Path("old").c_str(), 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Read(Path("old")), "old");
  EXPECT_NE(MoveFileExA(Path("new").c_str(), Path("old").c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH),
            0);
  EXPECT_EQ(Read(Path("old")), "new");
  EXPECT_FALSE(fs::exists(Path("new")));

  fs::create_directory(Path("folder"));
  EXPECT_EQ(MoveFileExA(Path("old").c_str(), Path("folder").c_str(), MOVEFILE_REPLACE_EXISTING), 0);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read(Path("old")), "new");
  EXPECT_EQ(MoveFileExA(Path("missing").c_str(), Path("other").c_str(), 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(MoveFileExA(Path("old").c_str(), "", 0), 0);
  // The source exists and the target name is free, so only the flag value can be the reason for
  // this refusal.
  EXPECT_EQ(MoveFileExA(Path("old").c_str(), Path("x").c_str(), 0x100), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A view holds the file's bytes as they were read when it was mapped: a
// file cut by someone else after its mapping was made is refused as a short
// read, never a view with a hole that faults later. A write view's bytes
// reach the file when it is flushed or unmapped, each byte once.
TEST_F(FileMapping, ViewsAreCopiesReadAndWrittenWhole) {
  const std::string path = Path("file");
  Write(path, std::string(3 * 65536, 'a'));
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Sizes of 0 and 0 take the file's present length, 196608 bytes. The mapping keeps to that
  // length after the file is cut below.
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  auto* first = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 65536));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[100], 'a');
  // This leaves 65546 bytes: the whole range of the first view and 10 bytes of the range after it.
  ASSERT_EQ(truncate(path.c_str(), 65536 + 10), 0);
  // The range lies inside the mapping's size, but the file now holds only 10 of its 65536 bytes.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 65536), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  void* held = MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 10);
  EXPECT_NE(held, nullptr) << "the bytes the file still holds map";
  EXPECT_NE(UnmapViewOfFile(held), 0);

  std::memset(first, 'b', 200);
  EXPECT_EQ(Read(path)[0], 'a') << "not before a flush";
  // Only bytes 0 to 99 are written, so the four bytes read from 98 are two new ones and two old
  // ones.
  EXPECT_NE(FlushViewOfFile(first, 100), 0);
  EXPECT_EQ(Read(path).substr(98, 4), "bbaa");
  // Unmapping writes what the partial flush left out, so bytes 100 to 199 arrive now.
  EXPECT_NE(UnmapViewOfFile(first), 0);
  EXPECT_EQ(Read(path).substr(98, 4), "bbbb");
  EXPECT_EQ(Read(path).size(), 65536u + 10) << "the rest of the view is its old bytes";
  EXPECT_NE(CloseHandle(mapping), 0);
  EXPECT_NE(CloseHandle(file), 0);
}

// What a path names, as the attributes tell it; only regular files and
// links are ever replaced or removed by name; a replaced file's
// permissions stay with the name.
TEST_F(FileMapping, AttributesAndWhatMayBeReplaced) {
  Write(Path("plain"), "p");
  Write(Path("locked"), "l");
  ASSERT_EQ(chmod(Path("locked").c_str(), 0444), 0);
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  fs::create_directory(Path("folder"));
  // The relative target is resolved from the link's own folder, so the link leads to the plain
  // file made above.
  fs::create_symlink("plain", Path("link"));
  EXPECT_EQ(GetFileAttributesA(Path("plain").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesA(Path("locked").c_str()), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(GetFileAttributesA(Path("pipe").c_str()), FILE_ATTRIBUTE_DEVICE);
  EXPECT_EQ(GetFileAttributesA(Path("folder").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  // A link reports what its target is, with the reparse flag added to tell it from the target
  // itself.
  EXPECT_EQ(GetFileAttributesA(Path("link").c_str()),
            FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesA(Path("missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  Write(Path("new"), "n");
  // The refused calls must leave "new" in place, because the successful replacement further down
  // uses it.
  EXPECT_EQ(MoveFileExA(Path("new").c_str(), Path("pipe").c_str(), MOVEFILE_REPLACE_EXISTING), 0);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeleteFileA(Path("pipe").c_str()), 0);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReplaceFileA(Path("pipe").c_str(), Path("new").c_str(), nullptr, 0, nullptr, nullptr),
            0);
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));

  // Under the common umask of 022 "new" has mode 0644, so finding 0640 after the replacement shows
  // that the mode came from the replaced file.
  ASSERT_EQ(chmod(Path("plain").c_str(), 0640), 0);
  EXPECT_NE(ReplaceFileA(Path("plain").c_str(), Path("new").c_str(), nullptr,
                         REPLACEFILE_WRITE_THROUGH, nullptr, nullptr),
            0);
  EXPECT_EQ(Read(Path("plain")), "n");
  struct stat st {};
  ASSERT_EQ(stat(Path("plain").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The file to be replaced must exist; a replacement that is present does not make up for it.
  EXPECT_EQ(
      ReplaceFileA(Path("missing").c_str(), Path("plain").c_str(), nullptr, 0, nullptr, nullptr),
      0);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A named pipe without a writer neither holds the caller nor maps.
TEST_F(FileMapping, NamedPipeOpensWithoutWaitingAndDoesNotMap) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  // A plain POSIX open of a pipe for reading waits until a writer comes, and none does here, so a
  // blocking open would hang the test.
  HANDLE h = CreateFileA(Path("pipe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD high = 0;
  EXPECT_EQ(GetFileSize(h, &high), 0u);
  EXPECT_EQ(CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  CloseHandle(h);
}

}  // namespace
