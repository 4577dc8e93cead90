// Sections that cannot have the memory for one of their lists: the records
// of that list are read over, so every section after it loads whole, and the
// load report names the list that lost them. And the report's account of
// files that end early, lie about their counts, or carry bytes after their
// data.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "content/point.h"
#include "content/text.h"
#include "persist/section.h"
#include "persist/serialize.h"
#include "store/line.h"
#include "store/mesh.h"
#include "tests/common/byte_writer.h"
#include "tests/common/heap_fixture.h"
#include "tests/common/mesh_recorder.h"

namespace vorerar {
namespace {

using testing::TestHeap;
using Bytes = std::vector<unsigned char>;

constexpr DWORD kWindow = 1u << 20;
// Closes the hand-made file: read back only when every section before it
// was read from its own place.
constexpr ULONG kSentinel = 0x5EC7104Eu;

// The four containers of a controller, in file order.
struct Scene {
  zimShowMeshBufferContainer mesh;
  zimShowLineBufferContainer lines;
  zimShowTextBufferContainer texts;
  zimShowPointBufContainer points;
  zimShowBufferContainer* Container(int i) {
    zimShowBufferContainer* all[] = {&mesh, &lines, &texts, &points};
    return all[i];
  }
};

// Every list of the drawing is long enough that its reservation comes from
// the system heap, each with a size of its own.
void Fill(Scene& s) {
  // Meshes: 20 of 7 quadrilaterals each, every quadrilateral with corners
  // of its own, a wire loop per mesh, all in one material.
  testing::Material(s.mesh, 255, 255, 0);
  s.mesh.AppendMaterial(testing::Material(s.mesh, 10, 20, 30));
  for (int m = 0; m < 20; ++m) {
    ULONG mesh = s.mesh.CreateMesh(100 + m);
    std::vector<double> xyz;
    for (int q = 0; q < 7; ++q) {
      const double x = q * 3.0, y = m * 3.0;
      xyz.insert(xyz.end(), {x, y, 0, x + 2, y, 0, x + 2, y + 2, 0, x, y + 2, 0});
    }
    s.mesh.AppendVertexs(xyz.data(), 28);
    std::vector<ULONG> wires;
    for (ULONG q = 0; q < 7; ++q) {
      ULONG corners[] = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3};
      s.mesh.AppendPolygon(corners, nullptr, 4, 0);
      for (ULONG k = 0; k < 4; ++k) wires.push_back(4 * q + k);
    }
    s.mesh.AppendWires(wires.data(), static_cast<int>(wires.size()));
    s.mesh.AppendMesh(mesh);
  }
  s.mesh.Trianglize();

  // Lines: 40 polylines of 9 points, two pens.
  float dashes[] = {2, -1};
  USHORT red[] = {255, 0, 0};
  s.lines.CreatePen(nullptr, 0, 1.0f, 10, red, 0);
  s.lines.CreatePen(dashes, 2, 1.0f, 20, red, 0);
  for (int i = 0; i < 40; ++i) {
    std::vector<double> xyz;
    for (int j = 0; j < 9; ++j) xyz.insert(xyz.end(), {j * 1.0, i * 1.0, 0});
    s.lines.AppendPolylines(s.lines.CreatePolylines(i, xyz.data(), 9, 0));
  }

  // Texts: 300 in one font and colour.
  LOGFONTA font{};
  font.lfHeight = 200;
  std::strcpy(font.lfFaceName, "Arial");
  USHORT blue[] = {0, 0, 255};
  s.texts.CreateTextColor(blue, 0);
  const ULONG f = s.texts.AppendFont(&font, 20.0);
  for (int i = 0; i < 300; ++i) {
    double p[3] = {i * 10.0, 0, 0};
    s.texts.AppendText(s.texts.CreateText(i, "text", p, 24, f, p, nullptr, 0));
  }

