// D3DX matrix and vector helpers against values worked out by hand from the
// documented left-handed, row-vector formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/d3d9/d3dx9.h"

namespace {

// An absolute tolerance. It suits values near 1; tests with large coordinates or very small matrix
// elements pass their own.
constexpr float kTol = 1e-5f;

void ExpectVec(const D3DXVECTOR3& v, float x, float y, float z, float tol = kTol) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

// The 16 values are given row by row: i / 4 is the row and i % 4 the column, so a translation
// stands in values 12 to 14. The array reference lets callers pass a braced list.
void ExpectMatrix(const D3DXMATRIX& m, const float (&e)[16], float tol = kTol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i / 4][i % 4], e[i], tol) << "element " << i;
}

// Takes w as 1 and divides the result by the w that comes out, so it serves perspective matrices
// as well as affine ones.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 r;
  D3DXVec3TransformCoord(&r, &v, &m);
  return r;
}

TEST(D3DXVector, CrossFollowsTheRightHandedFormula) {
  struct Case {
    D3DXVECTOR3 a, b, expected;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
      {{2, 0, 0}, {4, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    D3DXVECTOR3 r;
    // The D3DX helpers return their output pointer, which the tests compare with the address
    // passed in. For the third case the sum is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3);
    // parallel vectors give zero.
    ASSERT_EQ(D3DXVec3Cross(&r, &c.a, &c.b), &r);
    ExpectVec(r, c.expected.x, c.expected.y, c.expected.z);
  }
  // The output may alias an input.
  D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6);
  // An implementation that stored x before computing y and z would use the new x in them and fail
  // here.
  D3DXVec3Cross(&a, &a, &b);
  ExpectVec(a, -3, 6, -3);
}

TEST(D3DXVector, NormalizeGivesUnitLengthAndKeepsZero) {
  D3DXVECTOR3 v(3, 0, 4), r;
  ASSERT_EQ(D3DXVec3Normalize(&r, &v), &r);
  ExpectVec(r, 0.6f, 0.0f, 0.8f);
  D3DXVECTOR3 zero(0, 0, 0);
  D3DXVec3Normalize(&r, &zero);
  // A zero vector has no direction, and dividing by its length would give NaN. The tolerance of 0
  // demands exact zeros.
  ExpectVec(r, 0, 0, 0, 0.0f);
  D3DXVECTOR3 n(0, -20000, 0);
  D3DXVec3Normalize(&n, &n);
  ExpectVec(n, 0, -1, 0);
}

TEST(D3DXVector, NullArgumentsGiveNull) {
  D3DXVECTOR3 v(1, 2, 3), r;
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  D3DVIEWPORT9 vp{0, 0, 10, 10, 0, 1};
  EXPECT_EQ(D3DXVec3Cross(nullptr, &v, &v), nullptr);
  EXPECT_EQ(D3DXVec3Cross(&r, nullptr, &v), nullptr);
  EXPECT_EQ(D3DXVec3Normalize(&r, nullptr), nullptr);
  EXPECT_EQ(D3DXVec3Project(nullptr, &v, &vp, &m, &m, &m), nullptr);
  EXPECT_EQ(D3DXVec3Unproject(&r, nullptr, &vp, &m, &m, &m), nullptr);
  EXPECT_EQ(D3DXMatrixIdentity(nullptr), nullptr);
  EXPECT_EQ(D3DXMatrixMultiply(&m, nullptr, &m), nullptr);
  EXPECT_EQ(D3DXMatrixLookAtLH(&m, &v, nullptr, &v), nullptr);
  EXPECT_EQ(D3DXMatrixOrthoLH(nullptr, 1, 1, 0, 1), nullptr);
}

// The positions of vertices with a colour after them, into records of
// another size: each the single-vector result, bit for bit, and nothing
// between the results written.
TEST(D3DXVector, TransformCoordArrayFollowsTheStrides) {
  // A source step is 16 bytes and a target step 20, so using one stride for both, or the 12 bytes
  // of a vector, would go wrong from the second vector on.
  struct Vertex {
    D3DXVECTOR3 p;
    std::uint32_t color;
  };
  struct Out {
    D3DXVECTOR3 p;
    std::uint32_t mark[2];
  };
  const Vertex in[4] = {{{1, 2, 3}, 1}, {{-4, 0.5f, 8}, 2}, {{0, 0, 0}, 3}, {{1e6f, -3, 2}, 4}};
  // A perspective matrix, so that the division by w shows.
  D3DXMATRIX m;
  D3DXMatrixPerspectiveFovLH(&m, 1.0f, 1.5f, 0.5f, 100.0f);
  m._41 = 7;
  Out out[4];
  for (Out& o : out) o.mark[0] = o.mark[1] = 0xABCDEF01u;
  EXPECT_EQ(D3DXVec3TransformCoordArray(&out[0].p, sizeof(Out), &in[0].p, sizeof(Vertex), &m, 4),
            &out[0].p);
  for (int i = 0; i < 4; ++i) {
    const D3DXVECTOR3 one = Transform(in[i].p, m);
    // The third vector has z = 0, which makes w 0 with this matrix. Comparing bytes instead of
    // floats also accepts a NaN that both calls produce alike, since a NaN never equals itself.
    EXPECT_EQ(std::memcmp(&out[i].p, &one, sizeof one), 0) << "vector " << i;
    EXPECT_EQ(out[i].mark[0], 0xABCDEF01u);
    EXPECT_EQ(out[i].mark[1], 0xABCDEF01u);
  }
  EXPECT_EQ(D3DXVec3TransformCoordArray(nullptr, 12, &in[0].p, 16, &m, 4), nullptr);
  EXPECT_EQ(D3DXVec3TransformCoordArray(&out[0].p, 12, &in[0].p, 16, nullptr, 4), nullptr);
}

TEST(D3DXMatrix, IdentityScalingTranslation) {
  D3DXMATRIX m;
  ASSERT_EQ(D3DXMatrixIdentity(&m), &m);
  ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
  D3DXMatrixScaling(&m, 2, 3, 4);
  ExpectMatrix(m, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
  ExpectVec(Transform({1, 1, 1}, m), 2, 3, 4);
  D3DXMatrixTranslation(&m, 1, 2, 3);
  ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
  ExpectVec(Transform({1, 1, 1}, m), 2, 3, 4);
}

TEST(D3DXMatrix, RotationXTurnsYTowardsZ) {
  D3DXMATRIX m;
  D3DXMatrixRotationX(&m, D3DX_PI / 2);
  // With row vectors, (0, 1, 0) picks out the second row, (0, cos, sin), which is (0, 0, 1) at 90
  // degrees. A matrix transposed by mistake would give (0, 0, -1).
  ExpectVec(Transform({0, 1, 0}, m), 0, 0, 1);
  ExpectVec(Transform({0, 0, 1}, m), 0, -1, 0);
  ExpectVec(Transform({5, 0, 0}, m), 5, 0, 0);
  D3DXMatrixRotationX(&m, D3DX_PI / 6);  // cos 30 = 0.8660254, sin 30 = 0.5
  ExpectMatrix(m, {1, 0, 0, 0, 0, 0.8660254f, 0.5f, 0, 0, -0.5f, 0.8660254f, 0, 0, 0, 0, 1});
}

TEST(D3DXMatrix, MultiplyAppliesTheFirstFactorFirst) {
  D3DXMATRIX s, t, st, ts;
  D3DXMatrixScaling(&s, 2, 2, 2);
  D3DXMatrixTranslation(&t, 1, 0, 0);
  D3DXMatrixMultiply(&st, &s, &t);
  D3DXMatrixMultiply(&ts, &t, &s);
  ExpectVec(Transform({1, 0, 0}, st), 3, 0, 0);  // scaled to 2, then moved to 3
  ExpectVec(Transform({1, 0, 0}, ts), 4, 0, 0);  // moved to 2, then scaled to 4
  // Element check: rows of a times columns of b.
  D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), b;
  D3DXMatrixTranslation(&b, 1, 2, 3);
  D3DXMATRIX ab;
  D3DXMatrixMultiply(&ab, &a, &b);
  // The first row is (1 + 4*1, 2 + 4*2, 3 + 4*3, 4) = (5, 10, 15, 4): the fourth element of a row
  // of a weights the translation in b.
  ExpectMatrix(ab, {5, 10, 15, 4, 13, 22, 31, 8, 21, 34, 47, 12, 29, 46, 63, 16});
  // Aliasing the output with an input gives the same product.
  D3DXMatrixMultiply(&a, &a, &b);
  ExpectMatrix(a, {5, 10, 15, 4, 13, 22, 31, 8, 21, 34, 47, 12, 29, 46, 63, 16});
}

TEST(D3DXMatrix, LookAtLHOfTheDefaultCamera) {
  // Eye 20000 above the target on the second axis, up along the third.
  D3DXVECTOR3 eye(0, 20000, 0), at(0, 0, 0), up(0, 0, 1);
  D3DXMATRIX v;
  ASSERT_EQ(D3DXMatrixLookAtLH(&v, &eye, &at, &up), &v);
  // z axis (0, -1, 0), x axis up x z = (1, 0, 0), y axis z x x = (0, 0, 1).
  ExpectMatrix(v, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 20000, 1});
  // The last row holds minus the dot product of the eye with each axis; for z that is -(20000 *
  // -1) = 20000, which brings the eye to the origin. A point on the target plane then lies 20000
  // in front of it.
  ExpectVec(Transform(eye, v), 0, 0, 0);
  ExpectVec(Transform({3, 0, 5}, v), 3, 5, 20000);
}

