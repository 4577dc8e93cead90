/*
 * Sets up a renderer on a software device, drives it through its passes and returns the drawn
 * pixels as vectors. Open fills the device record before the renderer receives a pointer to it,
 * and Close takes the parts down in the opposite order. The drawing helpers upload their vertices
 * first, then nest BeginDraw and EndDraw inside BeginPass and EndPass. Results come back through
 * SurfacePixels, which BackBuffer feeds with a lockable copy.
 */
#include "tests/d3drender/fixture.h"

#include <cstring>

#include "controller/renderfactory.h"
#include "tests/common/software_device.h"

namespace vorerar::d3dtest {

// A failed ASSERT returns from Open at once and leaves the later members unset, which is why Close
// tests the device pointers for null.
void D3DRenderTest::Open(int w, int h) {
  width_ = w;
  height_ = h;
  window_ = zimHostCreateWindow(w, h);
  record_.window = window_;
  ASSERT_EQ(
      vorerar::testing::CreateSoftwareDevice(window_, w, h, &record_.direct3D, &record_.device),
      D3D_OK);
  record_.camera.SetViewSize(w, h);
  record_.camera.scale = 1.0;
  record_.camera.RecomputeFrame();
  BuildView(record_);
  render_ = std::make_unique<zimShowD3DRender>(&record_);
  render_->SetRenderStates();
  ASSERT_EQ(render_->RestoreObjects(), 1);
}

void D3DRenderTest::Close() {
  // The renderer and the frame surfaces go first, since the reference counts checked below must
  // reach zero.
  render_.reset();
  ReleaseFrameSurfaces(record_, true);
  record_.frameSurfaces.clear();
  // Every buffer and surface holds a reference to the device: the last
  // Release shows that none was left behind.
  if (record_.device != nullptr) {
    EXPECT_EQ(record_.device->Release(), 0u);
  }
  if (record_.direct3D != nullptr) {
    EXPECT_EQ(record_.direct3D->Release(), 0u);
  }
  // Nulled so that a second Close does not release them again.
  record_.device = nullptr;
  record_.direct3D = nullptr;
  zimHostDestroyWindow(window_);
  window_ = nullptr;
}

void D3DRenderTest::TearDown() {
  // A fault still armed must not strike while Close is releasing things.
  D3D9FaultsClear();
  Close();
  Settings() = zimShowSettings();
}

// On failure the test is marked failed and the vector comes back empty. Pixels are taken to be
// four bytes wide.
std::vector<std::uint32_t> D3DRenderTest::SurfacePixels(IDirect3DSurface9* s) {
  std::vector<std::uint32_t> out;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT lr{};
  if (s == nullptr || FAILED(s->GetDesc(&desc)) ||
      FAILED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
    ADD_FAILURE() << "surface cannot be read";
    return out;
  }
  out.resize(static_cast<std::size_t>(desc.Width) * desc.Height);
  for (UINT y = 0; y < desc.Height; ++y) {
    // Rows are copied one at a time because the pitch may be larger than Width * 4.
    std::memcpy(&out[y * desc.Width], static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch,
                desc.Width * 4);
  }
  s->UnlockRect();
  return out;
}

std::vector<std::uint32_t> D3DRenderTest::BackBuffer() {
  IDirect3DDevice9* d = record_.device;
  IDirect3DSurface9* bb = nullptr;
  IDirect3DSurface9* copy = nullptr;
  EXPECT_EQ(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  D3DSURFACE_DESC desc{};
  bb->GetDesc(&desc);
  // The TRUE makes the copy lockable; a back buffer can be locked only if the device was created
  // for that.
  EXPECT_EQ(d->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0,
                                  TRUE, &copy, nullptr),
            D3D_OK);
  EXPECT_EQ(
      D3DXLoadSurfaceFromSurface(copy, nullptr, nullptr, bb, nullptr, nullptr, D3DX_DEFAULT, 0),
      D3D_OK);
  std::vector<std::uint32_t> out = SurfacePixels(copy);
  copy->Release();
  bb->Release();
  return out;
}

void D3DRenderTest::DrawPickPoints(const std::vector<PickPoint>& points) {
  std::vector<zimShowVertex3d> v;
  for (const PickPoint& p : points)
    v.push_back(At(static_cast<float>(p.x), static_cast<float>(p.y)));
  void* target = nullptr;
  ASSERT_EQ(render_->LockPoints(&target, static_cast<int>(v.size())), 1);
  render_->CopyPoints(target, v.data(), static_cast<int>(v.size()));
  render_->UnlockPoints();
  ASSERT_EQ(render_->BeginPass(kPassPick), 1);
  ASSERT_EQ(render_->BeginDraw(kDrawPoints), 1);
  // One draw call per point, because the colour is set between calls. Id 17 becomes 18 and so the
  // colour (0, 0, 18); the added one keeps id 0 apart from black.
  for (std::size_t i = 0; i < points.size(); ++i) {
    zimShowColor c = IdColor(points[i].id);
    render_->SetColor(&c);
    render_->DrawPointList(static_cast<int>(i), 1, 0);
  }
  render_->EndDraw();
  render_->EndPass(0);
}

void D3DRenderTest::DrawLines(short pass, const std::vector<zimShowVertex3d>& vertices,
                              zimShowColor color) {
  ASSERT_EQ(render_->SetLineVertices(vertices.data(), static_cast<int>(vertices.size())), 1);
  render_->ClearBackground();
  ASSERT_EQ(render_->BeginPass(pass), 1);
  ASSERT_EQ(render_->BeginDraw(kDrawPolylines), 1);
  render_->SetColor(&color);
  // The count is in vertices, two for each line.
  render_->DrawLineList(0, static_cast<int>(vertices.size()));
  render_->EndDraw();
  render_->EndPass(0);
}

void D3DRenderTest::UploadQuad(float x0, float y0, float x1, float y1) {
  const zimShowVertex3d positions[4] = {At(x0, y0), At(x1, y0), At(x1, y1), At(x0, y1)};
  // The face looks towards the eye (up the second coordinate).
  const zimShowVertex3d normals[1] = {{0.0f, 1.0f, 0.0f}};
  // Pairs of position and normal index: the four corners share normal 0. The triangle indices
  // below count these pairs, not the positions.
  const ULONG pairs[8] = {0, 0, 1, 0, 2, 0, 3, 0};
  const ULONG indices[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(render_->SetMeshVertices(positions, 4, normals, 1, pairs, 4), 1);
  ASSERT_EQ(render_->SetMeshIndices(indices, 6), 1);
}

namespace {

void Collect(void* user, const char* text, const char*) {
  static_cast<Messages*>(user)->texts.emplace_back(text);
}

}  // namespace

// The handler keeps this address, so the object must stay where it is while registered. The
// destructor clears the handler and does not bring back an earlier one.
Messages::Messages() { zimHostSetMessageHandler(Collect, this); }
Messages::~Messages() { zimHostSetMessageHandler(nullptr, nullptr); }

}  // namespace vorerar::d3dtest
