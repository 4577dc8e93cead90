// Ear clipping with hole bridges.
//
// The polygon is projected to 2-D and kept as one ring of nodes (a doubly
// linked list) running counter-clockwise. Each hole, made to run clockwise, is
// joined to the ring by a bridge from its rightmost point to a point of the
// ring it can see (found as David Eberly describes in "Triangulation by Ear
// Clipping"), so the ring with its bridges goes around the holes. With many
// holes the edges are filed in horizontal strips, so that finding a bridge
// only looks at the edges near the hole's height. Then ears
// (a convex corner whose triangle holds no other point of the ring) are cut
// off one by one. The corners that can stop an ear sit in a k-d tree, so that
// the ear test only visits the boxes that meet the triangle.
//
// When a full round finds no ear (the input was not simple), the ring is
// cleaned of duplicate and collinear points, then of small
// self-intersections, then cut in two along a valid diagonal; when none of
// that helps the rest of the ring is left out. Every step either removes a
// node, splits a ring into two smaller ones or ends the ring, so the work is
// finite whatever the input, and budgets keep it within a constant times
// what a simple polygon of the same size needs.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "platform/geo/geo.h"

namespace ZimGEO {
namespace {

struct Node {
  double x = 0;
  double y = 0;
  int index = 0;  // the input point this node stands for
  int prev = -1;  // ring neighbours
  int next = -1;
  int leaf = -1;         // the leaf of the point index holding it
  bool indexed = false;  // in the point index
  bool pinned = false;   // stays in the index (ends of bridges and joins)
  bool removed = false;  // cut off or filtered out of its ring
  bool outer = false;    // in the outer ring while holes are joined
};

// Box of the point index, a k-d tree over node numbers.
struct IndexBox {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();
  int lo = 0;  // its range of items
  int hi = 0;
  int left = -1;  // children, -1 for a leaf
  int right = -1;
  int parent = -1;
  int live = 0;  // indexed nodes still in it
};

// Twice the signed area of (a, b, c): > 0 when they turn counter-clockwise.
double Cross(const Node& a, const Node& b, const Node& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

double CrossDir(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

bool Same(const Node& a, const Node& b) { return a.x == b.x && a.y == b.y; }

int Sign(double v) { return (v > 0) - (v < 0); }

// q lies on segment p-r, given that the three are collinear.
bool OnSegment(const Node& p, const Node& q, const Node& r) {
  return q.x <= std::max(p.x, r.x) && q.x >= std::min(p.x, r.x) && q.y <= std::max(p.y, r.y) &&
         q.y >= std::min(p.y, r.y);
}

// Segments p1-q1 and p2-q2 meet (touching counts).
bool Intersects(const Node& p1, const Node& q1, const Node& p2, const Node& q2) {
  int o1 = Sign(Cross(p1, q1, p2));
  int o2 = Sign(Cross(p1, q1, q2));
  int o3 = Sign(Cross(p2, q2, p1));
  int o4 = Sign(Cross(p2, q2, q1));
  if (o1 != o2 && o3 != o4) return true;
  if (o1 == 0 && OnSegment(p1, p2, q1)) return true;
  if (o2 == 0 && OnSegment(p1, q2, q1)) return true;
  if (o3 == 0 && OnSegment(p2, p1, q2)) return true;
  if (o4 == 0 && OnSegment(p2, q1, q2)) return true;
  return false;
}

// Polygons of at least this many nodes use the point index.
constexpr size_t kIndexedSize = 64;
// Most items in one leaf of the point index.
constexpr int kLeafSize = 8;
// Edge tests the diagonal search may spend on one polygon.
constexpr long long kSplitBudget = 8'000'000;
// Ear tests and winding steps one polygon may spend, per node and in all:
// far more than any simple polygon needs, but a bound for the rest.
constexpr long long kWorkPerNode = 256;
constexpr long long kWorkBase = 1'000'000;

// How a node stands to cutting off an ear (see BlocksEar).
enum class Hit { kClear, kBlocks, kOpen };

class Triangulator {
 public:
  explicit Triangulator(std::vector<int>& out) : out_(out) {}

  void Run(const std::vector<geoPoint>& outline, const std::vector<std::vector<geoPoint>>& holes);

 private:
  struct Task {
    int start;
    int pass;
  };

  int AddNode(double x, double y, int index, int last);
  int BuildRing(const std::vector<geoPoint>& pts, int base, bool counterClockwise, bool* reversed);
  void Project(const geoPoint& p, double* u, double* v) const;

  void EliminateHole(int hole);
  void BuildStrips(size_t holes);
  int StripOf(double y) const;
  void AddEdge(int p);
  template <class Fn>
  void ForOuterEdges(double yLo, double yHi, Fn fn);
  int CopyNode(int i);
  void RemoveNode(int i);

  bool LocallyInside(int a, double px, double py) const;
  Hit BlocksEar(int p, const Node& a, const Node& b, const Node& c) const;
  bool WindsAround(int start, const Node& a, const Node& b, const Node& c);
  bool IsEar(int ear);
  bool IsEarIndexed(int ear);
  void IndexRing(int start, bool all);
  int BuildIndex(int lo, int hi, int parent);
  void Unindex(int i);
  void UnindexIfConvex(int i);

  void ClipRing(int ear, int pass);
  int FilterPoints(int start);
  int CureLocalIntersections(int start);
  void SplitRing(int start);
  bool IsValidDiagonal(int a, int b);
  bool IntersectsRing(int a, int b);
  bool MiddleInside(int a, int b);
  void Emit(int a, int b, int c);

  std::vector<int>& out_;
  std::vector<Node> n_;
  std::vector<Task> tasks_;
  std::vector<int> queue_;
  bool flip_ = false;  // the outline ran clockwise: emit triangles reversed
  bool indexed_ = false;
  int axis_ = 2;                     // the coordinate dropped by the projection
  double x0_ = 0, y0_ = 0, z0_ = 0;  // the origin of the working coordinates
  double scaleIn_ = 1;               // and their scale
  // Horizontal strips of the edges while holes are joined.
  std::vector<std::vector<int>> strips_;
  double stripY0_ = 0, stripScale_ = 0;
  long long stripEntries_ = 0, stripLimit_ = 0;
  std::vector<unsigned> visited_;
  unsigned visit_ = 0;
  std::vector<IndexBox> boxes_;
  std::vector<int> items_;
  long long splitBudget_ = kSplitBudget;
  long long work_ = 0;
};

void Triangulator::Project(const geoPoint& p, double* u, double* v) const {
  double dx = (p.x - x0_) * scaleIn_, dy = (p.y - y0_) * scaleIn_, dz = (p.z - z0_) * scaleIn_;
  // The two kept coordinates in cyclic order, so the projection keeps the
  // turning sense seen from the positive side of the dropped axis.
  switch (axis_) {
    case 0:
      *u = dy;
      *v = dz;
      break;
    case 1:
      *u = dz;
      *v = dx;
      break;
    default:
      *u = dx;
      *v = dy;
      break;
  }
}

int Triangulator::AddNode(double x, double y, int index, int last) {
  Node node;
  node.x = x;
  node.y = y;
  node.index = index;
  int i = static_cast<int>(n_.size());
  n_.push_back(node);
  if (last < 0) {
    n_[i].prev = n_[i].next = i;
  } else {
    int after = n_[last].next;
    n_[i].prev = last;
    n_[i].next = after;
    n_[after].prev = i;
    n_[last].next = i;
  }
  return i;
}

// Links the points of one ring (input indices base..) in the wanted turning
// sense, leaving out points equal to the one before. Returns a node of the
// ring, or -1 when fewer than three distinct points or no area remain.
int Triangulator::BuildRing(const std::vector<geoPoint>& pts, int base, bool counterClockwise,
                            bool* reversed) {
  size_t count = pts.size();
  if (count < 3) return -1;
  // Signed area by the shoelace formula on the projected points.
  double area = 0;
  double pu = 0, pv = 0;
  Project(pts[count - 1], &pu, &pv);
  for (size_t i = 0; i < count; ++i) {
    double u = 0, v = 0;
    Project(pts[i], &u, &v);
    area += pu * v - pv * u;
    pu = u;
    pv = v;
  }
  if (!(area != 0) || !std::isfinite(area)) return -1;
  bool reverse = (area > 0) != counterClockwise;
  if (reversed != nullptr) *reversed = reverse;
  int last = -1;
  for (size_t k = 0; k < count; ++k) {
    size_t i = reverse ? count - 1 - k : k;
    double u = 0, v = 0;
    Project(pts[i], &u, &v);
    if (last >= 0 && n_[last].x == u && n_[last].y == v) continue;
    last = AddNode(u, v, base + static_cast<int>(i), last);
  }
  // The closing point may repeat the first.
  if (last >= 0 && n_[last].next != last && Same(n_[last], n_[n_[last].next])) {
    int first = n_[last].next;
    RemoveNode(last);
    last = first;
  }
  if (last < 0 || n_[last].next == last || n_[last].next == n_[last].prev) return -1;
  return last;
}

int Triangulator::CopyNode(int i) {
  Node node = n_[i];
  node.prev = node.next = node.leaf = -1;
  node.indexed = node.removed = false;
  n_.push_back(node);
  return static_cast<int>(n_.size()) - 1;
}

void Triangulator::RemoveNode(int i) {
  Node& node = n_[i];
  n_[node.prev].next = node.next;
  n_[node.next].prev = node.prev;
  node.removed = true;
  Unindex(i);
}

// The direction from node a towards (px, py) starts inside the polygon: it
// lies within the angle that the ring's interior makes at a.
bool Triangulator::LocallyInside(int a, double px, double py) const {
  const Node& p = n_[n_[a].prev];
  const Node& q = n_[a];
  const Node& r = n_[q.next];
  double dx = px - q.x, dy = py - q.y;
  double turn = Cross(p, q, r);
  double toNextCross = CrossDir(r.x - q.x, r.y - q.y, dx, dy);
  double toPrevCross = CrossDir(dx, dy, p.x - q.x, p.y - q.y);
  if (turn > 0) return toNextCross >= 0 && toPrevCross >= 0;
  if (turn < 0)
    return !(CrossDir(p.x - q.x, p.y - q.y, dx, dy) > 0 &&
             CrossDir(dx, dy, r.x - q.x, r.y - q.y) > 0);
  return toNextCross >= 0;
}

// Joins a hole ring to the outer ring by a bridge from the hole's rightmost
// node to a node of the outer ring visible from it.
void Triangulator::EliminateHole(int hole) {
  const double hx = n_[hole].x, hy = n_[hole].y;
  // Cast a ray to the right; the nearest crossing of an edge that runs
  // upwards (the outer ring is counter-clockwise, so its interior is on the
  // left of such an edge) is where the ray leaves the interior.
  // The same pass counts the winding of the ring around the hole's node.
  double bestX = std::numeric_limits<double>::infinity();
  int hit = -1;
  int winding = 0;
  ForOuterEdges(hy, hy, [&](int p) {
    const Node& a = n_[p];
    const Node& b = n_[a.next];
    if ((a.y <= hy) != (b.y <= hy)) {
      double left = (b.x - a.x) * (hy - a.y) - (hx - a.x) * (b.y - a.y);
      if (a.y <= hy && left > 0) ++winding;
      if (b.y <= hy && left < 0) --winding;
    }
    if (a.y <= hy && hy <= b.y && a.y < b.y) {
      double x;
      if (hy == a.y) {
        x = a.x;
      } else if (hy == b.y) {
        x = b.x;
      } else {
        x = a.x + (hy - a.y) * (b.x - a.x) / (b.y - a.y);
      }
      if (x >= hx && x < bestX) {
        bestX = x;
        hit = p;
      }
    }
  });
  // A hole outside the outline (and not touching it) is left out.
  if (hit < 0 || (bestX > hx && winding <= 0)) return;
  // Once joined, the hole's nodes (and the copies made of them) belong to
  // the outer ring.
  auto joined = [this, hole] {
    int q = hole;
    do {
      n_[q].outer = true;
      q = n_[q].next;
    } while (q != hole);
  };

  const int hitNext = n_[hit].next;
  int cand;
  if (hy == n_[hit].y && bestX == n_[hit].x) {
    cand = hit;
  } else if (hy == n_[hitNext].y && bestX == n_[hitNext].x) {
    cand = hitNext;
  } else if (bestX == hx) {
    // The hole touches the inside of the edge: take the hole into the edge
    // there, hit -> hole ... -> copy of the hole's node -> hitNext.
    joined();
    int copy = CopyNode(hole);
    int holePrev = n_[hole].prev;
    n_[hole].pinned = n_[copy].pinned = true;
    n_[hit].next = hole;
    n_[hole].prev = hit;
    n_[holePrev].next = copy;
    n_[copy].prev = holePrev;
    n_[copy].next = hitNext;
    n_[hitNext].prev = copy;
    AddEdge(hit);
    AddEdge(copy);
    return;
  } else {
    cand = n_[hit].x > n_[hitNext].x ? hit : hitNext;
  }

  // A node of the ring inside the triangle (hole node, crossing, cand) may
  // hide cand. Of the nodes in the closed triangle, the one seen at the
  // smallest angle from the ray (then the nearest) is visible. Of equal
  // nodes (bridge ends of holes joined before) take one whose interior
  // angle contains the bridge.
  const double ix = bestX, iy = hy;
  const double cx = n_[cand].x, cy = n_[cand].y;
  const double minX = hx, maxX = std::max(ix, cx);
  const double minY = std::min(hy, cy), maxY = std::max(hy, cy);
  int best = -1;
  double bestTan = 0, bestDist = 0;
  bool bestInside = false;
  ForOuterEdges(minY, maxY, [&](int p) {
    const Node& q = n_[p];
    if (q.x >= minX && q.x <= maxX && q.y >= minY && q.y <= maxY) {
      double d1 = CrossDir(ix - hx, iy - hy, q.x - hx, q.y - hy);
      double d2 = CrossDir(cx - ix, cy - iy, q.x - ix, q.y - iy);
      double d3 = CrossDir(hx - cx, hy - cy, q.x - cx, q.y - cy);
      bool inside = (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
      if (inside) {
        double dx = q.x - hx, dy = std::fabs(q.y - hy);
        // A node on the hole's own point is the best of all.
        double tanv = dx > 0 ? dy / dx : (dy == 0 ? -1 : std::numeric_limits<double>::infinity());
        double dist = dx * dx + dy * dy;
        bool locally = LocallyInside(p, hx, hy);
        bool better = best < 0 || tanv < bestTan || (tanv == bestTan && dist < bestDist) ||
                      (tanv == bestTan && dist == bestDist && locally && !bestInside);
        if (better) {
          best = p;
          bestTan = tanv;
          bestDist = dist;
          bestInside = locally;
        }
      }
    }
  });
  if (best < 0) best = cand;

  joined();
  if (Same(n_[best], n_[hole])) {
    // The hole touches the ring in a point: join them there without a
    // bridge, best -> hole's next ... -> hole -> best's next.
    int bestNext = n_[best].next;
    int holeNext = n_[hole].next;
    n_[best].pinned = n_[hole].pinned = true;
    n_[best].next = holeNext;
    n_[holeNext].prev = best;
    n_[hole].next = bestNext;
    n_[bestNext].prev = hole;
    AddEdge(best);
    AddEdge(hole);
    return;
  }
  // best -> hole -> ... -> hole's prev -> hole copy -> best copy -> best's next.
  int holeCopy = CopyNode(hole);
  int bestCopy = CopyNode(best);
  n_[hole].pinned = n_[best].pinned = n_[holeCopy].pinned = n_[bestCopy].pinned = true;
  int bestNext = n_[best].next;
  int holePrev = n_[hole].prev;
  n_[best].next = hole;
  n_[hole].prev = best;
  n_[holePrev].next = holeCopy;
  n_[holeCopy].prev = holePrev;
  n_[holeCopy].next = bestCopy;
  n_[bestCopy].prev = holeCopy;
  n_[bestCopy].next = bestNext;
  n_[bestNext].prev = bestCopy;
  AddEdge(best);
  AddEdge(holeCopy);
  AddEdge(bestCopy);
}

int Triangulator::StripOf(double y) const {
  double s = (y - stripY0_) * stripScale_;
  if (!(s > 0)) return 0;
  int last = static_cast<int>(strips_.size()) - 1;
  return s < last ? static_cast<int>(s) : last;
}

// Files the edge that starts at node p under every strip its height spans.
// Entries are never taken out: a changed edge is filed again, and visits
// check the edge as it is now. When the entries grow far beyond the number
// of nodes (many long edges), the strips are dropped for plain scans.
void Triangulator::AddEdge(int p) {
  if (strips_.empty()) return;
  const Node& a = n_[p];
  const Node& b = n_[a.next];
  int s0 = StripOf(std::min(a.y, b.y)), s1 = StripOf(std::max(a.y, b.y));
  stripEntries_ += s1 - s0 + 1;
  if (stripEntries_ > stripLimit_) {
    strips_.clear();
    return;
  }
  for (int s = s0; s <= s1; ++s) strips_[static_cast<size_t>(s)].push_back(p);
}

void Triangulator::BuildStrips(size_t holes) {
  strips_.clear();
  // Plain scans are as fast for a few holes.
  if (holes < 8) return;
  double y0 = std::numeric_limits<double>::infinity(), y1 = -y0;
  for (const Node& node : n_) {
    y0 = std::min(y0, node.y);
    y1 = std::max(y1, node.y);
  }
  const size_t count = std::min<size_t>(4096, static_cast<size_t>(std::sqrt(n_.size())) + 1);
  if (!(y1 > y0) || count < 2) return;
  strips_.resize(count);
  stripY0_ = y0;
  stripScale_ = static_cast<double>(count) / (y1 - y0);
  stripEntries_ = 0;
  stripLimit_ = 16 * static_cast<long long>(n_.size()) + 100000;
  visited_.assign(n_.size(), 0);
  visit_ = 0;
  // Every edge of the outer ring and of the holes: a hole's edges count
  // once it is joined.
  for (int p = 0; p < static_cast<int>(n_.size()) && !strips_.empty(); ++p) {
    if (!n_[p].removed) AddEdge(p);
  }
}

// Calls fn(p) once for each node p of the outer ring whose edge p -> next
// may reach heights yLo .. yHi (at least all that do); with the strips only
// those filed under the strips of that range, else all of them.
template <class Fn>
void Triangulator::ForOuterEdges(double yLo, double yHi, Fn fn) {
  if (strips_.empty()) {
    const int count = static_cast<int>(n_.size());
    for (int p = 0; p < count; ++p) {
      if (n_[p].outer && !n_[p].removed) fn(p);
    }
    return;
  }
  if (visited_.size() < n_.size()) visited_.resize(n_.size(), 0);
  if (++visit_ == 0) {
    std::fill(visited_.begin(), visited_.end(), 0);
    visit_ = 1;
  }
  for (int s = StripOf(yLo), s1 = StripOf(yHi); s <= s1; ++s) {
    for (int p : strips_[static_cast<size_t>(s)]) {
      if (!n_[p].outer || n_[p].removed || visited_[static_cast<size_t>(p)] == visit_) continue;
      visited_[static_cast<size_t>(p)] = visit_;
      fn(p);
    }
  }
}

// Puts the nodes of one ring that can stop an ear into the point index: all
// of them, or (for a simple ring) only the reflex and straight ones and the
// pinned ones. A convex corner can only stop an ear that some reflex or
// straight corner stops as well, and a convex corner never turns reflex by
// cutting ears, so convex corners are left out and corners that become
// convex are taken out.
void Triangulator::IndexRing(int start, bool all) {
  for (int i : items_) {
    n_[i].indexed = false;
    n_[i].leaf = -1;
  }
  items_.clear();
  boxes_.clear();
  int p = start;
  do {
    const Node& node = n_[p];
    if (all || node.pinned || Cross(n_[node.prev], node, n_[node.next]) <= 0) items_.push_back(p);
    p = node.next;
    work_ -= 4;  // building costs about log(n) per item
  } while (p != start);
  if (!items_.empty()) BuildIndex(0, static_cast<int>(items_.size()), -1);
}

int Triangulator::BuildIndex(int lo, int hi, int parent) {
  int t = static_cast<int>(boxes_.size());
  IndexBox box;
  box.lo = lo;
  box.hi = hi;
  box.parent = parent;
  box.live = hi - lo;
  for (int k = lo; k < hi; ++k) {
    const Node& node = n_[items_[static_cast<size_t>(k)]];
    box.minX = std::min(box.minX, node.x);
    box.minY = std::min(box.minY, node.y);
    box.maxX = std::max(box.maxX, node.x);
    box.maxY = std::max(box.maxY, node.y);
  }
  boxes_.push_back(box);
  if (hi - lo <= kLeafSize) {
    for (int k = lo; k < hi; ++k) {
      Node& node = n_[items_[static_cast<size_t>(k)]];
      node.leaf = t;
      node.indexed = true;
    }
    return t;
  }
  const bool byX = box.maxX - box.minX >= box.maxY - box.minY;
  const int mid = lo + (hi - lo) / 2;
  std::nth_element(
      items_.begin() + lo, items_.begin() + mid, items_.begin() + hi,
      [this, byX](int a, int b) { return byX ? n_[a].x < n_[b].x : n_[a].y < n_[b].y; });
  int left = BuildIndex(lo, mid, t);
  int right = BuildIndex(mid, hi, t);
  boxes_[static_cast<size_t>(t)].left = left;
  boxes_[static_cast<size_t>(t)].right = right;
  return t;
}

void Triangulator::Unindex(int i) {
  Node& node = n_[i];
  if (!node.indexed) return;
  node.indexed = false;
  for (int t = node.leaf; t >= 0; t = boxes_[static_cast<size_t>(t)].parent) {
    --boxes_[static_cast<size_t>(t)].live;
  }
}

void Triangulator::UnindexIfConvex(int i) {
  const Node& node = n_[i];
  if (node.indexed && !node.pinned && Cross(n_[node.prev], node, n_[node.next]) > 0) Unindex(i);
}

// A triangle (counter-clockwise) prepared for box tests.
struct TriangleQuery {
  double minX, minY, maxX, maxY;
  double px[3], py[3], ex[3], ey[3];  // edge k runs from p[k] along e[k]

  TriangleQuery(const Node& a, const Node& b, const Node& c) {
    minX = std::min({a.x, b.x, c.x});
    maxX = std::max({a.x, b.x, c.x});
    minY = std::min({a.y, b.y, c.y});
    maxY = std::max({a.y, b.y, c.y});
    const Node* v[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k) {
      px[k] = v[k]->x;
      py[k] = v[k]->y;
      ex[k] = v[(k + 1) % 3]->x - v[k]->x;
      ey[k] = v[(k + 1) % 3]->y - v[k]->y;
    }
  }

  // The box may meet the closed triangle: no axis and no edge separates
  // them. Working coordinates are at most about 1, so a small absolute
  // margin keeps points on the border.
  bool Overlaps(const IndexBox& box) const {
    constexpr double kMargin = 1e-12;
    if (box.maxX < minX || box.minX > maxX || box.maxY < minY || box.minY > maxY) return false;
    for (int k = 0; k < 3; ++k) {
      // The corner of the box farthest to the inside of the edge.
      double cx = ey[k] > 0 ? box.minX : box.maxX;
      double cy = ex[k] > 0 ? box.maxY : box.minY;
      if (ex[k] * (cy - py[k]) - ey[k] * (cx - px[k]) < -kMargin) return false;
    }
    return true;
  }
};

// How node p stands to cutting off (a, b, c) (counter-clockwise, not
// degenerate): it blocks the cut when it lies inside the triangle or on its
// new edge c-a, or on its other edges or corners with an edge of the ring
// going from it into the triangle. It leaves the question open when it lies
// on the border with an edge of the ring running along the border: then the
// ring goes along that border both ways (a bridge, or a spike of zero width)
// and only the winding of the triangle's inside tells.

Hit Triangulator::BlocksEar(int p, const Node& a, const Node& b, const Node& c) const {
  const Node& q = n_[p];
  double d1 = Cross(a, b, q), d2 = Cross(b, c, q), d3 = Cross(c, a, q);
  if (d1 < 0 || d2 < 0 || d3 < 0) return Hit::kClear;
  if (d1 > 0 && d2 > 0 && d3 > 0) return Hit::kBlocks;
  // On the new edge c-a (not at its ends): cutting would leave the point in
  // the middle of an edge, so the triangles would no longer meet edge to edge.
  if (d1 > 0 && d2 > 0) return Hit::kBlocks;
  bool along = false;
  for (int r : {q.prev, q.next}) {
    double dx = n_[r].x - q.x, dy = n_[r].y - q.y;
    if (dx == 0 && dy == 0) continue;
    bool enters = true;
    auto side = [&](const Node& from, const Node& to) {
      double s = CrossDir(to.x - from.x, to.y - from.y, dx, dy);
      if (s == 0) along = true;
      enters = enters && s > 0;
    };
    if (d1 == 0) side(a, b);
    if (d2 == 0) side(b, c);
    if (d3 == 0) side(c, a);
    if (enters) return Hit::kBlocks;
  }
  // The ends of a bridge this triangulation made have its inside on both
  // sides: no need to ask the winding.
  return along && !q.pinned ? Hit::kOpen : Hit::kClear;
}

// The ring winds around the inside of (a, b, c) counter-clockwise: the
// winding number of its centroid is positive.
bool Triangulator::WindsAround(int start, const Node& a, const Node& b, const Node& c) {
  const double px = (a.x + b.x + c.x) / 3, py = (a.y + b.y + c.y) / 3;
  int winding = 0;
  int p = start;
  do {
    const Node& s = n_[p];
    const Node& t = n_[s.next];
    double left = (t.x - s.x) * (py - s.y) - (px - s.x) * (t.y - s.y);
    if (s.y <= py) {
      if (t.y > py && left > 0) ++winding;
    } else if (t.y <= py && left < 0) {
      --winding;
    }
    p = s.next;
    --work_;
  } while (p != start);
  return winding > 0 && work_ > 0;
}

bool Triangulator::IsEar(int ear) {
  if (--work_ <= 0) return false;
  const Node& b = n_[ear];
  const Node& a = n_[b.prev];
  const Node& c = n_[b.next];
  if (Cross(a, b, c) <= 0) return false;
  bool open = false;
  for (int p = c.next; p != b.prev; p = n_[p].next) {
    Hit hit = BlocksEar(p, a, b, c);
    if (hit == Hit::kBlocks) return false;
    open = open || hit == Hit::kOpen;
  }
  return !open || WindsAround(ear, a, b, c);
}

bool Triangulator::IsEarIndexed(int ear) {
  if (--work_ <= 0) return false;
  const Node& b = n_[ear];
  const Node& a = n_[b.prev];
  const Node& c = n_[b.next];
  if (Cross(a, b, c) <= 0) return false;
  if (boxes_.empty()) return true;
  const TriangleQuery query(a, b, c);
  bool open = false;
  int stack[128];
  int depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const IndexBox& box = boxes_[static_cast<size_t>(stack[--depth])];
    if (box.live == 0 || !query.Overlaps(box)) continue;
    if (box.left >= 0 && depth + 2 <= 128) {
      stack[depth++] = box.right;
      stack[depth++] = box.left;
      continue;
    }
    if (box.left >= 0) return false;  // deeper than any balanced tree gets: be safe
    for (int k = box.lo; k < box.hi; ++k) {
      int p = items_[static_cast<size_t>(k)];
      if (!n_[p].indexed || p == ear || p == b.prev || p == b.next) continue;
      Hit hit = BlocksEar(p, a, b, c);
      if (hit == Hit::kBlocks) return false;
      open = open || hit == Hit::kOpen;
    }
  }
  return !open || WindsAround(ear, a, b, c);
}

void Triangulator::Emit(int a, int b, int c) {
  if (flip_) std::swap(a, c);
  out_.push_back(n_[a].index);
  out_.push_back(n_[b].index);
  out_.push_back(n_[c].index);
}

// Cuts ears off one ring until fewer than three nodes are left. Candidates
// wait in a queue, first in ring order; cutting an ear changes only its two
// neighbours, so only they are queued again. When a full round of the queue
// cuts nothing, the ring goes on to the repairs of the next pass.
void Triangulator::ClipRing(int ear, int pass) {
  if (ear < 0) return;
  if (indexed_) IndexRing(ear, pass > 0);
  size_t head = 0;
  auto refill = [&](int from) {
    queue_.clear();
    head = 0;
    int p = from;
    do {
      queue_.push_back(p);
      p = n_[p].next;
      --work_;
    } while (p != from);
  };
  refill(ear);
  bool cut = false;  // since the last refill
  int live = ear;    // a node still in the ring
  while (n_[live].prev != n_[live].next) {
    if (work_ <= 0) return;  // out of budget: the rest of the ring is left out
    if (head == queue_.size()) {
      if (!cut) break;
      cut = false;
      refill(live);
      continue;
    }
    int b = queue_[head++];
    if (n_[b].removed) continue;
    int prev = n_[b].prev, next = n_[b].next;
    if (indexed_ ? IsEarIndexed(b) : IsEar(b)) {
      Emit(prev, b, next);
      RemoveNode(b);
      if (pass == 0) {
        UnindexIfConvex(prev);
        UnindexIfConvex(next);
      }
      cut = true;
      live = next;
      queue_.push_back(prev);
      // Trying the next node straight away would make a fan of thin
      // triangles around it; it waits at the back instead.
      if (head < queue_.size() && queue_[head] == next) ++head;
      queue_.push_back(next);
    }
  }
  if (n_[live].prev == n_[live].next) return;
  if (pass == 0) {
    tasks_.push_back({FilterPoints(live), 1});
  } else if (pass == 1) {
    tasks_.push_back({CureLocalIntersections(FilterPoints(live)), 2});
  } else {
    SplitRing(live);
  }
}

// Removes nodes equal to their successor and nodes on a straight line with
// both neighbours (including spikes that go out and back).
int Triangulator::FilterPoints(int start) {
  int p = start, end = start;
  for (;;) {
    --work_;
    const Node& node = n_[p];
    if (node.next == p || node.prev == node.next) return p;
    if (Same(node, n_[node.next]) || Cross(n_[node.prev], node, n_[node.next]) == 0) {
      int back = node.prev;
      RemoveNode(p);
      p = end = back;
    } else {
      p = node.next;
      if (p == end) return end;
    }
  }
}

// Where the ring crosses itself over two consecutive edges (a-p crosses
// p.next-b), the small twisted triangle is cut off and both middle nodes go.
int Triangulator::CureLocalIntersections(int start) {
  int p = start;
  do {
    int a = n_[p].prev;
    int pn = n_[p].next;
    int b = n_[pn].next;
    if (n_[b].next == a) break;  // fewer than five nodes: nothing to cure
    if (!Same(n_[a], n_[b]) && Intersects(n_[a], n_[p], n_[pn], n_[b]) &&
        LocallyInside(a, n_[b].x, n_[b].y) && LocallyInside(b, n_[a].x, n_[a].y)) {
      Emit(a, p, b);
      RemoveNode(p);
      RemoveNode(pn);
      p = start = b;
    }
    p = n_[p].next;
    --work_;
  } while (p != start);
  return FilterPoints(p);
}

bool Triangulator::IntersectsRing(int a, int b) {
  int p = a;
  do {
    int q = n_[p].next;
    --splitBudget_;
    if (!Same(n_[p], n_[a]) && !Same(n_[p], n_[b]) && !Same(n_[q], n_[a]) && !Same(n_[q], n_[b]) &&
        Intersects(n_[p], n_[q], n_[a], n_[b])) {
      return true;
    }
    p = q;
  } while (p != a);
  return false;
}

// The middle of a-b lies inside the ring (crossing count of a ray).
bool Triangulator::MiddleInside(int a, int b) {
  double px = (n_[a].x + n_[b].x) / 2, py = (n_[a].y + n_[b].y) / 2;
  bool inside = false;
  int p = a;
  do {
    const Node& s = n_[p];
    const Node& t = n_[s.next];
    if ((s.y > py) != (t.y > py) && t.y != s.y &&
        px < (t.x - s.x) * (py - s.y) / (t.y - s.y) + s.x) {
      inside = !inside;
    }
    p = s.next;
    --splitBudget_;
  } while (p != a);
  return inside;
}

bool Triangulator::IsValidDiagonal(int a, int b) {
  const Node& na = n_[a];
  const Node& nb = n_[b];
  if (Same(na, nb) || na.next == b || na.prev == b) return false;
  if (!LocallyInside(a, nb.x, nb.y) || !LocallyInside(b, na.x, na.y)) return false;
  return !IntersectsRing(a, b) && MiddleInside(a, b);
}

// Splits a ring that has no ear along a diagonal inside it; both halves
// start again from the first pass.
void Triangulator::SplitRing(int start) {
  if (work_ <= 0) return;
  int a = start;
  do {
    for (int b = n_[n_[a].next].next; b != n_[a].prev; b = n_[b].next) {
      if (--splitBudget_ <= 0) return;
      if (n_[a].index != n_[b].index && IsValidDiagonal(a, b)) {
        // a -> b ... and a copy -> a's next ... -> b copy -> a copy.
        int a2 = CopyNode(a);
        int b2 = CopyNode(b);
        int an = n_[a].next, bp = n_[b].prev;
        n_[a].next = b;
        n_[b].prev = a;
        n_[a2].next = an;
        n_[an].prev = a2;
        n_[b2].next = a2;
        n_[a2].prev = b2;
        n_[bp].next = b2;
        n_[b2].prev = bp;
        tasks_.push_back({a, 0});
        tasks_.push_back({b2, 0});
        return;
      }
    }
    a = n_[a].next;
  } while (a != start);
  // No diagonal: the rest of this ring gives no triangles.
}

void Triangulator::Run(const std::vector<geoPoint>& outline,
                       const std::vector<std::vector<geoPoint>>& holes) {
  if (outline.size() < 3) return;
  auto finite = [](const geoPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  };
  for (const geoPoint& p : outline) {
    if (!finite(p)) return;
  }
  for (const std::vector<geoPoint>& hole : holes) {
    for (const geoPoint& p : hole) {
      if (!finite(p)) return;
    }
  }

  // Work relative to the first point and scaled to a size near 1, so that
  // products of coordinates neither overflow nor underflow.
  x0_ = outline[0].x;
  y0_ = outline[0].y;
  z0_ = outline[0].z;
  double extent = 0;
  auto grow = [&](const geoPoint& p) {
    extent = std::max({extent, std::fabs(p.x - x0_), std::fabs(p.y - y0_), std::fabs(p.z - z0_)});
  };
  for (const geoPoint& p : outline) grow(p);
  for (const std::vector<geoPoint>& hole : holes) {
    for (const geoPoint& p : hole) grow(p);
  }
  if (!(extent > 0) || !std::isfinite(extent)) return;
  // A power of two keeps the scaled coordinates exact (collinear points stay
  // collinear).
  int exponent = 0;
  std::frexp(extent, &exponent);
  scaleIn_ = std::ldexp(1.0, std::min(-exponent, 1000));

  // Newell's normal of the outline.
  double nx = 0, ny = 0, nz = 0;
  for (size_t i = 0; i < outline.size(); ++i) {
    const geoPoint& p = outline[i];
    const geoPoint& q = outline[(i + 1) % outline.size()];
    double px = (p.x - x0_) * scaleIn_, py = (p.y - y0_) * scaleIn_, pz = (p.z - z0_) * scaleIn_;
    double qx = (q.x - x0_) * scaleIn_, qy = (q.y - y0_) * scaleIn_, qz = (q.z - z0_) * scaleIn_;
    nx += (py - qy) * (pz + qz);
    ny += (pz - qz) * (px + qx);
    nz += (px - qx) * (py + qy);
  }
  double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
  if (!std::isfinite(ax + ay + az) || ax + ay + az == 0) return;
  axis_ = (ax > ay && ax > az) ? 0 : (ay > az ? 1 : 2);

  size_t total = outline.size();
  for (const std::vector<geoPoint>& hole : holes) total += hole.size();
  // Node numbers are ints, with room for the copies bridges and splits make.
  if (total > static_cast<size_t>(std::numeric_limits<int>::max() / 4)) return;
  n_.reserve(total + 2 * holes.size() + 16);

  bool reversed = false;
  int outer = BuildRing(outline, 0, true, &reversed);
  if (outer < 0) return;
  flip_ = reversed;

  struct HoleStart {
    double x;
    int node;
  };
  std::vector<HoleStart> starts;
  int base = static_cast<int>(outline.size());
  for (const std::vector<geoPoint>& hole : holes) {
    int h = BuildRing(hole, base, false, nullptr);
    base += static_cast<int>(hole.size());
    if (h < 0) continue;
    // The rightmost node (the lowest of equals).
    int right = h;
    for (int p = n_[h].next; p != h; p = n_[p].next) {
      if (n_[p].x > n_[right].x || (n_[p].x == n_[right].x && n_[p].y < n_[right].y)) right = p;
    }
    starts.push_back({n_[right].x, right});
  }
  // Rightmost holes first: a hole's bridge may then end on a hole joined
  // before, never cross one still to come.
  std::stable_sort(starts.begin(), starts.end(),
                   [](const HoleStart& a, const HoleStart& b) { return a.x > b.x; });
  for (int p = outer;;) {
    n_[p].outer = true;
    p = n_[p].next;
    if (p == outer) break;
  }
  BuildStrips(starts.size());
  for (const HoleStart& s : starts) EliminateHole(s.node);
  strips_.clear();
  strips_.shrink_to_fit();

  indexed_ = n_.size() >= kIndexedSize;
  work_ = kWorkBase + kWorkPerNode * static_cast<long long>(n_.size());

  out_.reserve(out_.size() + 3 * total);
  tasks_.push_back({outer, 0});
  while (!tasks_.empty()) {
    Task t = tasks_.back();
    tasks_.pop_back();
    ClipRing(t.start, t.pass);
  }
}

}  // namespace

void TriangulateIndices(const std::vector<geoPoint>& outline,
                        const std::vector<std::vector<geoPoint>>& holes,
                        std::vector<int>& triangles) {
  size_t before = triangles.size();
  try {
    Triangulator t(triangles);
    t.Run(outline, holes);
  } catch (const std::bad_alloc&) {
    // Out of memory: the triangles of this polygon are dropped as a whole.
    triangles.resize(before);
  }
}

}  // namespace ZimGEO
