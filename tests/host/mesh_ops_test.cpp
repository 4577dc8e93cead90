// Materials and meshes through the host's pointers: ids, building a mesh,
// the getters, copies, triangulation and clearing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"

namespace {

// Builds small meshes through the host calls and checks what each step stores: vertices, then the
// wires and polygons that refer to them, then the triangles zimShowTrianglize makes. Indices go in
// relative to the vertices appended last, but the getters return positions in a buffer that all
// meshes of a controller share. The pixel tests go on to append the mesh to a material,
// triangulate, present and render, in that order, before they read the window. Materials outlast
// zimShowClearBufofData, whereas meshes do not.
constexpr ULONG kNone = 0xFFFFFFFFu;

class MeshOps : public vorerar::testing::HostWindowTest<> {
 protected:
  void SetUp() override { OpenWindow(64, 48, vorerar::testing::HostView::kNothing); }
  // An alpha below 1 gives a see-through material despite the name, and its id is then negative.
  // The colour arrays are local because zimShowCreateMaterial writes raised values back into them.
  static LONG Opaque(USHORT r, USHORT g, USHORT b, float alpha = 1.0f) {
    USHORT color[3] = {r, g, b};
    float diffuse[4] = {r / 255.0f, g / 255.0f, b / 255.0f, alpha};
    return zimShowCreateMaterial(0, color, nullptr, diffuse, nullptr, nullptr, 0.0f, 0);
  }
  // A mesh of n squares side by side, each a polygon with its wire loop.
  static ULONG Squares(LONG id, int n) {
    ULONG mesh = zimShowCreateMesh(id);
    for (int i = 0; i < n; ++i) {
      double xyz[] = {2.0 * i, 0, 0, 2.0 * i + 1, 0, 0, 2.0 * i + 1, 1, 0, 2.0 * i, 1, 0};
      zimShowAppendVertexs(xyz, 4);
      // Numbering restarts at 0 for each square because it counts from the latest four vertices:
      // corners 0 to 3 of the second square are vertices 4 to 7 of the mesh. Wires are pairs of
      // ends, so 8 numbers make 4 edges.
      ULONG corners[] = {0, 1, 2, 3}, wires[] = {0, 1, 1, 2, 2, 3, 3, 0};
      zimShowAppendWires(wires, 8);
      zimShowAppendPolygon(corners, nullptr, 4, 0);
    }
    // This is the mesh's handle, which the getters take, and not the id passed in.
    return mesh;
  }
  // The triangle number of the statistics text.
  static int TriangleStatistic() {
    char text[256] = {};
    zimShowCalStatistic(text);
    const char* colon = std::strchr(text, ':');
    // Without a colon the result is -1, so an unexpected text cannot pass for a count of 0.
    return colon != nullptr ? std::atoi(colon + 1) : -1;
  }
  // p must point at no fewer than count entries; callers may ask for just the first few of what a
  // getter reported.
  static std::vector<ULONG> Indices(ULONG count, void* p) {
    const ULONG* a = static_cast<const ULONG*>(p);
    return std::vector<ULONG>(a, a + count);
  }
};

TEST_F(MeshOps, MaterialIdsAndLiftedColours) {
  float ambient[4] = {0, 0.5f, 0, 1};
  float diffuse[4] = {1, 0, 0, 1};
  EXPECT_EQ(zimShowCreateMaterial(1, nullptr, ambient, diffuse, nullptr, nullptr, 0.0f, 0), 1);
  // Channels below 0.1 are raised to 0.1 in the caller's own array, while 0.5 stays as it is.
  EXPECT_FLOAT_EQ(ambient[0], 0.1f);
  EXPECT_FLOAT_EQ(ambient[1], 0.5f);
  EXPECT_FLOAT_EQ(diffuse[2], 0.1f);
  EXPECT_EQ(Opaque(1, 2, 3), 2);
  // See-through materials are numbered separately, downwards from -1, so this one does not use up
  // the positive id 3.
  EXPECT_EQ(Opaque(1, 2, 3, 0.5f), -1);
  EXPECT_EQ(Opaque(1, 2, 3, 0.0f), -2);
  EXPECT_EQ(zimShowDirEmpty(), 0);
  zimShowClearDirs();
  EXPECT_EQ(zimShowDirEmpty(), 1);
  EXPECT_EQ(Opaque(1, 2, 3), 1);
}

TEST_F(MeshOps, WiresCountFromTheLatestVertices) {
  std::vector<double> ten(30, 0.0), three(9, 0.0);
  zimShowCreateMesh(0);
  zimShowAppendVertexs(ten.data(), 10);
  ULONG mesh = zimShowCreateMesh(1);
  zimShowAppendVertexs(three.data(), 3);
  ULONG w[] = {0, 1};
  zimShowAppendWires(w, 2);
  void* p = nullptr;
  ASSERT_EQ(zimShowGetWiresofMesh(mesh, p), 2u);
  // The first mesh holds entries 0 to 9, so the second mesh's wire 0-1 is stored as 10-11.
  EXPECT_EQ(Indices(2, p), (std::vector<ULONG>{10, 11}));
  EXPECT_EQ(zimShowGetVertexsofMesh(0, p), 10u);
  EXPECT_EQ(zimShowGetVertexsofMesh(mesh, p), 3u);
  // p must still come from the lookup of the second mesh just above. Its vertices begin after 10
  // vertices of three 4-byte floats, 120 bytes into the shared buffer.
  EXPECT_EQ(p, static_cast<char*>(zimShowGetVertexBufofMesh()) + 10 * 12);
  EXPECT_EQ(zimShowGetVertexsofMesh(9, p), 0u);
  EXPECT_EQ(zimShowGetWiresofMesh(9, p), 0u);
}

TEST_F(MeshOps, TriangulationFillsTheMeshesAndTheStatistics) {
  EXPECT_EQ(zimShowGetTriangleVertexBufofMesh(), nullptr);
  ULONG mesh = Squares(5, 3);
  EXPECT_NE(zimShowGetTriangleVertexBufofMesh(), nullptr);
  void* p = nullptr;
  // The vertices are there already, but no triangle is counted before zimShowTrianglize has run.
  EXPECT_EQ(TriangleStatistic(), 0);
  zimShowTrianglize();
  EXPECT_EQ(TriangleStatistic(), 6);
  // Three squares of two triangles with three indices each make 18.
  ASSERT_EQ(zimShowGetTriangleIndexsofMesh(mesh, p), 18u);
  EXPECT_EQ(Indices(6, p), (std::vector<ULONG>{0, 1, 2, 0, 2, 3}));
  // A copy takes the source's triangles at its own entries.
  double moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 7, 1};
  ULONG copy = zimShowCopyMesh(mesh, 6, moved);
  ASSERT_EQ(copy, mesh + 1);
  // The copy has no triangles of its own until the next zimShowTrianglize.
  EXPECT_EQ(zimShowGetTriangleIndexsofMesh(copy, p), 0u);
  zimShowTrianglize();
  ASSERT_EQ(zimShowGetTriangleIndexsofMesh(copy, p), 18u);
  // The source fills entries 0 to 11 with its three squares, so each index of the copy is 12
  // higher.
  EXPECT_EQ(Indices(6, p), (std::vector<ULONG>{12, 13, 14, 12, 14, 15}));
  // Running it a second time does not count the source's 6 triangles again: 6 + 6 = 12.
  EXPECT_EQ(TriangleStatistic(), 12);
  ASSERT_EQ(zimShowGetVertexsofMesh(copy, p), 12u);
  EXPECT_FLOAT_EQ(static_cast<float*>(p)[1], 7.0f) << "host z + 7, the second stored value";
  EXPECT_EQ(zimShowCopyMesh(mesh, 8, nullptr), mesh) << "without a matrix only the id changes";
  EXPECT_EQ(zimShowCopyMesh(99, 8, moved), kNone);
}

