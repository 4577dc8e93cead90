// Triangle, line and point setup (internal): clip-space primitives become
// the screen-space records the tile rasterizer scans.
//
// Rules: pixel centres (sample points) lie on integer screen coordinates;
// triangles use the top-left fill rule on 24.8 fixed-point vertices; depth is
// interpolated linearly in screen space and quantised to 16 bits; colours
// are interpolated in screen space (perspective-correct when w differs) and
// rounded to 8 bits, so a primitive whose vertices share a colour is written
// with exactly that colour. Points are squares of two triangles. One-pixel
// lines follow the diamond-exit rule.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/d3d9/drawcall.h"
#include "platform/d3d9/state.h"
#include "platform/d3d9/vertex.h"

namespace platform::d3d9 {

constexpr int kSubBits = 8;
constexpr int kSub = 1 << kSubBits;

struct ScreenVertex {
  float x, y, z;
  float c[4];  // r, g, b, a
  float iw;    // 1 / w, for perspective-correct colours
};

struct DrawState;

// The edges and pixel bounds of a set-up triangle: all that decides which
// pixels (and samples) it covers.
struct TriEdges {
  std::int32_t x[3], y[3];  // 24.8 fixed point, oriented so the area is positive
  std::uint32_t bias;       // bit i set for a top-left edge i (from vertex i to i + 1)
  int rowMin, rowMax, colMin, colMax;
};

struct Tri {
  const DrawState* state;
  TriEdges e;
  double z0, dzdx, dzdy;  // depth including bias, from vertex 0
  bool flat;
  std::uint32_t color;  // flat colour (ARGB)
  // Colour planes; under perspective (w differing between the vertices)
  // they are planes of colour / w, divided per pixel by the plane of 1 / w.
  float c0[4], dcdx[4], dcdy[4];
  bool perspective;
  double iw0, diwdx, diwdy;
};

// The record of a triangle of one colour drawn without a depth test (most
// triangles of a drawing: glyphs, filled shapes, point squares): its depth
// and colour planes would change no pixel, so it keeps its edges and its
// colour only: 56 bytes against 168.
struct FlatTri {
  const DrawState* state;
  TriEdges e;
  std::uint32_t color;
};

// What a one-colour line without depth test or blending is drawn from
// comes first, in the record's first cache line: its tiles read nothing
// else of it.
struct alignas(64) Line {
  const DrawState* state;
  float x0, y0, x1, y1;
  int lo, hi;  // inclusive range along the major axis, clamped to the viewport
  // The pixels it may set, clamped to the viewport.
  int rowMin, rowMax, colMin, colMax;
  std::uint32_t color;
  bool flat;
  bool xMajor;
  float z0, z1;
  float c0[4], c1[4];
  float iw0, iw1;  // 1 / w at the ends, for perspective-correct colours
};
static_assert(offsetof(Line, xMajor) < 64, "a flat line's tiles read one cache line");

// Set-up records are written whole by setup: their vectors leave new
// elements uninitialised instead of zeroing them first.
template <typename T>
struct RecordAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = RecordAllocator<U>;
  };
  RecordAllocator() = default;
  template <typename U>
  RecordAllocator(const RecordAllocator<U>&) {}  // NOLINT: converting, as allocators are
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <typename T>
using RecordVector = std::vector<T, RecordAllocator<T>>;

inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
  std::int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

// floor(v + 0.5) for |v| < 2^31, without a call to floor.
inline int RoundHalfUp(float v) {
  const float s = v + 0.5f;
  const int i = static_cast<int>(s);
  return i - (s < static_cast<float>(i) ? 1 : 0);
}

ScreenVertex ToScreen(const ClipVertex& v, const RasterState& rs);

// Triangle setup from three screen vertices; false when nothing can be drawn.
bool SetupTriangle(const ScreenVertex* s, const RasterState& rs, bool flatColorFromFirst, Tri& t);

// Setup of a compact record, drawn in the colour of s[0]; false when
// nothing can be drawn.
bool SetupFlatTriangle(const ScreenVertex* s, const RasterState& rs, FlatTri& t);

// The set-up records of the triangles of a share of a scene: full records,
// and compact ones for the triangles of one colour without a depth test.
struct TriRecords {
  RecordVector<Tri>& full;
  RecordVector<FlatTri>& flat;
};

// Line setup from two screen vertices; false when nothing can be drawn.
bool SetupLine(const ScreenVertex& a, const ScreenVertex& b, const RasterState& rs,
               bool flatFromFirst, Line& l);

// The primitives of one draw and its vertices in clip space with their
// outcodes.
struct SetupInput {
  const DrawCall& dc;
  const RasterState& rs;
  const ClipVertex* v;
  const std::uint16_t* oc;
  const ScreenVertex* screen;  // ToScreen of the vertices with w > 0, or null
  float gx, gy;
};

// Clips and sets up primitive p of the input, appending what is left to out.
void EmitTriangles(const SetupInput& s, std::size_t p, TriRecords out);
void EmitPoint(const SetupInput& s, std::size_t p, TriRecords out);
void EmitLine(const SetupInput& s, std::size_t p, RecordVector<Line>& out);

}  // namespace platform::d3d9
