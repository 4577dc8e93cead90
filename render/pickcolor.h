// How an entity's id travels through the pick surface: as the colour of
// v = id + 1, red bits 16-23, green 8-15, blue 0-7. A pixel of 0 is the
// empty background, so id -1 never shows.
#pragma once

#include "platform/win/windef.h"
#include "render/render.h"

namespace vorerar {

// The pick colour an entity with host id `id` is drawn in.
inline zimShowColor PickColorOf(LONG id) {
  const ULONG v = static_cast<ULONG>(id) + 1u;
  return zimShowColor{static_cast<USHORT>((v >> 16) & 0xFF), static_cast<USHORT>((v >> 8) & 0xFF),
                      static_cast<USHORT>(v & 0xFF)};
}

// The id a pick-surface pixel names (the byte above the colour is ignored);
// -1 for the empty background.
inline LONG PickIdOf(DWORD pixel) { return static_cast<LONG>(pixel & 0xFFFFFFu) - 1; }

}  // namespace vorerar