TEST_F(MeshOps, DegenerateAndOutOfRangePolygonsAreRefused) {
  ULONG mesh = Squares(1, 1);
  // One square has vertices 0 to 3, so 4 is the first index out of range.
  ULONG two[] = {0, 1}, beyond[] = {0, 1, 4};
  EXPECT_EQ(zimShowAppendPolygon(two, nullptr, 2, 0), kNone);
  EXPECT_EQ(zimShowAppendPolygon(two, nullptr, 0, 0), kNone);
  EXPECT_EQ(zimShowAppendPolygon(beyond, nullptr, 3, 0), kNone);
  EXPECT_EQ(zimShowAppendHole(7, two, 3), kNone);
  EXPECT_EQ(zimShowAppendHole(0, two, 2), kNone);
  zimShowTrianglize();
  void* p = nullptr;
  // Six indices are the square's own two triangles, so the refused polygons and holes left nothing
  // behind.
  EXPECT_EQ(zimShowGetTriangleIndexsofMesh(mesh, p), 6u);
  EXPECT_EQ(TriangleStatistic(), 2);
}

TEST_F(MeshOps, MaterialsOutliveClearBufofData) {
  LONG highlight = Opaque(255, 255, 0);
  LONG plain = Opaque(10, 20, 30);
  ASSERT_EQ(highlight, 1);
  for (int i = 0; i < 40; ++i) {
    // The material set here receives the mesh appended next; alternating fills the member lists of
    // both before the clear.
    zimShowAppendMaterial(i % 2 == 0 ? plain : highlight);
    zimShowAppendMesh(Squares(i, 2));
  }
  zimShowTrianglize();
  zimShowClearBufofData();
  EXPECT_EQ(zimShowGetVertexBufofMesh(), nullptr);
  EXPECT_EQ(zimShowDirEmpty(), 0);
  // The meshes and their triangles are gone although the materials above still count as content.
  EXPECT_EQ(TriangleStatistic(), 0);
  // The materials are used again after the pool went: growing their member
  // lists must not touch released memory.
  for (int round = 0; round < 2; ++round) {
    zimShowAppendMaterial(plain);
    for (int i = 0; i < 30; ++i) zimShowAppendMesh(Squares(i, 1));
    zimShowAppendMaterial(highlight);
    zimShowAppendMesh(0);
    zimShowTrianglize();
    zimShowPresent();
    zimShowClearBufofData();
  }
  zimShowClearDir(plain, static_cast<ULONG>(-1), static_cast<ULONG>(-1), static_cast<ULONG>(-1));
  zimShowClearDirs();
  EXPECT_EQ(zimShowDirEmpty(), 1);
}

