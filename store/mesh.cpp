/*
 * Keeps meshes as runs of indices into shared, growing arrays of vertices, wires, normals,
 * entries, polygons and triangles, and turns them into renderer buffers and draw calls. Appended
 * geometry goes to the mesh created or copied last, and AppendMesh then lists a mesh under the
 * current material. SetupRenderData copies the wires and triangles in material order into the
 * renderer's buffers and notes the ranges on materials and meshes; Render and RenderPick draw from
 * those ranges, so set-up comes before drawing. Material ids are signed: positive for opaque,
 * negative for translucent, zero for none. Member lists may be parked outside the pool, and code
 * that changes them brings them back first.
 */
#include "store/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "render/pickcolor.h"
#include "store/mempool.h"

namespace vorerar {

namespace {

// Returned in place of an index when a mesh, normal, polygon or hole could not be made. Callers
// must compare with it, since 0 is a valid index.
constexpr ULONG kNone = 0xFFFFFFFFu;
// The largest polygon or corner count accepted; one more would wrap to 0 in a USHORT.
constexpr unsigned kMaxCount16 = 0xFFFFu;

// Whether [start, start + count) lies inside an array of `size` elements.
bool InRange(LONG start, std::uint64_t count, std::uint64_t size) {
  // The sum is formed in 64 bits, so a large count cannot wrap past the test. With size 10, start
  // 10 and count 0 pass and count 1 fails. A negative start fails even for an empty range.
  return start >= 0 && static_cast<std::uint64_t>(start) + count <= size;
}

zimShowVertex3d Sub(const zimShowVertex3d& a, const zimShowVertex3d& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Scales v to length 1: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
zimShowVertex3d Normalize(const zimShowVertex3d& v) {
  float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Written as a negation so that a NaN length is caught along with zero. Such vectors, and those
  // whose length overflows, come back unchanged instead of being divided.
  if (!(len > 0.0f) || !std::isfinite(len)) return v;
  return {v.x / len, v.y / len, v.z / len};
}

// Swapping a and b flips the result, so the argument order in AppendPolygon decides which side a
// face normal points to.
zimShowVertex3d Cross(const zimShowVertex3d& a, const zimShowVertex3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A non-null array must hold four floats, alpha last. Null leaves the target as it was.
void CopyColorValue(D3DCOLORVALUE& to, const float* from) {
  if (from == nullptr) return;
  to.r = from[0];
  to.g = from[1];
  to.b = from[2];
  to.a = from[3];
}

// Fills a Direct3D material from the host's arrays; null arrays stay zero.
void FillMaterial(D3DMATERIAL9& m, const float* ambient, const float* diffuse,
                  const float* specular, const float* emissive, float power) {
  CopyColorValue(m.Diffuse, diffuse);
  CopyColorValue(m.Ambient, ambient);
  CopyColorValue(m.Specular, specular);
  CopyColorValue(m.Emissive, emissive);
  // A power of 0 leaves the field alone, so a caller that reuses a material has to clear it first.
  if (power != 0.0f) m.Power = power;
}

// The world matrix put back when drawing leaves screen coordinates; null when the renderer has no
// device record.
const D3DMATRIX* DepthOffset(zimShowRender& r) {
  return r.device != nullptr ? &r.device->depthOffset : nullptr;
}

}  // namespace

// ---- records ---------------------------------------------------------------

bool zimShowIndexArray::Reserve(unsigned n) {
  // n is the room wanted beyond count, not a new total. The 64-bit sum cannot wrap.
  std::uint64_t need = std::uint64_t{count} + n;
  if (need <= capacity) return true;
  // At four bytes an index, 0x3FFFFFFF indices take 0xFFFFFFFC bytes, the last such size that fits
  // in 32 bits.
  if (need > 0x3FFFFFFFu) return false;
  // Doubling keeps repeated single appends cheap: a full array of 8 asked for one more needs 9 and
  // takes 16. A larger need wins, so one of 100 takes 100, and the smallest block holds 4.
  unsigned next =
      static_cast<unsigned>(std::max<std::uint64_t>(need, 2u * std::uint64_t{capacity}));
  if (next < 4) next = 4;
  auto* fresh = static_cast<ULONG*>(PoolAlloc(std::size_t{next} * sizeof(ULONG)));
  // On failure the old block, count and capacity are still in place, so the array stays usable.
  if (fresh == nullptr) return false;
  if (count != 0) std::memcpy(fresh, data, std::size_t{count} * sizeof(ULONG));
  // The old block is freed after the copy and with the size it was allocated with, because
  // PoolFree picks the free list from that size. Capacity 0 means there is no block.
  if (capacity != 0) PoolFree(data, std::size_t{capacity} * sizeof(ULONG));
  data = fresh;
  capacity = next;
  return true;
}

bool zimShowIndexArray::Append(ULONG value) {
  if (!Reserve(1)) return false;
  data[count++] = value;
  return true;
}

// Copies the plain fields and leaves out members, which the copy and move operations below treat
// differently. A field added to the record has to be added here too, or copies and moves lose it.
void zimShowMaterialData::CopyFields(const zimShowMaterialData& o) {
  highlight = o.highlight;
  visible = o.visible;
  noPick = o.noPick;
  viewFilter = o.viewFilter;
  screenCoord = o.screenCoord;
  color = o.color;
  tag = o.tag;
  material = o.material;
  renderWireStart = o.renderWireStart;
  renderWireCount = o.renderWireCount;
  renderTriangleStart = o.renderTriangleStart;
  renderTriangleCount = o.renderTriangleCount;
}

// The new record gets its own copy of the member list, so later changes to one do not show in the
// other.
zimShowMaterialData::zimShowMaterialData(const zimShowMaterialData& other) {
  CopyFields(other);
  members.Append(other.members.data, other.members.count);
}

zimShowMaterialData& zimShowMaterialData::operator=(const zimShowMaterialData& other) {
  // Self-assignment has to leave here, because the Reset below would empty the list that is read
  // next.
  if (this == &other) return *this;
  CopyFields(other);
  members.Reset();
  members.Append(other.members.data, other.members.count);
  return *this;
}

// Takes the list over instead of copying it. Being noexcept lets std::vector move the records when
// it grows, rather than copy their lists.
zimShowMaterialData::zimShowMaterialData(zimShowMaterialData&& other) noexcept {
  CopyFields(other);
  members.TakeOver(other.members);
}

zimShowMaterialData& zimShowMaterialData::operator=(zimShowMaterialData&& other) noexcept {
  if (this == &other) return *this;
  CopyFields(other);
  // Our own list is let go before the other's is taken over. A self-move has already returned, or
  // it would lose its list at this point.
  members.Release();
  members.TakeOver(other.members);
  return *this;
}

// ---- container -------------------------------------------------------------

zimShowBufferContainer* MakeMeshContainer() { return new zimShowMeshBufferContainer(); }

zimShowMeshBufferContainer::zimShowMeshBufferContainer() {
  defaultMaterial.Ambient = D3DCOLORVALUE{0.2f, 0.2f, 0.2f, 1.0f};
}

zimShowMeshBufferContainer::~zimShowMeshBufferContainer() = default;

// Ids count from 1 in both lists: 3 is materials[2] and -1 is translucentMaterials[0]. The pointer
// is good only until a material is added or the lists are cleared, since the vectors may move
// their records.
zimShowMaterialData* zimShowMeshBufferContainer::FindMaterial(LONG id) {
  if (id > 0) {
    auto i = static_cast<std::size_t>(id) - 1;
    return i < materials.size() ? &materials[i] : nullptr;
  }
  if (id < 0) {
    // Negated in 64 bits because the smallest LONG has no positive counterpart in 32. For
    // -2147483648 the index is 2147483647, which is then left to the size test.
    auto i = static_cast<std::size_t>(-static_cast<std::int64_t>(id)) - 1;
    return i < translucentMaterials.size() ? &translucentMaterials[i] : nullptr;
  }
  return nullptr;
}

// The mesh that vertices, wires, polygons and holes are appended to. CreateMesh sets
// meshes.lastStart, as does CopyMesh when it makes a real copy.
zimShowMeshData* zimShowMeshBufferContainer::CurrentMesh() { return Mesh(meshes.lastStart); }

// The position of a material in the order of ForEachMaterial, which is also its index in
// parkedMembers_. With three opaque materials, translucentMaterials[1] gives 4. m must be an
// element of one of the two vectors, as its address is what gets compared.
std::size_t zimShowMeshBufferContainer::Ordinal(const zimShowMaterialData& m) const {
  if (!materials.empty() && &m >= &materials.front() && &m <= &materials.back()) {
    return static_cast<std::size_t>(&m - materials.data());
  }
  return materials.size() + static_cast<std::size_t>(&m - translucentMaterials.data());
}

template <typename F>
void zimShowMeshBufferContainer::ForEachMaterial(F f) {
  // Opaque before translucent. Ordinal, ParkMembers and UnparkMembers match lists to materials by
  // this order, and the set-up walks lay out the buffers in it.
  for (zimShowMaterialData& m : materials) f(m);
  for (zimShowMaterialData& m : translucentMaterials) f(m);
}

const ULONG* zimShowMeshBufferContainer::MemberData(const zimShowMaterialData& m,
                                                    unsigned& count) const {
  // Reads the list wherever it lives now, so set-up and picking work without moving it back. The
  // pointer lasts only until the list is changed, parked or unparked.
  if (parked_) {
    std::size_t k = Ordinal(m);
    if (k < parkedMembers_.size()) {
      count = static_cast<unsigned>(parkedMembers_[k].size());
      return parkedMembers_[k].data();
    }
    count = 0;
    return nullptr;
  }
  count = m.members.count;
  return m.members.data;
}

void zimShowMeshBufferContainer::ParkMembers() {
  // A second call would find the live lists empty and replace the parked ones with nothing.
  if (parked_) return;
  parkedMembers_.clear();
  ForEachMaterial([&](zimShowMaterialData& m) {
    parkedMembers_.emplace_back(m.members.data, m.members.data + m.members.count);
    // The indices stay; only their storage leaves the pool.
    m.members.Reset();
  });
  parked_ = true;
}

// Copies the parked lists back into the materials by position, so no material may be added or
// removed while lists are parked.
void zimShowMeshBufferContainer::UnparkMembers() {
  if (!parked_) return;
  std::size_t k = 0;
  ForEachMaterial([&](zimShowMaterialData& m) {
    if (k < parkedMembers_.size() && !parkedMembers_[k].empty()) {
      const std::vector<ULONG>& kept = parkedMembers_[k];
      m.members.Reserve(static_cast<unsigned>(kept.size()));
      m.members.Append(kept.data(), static_cast<unsigned>(kept.size()));
    }
    // Counted for empty lists too, so that k stays in step with the materials.
    ++k;
  });
  parkedMembers_.clear();
  parked_ = false;
}

// Looks at the materials alone; one without members still makes the answer 0.
int zimShowMeshBufferContainer::DirEmpty() {
  return materials.empty() && translucentMaterials.empty() ? 1 : 0;
}

int zimShowMeshBufferContainer::ClearDir(LONG dir) {
  // The lists must be back before one is emptied, otherwise the next unpark would restore the
  // members cleared here.
  UnparkMembers();
  if (zimShowMaterialData* m = FindMaterial(dir)) {
    m->members.Reset();
    // The ranges go as well, so that Render draws nothing for this material before the next
    // set-up.
    m->renderWireStart = m->renderWireCount = 0;
    m->renderTriangleStart = m->renderTriangleCount = 0;
  }
  return 0;
}

void zimShowMeshBufferContainer::ShowDir(LONG dir, int show) {
  zimShowMaterialData* m = FindMaterial(dir);
  if (m == nullptr) return;
  ApplyDirShowCode(m->visible, m->noPick, show);
}

void zimShowMeshBufferContainer::ScreenCoordDir(LONG dir, int flag) {
  if (zimShowMaterialData* m = FindMaterial(dir)) m->screenCoord = flag;
}

void zimShowMeshBufferContainer::ClearDirs() {
  // Parked lists are dropped together with their materials instead of being copied back first.
  parkedMembers_.clear();
  parked_ = false;
  materials.clear();
  translucentMaterials.clear();
  // Id 0 names no material, so AppendMesh does nothing until one is created or selected.
  currentMaterial = 0;
}

// Empties the geometry but keeps the materials. Their lists name meshes by index, so meshes made
// afterwards under the same numbers fall under the same materials again.
void zimShowMeshBufferContainer::ClearBufofData() {
  vertices.Reset();
  wires.Reset();
  normals.Reset();
  entries.Reset();
  triangles.Reset();
  polygons.Reset();
  meshes.Reset();
  triangleTotal = 0;
  trianglizedCount = 0;
  statisticCount = 0;
  // The materials stay with their member lists, but the window's pool is
  // released right after this: the lists move to the heap until needed.
  ParkMembers();
}

int zimShowMeshBufferContainer::IsEmpty() { return vertices.count == 0 ? 1 : 0; }

int zimShowMeshBufferContainer::UpdateScreenCoord(int /*force*/) {
  // The renderer is asked only when it is not Direct3D and there are both vertices and wires; the
  // result is 1 either way.
  if (renderer != nullptr && renderer->IsDirect3D() == 0 && vertices.count != 0 &&
      wires.count != 0) {
    renderer->UpdateMeshScreenCoord();
  }
  return 1;
}

// ---- materials ---------------------------------------------------------------

LONG zimShowMeshBufferContainer::CreateMaterial(SHORT tag, USHORT* color, float* ambient,
                                                float* diffuse, float* specular, float* emissive,
                                                float power, USHORT viewFilter) {
  // Parked lists are matched by position, so they come back before the new material joins. With
  // two opaque materials and one translucent, a third opaque one would shift the translucent one
  // from position 2 to 3.
  UnparkMembers();
  // Zero red, green or blue in the ambient and diffuse arrays is raised to 0.1 in the caller's own
  // memory: {0, 0, 0, 1} becomes {0.1, 0.1, 0.1, 1}. Alpha is left alone because it decides
  // translucency below.
  for (float* a : {ambient, diffuse}) {
    if (a == nullptr) continue;
    for (int i = 0; i < 3; ++i) {
      if (a[i] == 0.0f) a[i] = 0.1f;
    }
  }
  zimShowMaterialData m;
  m.tag = tag;
  if (color != nullptr) m.color = zimShowColor{color[0], color[1], color[2]};
  FillMaterial(m.material, ambient, diffuse, specular, emissive, power);
  // An alpha below 1 in either the diffuse or the ambient array is enough; the specular and
  // emissive alphas have no say.
  bool translucent =
      (diffuse != nullptr && diffuse[3] < 1.0f) || (ambient != nullptr && ambient[3] < 1.0f);
  LONG id;
  if (translucent) {
    m.viewFilter = viewFilter;
    translucentMaterials.push_back(std::move(m));
    // Taken after the push, so the first translucent material gets -1 and the second -2.
    id = -static_cast<LONG>(translucentMaterials.size());
  } else {
    // The caller's view filter is kept only for translucent materials; an opaque one starts with
    // 0.
    m.viewFilter = 0;
    // The first opaque material, id 1, is the highlight one. Render skips its faces and draws its
    // wires last.
    if (materials.empty()) m.highlight = 1;
    // Makes room for an eighth of the meshes, 10 of 80 for instance. Below 8 meshes the division
    // would give 0.
    if (meshes.count > 7) m.members.Reserve(meshes.count / 8);
    materials.push_back(std::move(m));
    id = static_cast<LONG>(materials.size());
  }
  currentMaterial = id;
  return id;
}

// Changes a material in place: it keeps its list and id even when the new alpha falls on the other
// side of 1. Unlike CreateMaterial, this uses zero colour components as given and stores the view
// filter for opaque materials too. A null color keeps the old one, while null material arrays
// leave zeros because the material is cleared first.
void zimShowMeshBufferContainer::ModifyMaterial(LONG id, SHORT tag, const USHORT* color,
                                                const float* ambient, const float* diffuse,
                                                const float* specular, const float* emissive,
                                                float power, USHORT viewFilter) {
  zimShowMaterialData* m = FindMaterial(id);
  if (m == nullptr) return;
  m->tag = tag;
  m->material = D3DMATERIAL9{};
  FillMaterial(m->material, ambient, diffuse, specular, emissive, power);
  if (color != nullptr) m->color = zimShowColor{color[0], color[1], color[2]};
  m->viewFilter = viewFilter;
}

// Makes an existing material the one AppendMesh adds to; no material is created, and an unknown id
// leaves the selection as it was.
void zimShowMeshBufferContainer::AppendMaterial(LONG id) {
  if (FindMaterial(id) != nullptr) currentMaterial = id;
}

// ---- meshes ------------------------------------------------------------------

ULONG zimShowMeshBufferContainer::CreateMesh(LONG id) {
  if (!meshes.EnsureRoom(1)) return kNone;
  ULONG index = meshes.count;
  zimShowMeshData& d = meshes.data[index];
  d = zimShowMeshData{};
  // The runs begin at the present ends of the shared arrays, so a mesh that never receives
  // anything has empty ranges that still pass InRange.
  d.startPolygon = static_cast<LONG>(polygons.count);
  d.startWire = static_cast<LONG>(wires.count);
  // vertexBase starts equal to startVertex and moves on with each batch of vertices, while
  // startVertex stays at the first.
  d.startVertex = d.vertexBase = static_cast<LONG>(vertices.count);
  d.startEntry = d.endEntry = static_cast<LONG>(entries.count);
  d.id = id;
  d.pickColor = PickColorOf(id);
  meshes.count = index + 1;
  meshes.lastStart = index;
  return index;
}

void zimShowMeshBufferContainer::TransformVertices(ULONG first, ULONG count, const double* m) {
  for (ULONG i = first; i < first + count && i < vertices.count; ++i) {
    zimShowVertex3d& v = vertices.data[i];
    // Stored (x, z, y); the matrix works on the world point (x, y, z).
    double x = v.x, y = v.z, z = v.y;
    // A row vector times a 4x4 matrix stored row by row, with the shift in m[12] to m[14]; the
    // fourth column is not used. Take an identity matrix with m[14] set to 5: the stored vertex
    // (1, 2, 3) is world (1, 3, 2), moves to (1, 3, 7) and is stored as (1, 7, 3).
    double nx = x * m[0] + y * m[4] + z * m[8] + m[12];
    double ny = x * m[1] + y * m[5] + z * m[9] + m[13];
    double nz = x * m[2] + y * m[6] + z * m[10] + m[14];
    v = zimShowVertex3d{static_cast<float>(nx), static_cast<float>(nz), static_cast<float>(ny)};
  }
}

void zimShowMeshBufferContainer::TransformMeshBy(LONG id, ULONG mesh, const double* m) {
  zimShowMeshData* d = Mesh(mesh);
  if (d == nullptr) return;
  // An id of zero or less keeps the present one. The pick colour is derived from the id, so the
  // two change together.
  if (id > 0) {
    d->id = id;
    d->pickColor = PickColorOf(id);
  }
  if (m != nullptr && d->vertexCount != 0 &&
      InRange(d->startVertex, d->vertexCount, vertices.count)) {
    TransformVertices(static_cast<ULONG>(d->startVertex), d->vertexCount, m);
  }
}

// Duplicates a mesh at the ends of the arrays with its vertices moved by m, and returns the new
// index. Without a matrix nothing is duplicated: the mesh itself takes the id and its own index is
// returned.
ULONG zimShowMeshBufferContainer::CopyMesh(ULONG mesh, LONG id, const double* m) {
  zimShowMeshData* source = Mesh(mesh);
  if (source == nullptr) return kNone;
  if (m == nullptr) {
    source->id = id;
    source->pickColor = PickColorOf(id);
    return mesh;
  }
  const zimShowMeshData s = *source;  // the buffers below may move
  // The copy shifts every vertex index by one distance, so the source's
  // entries and wires must name its own vertices and its runs must exist.
  ULONG vertexCount = s.vertexCount;
  if (vertexCount != 0 && !InRange(s.startVertex, vertexCount, vertices.count)) return kNone;
  if (!InRange(s.startPolygon, s.polygonCount, polygons.count)) return kNone;
  if (!InRange(s.startWire, s.wireCount, wires.count)) return kNone;
  // Tests the distance from the first vertex against the count: in a run of 4 starting at 10,
  // vertex 13 passes and 14 does not.
  auto ownVertex = [&](ULONG v) {
    return v >= static_cast<ULONG>(s.startVertex) &&
           v - static_cast<ULONG>(s.startVertex) < vertexCount;
  };
  // Summed polygon by polygon, because the span from startEntry to endEntry does not count the
  // corners of holes.
  std::uint64_t cornerTotal = 0;
  for (ULONG k = 0; k < s.polygonCount; ++k) {
    const zimshowPolygonData& q = polygons.data[static_cast<ULONG>(s.startPolygon) + k];
    if (!InRange(q.startEntry, q.vertexCount, entries.count)) return kNone;
    for (ULONG i = 0; i < q.vertexCount; ++i) {
      if (!ownVertex(entries.data[static_cast<ULONG>(q.startEntry) + i].vertex)) return kNone;
    }
    cornerTotal += q.vertexCount;
  }
  for (ULONG i = 0; i < s.wireCount; ++i) {
    if (!ownVertex(wires.data[static_cast<ULONG>(s.startWire) + i])) return kNone;
  }
  if (cornerTotal > 0xFFFFFFFFu) return kNone;
  // Room first, so that nothing is appended when any of it is missing.
  if (!meshes.EnsureRoom(1) || !vertices.EnsureRoom(vertexCount) ||
      !polygons.EnsureRoom(s.polygonCount) ||
      !entries.EnsureRoom(static_cast<unsigned>(cornerTotal)) || !wires.EnsureRoom(s.wireCount)) {
    return kNone;
  }
  ULONG index = meshes.count;
  zimShowMeshData& c = meshes.data[index];
  c = zimShowMeshData{};

  ULONG firstVertex = vertices.count;
  if (vertexCount != 0) {
    std::memcpy(static_cast<void*>(vertices.data + firstVertex),
                static_cast<const void*>(vertices.data + s.startVertex),
                std::size_t{vertexCount} * sizeof(zimShowVertex3d));
    vertices.lastStart = firstVertex;
    // Raised before the transform, which stops at vertices.count and would otherwise skip the new
    // vertices.
    vertices.count += vertexCount;
    TransformVertices(firstVertex, vertexCount, m);
  }
  c.startVertex = c.vertexBase = static_cast<LONG>(firstVertex);
  c.vertexCount = s.vertexCount;
  // The distance from source to copy: with the source at 100 and the copy at 250 it is 150, so a
  // corner naming vertex 103 names 253 in the copy. If the mesh has no vertices, no corner or wire
  // passed the checks above and d goes unused.
  ULONG d = firstVertex - static_cast<ULONG>(s.startVertex);

  c.startPolygon = static_cast<LONG>(polygons.count);
  c.polygonCount = s.polygonCount;
  c.startEntry = static_cast<LONG>(entries.count);
  c.endEntry = c.startEntry + (s.endEntry - s.startEntry);
  for (ULONG k = 0; k < s.polygonCount; ++k) {
    ULONG qi = static_cast<ULONG>(s.startPolygon) + k;
    ULONG pi = polygons.count;
    // Both references stay good through the loop because the room was made beforehand and the
    // array does not move while it is filled.
    zimshowPolygonData& p = polygons.data[pi];
    const zimshowPolygonData& q = polygons.data[qi];
    // Lets go of any hole list the slot still holds before its fields are set anew.
    p.holes.Release();
    p.startEntry = static_cast<LONG>(entries.count);
    p.vertexCount = q.vertexCount;
    p.startTriangle = 0;
    p.triangleCount = 0;
    p.normal = q.normal;
    p.kind = q.kind;
    if (q.holes.count != 0 && p.holes.Reserve(q.holes.count)) {
      std::memcpy(p.holes.data, q.holes.data, std::size_t{q.holes.count} * sizeof(ULONG));
      p.holes.count = q.holes.count;
    }
    polygons.count = pi + 1;
    for (ULONG i = 0; i < q.vertexCount; ++i) {
      const CUSTOMINDEXANDNORMAL& e = entries.data[static_cast<ULONG>(q.startEntry) + i];
      entries.data[entries.count++] = CUSTOMINDEXANDNORMAL{e.vertex + d, e.normal};
    }
  }
  polygons.lastStart = static_cast<unsigned>(c.startPolygon);
  entries.lastStart = static_cast<unsigned>(c.startEntry);
  triangleTotal += s.triangleCount;

  c.startWire = static_cast<LONG>(wires.count);
  c.wireCount = s.wireCount;
  wires.lastStart = wires.count;
  for (ULONG i = 0; i < s.wireCount; ++i) {
    wires.data[wires.count] = wires.data[static_cast<ULONG>(s.startWire) + i] + d;
    ++wires.count;
  }

  // A start of -1 fails InRange even with no triangles, so SetupTriangles passes the copy by until
  // it has a triangle range of its own.
  c.startTriangle = -1;
  c.renderTriangleStart = static_cast<LONG>(mesh);
  c.trianglized = 0;
  c.state = kMeshShown;
  c.id = id;
  c.pickColor = PickColorOf(id);
  meshes.count = index + 1;
  meshes.lastStart = index;
  return index;
}

void zimShowMeshBufferContainer::AppendMesh(ULONG mesh) {
  // The index has to join the live list, behind the members that were parked.
  UnparkMembers();
  zimShowMaterialData* m = FindMaterial(currentMaterial);
  zimShowMeshData* d = Mesh(mesh);
  if (m == nullptr || d == nullptr) return;
  // Being listed under the first opaque material marks the mesh highlighted, and SetupWires then
  // leaves it out of the wires of ordinary materials.
  if (!materials.empty() && m == &materials.front()) d->state = kMeshHighlighted;
  m->members.Append(&mesh, 1);
}

void zimShowMeshBufferContainer::ShowMesh(ULONG mesh, int show) {
  zimShowMeshData* d = Mesh(mesh);
  if (d == nullptr) return;
  // Showing also ends a highlight, while hiding leaves a highlighted mesh as it is.
  if (show != 0) {
    d->state = kMeshShown;
  } else if (d->state != kMeshHighlighted) {
    d->state = kMeshHidden;
  }
}

ULONG zimShowMeshBufferContainer::GetVertexsofMesh(ULONG mesh, void*& out) {
  zimShowMeshData* d = Mesh(mesh);
  if (d == nullptr || vertices.count == 0) return 0;
  if (d->startVertex < 0 || static_cast<ULONG>(d->startVertex) >= vertices.count) return 0;
  ULONG start = static_cast<ULONG>(d->startVertex);
  // The run is measured by position, not by vertexCount: it reaches to the start of the next mesh,
  // or to the end of the array for the last one. Starts of 10 and 25 give 15 vertices. When 0 is
  // returned, out is untouched.
  ULONG end = vertices.count;
  if (mesh + 1 < meshes.count) {
    LONG next = meshes.data[mesh + 1].startVertex;
    if (next >= 0 && static_cast<ULONG>(next) < end) end = static_cast<ULONG>(next);
  }
  if (end <= start) return 0;
  out = vertices.data + start;
  return end - start;
}

void zimShowMeshBufferContainer::AppendVertexs(const double* points, int count) {
  if (points == nullptr || count <= 0) return;
  auto n = static_cast<unsigned>(count);
  if (!vertices.EnsureRoom(n)) return;
  if (zimShowMeshData* d = CurrentMesh()) {
    // Indices in later appends count from this batch. If 8 vertices were stored before it, index 0
    // then means vertex 8. The base is therefore taken before the points go in.
    d->vertexBase = static_cast<LONG>(vertices.count);
    d->vertexCount = static_cast<USHORT>(d->vertexCount + n);
  }
  vertices.lastStart = vertices.count;
  vertices.AppendPoints(points, n);
}

void zimShowMeshBufferContainer::AppendWires(const ULONG* indices, int count) {
  zimShowMeshData* d = CurrentMesh();
  if (d == nullptr || indices == nullptr || count <= 0) return;
  auto n = static_cast<unsigned>(count);
  if (!wires.EnsureRoom(n)) return;
  ULONG old = wires.count;
  ULONG base = static_cast<ULONG>(d->vertexBase);
  // A line whose end names no vertex is left out, whole, so the pairs of
  // the line list stay together.
  for (unsigned i = 0; i < n; i += 2) {
    ULONG a = indices[i] + base;
    bool pair = i + 1 < n;
    // An odd count leaves a last index without a partner; it is checked and stored by itself.
    ULONG b = pair ? indices[i + 1] + base : 0;
    if (a >= vertices.count || (pair && b >= vertices.count)) continue;
    wires.data[wires.count++] = a;
    if (pair) wires.data[wires.count++] = b;
  }
  ULONG added = wires.count - old;
  wires.lastStart = old;
  // When all lines were left out, the mesh's wire range is not touched.
  if (added == 0) return;
  // Later batches only lengthen the run. Appends go to the last mesh alone, so its wires lie side
  // by side.
  if (d->wireCount == 0) d->startWire = static_cast<LONG>(old);
  d->wireCount = static_cast<USHORT>(d->wireCount + added);
}

ULONG zimShowMeshBufferContainer::AppendNormal(const double* xyz) {
  if (xyz == nullptr || !normals.EnsureRoom(1)) return kNone;
  ULONG index = normals.count;
  // Stored with the second and third coordinates swapped, like the vertices: (0, 0, 1) becomes (0,
  // 1, 0). The length is kept as given.
  normals.data[index] = zimShowVertex3d{static_cast<float>(xyz[0]), static_cast<float>(xyz[2]),
                                        static_cast<float>(xyz[1])};
  normals.count = index + 1;
  return index;
}

ULONG zimShowMeshBufferContainer::AppendPolygon(const ULONG* vertexIndices,
                                                const ULONG* normalIndices, int count, int flag) {
  zimShowMeshData* d = CurrentMesh();
  // A face needs three corners for its normal and its triangles; a mesh
  // counts its polygons and a polygon its corners in 16 bits.
  if (d == nullptr || vertexIndices == nullptr || count < 3 ||
      static_cast<unsigned>(count) > kMaxCount16 || d->polygonCount == kMaxCount16) {
    return kNone;
  }
  auto n = static_cast<unsigned>(count);
  ULONG base = static_cast<ULONG>(d->vertexBase);
  for (unsigned i = 0; i < n; ++i) {
    // The corners are checked before anything is stored, so a refused polygon leaves the arrays
    // unchanged.
    if (vertexIndices[i] + base >= vertices.count) return kNone;
  }
  if (!polygons.EnsureRoom(1) || !normals.EnsureRoom(1) || !entries.EnsureRoom(n)) return kNone;

  // Face normal at the first corner with the largest first coordinate.
  auto corner = [&](unsigned i) -> const zimShowVertex3d& {
    return vertices.data[vertexIndices[i] + base];
  };
  // In a simple outline the corner furthest along an axis cannot be a reflex one. Its edges
  // therefore give the right side of the face even when the outline is concave, which an arbitrary
  // corner would not.
  unsigned k = 0;
  for (unsigned i = 1; i < n; ++i) {
    if (corner(i).x > corner(k).x) k = i;
  }
  // The neighbours wrap around: with 4 corners and k = 0 they are 3 and 1. Adding n before taking
  // 1 away keeps the unsigned value from dropping below zero.
  zimShowVertex3d u = Normalize(Sub(corner(k), corner((k + n - 1) % n)));
  zimShowVertex3d w = Normalize(Sub(corner((k + 1) % n), corner(k)));
  ULONG normal = normals.count;
  // Outgoing edge first, because the swapped storage mirrors the space. A square in the world's xy
  // plane running counter-clockwise from (0, 0, 0) through (1, 0, 0) gives u = (1, 0, 0) and w =
  // (0, 0, 1) as stored. The product is (0, 1, 0), which is world (0, 0, 1).
  normals.data[normals.count++] = Normalize(Cross(w, u));

  ULONG b = entries.count;
  ULONG index = polygons.count;
  zimshowPolygonData& p = polygons.data[index];
  p.holes.Release();
  p.startEntry = static_cast<LONG>(b);
  p.vertexCount = static_cast<USHORT>(n);
  p.startTriangle = 0;
  p.triangleCount = 0;
  p.normal = static_cast<LONG>(normal);
  p.kind = flag != 0 ? 2 : 0;
  polygons.count = index + 1;
  polygons.lastStart = index;

  if (d->polygonCount == 0) {
    d->startPolygon = static_cast<LONG>(index);
    // Both ends start at the first corner; endEntry moves on once the corners are stored.
    d->startEntry = d->endEntry = static_cast<LONG>(b);
    d->polygonCount = 1;
  } else {
    ++d->polygonCount;
  }
  // Counts indices, not triangles: n corners make n - 2 triangles of three indices each, so 5
  // corners add 9.
  triangleTotal += 3 * n - 6;
  d->triangleCount = static_cast<USHORT>(d->triangleCount + 3 * n - 6);

  for (unsigned i = 0; i < n; ++i) {
    // A normal index that names no normal falls back to the face normal.
    ULONG ni =
        normalIndices != nullptr && normalIndices[i] < normals.count ? normalIndices[i] : normal;
    entries.data[b + i] = CUSTOMINDEXANDNORMAL{vertexIndices[i] + base, ni};
  }
  entries.lastStart = b;
  entries.count = b + n;
  d->endEntry += static_cast<LONG>(n);
  return index;
}

// Stores the hole as a polygon of the current mesh and adds its index to the outer polygon's hole
// list, so the outer polygon has to be appended first. No normal is added.
ULONG zimShowMeshBufferContainer::AppendHole(ULONG polygon, const ULONG* vertexIndices,
                                             UINT count) {
  zimShowMeshData* d = CurrentMesh();
  if (d == nullptr || vertexIndices == nullptr || polygon >= polygons.count || count < 3 ||
      count > kMaxCount16 || d->polygonCount == kMaxCount16) {
    return kNone;
  }
  ULONG base = static_cast<ULONG>(d->vertexBase);
  for (UINT i = 0; i < count; ++i) {
    if (vertexIndices[i] + base >= vertices.count) return kNone;
  }
  // The hole's corners are shaded with the outer polygon's normal.
  LONG outerNormal = polygons.data[polygon].normal;
  // The outer normal is written into the hole's entries, so it has to name a stored normal.
  if (outerNormal < 0 || static_cast<ULONG>(outerNormal) >= normals.count) return kNone;
  // Room in the outer hole list is asked for after polygons.EnsureRoom, which may move the
  // polygons. With that room in hand, the Append at the end cannot fail.
  if (!polygons.EnsureRoom(1) || !entries.EnsureRoom(count) ||
      !polygons.data[polygon].holes.Reserve(1)) {
    return kNone;
  }
  ULONG b = entries.count;
  ULONG index = polygons.count;
  zimshowPolygonData& h = polygons.data[index];
  h.holes.Release();
  h.startEntry = static_cast<LONG>(b);
  h.vertexCount = static_cast<USHORT>(count);
  h.startTriangle = 0;
  h.triangleCount = 0;
  h.normal = outerNormal;
  h.kind = kPolygonHole;
  polygons.count = index + 1;
  polygons.lastStart = index;
  ++d->polygonCount;
  // A hole of h corners adds h + 2 triangles to its polygon. A square with a square hole needs 8
  // triangles, 24 indices: 6 from the outer square and 3 * 4 + 6 = 18 here.
  triangleTotal += 3 * count + 6;
  d->triangleCount = static_cast<USHORT>(d->triangleCount + 3 * count + 6);
  for (UINT i = 0; i < count; ++i) {
    entries.data[b + i] =
        CUSTOMINDEXANDNORMAL{vertexIndices[i] + base, static_cast<ULONG>(outerNormal)};
  }
  entries.lastStart = b;
  entries.count = b + count;
  polygons.data[polygon].holes.Append(index);
  return index;
}

void* zimShowMeshBufferContainer::GetVertexBufofMesh() {
  return vertices.count != 0 ? vertices.Elements() : nullptr;
}

void* zimShowMeshBufferContainer::GetTriangleVertexBufofMesh() {
  return entries.count != 0 ? entries.Elements() : nullptr;
}

ULONG zimShowMeshBufferContainer::GetWiresofMesh(ULONG mesh, void*& out) {
  zimShowMeshData* d = Mesh(mesh);
  if (d == nullptr) return 0;
  if (d->wireCount != 0 && InRange(d->startWire, d->wireCount, wires.count)) {
    out = wires.data + d->startWire;
  }
  return d->wireCount;
}

ULONG zimShowMeshBufferContainer::GetTriangleIndexsofMesh(ULONG mesh, void*& out) {
  zimShowMeshData* d = Mesh(mesh);
  if (d == nullptr) return 0;
  if (d->triangleCount != 0 && InRange(d->startTriangle, d->triangleCount, triangles.count)) {
    out = triangles.data + d->startTriangle;
  }
  return d->triangleCount;
}

void zimShowMeshBufferContainer::AllocBuffer(UINT vertexCount, UINT wireCount, UINT normalCount,
                                             UINT entryCount, UINT meshCount) {
  vertices.Reserve(vertexCount);
  wires.Reserve(wireCount);
  normals.Reserve(normalCount);
  entries.Reserve(entryCount);
  // No polygon count is passed in, so the normal count serves: AppendPolygon adds one normal for
  // each polygon.
  polygons.Reserve(normalCount);
  meshes.Reserve(meshCount);
}

// ---- drawing -------------------------------------------------------------------

int zimShowMeshBufferContainer::SetupRenderData() {
  if (renderer == nullptr) return E_FAIL;
  // Ranges of an earlier setup mean nothing for the buffers made now. (A
  // mesh's triangle start stays: a copy not yet triangulated keeps its
  // source there, and only meshes with triangles are drawn from it.)
  ForEachMaterial([](zimShowMaterialData& m) {
    m.renderWireStart = m.renderWireCount = 0;
    m.renderTriangleStart = m.renderTriangleCount = 0;
  });
  for (ULONG i = 0; i < meshes.count; ++i) meshes.data[i].renderWireStart = 0;
  if (vertices.count != 0 &&
      FAILED(renderer->SetWireVertices(vertices.data, static_cast<int>(vertices.count)))) {
    return E_FAIL;
  }
  // Without wires this step is skipped, and the ranges zeroed above keep Render from drawing any.
  if (wires.count != 0 && FAILED(SetupWires())) return E_FAIL;
  if (entries.count != 0 &&
      FAILED(renderer->SetMeshVertices(vertices.Elements(), static_cast<int>(vertices.count),
                                       normals.Elements(), static_cast<int>(normals.count),
                                       reinterpret_cast<const ULONG*>(entries.data),
                                       static_cast<int>(entries.count)))) {
    return E_FAIL;
  }
  if (triangles.count != 0 && FAILED(SetupTriangles())) return E_FAIL;
  // FAILED tests for negative values, so 1 counts as success just as S_OK does.
  return 1;
}

int zimShowMeshBufferContainer::SetupWires() {
  // One walk counts and, with targets, writes: the index list of every
  // visible material's eligible members in material order.
  auto walk = [&](ULONG* indexOut, zimShowVertex3d* vertexOut) {
    ULONG v = 0;
    ForEachMaterial([&](zimShowMaterialData& m) {
      if (indexOut != nullptr || vertexOut != nullptr) {
        // v is the next free place in the buffer. If one material lists meshes with 4 and 6 wire
        // indices and the next a mesh with 2, the materials get start 0, count 10 and start 10,
        // count 2, and the meshes start at 0, 4 and 10. The counting pass leaves these fields
        // alone.
        m.renderWireStart = static_cast<LONG>(v);
        m.renderWireCount = 0;
      }
      if (m.visible == 0) return;
      unsigned n = 0;
      const ULONG* list = MemberData(m, n);
      for (unsigned j = 0; j < n; ++j) {
        zimShowMeshData* d = Mesh(list[j]);
        // The highlight material takes its members in any state; other materials take only meshes
        // in the shown state.
        if (d == nullptr || (m.highlight == 0 && d->state != kMeshShown)) continue;
        if (!InRange(d->startWire, d->wireCount, wires.count)) continue;
        if (indexOut != nullptr || vertexOut != nullptr) {
          d->renderWireStart = static_cast<LONG>(v);
          for (ULONG k = 0; k < d->wireCount; ++k) {
            ULONG index = wires.data[static_cast<ULONG>(d->startWire) + k];
            if (indexOut != nullptr) indexOut[v + k] = index;
            // The vertex target receives the vertices themselves, one per index, so it needs no
            // index list. An index beyond the store gets a default vertex.
            if (vertexOut != nullptr) {
              vertexOut[v + k] = index < vertices.count ? vertices.data[index] : zimShowVertex3d{};
            }
          }
          m.renderWireCount += d->wireCount;
        }
        // Advanced in both passes under the same tests, so the count asked for matches what is
        // written.
        v += d->wireCount;
      }
    });
    return v;
  };
  // A mesh listed twice takes room twice; the buffer is never shorter than
  // what the walk writes.
  ULONG need = std::max<ULONG>(wires.count, walk(nullptr, nullptr));
  void* indexTarget = nullptr;
  void* vertexTarget = nullptr;
  if (FAILED(renderer->LockWires(&indexTarget, &vertexTarget, static_cast<int>(need)))) {
    return E_FAIL;
  }
  // The lock succeeded but gave nowhere to write, so the material ranges stay zero.
  if (indexTarget == nullptr && vertexTarget == nullptr) return 1;
  walk(static_cast<ULONG*>(indexTarget), static_cast<zimShowVertex3d*>(vertexTarget));
  renderer->UnlockWires();
  return 1;
}

int zimShowMeshBufferContainer::SetupTriangles() {
  auto walk = [&](ULONG* target) {
    ULONG t = 0;
    ForEachMaterial([&](zimShowMaterialData& m) {
      if (m.visible == 0) return;
      unsigned n = 0;
      const ULONG* list = MemberData(m, n);
      // The highlight material puts no indices in the buffer. During the writing pass its members
      // instead get one fixed normal over their entries, which changes how their faces are lit
      // when their ordinary material draws them.
      if (m.highlight != 0) {
        if (target == nullptr) return;
        static const zimShowVertex3d kHighlightNormal{1.5f, 2.5f, -2.0f};
        for (unsigned j = 0; j < n; ++j) {
          zimShowMeshData* d = Mesh(list[j]);
          if (d == nullptr || d->startEntry < 0 || d->endEntry < d->startEntry ||
              static_cast<ULONG>(d->endEntry) > entries.count) {
            continue;
          }
          renderer->SetMeshNormals(&kHighlightNormal, d->startEntry, d->endEntry - d->startEntry);
        }
        return;
      }
      if (target != nullptr) {
        m.renderTriangleStart = static_cast<LONG>(t);
        m.renderTriangleCount = 0;
      }
      for (unsigned j = 0; j < n; ++j) {
        zimShowMeshData* d = Mesh(list[j]);
        // Only hidden meshes are left out, unlike in SetupWires: a highlighted mesh keeps its
        // faces under its ordinary material.
        if (d == nullptr || d->state == kMeshHidden) continue;
        // A copy not triangulated yet keeps its source in renderTriangleStart.
        if (!InRange(d->startTriangle, d->triangleCount, triangles.count)) continue;
        if (target != nullptr) {
          d->renderTriangleStart = static_cast<LONG>(t);
          std::memcpy(target + t, triangles.data + d->startTriangle,
                      std::size_t{d->triangleCount} * sizeof(ULONG));
          m.renderTriangleCount += d->triangleCount;
        }
        t += d->triangleCount;
      }
    });
    return t;
  };
  ULONG need = std::max<ULONG>(triangles.count, walk(nullptr));
  void* target = nullptr;
  if (FAILED(renderer->LockMeshIndices(&target, static_cast<int>(need)))) return E_FAIL;
  if (target == nullptr) return 1;
  walk(static_cast<ULONG*>(target));
  renderer->UnlockMeshIndices();
  return 1;
}

void zimShowMeshBufferContainer::Render() {
  zimShowRender* r = renderer;
  if (r == nullptr || meshes.count == 0) return;
  const bool hideInvisible = Settings().hideInvisible != 0;
  // Remembers across the three passes which view is in force, so the renderer is told only when it
  // changes.
  bool screen = false;
  auto passes = [&](const zimShowMaterialData& m) {
    return m.visible != 0 && PassesViewFilter(m.viewFilter, r->viewMode);
  };
  auto switchTransforms = [&](const zimShowMaterialData& m) {
    if ((m.screenCoord != 0) != screen) {
      screen = m.screenCoord != 0;
      r->UseScreenView(screen);
    }
  };
  auto drawFaces = [&](std::vector<zimShowMaterialData>& list) {
    for (zimShowMaterialData& m : list) {
      if (!passes(m)) continue;
      switchTransforms(m);
      if (m.highlight != 0) continue;
      if (!hideInvisible) r->SetMaterial(&m.material);
      if (m.renderTriangleCount != 0)
        r->DrawTriangles(m.renderTriangleStart, m.renderTriangleCount);
    }
  };

  // A pass that fails to begin is skipped on its own, and EndDraw is called only after a
  // successful BeginDraw.
  if (SUCCEEDED(r->BeginDraw(kDrawTriangles))) {
    drawFaces(materials);
    r->EndDraw();
  }

  if (SUCCEEDED(r->BeginDraw(kDrawWires))) {
    if (!materials.empty() || !translucentMaterials.empty()) {
      auto drawWires = [&](zimShowMaterialData& m) {
        if (!passes(m)) return;
        if (m.screenCoord != 0 && !screen) {
          // Wires change the world transform along with the view: none in screen coordinates, the
          // depth offset otherwise.
          screen = true;
          r->UseScreenView(true);
          r->SetWorldTransform(nullptr);
        } else if (m.screenCoord == 0 && screen) {
          screen = false;
          r->UseScreenView(false);
          r->SetWorldTransform(DepthOffset(*r));
        }
        r->SetColor(&m.color);
        if (m.renderWireCount != 0)
          r->DrawWires(m.renderWireStart, m.renderWireCount, screen ? 1 : 0);
      };
      // Starts at 1 because the highlight material at 0 is drawn after the loops.
      for (std::size_t i = 1; i < materials.size(); ++i) drawWires(materials[i]);
      for (zimShowMaterialData& m : translucentMaterials) drawWires(m);
      // The highlight material's wires go over everything else.
      if (!materials.empty() && materials.front().visible != 0) {
        zimShowMaterialData& h = materials.front();
        r->SetColor(&h.color);
        if (h.renderWireCount != 0) r->DrawWires(h.renderWireStart, h.renderWireCount, 0);
      }
    }
    r->EndDraw();
  }

  // Translucent faces come last, so that the opaque faces and wires they blend with are already
  // drawn.
  if (SUCCEEDED(r->BeginDraw(kDrawTransparentTriangles))) {
    drawFaces(translucentMaterials);
    r->EndDraw();
  }

  // Puts the world view and the depth offset back if the last material drawn was in screen
  // coordinates, so the next frame starts as this one did.
  if (screen) {
    r->UseScreenView(false);
    r->SetWorldTransform(DepthOffset(*r));
  }
}

void zimShowMeshBufferContainer::RenderPick() {
  zimShowRender* r = renderer;
  if (r == nullptr || meshes.count == 0) return;
  auto qualifies = [&](const zimShowMaterialData& m) {
    // Highlighted meshes can still be picked through their ordinary material; only the highlight
    // material's own list is passed over.
    return m.visible != 0 && m.noPick == 0 && m.screenCoord == 0 && m.highlight == 0 &&
           PassesViewFilter(m.viewFilter, r->viewMode);
  };
  auto each = [&](auto draw) {
    ForEachMaterial([&](zimShowMaterialData& m) {
      if (!qualifies(m)) return;
      unsigned n = 0;
      const ULONG* list = MemberData(m, n);
      for (unsigned j = 0; j < n; ++j) {
        zimShowMeshData* d = Mesh(list[j]);
        if (d != nullptr && d->state != kMeshHidden) draw(*d);
      }
    });
  };
  // Wires are an alternative, drawn only when drawing triangles cannot begin.
  if (SUCCEEDED(r->BeginDraw(kDrawTriangles))) {
    each([&](zimShowMeshData& d) {
      // With triangles in use, a mesh that has only wires leaves nothing to pick.
      if (d.triangleCount == 0 || !InRange(d.startTriangle, d.triangleCount, triangles.count))
        return;
      r->SetColor(&d.pickColor);
      // The start is the mesh's place in the renderer's buffer, noted by SetupTriangles, whereas
      // the test above is on its place in the triangle store.
      r->DrawTriangles(d.renderTriangleStart, d.triangleCount);
    });
  } else if (SUCCEEDED(r->BeginDraw(kDrawWires))) {
    each([&](zimShowMeshData& d) {
      if (d.wireCount == 0 || !InRange(d.startWire, d.wireCount, wires.count)) return;
      r->SetColor(&d.pickColor);
      r->DrawWires(d.renderWireStart, d.wireCount, 0);
    });
  } else {
    // Neither mode began, so there is no drawing to end.
    return;
  }
  r->EndDraw();
}

}  // namespace vorerar
