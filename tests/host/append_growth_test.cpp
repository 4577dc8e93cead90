// A drawing built one entity at a time: the stores of polylines, points and
// meshes move their arrays only a logarithmic number of times (each move
// copies the whole array, so that bounds the cost of an append), and a
// reservation made with zimShowAllocBuffer keeps polylines and meshes in
// place. Its sixth and eighth counts are not used: hosts pass anything there.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/heap_in_use.h"
#include "tests/common/host_window.h"

namespace {

struct GrowthCase {
  std::string name;
  int entities;
  // Appends entity i.
  std::function<void(int)> append;
  // Where the container keeps its vertices now.
  std::function<const void*()> vertices;
};

void PrintTo(const GrowthCase& c, std::ostream* os) { *os << c.name; }

void AppendPolyline(int i) {
  double p[12];
  for (int k = 0; k < 4; ++k) {
    p[3 * k] = i + k;
    p[3 * k + 1] = k & 1;
    p[3 * k + 2] = 0;
  }
  zimShowAppendPolylines(zimShowCreatePolylines(i, p, 4, 0));
}

const void* PolylineVertices() {
  void* v = nullptr;
  zimShowGetVertexsofLine(0, v);
  return v;
}

void AppendPoint(int i) {
  double p[3] = {double(i), 1, 2};
  zimShowCreatePoint(p, i);
}

const void* PointVertices() {
  void* v = nullptr;
  zimShowGetVertexsofPoint(0, v);
  return v;
}

// A mesh of one square polygon with its wire loop.
void AppendMesh(int i) {
  zimShowAppendMesh(zimShowCreateMesh(i));
  double xyz[] = {2.0 * i, 0, 0, 2.0 * i + 1, 0, 0, 2.0 * i + 1, 1, 0, 2.0 * i, 1, 0};
  zimShowAppendVertexs(xyz, 4);
  ULONG corners[] = {0, 1, 2, 3}, wires[] = {0, 1, 1, 2, 2, 3, 3, 0};
  zimShowAppendWires(wires, 8);
  zimShowAppendPolygon(corners, nullptr, 4, 0);
}

const void* MeshVertices() { return zimShowGetVertexBufofMesh(); }

class AppendGrowth : public vorerar::testing::HostWindowTest<::testing::TestWithParam<GrowthCase>> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(64, 48, vorerar::testing::HostView::kNothing));
    USHORT rgb[3] = {200, 30, 30};
    zimShowCreatePen(nullptr, 0, 1.0f, 100, rgb, 0);
    zimShowCreatePointShape(rgb, 0, 300, 0);
    float diffuse[4] = {0.8f, 0.1f, 0.1f, 1.0f};
    zimShowCreateMaterial(0, rgb, nullptr, diffuse, nullptr, nullptr, 0.0f, 0);
  }
  // Appends the case's entities and counts how often the vertex array moved.
  static int Moves(const GrowthCase& c) {
    c.append(0);
    const void* at = c.vertices();
    EXPECT_NE(at, nullptr);
    int moves = 0;
    for (int i = 1; i < c.entities; ++i) {
      c.append(i);
      const void* now = c.vertices();
      if (now != at) ++moves;
      at = now;
    }
    return moves;
  }
};

TEST_P(AppendGrowth, ArraysMoveALogarithmicNumberOfTimes) {
  const GrowthCase& c = GetParam();
  // Doubling from a few elements to some hundred thousand is under 20
  // moves; linear steps would be thousands.
  EXPECT_LE(Moves(c), 40);
}

using ReservedGrowth = AppendGrowth;

TEST_P(ReservedGrowth, AReservationKeepsTheArrayInPlace) {
  const GrowthCase& c = GetParam();
  // Four vertices per polyline and per mesh; a mesh has one polygon
  // (reserved with the normals), four entries and eight wire indices. A
  // buffer grows when an append would reach its reservation, so reserve one
  // entity more than are appended. The unused counts are huge.
  UINT n = c.entities + 1, vertices = 4 * n;
  zimShowAllocBuffer(vertices, 2 * vertices, n, vertices, n, 0xFFFFFFFFu, vertices, 0xFFFFFFFFu);
  EXPECT_EQ(Moves(c), 0);
}

const GrowthCase kPolylines{"polylines", 100000, AppendPolyline, PolylineVertices};
const GrowthCase kPoints{"points", 100000, AppendPoint, PointVertices};
const GrowthCase kMeshes{"meshes", 50000, AppendMesh, MeshVertices};

std::string CaseName(const ::testing::TestParamInfo<GrowthCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Containers, AppendGrowth, ::testing::Values(kPolylines, kPoints, kMeshes),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Containers, ReservedGrowth, ::testing::Values(kPolylines, kMeshes),
                         CaseName);

// The eighth count reserves nothing, however large: neither memory nor room
// for points, which still grow by the buffers' rule as they come.
TEST_F(AppendGrowth, TheEighthCountReservesNothing) {
  AppendPoint(0);
  zimShowAllocBuffer(0, 0, 0, 0, 0, 0, 0, 0);
  const void* before = PointVertices();
  const std::size_t heap = vorerar::testing::HeapInUse();
  zimShowAllocBuffer(0, 0, 0, 0, 0, 0, 0, 20000000);
  EXPECT_LT(vorerar::testing::HeapInUse(), heap + 64 * 1024) << "20,000,000 points are 480 MB";
  EXPECT_EQ(PointVertices(), before);
  EXPECT_LE(Moves(kPoints), 40);
}

}  // namespace
