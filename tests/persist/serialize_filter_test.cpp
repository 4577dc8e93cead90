// The serialize filters: the window rule in the counting, writing and
// reading passes (with small windows through the same code), reads past the
// end, and the file-mapping calls underneath.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "persist/serialize.h"
#include "platform/win/winbase.h"

namespace vorerar {
namespace {

constexpr DWORD kGranularity = 65536;

std::string TempPath(const char* name) {
  return "/tmp/vorerar_serialize_" + std::to_string(::getpid()) + "_" + name;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  return bytes;
}

// One item list, run through any filter.
using Items = std::vector<std::vector<unsigned char>>;

Items MakeItems(const std::vector<unsigned>& sizes) {
  Items items;
  unsigned char v = 1;
  for (unsigned n : sizes) {
    std::vector<unsigned char> item(n);
    for (auto& b : item) b = v++ == 0 ? v++ : v - 1;
    items.push_back(item);
  }
  return items;
}

// Stores the items the way a scene file is stored: count, map the counted
// length, write window by window. Returns the writing filter's final state.
struct Pass {
  DWORD offset;
  DWORD position;
  DWORD length;
};

Pass StoreFile(const std::string& path, const Items& items, DWORD window, Pass* counted) {
  zimShowSerializeFileSize count(0, window);
  for (const auto& item : items)
    EXPECT_EQ(count.Write(item.data(), static_cast<unsigned>(item.size())), 1);
  *counted = Pass{count.windowOffset, count.position, count.CountedLength()};
  DWORD length = count.CountedLength();

  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, length, nullptr);
  EXPECT_NE(mapping, nullptr);
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, length > window ? window : length);
  EXPECT_NE(view, nullptr);
  zimShowSerializeFilter f(0, view, length, length > window ? mapping : nullptr, window);
  for (const auto& item : items)
    EXPECT_EQ(f.Write(item.data(), static_cast<unsigned>(item.size())), 1);
  Pass written{f.windowOffset, f.position, length};
  f.UnmapView();
  CloseHandle(mapping);
  CloseHandle(file);
  return written;
}

TEST(SerializeFilter, ProductionWindowIsGranularityTimes800) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwAllocationGranularity, kGranularity);
  EXPECT_EQ(SerializeWindowSize(), 52428800u);
  zimShowSerializeFileSize count;
  EXPECT_EQ(count.countWindowSize, 52428800u);
}

TEST(SerializeFilter, CountingKeepsAnItemEndingAtTheWindowAndMovesOneByteMore) {
  zimShowSerializeFileSize count(0, 16);
  char bytes[16] = {};
  EXPECT_EQ(count.Write(bytes, 12), 1);
  EXPECT_EQ(count.Write(bytes, 4), 1);  // ends exactly at 16
  EXPECT_EQ(count.windowOffset, 0u);
  EXPECT_EQ(count.position, 16u);
  EXPECT_EQ(count.Write(bytes, 1), 1);  // next window
  EXPECT_EQ(count.windowOffset, 16u);
  EXPECT_EQ(count.position, 1u);
  EXPECT_EQ(count.Write(bytes, 16), 1);  // 1 + 16 > 16: next window again
  EXPECT_EQ(count.windowOffset, 32u);
  EXPECT_EQ(count.position, 16u);
  EXPECT_EQ(count.CountedLength(), 48u);
}

