// The rasterizer behind the software Direct3D 9 device (internal).
//
// Input: clip-space vertices with colours, primitives as index lists.
// Clipping is analytic: primitives are cut against the near and far planes
// and a guard band around the viewport in homogeneous space, and scanning is
// limited to the viewport rectangle, so no primitive costs time in
// proportion to the part of it that lies off screen.
//
// Rules: pixel centres (sample points) lie on integer screen coordinates;
// triangles use the top-left fill rule on 24.8 fixed-point vertices; depth is
// interpolated linearly in screen space and quantised to 16 bits; colours
// are interpolated linearly in screen space (Gouraud) and rounded to 8 bits,
// so a primitive whose vertices share a colour is written with exactly that
// colour. Work may be spread over worker threads; every pixel is written by
// one thread in submission order, so the result does not depend on the
// number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace d3d9sw {

struct ClipVertex {
  float x, y, z, w;
  float r, g, b, a;  // 0..255
};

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

// Guard band factor: clip-space |x| and |y| beyond this times w are clipped.
float GuardFactor(const RasterState& rs, bool horizontal);

// Computes the outcode of one vertex for the given state.
std::uint16_t Outcode(const ClipVertex& v, float guardX, float guardY);

// Draws `count` primitives; `idx` holds 1, 2 or 3 vertex indices per
// primitive (points, lines, triangles).
void Draw(const Target& t, const RasterState& rs, Prim prim, const ClipVertex* v,
          const std::uint16_t* outcodes, const std::uint32_t* idx, std::size_t count);

// Runs fn(begin, end) over [0, n) in pieces of about `grain`, on the worker
// threads when there is enough work.
void ParallelFor(std::size_t n, std::size_t grain,
                 const std::function<void(std::size_t, std::size_t)>& fn);

// Number of threads the rasterizer uses; 0 restores the automatic choice.
void SetThreadCount(int n);
int ThreadCount();

}  // namespace d3d9sw
