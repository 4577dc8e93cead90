// Binning of set-up primitives into tiles.
#include "platform/d3d9/bin.h"

#include <algorithm>

namespace platform::d3d9 {

// Collects set-up triangles, lines and clears as records, then replays them tile by tile. SetUp
// and Add store the records and, through AddSpan, note the block of tiles each one touches; Sort
// turns those blocks into one list of codes per tile, which DrawTile walks. A code holds the
// record's kind in its top two bits and its index in that kind's vector below them. Reset comes
// first, since Sort sizes its table from the grid set here.
void Bins::Reset(const TileGrid& grid) {
  grid_ = grid;
  tris_.clear();
  flats_.clear();
  lines_.clear();
  clears_.clear();
  spans_.clear();
  entries_.clear();
  tileStart_.clear();
  work_ = 0;
}

// Bounds are inclusive pixels and must lie inside the grid, because Sort indexes its table with
// them unchecked. For x 60 to 130 and y 0 to 63, the tiles are columns 0 to 2 of row 0; a triangle
// there adds 3 for the tiles and 71 * 64 / 64 = 71 for the pixels.
void Bins::AddSpan(std::uint32_t code, int x0, int y0, int x1, int y1) {
  const int s = TileGrid::kSize;
  const int tx0 = x0 / s, ty0 = y0 / s, tx1 = x1 / s, ty1 = y1 / s;
  spans_.push_back({code, static_cast<std::uint16_t>(tx0), static_cast<std::uint16_t>(ty0),
                    static_cast<std::uint16_t>(tx1), static_cast<std::uint16_t>(ty1)});
  // Each tile visited costs a record read; a line's pixels are few, a
  // triangle's or a clear's up to its bounding box.
  work_ += static_cast<std::size_t>(ty1 - ty0 + 1) * static_cast<std::size_t>(tx1 - tx0 + 1);
  if ((code & kKindMask) != kLine)
    work_ += static_cast<std::size_t>(x1 - x0 + 1) * static_cast<std::size_t>(y1 - y0 + 1) /
             kPixelsPerWork;
}

void Bins::BinTris(std::size_t full, std::size_t flat) {
  // The records of one primitive are all of one kind: submission order is kept.
  for (std::size_t i = full; i < tris_.size(); ++i) {
    const TriEdges& e = tris_[i].e;
    AddSpan(kTri | static_cast<std::uint32_t>(i), e.colMin, e.rowMin, e.colMax, e.rowMax);
  }
  for (std::size_t i = flat; i < flats_.size(); ++i) {
    const TriEdges& e = flats_[i].e;
    AddSpan(kFlatTri | static_cast<std::uint32_t>(i), e.colMin, e.rowMin, e.colMax, e.rowMax);
  }
}

void Bins::BinLines(std::size_t first) {
  for (std::size_t i = first; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    AddSpan(kLine | static_cast<std::uint32_t>(i), l.colMin, l.rowMin, l.colMax, l.rowMax);
  }
}

void Bins::SetUp(const SetupInput& in, std::size_t begin, std::size_t end) {
  switch (PrimOf(in.dc.type)) {
    case Prim::Triangles:
      for (std::size_t p = begin; p < end; ++p) {
        // Sizes are taken before each primitive, so however many records it yields, even none,
        // exactly those are binned. Binning once after the loop would put all of the range's full
        // triangles ahead of its flat ones and lose submission order.
        const std::size_t full = tris_.size(), flat = flats_.size();
        EmitTriangles(in, p, {tris_, flats_});
        BinTris(full, flat);
      }
      break;
    case Prim::Points:
      for (std::size_t p = begin; p < end; ++p) {
        const std::size_t full = tris_.size(), flat = flats_.size();
        EmitPoint(in, p, {tris_, flats_});
        BinTris(full, flat);
      }
      break;
    case Prim::Lines:
      for (std::size_t p = begin; p < end; ++p) {
        const std::size_t first = lines_.size();
        EmitLine(in, p, lines_);
        BinLines(first);
      }
      break;
  }
}

void Bins::Add(const ClearRec& c) {
  // The clear's x1 and y1 are exclusive, hence the - 1: an x1 of 64 ends in column 0, not 1. The
  // size before the push is the new record's index.
  AddSpan(kClear | static_cast<std::uint32_t>(clears_.size()), c.x0, c.y0, c.x1 - 1, c.y1 - 1);
  clears_.push_back(c);
}

void Bins::Sort() {
  // A counting sort by tile keeps the order of the records within a tile.
  tileStart_.assign(static_cast<std::size_t>(grid_.Count()) + 1, 0);
  // Counts go one slot up so that the running sum leaves each tile's start: counts 2, 0, 3 become
  // 0, 2, 2, 5, and the last is the total.
  for (const Span& s : spans_)
    for (int ty = s.ty0; ty <= s.ty1; ++ty)
      for (int tx = s.tx0; tx <= s.tx1; ++tx) ++tileStart_[ty * grid_.cols + tx + 1];
  for (std::size_t i = 1; i < tileStart_.size(); ++i) tileStart_[i] += tileStart_[i - 1];
  entries_.resize(tileStart_.back());
  std::vector<std::uint32_t>& next = scratch_;
  // The write cursors are a copy, as DrawTile still needs the starts unchanged.
  next.assign(tileStart_.begin(), tileStart_.end() - 1);
  for (const Span& s : spans_)
    for (int ty = s.ty0; ty <= s.ty1; ++ty)
      for (int tx = s.tx0; tx <= s.tx1; ++tx) entries_[next[ty * grid_.cols + tx]++] = s.code;
}

void Bins::Prefetch(std::uint32_t code) const {
  const std::uint32_t index = code & ~kKindMask;
  switch (code & kKindMask) {
    case kTri:
      __builtin_prefetch(&tris_[index]);
      break;
    case kLine:
      __builtin_prefetch(&lines_[index]);
      break;
    case kFlatTri:
      __builtin_prefetch(&flats_[index]);
      break;
    default:
      break;
  }
}

void Bins::DrawTile(int tile, const Target& t, const TileRect& r) const {
  if (tileStart_.empty()) return;      // not sorted: nothing to draw
  constexpr std::uint32_t kAhead = 8;  // records fetched ahead: they come from all over
  const std::uint32_t first = tileStart_[tile], end = tileStart_[tile + 1];
  for (std::uint32_t k = first; k < end; ++k) {
    // The bound keeps the look-ahead within this tile's own entries.
    if (k + kAhead < end) Prefetch(entries_[k + kAhead]);
    const std::uint32_t code = entries_[k], index = code & ~kKindMask;
    switch (code & kKindMask) {
      case kTri:
        RasterTri(tris_[index], t, r);
        break;
      case kLine:
        RasterLine(lines_[index], t, r);
        break;
      case kFlatTri:
        RasterFlatTri(flats_[index], t, r);
        break;
      default:
        ClearTile(clears_[index], t, r);
        break;
    }
  }
}

}  // namespace platform::d3d9