TEST(SerializeFilter, WritingPassesMatchCountingAndPadWithZeros) {
  const DWORD W = kGranularity;
  // Fill the first window to its last byte, then one byte more, then items
  // that straddle the next boundary.
  Items items = MakeItems({4, W - 8, 4, 1, 30000, 35534, 3, 8});
  std::string path = TempPath("window");
  Pass counted{};
  Pass written = StoreFile(path, items, W, &counted);
  EXPECT_EQ(written.offset, counted.offset);
  EXPECT_EQ(written.position, counted.position);
  EXPECT_EQ(counted.length, counted.offset + counted.position);

  auto bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), counted.length);
  // The 4th item (1 byte) starts window 1; the first window ends with item 3.
  EXPECT_EQ(std::memcmp(&bytes[W - 4], items[2].data(), 4), 0);
  EXPECT_EQ(bytes[W], items[3][0]);
  // 1 + 30000 + 35534 leaves one byte of the second window: the 3-byte item
  // starts window 2, the byte left is zero, and the 8-byte item follows.
  EXPECT_EQ(bytes[2 * W - 1], 0);
  EXPECT_EQ(bytes[2 * W - 2], items[5].back());
  EXPECT_EQ(bytes[2 * W], items[6][0]);
  EXPECT_EQ(std::memcmp(&bytes[2 * W + 3], items[7].data(), 8), 0);
  EXPECT_EQ(counted.offset, 2 * W);
  EXPECT_EQ(counted.position, 11u);

  // Read back through a mapping, window by window.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD size = GetFileSize(file, nullptr);
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, W);
  zimShowSerializeFilter reader(1, view, size, mapping, W);
  for (const auto& item : items) {
    std::vector<unsigned char> got(item.size());
    ASSERT_EQ(reader.Read(got.data(), static_cast<unsigned>(got.size())), 1);
    EXPECT_EQ(got, item);
  }
  unsigned char extra = 0x5A;
  EXPECT_EQ(reader.Read(&extra, 1), 0);
  EXPECT_EQ(extra, 0x5A);
  reader.UnmapView();
  CloseHandle(mapping);
  CloseHandle(file);
  DeleteFileA(path.c_str());
}

TEST(SerializeFilter, PaddingIsZeroAndReadersSkipIt) {
  // Small windows over a memory image: the same rule without a file.
  const unsigned char image[] = {1, 2, 3, 0, 4, 5, 6, 7, 8, 0, 0, 0};
  zimShowSerializeFilter r(zimShowSerializeFilter::MemoryImage{image, sizeof image}, 4, 5);
  unsigned char three[3];
  unsigned char two[2];
  unsigned char four[4];
  ASSERT_EQ(r.Read(three, 3), 1);
  ASSERT_EQ(r.Read(two, 2), 1);  // 3 + 2 > 4: from offset 4
  EXPECT_EQ(two[0], 4);
  EXPECT_EQ(r.windowOffset, 4u);
  ASSERT_EQ(r.Read(two, 2), 1);  // ends exactly at the window's end
  EXPECT_EQ(two[1], 7);
  EXPECT_EQ(r.position, 4u);
  // Only 4 bytes are left in the image, in a fresh window.
  std::memset(four, 0xEE, sizeof four);
  EXPECT_EQ(r.Read(four, 4), 1);
  EXPECT_EQ(four[0], 8);
  EXPECT_EQ(r.Version(), 5);
}

TEST(SerializeFilter, ReadPastTheEndFailsAndKeepsDestinationAndPosition) {
  const unsigned char image[] = {9, 9, 9, 9, 7, 7};
  zimShowSerializeFilter r(zimShowSerializeFilter::MemoryImage{image, sizeof image}, 1024, 5);
  LONG value = 0;
  ASSERT_EQ(r.Read4(&value), 1);
  LONG kept = 12345;
  EXPECT_EQ(r.Read4(&kept), 0);
  EXPECT_EQ(kept, 12345);
  EXPECT_EQ(r.position, 4u);
  // The file ends at the first item it cannot supply: the two bytes left
  // are the start of that item, not a value of their own.
  USHORT last = 0;
  EXPECT_EQ(r.Read(&last, 2), 0);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(r.BytesLeft(), 0u);
}

TEST(SerializeFilter, DirectionIsChecked) {
  unsigned char buffer[8] = {};
  zimShowSerializeFilter writer(0, buffer, sizeof buffer, nullptr, 1024);
  unsigned char b = 1;
  EXPECT_EQ(writer.Read(&b, 1), 0);
  EXPECT_EQ(writer.Write(&b, 1), 1);
  EXPECT_EQ(writer.Write(buffer, 8), 0);  // past the counted length
  EXPECT_EQ(writer.position, 1u);
  zimShowSerializeFilter reader(zimShowSerializeFilter::MemoryImage{buffer, 8}, 1024, 5);
  EXPECT_EQ(reader.Write(&b, 1), 0);
}

