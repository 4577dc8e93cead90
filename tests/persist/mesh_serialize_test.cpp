// The mesh section of a scene file: its item layout, a round trip field for
// field, old versions, and damaged files that must load without harm.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "persist/serialize.h"
#include "tests/common/byte_writer.h"
#include "tests/common/mesh_recorder.h"

namespace vorerar {
namespace {

using testing::Material;
using testing::MeshRecorder;
using testing::PolygonMesh;
using testing::Square;
using Bytes = std::vector<unsigned char>;

// The counting, writing and reading passes must share one window size, because a scene read with
// another window than it was written with does not come back the same.
constexpr DWORD kWindow = 1u << 20;

// Runs Serialize twice over the same container: the first pass only counts, so that the second can
// write into a buffer of exactly the right length. Both passes must therefore visit the same
// items, or the writer would not fit the counted size.
Bytes Store(zimShowMeshBufferContainer& c) {
  zimShowSerializeFileSize counter(0, kWindow);
  c.Serialize(&counter);
  Bytes bytes(counter.CountedLength());
  zimShowSerializeFilter writer(0, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr,
                                kWindow);
  c.Serialize(&writer);
  // The writer works on memory owned by bytes, so its view is closed before the vector is handed
  // to the caller.
  writer.UnmapView();
  return bytes;
}

// The direction comes from the filter, not from the container: the Serialize call that stored the
// section also reads it. The version tells the reader which optional material fields to expect.
void Load(zimShowMeshBufferContainer& c, const Bytes& bytes, LONG version = 5) {
  zimShowSerializeFilter reader(
      zimShowSerializeFilter::MemoryImage{bytes.data(), static_cast<DWORD>(bytes.size())}, kWindow,
      version);
  c.Serialize(&reader);
}

using Writer = testing::ByteWriter;

class MeshSection : public testing::MeshTest {
 protected:
  // Materials of all kinds and meshes of all kinds: wires, a polygon with a
  // hole, a triangulated copy and a copy made after the triangulation.
  void Fill(zimShowMeshBufferContainer& c) {
    Material(c, 255, 255, 0);
    LONG plain = Material(c, 10, 20, 30);
    LONG glass = Material(c, 1, 2, 3, 0.5f);
    c.ScreenCoordDir(glass, 1);
    c.ShowDir(plain, 2);
    c.AppendMaterial(plain);
    ULONG a = PolygonMesh(c, 40, Square());
    c.AppendMesh(a);
    ULONG b = c.CreateMesh(41);
    std::vector<double> xyz;
    // A hexagon of radius 4, since 1.0472 is about pi/3; i = 1 gives roughly (2, 3.46, 0). These
    // are vertices 0 to 5, and the 2 by 2 square added next becomes 6 to 9, the numbers used by
    // outline and hole.
    for (int i = 0; i < 6; ++i)
      xyz.insert(xyz.end(), {4 * std::cos(i * 1.0472), 4 * std::sin(i * 1.0472), 0});
    xyz.insert(xyz.end(), {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
    c.AppendVertexs(xyz.data(), 10);
    ULONG outline[] = {0, 1, 2, 3, 4, 5}, hole[] = {6, 7, 8, 9};
    c.AppendHole(c.AppendPolygon(outline, nullptr, 6, 1), hole, 4);
    c.AppendMesh(b);
    // The identity with element 12 set to 5, which moves the copies 5 units along x.
    double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    c.AppendMesh(c.CopyMesh(a, 42, shift));
    c.AppendMaterial(glass);
    c.AppendMesh(b);
    // The order matters: meshes added so far are triangulated here, while the copy made next stays
    // untriangulated, so the file holds both states.
    c.Trianglize();
    c.CopyMesh(b, 43, shift);
    MeshRecorder recorder;
    c.SetRender(&recorder);
    // Gives the render start and count fields values worth comparing after a round trip. The
    // recorder is a local object, so the container must let go of it before Fill returns.
    ASSERT_EQ(c.SetupRenderData(), 1);
    c.SetRender(nullptr);
  }
};

template <typename T>
void ExpectSameBuffer(const zimShowBuffer<T>& a, const zimShowBuffer<T>& b, const char* what) {
  ASSERT_EQ(a.count, b.count) << what;
  // An empty buffer may have no data pointer, and memcmp must not be given a null one even for
  // zero bytes.
  if (a.count == 0) return;
  EXPECT_EQ(std::memcmp(a.data, b.data, std::size_t{a.count} * sizeof(T)), 0) << what;
}

TEST_F(MeshSection, RoundTripKeepsEveryField) {
  Fill(*meshes);
  Bytes bytes = Store(*meshes);
  zimShowMeshBufferContainer loaded;
  // A value that loading has to overwrite; the check further down expects 0 again.
  loaded.currentMaterial = 3;
  Load(loaded, bytes);
  const zimShowMeshBufferContainer& a = *meshes;
  // The total counts triangle indices, three to a triangle, so dividing by 3 gives the number of
  // triangles.
  EXPECT_EQ(loaded.statisticCount, static_cast<LONG>(a.triangleTotal / 3));
  ExpectSameBuffer(a.vertices, loaded.vertices, "vertices");
  ExpectSameBuffer(a.wires, loaded.wires, "wires");
  ExpectSameBuffer(a.normals, loaded.normals, "normals");
  ExpectSameBuffer(a.entries, loaded.entries, "entries");
  ExpectSameBuffer(a.triangles, loaded.triangles, "triangles");
  ASSERT_EQ(loaded.meshes.count, a.meshes.count);
  for (ULONG i = 0; i < a.meshes.count; ++i) {
    const zimShowMeshData& x = a.meshes.data[i];
    const zimShowMeshData& y = loaded.meshes.data[i];
    // Flattens a record into one list of numbers, so a mismatch prints the whole mesh rather than
    // a single field.
    auto fields = [](const zimShowMeshData& d) {
      return std::vector<LONG>{d.startPolygon,
                               d.polygonCount,
                               d.startWire,
                               d.wireCount,
                               d.renderWireStart,
                               d.startTriangle,
                               d.triangleCount,
                               d.renderTriangleStart,
                               d.startVertex,
                               d.vertexCount,
                               d.vertexBase,
                               d.startEntry,
                               d.endEntry,
                               d.state,
                               d.id,
                               d.trianglized,
                               d.pickColor.r,
                               d.pickColor.g,
                               d.pickColor.b};
    };
    EXPECT_EQ(fields(y), fields(x)) << "mesh " << i;
  }
  EXPECT_EQ(loaded.triangleTotal, a.triangleTotal);
  EXPECT_EQ(loaded.trianglizedCount, a.trianglizedCount);
  EXPECT_EQ(loaded.vertices.capacity, loaded.vertices.count + 1) << "reserved for the count";
  ASSERT_EQ(loaded.polygons.count, a.polygons.count);
  for (ULONG i = 0; i < a.polygons.count; ++i) {
    const zimshowPolygonData& p = a.polygons.data[i];
    const zimshowPolygonData& q = loaded.polygons.data[i];
    EXPECT_EQ(q.startEntry, p.startEntry);
    EXPECT_EQ(q.vertexCount, p.vertexCount);
    EXPECT_EQ(q.startTriangle, p.startTriangle);
    EXPECT_EQ(q.triangleCount, p.triangleCount);
    EXPECT_EQ(q.normal, p.normal);
    EXPECT_EQ(q.kind, p.kind);
    // Only holes carry their (empty) hole lists in the file.
    EXPECT_EQ(q.holes.count, p.kind == kPolygonHole ? p.holes.count : 0u);
  }
  for (auto list : {&zimShowMeshBufferContainer::materials,
                    &zimShowMeshBufferContainer::translucentMaterials}) {
    const auto& x = a.*list;
    const auto& y = loaded.*list;
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      EXPECT_EQ(y[i].highlight, x[i].highlight);
      EXPECT_EQ(y[i].visible, x[i].visible);
      EXPECT_EQ(y[i].noPick, x[i].noPick);
      EXPECT_EQ(y[i].viewFilter, x[i].viewFilter);
      EXPECT_EQ(y[i].screenCoord, x[i].screenCoord);
      EXPECT_EQ(std::memcmp(&y[i].color, &x[i].color, 6), 0);
      EXPECT_EQ(y[i].tag, x[i].tag);
      EXPECT_EQ(std::memcmp(&y[i].material, &x[i].material, 68), 0);
      ExpectSameBuffer(x[i].members, y[i].members, "members");
      EXPECT_EQ(y[i].renderWireStart, x[i].renderWireStart);
      EXPECT_EQ(y[i].renderWireCount, x[i].renderWireCount);
      EXPECT_EQ(y[i].renderTriangleStart, x[i].renderTriangleStart);
      EXPECT_EQ(y[i].renderTriangleCount, x[i].renderTriangleCount);
    }
  }
  EXPECT_EQ(std::memcmp(&loaded.defaultMaterial, &a.defaultMaterial, 68), 0);
  // Equal bytes alone would also pass if both materials were blank, so one known default value is
  // checked too.
  EXPECT_FLOAT_EQ(loaded.defaultMaterial.Ambient.g, 0.2f);
  EXPECT_EQ(loaded.currentMaterial, 0);
  EXPECT_EQ(loaded.meshes.lastStart, 0u);
  // The copy made after the triangulation is triangulated after loading.
  loaded.Trianglize();
  const zimShowMeshData& late = loaded.meshes.data[loaded.meshes.count - 1];
  EXPECT_EQ(late.trianglized, 1);
  // The last mesh is the copy of the hexagon with the square hole. An outline of 6 and a hole of 4
  // give 6 + 4 + 2 - 2 = 10 triangles, hence 30 indices.
  EXPECT_EQ(late.triangleCount, 30);
}

TEST_F(MeshSection, ItemsFollowTheFileLayout) {
  Fill(*meshes);
  Bytes bytes = Store(*meshes);
  const zimShowMeshBufferContainer& c = *meshes;
  std::size_t polygonBytes = 0;
  for (ULONG i = 0; i < c.polygons.count; ++i) {
    polygonBytes +=
        17 + (c.polygons.data[i].kind == kPolygonHole ? 4 + 4 * c.polygons.data[i].holes.count : 0);
  }
  std::size_t materialBytes = 0;
  for (const auto* list : {&c.materials, &c.translucentMaterials}) {
    // The fixed 116 bytes are highlight 2, three flags 12, screen flag 4, view filter and colour
    // 8, material 68, member count 4, tag 2 and render ranges 16. Each member adds 4.
    for (const zimShowMaterialData& m : *list) materialBytes += 116 + 4 * m.members.count;
  }
  std::size_t entriesAt =
      4 + 4 + 12 * c.vertices.count + 4 + 4 * c.wires.count + 4 + 12 * c.normals.count;
  std::size_t meshesAt =
      entriesAt + 4 + 8 * c.entries.count + 4 + 4 * c.triangles.count + 4 + 4 + polygonBytes;
  // After the mesh records come the triangulated count, one count for each of the two material
  // lists with their records, and the 68 bytes of the default material.
  EXPECT_EQ(bytes.size(), meshesAt + 4 + 62 * c.meshes.count + 4 + 4 + 4 + materialBytes + 68);
  // Copies the bytes out because records of 17 and 62 bytes leave later values unaligned.
  auto u32 = [&](std::size_t at) {
    ULONG v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  EXPECT_EQ(u32(entriesAt), c.entries.count);
  EXPECT_EQ(u32(entriesAt + 4), c.entries.data[0].normal) << "the normal index comes first";
  EXPECT_EQ(u32(entriesAt + 8), c.entries.data[0].vertex);
  // Each mesh record ends with its pick colour and the next mesh's first
  // polygon and polygon count.
  std::size_t tail = meshesAt + 4 + 50;
  // The tail starts 50 bytes into the first record: 50 + 6 for the colour + 4 for the next first
  // polygon + 2 for its polygon count make the 62 bytes of a record.
  EXPECT_EQ(std::memcmp(bytes.data() + tail, &c.meshes.data[0].pickColor, 6), 0);
  EXPECT_EQ(u32(tail + 6), static_cast<ULONG>(c.meshes.data[1].startPolygon));
  USHORT count;
  std::memcpy(&count, bytes.data() + tail + 10, 2);
  EXPECT_EQ(count, c.meshes.data[1].polygonCount);
  std::size_t last = meshesAt + 4 + 62 * c.meshes.count - 6;
  // The last mesh has no successor, so its final six bytes are zero.
  EXPECT_EQ(Bytes(bytes.begin() + last, bytes.begin() + last + 6), Bytes(6, 0));
}

// A section with no entities and one opaque material, written by a given
// file version: screen-coordinate flag from version 5, tag from version 1.
Bytes OneMaterialSection(LONG version) {
  Writer w;
  // A deliberately wrong statistic: with a triangle total of 0 the loaded value must be 0, not 33.
  w.Put<LONG>(33);                              // statistic count
  for (int i = 0; i < 6; ++i) w.Put<ULONG>(0);  // N, W, K, E, T, triangleTotal
  w.Put<ULONG>(0).Put<ULONG>(0).Put<ULONG>(0);  // PG, M, trianglizedCount
  w.Put<ULONG>(1);
  w.Put<USHORT>(1).Put<LONG>(1).Put<LONG>(0).Put<LONG>(1);
  if (version > 4) w.Put<LONG>(1);
  // View filter 2, colour 7, 8, 9, then a zeroed material.
  w.Put<USHORT>(2).Put<USHORT>(7).Put<USHORT>(8).Put<USHORT>(9).Zeros(68);
  w.Put<ULONG>(2).Put<ULONG>(5).Put<ULONG>(6);
  if (version > 0) w.Put<SHORT>(12);
  w.Put<LONG>(0).Put<LONG>(0).Put<LONG>(0).Put<LONG>(0);
  w.Put<ULONG>(0).Zeros(68);
  return w.out;
}

TEST_F(MeshSection, OlderVersionsLackTheScreenFlagAndTheTag) {
  struct Case {
    LONG version;
    LONG screenCoord;
    SHORT tag;
  } cases[] = {{5, 1, 12}, {4, 0, 12}, {0, 0, -1}};
  for (const Case& k : cases) {
    zimShowMeshBufferContainer c;
    // The section and the reader get the same version. Otherwise a flag or tag would be expected
    // where none was written, and every later field would shift. Absent fields read as 0 for the
    // screen flag and -1 for the tag.
    Load(c, OneMaterialSection(k.version), k.version);
    ASSERT_EQ(c.materials.size(), 1u) << k.version;
    const zimShowMaterialData& m = c.materials[0];
    EXPECT_EQ(m.screenCoord, k.screenCoord) << k.version;
    EXPECT_EQ(m.tag, k.tag) << k.version;
    EXPECT_EQ(m.viewFilter, 2) << "the second view filter is kept";
    EXPECT_EQ(m.visible, 0);
    EXPECT_EQ(m.color.b, 9);
    ASSERT_EQ(m.members.count, 2u);
    EXPECT_EQ(m.members.data[1], 6u);
    EXPECT_EQ(c.statisticCount, 0) << "the triangle total decides the statistic";
  }
}

TEST_F(MeshSection, LoadingReplacesEverythingAndAnEmptyFileLeavesItEmpty) {
  Fill(*meshes);
  // With no bytes to read, nothing can overwrite the old content, so the container has to be
  // cleared before reading starts.
  Load(*meshes, Bytes{});
  EXPECT_EQ(meshes->vertices.count + meshes->meshes.count + meshes->polygons.count, 0u);
  EXPECT_EQ(meshes->DirEmpty(), 1);
  EXPECT_EQ(meshes->currentMaterial, 0);
}

TEST_F(MeshSection, HugeCountsAreBoundedByTheBytesLeft) {
  Writer w;
  // Claims 4294967280 vertices but supplies 12 bytes, enough for just one. The count and the
  // reserved memory must follow the bytes present, not the claim.
  w.Put<LONG>(0).Put<ULONG>(0xFFFFFFF0u).Put<float>(1).Put<float>(2).Put<float>(3);
  zimShowMeshBufferContainer c;
  Load(c, w.out);
  EXPECT_EQ(c.vertices.count, 1u);
  EXPECT_LE(c.vertices.capacity, 2u);
}

// Checks that every index the container holds names something.
void ExpectConsistent(zimShowMeshBufferContainer& c) {
  // Triangles index entries, and entries index vertices and normals, so each link of the chain is
  // checked against its own buffer. The indices are unsigned, so a damaged -1 fails as a huge
  // number.
  for (ULONG i = 0; i < c.entries.count; ++i) {
    ASSERT_LT(c.entries.data[i].vertex, c.vertices.count);
    ASSERT_LT(c.entries.data[i].normal, c.normals.count);
  }
  for (ULONG i = 0; i < c.wires.count; ++i) ASSERT_LT(c.wires.data[i], c.vertices.count);
  for (ULONG i = 0; i < c.triangles.count; ++i) ASSERT_LT(c.triangles.data[i], c.entries.count);
}

// Exercises everything that reads the loaded records.
void UseEverything(zimShowMeshBufferContainer& c) {
  MeshRecorder recorder;
  recorder.direct3D = 0;
  c.SetRender(&recorder);
  c.Trianglize();
  c.SetupRenderData();
  c.Render();
  c.RenderPick();
  c.UpdateScreenCoord(1);
  double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  void* out = nullptr;
  // CopyMesh adds meshes while the loop runs, so the count alone would keep moving ahead of m; the
  // limit of 8 ends it.
  for (ULONG m = 0; m < c.meshes.count && m < 8; ++m) {
    c.GetVertexsofMesh(m, out);
    c.GetWiresofMesh(m, out);
    c.GetTriangleIndexsofMesh(m, out);
    c.TransformMeshBy(1, m, identity);
    c.CopyMesh(m, 2, identity);
  }
  // Runs again so that the copies just made from loaded records are triangulated and laid out as
  // well.
  c.Trianglize();
  c.SetupRenderData();
  c.SetRender(nullptr);
}

TEST_F(MeshSection, TruncatedFilesLoadAsFarAsTheyGo) {
  Fill(*meshes);
  Bytes bytes = Store(*meshes);
  // A step of 3 is coprime to 4, so the cuts fall at every position inside 4-byte items, not only
  // between them.
  for (std::size_t n = 0; n <= bytes.size(); n += 3) {
    zimShowMeshBufferContainer c;
    Load(c, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    ExpectConsistent(c);
    // Using the container can add records built from the loaded ones, so consistency is checked
    // again afterwards.
    UseEverything(c);
    ExpectConsistent(c);
  }
}

TEST_F(MeshSection, DamagedFilesNeverLeadOutsideABuffer) {
  Fill(*meshes);
  const Bytes good = Store(*meshes);
  // The fixed seed repeats the same damage on every run, which makes a failing round reproducible.
  std::mt19937 random(20261218);
  for (int round = 0; round < 400; ++round) {
    Bytes bytes = good;
    int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) {
      std::size_t at = random() % bytes.size();
      // Every third round writes only 0xFF, which pushes counts and indices towards their largest
      // values or -1; the other rounds write random bytes.
      bytes[at] = static_cast<unsigned char>(round % 3 == 0 ? 0xFF : random());
    }
    zimShowMeshBufferContainer c;
    Load(c, bytes);
    ExpectConsistent(c);
    UseEverything(c);
    ExpectConsistent(c);
  }
}

}  // namespace
}  // namespace vorerar
