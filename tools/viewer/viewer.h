// The interactive viewer: a scene file or a DXF drawing in an SDL window
// (X11 or Wayland). The display library draws into its own headless
// platform window; every frame it puts there is shown in the SDL window,
// with a status line, and on request the help and the pen list, over it.
// Highlights, the selection band, moves and measurements are the library's
// own temporary and short-life data.
//
// KeysHelp() lists the keys and mouse actions.
#pragma once

#include <string>
#include <vector>

#include "platform/win/windef.h"
#include "tools/common/input.h"
#include "tools/dxf/colors.h"

namespace view {

// What the viewer asks of the program that runs it beyond the host's
// operations: which entities carry the ids a pick gave, and how many pens
// the scene has. Without it the viewer knows only the entities of drawings
// it imported itself (their ids tell container and handle).
struct EntityRef {
  LONG id = 0;
  int container = 0;  // 0 mesh, 1 line, 2 text, 3 point
  ULONG index = 0;
};
class ViewerHost {
 public:
  virtual ~ViewerHost() = default;
  // `controller` is what zimShowAppendController returned for the viewer's
  // window.
  virtual std::vector<EntityRef> Entities(void* controller, const std::vector<LONG>& ids) = 0;
  virtual unsigned long PenCount(void* controller) = 0;
};

struct ViewerOptions {
  tools::Input input;     // read whole; a drawing is imported from its bytes
  std::string scenePath;  // where a scene file lies, for zimShowOpen
  int width = 1280, height = 800;
  int renderer = -1;  // a ZimRenderMode; -1: Direct3D, or the file's
  int state = -1;     // 1 shaded, 0 wire frame, -1 shaded
  std::string view;   // a view::ViewNames() name; empty: fitted along the file's view
  dxf::Rgb background{33, 40, 48};
  // Where P writes the window's picture and the printed page.
  std::string picturePath = "vorerar-view.png";
  std::string pagePath = "vorerar-page.png";
  ViewerHost* host = nullptr;
};

// Whether a display can be had (DISPLAY or WAYLAND_DISPLAY is set); false
// with the line to print.
bool HaveDisplay(std::string& error);

// "dark", "light", "white", "black" or "R,G,B" (0 to 255 each).
bool ParseBackground(const std::string& text, dxf::Rgb& color, std::string& error);

// The keys and mouse actions, one per line, as the help overlay and
// `vorerar view --help` show them.
std::string KeysHelp();

// Runs until the window is closed or Q is pressed. False, with a one-line
// reason in `error`, when the input cannot be read or no window can be
// opened.
bool RunViewer(const ViewerOptions& options, std::string& error);

}  // namespace view
