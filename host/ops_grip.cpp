// Grip points: the grip container of a controller with a window.
// The container records of this family are not part of the library yet,
// so every operation finds no object and gives its no-controller result.
#include "host/entries.h"

namespace vorerar::ops {

ULONG zimShowAppendGripPoints(double*, ULONG) noexcept { return 0xFFFFFFFFu; }
void zimShowSetSelectGripPoint(ULONG) noexcept {}
void zimShowSetOverGripPoint(ULONG) noexcept {}
void zimShowModifyGripPoint(ULONG, double*) noexcept {}
void zimShowClearGripPoints() noexcept {}

}  // namespace vorerar::ops
