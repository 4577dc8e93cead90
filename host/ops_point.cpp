// Point shapes and points: the point container, container 3.
// The container records of this family are not part of the library yet,
// so every operation finds no object and gives its no-controller result.
#include "host/entries.h"

namespace vorerar::ops {

ULONG zimShowCreatePointShape(USHORT*, UINT, ULONG, USHORT) noexcept { return 0xFFFFFFFFu; }
void zimShowModifyPointShape(ULONG, USHORT*, UINT, USHORT, USHORT) noexcept {}
void zimShowAppendPointShape(ULONG) noexcept {}
ULONG zimShowCreatePoint(double*, LONG) noexcept { return 0xFFFFFFFFu; }
void zimShowAppendPoint(ULONG, ULONG) noexcept {}
void zimShowShowPoint(ULONG, int) noexcept {}
void zimShowTransformPointBy(LONG, ULONG, double*) noexcept {}
void zimShowGetVertexsofPoint(ULONG, void*&) noexcept {}

}  // namespace vorerar::ops
