// Text meshes with the text-scale matrix, meshes drawn from memory, and the
// highlight normals of the mesh element.
#include "tests/d3drender/fixture.h"

namespace vorerar::d3dtest {
namespace {

// Draws small text and mesh shapes and reads single pixels of the back buffer to see where they
// landed and in which colour. Text goes through Draw, which clears, opens a pass and a draw kind,
// sets blue, places three indices at Origin() and returns the pixels. Buffers must therefore be
// filled before Draw is called. The mesh tests switch to state 1 first, since the wire element
// keeps no mesh data.
class TextMeshTest : public D3DRenderTest {
 protected:
  void SetUp() override {
    D3DRenderTest::SetUp();
    render_->OpenAxis(0);
  }
  // A glyph-like triangle of legs 10 in the text plane (x along, y up).
  const zimShowVertex3d glyph_[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  const USHORT indices_[3] = {0, 1, 2};
  // Places the text's origin at pixel (20, 30).
  D3DXMATRIX Origin() const {
    zimShowVertex3d o = At(20, 30);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, o.x, o.y, o.z);
    return m;
  }
  // Uses EXPECT and not ASSERT, because a fatal assertion can only return from a void function.
  // The world transform is read before EndPass, so it shows what the text draw itself left behind.
  std::vector<std::uint32_t> Draw(short kind) {
    render_->ClearBackground();
    EXPECT_EQ(render_->BeginPass(kPassSceneUnsaved), 1);
    EXPECT_EQ(render_->BeginDraw(kind), 1);
    zimShowColor c{0, 0, 255};
    render_->SetColor(&c);
    render_->DrawTextMesh(0, 0, 3, Origin());
    render_->EndDraw();
    D3DXMATRIX world;
    record_.device->GetTransform(D3DTS_WORLD, &world);
    EXPECT_TRUE(world == IdentityMatrix()) << "text meshes leave no world transform behind";
    render_->EndPass(0);
    return BackBuffer();
  }
};

// A pixel is inside while its steps right and up from (20, 30) add up to less than the leg. (22,
// 28) gives 2 + 2, inside a leg of 10; (36, 28) gives 16 + 2 = 18, inside only once the scale
// makes the leg 20.
TEST_F(TextMeshTest, GlyphsLieInTheGroundPlaneScaledByTheTextScale) {
  ASSERT_EQ(render_->SetTextVertices(glyph_, 3), 1);
  ASSERT_EQ(render_->SetTextIndices(indices_, 3), 1);
  EXPECT_EQ(render_->textVertexCount, 3);
  const std::uint32_t blue = Rgb(0, 0, 255);
  std::vector<std::uint32_t> px = Draw(kDrawTextMeshes);
  EXPECT_EQ(Pixel(px, 22, 28), blue) << "up the screen from the origin";
  EXPECT_EQ(Pixel(px, 22, 32), kBlack);
  EXPECT_EQ(Pixel(px, 36, 28), kBlack);
  // Changing the setting is enough; the next Draw picks it up without a call to UpdateTextScale.
  Settings().textScale = 2.0f;
  px = Draw(kDrawTextMeshes);
  EXPECT_EQ(Pixel(px, 36, 28), blue);
  EXPECT_EQ(Pixel(px, 22, 14), blue);
  EXPECT_EQ(Pixel(px, 42, 28), kBlack);
}

TEST_F(TextMeshTest, TemporaryTextsFollowTheShortLifeTransform) {
  EXPECT_EQ(render_->BeginDraw(kDrawTempTextMeshes), E_FAIL);
  ASSERT_EQ(render_->SetTempTextVertices(glyph_, 3), 1);
  ASSERT_EQ(render_->SetTempTextIndices(indices_, 3), 1);
  // The translation sits in the last four values, so the origin moves from pixel 20 to 30: (32,
  // 28) is now covered and (22, 28) is left of the triangle.
  double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};  // 10 along host x
  render_->SetShortLifeTransform(shift);
  std::vector<std::uint32_t> px = Draw(kDrawTempTextMeshes);
  EXPECT_EQ(Pixel(px, 32, 28), Rgb(0, 0, 255));
  EXPECT_EQ(Pixel(px, 22, 28), kBlack);
}

TEST_F(TextMeshTest, MeshesFromMemory) {
  ASSERT_EQ(render_->BeginPass(kPassSceneUnsaved), 1);
  ASSERT_EQ(render_->BeginDraw(kDrawTextMeshes), 1);
  zimShowColor c{0, 255, 0};
  render_->SetColor(&c);
  render_->DrawTextMeshUP(glyph_, 3, indices_, 3, Origin());
  // Index 7 lies beyond the three vertices. The refused draw must not disturb the draws that
  // follow it.
  const USHORT outside[3] = {0, 1, 7};
  render_->DrawTextMeshUP(glyph_, 3, outside, 3, Origin());  // refused by the device
  render_->EndDraw();
  zimShowVertex3d points[2] = {At(50, 10), At(50, 40)};
  zimShowVertex3d stored = At(10, 40);
  void* target = nullptr;
  // The stored point is written before BeginDraw binds the buffer for its kind.
  ASSERT_EQ(render_->LockPoints(&target, 1), 1);
  render_->CopyPoints(target, &stored, 1);
  render_->UnlockPoints();
  ASSERT_EQ(render_->BeginDraw(kDrawPoints), 1);
  render_->SetPointSize(3.0f);
  render_->DrawScreenPoints(nullptr, points, 2);
  // Drawing from memory unsets the device's vertex stream in Direct3D 9, so without binding the
  // buffer again the stored point at (10, 40) would be missing.
  render_->DrawPointList(0, 1, 0);  // the kind's own buffer is bound again
  render_->EndDraw();
  render_->EndPass(0);
  std::vector<std::uint32_t> px = BackBuffer();
  EXPECT_EQ(Pixel(px, 22, 28), Rgb(0, 255, 0));
  EXPECT_EQ(Pixel(px, 50, 10), Rgb(0, 255, 0));
  // One pixel off the point at (50, 40), covered because the size is 3.
  EXPECT_EQ(Pixel(px, 51, 41), Rgb(0, 255, 0));
  EXPECT_EQ(Pixel(px, 10, 40), Rgb(0, 255, 0));
}

// The red channel measures the lighting: 255 * cos 45 degrees = 180.3, read as 180. Normals turned
// towards the light raise it to the full 255.
TEST_F(TextMeshTest, HighlightNormalsFaceTheLight) {
  ASSERT_EQ(render_->SetState(1), 1);
  render_->SetBackgroundColor(0, 1, 2, 3);
  UploadQuad(10, 10, 30, 30);
  auto draw = [&] {
    render_->ClearBackground();
    EXPECT_EQ(render_->BeginPass(kPassSceneUnsaved), 1);
    EXPECT_EQ(render_->BeginDraw(kDrawTriangles), 1);
    D3DMATERIAL9 m{};
    m.Diffuse = D3DCOLORVALUE{1.0f, 0.0f, 0.0f, 1.0f};
    render_->SetMaterial(&m);
    render_->DrawTriangles(0, 6);
    render_->EndDraw();
    render_->EndPass(0);
    return Pixel(BackBuffer(), 20, 20) >> 16;
  };
  EXPECT_EQ(draw(), 180u) << "cos 45 degrees";
  const zimShowVertex3d towardsLight{1.5f, 2.5f, -2.0f};
  EXPECT_EQ(render_->SetMeshNormals(&towardsLight, 0, 4), 1);
  EXPECT_EQ(draw(), 255u);
  // The quad has 4 vertices, so a start of 9 changes nothing and a range of 100 from 2 reaches
  // only vertices 2 and 3. Both count as success; only the null normal fails.
  EXPECT_EQ(render_->SetMeshNormals(&towardsLight, 9, 4), 1) << "outside the vertices: ignored";
  EXPECT_EQ(render_->SetMeshNormals(&towardsLight, 2, 100), 1) << "cut at the last vertex";
  EXPECT_EQ(render_->SetMeshNormals(nullptr, 0, 4), E_FAIL);
}

// Each vertex takes two indices, and 5 and 9 are outside both arrays. Such vertices are kept and
// not dropped, so the count stays 3 and the size 3 * 24 = 72 bytes.
TEST_F(TextMeshTest, MeshIndicesOutsideTheirArraysGiveZeroVectors) {
  ASSERT_EQ(render_->SetState(1), 1);
  const zimShowVertex3d positions[2] = {{1, 2, 3}, {4, 5, 6}};
  const zimShowVertex3d normals[1] = {{0, 1, 0}};
  const ULONG pairs[6] = {0, 0, 1, 5, 9, 0};
  EXPECT_EQ(render_->SetMeshVertices(positions, 2, normals, 1, pairs, 3), 1);
  EXPECT_EQ(render_->meshElement->meshVertexCount, 3);
  D3DVERTEXBUFFER_DESC desc{};
  render_->meshElement->meshVB->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 72u);
  EXPECT_EQ(desc.FVF, D3DFVF_XYZ | D3DFVF_NORMAL);
  EXPECT_EQ(render_->SetMeshVertices(positions, 2, normals, 1, nullptr, 3), E_FAIL);
}

}  // namespace
}  // namespace vorerar::d3dtest
