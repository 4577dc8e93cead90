// A memory DC on a small bitmap, and pixel helpers for the GDI tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "platform/gdi/wingdi.h"

namespace gditest {

using PixelSet = std::set<std::pair<int, int>>;

class Canvas : public ::testing::Test {
 protected:
  void SetUp() override { Reset(32, 32); }
  void TearDown() override { Release(); }

  void Reset(int w, int h) {
    Release();
    width = w;
    height = h;
    dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    bitmap = CreateBitmap(w, h, 1, 32, nullptr);
    ASSERT_NE(bitmap, nullptr);
    oldBitmap = SelectObject(dc, bitmap);
    ASSERT_NE(oldBitmap, nullptr);
  }
  void Release() {
    if (dc != nullptr) {
      SelectObject(dc, oldBitmap);
      DeleteDC(dc);
      dc = nullptr;
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    bitmap = nullptr;
  }

  // Pixel values (0xXXRRGGBB), top row first.
  std::vector<std::uint32_t> Pixels() const {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(width) * height);
    GetBitmapBits(bitmap, static_cast<LONG>(p.size() * 4), p.data());
    return p;
  }
  std::uint32_t At(int x, int y) const { return Pixels()[static_cast<std::size_t>(y) * width + x]; }
  // The pixels whose colour differs from `background`.
  PixelSet Painted(std::uint32_t background = 0) const {
    PixelSet s;
    auto p = Pixels();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (p[static_cast<std::size_t>(y) * width + x] != background) s.insert({x, y});
    return s;
  }
  int Count(std::uint32_t value) const {
    int n = 0;
    for (std::uint32_t v : Pixels()) n += v == value;
    return n;
  }
  // Selects a pen for the scope of the test (deleted at tear-down order).
  void UsePen(HPEN pen) {
    ASSERT_NE(pen, nullptr);
    HGDIOBJ old = SelectObject(dc, pen);
    ASSERT_NE(old, nullptr);
    if (old != GetStockObject(BLACK_PEN)) DeleteObject(old);
  }
  void UseBrush(HBRUSH brush) {
    ASSERT_NE(brush, nullptr);
    HGDIOBJ old = SelectObject(dc, brush);
    ASSERT_NE(old, nullptr);
    if (old != GetStockObject(WHITE_BRUSH)) DeleteObject(old);
  }

  int width = 0, height = 0;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
};

// Pixel value of an RGB colour as stored (blue, green, red, x = 0).
constexpr std::uint32_t Px(int r, int g, int b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
         static_cast<std::uint32_t>(b);
}

}  // namespace gditest
