// The mesh container's scene-file section. One code path stores and loads:
// every field is one filter item, in file order. A loaded file is untrusted:
// every count is bounded by the bytes left before anything is reserved, and
// every index is checked once everything is read (SanitizeLoaded), so no
// later operation reads or writes outside a buffer.
#include <algorithm>
#include <cstring>

#include "persist/serialize.h"
#include "store/material_serialize.h"
#include "store/mesh.h"

namespace vorerar {

namespace {

// The smallest number of bytes one record takes in the file.
constexpr unsigned kVertexBytes = 12;
constexpr unsigned kEntryBytes = 8;
constexpr unsigned kPolygonBytes = 4 + 2 + 4 + 2 + 4 + 1;
constexpr unsigned kMeshBytes = 4 + 2 + 4 + 2 + 4 + 4 + 2 + 4 + 4 + 2 + 4 + 4 + 4 + 1 + 1 + 4 + 12;
constexpr unsigned kMaterialBytes = 2 + 4 + 4 + 4 + 4 + 2 + 6 + 68 + 4 + 2 + 16;

bool InRange(LONG start, std::uint64_t count, std::uint64_t size) {
  return start >= 0 && static_cast<std::uint64_t>(start) + count <= size;
}

// A count item: stored from `count`; loaded bounded by what the file can
// still hold in records of `recordBytes` (0 when it cannot be read).
ULONG CountItem(zimShowSerializeFilter* f, ULONG count, unsigned recordBytes) {
  ULONG n = f->IsLoading() ? 0 : count;
  f->Item(n);
  return f->IsLoading() ? f->BoundCount(n, recordBytes) : n;
}

// Stores or loads a run of a buffer, one `item` call per element. Loading
// resets the buffer and reserves exactly the count; elements that find no
// room (the memory could not be had) are read into a scratch record so the
// items that follow stay in step.
template <typename T, typename F>
void Run(zimShowSerializeFilter* f, zimShowBuffer<T>& b, unsigned recordBytes, F item) {
  ULONG n = CountItem(f, b.count, recordBytes);
  if (!f->IsLoading()) {
    for (ULONG i = 0; i < n; ++i) item(b.data[i]);
    return;
  }
  b.Reset();
  b.Reserve(n);
  for (ULONG i = 0; i < n; ++i) {
    if (i < b.capacity) {
      item(b.data[i]);
      b.count = i + 1;
    } else {
      T scratch{};
      item(scratch);
    }
  }
}

void SerializeMaterial(zimShowSerializeFilter* f, zimShowMaterialData& m, const ULONG* members,
                       unsigned memberCount) {
  SerializeMaterialRecord(f, m, [&] {
    ULONG c = CountItem(f, memberCount, 4);
    if (!f->IsLoading()) {
      for (ULONG i = 0; i < c; ++i) {
        ULONG v = members[i];
        f->Item(v);
      }
      return;
    }
    m.members.Reset();
    m.members.Reserve(c + 1);
    for (ULONG i = 0; i < c; ++i) {
      ULONG v = 0;
      if (f->Item(v) == 1) m.members.Append(&v, 1);
    }
  });
}

}  // namespace

void zimShowMeshBufferContainer::Serialize(zimShowSerializeFilter* f) {
  if (f == nullptr) return;
  const bool loading = f->IsLoading();
  SerializeContainerBase(*this, f);
  if (loading) {
    // Loading replaces the content; kept member lists go with the materials.
    parkedMembers_.clear();
    parked_ = false;
  }

  auto vertex = [&](zimShowVertex3d& v) { f->Transfer(&v, kVertexBytes); };
  Run(f, vertices, kVertexBytes, vertex);
  Run(f, wires, 4, [&](ULONG& w) { f->Item(w); });
  Run(f, normals, kVertexBytes, vertex);
  Run(f, entries, kEntryBytes, [&](CUSTOMINDEXANDNORMAL& e) {
    f->Item(e.normal);
    f->Item(e.vertex);
  });
  Run(f, triangles, 4, [&](ULONG& t) { f->Item(t); });
  f->Item(triangleTotal);
  if (loading) statisticCount = static_cast<LONG>(triangleTotal / 3);

  Run(f, polygons, kPolygonBytes, [&](zimshowPolygonData& p) {
    f->Item(p.startEntry);
    f->Item(p.vertexCount);
    f->Item(p.startTriangle);
    f->Item(p.triangleCount);
    f->Item(p.normal);
    f->Item(p.kind);
    // Only holes carry a hole list in the file.
    if (p.kind != kPolygonHole) return;
    ULONG h = CountItem(f, p.holes.count, 4);
    if (!loading) {
      for (ULONG i = 0; i < h; ++i) f->Item(p.holes.data[i]);
      return;
    }
    p.holes.Release();
    p.holes.Reserve(h + 1);
    for (ULONG i = 0; i < h; ++i) {
      ULONG v = 0;
      if (f->Item(v) == 1) p.holes.Append(v);
    }
  });

  ULONG meshIndex = 0;
  Run(f, meshes, kMeshBytes, [&](zimShowMeshData& d) {
    f->Item(d.startPolygon);
    f->Item(d.polygonCount);
    f->Item(d.startWire);
    f->Item(d.wireCount);
    f->Item(d.renderWireStart);
    f->Item(d.startTriangle);
    f->Item(d.triangleCount);
    f->Item(d.renderTriangleStart);
    f->Item(d.startVertex);
    f->Item(d.vertexCount);
    f->Item(d.vertexBase);
    f->Item(d.startEntry);
    f->Item(d.endEntry);
    f->Item(d.trianglized);
    f->Item(d.state);
    f->Item(d.id);
    // The pick colour, then the next mesh's first polygon and polygon count
    // (zeros after the last); loading keeps only the colour.
    unsigned char tail[12] = {};
    std::memcpy(tail, &d.pickColor, 6);
    if (!loading && meshIndex + 1 < meshes.count) {
      const zimShowMeshData& next = meshes.data[meshIndex + 1];
      std::memcpy(tail + 6, &next.startPolygon, 4);
      std::memcpy(tail + 10, &next.polygonCount, 2);
    }
    if (f->Transfer(tail, 12) == 1 && loading) std::memcpy(&d.pickColor, tail, 6);
    ++meshIndex;
  });
  f->Item(trianglizedCount);

  for (std::vector<zimShowMaterialData>* list : {&materials, &translucentMaterials}) {
    ULONG a = CountItem(f, static_cast<ULONG>(list->size()), kMaterialBytes);
    if (!loading) {
      for (zimShowMaterialData& m : *list) {
        unsigned n = 0;
        const ULONG* members = MemberData(m, n);
        SerializeMaterial(f, m, members, n);
      }
      continue;
    }
    list->clear();
    list->reserve(a);
    for (ULONG i = 0; i < a; ++i) {
      list->emplace_back();
      SerializeMaterial(f, list->back(), nullptr, 0);
    }
  }
  f->Transfer(&defaultMaterial, 68);

  if (loading) {
    meshes.lastStart = 0;
    currentMaterial = 0;
    SanitizeLoaded();
  }
}

void zimShowMeshBufferContainer::SanitizeLoaded() {
  const ULONG n = vertices.count;
  const ULONG k = normals.count;
  // An entry needs a vertex and a normal; without either kind none is usable.
  if (n == 0 || k == 0) entries.count = 0;
  for (ULONG i = 0; i < entries.count; ++i) {
    CUSTOMINDEXANDNORMAL& e = entries.data[i];
    if (e.vertex >= n) e.vertex = 0;
    if (e.normal >= k) e.normal = 0;
  }
  const ULONG e = entries.count;
  if (n == 0) wires.count = 0;
  for (ULONG i = 0; i < wires.count; ++i) {
    if (wires.data[i] >= n) wires.data[i] = 0;
  }
  if (e == 0) triangles.count = 0;
  for (ULONG i = 0; i < triangles.count; ++i) {
    if (triangles.data[i] >= e) triangles.data[i] = 0;
  }
  const ULONG t = triangles.count;
  const ULONG pg = polygons.count;
  for (ULONG i = 0; i < pg; ++i) {
    zimshowPolygonData& p = polygons.data[i];
    if (!InRange(p.startEntry, p.vertexCount, e)) {
      p.startEntry = 0;
      p.vertexCount = 0;
    }
    if (!InRange(p.startTriangle, p.triangleCount, t)) {
      p.startTriangle = 0;
      p.triangleCount = 0;
    }
    if (p.normal != -1 && (p.normal < 0 || static_cast<ULONG>(p.normal) >= k)) p.normal = -1;
    unsigned kept = 0;
    for (unsigned j = 0; j < p.holes.count; ++j) {
      if (p.holes.data[j] < pg) p.holes.data[kept++] = p.holes.data[j];
    }
    p.holes.count = kept;
  }
  const ULONG m = meshes.count;
  for (ULONG i = 0; i < m; ++i) {
    zimShowMeshData& d = meshes.data[i];
    if (!InRange(d.startPolygon, d.polygonCount, pg)) d.polygonCount = 0;
    if (!InRange(d.startWire, d.wireCount, wires.count)) d.wireCount = 0;
    if (d.startTriangle != -1 && !InRange(d.startTriangle, d.triangleCount, t)) {
      d.startTriangle = 0;
      d.triangleCount = 0;
    }
    if (!InRange(d.startVertex, d.vertexCount, n)) d.vertexCount = 0;
    if (d.startEntry < 0 || d.endEntry < d.startEntry || static_cast<ULONG>(d.endEntry) > e) {
      d.startEntry = d.endEntry = 0;
    }
    if (d.state > kMeshHighlighted) d.state = kMeshShown;
  }
  trianglizedCount = std::min(trianglizedCount, m);
  // The prediction can never exceed what the polygons could give; a larger
  // one would only make the next triangulation reserve memory for nothing.
  std::uint64_t most = std::uint64_t{t} + 3 * std::uint64_t{e} + 6 * std::uint64_t{pg};
  if (triangleTotal > most) triangleTotal = static_cast<ULONG>(most);
  statisticCount = static_cast<LONG>(triangleTotal / 3);
}

}  // namespace vorerar
