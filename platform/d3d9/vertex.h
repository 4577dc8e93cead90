// Fixed-function vertex processing (internal): vertex layouts of FVF codes,
// transformation to clip space and lighting.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d9/d3d9.h"

namespace platform::d3d9 {

// A vertex in clip space with its colour.
struct ClipVertex {
  float x, y, z, w;
  float r, g, b, a;  // 0..255
};

// Size in bytes of the vertex layout an FVF describes; 0 for layouts the
// device does not take.
UINT FvfSize(DWORD fvf);

// Byte offsets of the parts of a vertex that processing reads.
struct VertexLayout {
  bool rhw = false;
  int normal = -1;
  int diffuse = -1;
};
VertexLayout Layout(DWORD fvf);

struct Colour {
  float r, g, b, a;
};
Colour FromD3DColor(D3DCOLOR c);
inline Colour FromValue(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b, c.a}; }

// A light in view space.
struct Light {
  int type;
  float dx, dy, dz;  // directional: towards the light; spot: the spot's own
                     // direction; unit length
  float px, py, pz;  // point and spot: position
  float range, a0, a1, a2;
  float cosHalfTheta, cosHalfPhi, falloff;
  Colour diffuse, ambient;
};

// A light of the device moved into view space; `positional` is set for
// point and spot lights.
Light ViewLight(const D3DLIGHT9& in, const D3DMATRIX& view, bool* positional);

// Everything processing a vertex needs, derived from the device state.
struct VertexProgram {
  D3DMATRIX wvp;
  float nm[3][3];  // normal matrix: inverse transpose of world * view
  bool lighting;
  bool normalize;
  VertexLayout layout;
  // Screen-to-clip mapping of pre-transformed vertices.
  float vpX, vpY, vpW, vpH, minZ, maxZ;
  Colour globalAmbient;
  int diffuseSrc, ambientSrc, emissiveSrc;
  static constexpr int kMaxLights = 8;  // lights enabled beyond these are ignored
  Light lights[kMaxLights];
  int lightCount = 0;
  bool positional = false;  // some light needs the vertex position
  D3DMATRIX wv;
  float gx, gy;
};

struct DrawCall;

// Transforms and lights vertices [begin, end) of a draw (with the program
// of its state) into out and their outcodes into oc.
void ProcessVertices(const DrawCall& dc, std::size_t begin, std::size_t end, ClipVertex* out,
                     std::uint16_t* oc);

// The colours of the material vertices are lit with. They change from draw
// to draw (the pick pass gives every entity its own), so they travel with
// each draw instead of with its state.
struct MaterialColors {
  Colour diffuse, ambient, emissive;
};

// Transforms and lights the vertex at src; oc receives its outcode.
void ProcessVertex(const VertexProgram& p, const MaterialColors& m, const std::uint8_t* src,
                   ClipVertex& out, std::uint16_t& oc);

// Inverse transpose of the upper 3 x 3 of m (the identity when singular).
void NormalMatrix(const D3DMATRIX& m, float out[3][3]);

}  // namespace platform::d3d9
