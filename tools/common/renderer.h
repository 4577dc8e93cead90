// The renderers by the names the tools' command lines and titles use.
#pragma once

#include <map>
#include <string>

#include "ZimOperations.h"

namespace tools {

// Command-line names to render modes ("d3d", "gdi", "print" to the
// ZimRenderMode values), for CLI11's CheckedTransformer.
const std::map<std::string, int>& RendererNames();
// The screen renderers alone.
const std::map<std::string, int>& ScreenRendererNames();
// "Direct3D", "GDI" or "print".
std::string RendererTitle(int mode);

// Switches the current controller to a screen renderer; false with the
// reason when the library cannot have it.
bool UseRenderer(int mode, std::string& error);

}  // namespace tools
