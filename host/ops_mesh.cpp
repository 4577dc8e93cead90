// Materials, meshes and triangulation: the mesh container, container 0.
// The container records of this family are not part of the library yet,
// so every operation finds no object and gives its no-controller result.
#include "host/entries.h"

namespace vorerar::ops {

void zimShowTrianglize() noexcept {}
LONG zimShowCreateMaterial(SHORT, USHORT*, float*, float*, float*, float*, float, USHORT) noexcept { return -10000; }
void zimShowModifyMaterial(LONG, SHORT, USHORT*, float*, float*, float*, float*, float, USHORT) noexcept {}
void zimShowAppendMaterial(LONG) noexcept {}
ULONG zimShowCreateMesh(LONG) noexcept { return 0xFFFFFFFFu; }
ULONG zimShowCopyMesh(ULONG, LONG, double*) noexcept { return 0xFFFFFFFFu; }
void zimShowTransformMeshBy(LONG, ULONG, double*) noexcept {}
void zimShowAppendMesh(ULONG) noexcept {}
void zimShowShowMesh(ULONG, int) noexcept {}
ULONG zimShowGetVertexsofMesh(ULONG, void*&) noexcept { return 0; }
void zimShowAppendVertexs(double*, int) noexcept {}
void zimShowAppendWires(ULONG*, int) noexcept {}
ULONG zimShowAppendNormal(double*) noexcept { return 0xFFFFFFFFu; }
ULONG zimShowAppendPolygon(ULONG*, ULONG*, int, int) noexcept { return 0xFFFFFFFFu; }
ULONG zimShowAppendHole(ULONG, ULONG*, UINT) noexcept { return 0xFFFFFFFFu; }
void* zimShowGetVertexBufofMesh() noexcept { return nullptr; }
void* zimShowGetTriangleVertexBufofMesh() noexcept { return nullptr; }
ULONG zimShowGetWiresofMesh(ULONG, void*&) noexcept { return 0; }
ULONG zimShowGetTriangleIndexsofMesh(ULONG, void*&) noexcept { return 0; }

}  // namespace vorerar::ops