TEST_F(MeshOps, WindowlessControllerHoldsMeshesToo) {
  zimShowAppendController(nullptr);
  ULONG mesh = Squares(3, 1);
  EXPECT_EQ(mesh, 0u);
  zimShowTrianglize();
  EXPECT_EQ(TriangleStatistic(), 2);
  // The appended controller had become current, so the mesh went there and the window's own count
  // is still 0.
  zimShowSetCurrentController(window);
  EXPECT_EQ(TriangleStatistic(), 0) << "each controller has its own meshes";
}

}  // namespace

namespace {

// Counts the window's pixels of one colour.
int PixelsOf(HWND window, std::uint32_t rgb) {
  int w = 0, h = 0, pitch = 0;
  // pitch is in bytes, hence the division by 4 to step in pixels. A window without pixels counts
  // as 0, and the mask drops the top byte before comparing.
  const std::uint32_t* p = zimHostWindowPixels(window, &w, &h, &pitch);
  int n = 0;
  for (int y = 0; p != nullptr && y < h; ++y) {
    const std::uint32_t* row =
        p + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch / 4);
    for (int x = 0; x < w; ++x) n += (row[x] & 0xFFFFFFu) == rgb ? 1 : 0;
  }
  return n;
}

TEST_F(MeshOps, WiresAppearInTheMaterialColourOnTheWindow) {
  // The yellow material comes first and takes id 1, which the clearing test above calls highlight;
  // red gets id 2.
  Opaque(255, 255, 0);
  LONG red = Opaque(255, 0, 0);
  zimShowAppendMaterial(red);
  ULONG mesh = zimShowCreateMesh(1);
  double xyz[] = {-600, -600, 0, 600, -600, 0, 600, 600, 0, -600, 600, 0};
  zimShowAppendVertexs(xyz, 4);
  ULONG corners[] = {0, 1, 2, 3}, wires[] = {0, 1, 1, 2, 2, 3, 3, 0};
  zimShowAppendWires(wires, 8);
  zimShowAppendPolygon(corners, nullptr, 4, 0);
  zimShowAppendMesh(mesh);
  zimShowTrianglize();
  zimShowPresent();
  zimShowRendering(window);
  EXPECT_GT(PixelsOf(window, 0xFF0000u), 8) << "the square's outline in red";
  // Hidden, it leaves the window.
  zimShowShowMesh(mesh, 0);
  zimShowPresent();
  // The pixels come from the last paint, so the window has to be presented and rendered again
  // before the outline can be gone.
  zimShowRendering(window);
  EXPECT_EQ(PixelsOf(window, 0xFF0000u), 0);
}

}  // namespace

namespace {

std::uint32_t PixelAt(HWND window, int x, int y) {
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* p = zimHostWindowPixels(window, &w, &h, &pitch);
  // This value has its top byte set, which no masked pixel can have, so a missing picture fails
  // the checks for 0. Only the upper bounds are tested: x and y must not be negative.
  if (p == nullptr || x >= w || y >= h) return 0xFFFFFFFFu;
  return p[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch / 4) +
           static_cast<std::size_t>(x)] &
         0xFFFFFFu;
}

TEST_F(MeshOps, FacesAppearOnTheDirect3DPath) {
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_DIRECT3D);
  zimShowSetState(1);  // shaded meshes
  zimShowOnSize(window, 64, 48);
  Opaque(255, 255, 0);
  LONG red = Opaque(255, 0, 0);
  zimShowAppendMaterial(red);
  ULONG mesh = zimShowCreateMesh(1);
  double xyz[] = {-600, -600, 0, 600, -600, 0, 600, 600, 0, -600, 600, 0};
  zimShowAppendVertexs(xyz, 4);
  ULONG corners[] = {0, 3, 2, 1};
  // No wires are added, so colour at the centre can only come from the face. The corners run the
  // opposite way round to those of the outline test.
  zimShowAppendPolygon(corners, nullptr, 4, 0);
  zimShowAppendMesh(mesh);
  zimShowTrianglize();
  zimShowPresent();
  zimShowRendering(window);
  // (32, 24) is the middle of the 64 by 48 window. The check asks for any colour but black, not
  // for the exact red expected of the wires.
  std::uint32_t centre = PixelAt(window, 32, 24);
  EXPECT_NE(centre, 0u) << "the square's face covers the centre";
  EXPECT_EQ(PixelAt(window, 2, 2), 0u) << "and not the corner";
  zimShowShowMesh(mesh, 0);
  zimShowPresent();
  zimShowRendering(window);
  EXPECT_EQ(PixelAt(window, 32, 24), 0u);
}

}  // namespace
