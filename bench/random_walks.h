// Random-walk polylines over a surface, the drawing the GDI benchmarks share:
// `segments` segments in all, `perLine` each, steps of up to 40 pixels,
// reflected at the surface's edges. Seeded, so every run draws the same.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

#include "platform/win/windef.h"

inline std::vector<std::vector<POINT>> RandomWalks(int segments, int perLine, int width,
                                                   int height) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> step(-40, 40);
  std::vector<std::vector<POINT>> lines(static_cast<std::size_t>(segments / perLine));
  for (auto& line : lines) {
    POINT p{static_cast<LONG>(rng() % width), static_cast<LONG>(rng() % height)};
    line.push_back(p);
    for (int i = 0; i < perLine; ++i) {
      p.x += step(rng);
      p.y += step(rng);
      if (p.x < 0) p.x = -p.x;
      if (p.y < 0) p.y = -p.y;
      if (p.x >= width) p.x = 2 * (width - 1) - p.x;
      if (p.y >= height) p.y = 2 * (height - 1) - p.y;
      line.push_back(p);
    }
  }
  return lines;
}
