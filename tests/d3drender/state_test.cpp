// The renderer's states and draw kinds, pens, point sizes and the buffer
// operations.
#include <cstring>

#include "tests/d3drender/fixture.h"

namespace vorerar::d3dtest {
namespace {

using StateTest = D3DRenderTest;

// Drives the renderer through its states, passes and draw kinds, and checks return codes, buffer
// fields and what reached the device. SetState swaps the current element between the wire one (0),
// where the tests start, and the mesh one (1). Drawing nests BeginDraw and EndDraw inside
// BeginPass and EndPass. Buffer setters answer 1 or E_FAIL, while LockPoints and LockTempPoints
// answer 0 when they hand out nothing. Settings() is changed in place before the call that reads
// it.
TEST_F(StateTest, SelectingTheCurrentElementAgainFails) {
  EXPECT_EQ(render_->element, render_->wireElement.get());
  EXPECT_EQ(render_->SetState(1), 1);
  EXPECT_EQ(render_->element, render_->meshElement.get());
  EXPECT_EQ(render_->SetState(1), E_FAIL);
  EXPECT_EQ(render_->element, render_->meshElement.get());
  EXPECT_EQ(render_->SetState(2), E_FAIL);
  EXPECT_EQ(render_->SetState(-1), E_FAIL);
  EXPECT_EQ(render_->SetState(0), 1);
  EXPECT_EQ(render_->element, render_->wireElement.get());
}

// Only the current element holds device buffers. The wire element starts out with its axis
// buffers, so leaving it must free them, and going back to state 0 must free the uploaded quad in
// the same way.
TEST_F(StateTest, TheElementLeftReleasesItsBuffers) {
  ASSERT_NE(render_->wireElement->axisVB, nullptr);
  ASSERT_EQ(render_->SetState(1), 1);
  EXPECT_EQ(render_->wireElement->axisVB, nullptr);
  EXPECT_EQ(render_->wireElement->axisIB, nullptr);
  EXPECT_EQ(render_->wireElement->font, nullptr);
  UploadQuad(0, 0, 10, 10);
  ASSERT_NE(render_->meshElement->meshVB, nullptr);
  ASSERT_EQ(render_->SetState(0), 1);
  EXPECT_EQ(render_->meshElement->meshVB, nullptr);
  EXPECT_EQ(render_->meshElement->meshIB, nullptr);
}

// The answer depends on state, pass and kind together: wires are accepted in state 1 for the scene
// pass but refused for the pick pass, while state 0 accepts them in both.
TEST_F(StateTest, DrawKindsEachStateRefuses) {
  struct Case {
    short state, pass, kind;
    int expected;
  } cases[] = {
      {0, kPassSceneUnsaved, kDrawTriangles, E_FAIL},  // meshes show only their wires
      {0, kPassSceneUnsaved, kDrawTransparentTriangles, E_FAIL},
      {0, kPassSceneUnsaved, kDrawWires, 1},
      {0, kPassSceneUnsaved, kDrawScreenTexts, E_FAIL},
      {0, kPassSceneUnsaved, kDrawNothing, E_FAIL},
      {0, kPassSceneUnsaved, kDrawTempTextMeshes, E_FAIL},  // no temporary text buffers
      {0, kPassSceneUnsaved, 12, E_FAIL},
      {0, kPassSceneUnsaved, kDrawNoBuffers, 1},
      {1, kPassSceneUnsaved, kDrawTriangles, 1},
      {1, kPassSceneUnsaved, kDrawWires, 1},
      {1, kPassPick, kDrawWires, E_FAIL},  // mesh wires never reach the pick surface
      {1, kPassPick, kDrawTriangles, 1},
      {0, kPassPick, kDrawWires, 1},
  };
  for (const Case& c : cases) {
    // The result is not checked, because consecutive rows share a state and selecting the current
    // one again returns E_FAIL.
    render_->SetState(c.state);
    ASSERT_EQ(render_->BeginPass(c.pass), 1);
    int got = render_->BeginDraw(c.kind);
    EXPECT_EQ(got, c.expected) << "state " << c.state << " pass " << c.pass << " kind " << c.kind;
    // EndDraw pairs only with a BeginDraw that succeeded; the pass is closed either way, so that
    // the next row can begin its own.
    if (SUCCEEDED(got)) render_->EndDraw();
    render_->EndPass(0);
  }
}

// With showLineWidth off, -5 falls back to 1 and 250 becomes 250 / 100 = 2.5. With it on, small
// widths are multiplied by the scale and 1.8957: 0.5 * 10 * 1.8957 = 9.4785. A negative width then
// counts as 1, giving 2 * 1.8957 = 3.7914, and 0.2 would give 0.379 but is raised to 1. 300 stays
// 3.0 whatever the scale.
TEST_F(StateTest, PenWidths) {
  struct Case {
    float width;
    int showLineWidth;
    SHORT scale;
    float expected;
  } cases[] = {
      {-5.0f, 0, 1, 1.0f}, {250.0f, 0, 1, 2.5f},   {0.5f, 1, 10, 9.4785f}, {0.5f, 0, 10, 1.0f},
      {0.2f, 1, 1, 1.0f},  {-5.0f, 1, 2, 3.7914f}, {300.0f, 1, 10, 3.0f},
  };
  zimShowColor red{255, 0, 0};
  for (const Case& c : cases) {
    Settings().showLineWidth = c.showLineWidth;
    Settings().lineWidthScale = c.scale;
    render_->SetPen(0xFFFFFFFFu, 1.0f, nullptr, 0, 1.0f, c.width, &red);
    EXPECT_NEAR(render_->line->GetWidth(), c.expected, 1e-4) << "width " << c.width;
  }
  // The colour comes from the red passed as the last argument, not from the white passed first.
  EXPECT_EQ(render_->lineColor, 0xFFFF0000u);
}

// Each pen asks for exactly the background colour, so it has to be changed to stay visible. White
// turns to black, but the dark red becomes a brighter red and not its inverse, (155, 255, 255).
TEST_F(StateTest, PenColourKeepsItsContrastWithTheBackground) {
  render_->SetBackgroundColor(0, 255, 255, 255);
  zimShowColor white{255, 255, 255};
  render_->SetPen(0xFFFFFFFFu, 1.0f, nullptr, 0, 1.0f, 1.0f, &white);
  EXPECT_EQ(render_->lineColor, 0xFF000000u);
  render_->SetBackgroundColor(0, 100, 0, 0);
  zimShowColor dark{100, 0, 0};
  render_->SetPen(0xFFFFFFFFu, 1.0f, nullptr, 0, 1.0f, 1.0f, &dark);
  EXPECT_EQ(render_->lineColor, 0xFFDC1414u);  // (220, 20, 20)
}

// The scale and the view scale count only when showPointSize is on: 5 * 2 * 1.5 = 15, whereas the
// second row keeps 5 despite its factors. The result never drops below 3, so 5 * 1 * 0.1 = 0.5 is
// raised.
TEST_F(StateTest, PointSizes) {
  struct Case {
    float size;
    int show;
    SHORT scale;
    float viewScale, expected;
  } cases[] = {
      {1.0f, 0, 1, 1.0f, 3.0f},
      {5.0f, 0, 4, 2.0f, 5.0f},
      {5.0f, 1, 2, 1.5f, 15.0f},
      {5.0f, 1, 1, 0.1f, 3.0f},
  };
  for (const Case& c : cases) {
    Settings().showPointSize = c.show;
    Settings().pointSizeScale = c.scale;
    render_->viewScale = c.viewScale;
    EXPECT_EQ(render_->SetPointSize(c.size), 1);
    DWORD bits = 0;
    record_.device->GetRenderState(D3DRS_POINTSIZE, &bits);
    float size;
    // Direct3D 9 keeps the point size as the bits of a float inside a DWORD, so the bits are
    // copied back and not converted as a number.
    std::memcpy(&size, &bits, 4);
    EXPECT_FLOAT_EQ(size, c.expected) << "size " << c.size;
  }
}

// A polyline of n points gives n - 1 segments and 2 * (n - 1) vertices, with inner points
// repeated: 4 points give 6. One point has no segment and a null target takes nothing; both return
// 0.
TEST_F(StateTest, PolylinesBecomeLineListPairs) {
  const zimShowVertex3d p[4] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 1}};
  zimShowVertex3d out[8] = {};
  const int expected[6] = {0, 1, 1, 2, 2, 3};
  using Copy = int (zimShowD3DRender::*)(zimShowVertex3d*, const zimShowVertex3d*, int);
  for (Copy copy :
       {&zimShowD3DRender::CopyPolylineAsLines, &zimShowD3DRender::CopyTempPolylineAsLines}) {
    ASSERT_EQ((render_.get()->*copy)(out, p, 4), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i].x, p[expected[i]].x) << i;
    EXPECT_EQ((render_.get()->*copy)(out, p, 2), 2);
    EXPECT_EQ((render_.get()->*copy)(out, p, 1), 0);
    EXPECT_EQ((render_.get()->*copy)(nullptr, p, 4), 0);
  }
}

