// Binning of set-up primitives into row bands and their rasterization
// (internal). Work may be spread over worker threads; every pixel is written
// by one thread in submission order, so the result does not depend on the
// number of threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/drawcall.h"
#include "platform/d3d9/state.h"
#include "platform/d3d9/vertex.h"

namespace d3d9sw {

// Draws the primitives of a draw from its processed vertices.
void Draw(const Target& t, const DrawCall& dc, const ClipVertex* v, const std::uint16_t* outcodes);

}  // namespace d3d9sw
