// Triangulation of the mesh container: the fixed rules for triangles and
// quadrilaterals, polygons with holes through the triangulator, copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>

#include "tests/common/mesh_recorder.h"

namespace vorerar {
namespace {

using testing::PolygonMesh;
using testing::Square;
using Indices = std::vector<ULONG>;

class MeshTriangulation : public testing::MeshTest {
 protected:
  Indices Triangles() const {
    return Indices(meshes->triangles.data, meshes->triangles.data + meshes->triangles.count);
  }
  // Twice the area of a triangle of entries, in the host's xy plane
  // (stored x and third coordinate).
  double Area(ULONG a, ULONG b, ULONG c) const {
    auto v = [&](ULONG e) { return meshes->vertices.data[meshes->entries.data[e].vertex]; };
    zimShowVertex3d p = v(a), q = v(b), r = v(c);
    return std::fabs((q.x - p.x) * (r.z - p.z) - (r.x - p.x) * (q.z - p.z)) / 2.0;
  }
};

TEST_F(MeshTriangulation, TrianglesAndQuadrilateralFollowTheFixedRules) {
  meshes->CreateMesh(1);
  double xyz[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0, 2, 1, 0};
  meshes->AppendVertexs(xyz, 6);
  ULONG t1[] = {0, 1, 2}, t2[] = {1, 3, 2}, quad[] = {1, 4, 5, 3};
  meshes->AppendPolygon(t1, nullptr, 3, 0);
  meshes->AppendPolygon(t2, nullptr, 3, 0);
  meshes->AppendPolygon(quad, nullptr, 4, 1);
  EXPECT_EQ(meshes->triangleTotal, 12u);
  meshes->Trianglize();
  EXPECT_EQ(Triangles(), (Indices{0, 1, 2, 3, 4, 5, 6, 7, 8, 6, 8, 9}));
  EXPECT_EQ(meshes->Mesh(0)->triangleCount, 12);
  EXPECT_EQ(meshes->Mesh(0)->trianglized, 1);
  EXPECT_EQ(meshes->polygons.data[2].startTriangle, 6);
  EXPECT_EQ(meshes->polygons.data[2].triangleCount, 6);
  EXPECT_EQ(meshes->statisticCount, 4);
}

struct QuadCase {
  const char* name;
  std::vector<double> xyz;
  Indices expected;
};
// A failing case prints its name.
void PrintTo(const QuadCase& c, std::ostream* os) { *os << c.name; }

class QuadSplit : public MeshTriangulation, public ::testing::WithParamInterface<QuadCase> {};

TEST_P(QuadSplit, SplitsAlongTheDiagonalInsideTheShape) {
  PolygonMesh(*meshes, 0, GetParam().xyz);
  meshes->Trianglize();
  EXPECT_EQ(Triangles(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuadSplit,
    ::testing::Values(
        // Host xz plane: its normal is the stored third axis.
        QuadCase{"squareAlong02", {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1}, {0, 1, 2, 0, 2, 3}},
        // Corner 3 on corner 1's side of the diagonal 0-2.
        QuadCase{"concaveAlong13", {0, 0, 0, 2, 0, 0, 2, 2, 0, 1.5, 0.5, 0}, {1, 2, 3, 1, 3, 0}},
        // The same shape the other way round: its normal points down an
        // axis and still picks the plane of the other two.
        QuadCase{"concaveReversed", {0, 0, 0, 1.5, 0.5, 0, 2, 2, 0, 2, 0, 0}, {1, 2, 3, 1, 3, 0}},
        QuadCase{"convexReversed", {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, {0, 1, 2, 0, 2, 3}}),
    [](const ::testing::TestParamInfo<QuadCase>& i) { return std::string(i.param.name); });

TEST_F(MeshTriangulation, PolygonWithHoleGoesThroughTheTriangulator) {
  meshes->CreateMesh(3);
  // A hexagon around the origin and a square hole in it, host xy plane.
  std::vector<double> xyz;
  for (int i = 0; i < 6; ++i) {
    double a = i * M_PI / 3;
    xyz.insert(xyz.end(), {4 * std::cos(a), 4 * std::sin(a), 0});
  }
  xyz.insert(xyz.end(), {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
  meshes->AppendVertexs(xyz.data(), 10);
  ULONG outline[] = {0, 1, 2, 3, 4, 5}, hole[] = {6, 7, 8, 9};
  ULONG p = meshes->AppendPolygon(outline, nullptr, 6, 0);
  ULONG h = meshes->AppendHole(p, hole, 4);
  ASSERT_EQ(h, p + 1);
  EXPECT_EQ(meshes->triangleTotal, 12u + 18u);
  meshes->Trianglize();
  Indices t = Triangles();
  // 10 points, one hole: 10 - 2 + 2 triangles, covering the hexagon less the hole.
  ASSERT_EQ(t.size(), 30u);
  double area = 0;
  for (std::size_t i = 0; i < t.size(); i += 3) area += Area(t[i], t[i + 1], t[i + 2]);
  EXPECT_NEAR(area, 6 * std::sqrt(3.0) / 4 * 16 - 4, 1e-4);
  for (ULONG e : t) EXPECT_LT(e, 10u) << "every index is an entry of the outline or the hole";
  EXPECT_EQ(std::set<ULONG>(t.begin(), t.end()).size(), 10u);
  EXPECT_EQ(meshes->polygons.data[p].triangleCount, 30);
  EXPECT_EQ(meshes->polygons.data[h].triangleCount, 0) << "holes get no triangles of their own";
  EXPECT_EQ(meshes->entries.data[6].normal, meshes->entries.data[0].normal);
}

struct GeneratedShape {
  const char* name;
  int outline;
  int holes;
  int holePoints;
};
// A failing case prints its name.
void PrintTo(const GeneratedShape& c, std::ostream* os) { *os << c.name; }

class GeneratedPolygons : public MeshTriangulation,
                          public ::testing::WithParamInterface<GeneratedShape> {};

// Twice the signed area of a closed ring of host points in the xy plane.
double RingArea(const std::vector<double>& xyz, int first, int count) {
  double a = 0;
  for (int i = 0; i < count; ++i) {
    const double* p = &xyz[3 * static_cast<std::size_t>(first + i)];
    const double* q = &xyz[3 * static_cast<std::size_t>(first + (i + 1) % count)];
    a += p[0] * q[1] - q[0] * p[1];
  }
  return a / 2;
}

TEST_P(GeneratedPolygons, CoverTheOutlineLessTheHoles) {
  const GeneratedShape& s = GetParam();
  // A wavy outline (not convex) and round holes on a grid inside it.
  std::vector<double> xyz;
  for (int i = 0; i < s.outline; ++i) {
    double a = 2 * M_PI * i / s.outline;
    double r = 100 * (1 + 0.08 * std::sin(a * 9));
    xyz.insert(xyz.end(), {r * std::cos(a), r * std::sin(a), 0});
  }
  int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(s.holes))));
  double step = 100.0 / std::max(side, 1);
  for (int h = 0; h < s.holes; ++h) {
    double cx = -50 + step * (h % side + 0.5), cy = -50 + step * (h / side + 0.5);
    for (int j = 0; j < s.holePoints; ++j) {
      double a = 2 * M_PI * j / s.holePoints;
      xyz.insert(xyz.end(), {cx + 0.3 * step * std::cos(a), cy + 0.3 * step * std::sin(a), 0});
    }
  }
  int total = static_cast<int>(xyz.size() / 3);
  meshes->CreateMesh(0);
  meshes->AppendVertexs(xyz.data(), total);
  std::vector<ULONG> corners(static_cast<std::size_t>(total));
  for (int i = 0; i < total; ++i) corners[static_cast<std::size_t>(i)] = static_cast<ULONG>(i);
  ULONG p = meshes->AppendPolygon(corners.data(), nullptr, s.outline, 0);
  double expected = std::fabs(RingArea(xyz, 0, s.outline));
  for (int h = 0; h < s.holes; ++h) {
    int first = s.outline + h * s.holePoints;
    ASSERT_NE(meshes->AppendHole(p, corners.data() + first, static_cast<UINT>(s.holePoints)),
              0xFFFFFFFFu);
    expected -= std::fabs(RingArea(xyz, first, s.holePoints));
  }
  meshes->Trianglize();
  Indices t = Triangles();
  ASSERT_EQ(t.size(), 3u * static_cast<std::size_t>(total - 2 + 2 * s.holes));
  EXPECT_EQ(t.size(), meshes->triangleTotal) << "the prediction holds for simple input";
  double area = 0;
  for (std::size_t i = 0; i < t.size(); i += 3) {
    for (int k = 0; k < 3; ++k) ASSERT_LT(t[i + k], static_cast<ULONG>(total));
    area += Area(t[i], t[i + 1], t[i + 2]);
  }
  EXPECT_NEAR(area, expected, expected * 1e-5);
  // Entries of this mesh are its vertices in order, so every point of the
  // outline and of every hole is used.
  EXPECT_EQ(std::set<ULONG>(t.begin(), t.end()).size(), static_cast<std::size_t>(total));
}

INSTANTIATE_TEST_SUITE_P(Shapes, GeneratedPolygons,
                         ::testing::Values(GeneratedShape{"pentagonLike", 5, 0, 0},
                                           GeneratedShape{"wavy", 200, 0, 0},
                                           GeneratedShape{"oneHole", 60, 1, 8},
                                           GeneratedShape{"manyHoles", 400, 16, 12}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(MeshTriangulation, CopyTakesTheSourceTrianglesShifted) {
  ULONG source = PolygonMesh(*meshes, 1, {0, 0, 0, 2, 0, 0, 2, 2, 0, 1.5, 0.5, 0});
  meshes->Trianglize();
  double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  ULONG copy = meshes->CopyMesh(source, 5, shift);
  ASSERT_EQ(copy, 1u);
  const zimShowMeshData& c = *meshes->Mesh(copy);
  EXPECT_EQ(c.startTriangle, -1);
  EXPECT_EQ(c.renderTriangleStart, 0);
  EXPECT_EQ(meshes->triangleTotal, 12u);
  meshes->Trianglize();
  EXPECT_EQ(Triangles(), (Indices{1, 2, 3, 1, 3, 0, 5, 6, 7, 5, 7, 4}));
  EXPECT_EQ(meshes->Mesh(copy)->startTriangle, 6);
  EXPECT_EQ(meshes->Mesh(copy)->triangleCount, 6);
  // The copy's vertices moved by the matrix: host (x + 10, y + 20, z + 30).
  EXPECT_FLOAT_EQ(meshes->vertices.data[4].x, 10.0f);
  EXPECT_FLOAT_EQ(meshes->vertices.data[4].y, 30.0f);
  EXPECT_FLOAT_EQ(meshes->vertices.data[4].z, 20.0f);
}

TEST_F(MeshTriangulation, SecondCallDoesNothingAndLaterMeshesAreDoneNext) {
  PolygonMesh(*meshes, 1, Square());
  meshes->Trianglize();
  Indices before = Triangles();
  zimShowMeshData first = *meshes->Mesh(0);
  meshes->Trianglize();
  EXPECT_EQ(Triangles(), before);
  EXPECT_EQ(meshes->Mesh(0)->startTriangle, first.startTriangle);
  EXPECT_EQ(meshes->trianglizedCount, 1u);
  PolygonMesh(*meshes, 2, Square(3));
  meshes->Trianglize();
  EXPECT_EQ(Triangles(), (Indices{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  EXPECT_EQ(meshes->trianglizedCount, 2u);
}

TEST_F(MeshTriangulation, BrokenReferencesAreSkipped) {
  // Records as a hostile scene file could leave them: a hole index past the
  // polygons, a polygon running past the entries, a copy naming no mesh.
  meshes->CreateMesh(1);
  std::vector<double> xyz;
  for (int i = 0; i < 5; ++i)
    xyz.insert(xyz.end(), {std::cos(i * 1.2566), std::sin(i * 1.2566), 0});
  meshes->AppendVertexs(xyz.data(), 5);
  ULONG pent[] = {0, 1, 2, 3, 4};
  ULONG p = meshes->AppendPolygon(pent, nullptr, 5, 0);
  ASSERT_TRUE(meshes->polygons.data[p].holes.Append(4242));
  ULONG q = meshes->AppendPolygon(pent, nullptr, 5, 0);
  double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ULONG copy = meshes->CopyMesh(0, 2, identity);
  ASSERT_NE(copy, 0xFFFFFFFFu) << "copied before the damage below";
  meshes->polygons.data[q].vertexCount = 60000;
  meshes->Mesh(copy)->renderTriangleStart = 99;
  meshes->Trianglize();
  EXPECT_EQ(meshes->polygons.data[p].triangleCount, 9) << "the pentagon without the missing hole";
  EXPECT_EQ(meshes->polygons.data[q].triangleCount, 0);
  EXPECT_EQ(meshes->Mesh(copy)->triangleCount, 0);
  for (std::size_t i = 0; i < meshes->triangles.count; ++i) {
    EXPECT_LT(meshes->triangles.data[i], meshes->entries.count);
  }
}

TEST_F(MeshTriangulation, OverlappingRecordsCannotMultiplyTheWork) {
  // Three pentagons, then damaged so that each claims all 15 entries.
  meshes->CreateMesh(1);
  std::vector<double> xyz;
  for (int i = 0; i < 15; ++i) {
    xyz.insert(xyz.end(),
               {std::cos(i * 0.4189) * (i % 2 + 1), std::sin(i * 0.4189) * (i % 2 + 1), 0});
  }
  meshes->AppendVertexs(xyz.data(), 15);
  for (ULONG k = 0; k < 3; ++k) {
    ULONG c[] = {5 * k, 5 * k + 1, 5 * k + 2, 5 * k + 3, 5 * k + 4};
    meshes->AppendPolygon(c, nullptr, 5, 0);
  }
  for (ULONG k = 0; k < 3; ++k) {
    meshes->polygons.data[k].startEntry = 0;
    meshes->polygons.data[k].vertexCount = 15;
  }
  ASSERT_EQ(meshes->triangleTotal, 27u);
  meshes->Trianglize();
  EXPECT_EQ(meshes->triangles.count, 27u) << "never past the prediction";
  EXPECT_EQ(meshes->polygons.data[1].triangleCount, 0) << "the corners were used up";
  EXPECT_EQ(meshes->polygons.data[2].triangleCount, 0);
}

}  // namespace
}  // namespace vorerar
