// The line container's section of the scene file: vertices, polylines and
// pens with their dashes and member lists. Loading bounds every count by the
// bytes left and checks every index before it is kept.
#include <cmath>
#include <cstdint>
#include <cstring>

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
  const LONG version = f->Version();

  // Vertices.
  ULONG n = loading ? 0 : vertices.count;
  f->Item(n);
  if (loading) {
    vertices.Reset();
    processedVertices.Reset();
    screenPoints.Reset();
    processedScreenPoints.Reset();
    lineVertexTotal = 0;
    n = f->BoundCount(n, sizeof(zimShowVertex3d));
    vertices.Reserve(n);
    if (vertices.capacity < n) n = 0;
    auto got = static_cast<ULONG>(f->TransferItems(vertices.data, n, sizeof(zimShowVertex3d)));
    vertices.lastStart = 0;
    vertices.count = got;
  } else {
    f->TransferItems(vertices.data, n, sizeof(zimShowVertex3d));
  }

  // Polylines.
  ULONG pc = loading ? 0 : polylines.count;
  f->Item(pc);
  if (loading) {
    polylines.Reset();
    pc = f->BoundCount(pc, kPolylineRecordBytes);
    // Fresh records, as a reset buffer constructs them: the defaults.
    polylines.Reserve(pc);
    if (polylines.capacity < pc) pc = 0;
    polylines.count = pc;
  }
  f->WithCursor([&](auto& c) {
    for (ULONG i = 0; i < pc; ++i) {
      zimShowPolylineData& p = polylines.data[i];
      c.Record(kPolylineRecordBytes, [&p](auto& r) {
        r.Item(p.startVertex);
        r.Item(p.endVertex);
        r.Item(p.lineStart);
        r.Item(p.lineEnd);
        r.Item(p.show);
        r.Item(p.type);
        r.Item(p.id);
        r.Transfer(&p.pickColor, sizeof(zimShowColor));
      });
    }
  });

  // Pens.
  ULONG dc = loading ? 0 : static_cast<ULONG>(pens.size());
  f->Item(dc);
  if (loading) {
    pens.clear();
    pens.shrink_to_fit();
    dc = f->BoundCount(dc, kPenRecordBytes);
    pens.resize(dc);
  }
  for (ULONG i = 0; i < dc; ++i) {
    zimShowPen& pen = pens[i];
    f->Item(pen.viewFilter);
    f->Item(pen.visible);
    f->Item(pen.noPick);
    if (!loading || version > 4) {
      f->Item(pen.screenCoord);
    }
    f->Item(pen.pattern);
    f->Item(pen.patternScale);
    LONG dashCount = loading ? 0 : pen.dashCount;
    f->Item(dashCount);
    if (!loading || version > 2) f->Item(pen.dashLength);
    if (loading) {
      pen.dashes.clear();
      pen.dashCount = 0;
      if (dashCount > 0 && f->CountFits(static_cast<ULONG>(dashCount), 4)) {
        pen.dashes.resize(static_cast<std::size_t>(dashCount));
        if (f->Transfer(pen.dashes.data(), static_cast<unsigned>(dashCount) * 4u) != 0) {
          pen.dashCount = dashCount;
        } else {
          pen.dashes.clear();
        }
      } else if (dashCount < 0) {
        pen.dashCount = dashCount;  // no lengths follow, as stored
      }
      if (version <= 2) {
        double total = 0.0;
        for (float d : pen.dashes) total += std::fabs(static_cast<double>(d));
        pen.dashLength = static_cast<float>(total);
      }
    } else if (pen.DashesHeld() != 0) {
      f->Write(pen.dashes.data(), pen.DashesHeld() * 4u);
    }
    f->Item(pen.dashScale);
    f->Item(pen.width);
    f->Transfer(&pen.color, sizeof(zimShowColor));
    f->Transfer(&pen.material, sizeof(D3DMATERIAL9));
    ULONG m = loading ? 0 : static_cast<ULONG>(pen.members.size());
    f->Item(m);
    if (loading) {
      m = f->BoundCount(m, 4);
      pen.members.clear();
      pen.members.reserve(m + std::size_t{1});
      pen.members.resize(m);
      pen.members.resize(static_cast<std::size_t>(f->TransferItems(pen.members.data(), m, 4)));
    } else {
      f->TransferItems(pen.members.data(), m, 4);
    }
  }
}

}  // namespace vorerar
