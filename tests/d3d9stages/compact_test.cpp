// Compact triangle records: a triangle of one colour drawn without a depth
// test keeps only its edges and colour, and must draw exactly the pixels and
// samples its full record draws, on single-sampled and multisampled targets,
// blended or not, across tile edges and the clip rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/d3d9/drawcall.h"
#include "platform/d3d9/rast.h"
#include "platform/d3d9/setup.h"

namespace platform::d3d9 {
namespace {

constexpr int kW = 70, kH = 50;

struct Case {
  const char* name;
  int samples;
  bool multisample;  // per-sample coverage
  bool blend;
};

class CompactRecords : public testing::TestWithParam<Case> {};

TEST_P(CompactRecords, DrawTheSamePixelsAsFullRecords) {
  const Case& c = GetParam();
  DrawState state{};
  state.raster.clipX0 = 3;
  state.raster.clipY0 = 2;
  state.raster.clipX1 = kW - 4;
  state.raster.clipY1 = kH - 5;
  state.raster.cull = CullMode::None;
  state.raster.multisample = c.multisample;
  state.fragment.multisample = c.multisample;
  state.fragment.blend = c.blend;
  state.fragment.srcBlend = BlendFactor::SrcAlpha;
  state.fragment.dstBlend = BlendFactor::InvSrcAlpha;
  const std::size_t n = static_cast<std::size_t>(kW) * kH * c.samples;
  std::vector<std::uint32_t> full(n, 0xFF000000u), compact(n, 0xFF000000u);
  auto target = [&](std::vector<std::uint32_t>& pixels) {
    Target t;
    t.color = pixels.data();
    t.width = kW;
    t.height = kH;
    t.samples = c.samples;
    return t;
  };
  // Small and large triangles at sub-pixel positions, some leaving the clip
  // rectangle, drawn in tiles of 16 pixels so that most cross a tile edge.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> pos(-8.0f, kW + 8.0f), near(-6.0f, 6.0f), channel(0, 255);
  int drawn = 0;
  for (int k = 0; k < 400; ++k) {
    ScreenVertex v[3] = {};
    v[0].x = pos(random);
    v[0].y = pos(random) * kH / kW;
    const float size = k % 4 == 0 ? 5.0f : 1.0f;
    for (int i = 1; i < 3; ++i) {
      v[i].x = v[0].x + near(random) * size;
      v[i].y = v[0].y + near(random) * size;
    }
    for (float& ch : v[0].c) ch = channel(random);
    for (int i = 1; i < 3; ++i) std::copy(v[0].c, v[0].c + 4, v[i].c);
    for (ScreenVertex& s : v) s.iw = 1.0f;
    Tri t;
    FlatTri f;
    const bool a = SetupTriangle(v, state.raster, false, t);
    const bool b = SetupFlatTriangle(v, state.raster, f);
    ASSERT_EQ(a, b) << "triangle " << k;
    if (!a) continue;
    ++drawn;
    t.state = f.state = &state;
    for (int y = 0; y < kH; y += 16)
      for (int x = 0; x < kW; x += 16) {
        const TileRect r{x, y, std::min(x + 16, kW), std::min(y + 16, kH)};
        RasterTri(t, target(full), r);
        RasterFlatTri(f, target(compact), r);
      }
  }
  EXPECT_GT(drawn, 200);
  int differing = 0, set = 0;
  for (std::size_t i = 0; i < n; ++i) {
    differing += full[i] != compact[i];
    set += full[i] != 0xFF000000u;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(set, static_cast<int>(n / 4));
}

INSTANTIATE_TEST_SUITE_P(Targets, CompactRecords,
                         testing::Values(Case{"Single", 1, false, false},
                                         Case{"SingleBlended", 1, false, true},
                                         Case{"FourSamplesPerPixel", 4, false, false},
                                         Case{"FourSamplesPerSample", 4, true, true},
                                         Case{"EightSamplesPerSample", 8, true, false}),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

// The pixels of a compact record are those whose centres its three edge
// functions, worked out here in 64 bits pixel by pixel, put inside: for
// small triangles, wide ones, and slivers so tall that the values of their
// edges along a row leave 32 bits.
TEST(CompactRecordPixels, AreThoseTheEdgeFunctionsPutInside) {
  constexpr int W = 300, H = 1200;
  DrawState state{};
  state.raster.clipX0 = 0;
  state.raster.clipY0 = 0;
  state.raster.clipX1 = W;
  state.raster.clipY1 = H;
  state.raster.cull = CullMode::None;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(W) * H);
  Target target;
  target.color = pixels.data();
  target.width = W;
  target.height = H;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> x(0.0f, W), y(0.0f, H), unit(-1.0f, 1.0f);
  int drawn = 0, wrong = 0;
  for (int k = 0; k < 3000; ++k) {
    ScreenVertex v[3] = {};
    v[0].x = x(random);
    v[0].y = y(random);
    // Small triangles, wide ones and slivers reaching across the rows.
    const float wide = k % 3 == 0 ? 24.0f : 6.0f, tall = k % 5 == 0 ? 1200.0f : 6.0f;
    for (int i = 1; i < 3; ++i) {
      v[i].x = v[0].x + unit(random) * wide;
      v[i].y = v[0].y + unit(random) * tall;
    }
    for (ScreenVertex& s : v) {
      s.c[0] = s.c[3] = 255.0f;
      s.iw = 1.0f;
    }
    FlatTri f;
    if (!SetupFlatTriangle(v, state.raster, f)) continue;
    f.state = &state;
    const TriEdges& e = f.e;
    ++drawn;
    for (int ty = 0; ty < H; ty += 64)
      for (int tx = 0; tx < W; tx += 64)
        RasterFlatTri(f, target, TileRect{tx, ty, std::min(tx + 64, W), std::min(ty + 64, H)});
    for (int py = std::max(e.rowMin - 1, 0); py <= std::min(e.rowMax + 1, H - 1); ++py) {
      for (int px = std::max(e.colMin - 1, 0); px <= std::min(e.colMax + 1, W - 1); ++px) {
        bool inside = px >= e.colMin && px <= e.colMax && py >= e.rowMin && py <= e.rowMax;
        for (int i = 0; i < 3 && inside; ++i) {
          const int j = i == 2 ? 0 : i + 1;
          const std::int64_t dx = e.x[j] - e.x[i], dy = e.y[j] - e.y[i];
          const std::int64_t edge = dx * (std::int64_t{py} * kSub - e.y[i]) -
                                    dy * (std::int64_t{px} * kSub - e.x[i]) + ((e.bias >> i) & 1);
          inside = edge > 0;
        }
        std::uint32_t& p = pixels[static_cast<std::size_t>(py) * W + px];
        wrong += inside != (p != 0);
        p = 0;
      }
    }
  }
  EXPECT_GT(drawn, 2000);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace platform::d3d9
