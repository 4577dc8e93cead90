// The line and point sections of the scene file: round trips field for
// field, older versions, the exact bytes of small sections, and files that
// end early or lie about their counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "content/point.h"
#include "persist/serialize.h"
#include "platform/win/winbase.h"
#include "store/line.h"
#include "store/mempool.h"

namespace vorerar {
namespace {

// Stores one section into memory, counting first as a save does.
template <typename C>
std::vector<unsigned char> Store(C& c) {
  zimShowSerializeFileSize count(0, 1u << 30);
  c.Serialize(&count);
  std::vector<unsigned char> bytes(count.CountedLength());
  zimShowSerializeFilter f(0, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, 1u << 30);
  c.Serialize(&f);
  EXPECT_EQ(f.position, bytes.size());
  return bytes;
}

// Reads a section from a memory image. A smaller window makes the filter cross window borders as
// it would in a large file, and the version selects which fields are expected in the bytes.
template <typename C>
void Load(C& c, const std::vector<unsigned char>& bytes, LONG version = 5,
          DWORD window = 1u << 30) {
  zimShowSerializeFilter f(
      zimShowSerializeFilter::MemoryImage{bytes.data(), static_cast<DWORD>(bytes.size())}, window,
      version);
  c.Serialize(&f);
}

// Little-endian byte writer for hand-made sections.
struct Bytes {
  std::vector<unsigned char> b;
  // The type argument fixes how many bytes are written, so callers spell it out: Put<USHORT>(1)
  // adds two bytes where a plain Put(1) would add four. Returning the object lets the calls be
  // chained in file order.
  template <typename T>
  Bytes& Put(T v) {
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
    return *this;
  }
  Bytes& Zeros(std::size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
};

class SectionTest : public ::testing::Test {
 protected:
  // Containers local to a test body are destroyed before TearDown runs, so they give their memory
  // back before the pools are released.
  void SetUp() override { SelectPool(nullptr); }
  void TearDown() override { ReleaseAllPools(); }
};

// Gives the fields values that differ between records, so that a field which is dropped or swapped
// with its neighbour shows up in a comparison. One pen is solid, the other has three dashes.
void FillLines(zimShowLineBufferContainer& l) {
  float dashes[] = {2, -1, 0.5f};
  USHORT red[] = {255, 1, 2};
  USHORT blue[] = {3, 4, 255};
  l.CreatePen(nullptr, 0, 1.0f, 10, red, 0);
  l.CreatePen(dashes, 3, 2.5f, -200, blue, 2);
  l.ShowDir(1, 2);
  l.ScreenCoordDir(1, 1);
  const USHORT types[] = {0, kPolylineCircle, kPolylineClosed, kPolylineFilled,
                          kPolylineClosed | kPolylineFilled};
  for (int i = 0; i < 5; ++i) {
    double pts[9] = {double(i), 1, 2, 3, 4, 5, 6, 7, double(8 + i)};
    // The point count alternates 3, 2, 3, 2, 3, which makes 13 vertices in all, and each polyline
    // has a different type. Only the three-point ones use the last coordinate, 8 + i.
    ULONG p = l.CreatePolylines(100 + i, pts, 3 - i % 2, types[i]);
    l.AppendPolylines(p);
  }
  l.ShowPolylines(2, -1);
  l.ShowPolylines(3, 0);
  l.statisticCount = 17;
}

TEST_F(SectionTest, LinesRoundTripFieldForField) {
  zimShowLineBufferContainer a;
  FillLines(a);
  auto bytes = Store(a);
  zimShowLineBufferContainer b;
  // The current pen is not part of the section: the value set here must survive the load.
  b.currentPen = 5;
  Load(b, bytes);
  EXPECT_EQ(b.statisticCount, 17);
  EXPECT_EQ(b.currentPen, 5u);
  ASSERT_EQ(b.vertices.count, a.vertices.count);
  // A vertex is three floats, 12 bytes, and is stored whole, so raw memory can be compared.
  // Polylines are compared by field instead, because their records also hold working data that the
  // file lacks.
  EXPECT_EQ(std::memcmp(b.vertices.data, a.vertices.data, a.vertices.count * 12), 0);
  ASSERT_EQ(b.polylines.count, 5u);
  for (unsigned i = 0; i < 5; ++i) {
    const auto& x = a.polylines.data[i];
    const auto& y = b.polylines.data[i];
    EXPECT_EQ(y.startVertex, x.startVertex);
    EXPECT_EQ(y.endVertex, x.endVertex);
    EXPECT_EQ(y.lineStart, x.lineStart);
    EXPECT_EQ(y.lineEnd, x.lineEnd);
    EXPECT_EQ(y.show, x.show);
    EXPECT_EQ(y.type, x.type);
    EXPECT_EQ(y.id, x.id);
    // A colour is three USHORTs, hence 6 bytes.
    EXPECT_EQ(std::memcmp(&y.pickColor, &x.pickColor, 6), 0);
  }
  ASSERT_EQ(b.pens.size(), 2u);
  for (unsigned i = 0; i < 2; ++i) {
    const zimShowPen& x = a.pens[i];
    const zimShowPen& y = b.pens[i];
    EXPECT_EQ(y.viewFilter, x.viewFilter);
    EXPECT_EQ(y.visible, x.visible);
    EXPECT_EQ(y.noPick, x.noPick);
    EXPECT_EQ(y.screenCoord, x.screenCoord);
    EXPECT_EQ(y.pattern, x.pattern);
    EXPECT_EQ(y.patternScale, x.patternScale);
    EXPECT_EQ(y.dashCount, x.dashCount);
    EXPECT_EQ(y.dashLength, x.dashLength);
    EXPECT_EQ(y.dashes, x.dashes);
    EXPECT_EQ(y.dashScale, x.dashScale);
    EXPECT_EQ(y.width, x.width);
    EXPECT_EQ(std::memcmp(&y.color, &x.color, 6), 0);
    EXPECT_EQ(std::memcmp(&y.material, &x.material, sizeof(D3DMATERIAL9)), 0);
    EXPECT_EQ(y.members, x.members);
  }
  // Storing what was loaded gives the same bytes.
  EXPECT_EQ(Store(b), bytes);
}

TEST_F(SectionTest, PointsRoundTripAndEmptySectionBytes) {
  zimShowPointBufContainer empty;
  auto none = Store(empty);
  // Four fields of four bytes: the statistic count, then the numbers of vertices, points and
  // shapes, all zero.
  EXPECT_EQ(none.size(), 16u);
  EXPECT_EQ(none, std::vector<unsigned char>(16, 0));

  zimShowPointBufContainer a;
  USHORT c1[] = {1, 2, 3};
  a.CreatePointShape(c1, 9, 250, 1);
  for (int i = 0; i < 4; ++i) {
    double xyz[3] = {double(i), 2.5, -1};
    a.CreatePoint(xyz, 40 + i);
  }
  // Adds points 0 to 3 while the first shape is the only one, so the second shape stays without
  // members.
  a.AppendPoint(0, 4);
  a.CreatePointShape(c1, 1, 100, 0);
  a.ScreenCoordDir(1, 1);
  a.ShowDir(1, 2);
  a.ShowPoint(2, 0);
  a.statisticCount = 4;
  auto bytes = Store(a);
  // 4 + 4 + 4*12 + 4 + 4*24 + 4 + shape (2+4*5+6+4+16+8) + shape (.. + 0 members)
  EXPECT_EQ(bytes.size(), 4u + 4 + 48 + 4 + 96 + 4 + (40 + 16) + 40);
  zimShowPointBufContainer b;
  Load(b, bytes);
  EXPECT_EQ(b.statisticCount, 4);
  ASSERT_EQ(b.vertices.count, 4u);
  EXPECT_EQ(std::memcmp(b.vertices.data, a.vertices.data, 48), 0);
  ASSERT_EQ(b.points.count, 4u);
  EXPECT_EQ(std::memcmp(b.points.data, a.points.data, 96), 0);
  ASSERT_EQ(b.shapes.size(), 2u);
  EXPECT_EQ(b.shapes[0].members, a.shapes[0].members);
  EXPECT_EQ(b.shapes[0].size, 2.5f);
  EXPECT_EQ(b.shapes[0].style, 9u);
  EXPECT_EQ(b.shapes[0].viewFilter, 1);
  EXPECT_EQ(b.shapes[1].screenCoord, 1);
  EXPECT_EQ(b.shapes[1].noPick, 1);
  EXPECT_EQ(Store(b), bytes);
}

TEST_F(SectionTest, OlderVersions) {
  // Version 2 lines: no screenCoord, dashLength computed from the dashes.
  Bytes v2;
  // The section head: statistic count, no vertices, no polylines, one pen.
  v2.Put<LONG>(0).Put<ULONG>(0).Put<ULONG>(0).Put<ULONG>(1);
  v2.Put<USHORT>(1).Put<LONG>(1).Put<LONG>(0);               // viewFilter, visible, noPick
  v2.Put<ULONG>(0xF0F0F0F0u).Put<float>(2.0f).Put<LONG>(2);  // pattern, scale, count
  v2.Put<float>(3.0f).Put<float>(-1.5f);                     // dashes
  // Dash scale and width, then 6 bytes of colour and 68 of material, then a member count of zero.
  v2.Put<float>(1.0f).Put<float>(0.5f).Zeros(6 + 68).Put<ULONG>(0);
  zimShowLineBufferContainer l;
  Load(l, v2.b, 2);
  ASSERT_EQ(l.pens.size(), 1u);
  // Gaps are negative and count by their size: 3 + 1.5 = 4.5. The pattern scale of 2 does not
  // enter.
  EXPECT_FLOAT_EQ(l.pens[0].dashLength, 4.5f);
  EXPECT_EQ(l.pens[0].screenCoord, 0);
  EXPECT_EQ(l.pens[0].pattern, 0xF0F0F0F0u);
  EXPECT_FLOAT_EQ(l.pens[0].width, 0.5f);

  // Version 4: dashLength read, screenCoord still absent.
  Bytes v4;
  v4.Put<LONG>(0).Put<ULONG>(0).Put<ULONG>(0).Put<ULONG>(1);
  v4.Put<USHORT>(0).Put<LONG>(1).Put<LONG>(0);
  // The stored length of 9 differs on purpose from the 4.5 the dashes add up to, so the check
  // below can tell a value that was read from one that was computed.
  v4.Put<ULONG>(1).Put<float>(1.0f).Put<LONG>(2).Put<float>(9.0f);
  v4.Put<float>(3.0f).Put<float>(-1.5f);
  v4.Put<float>(1.0f).Put<float>(0.5f).Zeros(6 + 68).Put<ULONG>(1).Put<ULONG>(0);
  // Loads into the container that already holds the version 2 pen: the old list is replaced, not
  // added to, so one pen remains.
  Load(l, v4.b, 4);
  ASSERT_EQ(l.pens.size(), 1u);
  EXPECT_FLOAT_EQ(l.pens[0].dashLength, 9.0f);
  EXPECT_EQ(l.pens[0].screenCoord, 0);
  EXPECT_EQ(l.pens[0].members, (std::vector<ULONG>{0}));

  // Version 4 point shapes lack screenCoord; a view filter above 2 is 2.
  Bytes p4;
  p4.Put<LONG>(0).Put<ULONG>(0).Put<ULONG>(0).Put<ULONG>(1);
  p4.Put<USHORT>(9).Put<LONG>(1).Put<LONG>(1).Put<UINT>(5).Put<float>(3.0f);
  p4.Put<USHORT>(7).Put<USHORT>(8).Put<USHORT>(9).Put<ULONG>(0).Put<LONG>(0).Put<LONG>(0);
  zimShowPointBufContainer p;
  Load(p, p4.b, 4);
  ASSERT_EQ(p.shapes.size(), 1u);
  EXPECT_EQ(p.shapes[0].viewFilter, 2);
  EXPECT_EQ(p.shapes[0].noPick, 1);
  EXPECT_EQ(p.shapes[0].screenCoord, 0);
  EXPECT_EQ(p.shapes[0].style, 5u);
  EXPECT_EQ(p.shapes[0].color.b, 9);
}

TEST_F(SectionTest, TruncatedFilesLoadAsFarAsTheyGo) {
  zimShowLineBufferContainer a;
  FillLines(a);
  auto bytes = Store(a);
  // A step of 7 is no multiple of the four-byte field size, so the cuts also fall inside fields
  // and records. The first cut is an empty file.
  for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
    std::vector<unsigned char> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    zimShowLineBufferContainer b;
    Load(b, part);
    EXPECT_LE(b.vertices.count, a.vertices.count);
    EXPECT_LE(b.pens.size(), a.pens.size());
  }
  // A statistic count the file cannot supply keeps its value.
  zimShowPointBufContainer p;
  p.statisticCount = 3;
  // Two bytes are not enough for the four-byte count.
  Load(p, std::vector<unsigned char>{1, 2});
  EXPECT_EQ(p.statisticCount, 3);
}

// Loaded lists in memory that held other data: room the file does not fill
// holds fresh records (a vertex is (0, 0, 0)), and so do the fields of a
// record that the file does not hold.
TEST_F(SectionTest, LoadedListsInUsedMemoryHoldFreshRecords) {
  // Leaves the next block of `bytes` full of 0xFF bytes.
  auto dirty = [](std::size_t bytes) {
    void* block = PoolAlloc(bytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xFF, bytes);
    PoolFree(block, bytes);
  };
  {
    // Four vertices in windows of 48 bytes: the fourth starts the second
    // window, which the 56-byte file does not hold.
    Bytes v;
    v.Put<LONG>(0).Put<ULONG>(4);
    for (int i = 0; i < 9; ++i) v.Put<float>(1.0f + i);
    // The head takes 8 bytes and three vertices 36, which makes 44. A fourth would need bytes 44
    // to 55 and so cross the border at 48; records are not split, so it moves to 48 and would end
    // at 60, past the 56 bytes present.
    v.Zeros(56 - v.b.size());
    dirty(5 * sizeof(zimShowVertex3d));
    zimShowLineBufferContainer l;
    Load(l, v.b, 5, 48);
    ASSERT_EQ(l.vertices.count, 3u);
    ASSERT_GE(l.vertices.capacity, 4u);
    EXPECT_EQ(l.vertices.data[2].z, 9.0f);
    // Starts at the count and runs to the capacity on purpose: the slots not in use must be clean
    // too.
    for (unsigned i = 3; i < l.vertices.capacity; ++i) {
      EXPECT_EQ(l.vertices.data[i].x, 0.0f) << i;
      EXPECT_EQ(l.vertices.data[i].y, 0.0f) << i;
      EXPECT_EQ(l.vertices.data[i].z, 0.0f) << i;
    }
  }
  {
    // Polylines loaded into memory that held other data: what the file does
    // not hold (the processed range, the bounds, the on-screen mark) is
    // the fresh record's.
    zimShowLineBufferContainer a;
    FillLines(a);
    const auto bytes = Store(a);
    dirty((a.polylines.count + 1) * sizeof(zimShowPolylineData));
    zimShowLineBufferContainer l;
    Load(l, bytes);
    ASSERT_EQ(l.polylines.count, a.polylines.count);
    for (ULONG i = 0; i < l.polylines.count; ++i) {
      const zimShowPolylineData& p = l.polylines.data[i];
      EXPECT_EQ(p.id, a.polylines.data[i].id) << i;
      EXPECT_EQ(p.show, a.polylines.data[i].show) << i;
      EXPECT_EQ(p.startProcessed, 0u) << i;
      EXPECT_EQ(p.endProcessed, 0u) << i;
      EXPECT_EQ(p.bounds.left, 0) << i;
      EXPECT_EQ(p.bounds.bottom, 0) << i;
      EXPECT_EQ(p.onScreen, 1) << i;
    }
  }
}

TEST_F(SectionTest, HostileCountsReserveNothingTheFileCannotHold) {
  Bytes lie;
  lie.Put<LONG>(0).Put<ULONG>(0xFFFFFFF0u);  // four billion vertices
  lie.Zeros(24);
  zimShowLineBufferContainer l;
  Load(l, lie.b);
  // 24 bytes at 12 per vertex.
  EXPECT_EQ(l.vertices.count, 2u);  // what 24 bytes hold
  EXPECT_LE(l.vertices.capacity, 3u);
  Bytes members;
  members.Put<LONG>(0).Put<ULONG>(0).Put<ULONG>(0).Put<ULONG>(1);
  members.Put<USHORT>(0).Put<LONG>(1).Put<LONG>(0).Put<LONG>(0).Put<ULONG>(0).Put<float>(1);
  members.Put<LONG>(0x7FFFFFFF).Put<float>(0);  // a dash count far beyond the file
  // Enough for the rest of the pen, which needs 8 + 6 + 68 + 4 = 86 bytes, so the pen itself still
  // loads.
  members.Zeros(120);
  zimShowLineBufferContainer m;
  Load(m, members.b);
  ASSERT_EQ(m.pens.size(), 1u);
  // The impossible count is dropped to zero, not cut down to what the remaining bytes could hold.
  EXPECT_EQ(m.pens[0].dashCount, 0);
  EXPECT_TRUE(m.pens[0].dashes.empty());
}

TEST_F(SectionTest, SmallWindowsThroughAMappedFile) {
  // A point section larger than one 64 KiB window, stored and opened the
  // way a scene file is.
  zimShowPointBufContainer a;
  USHORT c[] = {1, 1, 1};
  a.CreatePointShape(c, 0, 100, 0);
  for (int i = 0; i < 7000; ++i) {
    double xyz[3] = {double(i), double(i) / 2, 1};
    a.CreatePoint(xyz, i);
  }
  a.AppendPoint(0, 7000);
  const DWORD W = 65536;
  // The count must use the same window size as the writer: records that would cross a border move
  // to the next window, and the gaps this leaves are part of the length.
  zimShowSerializeFileSize count(0, W);
  a.Serialize(&count);
  DWORD length = count.CountedLength();
  // Vertices take 84000 bytes, points 168000 and members 28000, so each long list meets at least
  // one border or lies beyond the first window.
  ASSERT_GT(length, 2 * W);
  std::string path = "/tmp/vorerar_sections_" + std::to_string(::getpid());
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  // Mapping with an explicit length grows the new, empty file to that size.
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, length, nullptr);
  zimShowSerializeFilter w(0, MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, W), length, mapping, W);
  a.Serialize(&w);
  // Offset and position together show that writer and counter slid their windows at the same
  // places.
  EXPECT_EQ(w.windowOffset, count.windowOffset);
  EXPECT_EQ(w.position, count.position);
  // The filter has moved its view since it was built, so it has to release the current one itself;
  // the pointer first passed in is out of date.
  w.UnmapView();
  CloseHandle(mapping);
  CloseHandle(file);

  file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  // The leading 1 selects loading, where 0 stores. This constructor takes no version, so it is set
  // on the next line before anything is read.
  zimShowSerializeFilter r(1, MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, W), length, mapping, W);
  r.version = 5;
  zimShowPointBufContainer b;
  b.Serialize(&r);
  r.UnmapView();
  CloseHandle(mapping);
  CloseHandle(file);
  DeleteFileA(path.c_str());
  ASSERT_EQ(b.vertices.count, 7000u);
  EXPECT_EQ(std::memcmp(b.vertices.data, a.vertices.data, 7000 * 12), 0);
  ASSERT_EQ(b.points.count, 7000u);
  EXPECT_EQ(std::memcmp(b.points.data, a.points.data, 7000 * 24), 0);
  ASSERT_EQ(b.shapes.size(), 1u);
  EXPECT_EQ(b.shapes[0].members.size(), 7000u);
}

}  // namespace
}  // namespace vorerar
