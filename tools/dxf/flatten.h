// Curves to polylines within a chordal tolerance: bulged polyline segments,
// circles and arcs, ellipses, splines and hatch boundary loops. The tolerance
// is the largest distance allowed between the curve and a chord.
#pragma once

#include <vector>

#include "tools/dxf/drawing.h"

namespace dxf {

// Chords for an arc of this radius and sweep (radians): at least 1, at most
// 4096, and at least one per 45 degrees so that small arcs keep their shape.
int ArcSegments(double radius, double sweep, double tolerance);

// The vertices of a path with its bulges, in world coordinates; a closed
// path ends with its first vertex again.
std::vector<Vec3> FlattenPath(const Path& path, double tolerance);
// CIRCLE and ARC (a circle closes on its first point), world coordinates.
std::vector<Vec3> FlattenArc(const Arc& arc, double tolerance);
std::vector<Vec3> FlattenEllipse(const Ellipse& ellipse, double tolerance);
// A NURBS curve from its control points, knots and weights; a spline given
// by fit points alone runs through them.
std::vector<Vec3> FlattenSpline(const Spline& spline, double tolerance);
// One hatch boundary loop as a closed outline (first vertex not repeated),
// in the hatch plane's coordinates.
std::vector<Vec3> FlattenLoop(const std::vector<HatchEdge>& loop, double tolerance);

// Appends the points of a bulged segment from a to b, without a itself.
void AppendBulge(std::vector<Vec3>& out, Vec3 a, Vec3 b, double bulge, double tolerance);

}  // namespace dxf
