/*
 * Maps renderer names to render modes and back to titles, and switches the current controller
 * between renderers.
 */
#include "tools/common/renderer.h"

#include "ZimGlobals.h"

namespace tools {

const std::map<std::string, int>& RendererNames() {
  static const std::map<std::string, int> names = {
      {"d3d", ZIM_RENDER_DIRECT3D}, {"gdi", ZIM_RENDER_GDI}, {"print", ZIM_RENDER_PRINT}};
  return names;
}

const std::map<std::string, int>& ScreenRendererNames() {
  static const std::map<std::string, int> names = {{"d3d", ZIM_RENDER_DIRECT3D},
                                                   {"gdi", ZIM_RENDER_GDI}};
  return names;
}

std::string RendererTitle(int mode) {
  return mode == ZIM_RENDER_DIRECT3D ? "Direct3D" : mode == ZIM_RENDER_GDI ? "GDI" : "print";
}

bool UseRenderer(int mode, std::string& error) {
  zimShowSetRender(static_cast<USHORT>(mode));
  // Success is judged by reading the mode back, so a controller must be current and a renderer the
  // library did not take up is reported as an error.
  if (zimShowGetCurRender() == mode) return true;
  error = "the " + RendererTitle(mode) + " renderer is not available";
  return false;
}

}  // namespace tools
