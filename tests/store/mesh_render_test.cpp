// Mesh drawing against a recording renderer: setup of the index buffers,
// the face, wire and translucent passes, the pick pass and the screen path.
#include <gtest/gtest.h>

#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "render/pickcolor.h"
#include "tests/common/mesh_recorder.h"

namespace vorerar {
namespace {

using testing::Material;
using testing::MeshRecorder;
using testing::PolygonMesh;
using testing::Square;
using Lines = std::vector<std::string>;

// A highlight material (yellow, id 1), an ordinary one (id 2) and two
// squares: square 0 in both, square 1 in the ordinary one only.
class MeshDrawing : public testing::MeshTest {
 protected:
  void SetUp() override {
    MeshTest::SetUp();
    // Material and PolygonMesh only create the records; the Append calls below decide which
    // material a mesh is listed in. Appending highlight first makes it materials[0] and plain
    // materials[1], the indexes the tests use.
    highlight = Material(*meshes, 255, 255, 0);
    plain = Material(*meshes, 10, 20, 30);
    first = PolygonMesh(*meshes, 7, Square());
    second = PolygonMesh(*meshes, 8, Square(5));
    meshes->AppendMaterial(highlight);
    // AppendMesh adds to the material selected last, so the order of these lines is what puts
    // square 0 in both lists.
    meshes->AppendMesh(first);
    meshes->AppendMaterial(plain);
    meshes->AppendMesh(first);
    meshes->AppendMesh(second);
    meshes->Trianglize();
    meshes->SetRender(&recorder);
  }
  void SetupAndRender() {
    // A failed ASSERT here returns from this helper only, so the calling test carries on. The log
    // is cleared so that it holds just the calls made by Render.
    ASSERT_EQ(meshes->SetupRenderData(), 1);
    recorder.log.clear();
    meshes->Render();
  }

