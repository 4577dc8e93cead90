// Part of every Windows host that links the display library (the target
// vorerar_host): vorerar.dll exports nothing, so no import names it and the
// loader would not load it; this loads it before main, from beside
// ZimGlobals.dll, so that its operations are registered then as on Linux.
#include "ZimGlobals.h"

namespace {
const int vorerarLoadedAtStart = ZimGLoadVorerar(nullptr);
}  // namespace
