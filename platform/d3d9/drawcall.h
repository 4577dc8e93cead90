// A draw as it travels through the pipeline (internal): the state it was
// issued with, where its vertices come from, and which primitives it makes
// of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/state.h"
#include "platform/d3d9/vertex.h"

namespace platform::d3d9 {

// The state a draw needs from the device, taken when it is issued.
struct DrawState {
  VertexProgram program;  // vertex processing
  RasterState raster;     // clipping and setup
  FragmentState fragment;
};

// Pre-transformed coloured vertices of the D3DX helpers: screen x, y, depth.
struct PretransformedVertex {
  float x, y, z;
  D3DCOLOR color;
};

struct DrawCall {
  const DrawState* state = nullptr;
  MaterialColors material{};
  D3DPRIMITIVETYPE type = D3DPT_POINTLIST;
  std::size_t primCount = 0;
  // Vertex source: the `vertexCount` vertices the draw reads, `stride`
  // bytes apart, the lowest at `vertices`.
  const std::uint8_t* vertices = nullptr;
  std::size_t stride = 0;
  std::size_t vertexCount = 0;
  bool pretransformed = false;  // PretransformedVertex records, not the FVF
  // Index range: 16- or 32-bit indices from `firstIndex`; index i names
  // vertex i + indexOffset of the source. Without indices the primitives
  // take the vertices in order.
  const void* indices = nullptr;
  bool index32 = false;
  std::size_t firstIndex = 0;
  std::int64_t indexOffset = 0;
};

// The kind of primitive a Direct3D primitive type makes.
inline Prim PrimOf(D3DPRIMITIVETYPE t) {
  if (t == D3DPT_POINTLIST) return Prim::Points;
  if (t == D3DPT_LINELIST || t == D3DPT_LINESTRIP) return Prim::Lines;
  return Prim::Triangles;
}

}  // namespace platform::d3d9