  zimShowDeviceRecord record;
  // Members are built in declaration order, so record has to stay above the recorder that takes
  // its address.
  MeshRecorder recorder{&record};
  LONG highlight = 0, plain = 0;
  ULONG first = 0, second = 0;
};

TEST_F(MeshDrawing, HighlightedMeshKeepsItsFacesWithHighlightNormalsAndItsWiresComeLast) {
  ASSERT_EQ(highlight, 1);
  ASSERT_EQ(plain, 2);
  EXPECT_EQ(meshes->Mesh(first)->state, kMeshHighlighted);
  ASSERT_EQ(meshes->SetupRenderData(), 1);
  // Each square has 4 edges of 2 indices and 2 triangles of 3, so two squares need 16 wire and 12
  // triangle indices. The highlight normals cover square 0's four entries, not square 1's.
  EXPECT_EQ(recorder.Only({"normals", "lock", "unlock"}),
            (Lines{"lock wires 16", "unlock wires", "lock triangles 12", "normals 1.5,2.5,-2 0 4",
                   "unlock triangles"}));
  // Square 0's wires go to the highlight material only; square 1's to the plain one.
  EXPECT_EQ(meshes->materials[0].renderWireStart, 0);
  EXPECT_EQ(meshes->materials[0].renderWireCount, 8);
  EXPECT_EQ(meshes->materials[1].renderWireStart, 8);
  EXPECT_EQ(meshes->materials[1].renderWireCount, 8);
  // Both squares' faces go through the plain material, in member order.
  EXPECT_EQ(meshes->materials[1].renderTriangleCount, 12);
  EXPECT_EQ(meshes->Mesh(second)->renderTriangleStart, 6);
  // Square 1 splits as 0,1,2 and 0,2,3 like square 0, but its entries start after square 0's four,
  // so each index is 4 higher.
  EXPECT_EQ(
      std::vector<ULONG>(recorder.triangleIndices.begin() + 6, recorder.triangleIndices.end()),
      (std::vector<ULONG>{4, 5, 6, 4, 6, 7}));
  EXPECT_EQ(recorder.wireIndices[8], 4u) << "square 1's first wire vertex";
  EXPECT_FLOAT_EQ(recorder.wireVertices[8].x, 5.0f);

  recorder.log.clear();
  meshes->Render();
  // Colour parts reach the face pass divided by 255: 10 becomes 0.0392157. The wire pass takes
  // them as they are and draws the highlight material last, although it is first in the list.
  EXPECT_EQ(recorder.log,
            (Lines{"begin 1", "material 0.0392157,0.0784314,0.117647", "triangles 0 12", "end",
                   "begin 0", "color 10,20,30", "wires 8 8 0", "color 255,255,0", "wires 0 8 0",
                   "end", "begin 2", "end"}));
}

TEST_F(MeshDrawing, HiddenMeshShowsOnlyThroughTheHighlightWires) {
  meshes->ShowMesh(first, 0);
  EXPECT_EQ(meshes->Mesh(first)->state, kMeshHighlighted) << "hiding keeps a highlighted mesh";
  // Showing the mesh ends its highlighted state, and only then does the next call hide it.
  meshes->ShowMesh(first, 1);
  meshes->ShowMesh(first, 0);
  ASSERT_EQ(meshes->Mesh(first)->state, kMeshHidden);
  SetupAndRender();
  // Only square 1 has faces left, 6 indices. Square 0 still appears as the wires 0 to 7 of the
  // highlight material.
  EXPECT_EQ(recorder.Only({"triangles", "wires"}),
            (Lines{"triangles 0 6", "wires 8 8 0", "wires 0 8 0"}));
  // Setup packs the faces that remain, so square 1 moves from start 6 to 0.
  EXPECT_EQ(meshes->Mesh(second)->renderTriangleStart, 0);
  recorder.log.clear();
  meshes->RenderPick();
  EXPECT_EQ(recorder.Only({"color", "triangles"}), (Lines{"color 0,0,9", "triangles 0 6"}));
}

TEST_F(MeshDrawing, HiddenLineSwitchDrawsFacesWithoutMaterials) {
  Settings().hideInvisible = 1;
  SetupAndRender();
  // The settings outlive this test, so the switch has to be put back before the next one runs.
  Settings().hideInvisible = 0;
  EXPECT_TRUE(recorder.Only({"material"}).empty());
  EXPECT_EQ(recorder.Only({"triangles"}), (Lines{"triangles 0 12"}));
}

TEST_F(MeshDrawing, NoPickMaterialIsDrawnButNotPicked) {
  meshes->ShowDir(plain, 2);
  SetupAndRender();
  EXPECT_EQ(recorder.Only({"triangles"}), (Lines{"triangles 0 12"}));
  recorder.log.clear();
  meshes->RenderPick();
  EXPECT_TRUE(recorder.Only({"triangles", "wires"}).empty());
  // The negative value takes the no-pick mark off again. No new setup is needed, because the index
  // ranges were laid out all the same.
  meshes->ShowDir(plain, -2);
  recorder.log.clear();
  meshes->RenderPick();
  // Pick colours are id + 1: 8 and 9; the highlight material never picks.
  EXPECT_EQ(recorder.log, (Lines{"begin 1", "color 0,0,8", "triangles 0 6", "color 0,0,9",
                                 "triangles 6 6", "end"}));
}

TEST_F(MeshDrawing, InvisibleOrFilteredMaterialsAreLeftOut) {
  meshes->ShowDir(plain, 0);
  SetupAndRender();
  // Square 0's wires belong to the highlight material, so hiding the plain one leaves them in
  // place.
  EXPECT_EQ(recorder.Only({"triangles", "wires"}), (Lines{"wires 0 8 0"}));
  recorder.log.clear();
  meshes->RenderPick();
  EXPECT_TRUE(recorder.Only({"triangles", "wires"}).empty()) << "hidden dirs are not picked";
  meshes->ShowDir(plain, 1);
  meshes->ModifyMaterial(plain, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, 2);
  recorder.viewMode = 1;
  SetupAndRender();
  EXPECT_EQ(recorder.Only({"triangles", "wires"}), (Lines{"wires 0 8 0"}))
      << "filter 2 shows only in view modes above 1";
  // The view mode is looked at while drawing: the same setup now shows all 12 indices that mode 1
  // left out.
  recorder.viewMode = 2;
  recorder.log.clear();
  meshes->Render();
  EXPECT_EQ(recorder.Only({"triangles"}), (Lines{"triangles 0 12"}));
}

TEST_F(MeshDrawing, GdiRendererPicksWiresInPickColours) {
  // With both triangle kinds refused, the pick pass falls back to wires, one range and one colour
  // for each mesh.
  recorder.refusedKinds = {kDrawTriangles, kDrawTransparentTriangles};
  recorder.direct3D = 0;
  ASSERT_EQ(meshes->SetupRenderData(), 1);
  recorder.log.clear();
  meshes->RenderPick();
  EXPECT_EQ(recorder.log, (Lines{"begin 1 refused", "begin 0", "color 0,0,8", "wires 0 8 0",
                                 "color 0,0,9", "wires 8 8 0", "end"}));
  recorder.log.clear();
  meshes->Render();
  // A refused begin gets no matching end.
  EXPECT_EQ(recorder.Only({"begin", "end", "triangles"}),
            (Lines{"begin 1 refused", "begin 0", "end", "begin 2 refused"}));
  recorder.log.clear();
  // The update reaches the renderer only while direct3D is 0; with 1 the call leaves the log
  // empty.
  EXPECT_EQ(meshes->UpdateScreenCoord(1), 1);
  EXPECT_EQ(recorder.log, (Lines{"screen update"}));
  recorder.direct3D = 1;
  recorder.log.clear();
  meshes->UpdateScreenCoord(1);
  EXPECT_TRUE(recorder.log.empty());
}

TEST_F(MeshDrawing, ScreenCoordinateMaterialSwitchesTransformsAndBack) {
  LONG screenOnes = Material(*meshes, 1, 2, 3);
  ULONG third = PolygonMesh(*meshes, 9, Square(9));
  // Creating screenOnes also selected it, so the third square goes there without an AppendMaterial
  // call, as the colour 1,2,3 before wires 16 8 1 shows.
  meshes->AppendMesh(third);
  meshes->Trianglize();
  meshes->ScreenCoordDir(screenOnes, 1);
  SetupAndRender();
  // The face pass leaves screen mode on for the wire pass, which leaves it
  // for the plain material, enters it again and leaves it at the end.
  EXPECT_EQ(recorder.Only({"wires", "world", "color"}),
            (Lines{"world", "color 10,20,30", "wires 8 8 0", "world null", "color 1,2,3",
                   "wires 16 8 1", "color 255,255,0", "wires 0 8 0", "world"}));
  recorder.log.clear();
  meshes->RenderPick();
  EXPECT_EQ(recorder.Only({"triangles"}).size(), 2u) << "screen-coordinate meshes are not picked";
}

TEST_F(MeshDrawing, MeshListedTwiceNeverOverrunsTheRendererBuffers) {
  meshes->AppendMesh(second);
  meshes->AppendMesh(second);
  ASSERT_EQ(meshes->SetupRenderData(), 1);
  // Space is counted per listing, not per mesh. Wires: 8 for the highlighted square 0 and 3 x 8
  // for square 1 make 32. Triangles: 6 + 3 x 6 make 24.
  EXPECT_EQ(recorder.Only({"lock"}), (Lines{"lock wires 32", "lock triangles 24"}));
  EXPECT_EQ(meshes->materials[1].renderWireCount, 24);
  EXPECT_EQ(meshes->materials[1].renderTriangleCount, 24);
}

TEST_F(MeshDrawing, SetupFailsWithoutRendererOrWhenAnUploadFails) {
  recorder.failWireVertices = true;
  EXPECT_LT(meshes->SetupRenderData(), 0);
  meshes->SetRender(nullptr);
  EXPECT_LT(meshes->SetupRenderData(), 0);
  // With no renderer set, both passes simply have to return, and the screen update still reports
  // 1.
  meshes->Render();
  meshes->RenderPick();
  EXPECT_EQ(meshes->UpdateScreenCoord(0), 1);
}

TEST_F(MeshDrawing, NullWireTargetsStopTheWireSetupBeforeUnlocking) {
  recorder.giveWireIndices = false;
  recorder.giveWireVertices = false;
  // Getting no wire targets is not an error: setup reports success and leaves out the unlock.
  ASSERT_EQ(meshes->SetupRenderData(), 1);
  EXPECT_TRUE(recorder.Only({"unlock wires"}).empty());
  // A renderer that keeps only wire vertices (GDI) gets them.
  recorder.giveWireVertices = true;
  ASSERT_EQ(meshes->SetupRenderData(), 1);
  // Entry 9 is the far end of square 1's first edge, at x = 5 + 1.
  EXPECT_FLOAT_EQ(recorder.wireVertices[9].x, 6.0f);
}

TEST(MeshPickColor, IdPlusOneSplitIntoBytes) {
  struct Case {
    LONG id;
    USHORT r, g, b;
  } cases[] = {{0, 0, 0, 1}, {255, 0, 1, 0}, {0x123456, 0x12, 0x34, 0x57}, {-1, 0, 0, 0}};
  for (const Case& c : cases) {
    // 255 + 1 is 0x100, which carries into green, and -1 + 1 gives black. Id 0 already gives blue
    // 1, so it stays distinct from black.
    zimShowColor k = PickColorOf(c.id);
    EXPECT_EQ(k.r, c.r) << c.id;
    EXPECT_EQ(k.g, c.g) << c.id;
    EXPECT_EQ(k.b, c.b) << c.id;
  }
}

}  // namespace
}  // namespace vorerar
