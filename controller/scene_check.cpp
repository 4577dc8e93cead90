// The command's questions about a scene (controller/scene.h): what the
// containers hold, and whether a file loaded to its last byte.
#include <limits>
#include <unordered_set>

#include "content/point.h"
#include "content/text.h"
#include "controller/controller.h"
#include "controller/scene.h"
#include "store/container.h"
#include "store/line.h"
#include "store/mesh.h"

namespace vorerar {

namespace {

// The cast gives null both for an empty slot and for a container of another type, so every caller
// tests the result and skips that part of the scene.
template <typename T>
T* ContainerOf(zimShowController& c) {
  return dynamic_cast<T*>(c.Container(T::kIndex));
}

}  // namespace

SceneContents CountScene(zimShowController& c) {
  SceneContents n;
  if (auto* lines = ContainerOf<zimShowLineBufferContainer>(c)) {
    n.pens = lines->pens.size();
    n.polylines = lines->polylines.count;
    n.lineVertices = lines->vertices.count;
  }
  if (auto* meshes = ContainerOf<zimShowMeshBufferContainer>(c)) {
    // Opaque or not, materials form one total: 3 in the first list and 2 in the second give 5.
    n.materials = meshes->materials.size() + meshes->translucentMaterials.size();
    n.meshes = meshes->meshes.count;
    n.meshVertices = meshes->vertices.count;
  }
  if (auto* points = ContainerOf<zimShowPointBufContainer>(c)) {
    n.pointShapes = points->shapes.size();
    n.points = points->points.count;
  }
  // Triangles and texts as the statistics count them when the render data
  // is built.
  auto statistic = [&](int index) -> std::uint64_t {
    zimShowBufferContainer* x = c.Container(index);
    // The sign is tested before the cast because a negative count would turn into a huge unsigned
    // one: -1 would become 18446744073709551615. A missing container counts as 0 too.
    return x != nullptr && x->statisticCount > 0 ? static_cast<std::uint64_t>(x->statisticCount)
                                                 : 0;
  };
  n.triangles = statistic(kMeshContainer);
  n.texts = statistic(kTextContainer);
  return n;
}

SceneLoad LoadSceneBytes(zimShowController& c, const unsigned char* bytes, std::uint64_t length) {
  SceneLoad load;
  // The filter takes its length as a DWORD, and the cast below would wrap: 4294967296 bytes would
  // become 0. A longer image is therefore turned away before the controller is touched, with
  // version and readTo left at their defaults.
  if (length > std::numeric_limits<DWORD>::max()) {
    load.end = SceneEnd::kRunsPastEnd;
    return load;
  }
  zimShowSerializeFilter f(zimShowSerializeFilter::MemoryImage{bytes, static_cast<DWORD>(length)},
                           SerializeWindowSize(), 0);
  // The load report says what a host cannot ask: whether the loader read
  // the file to its last byte and no further.
  const LoadReport report = LoadScene(c, f);
  load.version = f.Version();
  load.readTo = report.bytesConsumed;
  // Running past the end is tested first and so takes precedence over trailing bytes. When neither
  // holds, load.end keeps its default.
  if (report.RunsPastEnd()) {
    load.end = SceneEnd::kRunsPastEnd;
  } else if (report.TrailingBytes() > 0) {
    load.end = SceneEnd::kTrailingBytes;
  }
  return load;
}

// Results are grouped by container (meshes, lines, texts, points) and ascend by index within each,
// whatever the order of ids. An id repeated in the request is looked up once, while several
// entities sharing an id each get an entry. An id that matches nothing adds no entry.
std::vector<SceneEntity> FindEntities(zimShowController& c, const std::vector<LONG>& ids) {
  std::vector<SceneEntity> found;
  const std::unordered_set<LONG> wanted(ids.begin(), ids.end());
  auto look = [&](int container, ULONG count, auto idOf) {
    for (ULONG i = 0; i < count; ++i) {
      const LONG id = idOf(i);
      if (wanted.count(id) != 0) found.push_back({id, container, i});
    }
  };
  if (auto* meshes = ContainerOf<zimShowMeshBufferContainer>(c)) {
    look(kMeshContainer, meshes->meshes.count, [&](ULONG i) { return meshes->meshes.data[i].id; });
  }
  if (auto* lines = ContainerOf<zimShowLineBufferContainer>(c)) {
    look(kLineContainer, lines->polylines.count,
         [&](ULONG i) { return lines->polylines.data[i].id; });
  }
  if (auto* texts = ContainerOf<zimShowTextBufferContainer>(c)) {
    look(kTextContainer, texts->TextCount(), [&](ULONG i) {
      const zimShowTextData* t = texts->Text(i);
      // An index without a text reads as id -1, so it matches only when -1 is among the wanted
      // ids.
      return t != nullptr ? t->id : LONG{-1};
    });
  }
  if (auto* points = ContainerOf<zimShowPointBufContainer>(c)) {
    look(kPointContainer, points->points.count, [&](ULONG i) { return points->points.data[i].id; });
  }
  return found;
}

}  // namespace vorerar
