// Damaged mesh sections run through the fuzz target's exercise, whose
// renderer stops the process on any call naming data outside its buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/common/mesh_recorder.h"
#include "tests/fuzz/exercise_mesh.h"
#include "tests/fuzz/inputs.h"

namespace vorerar {
namespace {

using testing::Material;
using testing::PolygonMesh;
using testing::Square;
using Bytes = std::vector<std::uint8_t>;

// A section with every kind of record, behind the exercise's header byte
// (version 5, one large window).
Bytes Section() {
  zimShowMeshBufferContainer c;
  Material(c, 255, 255, 0);
  LONG plain = Material(c, 10, 20, 30);
  Material(c, 1, 2, 3, 0.5f);
  c.AppendMaterial(plain);
  ULONG a = PolygonMesh(c, 1, Square());
  c.AppendMesh(a);
  ULONG b = c.CreateMesh(2);
  std::vector<double> xyz;
  for (int i = 0; i < 6; ++i)
    xyz.insert(xyz.end(), {4 * std::cos(i * 1.0472), 4 * std::sin(i * 1.0472), 0});
  xyz.insert(xyz.end(), {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
  c.AppendVertexs(xyz.data(), 10);
  ULONG outline[] = {0, 1, 2, 3, 4, 5}, hole[] = {6, 7, 8, 9};
  c.AppendHole(c.AppendPolygon(outline, nullptr, 6, 0), hole, 4);
  c.AppendMesh(b);
  c.AppendMaterial(1);
  c.AppendMesh(b);
  c.Trianglize();
  double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
  c.AppendMesh(c.CopyMesh(b, 3, shift));
  zimShowSerializeFileSize counter(0, 1u << 24);
  c.Serialize(&counter);
  Bytes bytes(1 + counter.CountedLength());
  bytes[0] = 0x85;
  zimShowSerializeFilter writer(0, bytes.data() + 1, counter.CountedLength(), nullptr, 1u << 24);
  c.Serialize(&writer);
  writer.UnmapView();
  return bytes;
}

class MeshFuzzCases : public testing::MeshTest {};

TEST_F(MeshFuzzCases, IntactSectionUsesEveryRecord) {
  Bytes bytes = Section();
  {
    zimShowMeshBufferContainer c;
    zimShowSerializeFilter reader(
        zimShowSerializeFilter::MemoryImage{bytes.data() + 1, static_cast<DWORD>(bytes.size() - 1)},
        1u << 24, 5);
    c.Serialize(&reader);
    EXPECT_EQ(c.meshes.count, 3u);
    EXPECT_EQ(c.translucentMaterials.size(), 1u);
    EXPECT_EQ(c.meshes.data[2].startTriangle, -1) << "the copy is still to be triangulated";
  }
  fuzzing::ExerciseMeshSection(bytes.data(), bytes.size());
}

TEST_F(MeshFuzzCases, MutatedSectionsInEveryVersionAndWindow) {
  // The exercise stops the process on any call naming data outside a buffer.
  fuzzing::ExerciseMutations(Section(), 7, 300, fuzzing::ExerciseMeshSection);
}

}  // namespace
}  // namespace vorerar