TEST(D3DXMatrix, LookAtLHOfAScreenView) {
  // The screen view of a 640 x 480 window: eye (320, 10000, 240).
  D3DXVECTOR3 eye(320, 10000, 240), at(320, 0, 240), up(0, 0, 1);
  D3DXMATRIX v;
  D3DXMatrixLookAtLH(&v, &eye, &at, &up);
  ExpectMatrix(v, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, -320, -240, 10000, 1});
}

TEST(D3DXMatrix, OrthoLH) {
  D3DXMATRIX p;
  ASSERT_EQ(D3DXMatrixOrthoLH(&p, 640, 480, 0, 40000), &p);
  // The elements are 2/640, 2/480 and 1/40000. The last is 2.5e-5, so the usual tolerance of 1e-5
  // would let a badly wrong value pass.
  ExpectMatrix(p, {0.003125f, 0, 0, 0, 0, 1.0f / 240, 0, 0, 0, 0, 2.5e-5f, 0, 0, 0, 0, 1}, 1e-9f);
  D3DXMatrixOrthoLH(&p, 2, 2, 10, 20);
  // Depth runs from 0 at the near plane to 1 at the far one: 1/(20 - 10) = 0.1 and -10/(20 - 10) =
  // -1.
  ExpectMatrix(p, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.1f, 0, 0, 0, -1, 1});
  ExpectVec(Transform({0, 0, 10}, p), 0, 0, 0);
  ExpectVec(Transform({0, 0, 20}, p), 0, 0, 1);
}

