/*
 * Gives a test a window and a software device, draws in pixel coordinates and reads the result
 * back as 32-bit pixels. Opening stores the size first, because the transforms are derived from it
 * and need a live device. Drawing goes to the back buffer, which the read-back copies out for
 * counting. Closing lets go of device, Direct3D object and window in that order.
 */
#include "tests/d3d9/fixture.h"

#include "tests/common/software_device.h"

namespace d3d9test {

D3DPRESENT_PARAMETERS DefaultParams(D3DMULTISAMPLE_TYPE ms) {
  // The focus window's client area.
  return vorerar::testing::WindowedParams(nullptr, 0, 0, {.multiSample = ms});
}

void DeviceTest::Open(int w, int h, D3DMULTISAMPLE_TYPE ms) {
  width_ = w;
  height_ = h;
  window_ = zimHostCreateWindow(w, h);
  ASSERT_EQ(
      vorerar::testing::CreateSoftwareDevice(window_, 0, 0, &d3d_, &dev_, {.multiSample = ms}),
      D3D_OK);
  PixelSpace();
  // The y flip in the transforms reverses winding, so with culling off triangles draw whichever
  // way they wind.
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void DeviceTest::Close() {
  if (dev_ != nullptr) {
    // Release returns the references left, so a nonzero count exposes a surface or other reference
    // still held.
    EXPECT_EQ(dev_->Release(), 0u);
  }
  if (d3d_ != nullptr) {
    EXPECT_EQ(d3d_->Release(), 0u);
  }
  dev_ = nullptr;
  d3d_ = nullptr;
  zimHostDestroyWindow(window_);
  window_ = nullptr;
}

void DeviceTest::TearDown() {
  Close();
  D3D9FaultsClear();
}

void DeviceTest::PixelSpace() {
  // Pixel (x, y) of a W x H viewport is clip ((2x / W) - 1, 1 - (2y / H)).
  D3DXMATRIX world, view, proj;
  D3DXMatrixIdentity(&view);
  D3DXMatrixIdentity(&proj);
  // Row vectors: in a 64 x 48 window, (16, 12) becomes (16 * 2/64 - 1, 1 - 12 * 2/48) = (-0.5,
  // 0.5).
  world = D3DXMATRIX(2.0f / width_, 0, 0, 0,    //
                     0, -2.0f / height_, 0, 0,  //
                     0, 0, 1, 0,                //
                     -1, 1, 0, 1);
  dev_->SetTransform(D3DTS_WORLD, &world);
  dev_->SetTransform(D3DTS_VIEW, &view);
  dev_->SetTransform(D3DTS_PROJECTION, &proj);
}

std::vector<std::uint32_t> DeviceTest::ReadBack() {
  std::vector<std::uint32_t> out;
  IDirect3DSurface9* bb = nullptr;
  IDirect3DSurface9* copy = nullptr;
  EXPECT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  D3DSURFACE_DESC desc{};
  bb->GetDesc(&desc);
  EXPECT_EQ(dev_->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0,
                                     TRUE, &copy, nullptr),
            D3D_OK);
  EXPECT_EQ(
      D3DXLoadSurfaceFromSurface(copy, nullptr, nullptr, bb, nullptr, nullptr, D3DX_DEFAULT, 0),
      D3D_OK);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  out.resize(static_cast<std::size_t>(desc.Width) * desc.Height);
  // Pitch is in bytes and may exceed Width * 4, so rows are copied singly to pack them.
  for (UINT y = 0; y < desc.Height; ++y)
    std::memcpy(&out[y * desc.Width], static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch,
                desc.Width * 4);
  copy->UnlockRect();
  copy->Release();
  bb->Release();
  return out;
}

int DeviceTest::Count(const std::vector<std::uint32_t>& px, std::uint32_t rgb) const {
  int n = 0;
  // The top byte is masked off the pixel only, so an rgb with alpha bits set matches nothing.
  for (std::uint32_t p : px) n += (p & 0xFFFFFF) == rgb;
  return n;
}

void DeviceTest::DrawUnlit(D3DPRIMITIVETYPE type, UINT prims, const XyzColor* v) {
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetFVF(kXyzColor);
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  EXPECT_EQ(dev_->DrawPrimitiveUP(type, prims, v, sizeof(XyzColor)), D3D_OK);
  ASSERT_EQ(dev_->EndScene(), D3D_OK);
}

}  // namespace d3d9test
