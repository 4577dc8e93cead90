// Pens and polylines: the line container, container 1.
// The container records of this family are not part of the library yet,
// so every operation finds no object and gives its no-controller result.
#include "host/entries.h"

namespace vorerar::ops {

ULONG zimShowCreatePen(float*, int, float, SHORT, USHORT*, USHORT) noexcept { return 0xFFFFFFFFu; }
void zimShowModifyPen(ULONG, float*, int, float, SHORT, USHORT*, USHORT) noexcept {}
void zimShowAppendPen(ULONG) noexcept {}
ULONG zimShowCreatePolylines(LONG, double*, int, USHORT) noexcept { return 0xFFFFFFFFu; }
void zimShowAppendPolylines(ULONG) noexcept {}
void zimShowTransformPolylineBy(LONG, ULONG, double*) noexcept {}
void zimShowShowPolylines(ULONG, int) noexcept {}
ULONG zimShowGetVertexsofLine(ULONG, void*&) noexcept { return 0; }
USHORT zimShowGetPolylineType(ULONG) noexcept { return 0; }

}  // namespace vorerar::ops
