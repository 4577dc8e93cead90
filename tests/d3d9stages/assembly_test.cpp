// Primitive assembly: which vertices make each primitive of lists, strips
// and fans, with and without indices, and the winding of strip triangles.
#include "platform/d3d9/assembly.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace platform::d3d9 {
namespace {

std::vector<std::array<std::uint32_t, 3>> Prims(const DrawCall& dc) {
  std::vector<std::array<std::uint32_t, 3>> out;
  for (std::size_t p = 0; p < dc.primCount; ++p) {
    std::array<std::uint32_t, 3> v{9, 9, 9};
    PrimitiveVertices(dc, p, v.data());
    const int n = VerticesPerPrim(PrimOf(dc.type));
    for (int k = n; k < 3; ++k) v[k] = 9;
    out.push_back(v);
  }
  return out;
}

DrawCall Draw(D3DPRIMITIVETYPE type, std::size_t prims) {
  DrawCall dc;
  dc.type = type;
  dc.primCount = prims;
  return dc;
}

using P = std::vector<std::array<std::uint32_t, 3>>;

TEST(Assembly, ListsStripsAndFans) {
  EXPECT_EQ(Prims(Draw(D3DPT_POINTLIST, 3)), (P{{0, 9, 9}, {1, 9, 9}, {2, 9, 9}}));
  EXPECT_EQ(Prims(Draw(D3DPT_LINELIST, 2)), (P{{0, 1, 9}, {2, 3, 9}}));
  EXPECT_EQ(Prims(Draw(D3DPT_LINESTRIP, 3)), (P{{0, 1, 9}, {1, 2, 9}, {2, 3, 9}}));
  EXPECT_EQ(Prims(Draw(D3DPT_TRIANGLELIST, 2)), (P{{0, 1, 2}, {3, 4, 5}}));
  // Odd strip triangles swap their last two vertices, so that all of them
  // wind as the first does.
  EXPECT_EQ(Prims(Draw(D3DPT_TRIANGLESTRIP, 4)), (P{{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {3, 5, 4}}));
  // Fan triangles are listed from their second vertex, the one that gives a
  // flat-shaded triangle its colour; the centre comes last.
  EXPECT_EQ(Prims(Draw(D3DPT_TRIANGLEFAN, 3)), (P{{1, 2, 0}, {2, 3, 0}, {3, 4, 0}}));
}

TEST(Assembly, IndicesWithTheirStartAndOffset) {
  const std::uint16_t i16[] = {7, 7, 5, 1, 4, 2, 0};
  DrawCall dc = Draw(D3DPT_TRIANGLESTRIP, 3);
  dc.indices = i16;
  dc.firstIndex = 2;
  dc.indexOffset = 10;
  EXPECT_EQ(Prims(dc), (P{{15, 11, 14}, {11, 12, 14}, {14, 12, 10}}));
  const std::uint32_t i32[] = {70000, 3, 80000};
  DrawCall list = Draw(D3DPT_LINESTRIP, 2);
  list.indices = i32;
  list.index32 = true;
  list.indexOffset = -3;
  EXPECT_EQ(Prims(list), (P{{69997, 0, 9}, {0, 79997, 9}}));
}

// The winding a strip keeps: the screen-space area of every triangle of a
// zigzag strip has the sign of the first.
TEST(Assembly, EveryStripTriangleKeepsTheFirstWinding) {
  const float x[] = {0, 0, 1, 1, 2, 2, 3, 3}, y[] = {0, 1, 0, 1, 0, 1, 0, 1};
  const DrawCall dc = Draw(D3DPT_TRIANGLESTRIP, 6);
  for (const auto& t : Prims(dc)) {
    const float area =
        (x[t[1]] - x[t[0]]) * (y[t[2]] - y[t[0]]) - (x[t[2]] - x[t[0]]) * (y[t[1]] - y[t[0]]);
    EXPECT_GT(area * ((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])), 0)
        << t[0] << " " << t[1] << " " << t[2];
  }
}

}  // namespace
}  // namespace platform::d3d9