// The count passed is that of the polyline's points, not of the buffer's vertices. Four points
// make 3 segments of two 12-byte vertices, 72 bytes; two points make one segment, 24 bytes.
TEST_F(StateTest, LineBuffersHoldTwoVerticesPerSegment) {
  void* out = nullptr;
  ASSERT_EQ(render_->LockLineVertices(&out, 4), 1);
  ASSERT_NE(out, nullptr);
  render_->UnlockLineVertices();
  D3DVERTEXBUFFER_DESC desc{};
  render_->lineVB->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 3u * 24u);
  EXPECT_EQ(desc.Usage, D3DUSAGE_WRITEONLY);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  ASSERT_EQ(render_->LockTempLineVertices(&out, 2), 1);
  render_->UnlockTempLineVertices();
  render_->tempLineVB->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 24u);
}

// Zero is a successful no-op for the setters, so the old buffer and its count stay. A negative
// count or a null source is an error, but it too leaves the old buffer in place.
TEST_F(StateTest, CountsOfZeroChangeNothing) {
  const zimShowVertex3d v[3] = {};
  ASSERT_EQ(render_->SetWireVertices(v, 3), 1);
  IDirect3DVertexBuffer9* kept = render_->wireVB;
  EXPECT_EQ(render_->SetWireVertices(v, 0), 1);
  EXPECT_EQ(render_->wireVB, kept);
  EXPECT_EQ(render_->wireVertexCount, 3);
  // Starts as a non-null value, so the null seen later proves that LockPoints cleared it.
  void* out = &out;
  EXPECT_EQ(render_->LockPoints(&out, 0), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(render_->LockTempPoints(&out, 0), 0);
  EXPECT_EQ(render_->SetTextIndices(nullptr, 0), 1);
  EXPECT_EQ(render_->SetWireVertices(v, -1), E_FAIL);
  EXPECT_EQ(render_->SetWireVertices(nullptr, 2), E_FAIL);
  EXPECT_EQ(render_->wireVB, kept);
}

// Unlike a refused argument, a failed creation costs the old contents: the three vertices stored
// first are gone and their count is back to 0.
TEST_F(StateTest, FailedBufferCreationLeavesTheSlotEmpty) {
  const zimShowVertex3d v[3] = {};
  const ULONG idx[2] = {0, 1};
  const USHORT idx16[3] = {0, 1, 2};
  ASSERT_EQ(render_->SetWireVertices(v, 3), 1);
  Messages messages;
  D3D9FaultResourceCreationFails(true);
  EXPECT_EQ(render_->SetWireVertices(v, 3), E_FAIL);
  EXPECT_EQ(render_->wireVB, nullptr);
  EXPECT_EQ(render_->wireVertexCount, 0);
  EXPECT_EQ(render_->SetTextVertices(v, 3), E_FAIL);
  EXPECT_EQ(render_->SetTextIndices(idx16, 3), E_FAIL);
  EXPECT_EQ(render_->SetTempTextIndices(idx16, 3), E_FAIL);
  // The text setters fail silently; of the setters tried here, only SetWireIndices shows a
  // message.
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(render_->SetWireIndices(idx, 2), E_FAIL);
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0], "Err");
  void* out = &out;
  EXPECT_EQ(render_->LockPoints(&out, 5), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(render_->LockLineVertices(&out, 5), E_FAIL);
  // In state 0 the call succeeds with a null pointer, so a caller has to test the pointer as well
  // as the result. The same call fails once the mesh element is current and really tries to create
  // the buffer.
  EXPECT_EQ(render_->LockMeshIndices(&out, 5), 1) << "the wire element keeps no mesh data";
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(render_->SetState(1), 1);
  EXPECT_EQ(render_->LockMeshIndices(&out, 5), E_FAIL);
  EXPECT_EQ(render_->meshElement->meshIB, nullptr);
  EXPECT_EQ(render_->RestoreObjects(), E_FAIL);
}

