// The mesh container's scene-file section. One code path stores and loads:
// every field is one filter item, in file order, every list in the one
// idiom of persist/section.h. A loaded file is untrusted: every index is
// checked once the whole section is read (CheckLoaded), so no later
// operation reads or writes outside a buffer.
#include <algorithm>
#include <cstring>

#include "persist/section.h"
#include "persist/serialize.h"
#include "store/material_serialize.h"
#include "store/mesh.h"

namespace vorerar {

namespace {

// The smallest number of bytes one record takes in the file.
constexpr unsigned kEntryBytes = 8;
constexpr unsigned kPolygonBytes = 4 + 2 + 4 + 2 + 4 + 1;
constexpr unsigned kMeshBytes = 4 + 2 + 4 + 2 + 4 + 4 + 2 + 4 + 4 + 2 + 4 + 4 + 4 + 1 + 1 + 4 + 12;

bool InRange(LONG start, std::uint64_t count, std::uint64_t size) {
  return start >= 0 && static_cast<std::uint64_t>(start) + count <= size;
}

// A list of records moved through a cursor, for long runs of small records.
// The count and the room are had before the cursor takes the filter.
template <typename T, typename F>
void Run(zimShowSerializeFilter* f, zimShowBuffer<T>& b, unsigned recordBytes, const char* name,
         F item) {
  const ULONG n = section::Count(*f, b.count, recordBytes, name);
  const ULONG room = f->IsLoading() ? section::MakeRoom(b, n) : n;
  f->WithCursor([&](auto& c) {
    section::Records<T>(
        c, n, room, name, [&b](ULONG i) -> T& { return b.data[i]; }, item);
  });
}

void SerializeMaterial(zimShowSerializeFilter* f, zimShowMaterialData& m, const ULONG* members,
                       unsigned memberCount) {
  SerializeMaterialRecord(f, m, [&] {
    if (!f->IsLoading()) {
      const ULONG c = section::Count(*f, memberCount, 4, "material members");
      f->TransferItems(const_cast<ULONG*>(members), c, 4);
      return;
    }
    section::ItemList(*f, m.members, "material members", 1);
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

  section::ItemList(*f, vertices, "mesh vertices");
  section::ItemList(*f, wires, "wires");
  section::ItemList(*f, normals, "normals");
  Run(f, entries, kEntryBytes, "entries", [](auto& c, CUSTOMINDEXANDNORMAL& e) {
    c.Record(kEntryBytes, [&e](auto& r) {
      r.Item(e.normal);
      r.Item(e.vertex);
    });
  });
  section::ItemList(*f, triangles, "triangles");
  f->Item(triangleTotal);
  if (loading) statisticCount = static_cast<LONG>(triangleTotal / 3);

  Run(f, polygons, kPolygonBytes, "polygons", [loading](auto& c, zimshowPolygonData& p) {
    // Only holes carry a hole list in the file.
    auto fixed = [&p](auto& r) {
      r.Item(p.startEntry);
      r.Item(p.vertexCount);
      r.Item(p.startTriangle);
      r.Item(p.triangleCount);
      r.Item(p.normal);
      r.Item(p.kind);
    };
    if (!loading) {
      // Stored, a record's length is known before its items.
      const bool hole = p.kind == kPolygonHole;
      c.Record(kPolygonBytes + (hole ? 4 + 4 * p.holes.count : 0), [&](auto& r) {
        fixed(r);
        if (!hole) return;
        ULONG h = p.holes.count;
        r.Item(h);
        for (ULONG i = 0; i < h; ++i) r.Item(p.holes.data[i]);
      });
      return;
    }
    // The fixed items as one span when they fit; the kind they hold says
    // whether a hole list follows.
    c.Record(kPolygonBytes, fixed);
    if (p.kind != kPolygonHole) return;
    const ULONG h = section::Count(c, p.holes.count, 4, "holes");
    p.holes.Release();
    const ULONG room = p.holes.Reserve(h + 1) ? h : 0;
    section::Records<ULONG>(
        c, h, room, "holes", [&p](ULONG i) -> ULONG& { return p.holes.data[i]; },
        [](auto& r, ULONG& hole) {
          hole = 0;
          r.Item(hole);
        });
    p.holes.count = room;
  });

  const zimShowMeshData* first = meshes.data;
  const ULONG meshCount = meshes.count;
  Run(f, meshes, kMeshBytes, "meshes", [&](auto& c, zimShowMeshData& d) {
    c.Record(kMeshBytes, [&](auto& r) {
      r.Item(d.startPolygon);
      r.Item(d.polygonCount);
      r.Item(d.startWire);
      r.Item(d.wireCount);
      r.Item(d.renderWireStart);
      r.Item(d.startTriangle);
      r.Item(d.triangleCount);
      r.Item(d.renderTriangleStart);
      r.Item(d.startVertex);
      r.Item(d.vertexCount);
      r.Item(d.vertexBase);
      r.Item(d.startEntry);
      r.Item(d.endEntry);
      r.Item(d.trianglized);
      r.Item(d.state);
      r.Item(d.id);
      // The pick colour, then the next mesh's first polygon and polygon count
      // (zeros after the last); loading keeps only the colour.
      unsigned char tail[12] = {};
      std::memcpy(tail, &d.pickColor, 6);
      if (!loading) {
        const std::size_t index = static_cast<std::size_t>(&d - first);
        if (index + 1 < meshCount) {
          const zimShowMeshData& next = first[index + 1];
          std::memcpy(tail + 6, &next.startPolygon, 4);
          std::memcpy(tail + 10, &next.polygonCount, 2);
        }
      }
      if (r.Transfer(tail, 12) == 1 && loading) std::memcpy(&d.pickColor, tail, 6);
    });
  });
  f->Item(trianglizedCount);

  for (std::vector<zimShowMaterialData>* list : {&materials, &translucentMaterials}) {
    section::RecordList(*f, *list, MaterialRecordBytes(loading ? f->Version() : kSceneFileVersion),
                        "materials", [this](zimShowSerializeFilter& g, zimShowMaterialData& m) {
                          unsigned n = 0;
                          const ULONG* members = g.IsLoading() ? nullptr : MemberData(m, n);
                          SerializeMaterial(&g, m, members, n);
                        });
  }
  f->Transfer(&defaultMaterial, 68);

  if (loading) {
    meshes.lastStart = 0;
    currentMaterial = 0;
    CheckLoaded();
  }
}

void zimShowMeshBufferContainer::CheckLoaded() {
  const ULONG n = vertices.count;
  const ULONG k = normals.count;
  // An index at or beyond `size` becomes 0. The count and the array are
  // taken into locals: the stores could otherwise be the count's own. In
  // blocks of eight, which compile to vector compares, then the rest.
  auto bound = [](ULONG* index, ULONG count, ULONG size) {
    ULONG i = 0;
    for (; count - i >= 8; i += 8) {
      ULONG* block = index + i;
      for (int k = 0; k < 8; ++k) block[k] = block[k] < size ? block[k] : 0;
    }
    for (; i < count; ++i) index[i] = index[i] < size ? index[i] : 0;
  };
  // An entry needs a vertex and a normal; without either kind none is usable.
  if (n == 0 || k == 0) entries.count = 0;
  {
    CUSTOMINDEXANDNORMAL* entry = entries.data;
    const ULONG count = entries.count;
    for (ULONG i = 0; i < count; ++i) {
      entry[i].vertex = entry[i].vertex < n ? entry[i].vertex : 0;
      entry[i].normal = entry[i].normal < k ? entry[i].normal : 0;
    }
  }
  const ULONG e = entries.count;
  if (n == 0) wires.count = 0;
  bound(wires.data, wires.count, n);
  if (e == 0) triangles.count = 0;
  bound(triangles.data, triangles.count, e);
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
