// A host window with a software Direct3D 9 device on it, and helpers to
// draw and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9faults.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/win/winhost.h"

namespace d3d9test {

struct XyzColor {
  float x, y, z;
  D3DCOLOR color;
};
constexpr DWORD kXyzColor = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct XyzNormal {
  float x, y, z;
  float nx, ny, nz;
};
constexpr DWORD kXyzNormal = D3DFVF_XYZ | D3DFVF_NORMAL;

inline DWORD F2DW(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

D3DPRESENT_PARAMETERS DefaultParams(D3DMULTISAMPLE_TYPE ms = D3DMULTISAMPLE_NONE);

// A device on a w x h window whose transforms map world (x, y) directly to
// pixel (x, y): an orthographic projection of the window's size, y down.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(64, 48); }
  void TearDown() override;
  void Open(int w, int h, D3DMULTISAMPLE_TYPE ms = D3DMULTISAMPLE_NONE);
  void Close();
  // Sets world, view and projection so that (x, y, z) lands on pixel (x, y)
  // at depth z (0..1).
  void PixelSpace();
  // Copies the back buffer into a lockable surface and returns its pixels
  // (top row first, X8R8G8B8).
  std::vector<std::uint32_t> ReadBack();
  std::uint32_t Pixel(const std::vector<std::uint32_t>& px, int x, int y) const {
    return px[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFF;
  }
  // Number of pixels equal to rgb in the image.
  int Count(const std::vector<std::uint32_t>& px, std::uint32_t rgb) const;
  void DrawUnlit(D3DPRIMITIVETYPE type, UINT prims, const XyzColor* v);

  HWND window_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace d3d9test