  // Points: 150 in one shape.
  s.points.CreatePointShape(blue, 0, 300, 0);
  for (int i = 0; i < 150; ++i) {
    double p[3] = {i * 1.0, 1, 0};
    s.points.CreatePoint(p, 1000 + i);
  }
  s.points.AppendPoint(0, 150);
}

void SerializeAll(Scene& s, zimShowSerializeFilter& f) {
  for (int i = 0; i < 4; ++i) s.Container(i)->Serialize(&f);
  ULONG sentinel = kSentinel;
  f.Item(sentinel);
}

Bytes Store(Scene& s) {
  zimShowSerializeFileSize count(0, kWindow);
  SerializeAll(s, count);
  Bytes bytes(count.CountedLength());
  zimShowSerializeFilter f(
      zimShowSerializeFilter::MemoryTarget{bytes.data(), static_cast<DWORD>(bytes.size())},
      kWindow);
  SerializeAll(s, f);
  return bytes;
}

// One container's section on its own.
Bytes SectionOf(zimShowBufferContainer& c) {
  zimShowSerializeFileSize count(0, kWindow);
  c.Serialize(&count);
  Bytes bytes(count.CountedLength());
  zimShowSerializeFilter f(
      zimShowSerializeFilter::MemoryTarget{bytes.data(), static_cast<DWORD>(bytes.size())},
      kWindow);
  c.Serialize(&f);
  return bytes;
}

struct Loaded {
  LoadReport report;
  ULONG sentinel = 0;
};

Loaded Load(Scene& s, const Bytes& bytes) {
  zimShowSerializeFilter f(
      zimShowSerializeFilter::MemoryImage{bytes.data(), static_cast<DWORD>(bytes.size())}, kWindow,
      kSceneFileVersion);
  Loaded out;
  for (int i = 0; i < 4; ++i) s.Container(i)->Serialize(&f);
  f.Item(out.sentinel);
  out.report = f.Report();
  return out;
}

// A list whose reservation fails: the list's name in the report, its
// container, and the size of its reservation and its record count in the
// drawing.
struct Case {
  const char* list;
  int container;
  std::function<std::size_t(Scene&)> bytes;
  std::function<ULONG(Scene&)> count;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.list; }

template <typename T>
std::size_t Reservation(ULONG count, ULONG spare = 0) {
  return (std::size_t{count} + spare + 1) * sizeof(T);
}

const Case kCases[] = {
    {"mesh vertices", 0,
     [](Scene& s) { return Reservation<zimShowVertex3d>(s.mesh.vertices.count); },
     [](Scene& s) { return s.mesh.vertices.count; }},
    {"wires", 0, [](Scene& s) { return Reservation<ULONG>(s.mesh.wires.count); },
     [](Scene& s) { return s.mesh.wires.count; }},
    {"normals", 0, [](Scene& s) { return Reservation<zimShowVertex3d>(s.mesh.normals.count); },
     [](Scene& s) { return s.mesh.normals.count; }},
    {"entries", 0, [](Scene& s) { return Reservation<CUSTOMINDEXANDNORMAL>(s.mesh.entries.count); },
     [](Scene& s) { return s.mesh.entries.count; }},
    {"triangles", 0, [](Scene& s) { return Reservation<ULONG>(s.mesh.triangles.count); },
     [](Scene& s) { return s.mesh.triangles.count; }},
    {"polygons", 0, [](Scene& s) { return Reservation<zimshowPolygonData>(s.mesh.polygons.count); },
     [](Scene& s) { return s.mesh.polygons.count; }},
    {"meshes", 0, [](Scene& s) { return Reservation<zimShowMeshData>(s.mesh.meshes.count); },
     [](Scene& s) { return s.mesh.meshes.count; }},
    {"line vertices", 1,
     [](Scene& s) { return Reservation<zimShowVertex3d>(s.lines.vertices.count); },
     [](Scene& s) { return s.lines.vertices.count; }},
    {"polylines", 1,
     [](Scene& s) { return Reservation<zimShowPolylineData>(s.lines.polylines.count); },
     [](Scene& s) { return s.lines.polylines.count; }},
    {"text vertices", 2,
     [](Scene& s) { return Reservation<zimShowVertex3d>(s.texts.vertices.count); },
     [](Scene& s) { return s.texts.vertices.count; }},
    {"texts", 2, [](Scene& s) { return Reservation<zimShowTextData*>(s.texts.TextCount()); },
     [](Scene& s) { return s.texts.TextCount(); }},
    {"font texts", 2,
     [](Scene& s) {
       return Reservation<ULONG>(s.texts.fontTable.fonts.data[0]
                                     .angles.data[0]
                                     .widths.data[0]
                                     .heights.data[0]
                                     .texts.count,
                                 1);
     },
     [](Scene& s) {
       return s.texts.fontTable.fonts.data[0]
           .angles.data[0]
           .widths.data[0]
           .heights.data[0]
           .texts.count;
     }},
    {"point vertices", 3,
     [](Scene& s) { return Reservation<zimShowVertex3d>(s.points.vertices.count); },
     [](Scene& s) { return s.points.vertices.count; }},
    {"points", 3, [](Scene& s) { return Reservation<zimShowPoint>(s.points.points.count); },
     [](Scene& s) { return s.points.points.count; }},
};

class SectionCuts : public testing::PoolTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SectionCuts, ListWithoutMemoryIsReadOverAndLaterSectionsLoadWhole) {
  const Case& k = GetParam();
  Scene original;
  Fill(original);
  const Bytes file = Store(original);
  const std::size_t bytes = k.bytes(original);
  const ULONG count = k.count(original);
  ASSERT_GT(bytes, kPoolMaxBlock) << "a reservation the system heap serves";

