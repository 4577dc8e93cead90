// Materials, meshes and triangulation: the mesh container, container 0.
#include "host/dispatch.h"
#include "host/entries.h"
#include "store/mesh.h"

namespace vorerar::ops {

// Runs on the controller as a whole, while the other operations here go to the mesh container
// alone.
void zimShowTrianglize() noexcept {
  OnController([](zimShowController& c) { c.Trianglize(); });
}

// The result is a signed LONG, unlike the ULONG that meshes and polygons use, and the modify and
// append operations take it back as the same type. The array pointers are passed on without a null
// check, so the container decides what a null colour means.
LONG zimShowCreateMaterial(SHORT tag, USHORT* color, float* ambient, float* diffuse,
                           float* specular, float* emissive, float power,
                           USHORT viewFilter) noexcept {
  return OnContainer<zimShowMeshBufferContainer>(
      nocontroller::zimShowCreateMaterial, [&](zimShowMeshBufferContainer& m) {
        return m.CreateMaterial(tag, color, ambient, diffuse, specular, emissive, power,
                                viewFilter);
      });
}

// The parameters after id match zimShowCreateMaterial one for one. The four float pointers share a
// type, so the compiler does not notice when ambient, diffuse, specular and emissive change
// places; keep their order the same in both functions.
void zimShowModifyMaterial(LONG id, SHORT tag, USHORT* color, float* ambient, float* diffuse,
                           float* specular, float* emissive, float power,
                           USHORT viewFilter) noexcept {
  OnContainer<zimShowMeshBufferContainer>([&](zimShowMeshBufferContainer& m) {
    m.ModifyMaterial(id, tag, color, ambient, diffuse, specular, emissive, power, viewFilter);
  });
}

void zimShowAppendMaterial(LONG id) noexcept {
  OnContainer<zimShowMeshBufferContainer>(
      [&](zimShowMeshBufferContainer& m) { m.AppendMaterial(id); });
}

ULONG zimShowCreateMesh(LONG id) noexcept {
  return OnContainer<zimShowMeshBufferContainer>(
      nocontroller::zimShowCreateMesh,
      [&](zimShowMeshBufferContainer& m) { return m.CreateMesh(id); });
}

// The source mesh comes first and the entity id second, the reverse of zimShowTransformMeshBy. The
// integers convert silently, so a call copied from one to the other compiles with its arguments
// swapped. The result is a ULONG for the copy, while a transform returns nothing.
ULONG zimShowCopyMesh(ULONG mesh, LONG id, double* matrix) noexcept {
  return OnContainer<zimShowMeshBufferContainer>(
      nocontroller::zimShowCopyMesh,
      [&](zimShowMeshBufferContainer& m) { return m.CopyMesh(mesh, id, matrix); });
}

void zimShowTransformMeshBy(LONG id, ULONG mesh, double* matrix) noexcept {
  OnContainer<zimShowMeshBufferContainer>(
      [&](zimShowMeshBufferContainer& m) { m.TransformMeshBy(id, mesh, matrix); });
}

void zimShowAppendMesh(ULONG mesh) noexcept {
  OnContainer<zimShowMeshBufferContainer>(
      [&](zimShowMeshBufferContainer& m) { m.AppendMesh(mesh); });
}

void zimShowShowMesh(ULONG mesh, int show) noexcept {
  OnContainer<zimShowMeshBufferContainer>(
      [&](zimShowMeshBufferContainer& m) { m.ShowMesh(mesh, show); });
}

// Two values come back: the address through vertices and the container's ULONG as the result.
// Without a controller only the nocontroller constant is returned and vertices is left as the host
// passed it.
ULONG zimShowGetVertexsofMesh(ULONG mesh, void*& vertices) noexcept {
  return OnContainer<zimShowMeshBufferContainer>(
      nocontroller::zimShowGetVertexsofMesh,
      [&](zimShowMeshBufferContainer& m) { return m.GetVertexsofMesh(mesh, vertices); });
}

void zimShowAppendVertexs(double* points, int count) noexcept {
  OnContainer<zimShowMeshBufferContainer>(
      [&](zimShowMeshBufferContainer& m) { m.AppendVertexs(points, count); });
}

void zimShowAppendWires(ULONG* indices, int count) noexcept {
  OnContainer<zimShowMeshBufferContainer>(
      [&](zimShowMeshBufferContainer& m) { m.AppendWires(indices, count); });
}

ULONG zimShowAppendNormal(double* xyz) noexcept {
  return OnContainer<zimShowMeshBufferContainer>(
      nocontroller::zimShowAppendNormal,
      [&](zimShowMeshBufferContainer& m) { return m.AppendNormal(xyz); });
}

// The result is what zimShowAppendHole takes as polygon, so a polygon has to be appended before
// its holes. One count serves both index arrays; this layer checks neither the pointers nor the
// count.
ULONG zimShowAppendPolygon(ULONG* vertexIndices, ULONG* normalIndices, int count,
                           int flag) noexcept {
  return OnContainer<zimShowMeshBufferContainer>(
      nocontroller::zimShowAppendPolygon, [&](zimShowMeshBufferContainer& m) {
        return m.AppendPolygon(vertexIndices, normalIndices, count, flag);
      });
}

// The count is unsigned here but signed in zimShowAppendPolygon, so a negative value would arrive
// as a very large one: -1 becomes 4294967295.
ULONG zimShowAppendHole(ULONG polygon, ULONG* vertexIndices, UINT count) noexcept {
  return OnContainer<zimShowMeshBufferContainer>(
      nocontroller::zimShowAppendHole,
      [&](zimShowMeshBufferContainer& m) { return m.AppendHole(polygon, vertexIndices, count); });
}

// Takes no mesh, because the pointer is for the container's buffer and not for one mesh;
// zimShowGetVertexsofMesh is the call for a single mesh.
void* zimShowGetVertexBufofMesh() noexcept {
  return OnContainer<zimShowMeshBufferContainer>(
      nocontroller::zimShowGetVertexBufofMesh,
      [](zimShowMeshBufferContainer& m) { return m.GetVertexBufofMesh(); });
}

void* zimShowGetTriangleVertexBufofMesh() noexcept {
  return OnContainer<zimShowMeshBufferContainer>(
      nocontroller::zimShowGetTriangleVertexBufofMesh,
      [](zimShowMeshBufferContainer& m) { return m.GetTriangleVertexBufofMesh(); });
}

ULONG zimShowGetWiresofMesh(ULONG mesh, void*& indices) noexcept {
  return OnContainer<zimShowMeshBufferContainer>(
      nocontroller::zimShowGetWiresofMesh,
      [&](zimShowMeshBufferContainer& m) { return m.GetWiresofMesh(mesh, indices); });
}

// Follows the same pattern as zimShowGetWiresofMesh: indices is written only when the container is
// reached, so test the result before using the pointer.
ULONG zimShowGetTriangleIndexsofMesh(ULONG mesh, void*& indices) noexcept {
  return OnContainer<zimShowMeshBufferContainer>(
      nocontroller::zimShowGetTriangleIndexsofMesh,
      [&](zimShowMeshBufferContainer& m) { return m.GetTriangleIndexsofMesh(mesh, indices); });
}

}  // namespace vorerar::ops
