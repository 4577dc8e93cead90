// zimShowMeshBufferContainer: the meshes of one controller (container 0) and
// the materials they are drawn through. A material is the container's dir: a
// Direct3D material, a wire colour and the list of meshes drawn with it. A
// mesh owns runs of vertices, wire indices, polygons (with holes) and, once
// triangulated, triangle indices; all of them live in the container's shared
// buffers and a mesh records where its runs start.
#pragma once

#include <cstdint>
#include <vector>

#include "persist/progress.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win/windef.h"
#include "render/render.h"
#include "store/buffer.h"
#include "store/container.h"

namespace vorerar {

// One shaded vertex: a position and a normal, both indices.
struct CUSTOMINDEXANDNORMAL {
  ULONG vertex;
  ULONG normal;
};
static_assert(sizeof(CUSTOMINDEXANDNORMAL) == 8);

// A small index array in pool memory, owned by the record it sits in.
struct zimShowIndexArray {
  ULONG* data = nullptr;
  unsigned capacity = 0;
  unsigned count = 0;

  // Room for n more; false when the memory cannot be had.
  bool Reserve(unsigned n);
  bool Append(ULONG value);
  // Inline: every polygon's destruction calls it, and most hold no holes.
  void Release() {
    if (capacity != 0) PoolFree(data, std::size_t{capacity} * sizeof(ULONG));
    data = nullptr;
    capacity = count = 0;
  }
};

struct zimshowPolygonData {
  LONG startEntry = 0;
  USHORT vertexCount = 0;
  LONG startTriangle = 0;
  USHORT triangleCount = 0;
  LONG normal = -1;
  BYTE kind = 0;            // 0 polygon, 1 hole, 2 polygon appended with the flag
  zimShowIndexArray holes;  // polygon indices of the holes cut into it

  zimshowPolygonData() = default;
  // Moved by raw copy inside the buffers; never copied by value.
  zimshowPolygonData(const zimshowPolygonData&) = delete;
  zimshowPolygonData& operator=(const zimshowPolygonData&) = delete;
  ~zimshowPolygonData() { holes.Release(); }
};

constexpr BYTE kPolygonHole = 1;

struct zimShowMeshData {
  LONG startPolygon = 0;
  USHORT polygonCount = 0;
  LONG startWire = 0;
  USHORT wireCount = 0;
  LONG renderWireStart = 0;
  LONG startTriangle = 0;  // -1: a copy that takes its triangles from its source
  USHORT triangleCount = 0;
  // Into the renderer's triangle indices; for a copy not yet triangulated
  // the index of its source mesh.
  LONG renderTriangleStart = 0;
  LONG startVertex = -1;
  USHORT vertexCount = 0;
  LONG vertexBase = -1;  // added to the host's vertex indices
  LONG startEntry = 0;
  LONG endEntry = 0;
  BYTE state = 1;  // 0 hidden, 1 shown, 2 highlighted
  LONG id = -1;
  BYTE trianglized = 0;
  zimShowColor pickColor{0, 0, 0};
};

constexpr BYTE kMeshHidden = 0;
constexpr BYTE kMeshShown = 1;
constexpr BYTE kMeshHighlighted = 2;

struct zimShowMaterialData {
  LONG highlight = 0;
  LONG visible = 1;
  LONG noPick = 0;
  USHORT viewFilter = 0;
  LONG screenCoord = 0;
  zimShowColor color{0, 0, 0};
  SHORT tag = -1;
  D3DMATERIAL9 material{};
  zimShowBuffer<ULONG> members;
  LONG renderWireStart = 0;
  LONG renderWireCount = 0;
  LONG renderTriangleStart = 0;
  LONG renderTriangleCount = 0;

  zimShowMaterialData() = default;
  // A copy has its own member list with the same indices.
  zimShowMaterialData(const zimShowMaterialData& other);
  zimShowMaterialData& operator=(const zimShowMaterialData& other);
  // A move hands the member list over.
  zimShowMaterialData(zimShowMaterialData&& other) noexcept;
  zimShowMaterialData& operator=(zimShowMaterialData&& other) noexcept;
  ~zimShowMaterialData() = default;

 private:
  void CopyFields(const zimShowMaterialData& other);
};

class zimShowMeshBufferContainer : public zimShowBufferContainer {
 public:
  static constexpr int kIndex = kMeshContainer;  // its place in a controller

  zimShowMeshBufferContainer();
  ~zimShowMeshBufferContainer() override;

  int DirEmpty() override;
  int ClearDir(LONG dir) override;
  void ShowDir(LONG dir, int show) override;
  void ScreenCoordDir(LONG dir, int flag) override;
  void ClearDirs() override;
  void ClearBufofData() override;
  int SetupRenderData() override;
  void Render() override;
  void RenderPick() override;
  // The scene-file section (store/mesh_serialize.cpp).
  void Serialize(zimShowSerializeFilter* filter) override;
  int UpdateScreenCoord(int force) override;
  int IsEmpty() override;