  // Loaded with memory to spare, the reservation is the only one of its
  // size: failing it fails that list and nothing else.
  {
    Scene whole;
    TestHeap::requests.clear();
    const Loaded loaded = Load(whole, file);
    ASSERT_EQ(RequestsOf(bytes), 1) << k.list;
    EXPECT_TRUE(loaded.report.Whole());
    EXPECT_EQ(loaded.report.cutCount, 0);
  }

  Scene cut;
  TestHeap::failExactly = bytes;
  const Loaded loaded = Load(cut, file);
  TestHeap::failExactly = 0;
  EXPECT_EQ(loaded.sentinel, kSentinel) << "the items after the list were read in step";
  EXPECT_TRUE(loaded.report.EndedWhereItShould());
  EXPECT_EQ(loaded.report.bytesConsumed, file.size());
  EXPECT_EQ(loaded.report.countsCut, 0u);
  EXPECT_EQ(loaded.report.itemsDropped, count);
  ASSERT_EQ(loaded.report.cutCount, 1);
  EXPECT_STREQ(loaded.report.cuts[0].list, k.list);
  EXPECT_EQ(loaded.report.cuts[0].count, count);
  EXPECT_EQ(loaded.report.cuts[0].kept, 0u);
  EXPECT_TRUE(loaded.report.cuts[0].noMemory);
  EXPECT_EQ(k.count(cut), 0u) << "the list is empty";
  // The other containers come back byte for byte; so do the lists of the
  // cut container that follow the cut one (the last of each is checked).
  for (int i = 0; i < 4; ++i) {
    if (i == k.container) continue;
    EXPECT_EQ(SectionOf(*cut.Container(i)), SectionOf(*original.Container(i))) << "container " << i;
  }
  switch (k.container) {
    case 0:
      ASSERT_EQ(cut.mesh.materials.size(), original.mesh.materials.size());
      EXPECT_EQ(cut.mesh.materials[1].members.count, original.mesh.materials[1].members.count);
      EXPECT_EQ(std::memcmp(&cut.mesh.defaultMaterial, &original.mesh.defaultMaterial, 68), 0);
      break;
    case 1:
      ASSERT_EQ(cut.lines.pens.size(), 2u);
      EXPECT_EQ(cut.lines.pens[1].dashes, original.lines.pens[1].dashes);
      EXPECT_EQ(cut.lines.pens[1].members, original.lines.pens[1].members);
      break;
    case 2:
      ASSERT_EQ(cut.texts.textColors.size(), 1u);
      EXPECT_EQ(cut.texts.fontTable.fonts.count, 1u);
      EXPECT_EQ(std::memcmp(cut.texts.fontTable.fonts.data[0].logFont.lfFaceName, "Arial", 6), 0);
      break;
    default:
      ASSERT_EQ(cut.points.shapes.size(), 1u);
      EXPECT_EQ(cut.points.shapes[0].members, original.points.shapes[0].members);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryList, SectionCuts, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.list;
  for (char& ch : name) ch = ch == ' ' ? '_' : ch;
  return name;
});

using Writer = testing::ByteWriter;

LoadReport LoadPoints(zimShowPointBufContainer& p, const Bytes& bytes) {
  zimShowSerializeFilter f(
      zimShowSerializeFilter::MemoryImage{bytes.data(), static_cast<DWORD>(bytes.size())}, kWindow,
      kSceneFileVersion);
  p.Serialize(&f);
  return f.Report();
}

class LoadReports : public testing::PoolTest {};