TEST(SerializeFilter, ItemsLargerThanAWindowRunOnAndStayInStep) {
  // An item larger than a window cannot keep the rule; it starts a window
  // and runs on, and every pass agrees where it ends.
  std::vector<unsigned char> image(64, 0);
  std::vector<unsigned char> big(20);
  for (unsigned i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i + 1);
  zimShowSerializeFileSize count(0, 8);
  unsigned char one = 0xAB;
  count.Write(&one, 1);
  count.Write(big.data(), 20);
  count.Write(&one, 1);
  EXPECT_EQ(count.windowOffset, 24u);
  EXPECT_EQ(count.position, 5u);

  // The layout the count describes, read back window by window.
  std::vector<unsigned char> file(29, 0);
  file[0] = 0xAB;
  std::memcpy(&file[8], big.data(), 20);
  file[28] = 0xAB;
  zimShowSerializeFilter r(zimShowSerializeFilter::MemoryImage{file.data(), 29}, 8, 5);
  unsigned char first = 0;
  std::vector<unsigned char> got(20, 0);
  unsigned char last = 0;
  EXPECT_EQ(r.Read(&first, 1), 1);
  EXPECT_EQ(r.Read(got.data(), 20), 1);
  EXPECT_EQ(got, big);
  EXPECT_EQ(r.Read(&last, 1), 1);
  EXPECT_EQ(last, 0xAB);
  EXPECT_EQ(r.windowOffset, 24u);
  EXPECT_EQ(r.position, 5u);
  // A large item that the file does not hold whole fails and leaves its
  // destination alone.
  zimShowSerializeFilter shortFile(zimShowSerializeFilter::MemoryImage{file.data(), 27}, 8, 5);
  shortFile.Read(&first, 1);
  std::vector<unsigned char> untouched(20, 0x11);
  EXPECT_EQ(shortFile.Read(untouched.data(), 20), 0);
  EXPECT_EQ(untouched, std::vector<unsigned char>(20, 0x11));
}

TEST(SerializeFilter, LargeItemsThroughAMappedFile) {
  const DWORD W = kGranularity;
  Items items = MakeItems({10, W + 1000, 4});
  std::string path = TempPath("large");
  Pass counted{};
  Pass written = StoreFile(path, items, W, &counted);
  EXPECT_EQ(written.offset, counted.offset);
  EXPECT_EQ(written.position, counted.position);
  auto bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 2 * W + 1004);
  EXPECT_EQ(std::memcmp(&bytes[W], items[1].data(), W + 1000), 0);
  EXPECT_EQ(std::memcmp(&bytes[2 * W + 1000], items[2].data(), 4), 0);
  DeleteFileA(path.c_str());
}

TEST(SerializeFilter, CountsReadFromAFileAreBoundedByWhatIsLeft) {
  std::vector<unsigned char> image(100, 0);
  zimShowSerializeFilter r(zimShowSerializeFilter::MemoryImage{image.data(), 100}, 1024, 5);
  unsigned char skip[40];
  r.Read(skip, 40);
  EXPECT_EQ(r.BytesLeft(), 60u);
  EXPECT_EQ(r.BoundCount(0xFFFFFFFFu, 12), 5u);
  EXPECT_EQ(r.BoundCount(3, 12), 3u);
  EXPECT_EQ(r.BoundCount(1000, 0), 60u);
  EXPECT_TRUE(r.CountFits(5, 12));
  EXPECT_FALSE(r.CountFits(6, 12));
  EXPECT_TRUE(r.CountFits(0, 12));
  // With windows of 16 bytes, items of 12 leave 4 bytes at each window end.
  zimShowSerializeFilter small(zimShowSerializeFilter::MemoryImage{image.data(), 48}, 16, 5);
  EXPECT_TRUE(small.CountFits(3, 12));
  EXPECT_FALSE(small.CountFits(4, 12));
}

