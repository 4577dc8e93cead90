// Binning of set-up primitives into row bands and their rasterization
// (internal). Work may be spread over worker threads; every pixel is written
// by one thread in submission order, so the result does not depend on the
// number of threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/state.h"
#include "platform/d3d9/vertex.h"

namespace d3d9sw {

// Draws `count` primitives; `idx` holds 1, 2 or 3 vertex indices per
// primitive (points, lines, triangles).
void Draw(const Target& t, const RasterState& rs, Prim prim, const ClipVertex* v,
          const std::uint16_t* outcodes, const std::uint32_t* idx, std::size_t count);

}  // namespace d3d9sw
