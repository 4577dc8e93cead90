// The line container's section of the scene file: vertices, polylines and
// pens with their dashes and member lists, each list in the one idiom of
// persist/section.h. The indices read are checked once the whole section is
// read (CheckLoaded).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "persist/section.h"
#include "persist/serialize.h"
#include "store/line.h"

namespace vorerar {

namespace {

// The bytes of one record in the file, without its variable parts: what a
// count read from a file is bounded by.
constexpr unsigned kPolylineRecordBytes = 4 + 4 + 4 + 4 + 4 + 2 + 4 + 6;
constexpr unsigned kPenRecordBytes = 2 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 6 + 68 + 4;

}  // namespace

void zimShowLineBufferContainer::Serialize(zimShowSerializeFilter* f) {
  if (f == nullptr) return;
  SerializeContainerBase(*this, f);
  const bool loading = f->IsLoading() != 0;

  if (loading) {
    processedVertices.Reset();
    screenPoints.Reset();
    processedScreenPoints.Reset();
    lineVertexTotal = 0;
  }
  section::ItemList(*f, vertices, "line vertices");

  // Fresh records take the defaults of a polyline made by the host.
  const ULONG pc = section::Count(*f, polylines.count, kPolylineRecordBytes, "polylines");
  // Loading makes each fresh record just before its items are read into it,
  // one pass over the records instead of two.
  const ULONG room = loading ? polylines.ReserveToFill(pc, 0) : pc;
  f->WithCursor([&](auto& c) {
    section::Records<zimShowPolylineData>(
        c, pc, room, "polylines",
        [this, loading](ULONG i) -> zimShowPolylineData& {
          zimShowPolylineData* p = polylines.data + i;
          return loading ? *::new (static_cast<void*>(p)) zimShowPolylineData() : *p;
        },
        [](auto& cursor, zimShowPolylineData& p) {
          cursor.Record(kPolylineRecordBytes, [&p](auto& r) {
            r.Item(p.startVertex);
            r.Item(p.endVertex);
            r.Item(p.lineStart);
            r.Item(p.lineEnd);
            r.Item(p.show);
            r.Item(p.type);
            r.Item(p.id);
            r.Transfer(&p.pickColor, sizeof(zimShowColor));
          });
        });
  });

  section::RecordList(*f, pens, kPenRecordBytes, "pens", [loading](auto& g, zimShowPen& pen) {
    g.Item(pen.viewFilter);
    g.Item(pen.visible);
    g.Item(pen.noPick);
    if (section::InFile(g, kRevisionScreenCoord)) g.Item(pen.screenCoord);
    g.Item(pen.pattern);
    g.Item(pen.patternScale);
    LONG dashCount = loading ? 0 : pen.dashCount;
    g.Item(dashCount);
    if (section::InFile(g, kRevisionDashLength)) g.Item(pen.dashLength);
    if (!loading) {
      section::Block(g, pen.dashes.data(), pen.DashesHeld(), pen.DashesHeld(), "pen dashes");
    } else {
      // A negative count has no lengths after it, as stored.
      pen.dashCount = dashCount < 0 ? dashCount : 0;
      if (dashCount > 0) {
        const auto n = static_cast<ULONG>(dashCount);
        const ULONG room =
            g.LoadedCount(n, 4, "pen dashes") == n ? section::MakeRoom(pen.dashes, n) : 0;
        if (section::Block(g, pen.dashes.data(), n, room, "pen dashes")) {
          pen.dashCount = dashCount;
        } else {
          pen.dashes.clear();
        }
      }
      if (!section::InFile(g, kRevisionDashLength)) {
        double total = 0.0;
        for (float d : pen.dashes) total += std::fabs(static_cast<double>(d));
        pen.dashLength = static_cast<float>(total);
      }
    }
    g.Item(pen.dashScale);
    g.Item(pen.width);
    g.Transfer(&pen.color, sizeof(zimShowColor));
    g.Transfer(&pen.material, sizeof(D3DMATERIAL9));
    section::ItemList(g, pen.members, "pen members", 1);
  });
  if (loading) CheckLoaded();
}

void zimShowLineBufferContainer::CheckLoaded() {
  // A polyline's vertices lie in the vertex store: a range that does not,
  // or runs backwards, is emptied, as a polyline made from no points.
  // The counts and the array in locals: the stores could otherwise be the
  // counts' own, read again for every record.
  zimShowPolylineData* p = polylines.data;
  const ULONG count = polylines.count;
  const ULONG held = vertices.count;
  for (ULONG i = 0; i < count; ++i) {
    if (p[i].startVertex > p[i].endVertex || p[i].endVertex > held)
      p[i].startVertex = p[i].endVertex = 0;
  }
  // Pen members stay as read: the host's operations leave members of no
  // polyline too (they are not checked when appended, and clearing the data
  // keeps them), and drawing skips those. The line ranges of pens and
  // polylines are positions in the renderer's buffer, rebuilt by the next
  // set-up and bounded by it where they are drawn.
}

}  // namespace vorerar
