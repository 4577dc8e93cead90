#include "tools/common/renderer.h"

#include "ZimGlobals.h"

namespace tools {

const std::map<std::string, int>& RendererNames() {
  static const std::map<std::string, int> names = {
      {"d3d", kDirect3D}, {"gdi", kGdi}, {"print", kPrint}};
  return names;
}

const std::map<std::string, int>& ScreenRendererNames() {
  static const std::map<std::string, int> names = {{"d3d", kDirect3D}, {"gdi", kGdi}};
  return names;
}

std::string RendererTitle(int mode) {
  return mode == kDirect3D ? "Direct3D" : mode == kGdi ? "GDI" : "print";
}

bool UseRenderer(int mode, std::string& error) {
  zimShowSetRender(static_cast<USHORT>(mode));
  if (zimShowGetCurRender() == mode) return true;
  error = "the " + RendererTitle(mode) + " renderer is not available";
  return false;
}

}  // namespace tools