TEST(FileMapping, FailuresAreReportedTheWin32Way) {
  std::string missing = TempPath("missing");
  HANDLE h = CreateFileA(missing.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // The invalid handle names the paging file: a mapping of no size is a bad
  // parameter.
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 0, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  int local = 0;
  EXPECT_EQ(MapViewOfFile(&local, FILE_MAP_READ, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(UnmapViewOfFile(&local), 0);
  // Memory that is no view has nothing to write back.
  EXPECT_NE(FlushViewOfFile(&local, 4), 0);
  EXPECT_EQ(CloseHandle(&local), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(DeleteFileA(missing.c_str()), 0);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// ReadFile reads at the offset it is given, or at the file pointer, which
// moves past the bytes read; at the end of the file a read at the file
// pointer reads 0 bytes, one at an offset fails with ERROR_HANDLE_EOF;
// only handles opened for reading read. A folder is refused whatever the
// creation asks.
TEST(FileMapping, ReadFileReadsAtAnOffsetOrTheFilePointer) {
  const std::string path = TempPath("readfile");
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("0123456789", out);
  std::fclose(out);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char got[8] = {};
  DWORD read = 99;
  EXPECT_NE(ReadFile(h, got, 3, &read, nullptr), 0);
  EXPECT_EQ(std::string(got, read), "012");
  EXPECT_NE(ReadFile(h, got, 3, &read, nullptr), 0);
  EXPECT_EQ(std::string(got, read), "345");
  OVERLAPPED at{};
  at.Offset = 6;
  EXPECT_NE(ReadFile(h, got, 8, &read, &at), 0);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(std::string(got, read), "6789");
  at.Offset = 1;
  EXPECT_NE(ReadFile(h, got, 2, &read, &at), 0);
  EXPECT_EQ(std::string(got, read), "12");
  at.Offset = 10;
  EXPECT_EQ(ReadFile(h, got, 3, &read, &at), 0);
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  EXPECT_EQ(read, 0u);
  CloseHandle(h);
  EXPECT_EQ(ReadFile(h, got, 3, &read, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadFile(writer, got, 3, &read, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(writer);
  DeleteFileA(path.c_str());

  const std::string folder = TempPath("folder");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  for (DWORD creation : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS}) {
    for (DWORD access : {GENERIC_READ, GENERIC_READ | GENERIC_WRITE}) {
      SCOPED_TRACE(testing::Message() << "creation " << creation << ", access " << access);
      EXPECT_EQ(CreateFileA(folder.c_str(), access, 0, nullptr, creation, 0, nullptr),
                INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
  }
  std::filesystem::remove(folder);
}

TEST(FileMapping, MappingGrowsTheFileAndViewsKeepTheirBounds) {
  std::string path = TempPath("grow");
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // An empty file has nothing to map; read-only mappings cannot grow it.
  EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 100, nullptr), nullptr);
  HANDLE mapping =
      CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 2 * kGranularity + 10, nullptr);
  ASSERT_NE(mapping, nullptr);
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file, &high), 2 * kGranularity + 10);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 4096, 10), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 2 * kGranularity, 11), nullptr);
  auto* tail =
      static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 2 * kGranularity, 0));
  ASSERT_NE(tail, nullptr);
  std::memcpy(tail, "0123456789", 10);
  EXPECT_NE(FlushViewOfFile(tail + 3, 4), 0);
  EXPECT_NE(UnmapViewOfFile(tail), 0);
  EXPECT_EQ(UnmapViewOfFile(tail), 0);
  EXPECT_NE(CloseHandle(mapping), 0);
  EXPECT_NE(CloseHandle(file), 0);
  auto bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 2 * kGranularity + 10);
  EXPECT_EQ(bytes[2 * kGranularity + 9], '9');
  EXPECT_EQ(bytes[0], 0);
  // Opened read-only, the file cannot get a writable mapping.
  file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(file);
  EXPECT_NE(DeleteFileA(path.c_str()), 0);
}

}  // namespace
}  // namespace vorerar

