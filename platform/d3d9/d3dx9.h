// D3DX 9: matrix and vector helpers, surface loading, screen-space lines,
// fonts and text meshes, on top of the software Direct3D 9 device.
//
// Matrix conventions as D3DX documents them: row-major matrices acting on
// row vectors (v' = v * M), left-handed spaces. D3DXMatrixMultiply(out, a, b)
// gives a * b: a vertex is transformed by a first, then by b. All helpers
// return their output pointer, or null for null arguments (and, where
// documented, for a singular matrix).
//
// The same declarations serve both targets: on Linux the subset is drawn by
// the software device; on Windows (platform/d3dx) over the real Direct3D 9
// device, since Windows ships no D3DX. Only the records and interfaces
// declared here exist; nothing is taken from a d3dx9_*.dll.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/gdi/wingdi.h"

#ifndef _WIN32
// The interface the library exports; the device's own code is hidden.
#pragma GCC visibility push(default)
#endif

// ---------------------------------------------------------------------------
// Records

struct D3DXVECTOR2 {
  float x = 0.0f;
  float y = 0.0f;
  D3DXVECTOR2() = default;
  D3DXVECTOR2(float fx, float fy) : x(fx), y(fy) {}
};

struct D3DXVECTOR3 : D3DVECTOR {
  D3DXVECTOR3() : D3DVECTOR{0.0f, 0.0f, 0.0f} {}
  D3DXVECTOR3(float fx, float fy, float fz) : D3DVECTOR{fx, fy, fz} {}
  D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}  // NOLINT: implicit as in D3DX

  D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  D3DXVECTOR3 operator*(float f) const { return {x * f, y * f, z * f}; }
  D3DXVECTOR3 operator/(float f) const { return {x / f, y / f, z / f}; }
  D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
  D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  D3DXVECTOR3& operator*=(float f) {
    x *= f;
    y *= f;
    z *= f;
    return *this;
  }
  bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

struct D3DXVECTOR4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
  D3DXVECTOR4() = default;
  D3DXVECTOR4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
};

struct D3DXMATRIX : D3DMATRIX {
  D3DXMATRIX() : D3DMATRIX{} {}
  D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}  // NOLINT: implicit as in D3DX
  D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
             float f31, float f32, float f33, float f34, float f41, float f42, float f43,
             float f44);
  explicit D3DXMATRIX(const float* f16);

  float& operator()(UINT row, UINT col) { return m[row][col]; }
  float operator()(UINT row, UINT col) const { return m[row][col]; }
  operator float*() { return &m[0][0]; }
  operator const float*() const { return &m[0][0]; }

  D3DXMATRIX operator*(const D3DXMATRIX& b) const;
  D3DXMATRIX& operator*=(const D3DXMATRIX& b);
  bool operator==(const D3DXMATRIX& b) const;
  bool operator!=(const D3DXMATRIX& b) const { return !(*this == b); }
};

// ---------------------------------------------------------------------------
// Vector helpers

float D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
float D3DXVec3Length(const D3DXVECTOR3* pV);
// a x b = (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
// A zero vector normalises to the zero vector.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV);
// (x, y, z, 1) * M, divided by the resulting w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// D3DXVec3TransformCoord of n vectors, the i-th read at byte i * VStride of
// pV and written at byte i * OutStride of pOut: the points of a buffer of
// larger vertices in one call.
D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* pOut, UINT OutStride, const D3DXVECTOR3* pV,
                                         UINT VStride, const D3DXMATRIX* pM, UINT n);
// (x, y, z, 0) * M: a direction, without translation.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV,
                                     const D3DXMATRIX* pM);
// Object space to viewport pixels through world * view * projection; any of
// the three matrices may be null (identity). x := X + (1 + x') Width / 2,
// y := Y + (1 - y') Height / 2, z := MinZ + z' (MaxZ - MinZ). A null viewport
// leaves the result in normalised device coordinates.
D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV,
                             const D3DVIEWPORT9* pViewport, const D3DXMATRIX* pProjection,
                             const D3DXMATRIX* pView, const D3DXMATRIX* pWorld);
// The inverse of D3DXVec3Project; null when world * view * projection is
// singular or the viewport has a zero width, height or depth range.
D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV,
                               const D3DVIEWPORT9* pViewport, const D3DXMATRIX* pProjection,
                               const D3DXMATRIX* pView, const D3DXMATRIX* pWorld);

// ---------------------------------------------------------------------------
// Matrix helpers

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut);
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* pM);
// pOut = pM1 * pM2; pOut may be one of the inputs.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM);
// Null when the matrix is singular; pDeterminant (optional) receives the
// determinant.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, float x, float y, float z);
// Rotation by angle radians about the x axis, clockwise when looking along
// the axis towards the origin: rows (1 0 0), (0 c s), (0 -s c).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, float angle);
// View matrix: z axis = normalize(at - eye), x axis = normalize(up x z),
// y axis = z x x; the last row is (-x.eye, -y.eye, -z.eye, 1).
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp);
// Orthographic projection: diagonal 2/w, 2/h, 1/(zf - zn), 1 with
// m[3][2] = zn / (zn - zf).
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, float w, float h, float zn, float zf);
// Perspective projection: y scale = cot(fovy / 2), x scale = y scale /
// aspect, m[2][2] = zf / (zf - zn), m[2][3] = 1, m[3][2] = -zn zf / (zf - zn),
// m[3][3] = 0.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fovy, float aspect, float zn,
                                       float zf);

#ifndef D3DX_PI
#define D3DX_PI 3.141592654f
#endif

// ---------------------------------------------------------------------------
// Surfaces

