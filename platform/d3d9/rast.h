// Scan conversion of set-up primitives and their fragments (internal).
#pragma once

#include "platform/d3d9/fragment.h"
#include "platform/d3d9/setup.h"

namespace d3d9sw {

// Scans the rows row0..row1 of a triangle (or point square).
void RasterTriRows(const Tri& t, const FragOps& f, int row0, int row1);

// Scans the rows row0..row1 of a one-pixel line.
void RasterLineRows(const Line& l, const FragOps& f, const RasterState& rs, int row0, int row1);

}  // namespace d3d9sw
