// The raster state of a draw and the surfaces it writes (internal).
#pragma once

#include <cstdint>

namespace d3d9sw {

struct Target {
  std::uint32_t* color = nullptr;  // width * height * samples, samples of a pixel adjacent
  std::uint16_t* depth = nullptr;  // same layout, may be null
  int width = 0;
  int height = 0;
  int samples = 1;
};

struct RasterState {
  // Viewport rectangle, already clamped to the target; max exclusive.
  int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
  // Viewport mapping.
  float vpX = 0, vpY = 0, vpW = 1, vpH = 1, minZ = 0, maxZ = 1;
  bool zTest = false;
  bool zWrite = false;
  int zFunc = 4;  // D3DCMP_LESSEQUAL
  bool blend = false;
  int srcBlend = 2, dstBlend = 1;  // ONE, ZERO
  int cull = 3;                    // D3DCULL_CCW
  bool flatShade = false;
  bool multisample = false;  // per-sample coverage on a multisampled target
  bool lastPixel = true;
  float depthBias = 0;
  float slopeBias = 0;
  float pointSize = 1;
};

enum class Prim { Points, Lines, Triangles };

}  // namespace d3d9sw
