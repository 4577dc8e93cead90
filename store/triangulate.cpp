// Triangulation of the mesh container's polygons: triangles and
// quadrilaterals without holes by fixed rules, everything else by the ZimGEO
// polygon triangulator. Copies take their source's triangles, renumbered.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/geo/geo.h"
#include "store/mesh.h"

namespace vorerar {

namespace {

// Turns the polygons of meshes not yet done into index triples appended to one shared list, each
// index naming an entry, not a vertex. Trianglize walks the meshes in order and sends a copy to
// TriangulateCopy, any other mesh polygon by polygon to TriangulatePolygon. triangleTotal has to
// be set beforehand, as it caps the list for both paths. A copy can take only triangles already in
// the list, so its source has to be done first.
bool InRange(LONG start, std::uint64_t count, std::uint64_t size) {
  return start >= 0 && static_cast<std::uint64_t>(start) + count <= size;
}

}  // namespace

void zimShowMeshBufferContainer::PushTriangle(ULONG a, ULONG b, ULONG c) {
  // A triangle goes in whole or not at all: with triangleTotal 12, a count of 9 still takes one
  // and a count of 10 takes none.
  if (std::uint64_t{triangles.count} + 3 > triangleTotal || !triangles.EnsureRoom(3)) return;
  triangles.data[triangles.count++] = a;
  triangles.data[triangles.count++] = b;
  triangles.data[triangles.count++] = c;
}

void zimShowMeshBufferContainer::Trianglize(ProgressReport::Function progressFunction) {
  // Returning here leaves the meshes unmarked, so they stay pending until triangleTotal is raised.
  if (triangles.count >= triangleTotal) return;
  triangles.Reserve(triangleTotal - triangles.count);
  statisticCount = static_cast<LONG>(triangleTotal / 3);
  // A budget for the whole call, from which outlines and holes subtract their corners. It bounds
  // the work when ranges overlap: with 100 entries, a second polygon over the same 60 is skipped.
  std::uint64_t corners = entries.count;
  // Progress in polygons of the meshes still to do, the clock read once per
  // this many of them.
  constexpr std::uint64_t kPolygonsPerCheck = 1024;
  std::uint64_t polygonTotal = 0;
  if (progressFunction != nullptr) {
    for (ULONG i = trianglizedCount; i < meshes.count; ++i) {
      if (meshes.data[i].trianglized == 0) polygonTotal += meshes.data[i].polygonCount;
    }
  }
  ProgressReport progress(progressFunction, polygonTotal);
  std::uint64_t polygonsDone = 0, nextCheck = kPolygonsPerCheck;
  for (ULONG i = trianglizedCount; i < meshes.count; ++i) {
    zimShowMeshData& mesh = meshes.data[i];
    if (mesh.trianglized != 0) continue;
    // Marked before the work, so a mesh that yields no triangles is not tried again.
    mesh.trianglized = 1;
    if (polygonsDone >= nextCheck) {
      progress.At(polygonsDone);
      nextCheck = polygonsDone + kPolygonsPerCheck;
    }
    polygonsDone += mesh.polygonCount;
    // Here -1 marks a copy; TriangulateCopy replaces it with a real start.
    if (mesh.startTriangle == -1) {
      TriangulateCopy(mesh);
      continue;
    }
    ULONG start = triangles.count;
    mesh.startTriangle = static_cast<LONG>(start);
    if (InRange(mesh.startPolygon, mesh.polygonCount, polygons.count)) {
      for (ULONG k = 0; k < mesh.polygonCount; ++k) {
        ULONG pi = static_cast<ULONG>(mesh.startPolygon) + k;
        // A hole gets no triangles of its own; it is cut from the outline that lists it.
        if (polygons.data[pi].kind == kPolygonHole) continue;
        ULONG before = triangles.count;
        TriangulatePolygon(pi, corners);
        zimshowPolygonData& p = polygons.data[pi];
        p.startTriangle = static_cast<LONG>(before);
        // The growth of the list is the polygon's share, 0 when it was skipped.
        p.triangleCount = static_cast<USHORT>(triangles.count - before);
      }
    }
    mesh.triangleCount = static_cast<USHORT>(triangles.count - start);
  }
  trianglizedCount = meshes.count;
}

void zimShowMeshBufferContainer::TriangulateCopy(zimShowMeshData& copy) {
  // The subtraction needs `copy` to be an element of meshes.data, not a local duplicate.
  ULONG self = static_cast<ULONG>(&copy - meshes.data);
  ULONG start = triangles.count;
  copy.startTriangle = static_cast<LONG>(start);
  copy.triangleCount = 0;
  // In a copy this field holds the index of the source mesh.
  ULONG si = static_cast<ULONG>(copy.renderTriangleStart);
  if (copy.renderTriangleStart < 0 || si >= meshes.count || si == self) return;
  const zimShowMeshData& source = meshes.data[si];
  for (ULONG k = 0; k < copy.polygonCount && k < source.polygonCount; ++k) {
    std::uint64_t pi = static_cast<std::uint64_t>(copy.startPolygon) + k;
    std::uint64_t qi = static_cast<std::uint64_t>(source.startPolygon) + k;
    if (copy.startPolygon < 0 || source.startPolygon < 0 || pi >= polygons.count ||
        qi >= polygons.count) {
      break;
    }
    zimshowPolygonData& p = polygons.data[pi];
    if (p.kind == kPolygonHole) continue;
    const zimshowPolygonData& q = polygons.data[qi];
    p.startTriangle = static_cast<LONG>(triangles.count);
    p.triangleCount = q.triangleCount;
    // Checked against the current count, so only indices already written are read.
    if (q.triangleCount == 0 || !InRange(q.startTriangle, q.triangleCount, triangles.count) ||
        p.vertexCount == 0 || !InRange(p.startEntry, p.vertexCount, entries.count)) {
      p.triangleCount = 0;
      continue;
    }
    // Room first: the source indices are read from the same list. No more
    // than the prediction, as for any other mesh.
    if (std::uint64_t{triangles.count} + q.triangleCount > triangleTotal ||
        !triangles.EnsureRoom(q.triangleCount)) {
      p.triangleCount = 0;
      continue;
    }
    // May wrap when the copy lies before its source, and the later addition wraps back: from 40 to
    // 10 the shift is -30 modulo the type's range, and index 42 becomes 12.
    ULONG shift = static_cast<ULONG>(p.startEntry) - static_cast<ULONG>(q.startEntry);
    for (ULONG j = 0; j < q.triangleCount; ++j) {
      ULONG index = triangles.data[static_cast<ULONG>(q.startTriangle) + j] + shift;
      // An index that lands outside the entries degenerates to a corner.
      if (index >= entries.count) index = static_cast<ULONG>(p.startEntry);
      triangles.data[triangles.count++] = index;
    }
  }
  copy.triangleCount = static_cast<USHORT>(triangles.count - start);
}

void zimShowMeshBufferContainer::TriangulatePolygon(ULONG pi, std::uint64_t& corners) {
  const zimshowPolygonData& p = polygons.data[pi];
  ULONG n = p.vertexCount;
  if (n < 3 || !InRange(p.startEntry, n, entries.count) || n > corners) return;
  corners -= n;
  ULONG e = static_cast<ULONG>(p.startEntry);
  // All corners are checked first because `corner` looks vertices up unchecked.
  for (ULONG i = 0; i < n; ++i) {
    if (entries.data[e + i].vertex >= vertices.count) return;
  }
  auto corner = [&](ULONG entry) -> const zimShowVertex3d& {
    return vertices.data[entries.data[entry].vertex];
  };

  if (p.holes.count == 0 && n == 3) {
    PushTriangle(e, e + 1, e + 2);
    return;
  }
  if (p.holes.count == 0 && n == 4) {
    // Stays zero when neither the polygon nor its first entry has a usable normal; the projection
    // then falls to x and y.
    zimShowVertex3d normal{};
    if (p.normal >= 0 && static_cast<ULONG>(p.normal) < normals.count) {
      normal = normals.data[p.normal];
    } else if (entries.data[e].normal < normals.count) {
      normal = normals.data[entries.data[e].normal];
    }
    // Project on the plane of the two smaller normal components; by
    // magnitude, so that a face pointing down an axis projects like one
    // pointing up it.
    float c0 = std::fabs(normal.x), c1 = std::fabs(normal.y), c2 = std::fabs(normal.z);
    double u[4], v[4];
    for (ULONG i = 0; i < 4; ++i) {
      const zimShowVertex3d& c = corner(e + i);
      if (c0 > c1 && c0 > c2) {
        u[i] = c.z;
        v[i] = c.y;
      } else if (c1 > c0 && c1 > c2) {
        u[i] = c.z;
        v[i] = c.x;
      } else {
        u[i] = c.x;
        v[i] = c.y;
      }
    }
    // Which side of the diagonal 0-2 corners 1 and 3 lie on.
    double a = (u[1] - u[2]) * (v[2] - v[0]) - (v[1] - v[2]) * (u[2] - u[0]);
    double b = (u[3] - u[2]) * (v[2] - v[0]) - (u[2] - u[0]) * (v[3] - v[2]);
    // Opposite signs mean diagonal 0-2 separates corners 1 and 3. The unit square gives a = 1, b =
    // -1 and is split there; (0,0), (1,1), (4,0), (1,3) gives -4 and -12, so the split runs 1-3.
    if (a * b <= 0.0) {
      PushTriangle(e, e + 1, e + 2);
      PushTriangle(e, e + 2, e + 3);
    } else {
      // Both triangles keep the cyclic corner order, and so the facing, of the other split.
      PushTriangle(e + 1, e + 2, e + 3);
      PushTriangle(e + 1, e + 3, e);
    }
    return;
  }

  ZimGEO::geoPolygon outline;
  for (ULONG i = 0; i < n; ++i) {
    const zimShowVertex3d& c = corner(e + i);
    // Each point carries its first entry and its offset as two extra values, whose sum gives the
    // entry index back after triangulation.
    outline.AppendPoint(
        ZimGEO::geoPoint(c.x, c.y, c.z, static_cast<double>(e), static_cast<double>(i)));
  }
  for (ULONG k = 0; k < p.holes.count; ++k) {
    ULONG h = p.holes.data[k];
    if (h >= polygons.count) continue;
    const zimshowPolygonData& hole = polygons.data[h];
    if (!InRange(hole.startEntry, hole.vertexCount, entries.count) || hole.vertexCount > corners) {
      continue;
    }
    corners -= hole.vertexCount;
    ULONG he = static_cast<ULONG>(hole.startEntry);
    bool ok = true;
    for (ULONG j = 0; j < hole.vertexCount; ++j)
      ok = ok && entries.data[he + j].vertex < vertices.count;
    // Decided before StartHole, so a rejected hole leaves no partial ring in the outline.
    if (!ok) continue;
    outline.StartHole();
    for (ULONG j = 0; j < hole.vertexCount; ++j) {
      const zimShowVertex3d& c = corner(he + j);
      outline.AppendPoint(
          ZimGEO::geoPoint(c.x, c.y, c.z, static_cast<double>(he), static_cast<double>(j)));
    }
    outline.EndHole();
  }
  std::vector<ZimGEO::geoPolygon> result;
  outline.Triangulate(result);
  for (const ZimGEO::geoPolygon& t : result) {
    ULONG index[3];
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
      ZimGEO::geoPoint q = t.GetAt(i);
      double sum = q.a + q.b;
      // A NaN fails these comparisons too, and the conversion below runs only on a sum within the
      // entries.
      ok = ok && sum >= 0.0 && sum < static_cast<double>(entries.count);
      index[i] = ok ? static_cast<ULONG>(std::trunc(sum)) : 0;
    }
    if (ok) PushTriangle(index[0], index[1], index[2]);
  }
}

}  // namespace vorerar
