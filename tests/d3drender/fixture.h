// A Direct3D renderer on a software device on a headless window, with a
// camera that maps world (x, 0, z) to pixel (w/2 + x, h/2 - z) one to one,
// and helpers to draw through the renderer and read the pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controller/camera.h"
#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9faults.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/win/winhost.h"
#include "render/d3drender.h"

namespace vorerar::d3dtest {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

// An entity drawn in the pick pass: a one-pixel point at a pixel.
struct PickPoint {
  int x, y;
  LONG id;
};

// The id colour of the pick pass.
inline zimShowColor IdColor(LONG id) {
  ULONG n = static_cast<ULONG>(id) + 1;
  return zimShowColor{static_cast<USHORT>((n >> 16) & 0xFF), static_cast<USHORT>((n >> 8) & 0xFF),
                      static_cast<USHORT>(n & 0xFF)};
}

inline std::uint32_t Rgb(int r, int g, int b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
         static_cast<std::uint32_t>(b);
}

class D3DRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(64, 48); }
  void TearDown() override;
  void Open(int w, int h);
  void Close();

  // World point of pixel (x, y).
  zimShowVertex3d At(float x, float y) const {
    return zimShowVertex3d{x - width_ / 2, 0.0f, height_ / 2 - y};
  }
  // Copies the back buffer out, top row first (X8R8G8B8 without the x byte).
  std::vector<std::uint32_t> BackBuffer();
  // Pixels of a lockable surface.
  std::vector<std::uint32_t> SurfacePixels(IDirect3DSurface9* s);
  std::uint32_t Pixel(const std::vector<std::uint32_t>& px, int x, int y) const {
    return px[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFF;
  }
  // Pass 2 with each point in its id colour; the pick surface results.
  void DrawPickPoints(const std::vector<PickPoint>& points);
  // A line list (kind 4) through pixel pairs in one colour, in `pass`.
  void DrawLines(short pass, const std::vector<zimShowVertex3d>& vertices, zimShowColor color);
  // Mesh data of a quad (two triangles) over the pixel box [x0, x1] x
  // [y0, y1], for the mesh element.
  void UploadQuad(float x0, float y0, float x1, float y1);

  HWND window_ = nullptr;
  int width_ = 0, height_ = 0;
  zimShowDeviceRecord record_;
  std::unique_ptr<zimShowD3DRender> render_;
};

// Collects message boxes.
struct Messages {
  Messages();
  ~Messages();
  std::vector<std::string> texts;
};

}  // namespace vorerar::d3dtest
