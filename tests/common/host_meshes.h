// Meshes the host-path tests build through the host's pointers: the three
// materials (highlight, orange, slate), a box turned about the vertical and
// tilted towards the viewer, and a flat plate with a square hole.
#pragma once

#include <cmath>

#include "ZimGlobals.h"

namespace vorerar::testing {

struct MeshMaterials {
  LONG box;
  LONG plate;
};

// Creates the highlight material (opaque material 0) and the box's and the
// plate's materials.
inline MeshMaterials CreateMeshMaterials() {
  USHORT none[3] = {0, 0, 0}, orange[3] = {230, 140, 40}, slate[3] = {90, 120, 160};
  float hi[4] = {1, 1, 0, 1}, black[4] = {0, 0, 0, 1};
  float orangeA[4] = {0.5f, 0.3f, 0.1f, 1}, orangeD[4] = {0.9f, 0.55f, 0.15f, 1};
  float slateA[4] = {0.2f, 0.25f, 0.35f, 1}, slateD[4] = {0.35f, 0.47f, 0.63f, 1};
  zimShowCreateMaterial(0, none, hi, hi, black, black, 0.0f, 0);
  MeshMaterials m;
  m.box = zimShowCreateMaterial(0, orange, orangeA, orangeD, black, black, 0.0f, 0);
  m.plate = zimShowCreateMaterial(0, slate, slateA, slateD, black, black, 0.0f, 0);
  return m;
}

// A cube of half-size `half` centred at host (x, y, 0), with its six faces
// and twelve edges, in the current material.
inline void AppendTurnedBox(LONG id, double half, double x, double y) {
  ULONG box = zimShowCreateMesh(id);
  double corners[8][3];
  for (int i = 0; i < 8; ++i) {
    double cx = (i & 1) ? half : -half, cy = (i & 2) ? half : -half, cz = (i & 4) ? half : -half;
    double c = std::cos(0.5), s = std::sin(0.5), ct = std::cos(0.44), st = std::sin(0.44);
    double x1 = c * cx - s * cy, y1 = s * cx + c * cy;
    corners[i][0] = x + x1;
    corners[i][1] = y + ct * y1 - st * cz;
    corners[i][2] = st * y1 + ct * cz;
  }
  zimShowAppendVertexs(&corners[0][0], 8);
  ULONG faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  ULONG edges[] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
  zimShowAppendWires(edges, 24);
  for (auto& f : faces) zimShowAppendPolygon(f, nullptr, 4, 0);
  zimShowAppendMesh(box);
}

// A plate in the host's ground plane from (x0, y0) to (x1, y1) with a
// square hole from (hx0, hy0) to (hx1, hy1), in the current material.
inline void AppendPlateWithHole(LONG id, double x0, double y0, double x1, double y1, double hx0,
                                double hy0, double hx1, double hy1) {
  ULONG plate = zimShowCreateMesh(id);
  double plateCorners[] = {x0,  y0,  0, x1,  y0,  0, x1,  y1,  0, x0,  y1,  0,
                           hx0, hy0, 0, hx1, hy0, 0, hx1, hy1, 0, hx0, hy1, 0};
  zimShowAppendVertexs(plateCorners, 8);
  ULONG outline[] = {0, 1, 2, 3}, hole[] = {4, 5, 6, 7};
  ULONG plateEdges[] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4};
  zimShowAppendWires(plateEdges, 16);
  zimShowAppendHole(zimShowAppendPolygon(outline, nullptr, 4, 0), hole, 4);
  zimShowAppendMesh(plate);
}

}  // namespace vorerar::testing
