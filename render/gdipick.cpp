// Picking on the GDI renderer's pick buffer: the id image of the last pick
// pass, read bottom row first. A pixel holds id + 1 in its low 24 bits, 0
// where no entity was drawn.
//
// The scans that collect several ids take an id only when it shows up twice
// in a row among the non-empty pixels they visit, so that an entity must
// cover at least two pixels to be reported.
#include <algorithm>
#include <set>

#include "render/gdirender.h"
#include "render/pickcolor.h"

namespace vorerar {

namespace {

constexpr DWORD kEmpty = 0;

// The two-in-a-row rule: an id is taken when it equals the id seen last.
struct RepeatFilter {
  DWORD last = kEmpty;
  bool Take(DWORD v) {
    if (v == kEmpty) return false;
    if (v == last) return true;
    last = v;
    return false;
  }
};

}  // namespace

int zimShowGDIRender::PickWidth() const { return std::min(width, pickWidth); }
int zimShowGDIRender::PickHeight() const { return std::min(height, pickHeight); }

DWORD zimShowGDIRender::PickValue(int x, int y) const {
  std::size_t row = static_cast<std::size_t>(pickHeight - 1 - y);
  return pickBuffer[row * static_cast<std::size_t>(pickWidth) + static_cast<std::size_t>(x)] &
         0xFFFFFFu;
}

LONG zimShowGDIRender::StorePickResults(const std::vector<LONG>& found, LONG*& ids) {
  try {
    pickResults.assign(found.begin(), found.end());
  } catch (const std::bad_alloc&) {
    pickResults.clear();
  }
  if (!pickResults.empty()) ids = pickResults.data();
  return static_cast<LONG>(pickResults.size());
}

LONG zimShowGDIRender::Pick(int x, int y) {
  const int w = PickWidth(), h = PickHeight();
  if (x < 0 || y < 0 || x >= w || y >= h) return -1;
  DWORD v = PickValue(x, y);
  // Rings of growing radius around the point, each side from k = -r on in
  // the order top, bottom, left, right, clamped into the surface.
  auto at = [&](long long px, long long py) {
    return PickValue(static_cast<int>(std::clamp<long long>(px, 0, w - 1)),
                     static_cast<int>(std::clamp<long long>(py, 0, h - 1)));
  };
  for (int r = 1; r <= 6 && v == kEmpty; ++r) {
    for (int k = -r; k <= r && v == kEmpty; ++k) {
      const long long ring[4][2] = {{x + k, y - r}, {x + k, y + r}, {x - r, y + k}, {x + r, y + k}};
      for (const auto& p : ring) {
        v = at(p[0], p[1]);
        if (v != kEmpty) break;
      }
    }
  }
  if (v == kEmpty) return -1;
  return PickIdOf(v) - pickBase;
}

LONG zimShowGDIRender::Picks(LONG*& ids, int x, int y) {
  pickResults.clear();
  const int w = PickWidth(), h = PickHeight();
  if (w <= 0 || h <= 0) return 0;  // no pick image
  if (x < 0 || y < 0 || x >= w || y >= h) return -1;
  std::set<LONG> found;
  RepeatFilter filter;
  for (int py = std::max(0, y - 6); py <= std::min(h - 1, y + 5); ++py) {
    for (int px = std::max(0, x - 6); px <= std::min(w - 1, x + 5); ++px) {
      DWORD v = PickValue(px, py);
      if (filter.Take(v)) found.insert(PickIdOf(v) - pickBase);
    }
  }
  return StorePickResults(std::vector<LONG>(found.begin(), found.end()), ids);
}

LONG zimShowGDIRender::RectPick(LONG*& ids, int x, int y, int rectWidth, int rectHeight) {
  pickResults.clear();
  const long long w = PickWidth(), h = PickHeight();
  if (w <= 0 || h <= 0) return 0;
  auto inside = [&](long long px, long long py) { return px >= 0 && py >= 0 && px < w && py < h; };
  auto value = [&](long long px, long long py) {
    return PickValue(static_cast<int>(px), static_cast<int>(py));
  };
  auto id = [&](DWORD v) { return PickIdOf(v) - pickBase; };
  // Rows y .. y + height - 1, clipped to the surface.
  const long long top = std::max<long long>(y, 0);
  const long long bottom = std::min<long long>(static_cast<long long>(y) + rectHeight - 1, h - 1);
  std::set<LONG> found;

  if (rectWidth >= 0) {
    // Window selection: entities inside that touch none of the edge lines.
    // One pixel on an edge line leaves an entity out: a thin line crossing
    // the edge covers no more.
    const long long right = static_cast<long long>(x) + rectWidth;
    std::set<LONG> edge;
    auto edgePixel = [&](long long px, long long py) {
      if (!inside(px, py)) return;
      DWORD v = value(px, py);
      if (v != kEmpty) edge.insert(id(v));
    };
    for (long long column : {static_cast<long long>(x), right}) {
      if (column < 0 || column >= w) continue;
      for (long long py = top; py <= bottom; ++py) edgePixel(column, py);
    }
    const long long left = std::max<long long>(x, 0);
    const long long last = std::min<long long>(right - 1, w - 1);
    for (long long row : {static_cast<long long>(y), static_cast<long long>(y) + rectHeight}) {
      if (row < 0 || row >= h) continue;
      for (long long px = left; px <= last; ++px) edgePixel(px, row);
    }
    RepeatFilter filter;
    for (long long py = top; py <= bottom; ++py) {
      for (long long px = left; px <= last; ++px) {
        DWORD v = value(px, py);
        if (filter.Take(v) && edge.count(id(v)) == 0) found.insert(id(v));
      }
    }
  } else {
    // Crossing selection, columns leftward from x, with the two-in-a-row
    // rule of Picks: a run of equal pixels along a row counts as well as the
    // same id met again on a later row, so lines are found in any direction.
    const long long first = std::min<long long>(x, w - 1);
    const long long last = std::max<long long>(static_cast<long long>(x) + rectWidth + 1, 0);
    RepeatFilter filter;
    for (long long py = top; py <= bottom; ++py) {
      for (long long px = first; px >= last; --px) {
        DWORD v = value(px, py);
        if (filter.Take(v)) found.insert(id(v));
      }
    }
  }
  return StorePickResults(std::vector<LONG>(found.begin(), found.end()), ids);
}

}  // namespace vorerar
