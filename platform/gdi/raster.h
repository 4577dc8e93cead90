// The rasterizer of the software GDI: spans, 1-pixel lines, filled polygons,
// discs, ellipses and wide strokes on a 32-bit surface, clipped analytically
// to a rectangle of the surface. The pixel rules are those of wingdi.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The software GDI's own functions are hidden: its entry points call them
// per line and per object look-up, and directly, not through the
// procedure linkage table.
#pragma GCC visibility push(hidden)

namespace platform::gdi {

// A 32-bit surface and the rectangle drawing is clipped to (inside it).
struct Surface {
  std::uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // pixels per row
  int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;

  Surface() = default;
  Surface(std::uint32_t* b, int w, int h, int s)
      : bits(b), width(w), height(h), stride(s), clipRight(w), clipBottom(h) {}
  // Narrows the clip rectangle to (l, t, r, b); it may become empty.
  void Clip(long l, long t, long r, long b);
  bool ClipEmpty() const { return clipLeft >= clipRight || clipTop >= clipBottom; }
  std::uint32_t* Row(int y) const { return bits + static_cast<std::ptrdiff_t>(y) * stride; }
};

// A brush pattern, tiled from the surface origin.
struct Pattern {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// What a shape is painted with: a pixel value, or a pattern when not null.
struct Paint {
  std::uint32_t pixel = 0;
  const Pattern* pattern = nullptr;
};

struct PointD {
  double x;
  double y;
};

// Fills pixels [x0, x1) of row y, clipped.
void FillSpan(const Surface& s, long y, long x0, long x1, const Paint& paint);
// Fills the rectangle of columns [l, r) and rows [t, b), clipped.
void FillRectangle(const Surface& s, long l, long t, long r, long b, const Paint& paint);

// On/off lengths of a dashed line, in pixels. The phase runs on across the
// segments of one figure.
struct Dashes {
  const std::uint32_t* lengths = nullptr;
  std::size_t count = 0;
  std::uint64_t period = 0;  // 0: solid
  std::uint64_t phase = 0;   // position within the period
  void Init(const std::uint32_t* l, std::size_t n);
  bool On(std::uint64_t position) const;
};

// The 1-pixel line from (x0, y0) to (x1, y1) without its end pixel.
// `dashes` may be null (solid); its phase advances by the line's length.
void DrawLine(const Surface& s, long x0, long y0, long x1, long y1, const Paint& paint,
              Dashes* dashes);

// The pixels of many shapes painted alike, gathered as runs per row of the
// clip rectangle and written once: overlapping shapes (the pieces of a wide
// stroke) then cost the rows they cross, not their area each. Once every row
// is covered whole, further shapes add nothing.
class Coverage {
 public:
  explicit Coverage(const Surface& s);
  // Pixels [x0, x1) of row y, clipped.
  void Add(long y, long x0, long x1);
  bool Full() const { return fullRows_ == rows_.size(); }
  void Fill(const Paint& paint) const;

 private:
  const Surface& s_;
  std::vector<std::vector<std::pair<long, long>>> rows_;  // sorted, disjoint, not touching
  std::size_t fullRows_ = 0;
};

// Fills a convex polygon (corner coordinates); into `cover` instead when not null.
void FillConvex(const Surface& s, const PointD* points, std::size_t count, const Paint& paint,
                Coverage* cover = nullptr);
// Fills any set of closed contours by the even-odd or the non-zero rule.
void FillContours(const Surface& s, const std::vector<std::vector<PointD>>& contours, bool nonZero,
                  const Paint& paint);
// Fills the disc of radius r around c (centres strictly inside); into
// `cover` instead when not null.
void FillDisc(const Surface& s, PointD c, double r, const Paint& paint, Coverage* cover = nullptr);

// Ellipse inscribed in (l, t, r, b). `fill` null: no fill; `outline` null:
// no outline; penWidth <= 1 gives the 1-pixel inner outline.
void DrawEllipse(const Surface& s, long l, long t, long r, long b, const Paint* fill,
                 const Paint* outline, int penWidth);

enum class Cap { kRound, kSquare, kFlat };
enum class Join { kRound, kBevel, kMiter };

struct StrokeStyle {
  double width = 1;
  Cap cap = Cap::kRound;
  Join join = Join::kRound;
  Dashes* dashes = nullptr;  // null: solid
};

// Strokes a polyline with a wide pen. Points are pixel coordinates: the
// stroke is centred on the line through the pixel centres.
void StrokeWide(const Surface& s, const PointD* points, std::size_t count, bool closed,
                const StrokeStyle& style, const Paint& paint);

// Strokes a polyline with a 1-pixel pen; points are rounded to pixels. A
// closed figure gets its closing segment.
void StrokeThin(const Surface& s, const PointD* points, std::size_t count, bool closed,
                const Paint& paint, Dashes* dashes);

}  // namespace platform::gdi

#pragma GCC visibility pop