namespace vorerar {
namespace {

TEST(SerializeFilter, ItemRunsMatchSingleItems) {
  // Runs of items land exactly where the same items one by one would, in
  // the counting, writing and reading passes, across windows of 16 bytes.
  struct Case {
    DWORD start;
    unsigned itemSize;
    unsigned count;
  };
  const Case cases[] = {{0, 4, 9}, {13, 4, 5}, {0, 12, 7}, {5, 6, 11}, {16, 16, 3}, {0, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.itemSize << " " << c.count);
    std::vector<unsigned char> items(c.itemSize * c.count);
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<unsigned char>(i + 1);
    zimShowSerializeFileSize one(c.start, 16);
    for (unsigned i = 0; i < c.count; ++i) one.Write(&items[i * c.itemSize], c.itemSize);
    zimShowSerializeFileSize run(c.start, 16);
    EXPECT_EQ(run.TransferItems(items.data(), c.count, c.itemSize), c.count);
    EXPECT_EQ(run.windowOffset, one.windowOffset);
    EXPECT_EQ(run.position, one.position);

    // The file laid out item by item, read back as one run, and a run
    // that the file ends in the middle of.
    std::vector<unsigned char> file(one.CountedLength(), 0);
    zimShowSerializeFileSize lay(c.start, 16);
    for (unsigned i = 0; i < c.count; ++i) {
      DWORD before = lay.windowOffset + lay.position;
      lay.Write(nullptr, c.itemSize);
      DWORD at = lay.windowOffset + lay.position - c.itemSize;
      (void)before;
      std::memcpy(&file[at], &items[i * c.itemSize], c.itemSize);
    }
    zimShowSerializeFilter r(
        zimShowSerializeFilter::MemoryImage{file.data(), static_cast<DWORD>(file.size())}, 16, 5);
    r.position = c.start;
    std::vector<unsigned char> got(items.size(), 0);
    EXPECT_EQ(r.TransferItems(got.data(), c.count, c.itemSize), c.count);
    EXPECT_EQ(got, items);
    EXPECT_EQ(r.windowOffset, one.windowOffset);
    EXPECT_EQ(r.position, one.position);
    zimShowSerializeFilter cut(
        zimShowSerializeFilter::MemoryImage{file.data(), static_cast<DWORD>(file.size() - 1)}, 16,
        5);
    cut.position = c.start;
    EXPECT_EQ(cut.TransferItems(got.data(), c.count, c.itemSize), c.count - 1);
  }
}

}  // namespace
}  // namespace vorerar

