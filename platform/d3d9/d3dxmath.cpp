// D3DX matrix and vector helpers, computed in single precision as D3DX does.
#include <cmath>
#include <cstring>

#include "platform/d3d9/d3dx9.h"

// Computes vector and matrix results on plain float records, with no state kept between calls.
// Functions that return a single vector or matrix finish reading their inputs before they store
// the result, so the output may be one of the inputs. Points pass through TransformCoord, which
// does the division by w; projection and unprojection first join their matrices in Combined, and
// unprojection then inverts the product. The scaling, translation, rotation and projection
// builders start from D3DXMatrixIdentity and overwrite just the entries that differ.
D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23,
                       float f24, float f31, float f32, float f33, float f34, float f41, float f42,
                       float f43, float f44)
    : D3DMATRIX{} {
  const float v[16] = {f11, f12, f13, f14, f21, f22, f23, f24,
                       f31, f32, f33, f34, f41, f42, f43, f44};
  for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = v[i];
}

D3DXMATRIX::D3DXMATRIX(const float* f16) : D3DMATRIX{} {
  // A null source leaves the zero matrix from the initialiser, not the identity.
  if (f16 == nullptr) return;
  // Row by row: f16[7] goes to m[1][3].
  for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = f16[i];
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& b) const {
  D3DXMATRIX r;
  D3DXMatrixMultiply(&r, this, &b);
  return r;
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& b) {
  // The left operand is also the output, which works because the product is built in a local.
  D3DXMatrixMultiply(this, this, &b);
  return *this;
}

bool D3DXMATRIX::operator==(const D3DXMATRIX& b) const {
  // Exact comparison without tolerance: 0 equals -0, and a matrix holding a NaN is unequal even to
  // itself.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m[r][c] != b.m[r][c]) return false;
  return true;
}

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  if (a == nullptr || b == nullptr) return 0.0f;
  return a->x * b->x + a->y * b->y + a->z * b->z;
}

float D3DXVec3Length(const D3DXVECTOR3* v) {
  if (v == nullptr) return 0.0f;
  return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  if (out == nullptr || a == nullptr || b == nullptr) return nullptr;
  // Built aside because out may be a or b. The order of operands sets the sign: (1,0,0) x (0,1,0)
  // is (0,0,1), and swapping them gives (0,0,-1).
  const D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z,
                      a->x * b->y - a->y * b->x);
  *out = r;
  return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  if (out == nullptr || v == nullptr) return nullptr;
  const float len = D3DXVec3Length(v);
  // Dividing by a zero length would give NaNs. D3DXMatrixLookAtLH relies on this when its axes
  // degenerate.
  if (len == 0.0f) {
    *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  } else {
    *out = D3DXVECTOR3(v->x / len, v->y / len, v->z / len);
  }
  return out;
}

namespace {

D3DXVECTOR3 TransformCoord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  const float x = v.x, y = v.y, z = v.z;
  // The fourth column yields w. With a perspective matrix (_34 = 1, _44 = 0) a point at z = 2 gets
  // w = 2, so its x and y are halved.
  const float w = x * m._14 + y * m._24 + z * m._34 + m._44;
  D3DXVECTOR3 r(x * m._11 + y * m._21 + z * m._31 + m._41,
                x * m._12 + y * m._22 + z * m._32 + m._42,
                x * m._13 + y * m._23 + z * m._33 + m._43);
  // With w = 0 the undivided sums are returned, which avoids infinities.
  if (w != 0.0f) r = r / w;
  return r;
}

}  // namespace

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  if (out == nullptr || v == nullptr || m == nullptr) return nullptr;
  *out = TransformCoord(*v, *m);
  return out;
}

D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v,
                                         UINT vStride, const D3DXMATRIX* m, UINT n) {
  if (out == nullptr || v == nullptr || m == nullptr) return nullptr;
  // Strided: the vectors lie inside larger records, read and written as
  // bytes.
  auto* to = reinterpret_cast<unsigned char*>(out);
  const auto* from = reinterpret_cast<const unsigned char*>(v);
  // With n = 0 nothing is read or written and out is still returned.
  for (UINT i = 0; i < n; ++i) {
    D3DXVECTOR3 p;
    // Copying bytes spares the records any alignment need and leaves their other fields alone. The
    // offset is computed in size_t so that a large i * stride does not wrap at 32 bits where
    // size_t is wider. With a stride of 32, vector 2 starts at byte 64.
    std::memcpy(&p, from + std::size_t{i} * vStride, sizeof p);
    const D3DXVECTOR3 r = TransformCoord(p, *m);
    std::memcpy(to + std::size_t{i} * outStride, &r, sizeof r);
  }
  return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  if (out == nullptr || v == nullptr || m == nullptr) return nullptr;
  // The fourth row and column take no part, so there is no translation and no division. The result
  // is not renormalised: a scaling matrix changes its length.
  const float x = v->x, y = v->y, z = v->z;
  *out = D3DXVECTOR3(x * m->_11 + y * m->_21 + z * m->_31, x * m->_12 + y * m->_22 + z * m->_32,
                     x * m->_13 + y * m->_23 + z * m->_33);
  return out;
}