  // The host operations of the container, in the order of their table.
  LONG CreateMaterial(SHORT tag, USHORT* color, float* ambient, float* diffuse, float* specular,
                      float* emissive, float power, USHORT viewFilter);
  void ModifyMaterial(LONG id, SHORT tag, const USHORT* color, const float* ambient,
                      const float* diffuse, const float* specular, const float* emissive,
                      float power, USHORT viewFilter);
  void AppendMaterial(LONG id);
  ULONG CreateMesh(LONG id);
  ULONG CopyMesh(ULONG mesh, LONG id, const double* m);
  void TransformMeshBy(LONG id, ULONG mesh, const double* m);
  void AppendMesh(ULONG mesh);
  void ShowMesh(ULONG mesh, int show);
  ULONG GetVertexsofMesh(ULONG mesh, void*& out);
  void AppendVertexs(const double* points, int count);
  void AppendWires(const ULONG* indices, int count);
  ULONG AppendNormal(const double* xyz);
  ULONG AppendPolygon(const ULONG* vertexIndices, const ULONG* normalIndices, int count, int flag);
  ULONG AppendHole(ULONG polygon, const ULONG* vertexIndices, UINT count);
  void* GetVertexBufofMesh();
  void* GetTriangleVertexBufofMesh();
  ULONG GetWiresofMesh(ULONG mesh, void*& out);
  ULONG GetTriangleIndexsofMesh(ULONG mesh, void*& out);
  // Capacity before a large load: vertices, wires, normals (and polygons),
  // entries, meshes.
  void AllocBuffer(UINT vertexCount, UINT wireCount, UINT normalCount, UINT entryCount,
                   UINT meshCount);
  // Turns the polygons of the meshes appended since the last call into
  // triangles (store/triangulate.cpp).
  // A long triangulation tells `progress` the polygons done
  // (persist/progress.h).
  void Trianglize(ProgressReport::Function progress = nullptr);

  // The material a signed id names: id > 0 opaque id - 1, id < 0
  // translucent -id - 1; null for 0 and ids outside the sequences.
  zimShowMaterialData* FindMaterial(LONG id);
  // The mesh the append operations extend, or null.
  zimShowMeshData* CurrentMesh();
  zimShowMeshData* Mesh(ULONG index) {
    return index < meshes.count ? &meshes.data[index] : nullptr;
  }
  // A material's member indices: its own list, or the copy kept on the heap
  // while the window's pool was released (see ClearBufofData).
  const ULONG* MemberData(const zimShowMaterialData& material, unsigned& count) const;

  zimShowCustomVertex3dBuffer vertices;
  zimShowBuffer<ULONG> wires;
  zimShowCustomVertex3dBuffer normals;
  zimShowBuffer<CUSTOMINDEXANDNORMAL> entries;
  zimShowBuffer<ULONG> triangles;
  ULONG triangleTotal = 0;
  zimShowBuffer<zimshowPolygonData> polygons;
  zimShowBuffer<zimShowMeshData> meshes;
  ULONG trianglizedCount = 0;
  std::vector<zimShowMaterialData> materials;
  std::vector<zimShowMaterialData> translucentMaterials;
  LONG currentMaterial = 0;  // signed id; 0: none
  D3DMATERIAL9 defaultMaterial{};

 private:
  // Member lists live in pool memory, and the pool goes right after
  // ClearBufofData; they wait on the heap until the next operation that
  // changes them puts them back into the (new) pool.
  void ParkMembers();
  void UnparkMembers();
  // The position of a material over both sequences, opaque ones first.
  std::size_t Ordinal(const zimShowMaterialData& material) const;
  template <typename F>
  void ForEachMaterial(F f);

  // SetupRenderData's two index uploads.
  int SetupWires();
  int SetupTriangles();
  // Triangulates one polygon into `triangles` (store/triangulate.cpp).
  // `corners` is what is left of the call's budget of corners: the entries
  // of the polygons of one call never overlap, so a polygon that would use
  // more (only a damaged file can make one) is left out.
  void TriangulatePolygon(ULONG polygon, std::uint64_t& corners);
  void TriangulateCopy(zimShowMeshData& copy);
  // Appends one triangle unless the prediction is used up: no real
  // triangulation gives more, so only damaged records would go past it.
  void PushTriangle(ULONG a, ULONG b, ULONG c);
  // Transforms vertices [first, first + count) by a host matrix.
  void TransformVertices(ULONG first, ULONG count, const double* m);
  // Checks every index read from a scene file and drops what points outside.
  void CheckLoaded();

  std::vector<std::vector<ULONG>> parkedMembers_;
  bool parked_ = false;
};

}  // namespace vorerar
