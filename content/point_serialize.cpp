// The point container's section of the scene file: vertices, points and
// point shapes with their member lists. Loading bounds every count by the
// bytes left and checks every index before it is kept.
#include <cstdint>
#include <cstring>

#include "content/point.h"
#include "persist/serialize.h"

namespace vorerar {

namespace {

// The fewest bytes a shape record takes in a file (files before version 5
// have no screenCoord item): what a shape count read
// from a file is bounded by.
constexpr unsigned kShapeRecordBytes = 2 + 4 + 4 + 4 + 4 + 6 + 4 + 4 + 4;

}  // namespace

void zimShowPointBufContainer::Serialize(zimShowSerializeFilter* f) {
  if (f == nullptr) return;
  SerializeContainerBase(*this, f);
  const bool loading = f->IsLoading() != 0;

  ULONG n = loading ? 0 : vertices.count;
  f->Item(n);
  if (loading) {
    vertices.Reset();
    uploadedCount = 0;
    n = f->BoundCount(n, sizeof(zimShowVertex3d));
    vertices.Reserve(n);
    if (vertices.capacity < n) n = 0;
    auto got = static_cast<ULONG>(f->TransferItems(vertices.data, n, sizeof(zimShowVertex3d)));
    vertices.count = got;
  } else {
    f->TransferItems(vertices.data, n, sizeof(zimShowVertex3d));
  }

  ULONG pc = loading ? 0 : points.count;
  f->Item(pc);
  if (loading) {
    points.Reset();
    pc = f->BoundCount(pc, sizeof(zimShowPoint));
    points.Reserve(pc);
    if (points.capacity < pc) pc = 0;
    if (pc != 0 && f->Read(points.data, pc * static_cast<unsigned>(sizeof(zimShowPoint))) != 0) {
      points.count = pc;
    }
  } else if (pc != 0) {
    f->Write(points.data, pc * static_cast<unsigned>(sizeof(zimShowPoint)));
  }

  ULONG sc = loading ? 0 : static_cast<ULONG>(shapes.size());
  f->Item(sc);
  if (loading) {
    for (zimShowPointShape& s : shapes) {
      s.members.clear();
      s.members.shrink_to_fit();
    }
    sc = f->BoundCount(sc, kShapeRecordBytes);
    shapes.resize(sc);
  }
  for (ULONG i = 0; i < sc; ++i) {
    zimShowPointShape& s = shapes[i];
    f->Item(s.viewFilter);
    f->Item(s.visible);
    f->Item(s.noPick);
    if (!loading || f->Version() > 4) f->Item(s.screenCoord);
    f->Item(s.style);
    f->Item(s.size);
    f->Transfer(&s.color, sizeof(zimShowColor));
    ULONG m = loading ? 0 : static_cast<ULONG>(s.members.size());
    f->Item(m);
    if (loading) {
      if (s.viewFilter > 2) s.viewFilter = 2;
      m = f->BoundCount(m, 4);
      s.members.reserve(m + std::size_t{1});
      s.members.resize(m);
      if (m != 0 && f->Read(s.members.data(), m * 4u) == 0) s.members.clear();
    } else if (m != 0) {
      f->Write(s.members.data(), m * 4u);
    }
    f->Item(s.firstVertex);
    f->Item(s.drawCount);
  }
}

}  // namespace vorerar
