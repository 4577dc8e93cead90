// Dash processing: dashed pens are drawn as explicit dash segments in world
// coordinates. For each polyline of a dashed pen a run of points is written
// into `processed`; consecutive points form pairs (p0, p1), (p2, p3), ...,
// each pair one drawn dash and the stretch between pairs a gap. The first
// dash length of a pen is always drawn, the second a gap, and so on.
//
// A polyline of at most two vertices is one segment, and the pattern is
// fitted to it so both ends look alike; longer polylines are walked
// continuously, the pattern running on across corners.
#pragma once

#include "store/buffer.h"
#include "store/line.h"

namespace vorerar {

// The most points one polyline may add, and all of them together; a
// polyline whose pattern is so fine that it would need more is drawn solid
// instead.
constexpr unsigned kMaxDashPointsPerPolyline = 1u << 20;
constexpr unsigned kMaxDashPoints = 1u << 23;

// Rebuilds `processed` for the members of pens firstPen .. penCount - 1 that
// are dashed (zimShowPen::Dashed) and sets each processed polyline's
// startProcessed / endProcessed; every other polyline gets an empty range.
// Member indices that name no polyline and polylines whose vertex range
// leaves `vertices` are skipped.
void BuildDashSegments(unsigned firstPen, zimShowCustomVertex3dBuffer& processed,
                       const zimShowCustomVertex3dBuffer& vertices, const zimShowPen* pens,
                       unsigned penCount, zimShowBuffer<zimShowPolylineData>& polylines);

}  // namespace vorerar