// A buffer that was created but could not be filled must not stay behind, or later draws would use
// undefined contents. LockWires hands out two pointers and clears both on failure.
TEST_F(StateTest, FailedLocksLeaveTheSlotEmpty) {
  const zimShowVertex3d v[3] = {};
  D3D9FaultLockFails(true);
  EXPECT_EQ(render_->SetLineVertices(v, 3), E_FAIL);
  EXPECT_EQ(render_->lineVB, nullptr);
  void* index = &index;
  void* vertex = &vertex;
  EXPECT_EQ(render_->LockWires(&index, &vertex, 4), E_FAIL);
  EXPECT_EQ(index, nullptr);
  EXPECT_EQ(vertex, nullptr);
  EXPECT_EQ(render_->wireIB, nullptr);
}

TEST_F(StateTest, ClearingBuffersReleasesThemAll) {
  const zimShowVertex3d v[3] = {};
  const USHORT i16[3] = {0, 1, 2};
  const ULONG i32[2] = {0, 1};
  render_->SetWireVertices(v, 3);
  render_->SetWireIndices(i32, 2);
  render_->SetTextVertices(v, 3);
  render_->SetTextIndices(i16, 3);
  render_->SetTextLineIndices(i16, 3);
  render_->SetLineVertices(v, 2);
  render_->SetTempTextVertices(v, 3);
  render_->SetTempTextIndices(i16, 3);
  render_->SetTempLineVertices(v, 2);
  void* out = nullptr;
  render_->LockPoints(&out, 2);
  render_->UnlockPoints();
  render_->LockTempPoints(&out, 2);
  render_->UnlockTempPoints();
  // Frees the temporary buffers alone; the lasting text buffer is checked just below to be still
  // there.
  render_->ClearTempBuffers();
  EXPECT_EQ(render_->tempTextVB, nullptr);
  EXPECT_EQ(render_->tempTextIB, nullptr);
  EXPECT_EQ(render_->tempLineVB, nullptr);
  EXPECT_EQ(render_->tempPointVB, nullptr);
  EXPECT_NE(render_->textVB, nullptr);
  render_->ClearBufOfRender(0);
  // The fields have different interface types, so they are cast to void* to share one list. It is
  // built after the clearing and therefore holds the new values.
  for (void* p : {static_cast<void*>(render_->wireVB), static_cast<void*>(render_->wireIB),
                  static_cast<void*>(render_->textVB), static_cast<void*>(render_->textIB),
                  static_cast<void*>(render_->textLineIB), static_cast<void*>(render_->lineVB),
                  static_cast<void*>(render_->pointVB), static_cast<void*>(render_->line),
                  static_cast<void*>(render_->wireElement->axisVB)}) {
    EXPECT_EQ(p, nullptr);
  }
  // The next pass creates the line object again.
  ASSERT_EQ(render_->BeginPass(kPassSceneUnsaved), 1);
  EXPECT_NE(render_->line, nullptr);
  render_->EndPass(0);
}