TEST(D3DXMatrix, PerspectiveFovLH) {
  D3DXMATRIX p;
  ASSERT_EQ(D3DXMatrixPerspectiveFovLH(&p, D3DX_PI / 2, 2, 1, 101), &p);
  // The y scale is cot(45 degrees) = 1 and the x scale is that over the aspect of 2. Depth uses
  // 101/(101 - 1) = 1.01, and the 1 in the third row copies z into w.
  ExpectMatrix(p, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0});
  ExpectVec(Transform({0, 0, 1}, p), 0, 0, 0);
  ExpectVec(Transform({0, 0, 101}, p), 0, 0, 1);
  ExpectVec(Transform({10, 5, 10}, p), 0.5f, 0.5f, 0.909f);  // (10 * 0.5, 5, 10 * 1.01 - 1.01) / 10
}

TEST(D3DXMatrix, InverseOfATransformAndOfASingularMatrix) {
  D3DXMATRIX t, inv;
  D3DXMatrixTranslation(&t, 1, 2, 3);
  float det = 0;
  ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &t), &inv);
  EXPECT_FLOAT_EQ(det, 1.0f);
  ExpectMatrix(inv, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1});
  D3DXMATRIX s;
  D3DXMatrixScaling(&s, 1, 0, 1);
  // A singular matrix gives null, yet the determinant is still written: it held 1 from the call
  // above and must now be 0.
  EXPECT_EQ(D3DXMatrixInverse(&inv, &det, &s), nullptr);
  EXPECT_EQ(det, 0.0f);
}

