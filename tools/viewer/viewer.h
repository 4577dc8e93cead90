// The interactive viewer: a scene file or a DXF drawing in an SDL window
// (X11 or Wayland). The display library draws into its own headless
// platform window; every frame it puts there is shown in the SDL window.
//
// Mouse: the wheel zooms about the cursor, a middle drag pans, a right drag
// orbits; a left click picks and highlights, a left drag selects what lies
// inside the band (left to right) or what it crosses (right to left), and a
// left drag with Shift moves the selection. Keys: F fits, 1 to 6 the
// standard views, W and S wire frame and shaded, G and D the GDI and
// Direct3D renderers, P writes the picture as PNG and prints a page, Esc
// clears the selection. The title tells the renderer, the frame time and
// the ids picked.
#pragma once

#include <string>

namespace view {

struct ViewerOptions {
  std::string input;  // scene file, or a drawing ending in .dxf
  int width = 1280, height = 800;
  bool gdi = false;  // start with the GDI renderer instead of Direct3D
  // Where P writes the window's picture and the printed page.
  std::string picturePath = "vorerar-view.png";
  std::string pagePath = "vorerar-page.png";
};

// Runs until the window is closed. False, with a one-line reason in
// `error`, when the input cannot be read or no window can be opened.
bool RunViewer(const ViewerOptions& options, std::string& error);

}  // namespace view