namespace {

// world * view * projection with null factors taken as identity.
D3DXMATRIX Combined(const D3DXMATRIX* proj, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  // Vectors are rows, so the first transform stands leftmost: world, then view, then projection.
  if (world != nullptr) m = *world;
  if (view != nullptr) D3DXMatrixMultiply(&m, &m, view);
  if (proj != nullptr) D3DXMatrixMultiply(&m, &m, proj);
  return m;
}

}  // namespace

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* vp,
                             const D3DXMATRIX* proj, const D3DXMATRIX* view,
                             const D3DXMATRIX* world) {
  if (out == nullptr || v == nullptr) return nullptr;
  const D3DXMATRIX m = Combined(proj, view, world);
  D3DXVECTOR3 p;
  D3DXVec3TransformCoord(&p, v, &m);
  if (vp != nullptr) {
    // On a viewport with X = 0 and Width = 640, x = -1 maps to 0, x = 0 to 320 and x = 1 to 640.
    // The y formula subtracts instead, because pixel rows grow downwards while y grows upwards.
    p.x = static_cast<float>(vp->X) + (1.0f + p.x) * static_cast<float>(vp->Width) / 2.0f;
    p.y = static_cast<float>(vp->Y) + (1.0f - p.y) * static_cast<float>(vp->Height) / 2.0f;
    p.z = vp->MinZ + p.z * (vp->MaxZ - vp->MinZ);
  }
  *out = p;
  return out;
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* vp,
                               const D3DXMATRIX* proj, const D3DXMATRIX* view,
                               const D3DXMATRIX* world) {
  if (out == nullptr || v == nullptr) return nullptr;
  D3DXMATRIX m = Combined(proj, view, world);
  // Inverting in place works because D3DXMatrixInverse copies its input first.
  if (D3DXMatrixInverse(&m, nullptr, &m) == nullptr) return nullptr;
  D3DXVECTOR3 p = *v;
  if (vp != nullptr) {
    // These three are the divisors below. Failing here leaves out untouched.
    if (vp->Width == 0 || vp->Height == 0 || vp->MaxZ == vp->MinZ) return nullptr;
    // Undoes the viewport step of D3DXVec3Project: pixel 480 of a 640-wide viewport at X = 0 gives
    // 2 * 480 / 640 - 1 = 0.5.
    p.x = 2.0f * (p.x - static_cast<float>(vp->X)) / static_cast<float>(vp->Width) - 1.0f;
    p.y = 1.0f - 2.0f * (p.y - static_cast<float>(vp->Y)) / static_cast<float>(vp->Height);
    p.z = (p.z - vp->MinZ) / (vp->MaxZ - vp->MinZ);
  }
  D3DXVec3TransformCoord(out, &p, &m);
  return out;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  if (out == nullptr) return nullptr;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out->m[r][c] = r == c ? 1.0f : 0.0f;
  return out;
}

BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
  if (m == nullptr) return FALSE;
  // Exact comparison, so a product that is off by one rounding step is not an identity.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m->m[r][c] != (r == c ? 1.0f : 0.0f)) return FALSE;
  return TRUE;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  if (out == nullptr || a == nullptr || b == nullptr) return nullptr;
  // Writing straight into out would destroy entries still to be read when out is a or b.
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                  a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  if (out == nullptr || m == nullptr) return nullptr;
  // Without the local, an in-place transpose would overwrite m[0][1] before it is read for
  // r[1][0].
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
  if (out == nullptr || m == nullptr) return nullptr;
  // Cofactor expansion in double precision; the result is rounded once.
  double a[16];
  // Flattened by rows: a[4 * row + column].
  for (int i = 0; i < 16; ++i) a[i] = m->m[i / 4][i % 4];
  double inv[16];
  // inv collects the cofactors already transposed: inv[4], in row 1 and column 0, is the signed
  // 3x3 minor left after removing row 0 and column 1 of a. Signs alternate like a chessboard.
  // Dividing by the determinant at the end completes the inverse.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Expansion along the first row of a; its cofactors sit in the first column of inv because of
  // the transposition.
  const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // Stored before the singularity test, so the caller still receives the 0 when the function
  // returns null.
  if (determinant != nullptr) *determinant = static_cast<float>(det);
  // Only an exact zero or a non-finite value counts as singular; a nearly singular matrix passes
  // and yields very large entries. On failure out keeps its old contents.
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  for (int i = 0; i < 16; ++i) out->m[i / 4][i % 4] = static_cast<float>(inv[i] / det);
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  // This call doubles as the null check, here and in the builders below that start the same way.
  if (D3DXMatrixIdentity(out) == nullptr) return nullptr;
  out->_11 = sx;
  out->_22 = sy;
  out->_33 = sz;
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  if (D3DXMatrixIdentity(out) == nullptr) return nullptr;
  // Translation belongs in the last row, where the implicit w = 1 of a row vector picks it up.
  out->_41 = x;
  out->_42 = y;
  out->_43 = z;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  if (D3DXMatrixIdentity(out) == nullptr) return nullptr;
  const float c = std::cos(angle), s = std::sin(angle);
  // A quarter turn takes +y to +z.
  out->_22 = c;
  out->_23 = s;
  out->_32 = -s;
  out->_33 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  if (D3DXMatrixIdentity(out) == nullptr) return nullptr;
  const float c = std::cos(angle), s = std::sin(angle);
  out->_11 = c;
  // The signs are opposite to those about x and z, because the cycle of axes runs from z to x: a
  // quarter turn takes +z to +x.
  out->_13 = -s;
  out->_31 = s;
  out->_33 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  if (D3DXMatrixIdentity(out) == nullptr) return nullptr;
  const float c = std::cos(angle), s = std::sin(angle);
  out->_11 = c;
  // A quarter turn takes +x to +y.
  out->_12 = s;
  out->_21 = -s;
  out->_22 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  if (out == nullptr || eye == nullptr || at == nullptr || up == nullptr) return nullptr;
  D3DXVECTOR3 z = *at - *eye;
  D3DXVec3Normalize(&z, &z);
  D3DXVECTOR3 x;
  // The operand order keeps the space left-handed: up (0,1,0) and z (0,0,1) give x (1,0,0). If up
  // is parallel to the view direction, or eye equals at, x and y become zero and the matrix is
  // singular.
  D3DXVec3Cross(&x, up, &z);
  // Needed because up may have any length and need not be perpendicular to z.
  D3DXVec3Normalize(&x, &x);
  D3DXVECTOR3 y;
  // z and x are perpendicular unit vectors, so y needs no normalising. The axes become the columns
  // below, and the dot products in the last row move the eye to the origin.
  D3DXVec3Cross(&y, &z, &x);
  *out = D3DXMATRIX(x.x, y.x, z.x, 0.0f,  //
                    x.y, y.y, z.y, 0.0f,  //
                    x.z, y.z, z.z, 0.0f,  //
                    -D3DXVec3Dot(&x, eye), -D3DXVec3Dot(&y, eye), -D3DXVec3Dot(&z, eye), 1.0f);
  return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
  if (D3DXMatrixIdentity(out) == nullptr) return nullptr;
  // w, h and zf - zn are divisors and must not be zero; nothing here checks them.
  out->_11 = 2.0f / w;
  out->_22 = 2.0f / h;
  // Maps zn to 0 and zf to 1: with zn = 1 and zf = 101, _33 is 0.01 and _43 is -0.01, so z = 101
  // gives 1.01 - 0.01 = 1.
  out->_33 = 1.0f / (zf - zn);
  out->_43 = zn / (zn - zf);
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn,
                                       float zf) {
  if (D3DXMatrixIdentity(out) == nullptr) return nullptr;
  // fovy is the full vertical angle in radians. At 90 degrees yScale is 1, and an aspect of 4/3
  // makes the x scale 0.75.
  const float yScale = 1.0f / std::tan(fovy / 2.0f);
  out->_11 = yScale / aspect;
  out->_22 = yScale;
  // With zn = 1 and zf = 101, _33 is 1.01 and _43 is -1.01. Depth 1 gives 0, and depth 101 gives
  // (102.01 - 1.01) / 101 = 1 after the division by w.
  out->_33 = zf / (zf - zn);
  // Copies z into w, so the later division shrinks distant points.
  out->_34 = 1.0f;
  out->_43 = -zn * zf / (zf - zn);
  // Clears the 1 left by the identity; otherwise w would be z + 1.
  out->_44 = 0.0f;
  return out;
}
