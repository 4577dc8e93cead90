// Triangle setup and tile rasterization: the top-left fill rule on 24.8
// fixed-point vertices, so that triangles sharing an edge or a vertex draw
// each pixel of their union exactly once.
#include "platform/d3d9/setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/d3d9/drawcall.h"
#include "platform/d3d9/rast.h"

namespace platform::d3d9 {
namespace {

constexpr int kW = 40, kH = 32;

// A target whose blue channel counts how often each pixel was drawn:
// every triangle adds 1 with the blend factors ONE, ONE.
class Coverage {
 public:
  Coverage() : pixels_(kW * kH, 0xFF000000u) {
    state_.raster.clipX1 = kW;
    state_.raster.clipY1 = kH;
    state_.raster.cull = CullMode::None;
    state_.fragment.blend = true;
    state_.fragment.srcBlend = BlendFactor::One;
    state_.fragment.dstBlend = BlendFactor::One;
  }
  // Draws the triangle; false when setup dropped it.
  bool Draw(float x0, float y0, float x1, float y1, float x2, float y2) {
    ScreenVertex v[3] = {Vertex(x0, y0), Vertex(x1, y1), Vertex(x2, y2)};
    Tri t;
    if (!SetupTriangle(v, state_.raster, true, t)) return false;
    t.state = &state_;
    Target target;
    target.color = pixels_.data();
    target.width = kW;
    target.height = kH;
    RasterTri(t, target, TileRect{0, 0, kW, kH});
    return true;
  }
  int At(int x, int y) const { return static_cast<int>(pixels_[y * kW + x] & 0xFF); }
  int Max() const {
    int m = 0;
    for (std::uint32_t p : pixels_) m = std::max(m, static_cast<int>(p & 0xFF));
    return m;
  }
  std::vector<int> Counts() const {
    std::vector<int> c;
    for (std::uint32_t p : pixels_) c.push_back(static_cast<int>(p & 0xFF));
    return c;
  }
  RasterState& Raster() { return state_.raster; }

 private:
  static ScreenVertex Vertex(float x, float y) {
    ScreenVertex s{};
    s.x = x;
    s.y = y;
    s.c[2] = 1.0f;  // blue 1, the count
    s.iw = 1.0f;
    return s;
  }
  DrawState state_{};
  std::vector<std::uint32_t> pixels_;
};

// Pixel centres lie on whole coordinates: a square from (2, 3) to (6, 5)
// covers the centres on its top and left edges and not those on its right
// and bottom edges: columns 2..5, rows 3..4.
TEST(TriangleSetup, TopLeftRuleOnAnAxisAlignedSquare) {
  Coverage c;
  ASSERT_TRUE(c.Draw(2, 3, 6, 3, 6, 5));
  ASSERT_TRUE(c.Draw(2, 3, 6, 5, 2, 5));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 4;
      EXPECT_EQ(c.At(x, y), inside ? 1 : 0) << x << "," << y;
    }
  }
}

TEST(TriangleSetup, DegenerateAndCulledTrianglesAreDropped) {
  Coverage c;
  EXPECT_FALSE(c.Draw(1, 1, 9, 9, 5, 5)) << "no area";
  EXPECT_FALSE(c.Draw(1, 1, 1.001f, 1, 1, 1.001f)) << "less than one fixed-point step";
  c.Raster().cull = CullMode::CounterClockwise;
  // Screen y grows downwards: (0,0) (10,0) (0,10) is clockwise on screen.
  EXPECT_TRUE(c.Draw(0, 0, 10, 0, 0, 10));
  EXPECT_FALSE(c.Draw(0, 0, 0, 10, 10, 0));
  c.Raster().cull = CullMode::Clockwise;
  EXPECT_FALSE(c.Draw(0, 0, 10, 0, 0, 10));
  EXPECT_TRUE(c.Draw(0, 0, 0, 10, 10, 0));
  EXPECT_FALSE(c.Draw(-20, -20, -10, -20, -10, -10)) << "outside the viewport";
}

// Random convex quadrilaterals with vertices anywhere on the 1/256 grid,
// split along either diagonal: both splits draw the same pixels, each once.
TEST(TriangleSetup, SharedEdgesAreOwnedByOneTriangle) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, 30 * 256);
  int checked = 0;
  while (checked < 300) {
    float x[4], y[4];
    // A quadrilateral around a centre, its corners in angle order.
    const float cx = 15 + coord(rng) / 1024.0f, cy = 12 + coord(rng) / 1024.0f;
    for (int k = 0; k < 4; ++k) {
      const float r = 3 + coord(rng) / 1024.0f, a = (k + 0.2f * (coord(rng) % 5)) * 1.5707963f;
      x[k] = std::round((cx + r * std::cos(a)) * 256) / 256;
      y[k] = std::round((cy + r * std::sin(a)) * 256) / 256;
    }
    bool convex = true;
    for (int k = 0; k < 4; ++k) {
      const int j = (k + 1) % 4, l = (k + 2) % 4;
      convex &= (x[j] - x[k]) * (y[l] - y[j]) - (y[j] - y[k]) * (x[l] - x[j]) > 0;
    }
    if (!convex) continue;
    Coverage a, b;
    const bool a0 = a.Draw(x[0], y[0], x[1], y[1], x[2], y[2]);
    const bool a1 = a.Draw(x[0], y[0], x[2], y[2], x[3], y[3]);
    const bool b0 = b.Draw(x[0], y[0], x[1], y[1], x[3], y[3]);
    const bool b1 = b.Draw(x[1], y[1], x[2], y[2], x[3], y[3]);
    if (!(a0 && a1 && b0 && b1)) continue;
    ++checked;
    ASSERT_LE(a.Max(), 1) << "a pixel of the shared diagonal was drawn twice";
    ASSERT_LE(b.Max(), 1);
    ASSERT_EQ(a.Counts(), b.Counts()) << "the two splits differ: a pixel was lost on an edge";
  }
}

// A fan of eight triangles around a vertex that lies exactly on a pixel
// centre: the centre pixel belongs to one of them.
TEST(TriangleSetup, AVertexOnAPixelCentreIsDrawnOnce) {
  Coverage c;
  const float cx = 20, cy = 16;
  const float ring[9][2] = {{28, 16}, {26, 22}, {20, 24}, {14, 22}, {12, 16},
                            {14, 10}, {20, 8},  {26, 10}, {28, 16}};
  for (int k = 0; k < 8; ++k)
    ASSERT_TRUE(c.Draw(cx, cy, ring[k][0], ring[k][1], ring[k + 1][0], ring[k + 1][1]));
  EXPECT_EQ(c.At(20, 16), 1);
  EXPECT_LE(c.Max(), 1);
}

}  // namespace
}  // namespace platform::d3d9
