// Fonts, text colours and texts: the text container, container 2.
// The container records of this family are not part of the library yet,
// so every operation finds no object and gives its no-controller result.
#include "host/entries.h"

namespace vorerar::ops {

ULONG zimShowAppendFont(LOGFONTA*, double) noexcept { return 0xFFFFFFFFu; }
ULONG zimShowCreateText(const LONG&, const char* const, const double*, USHORT, ULONG, const double*,
                        double*, USHORT) noexcept {
  return 0xFFFFFFFFu;
}
ULONG zimShowCopyText(LONG, ULONG, ULONG, double, double, double*, double*) noexcept {
  return 0xFFFFFFFFu;
}
void zimShowAppendTextColor(ULONG) noexcept {}
ULONG zimShowCreateTextColor(USHORT*, USHORT) noexcept { return 0xFFFFFFFFu; }
void zimShowModifyTextColor(ULONG, USHORT*, USHORT) noexcept {}
void zimShowAppendText(ULONG) noexcept {}
LONG zimShowGetTextLength(ULONG) noexcept { return -1; }
float* zimShowGetTextMatrix(ULONG) noexcept { return nullptr; }
void zimShowShowText(ULONG, int) noexcept {}
void zimShowTransformTextBy(LONG, ULONG, double*) noexcept {}

}  // namespace vorerar::ops
