// The mesh container's records: materials, meshes, polygons and holes,
// copies, dirs, clearing, and what it does with indices that name nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "tests/common/mesh_recorder.h"

namespace vorerar {
namespace {

using testing::Material;
using testing::MeshRecorder;
using testing::PolygonMesh;
using testing::Square;
// Returned by the append and copy calls when they refuse their input. It can't be mistaken for
// index 0, which is a valid result.
constexpr ULONG kNone = 0xFFFFFFFFu;

using MeshContainer = testing::MeshTest;

// The sign of an id names the list and its size the place, counted from 1: 2 is materials[1] and
// -2 is translucentMaterials[1]. That leaves 0 free to mean that no material is current. An alpha
// below 1 puts a material in the translucent list.
TEST_F(MeshContainer, MaterialIdsAreSignedAndTheFirstOpaqueOneHighlights) {
  EXPECT_EQ(Material(*meshes, 1, 2, 3), 1);
  EXPECT_EQ(Material(*meshes, 4, 5, 6), 2);
  EXPECT_EQ(Material(*meshes, 7, 8, 9, 0.5f), -1);
  EXPECT_EQ(Material(*meshes, 7, 8, 9, 0.25f), -2);
  EXPECT_EQ(meshes->materials[0].highlight, 1);
  EXPECT_EQ(meshes->materials[1].highlight, 0);
  EXPECT_EQ(meshes->translucentMaterials[0].highlight, 0);
  EXPECT_EQ(meshes->currentMaterial, -2);
  EXPECT_EQ(meshes->DirEmpty(), 0);
  meshes->ClearDirs();
  EXPECT_EQ(meshes->DirEmpty(), 1);
  EXPECT_EQ(meshes->currentMaterial, 0);
  EXPECT_EQ(Material(*meshes, 1, 1, 1), 1);
  EXPECT_EQ(meshes->materials[0].highlight, 1) << "the first again after ClearDirs";
}

// Zero parts of ambient and diffuse are raised to 0.1 one by one, so diffuse (0.5, 0, 1) becomes
// (0.5, 0.1, 1). The caller's arrays are changed as well as the stored material, so a caller that
// reuses them passes on the raised values.
TEST_F(MeshContainer, CreateMaterialLiftsZeroColoursInTheCallersArrays) {
  USHORT color[3] = {9, 8, 7};
  float ambient[4] = {0, 0, 0, 1}, diffuse[4] = {0.5f, 0, 1, 1}, specular[4] = {0, 0, 0, 1};
  float emissive[4] = {0.3f, 0.3f, 0.3f, 1};
  ASSERT_EQ(meshes->CreateMaterial(5, color, ambient, diffuse, specular, emissive, 0.0f, 2), 1);
  EXPECT_FLOAT_EQ(ambient[0], 0.1f);
  EXPECT_FLOAT_EQ(ambient[2], 0.1f);
  EXPECT_FLOAT_EQ(ambient[3], 1.0f);
  EXPECT_FLOAT_EQ(diffuse[1], 0.1f);
  EXPECT_FLOAT_EQ(specular[0], 0.0f) << "specular is left alone";
  const zimShowMaterialData& m = meshes->materials[0];
  EXPECT_FLOAT_EQ(m.material.Ambient.g, 0.1f);
  EXPECT_FLOAT_EQ(m.material.Diffuse.r, 0.5f);
  EXPECT_FLOAT_EQ(m.material.Emissive.b, 0.3f);
  EXPECT_FLOAT_EQ(m.material.Power, 0.0f);
  EXPECT_EQ(m.viewFilter, 0) << "opaque materials take no view filter";
  EXPECT_EQ(m.tag, 5);
  EXPECT_EQ(m.color.r, 9);
  // The alpha of the diffuse colour alone makes this material translucent; the other arrays may be
  // null.
  float seeThrough[4] = {1, 1, 1, 0.5f};
  ASSERT_EQ(meshes->CreateMaterial(6, nullptr, nullptr, seeThrough, nullptr, nullptr, 8.0f, 2), -1);
  EXPECT_EQ(meshes->translucentMaterials[0].viewFilter, 2);
  EXPECT_FLOAT_EQ(meshes->translucentMaterials[0].material.Power, 8.0f);
}

TEST_F(MeshContainer, ModifyMaterialAddressesBySignedId) {
  Material(*meshes, 1, 1, 1);
  Material(*meshes, 2, 2, 2, 0.5f);
  Material(*meshes, 3, 3, 3, 0.5f);
  USHORT color[3] = {40, 50, 60};
  float diffuse[4] = {0, 0.5f, 0, 1};
  meshes->ModifyMaterial(-2, 11, color, nullptr, diffuse, nullptr, nullptr, 3.0f, 1);
  const zimShowMaterialData& m = meshes->translucentMaterials[1];
  EXPECT_EQ(m.tag, 11);
  EXPECT_EQ(m.color.b, 60);
  EXPECT_FLOAT_EQ(m.material.Diffuse.r, 0.0f) << "no lifting of zeros here";
  EXPECT_FLOAT_EQ(m.material.Ambient.r, 0.0f) << "the material starts from zeros";
  EXPECT_FLOAT_EQ(m.material.Power, 3.0f);
  EXPECT_EQ(m.viewFilter, 1);
  EXPECT_EQ(meshes->translucentMaterials[0].tag, 0);
  // These ids name nothing: 0 is no id, 2 and -3 lie one past their lists, and the last two are
  // the ends of the 32-bit range. The smallest value has no positive counterpart, so turning an id
  // into an index must not rely on plain negation.
  for (LONG id : {0, 2, -3, 0x7FFFFFFF, static_cast<LONG>(0x80000000)}) {
    meshes->ModifyMaterial(id, 99, color, nullptr, diffuse, nullptr, nullptr, 3.0f, 1);
    meshes->ShowDir(id, 0);
    meshes->ClearDir(id);
    meshes->AppendMaterial(id);
  }
  EXPECT_EQ(meshes->materials[0].tag, 0);
  EXPECT_EQ(meshes->materials[0].visible, 1);
  EXPECT_EQ(meshes->currentMaterial, -2);
}

TEST_F(MeshContainer, ShowDirFlagsAndClearDir) {
  LONG id = Material(*meshes, 1, 1, 1);
  ULONG mesh = PolygonMesh(*meshes, 0, Square());
  meshes->AppendMesh(mesh);
  meshes->ShowDir(id, 2);
  meshes->ShowDir(id, -2);
  EXPECT_EQ(meshes->materials[0].visible, 1);
  EXPECT_EQ(meshes->materials[0].noPick, 0);
  meshes->ShowDir(id, 2);
  EXPECT_EQ(meshes->materials[0].noPick, 1);
  meshes->ShowDir(id, 0);
  EXPECT_EQ(meshes->materials[0].visible, 0);
  meshes->ScreenCoordDir(id, 1);
  EXPECT_EQ(meshes->materials[0].screenCoord, 1);
  // Set by hand, so that the reset in ClearDir can be seen without preparing any render data.
  meshes->materials[0].renderWireCount = 5;
  meshes->ClearDir(id);
  EXPECT_EQ(meshes->materials[0].members.count, 0u);
  EXPECT_EQ(meshes->materials[0].renderWireCount, 0);
}

// The totals count triangle corners, three per triangle. A polygon of n corners gives n - 2
// triangles, so 3 and then 6 corners are added. A hole of n corners adds n + 2 triangles, here 6
// and so 18 corners, which makes 27.
TEST_F(MeshContainer, PolygonsAndHolesPredictTheirTriangles) {
  meshes->CreateMesh(0);
  std::vector<double> xyz;
  // Eight points in two rows of four. The quad's corners all lie in the first row, which does no
  // harm because only the counts are checked and nothing is triangulated.
  for (int i = 0; i < 8; ++i) xyz.insert(xyz.end(), {double(i % 4), double(i / 4), 0});
  meshes->AppendVertexs(xyz.data(), 8);
  ULONG tri[] = {0, 1, 5}, quad[] = {0, 1, 2, 3}, hole[] = {4, 5, 6, 7};
  meshes->AppendPolygon(tri, nullptr, 3, 0);
  EXPECT_EQ(meshes->triangleTotal, 3u);
  ULONG q = meshes->AppendPolygon(quad, nullptr, 4, 1);
  EXPECT_EQ(meshes->triangleTotal, 9u);
  EXPECT_EQ(meshes->polygons.data[q].kind, 2);
  ULONG h = meshes->AppendHole(q, hole, 4);
  EXPECT_EQ(meshes->triangleTotal, 27u);
  EXPECT_EQ(meshes->polygons.data[h].kind, kPolygonHole);
  ASSERT_EQ(meshes->polygons.data[q].holes.count, 1u);
  EXPECT_EQ(meshes->polygons.data[q].holes.data[0], h);
  const zimShowMeshData& d = *meshes->Mesh(0);
  EXPECT_EQ(d.polygonCount, 3);
  EXPECT_EQ(d.triangleCount, 27);
  // The mesh's end entry is 3 + 4 = 7, although the entry buffer also holds the hole's 4 corners
  // and so counts 11.
  EXPECT_EQ(d.endEntry, 7) << "hole corners do not count for the mesh's end entry";
  EXPECT_EQ(meshes->entries.count, 11u);
}

TEST_F(MeshContainer, FaceNormalAndGivenNormals) {
  meshes->CreateMesh(0);
  // Host xy plane, counter-clockwise seen from +z: the normal is host +z,
  // stored as the second coordinate.
  double xyz[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  meshes->AppendVertexs(xyz, 3);
  double up[3] = {0, 0, 1};
  ULONG given = meshes->AppendNormal(up);
  ASSERT_EQ(given, 0u);
  // The middle index 77 is out of range on purpose. Such a corner falls back to the face normal,
  // which AppendPolygon computes and stores behind the given one, at index 1.
  ULONG corners[] = {0, 1, 2}, normalIndices[] = {given, 77, given};
  ULONG p = meshes->AppendPolygon(corners, normalIndices, 3, 0);
  LONG face = meshes->polygons.data[p].normal;
  ASSERT_EQ(face, 1);
  EXPECT_NEAR(meshes->normals.data[face].x, 0.0f, 1e-6);
  // The absolute value is compared, so the check holds for either direction of the normal.
  EXPECT_NEAR(std::fabs(meshes->normals.data[face].y), 1.0f, 1e-6);
  EXPECT_EQ(meshes->entries.data[0].normal, given);
  EXPECT_EQ(meshes->entries.data[1].normal, static_cast<ULONG>(face)) << "77 names no normal";
  EXPECT_FLOAT_EQ(meshes->normals.data[0].y, 1.0f) << "normals are stored (x, z, y)";
}

struct BadPolygon {
  // Also becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::vector<ULONG> corners;
};
// A failing case prints its name.
void PrintTo(const BadPolygon& c, std::ostream* os) { *os << c.name; }

class RefusedPolygons : public testing::MeshTest,
                        public ::testing::WithParamInterface<BadPolygon> {};

// The same corners go to AppendPolygon and AppendHole, and after both refusals every count must be
// as before. A partly added polygon would leave entries that no polygon owns, or a total that
// promises triangles nobody makes.
TEST_P(RefusedPolygons, ChangeNothingAndReturnNone) {
  meshes->CreateMesh(0);
  double xyz[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  meshes->AppendVertexs(xyz, 4);
  ULONG all[] = {0, 1, 2, 3};
  // A valid polygon to hang the hole on, so that AppendHole can refuse for the corners alone.
  ULONG outer = meshes->AppendPolygon(all, nullptr, 4, 0);
  ULONG total = meshes->triangleTotal, entries = meshes->entries.count,
        polygons = meshes->polygons.count, normals = meshes->normals.count;
  const std::vector<ULONG>& c = GetParam().corners;
  EXPECT_EQ(meshes->AppendPolygon(c.data(), nullptr, static_cast<int>(c.size()), 0), kNone);
  EXPECT_EQ(meshes->AppendHole(outer, c.data(), static_cast<UINT>(c.size())), kNone);
  EXPECT_EQ(meshes->triangleTotal, total);
  EXPECT_EQ(meshes->entries.count, entries);
  EXPECT_EQ(meshes->polygons.count, polygons);
  EXPECT_EQ(meshes->normals.count, normals);
  EXPECT_EQ(meshes->Mesh(0)->polygonCount, 1);
  EXPECT_EQ(meshes->polygons.data[outer].holes.count, 0u);
}

// Four vertices exist, so 4 is the first index outside. 0xFFFFFFFF plus one wraps round to 0, so a
// range check that adds before it compares would let it pass.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedPolygons,
                         ::testing::Values(BadPolygon{"none", {}}, BadPolygon{"one", {0}},
                                           BadPolygon{"two", {0, 1}},
                                           BadPolygon{"cornerPastTheVertices", {0, 1, 4}},
                                           BadPolygon{"wrappingIndex", {0, 1, 0xFFFFFFFFu}}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(MeshContainer, HoleNeedsAnExistingPolygonAndEverythingNeedsACurrentMesh) {
  double xyz[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  ULONG c[] = {0, 1, 2};
  meshes->AppendVertexs(xyz, 3);
  EXPECT_EQ(meshes->vertices.count, 3u) << "vertices go in without a mesh";
  // The corners are valid here; the call is refused because no mesh is current.
  EXPECT_EQ(meshes->AppendPolygon(c, nullptr, 3, 0), kNone);
  meshes->AppendWires(c, 2);
  EXPECT_EQ(meshes->wires.count, 0u);
  meshes->CreateMesh(0);
  // With a mesh and its vertices in place, the missing polygon 5 is the one reason left to refuse
  // the hole.
  meshes->AppendVertexs(xyz, 3);
  EXPECT_EQ(meshes->AppendHole(5, c, 3), kNone);
}

TEST_F(MeshContainer, WireIndicesCountFromTheLatestVertices) {
  std::vector<double> ten(30, 0.0), three(9, 1.0);
  meshes->CreateMesh(0);
  meshes->AppendVertexs(ten.data(), 10);
  ULONG mesh = meshes->CreateMesh(1);
  meshes->AppendVertexs(three.data(), 3);
  ULONG w[] = {0, 1};
  meshes->AppendWires(w, 2);
  void* out = nullptr;
  ASSERT_EQ(meshes->GetWiresofMesh(mesh, out), 2u);
  // The caller's 0 and 1 count from the three vertices added last, which start at 10, and are
  // stored as 10 and 11.
  EXPECT_EQ(static_cast<ULONG*>(out)[0], 10u);
  EXPECT_EQ(static_cast<ULONG*>(out)[1], 11u);
  // A line whose end names no vertex is left out whole.
  ULONG bad[] = {1, 2, 2, 3, 0, 2};
  // The pairs are (1, 2), (2, 3) and (0, 2). With three vertices index 3 is outside, so the middle
  // pair is dropped and 2 + 4 = 6 indices remain, with the third pair starting at place 4.
  meshes->AppendWires(bad, 6);
  EXPECT_EQ(meshes->GetWiresofMesh(mesh, out), 6u);
  EXPECT_EQ(static_cast<ULONG*>(out)[4], 10u);
  EXPECT_EQ(meshes->GetWiresofMesh(5, out), 0u);
}

// A mesh's vertices run from its own start to the start of the next mesh, or to the end of the
// buffer for the last one. Mesh 0 therefore has 2, and mesh 1 has its own 4 plus the 3 added later
// without a mesh.
TEST_F(MeshContainer, VertexsOfMeshReachToTheNextMesh) {
  std::vector<double> pts(3 * 6, 0.0);
  meshes->CreateMesh(0);
  meshes->AppendVertexs(pts.data(), 2);
  meshes->CreateMesh(1);  // mesh 1 with no current mesh in between
  meshes->AppendVertexs(pts.data(), 4);
  meshes->meshes.lastStart = 5;  // no current mesh: orphan vertices
  meshes->AppendVertexs(pts.data(), 3);
  void* out = nullptr;
  EXPECT_EQ(meshes->GetVertexsofMesh(0, out), 2u);
  EXPECT_EQ(out, meshes->vertices.data);
  EXPECT_EQ(meshes->GetVertexsofMesh(1, out), 7u) << "the last mesh reaches to the end";
  ULONG empty = meshes->CreateMesh(2);
  // Set back to null so that the check below shows whether the call wrote to it.
  out = nullptr;
  EXPECT_EQ(meshes->GetVertexsofMesh(empty, out), 0u);
  EXPECT_EQ(out, nullptr) << "a mesh past the last vertex hands out nothing";
}

TEST_F(MeshContainer, IdentityCopyHasTheSameVerticesAtNewIndices) {
  Material(*meshes, 1, 1, 1);
  ULONG source = PolygonMesh(*meshes, 3, Square(2));
  double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The copy appends the source's vertices, wires and entries again, with vertex indices shifted
  // by the distance between both starts, here 4. Corner normals keep their indices, so source and
  // copy share them.
  ULONG copy = meshes->CopyMesh(source, 4, identity);
  ASSERT_EQ(copy, 1u);
  const zimShowMeshData& s = *meshes->Mesh(source);
  const zimShowMeshData& c = *meshes->Mesh(copy);
  EXPECT_EQ(c.startVertex, 4);
  EXPECT_EQ(c.vertexCount, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(meshes->vertices.data[4 + i].x, meshes->vertices.data[i].x);
    EXPECT_FLOAT_EQ(meshes->vertices.data[4 + i].z, meshes->vertices.data[i].z);
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(meshes->wires.data[c.startWire + i], meshes->wires.data[s.startWire + i] + 4);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(meshes->entries.data[c.startEntry + i].vertex,
              meshes->entries.data[s.startEntry + i].vertex + 4);
    EXPECT_EQ(meshes->entries.data[c.startEntry + i].normal,
              meshes->entries.data[s.startEntry + i].normal);
  }
  // The copy has no triangles yet, and -1 marks that; they come from a later Trianglize.
  EXPECT_EQ(c.startTriangle, -1);
  EXPECT_EQ(c.id, 4);
  EXPECT_EQ(c.pickColor.b, 5);
  EXPECT_EQ(meshes->meshes.lastStart, copy) << "the copy is the current mesh";
  // Without a matrix nothing is copied: the source itself gets the new id, and its own index comes
  // back.
  EXPECT_EQ(meshes->CopyMesh(source, 9, nullptr), source);
  EXPECT_EQ(meshes->Mesh(source)->id, 9);
  EXPECT_EQ(meshes->CopyMesh(42, 9, identity), kNone);
}

TEST_F(MeshContainer, CopyRefusesASourceThatNamesVerticesOutsideItself) {
  ULONG source = PolygonMesh(*meshes, 3, Square());
  // The mesh has four vertices, so this entry points outside it, and shifting the index for a copy
  // would only carry the error on. The refusal has to come before anything is appended, as the
  // unchanged counts show.
  meshes->entries.data[1].vertex = 100;
  double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ULONG vertices = meshes->vertices.count;
  EXPECT_EQ(meshes->CopyMesh(source, 4, identity), kNone);
  EXPECT_EQ(meshes->vertices.count, vertices);
  EXPECT_EQ(meshes->meshes.count, 1u);
}

TEST_F(MeshContainer, TransformMovesVerticesAndKeepsTheIdForZero) {
  ULONG mesh = PolygonMesh(*meshes, 3, Square());
  double scale[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1};
  ULONG normal = meshes->polygons.data[0].normal;
  // Kept by value, because the buffer entry itself is what the transform could change.
  zimShowVertex3d before = meshes->normals.data[normal];
  meshes->TransformMeshBy(0, mesh, scale);
  EXPECT_EQ(meshes->Mesh(mesh)->id, 3);
  // Host (1, 1, 0) -> (3, 4, 1), stored (3, 1, 4).
  EXPECT_FLOAT_EQ(meshes->vertices.data[2].x, 3.0f);
  EXPECT_FLOAT_EQ(meshes->vertices.data[2].y, 1.0f);
  EXPECT_FLOAT_EQ(meshes->vertices.data[2].z, 4.0f);
  EXPECT_FLOAT_EQ(meshes->normals.data[normal].y, before.y) << "normals stay";
  // Without a matrix the call just renumbers the mesh, and the pick colour follows the id: 12
  // gives 13.
  meshes->TransformMeshBy(12, mesh, nullptr);
  EXPECT_EQ(meshes->Mesh(mesh)->id, 12);
  EXPECT_EQ(meshes->Mesh(mesh)->pickColor.b, 13);
}

// A mesh becomes highlighted by joining the material that carries the highlight flag. Hiding does
// not touch that state, while showing the mesh replaces it with the normal one.
TEST_F(MeshContainer, HighlightMembershipAndShowMesh) {
  LONG highlight = Material(*meshes, 255, 255, 0);
  LONG plain = Material(*meshes, 1, 1, 1);
  ULONG a = PolygonMesh(*meshes, 0, Square());
  ULONG b = PolygonMesh(*meshes, 1, Square(2));
  // Makes an existing material current again; creating the second one had moved the current
  // material on.
  meshes->AppendMaterial(highlight);
  meshes->AppendMesh(a);
  meshes->AppendMesh(77);
  meshes->AppendMaterial(plain);
  meshes->AppendMesh(b);
  EXPECT_EQ(meshes->Mesh(a)->state, kMeshHighlighted);
  EXPECT_EQ(meshes->Mesh(b)->state, kMeshShown);
  EXPECT_EQ(meshes->materials[0].members.count, 1u) << "mesh 77 does not exist";
  meshes->ShowMesh(a, 0);
  meshes->ShowMesh(b, 0);
  EXPECT_EQ(meshes->Mesh(a)->state, kMeshHighlighted);
  EXPECT_EQ(meshes->Mesh(b)->state, kMeshHidden);
  meshes->ShowMesh(a, 1);
  EXPECT_EQ(meshes->Mesh(a)->state, kMeshShown);
}

// ClearBufofData empties the meshes but not the member lists, which must survive the release of
// the window's pool that follows. They have to be read through MemberData until the material is
// used again, as the lists' own memory may have gone with the pool.
TEST_F(MeshContainer, MaterialsKeepTheirMembersAcrossThePoolRelease) {
  HWND window = reinterpret_cast<HWND>(0x7700);
  Material(*meshes, 255, 255, 0);
  LONG plain = Material(*meshes, 1, 1, 1);
  for (int i = 0; i < 300; ++i) meshes->AppendMesh(meshes->CreateMesh(i));
  Material(*meshes, 2, 2, 2, 0.5f);
  meshes->AppendMesh(meshes->CreateMesh(1000));
  meshes->ClearBufofData();
  EXPECT_EQ(meshes->IsEmpty(), 1);
  EXPECT_EQ(meshes->meshes.count, 0u);
  // What the host operation does next: the window's pool goes.
  ReleasePool(window);
  SelectPool(window);
  // Member lists are readable while nothing changed them ...
  MeshRecorder recorder;
  meshes->SetRender(&recorder);
  // The 300 member indices name no mesh at this point, so setup and drawing have to skip them and
  // still succeed.
  EXPECT_EQ(meshes->SetupRenderData(), 1);
  meshes->Render();
  unsigned n = 0;
  const ULONG* list = meshes->MemberData(meshes->materials[1], n);
  ASSERT_EQ(n, 300u);
  EXPECT_EQ(list[299], 299u);
  // ... and come back into the new pool when the material is used again.
  meshes->AppendMaterial(plain);
  // The mesh buffer starts again at 0, so the new mesh takes an index that the kept list already
  // holds.
  ULONG mesh = PolygonMesh(*meshes, 5, Square());
  meshes->AppendMesh(mesh);
  ASSERT_EQ(meshes->materials[1].members.count, 301u);
  EXPECT_EQ(meshes->materials[1].members.data[300], mesh);
  ASSERT_EQ(meshes->translucentMaterials[0].members.count, 1u);
  EXPECT_EQ(meshes->translucentMaterials[0].members.data[0], 300u);
  meshes->Trianglize();
  // A square is two triangles, or 6 corners, and two listings make 12. The kept indices 1 to 299
  // name no mesh and add nothing.
  ASSERT_EQ(meshes->SetupRenderData(), 1);
  // The kept index 0 names the new mesh 0 too: it is listed twice now.
  EXPECT_EQ(meshes->materials[1].renderTriangleCount, 12);
}

TEST_F(MeshContainer, ClearBufofDataEmptiesEveryEntityBuffer) {
  Material(*meshes, 1, 1, 1);
  ULONG mesh = PolygonMesh(*meshes, 0, Square());
  meshes->AppendMesh(mesh);
  // Fills the triangle buffer and its counters first, so that clearing them is really tested.
  meshes->Trianglize();
  meshes->ClearBufofData();
  EXPECT_EQ(meshes->vertices.count + meshes->wires.count + meshes->normals.count +
                meshes->entries.count + meshes->triangles.count + meshes->polygons.count +
                meshes->meshes.count,
            0u);
  EXPECT_EQ(meshes->triangleTotal, 0u);
  EXPECT_EQ(meshes->trianglizedCount, 0u);
  EXPECT_EQ(meshes->statisticCount, 0);
  // The material itself stays; removing it takes ClearDirs.
  EXPECT_EQ(meshes->DirEmpty(), 0);
  EXPECT_EQ(meshes->GetVertexBufofMesh(), nullptr);
  EXPECT_EQ(meshes->GetTriangleVertexBufofMesh(), nullptr);
}

// One element more than asked for is reserved in each run, and the 30 sizes both normals and
// polygons. The growth threshold keeps the requested 5 without the spare element.
TEST_F(MeshContainer, AllocBufferReservesFiveRuns) {
  meshes->AllocBuffer(100, 200, 30, 400, 5);
  EXPECT_EQ(meshes->vertices.capacity, 101u);
  EXPECT_EQ(meshes->wires.capacity, 201u);
  EXPECT_EQ(meshes->normals.capacity, 31u);
  EXPECT_EQ(meshes->polygons.capacity, 31u);
  EXPECT_EQ(meshes->entries.capacity, 401u);
  EXPECT_EQ(meshes->meshes.capacity, 6u);
  EXPECT_EQ(meshes->meshes.growthThreshold, 5u);
}

// A copy owns a second list, so writing to b leaves a at 3. A move hands the list over and leaves
// the source with null, so that two destructors never release the same memory.
TEST_F(MeshContainer, CopiedMaterialHasItsOwnMemberList) {
  zimShowMaterialData a;
  ULONG members[] = {3, 4};
  a.members.Append(members, 2);
  a.tag = 7;
  zimShowMaterialData b(a);
  b.members.data[0] = 9;
  EXPECT_EQ(a.members.data[0], 3u);
  EXPECT_EQ(b.members.count, 2u);
  EXPECT_EQ(b.tag, 7);
  zimShowMaterialData c(std::move(b));
  EXPECT_EQ(c.members.data[0], 9u);
  EXPECT_EQ(b.members.data, nullptr);
}

}  // namespace
}  // namespace vorerar
