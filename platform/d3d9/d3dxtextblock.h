// Where ID3DXFont::DrawText puts its lines, shared by the software device
// (Linux) and our D3DX over the real device (Windows): the lines of the
// string, the block's top, each line's left end and the clip rectangle.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3dx9.h"

namespace d3dxtext {

// Lines at '\n' (with DT_SINGLELINE a '\n' is a space); '\r' is dropped.
template <class Char>
std::vector<std::basic_string<Char>> SplitLines(const std::basic_string<Char>& s, bool single) {
  std::vector<std::basic_string<Char>> lines(1);
  for (Char c : s) {
    if (c == Char('\r')) continue;
    if (c == Char('\n') && !single) {
      lines.emplace_back();
      continue;
    }
    lines.back().push_back(c == Char('\n') ? Char(' ') : c);
  }
  return lines;
}

// The top of a block `height` pixels high in the rectangle.
inline int BlockTop(DWORD format, const RECT& box, int height) {
  if (format & DT_BOTTOM) return box.bottom - height;
  if (format & DT_VCENTER) return box.top + (box.bottom - box.top - height) / 2;
  return box.top;
}

// The left end of a line `width` pixels long in the rectangle.
inline int LineLeft(DWORD format, const RECT& box, int width) {
  if (format & DT_RIGHT) return box.right - width;
  if (format & DT_CENTER) return box.left + (box.right - box.left - width) / 2;
  return box.left;
}

// Text is clipped to the viewport (within a target of width x height)
// always, and to the rectangle unless DT_NOCLIP.
inline RECT ClipRect(const D3DVIEWPORT9& vp, UINT width, UINT height, DWORD format,
                     const RECT* rect) {
  RECT clip{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y),
            static_cast<LONG>(
                std::min<std::uint64_t>(static_cast<std::uint64_t>(vp.X) + vp.Width, width)),
            static_cast<LONG>(
                std::min<std::uint64_t>(static_cast<std::uint64_t>(vp.Y) + vp.Height, height))};
  if (!(format & DT_NOCLIP) && rect != nullptr) {
    clip.left = std::max(clip.left, rect->left);
    clip.top = std::max(clip.top, rect->top);
    clip.right = std::min(clip.right, rect->right);
    clip.bottom = std::min(clip.bottom, rect->bottom);
  }
  return clip;
}

}  // namespace d3dxtext
