// Where a colour lies in the pixels of a host window or a printer page, as
// the host reads them back: its bounding box and count, or a mask of it.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdihost.h"
#include "platform/win/winhost.h"

namespace vorerar::testing {

struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, count = 0;
  bool Empty() const { return count == 0; }
};

// The pixels of an image, top row first, colours without their alpha.
struct Image {
  int width = 0, height = 0, pitch = 0;
  const std::uint32_t* bits = nullptr;
  std::uint32_t At(int x, int y) const {
    return bits[static_cast<std::size_t>(y) * (pitch / 4) + x] & 0xFFFFFFu;
  }
  Box Find(std::uint32_t color) const {
    Box b;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (At(x, y) != color) continue;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
        ++b.count;
      }
    }
    return b;
  }
  std::vector<bool> Mask(std::uint32_t color) const {
    std::vector<bool> m;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) m.push_back(At(x, y) == color);
    }
    return m;
  }
};

inline Image WindowImage(HWND w) {
  Image i;
  i.bits = zimHostWindowPixels(w, &i.width, &i.height, &i.pitch);
  return i;
}

inline Image PageImage(HDC page) {
  Image i;
  i.bits = zimHostPrinterPixels(page, &i.width, &i.height, &i.pitch);
  return i;
}

}  // namespace vorerar::testing