namespace vorerar {
namespace {

// A record of the shape the sections use: fields of 4, 2, 4 and 6 bytes.
struct Record {
  ULONG a = 0;
  USHORT b = 0;
  LONG c = 0;
  USHORT d[3] = {0, 0, 0};
  bool operator==(const Record&) const = default;
};
constexpr unsigned kRecordBytes = 4 + 2 + 4 + 6;

template <typename Port>
void Fields(Port& p, Record& r) {
  p.Item(r.a);
  p.Item(r.b);
  p.Item(r.c);
  p.Transfer(r.d, 6);
}

// Records through a cursor, whole or item by item, land where the same
// items through the filter one by one do, in every pass, whatever the
// window and wherever the file ends.
TEST(SerializeFilter, CursorRecordsMatchSingleItems) {
  std::vector<Record> records(23);
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i] = Record{static_cast<ULONG>(i * 7 + 1),
                        static_cast<USHORT>(i + 100),
                        -static_cast<LONG>(i),
                        {1, static_cast<USHORT>(i), 3}};
  }
  for (DWORD window : {16u, 17u, 23u, 40u, 1024u}) {
    for (DWORD start : {0u, 3u, 11u}) {
      SCOPED_TRACE(testing::Message() << "window " << window << ", start " << start);
      // The reference: one item at a time through the filter.
      zimShowSerializeFileSize oneCount(start, window);
      for (Record& r : records) Fields(oneCount, r);
      const DWORD length = oneCount.CountedLength();
      std::vector<unsigned char> reference(length, 0);
      zimShowSerializeFilter one(zimShowSerializeFilter::MemoryTarget{reference.data(), length},
                                 window);
      one.position = start;
      for (Record& r : records) Fields(one, r);

      zimShowSerializeFileSize cursorCount(start, window);
      cursorCount.WithCursor([&](auto& c) {
        for (Record& r : records) c.Record(kRecordBytes, [&](auto& p) { Fields(p, r); });
      });
      EXPECT_EQ(cursorCount.CountedLength(), length);
      std::vector<unsigned char> bytes(length, 0);
      zimShowSerializeFilter store(zimShowSerializeFilter::MemoryTarget{bytes.data(), length},
                                   window);
      store.position = start;
      store.WithCursor([&](auto& c) {
        for (std::size_t i = 0; i < records.size(); ++i) {
          // Every other record item by item: both kinds meet a window end.
          if (i % 2 == 0) {
            c.Record(kRecordBytes, [&](auto& p) { Fields(p, records[i]); });
          } else {
            Fields(c, records[i]);
          }
        }
      });
      EXPECT_EQ(bytes, reference);
      EXPECT_EQ(store.windowOffset + store.position, length);

      for (DWORD cut : {length, length - 1, length / 2, start + 5}) {
        std::vector<Record> got(records.size(), Record{9, 9, 9, {9, 9, 9}});
        std::vector<Record> want = got;
        zimShowSerializeFilter single(zimShowSerializeFilter::MemoryImage{bytes.data(), cut},
                                      window, 5);
        single.position = start;
        for (Record& r : want) Fields(single, r);
        zimShowSerializeFilter load(zimShowSerializeFilter::MemoryImage{bytes.data(), cut}, window,
                                    5);
        load.position = start;
        load.WithCursor([&](auto& c) {
          for (Record& r : got) c.Record(kRecordBytes, [&](auto& p) { Fields(p, r); });
        });
        EXPECT_EQ(got, want) << "cut at " << cut;
        EXPECT_EQ(load.position, single.position) << "cut at " << cut;
        EXPECT_EQ(load.windowOffset, single.windowOffset) << "cut at " << cut;
      }
    }
  }
}

}  // namespace
}  // namespace vorerar

