// The point container's section of the scene file: vertices, points and
// point shapes with their member lists, each list in the one idiom of
// persist/section.h. The indices read are checked once the whole section is
// read (CheckLoaded).
#include <cstdint>
#include <cstring>

#include "content/point.h"
#include "persist/section.h"
#include "persist/serialize.h"

namespace vorerar {

namespace {

// The fewest bytes a shape record takes in a file (files before the
// screen-coordinate revision have no screenCoord item): what a shape count
// read from a file is bounded by.
constexpr unsigned kShapeRecordBytes = 2 + 4 + 4 + 4 + 4 + 6 + 4 + 4 + 4;

}  // namespace

void zimShowPointBufContainer::Serialize(zimShowSerializeFilter* f) {
  if (f == nullptr) return;
  SerializeContainerBase(*this, f);
  const bool loading = f->IsLoading() != 0;

  if (loading) uploadedCount = 0;
  section::ItemList(*f, vertices, "point vertices");
  section::BlockList(*f, points, "points");

  // Loading keeps the shape records there are (their member lists go) and
  // adds default ones.
  const ULONG sc =
      section::Count(*f, static_cast<ULONG>(shapes.size()), kShapeRecordBytes, "point shapes");
  ULONG room = sc;
  if (loading) {
    for (zimShowPointShape& s : shapes) {
      s.members.clear();
      s.members.shrink_to_fit();
    }
    room = section::Resize(shapes, sc);
  }
  section::Records<zimShowPointShape>(
      *f, sc, room, "point shapes", [this](ULONG i) -> zimShowPointShape& { return shapes[i]; },
      [loading](zimShowSerializeFilter& g, zimShowPointShape& s) {
        g.Item(s.viewFilter);
        g.Item(s.visible);
        g.Item(s.noPick);
        if (section::InFile(g, kRevisionScreenCoord)) g.Item(s.screenCoord);
        g.Item(s.style);
        g.Item(s.size);
        g.Transfer(&s.color, sizeof(zimShowColor));
        if (loading && s.viewFilter > 2) s.viewFilter = 2;
        section::BlockList(g, s.members, "point shape members", 1);
        g.Item(s.firstVertex);
        g.Item(s.drawCount);
      });
  if (loading) CheckLoaded();
}

void zimShowPointBufContainer::CheckLoaded() {
  // A point needs its vertex: without vertices no point is usable, and a
  // vertex index beyond them becomes 0, as in the mesh container.
  if (vertices.count == 0) points.count = 0;
  for (ULONG i = 0; i < points.count; ++i) {
    zimShowPoint& p = points.data[i];
    if (p.vertexIndex >= vertices.count) p.vertexIndex = 0;
  }
  // Shape members stay as read: the host's operations leave members of no
  // point too (clearing the data keeps the shapes), and drawing skips those.
  // Buffer positions, first vertices and draw counts are positions in the
  // renderer's buffer, rebuilt by the next set-up and bounded by it where
  // they are drawn.
}

}  // namespace vorerar
