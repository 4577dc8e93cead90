// Primitive assembly and clipping (internal): the vertices of each
// primitive of a draw, outcodes of clip-space vertices, and clipping of
// polygons and segments against the near and far planes and a
// guard band around the viewport, in homogeneous space. Primitives inside
// the guard band are not cut: scanning is limited to the viewport, so no
// primitive costs time in proportion to the part of it that lies off screen.
#pragma once

#include <cstdint>

#include "platform/d3d9/drawcall.h"
#include "platform/d3d9/state.h"
#include "platform/d3d9/vertex.h"

namespace platform::d3d9 {

// Vertices per primitive: 1, 2 or 3.
inline int VerticesPerPrim(Prim p) { return p == Prim::Points ? 1 : (p == Prim::Lines ? 2 : 3); }

// The vertices of primitive p of a draw, as offsets from its lowest vertex.
// Odd triangles of a strip are reversed so that all keep the strip's
// winding; the provoking vertex of a fan triangle is its second vertex.
void PrimitiveVertices(const DrawCall& dc, std::size_t p, std::uint32_t* v);

// Outcode bits of a clip-space vertex.
enum : std::uint16_t {
  kOutLeft = 1,  // outside the viewport volume (trivial reject only)
  kOutRight = 2,
  kOutTop = 4,
  kOutBottom = 8,
  kOutNear = 16,  // needs clipping
  kOutFar = 32,
  kOutGuardLeft = 64,
  kOutGuardRight = 128,
  kOutGuardTop = 256,
  kOutGuardBottom = 512,
  kOutW = 1024,    // w not positive
  kOutBad = 2048,  // not a finite number: primitives using it are dropped
};

// Primitives with a vertex outside one of these planes are clipped.
constexpr std::uint16_t kNeedsClip =
    kOutNear | kOutFar | kOutGuardLeft | kOutGuardRight | kOutGuardTop | kOutGuardBottom | kOutW;
// Primitives with all vertices outside one of these planes are dropped.
constexpr std::uint16_t kRejectMask =
    0x3F | kOutGuardLeft | kOutGuardRight | kOutGuardTop | kOutGuardBottom | kOutW;

// Guard band factor: clip-space |x| and |y| beyond this times w are clipped.
float GuardFactor(const RasterState& rs, bool horizontal);

// Computes the outcode of one vertex for the given guard band factors.
std::uint16_t Outcode(const ClipVertex& v, float guardX, float guardY);

// Sutherland-Hodgman against the planes flagged in `planes`. Returns the
// vertex count of the clipped polygon in `poly` (room for 3 + 7 vertices;
// `scratch` as many).
int ClipPolygon(ClipVertex* poly, int n, std::uint16_t planes, float gx, float gy,
                ClipVertex* scratch);

// Clips segment a-b against the flagged planes; false when nothing is left.
bool ClipLine(ClipVertex& a, ClipVertex& b, std::uint16_t planes, float gx, float gy);

}  // namespace platform::d3d9