#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_FILTER_NONE 1u
#define D3DX_FILTER_POINT 2u
#define D3DX_FILTER_LINEAR 3u
#define D3DX_FILTER_TRIANGLE 4u
#define D3DX_FILTER_BOX 5u
#define D3DX_FILTER_DITHER 0x00080000u

#ifndef _WIN32
struct PALETTEENTRY;
#endif

// Copies the source rectangle into the destination rectangle (null: whole
// surface). Multisampled sources are resolved (the average of the samples).
// Equal sizes copy pixels exactly whatever the filter; otherwise
// D3DX_FILTER_NONE or _POINT sample the nearest pixel and every other filter
// (D3DX_DEFAULT included) averages the source pixels under each destination
// pixel. Palettes and the colour key are not used; depth surfaces are
// refused.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* pDestSurface,
                                   const PALETTEENTRY* pDestPalette, const RECT* pDestRect,
                                   IDirect3DSurface9* pSrcSurface, const PALETTEENTRY* pSrcPalette,
                                   const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey);

// ---------------------------------------------------------------------------
// Lines

// Screen-space polylines of a given width, drawn with alpha blending
// (source alpha) and without depth test into the device's render target.
// Widths up to 1 give one-pixel lines under the device's line rules; wider
// lines are rectangles of that width centred on each segment, ending flush
// with its end points. The 32-bit pattern is walked from bit 0, each bit
// covering `pattern scale` pixels along the polyline, and continues across
// the vertices of one Draw. Begin and End bracket several Draw calls (Draw
// also works alone).
struct ID3DXLine : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
  virtual HRESULT Begin() = 0;
  virtual HRESULT Draw(const D3DXVECTOR2* pVertexList, DWORD dwVertexListCount, D3DCOLOR Color) = 0;
  virtual HRESULT SetPattern(DWORD dwPattern) = 0;
  virtual DWORD GetPattern() = 0;
  virtual HRESULT SetPatternScale(float fPatternScale) = 0;
  virtual float GetPatternScale() = 0;
  virtual HRESULT SetWidth(float fWidth) = 0;
  virtual float GetWidth() = 0;
  virtual HRESULT SetAntialias(BOOL bAntialias) = 0;
  virtual BOOL GetAntialias() = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};
typedef ID3DXLine* LPD3DXLINE;

HRESULT D3DXCreateLine(IDirect3DDevice9* pDevice, ID3DXLine** ppLine);

// ---------------------------------------------------------------------------
// Fonts

struct ID3DXSprite;

// Text drawn with a font of the font engine (the same faces GDI uses; on
// Windows GDI's own fonts) into the device's render target, blended by the
// colour's alpha.
struct ID3DXFont : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
  // Draws (or, with DT_CALCRECT, measures into *pRect) Count bytes of code
  // page 936 text (-1: up to the terminating zero). Returns the height of
  // the text in pixels, 0 on failure. Supported flags: DT_CALCRECT,
  // DT_NOCLIP, DT_LEFT, DT_CENTER, DT_RIGHT, DT_TOP, DT_VCENTER, DT_BOTTOM,
  // DT_SINGLELINE; line breaks at '\n'.
  virtual INT DrawTextA(ID3DXSprite* pSprite, LPCSTR pString, INT Count, LPRECT pRect, DWORD Format,
                        D3DCOLOR Color) = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};
typedef ID3DXFont* LPD3DXFONT;

// Height 0 gives the default height (16-pixel cells), Weight 0 normal,
// an empty or null face name the default face.
HRESULT D3DXCreateFontA(IDirect3DDevice9* pDevice, INT Height, UINT Width, UINT Weight,
                        UINT MipLevels, BOOL Italic, DWORD CharSet, DWORD OutputPrecision,
                        DWORD Quality, DWORD PitchAndFamily, LPCSTR pFaceName, ID3DXFont** ppFont);

// ---------------------------------------------------------------------------
// Meshes

struct ID3DXBuffer : IUnknown {
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// A mesh in system memory: vertices of GetFVF, 16-bit indices, three per
// face.
struct ID3DXMesh : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetNumVertices() = 0;
  virtual DWORD GetFVF() = 0;
  virtual DWORD GetNumBytesPerVertex() = 0;
  virtual HRESULT LockVertexBuffer(DWORD Flags, LPVOID* ppData) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(DWORD Flags, LPVOID* ppData) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
};
typedef ID3DXMesh* LPD3DXMESH;

#ifndef _WIN32
struct _GLYPHMETRICSFLOAT;
typedef struct _GLYPHMETRICSFLOAT* LPGLYPHMETRICSFLOAT;
#endif

// The glyph outlines of the font selected into hdc, one em high, laid out
// along x from the origin (y up), flattened within Deviation em units and
// extruded by Extrusion towards -z: the front faces lie at z = 0 with normal
// (0, 0, 1), the back faces at z = -Extrusion with normal (0, 0, -1), the
// sides between them with outward normals. Vertices are D3DFVF_XYZ | D3DFVF_NORMAL. Adjacency
// and glyph metrics are not produced (ppAdjacency receives null). Wine's own
// D3DX makes the glyphs a cell (ascent + descent) high instead of an em.
HRESULT D3DXCreateTextW(IDirect3DDevice9* pDevice, HDC hDC, LPCWSTR pText, FLOAT Deviation,
                        FLOAT Extrusion, ID3DXMesh** ppMesh, ID3DXBuffer** ppAdjacency,
                        LPGLYPHMETRICSFLOAT pGlyphMetrics);

#ifndef _WIN32
#pragma GCC visibility pop
#endif