namespace vorerar {
namespace {

// One read of every kind the sections make, in order: single items of a few
// bytes, items longer than the read buffer and than a window, runs of items,
// items passed over, list blocks and cursor records.
struct ReadStep {
  enum Kind { kItem, kRun, kSkip, kBlock, kRecords } kind;
  unsigned size;   // bytes of the item (of each item of a run)
  unsigned count;  // items of a run, records of a cursor run
};
const ReadStep kSteps[] = {
    {ReadStep::kItem, 4, 1},        {ReadStep::kSkip, 70000, 1}, {ReadStep::kRun, 12, 30000},
    {ReadStep::kRecords, 16, 5000}, {ReadStep::kItem, 2, 1},     {ReadStep::kBlock, 300000, 1},
    {ReadStep::kItem, 200000, 1},   {ReadStep::kRun, 4, 7},      {ReadStep::kRecords, 16, 3},
    {ReadStep::kRun, 8, 100000},    {ReadStep::kItem, 6, 1},     {ReadStep::kSkip, 12, 1000},
    {ReadStep::kItem, 8, 1},
};

// What a step moves when the file holds it.
std::uint64_t MovedWhole(const ReadStep& s) {
  switch (s.kind) {
    case ReadStep::kItem:
    case ReadStep::kBlock:
      return 1;
    case ReadStep::kRecords:
      return std::uint64_t{3} * s.count;
    default:
      return s.count;
  }
}

// What a loading filter made of the steps: the bytes each step gave (what a
// failed item or block left is not compared), where the filter ended and
// what it reported.
struct ReadResult {
  std::vector<std::vector<unsigned char>> got;
  std::vector<std::uint64_t> moved;
  DWORD windowOffset = 0, position = 0;
  std::uint64_t bytesConsumed = 0;
  bool endedShort = false;
};

ReadResult RunSteps(zimShowSerializeFilter& f) {
  ReadResult r;
  for (const ReadStep& s : kSteps) {
    std::vector<unsigned char> bytes(std::size_t{s.size} * s.count, 0xEE);
    std::uint64_t moved = 0;
    switch (s.kind) {
      case ReadStep::kItem:
        moved = f.Transfer(bytes.data(), s.size);
        if (moved == 0) bytes.assign(bytes.size(), 0xEE);
        break;
      case ReadStep::kBlock:
        moved = f.ReadInto(bytes.data(), s.size);
        if (moved == 0) bytes.assign(bytes.size(), 0xEE);
        break;
      case ReadStep::kRun:
        moved = f.TransferItems(bytes.data(), s.count, s.size);
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(moved * s.size), bytes.end(), 0xEE);
        break;
      case ReadStep::kSkip:
        moved = f.SkipItems(s.count, s.size);
        break;
      case ReadStep::kRecords:
        f.WithCursor([&](auto& c) {
          for (unsigned i = 0; i < s.count; ++i) {
            unsigned char* at = bytes.data() + std::size_t{i} * s.size;
            c.Record(s.size, [&](auto& p) {
              moved += p.Transfer(at, 4);
              moved += p.Transfer(at + 4, 2);
              moved += p.Transfer(at + 6, s.size - 6);
            });
          }
        });
        break;
    }
    r.got.push_back(std::move(bytes));
    r.moved.push_back(moved);
  }
  r.windowOffset = f.windowOffset;
  r.position = f.position;
  r.bytesConsumed = f.Report().bytesConsumed;
  r.endedShort = f.EndedShort();
  return r;
}

// A filter that reads a file itself gives every step exactly what the same
// filter over the file's bytes in memory gives, whatever the window, for
// the whole file and for a file that ends early. A file that another
// process cuts after it was opened (its length still the one it had) gives
// what the shorter file gives up to the first step that meets the cut
// (items passed over are not read, so the end is met at the next read
// instead), and the load ends short.
TEST(SerializeFilter, ReadingAFileMatchesTheImageOfItsBytes) {
  std::vector<unsigned char> bytes(2'400'000);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
  }
  const std::string path = TempPath("filesource");
  for (DWORD window : {1000u, 65536u, 1u << 20, 52'428'800u}) {
    for (DWORD length : {2'400'000u, 2'399'999u, 1'300'000u, 333'333u, 40'000u, 3u}) {
      for (bool shrunk : {false, true}) {
        SCOPED_TRACE(testing::Message() << "window " << window << ", length " << length
                                        << (shrunk ? ", cut after opening" : ""));
        zimShowSerializeFilter image(zimShowSerializeFilter::MemoryImage{bytes.data(), length},
                                     window, 5);
        const ReadResult want = RunSteps(image);

        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, length, out);
        std::fclose(out);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const DWORD told = shrunk ? static_cast<DWORD>(bytes.size()) : length;
        zimShowSerializeFilter read(zimShowSerializeFilter::FileSource{file, told}, window);
        const ReadResult got = RunSteps(read);
        CloseHandle(file);
        EXPECT_EQ(got.endedShort, want.endedShort);
        EXPECT_EQ(want.endedShort, length <= 1'300'000u) << "the steps need about 1.9 MB";
        if (shrunk) {
          for (std::size_t i = 0; i < std::size(kSteps); ++i) {
            EXPECT_TRUE(got.got[i] == want.got[i]) << "step " << i;
            if (want.moved[i] != got.moved[i] || want.moved[i] < MovedWhole(kSteps[i])) break;
          }
          continue;
        }
        EXPECT_EQ(got.moved, want.moved);
        EXPECT_TRUE(got.got == want.got);
        EXPECT_EQ(got.windowOffset, want.windowOffset);
        EXPECT_EQ(got.position, want.position);
        EXPECT_EQ(got.bytesConsumed, want.bytesConsumed);
      }
    }
  }
  DeleteFileA(path.c_str());
}

}  // namespace
}  // namespace vorerar
