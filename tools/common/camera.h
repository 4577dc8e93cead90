// The view of a window's controller as a host moves it, for the command and
// the viewer alike: the scene's extent from the library's own vertices and
// the boxes of its texts, fitting, the named views, and orbiting, panning
// and zooming about a pixel. All in host coordinates (z up), through the
// host's operation pointers.
#pragma once

#include <string>
#include <vector>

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

// A stored vertex (floats in the order x, z, y) in host order.
inline Vec3 ToHost(const float* stored) { return {stored[0], stored[2], stored[1]}; }

// Every point of what the current controller holds, in host order:
// polyline, mesh and point vertices and the four corners of each text's
// box (texts drawn in the world; a text is as long as the library measures
// it and a little more than its font's height tall).
std::vector<Vec3> ScenePoints();
// The corners of text `text`'s box, around from its start on the baseline's
// side; false for a screen text or an index past the last text.
bool TextCorners(unsigned long text, Vec3 (&corners)[4]);
// Their bounds.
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
// The same for points, measured along the view's own axes (tighter than
// the box for views that are not along an axis).
Camera Fit(const std::vector<Vec3>& points, int width, int height, Vec3 direction, Vec3 up);

// The named views, in the order help texts list them: top, bottom, front,
// back, left, right, iso (from the front right corner above) and fit (the
// direction `current` looks along, with its up).
const std::vector<std::string>& ViewNames();
bool IsViewName(const std::string& name);
// The current scene fitted into a width x height window along the named
// view; `current` is the camera "fit" keeps the direction of. An unknown
// name is the top view.
Camera NamedView(const std::string& name, int width, int height, const Camera& current);
// The standard views by number, as the viewer's keys give them: 1 top,
// 2 bottom, 3 front, 4 back, 5 left, 6 right, 7 iso.
Camera StandardView(int view, int width, int height);

// Turns the eye about the target: `yaw` about world z, `pitch` about the
// view's right axis, both in radians.
Camera Orbit(const Camera& camera, double yaw, double pitch);
// Moves the view by a number of pixels, the picture following the mouse.
Camera Pan(const Camera& camera, int dx, int dy);
// Zooms by `factor` keeping the world point under pixel (x, y) in place.
Camera ZoomAbout(const Camera& camera, double factor, int x, int y);
// The world point under pixel (x, y) in the plane through the target.
Vec3 WorldAt(const Camera& camera, int x, int y);

}  // namespace view
