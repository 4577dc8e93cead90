// Fragment operations (internal): depth test and write, blending, colour
// and depth quantisation, and the sample positions of multisampled targets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/state.h"

namespace platform::d3d9 {

// Rounds colour channels (r, g, b, a in 0..255) to a D3DCOLOR.
inline std::uint32_t PackColor(const float* c) {
  auto q = [](float f) -> std::uint32_t {
    // The negated test also sends NaN to 0, which must happen before the cast, as converting NaN
    // to an integer is undefined.
    if (!(f > 0.0f)) return 0;
    if (f >= 255.0f) return 255;
    return static_cast<std::uint32_t>(f + 0.5f);
  };
  return (q(c[3]) << 24) | (q(c[0]) << 16) | (q(c[1]) << 8) | q(c[2]);
}

inline FragmentState MakeFragmentState(const RasterState& rs, bool depthAttached, int samples) {
  FragmentState f;
  f.depth = rs.zTest && depthAttached;
  // Depth is written only while the depth test is on, so turning the test off stops writes as
  // well.
  f.depthWrite = f.depth && rs.zWrite;
  f.depthFunc = rs.zFunc;
  // One and Zero together reproduce the source exactly, so blending is skipped and the target need
  // not be read.
  f.blend = rs.blend && !(rs.srcBlend == BlendFactor::One && rs.dstBlend == BlendFactor::Zero);
  f.srcBlend = rs.srcBlend;
  f.dstBlend = rs.dstBlend;
  f.multisample = rs.multisample && samples > 1;
  return f;
}

// z is the incoming depth and stands on the left; d is the stored one.
inline bool DepthPass(CompareFunc func, std::uint32_t z, std::uint32_t d) {
  switch (func) {
    case CompareFunc::Never:
      return false;
    case CompareFunc::Less:
      return z < d;
    case CompareFunc::Equal:
      return z == d;
    case CompareFunc::LessEqual:
      return z <= d;
    case CompareFunc::Greater:
      return z > d;
    case CompareFunc::NotEqual:
      return z != d;
    case CompareFunc::GreaterEqual:
      return z >= d;
    case CompareFunc::Always:
      break;
  }
  return true;
}

inline std::uint32_t Factor(BlendFactor f, std::uint32_t sc, std::uint32_t sa, std::uint32_t dc) {
  switch (f) {
    case BlendFactor::Zero:
      return 0;
    case BlendFactor::One:
      return 255;
    case BlendFactor::SrcColor:
      return sc;
    case BlendFactor::InvSrcColor:
      return 255 - sc;
    case BlendFactor::SrcAlpha:
      return sa;
    case BlendFactor::InvSrcAlpha:
      return 255 - sa;
    // Targets are treated as opaque: Blend and Fragment always store alpha 255, so destination
    // alpha is 255 and its inverse 0.
    case BlendFactor::DestAlpha:
      return 255;
    case BlendFactor::InvDestAlpha:
      return 0;
    case BlendFactor::DestColor:
      return dc;
    case BlendFactor::InvDestColor:
      return 255 - dc;
  }
  return 255;
}

inline std::uint32_t Blend(std::uint32_t src, std::uint32_t dst, BlendFactor sb, BlendFactor db) {
  const std::uint32_t sa = src >> 24;
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    // Factors run from 0 to 255, and adding 127 rounds to nearest. With source 200, target 100 and
    // source alpha 128 under SrcAlpha and InvSrcAlpha: (200*128 + 100*127 + 127) / 255 = 150. One
    // with One would give 300, which the next line cuts to 255.
    std::uint32_t v = (s * Factor(sb, s, sa, d) + d * Factor(db, s, sa, d) + 127) / 255;
    if (v > 255) v = 255;
    out |= v << shift;
  }
  return out;
}

// Maps 0..1 to the 16-bit range, rounding to nearest: 0.5 becomes 32768. NaN and negative depths
// become 0.
inline std::uint32_t QuantDepth(double z) {
  if (!(z > 0.0)) return 0;
  if (z >= 1.0) return 65535;
  return static_cast<std::uint32_t>(z * 65535.0 + 0.5);
}

// Writes sample i of the target. Inlined into every scan loop: it is the
// work per pixel.
[[gnu::always_inline]] inline void Fragment(const FragmentState& f, const Target& t, std::size_t i,
                                            std::uint32_t z, std::uint32_t color) {
  if (f.depth) {
    std::uint16_t& d = t.depth[i];
    // A failed test returns before either buffer is changed.
    if (!DepthPass(f.depthFunc, z, d)) return;
    if (f.depthWrite) d = static_cast<std::uint16_t>(z);
  }
  std::uint32_t& c = t.color[i];
  c = f.blend ? Blend(color, c, f.srcBlend, f.dstBlend) : (color | 0xFF000000u);
}

// Standard sample offsets in 1/16 pixel.
inline constexpr int kOffsets2[2][2] = {{4, 4}, {-4, -4}};
// Offsets stay within -8..8, half a pixel, so each sample lies inside its own pixel.
inline constexpr int kOffsets4[4][2] = {{-2, -6}, {6, -2}, {-6, 2}, {2, 6}};
inline constexpr int kOffsets8[8][2] = {{1, -3}, {-1, 3},  {5, 1}, {-3, -5},
                                        {-5, 5}, {-7, -1}, {3, 7}, {7, -7}};

// Returns null for any count other than 2, 4 or 8, including single-sampled targets, so callers
// must handle that before indexing.
inline const int (*SampleOffsets(int samples))[2] {
  switch (samples) {
    case 2:
      return kOffsets2;
    case 4:
      return kOffsets4;
    case 8:
      return kOffsets8;
    default:
      return nullptr;
  }
}

// Pixels px of row py with sample offset (ox, oy) in 1/256 pixel covered by

}  // namespace platform::d3d9
