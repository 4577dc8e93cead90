// The raster state of a draw and the surfaces it writes (internal).
#pragma once

#include <cstdint>

#include "platform/win/windef.h"

namespace platform::d3d9 {

// Depth comparisons: the fragment passes when its depth compares so with
// the stored one.
enum class CompareFunc : std::uint8_t {
  Never,
  Less,
  Equal,
  LessEqual,
  Greater,
  NotEqual,
  GreaterEqual,
  Always
};

// Blend factors. Targets have no alpha: destination alpha reads as one.
enum class BlendFactor : std::uint8_t {
  Zero,
  One,
  SrcColor,
  InvSrcColor,
  SrcAlpha,
  InvSrcAlpha,
  DestAlpha,
  InvDestAlpha,
  DestColor,
  InvDestColor
};

// Which triangles are dropped, by their winding on screen.
enum class CullMode : std::uint8_t { None, Clockwise, CounterClockwise };

// Translations of the render-state values; values Direct3D does not define
// read as ALWAYS, ONE and no culling.
CompareFunc ToCompareFunc(DWORD d3dcmp);
BlendFactor ToBlendFactor(DWORD d3dblend);
CullMode ToCullMode(DWORD d3dcull);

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
  CompareFunc zFunc = CompareFunc::LessEqual;
  bool blend = false;
  BlendFactor srcBlend = BlendFactor::One, dstBlend = BlendFactor::Zero;
  CullMode cull = CullMode::CounterClockwise;
  bool flatShade = false;
  bool multisample = false;  // per-sample coverage on a multisampled target
  bool lastPixel = true;
  float depthBias = 0;
  float slopeBias = 0;
  float pointSize = 1;
};

// What the fragment stage does with the fragments of a draw.
struct FragmentState {
  bool depth = false;  // tested against the depth surface: test on, depth surface attached
  bool depthWrite = false;
  CompareFunc depthFunc = CompareFunc::LessEqual;
  bool blend = false;  // off for the factors ONE and ZERO, which write the colour as it is
  BlendFactor srcBlend = BlendFactor::One, dstBlend = BlendFactor::Zero;
  bool multisample = false;  // coverage decided per sample
};

enum class Prim { Points, Lines, Triangles };

}  // namespace platform::d3d9
