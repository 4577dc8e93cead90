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
constexpr unsigned kEntryBytes = 8;
constexpr unsigned kPolygonBytes = 4 + 2 + 4 + 2 + 4 + 1;
constexpr unsigned kMeshBytes = 4 + 2 + 4 + 2 + 4 + 4 + 2 + 4 + 4 + 2 + 4 + 4 + 4 + 1 + 1 + 4 + 12;
constexpr unsigned kMaterialBytes = 2 + 4 + 4 + 4 + 4 + 2 + 6 + 68 + 4 + 2 + 16;

bool InRange(LONG start, std::uint64_t count, std::uint64_t size) {
  return start >= 0 && static_cast<std::uint64_t>(start) + count <= size;
}

// A count item: stored from `count`; loaded bounded by what the file can
// still hold in records of `recordBytes` (0 when it cannot be read). `f` is
// the filter or a cursor over it.
template <typename Filter>
ULONG CountItem(Filter& f, ULONG count, unsigned recordBytes) {
  ULONG n = f.IsLoading() ? 0 : count;
  f.Item(n);
  return f.IsLoading() ? f.BoundCount(n, recordBytes) : n;
}

// Stores or loads a run of a buffer, `item(cursor, element)` naming each
// element's items. Loading resets the buffer and reserves exactly the
// count; elements that find no room (the memory could not be had) are read
// into a scratch record so the items that follow stay in step.
template <typename T, typename F>
void Run(zimShowSerializeFilter* f, zimShowBuffer<T>& b, unsigned recordBytes, F item) {
  const ULONG n = CountItem(*f, b.count, recordBytes);
  const bool loading = f->IsLoading() != 0;
  if (loading) {
    b.Reset();
    b.Reserve(n);
  }
  const ULONG kept = loading ? std::min<ULONG>(n, b.capacity) : n;
  f->WithCursor([&](auto& c) {
    for (ULONG i = 0; i < kept; ++i) item(c, b.data[i]);
    for (ULONG i = kept; i < n; ++i) {
      T scratch{};
      item(c, scratch);
    }
  });
  if (loading) b.count = kept;
}

// A run of elements that are one item each, moved per window at once.
template <typename T>
void PlainRun(zimShowSerializeFilter* f, zimShowBuffer<T>& b) {
  constexpr unsigned kBytes = sizeof(T);
  const ULONG n = CountItem(*f, b.count, kBytes);
  if (!f->IsLoading()) {
    f->TransferItems(b.data, n, kBytes);
    return;
  }
  b.Reset();
  b.Reserve(n);
  const ULONG kept = std::min<ULONG>(n, b.capacity);
  b.count = static_cast<ULONG>(f->TransferItems(b.data, kept, kBytes));
  for (ULONG i = kept; i < n; ++i) {
    T scratch{};
    f->Transfer(&scratch, kBytes);
  }
}

void SerializeMaterial(zimShowSerializeFilter* f, zimShowMaterialData& m, const ULONG* members,
                       unsigned memberCount) {
  SerializeMaterialRecord(f, m, [&] {
    ULONG c = CountItem(*f, memberCount, 4);
    if (!f->IsLoading()) {
      f->TransferItems(const_cast<ULONG*>(members), c, 4);
      return;
    }
    m.members.Reset();
    m.members.Reserve(c + 1);
    const ULONG kept = std::min<ULONG>(c, m.members.capacity);
    m.members.count = static_cast<ULONG>(f->TransferItems(m.members.data, kept, 4));
    for (ULONG i = kept; i < c; ++i) {
      ULONG scratch = 0;
      f->Item(scratch);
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

  PlainRun(f, vertices);
  PlainRun(f, wires);
  PlainRun(f, normals);
  Run(f, entries, kEntryBytes, [](auto& c, CUSTOMINDEXANDNORMAL& e) {
    c.Record(kEntryBytes, [&e](auto& r) {
      r.Item(e.normal);
      r.Item(e.vertex);
    });
  });
  PlainRun(f, triangles);
  f->Item(triangleTotal);
  if (loading) statisticCount = static_cast<LONG>(triangleTotal / 3);

  Run(f, polygons, kPolygonBytes, [loading](auto& c, zimshowPolygonData& p) {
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
    fixed(c);
    if (p.kind != kPolygonHole) return;
    ULONG h = CountItem(c, p.holes.count, 4);
    p.holes.Release();
    p.holes.Reserve(h + 1);
    for (ULONG i = 0; i < h; ++i) {
      ULONG v = 0;
      if (c.Item(v) == 1) p.holes.Append(v);
    }
  });

  const zimShowMeshData* first = meshes.data;
  const ULONG meshCount = meshes.count;
  Run(f, meshes, kMeshBytes, [&](auto& c, zimShowMeshData& d) {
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
    ULONG a = CountItem(*f, static_cast<ULONG>(list->size()), kMaterialBytes);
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
  // An index at or beyond `size` becomes 0. The count and the array are
  // taken into locals: the stores could otherwise be the count's own.
  auto bound = [](ULONG* index, ULONG count, ULONG size) {
    for (ULONG i = 0; i < count; ++i) index[i] = index[i] < size ? index[i] : 0;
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
