// Tile rasterization and fragment work (internal).
#pragma once

#include <cstdint>

#include "platform/d3d9/fragment.h"
#include "platform/d3d9/setup.h"

namespace platform::d3d9 {

// A rectangle of pixels of the target, max exclusive: a tile.
struct TileRect {
  int x0, y0, x1, y1;
};

// A clear of a rectangle of the target (within the viewport), in order with
// the draws.
struct ClearRec {
  int x0, y0, x1, y1;
  bool color, depth;  // what it clears; depth only with a depth surface attached
  std::uint32_t colorValue;
  std::uint16_t depthValue;
};

// Draws the part of a set-up triangle (or point square) within the tile.
void RasterTri(const Tri& t, const Target& tg, const TileRect& r);

// Draws the part of a compact triangle (one colour, no depth test) within
// the tile: the same pixels as the full record of the same triangle.
void RasterFlatTri(const FlatTri& t, const Target& tg, const TileRect& r);

// Draws the part of a one-pixel line within the tile.
void RasterLine(const Line& l, const Target& tg, const TileRect& r);

// Clears the part of the rectangle within the tile.
void ClearTile(const ClearRec& c, const Target& tg, const TileRect& r);

}  // namespace platform::d3d9
