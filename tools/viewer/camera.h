// The view of a window's controller as a host moves it: the scene's extent
// from the library's own vertices, fitting, the six standard views, and
// orbiting, panning and zooming about a pixel. All in host coordinates (z
// up), through the host's operation pointers.
#pragma once

#include "tools/dxf/geometry.h"

namespace view {

using dxf::Box;
using dxf::Vec3;

struct Camera {
  Vec3 eye{0, 0, 1}, target{0, 0, 0}, up{0, 1, 0};
  double scale = 1;  // pixels per world unit
  int width = 1, height = 1;
  long nearPlane = 0, farPlane = 40000;
};

// Bounds of everything the current controller holds: polyline, mesh and
// point vertices.
Box SceneExtent();

// The camera of the current controller, and setting it: `interactive` starts
// or continues a drag (the library then draws without its saved frame);
// 0 ends it and redraws the pick surface and the window.
Camera CurrentCamera();
void ApplyCamera(const Camera& camera, int interactive);

// Looks at the whole extent along `direction` (from the target to the eye)
// with `up` on top, filling 90% of the window.
Camera Fit(const Box& extent, int width, int height, Vec3 direction = {0, 0, 1},
           Vec3 up = {0, 1, 0});
// The standard views: 1 top, 2 bottom, 3 front, 4 back, 5 left, 6 right.
Camera StandardView(const Box& extent, int width, int height, int view);
// Turns the eye about the target: `yaw` about world z, `pitch` about the
// view's right axis, both in radians.
Camera Orbit(const Camera& camera, double yaw, double pitch);
// Moves the view by a number of pixels, the picture following the mouse.
Camera Pan(const Camera& camera, int dx, int dy);
// Zooms by `factor` keeping the world point under pixel (x, y) in place.
Camera ZoomAbout(const Camera& camera, double factor, int x, int y);

}  // namespace view