// What the report says of a section that is whole, one with bytes after
// it, one cut short and one whose count lies.
TEST_F(LoadReports, SayWhereTheDataEnded) {
  zimShowPointBufContainer a;
  USHORT c[] = {1, 2, 3};
  a.CreatePointShape(c, 0, 100, 0);
  double p[3] = {1, 2, 3};
  a.AppendPoint(a.CreatePoint(p, 7), 1);
  const Bytes whole = SectionOf(a);

  zimShowPointBufContainer b;
  LoadReport r = LoadPoints(b, whole);
  EXPECT_TRUE(r.Whole());
  EXPECT_EQ(r.bytesConsumed, whole.size());
  EXPECT_EQ(r.fileLength, whole.size());

  Bytes longer = whole;
  longer.insert(longer.end(), 5, 0);
  r = LoadPoints(b, longer);
  EXPECT_FALSE(r.EndedWhereItShould());
  EXPECT_FALSE(r.RunsPastEnd());
  EXPECT_EQ(r.TrailingBytes(), 5u);

  const Bytes shorter(whole.begin(), whole.end() - 3);
  r = LoadPoints(b, shorter);
  EXPECT_TRUE(r.RunsPastEnd());
  EXPECT_TRUE(r.endedShort);
  EXPECT_EQ(r.TrailingBytes(), 0u);

  // A vertex count of a thousand with room for two: the count is cut.
  Writer lie;
  lie.Put<LONG>(0).Put<ULONG>(1000).Zeros(24);
  r = LoadPoints(b, lie.out);
  EXPECT_EQ(b.vertices.count, 2u);
  EXPECT_TRUE(r.RunsPastEnd());
  EXPECT_EQ(r.countsCut, 1u);
  ASSERT_GE(r.cutCount, 1);
  EXPECT_STREQ(r.cuts[0].list, "point vertices");
  EXPECT_EQ(r.cuts[0].count, 1000u);
  EXPECT_EQ(r.cuts[0].kept, 2u);
  EXPECT_FALSE(r.cuts[0].noMemory);
}

// A text whose length runs past the end of the file, and a pen whose dash
// count does: the file ends there, so none of the record's later fields is
// taken from the bytes that follow.
TEST_F(LoadReports, LengthBeyondTheFileEndsIt) {
  Writer pen;
  pen.Put<LONG>(0).Put<ULONG>(0).Put<ULONG>(0).Put<ULONG>(1);  // no vertices, polylines; 1 pen
  pen.Put<USHORT>(0).Put<LONG>(1).Put<LONG>(0).Put<LONG>(0);  // viewFilter, visible, noPick, screen
  pen.Put<ULONG>(0xFFFFFFFFu).Put<float>(1).Put<LONG>(1000).Put<float>(0);  // 1000 dashes
  pen.Put<float>(7.0f).Put<float>(9.0f).Zeros(6 + 68).Put<ULONG>(0);
  zimShowLineBufferContainer l;
  zimShowSerializeFilter f(
      zimShowSerializeFilter::MemoryImage{pen.out.data(), static_cast<DWORD>(pen.out.size())},
      kWindow, kSceneFileVersion);
  l.Serialize(&f);
  ASSERT_EQ(l.pens.size(), 1u);
  EXPECT_TRUE(l.pens[0].dashes.empty());
  EXPECT_EQ(l.pens[0].dashScale, 1.0f) << "not read from the bytes after the dash count";
  EXPECT_EQ(l.pens[0].width, 1.0f);
  EXPECT_TRUE(f.Report().RunsPastEnd());

  // One text record whose string claims 10,000 bytes, followed by what
  // would be its colour and id.
  Writer text;
  text.Put<LONG>(0);
  for (int i = 0; i < 4; ++i) text.Put<ULONG>(0);  // vertices, glyph vertices, indices, lines
  text.Put<ULONG>(1);                              // one text
  text.Put<LONG>(0).Put<LONG>(0).Zeros(64).Put<LONG>(10000);
  text.Put<USHORT>(9).Put<USHORT>(9).Put<USHORT>(9).Put<LONG>(4242).Zeros(200);
  zimShowTextBufferContainer t;
  zimShowSerializeFilter g(
      zimShowSerializeFilter::MemoryImage{text.out.data(), static_cast<DWORD>(text.out.size())},
      kWindow, kSceneFileVersion);
  t.Serialize(&g);
  ASSERT_EQ(t.TextCount(), 1u);
  EXPECT_EQ(t.Text(0)->length, 0);
  EXPECT_NE(t.Text(0)->id, 4242) << "not read from the bytes after the length";
  EXPECT_TRUE(g.Report().endedShort);
}

}  // namespace
}  // namespace vorerar
