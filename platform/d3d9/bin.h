// Binning (internal): set-up primitives sorted into the screen's tiles.
//
// A share of a scene (a setup task) keeps its set-up primitives and clears
// in submission order and, for every tile, the list of those that touch
// it, also in submission order. Tiles are drawn from the shares in scene
// order, each by one thread, so every pixel is written in submission order
// whatever the number of threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/rast.h"
#include "platform/d3d9/setup.h"

namespace platform::d3d9 {

// The target in square tiles.
struct TileGrid {
  static constexpr int kSize = 64;
  int width = 0, height = 0;
  int cols = 0, rows = 0;

  TileGrid() = default;
  TileGrid(int w, int h)
      : width(w), height(h), cols((w + kSize - 1) / kSize), rows((h + kSize - 1) / kSize) {}
  int Count() const { return cols * rows; }
  TileRect Rect(int tile) const {
    const int x = tile % cols * kSize, y = tile / cols * kSize;
    return {x, y, std::min(x + kSize, width), std::min(y + kSize, height)};
  }
};

// Each task fills its own bins while others fill theirs: a cache line of its
// own, so that their vectors' ends and counts, changed with every primitive,
// are not shared between processors.
class alignas(64) Bins {
 public:
  // Empties the bins for a grid, keeping their memory.
  void Reset(const TileGrid& grid);
  // Clips and sets up primitives [begin, end) of a draw and sends each to
  // every tile its pixel bounds touch.
  void SetUp(const SetupInput& in, std::size_t begin, std::size_t end);
  void Add(const ClearRec& c);
  // Sorts what was added into the tiles; call once, before drawing.
  void Sort();
  bool Empty() const { return spans_.empty(); }
  std::size_t Records() const { return spans_.size(); }
  // An estimate of the work of drawing the tiles: one for each tile a
  // record touches and one for every kPixelsPerWork pixels of the bounding
  // box of a triangle or clear.
  static constexpr std::size_t kPixelsPerWork = 64;
  std::size_t Work() const { return work_; }

  // Draws what touches one tile, in the order it was added.
  void DrawTile(int tile, const Target& t, const TileRect& r) const;

 private:
  enum Kind : std::uint32_t { kTri = 0, kLine = 1u << 30, kClear = 2u << 30, kFlatTri = 3u << 30 };
  static constexpr std::uint32_t kKindMask = 3u << 30;
  // A record and the tiles it covers.
  struct Span {
    std::uint32_t code;  // kind | index
    std::uint16_t tx0, ty0, tx1, ty1;
  };
  void AddSpan(std::uint32_t code, int x0, int y0, int x1, int y1);
  // Send the triangles set up from the sizes `full` and `flat` of their
  // records on to their tiles.
  void BinTris(std::size_t full, std::size_t flat);
  void BinLines(std::size_t first);
  void Prefetch(std::uint32_t code) const;

  TileGrid grid_;
  RecordVector<Tri> tris_;
  RecordVector<FlatTri> flats_;
  RecordVector<Line> lines_;
  std::vector<ClearRec> clears_;
  std::vector<Span> spans_;
  std::vector<std::uint32_t> tileStart_;  // per tile, into entries_; one more at the end
  std::vector<std::uint32_t> entries_;    // record codes, grouped by tile
  std::vector<std::uint32_t> scratch_;
  std::size_t work_ = 0;
};

}  // namespace platform::d3d9