// The text's up axis, y, becomes world z: (1, 1, 0) goes to (2, 0, 2) at scale 2. At scale 1 the
// matrix must equal the plain rotation exactly, with no rounding left over.
TEST_F(StateTest, TextScaleDoublesGlyphsAndTurnsThemUpright) {
  Settings().textScale = 2.0f;
  EXPECT_EQ(render_->UpdateTextScale(), 1);
  D3DXVECTOR3 p(1.0f, 1.0f, 0.0f), out;
  D3DXMATRIX m = render_->textScaleMatrix;
  D3DXVec3TransformCoord(&out, &p, &m);
  EXPECT_NEAR(out.x, 2.0f, 1e-5);
  EXPECT_NEAR(out.y, 0.0f, 1e-5);
  EXPECT_NEAR(out.z, 2.0f, 1e-5);
  Settings().textScale = 1.0f;
  render_->UpdateTextScale();
  EXPECT_TRUE(render_->textScaleMatrix == render_->textRotation);
}

// The matrix moves by 5 on each axis, so an identity world transform afterwards shows that the
// empty mesh left no trace on the device.
TEST_F(StateTest, ATextMeshWithoutIndicesDrawsNothing) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 5, 5, 5);
  ASSERT_EQ(render_->BeginPass(kPassSceneUnsaved), 1);
  render_->DrawTextMesh(0, 0, 0, m);
  D3DXMATRIX world;
  record_.device->GetTransform(D3DTS_WORLD, &world);
  EXPECT_TRUE(world == IdentityMatrix());
  render_->EndPass(0);
}

}  // namespace
}  // namespace vorerar::d3dtest