// The camera looks down the second axis, and the projection is as large as the viewport, so one
// world unit is one pixel. World x runs right and world z runs up the screen.
struct ViewSetup {
  D3DVIEWPORT9 vp{0, 0, 640, 480, 0, 1};
  D3DXMATRIX view, proj, world;
  ViewSetup() {
    D3DXVECTOR3 eye(0, 20000, 0), at(0, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixOrthoLH(&proj, 640, 480, 0, 40000);
    D3DXMatrixIdentity(&world);
  }
};

TEST(D3DXVector, ProjectMapsToViewportPixels) {
  ViewSetup s;
  struct Case {
    D3DXVECTOR3 in;
    float x, y, z;
  } cases[] = {
      {{0, 0, 0}, 320, 240, 0.5f},       // target: centre, mid-depth
      {{64, 0, 0}, 384, 240, 0.5f},      // 64 right: ndc 0.2
      {{0, 0, 48}, 320, 192, 0.5f},      // 48 up: ndc 0.2, rows grow downwards
      {{0, 10000, 0}, 320, 240, 0.25f},  // halfway to the eye
  };
  for (const Case& c : cases) {
    D3DXVECTOR3 r;
    ASSERT_EQ(D3DXVec3Project(&r, &c.in, &s.vp, &s.proj, &s.view, &s.world), &r);
    ExpectVec(r, c.x, c.y, c.z, 1e-3f);
  }
  // The viewport offset is added; null matrices are identities.
  D3DVIEWPORT9 vp{10, 20, 100, 50, 0.5f, 1};
  D3DXVECTOR3 in(1, 1, 0.5f), r;
  D3DXVec3Project(&r, &in, &vp, nullptr, nullptr, nullptr);
  // x is 10 + 100 * (1 + 1)/2 = 110, y is 20 + 50 * (1 - 1)/2 = 20, and depth is 0.5 + 0.5 * (1 -
  // 0.5) = 0.75.
  ExpectVec(r, 110, 20, 0.75f);
}

TEST(D3DXVector, UnprojectInvertsTheMapping) {
  ViewSetup s;
  D3DXVECTOR3 pixel(384, 192, 0.5f), r;
  ASSERT_EQ(D3DXVec3Unproject(&r, &pixel, &s.vp, &s.proj, &s.view, &s.world), &r);
  ExpectVec(r, 64, 0, 48, 1e-2f);
  D3DXVECTOR3 corner(0, 0, 0);
  D3DXVec3Unproject(&r, &corner, &s.vp, &s.proj, &s.view, &s.world);
  // Pixel (0, 0) is the top left corner, so x is -320 and z is 240; depth 0 is the near plane,
  // which passes through the eye at 20000.
  ExpectVec(r, -320, 20000, 240, 1e-2f);
  // A singular transform cannot be inverted.
  D3DXMATRIX flat;
  D3DXMatrixScaling(&flat, 1, 1, 0);
  EXPECT_EQ(D3DXVec3Unproject(&r, &pixel, &s.vp, &flat, nullptr, nullptr), nullptr);
}

}  // namespace
