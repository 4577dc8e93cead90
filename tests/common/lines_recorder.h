// A renderer that records what the line, point and grip containers ask of
// it: pens, colours, drawn ranges and the vertices uploaded, and whether an
// upload ever went past the buffer it was handed. Projection is plain: a
// stored (x, z, y) point goes to the pixel (x, y) with fractions cut.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/render.h"
#include "store/buffer.h"
#include "tests/common/stub_render.h"

namespace vorerar::testing {

// Stands in for a renderer and keeps a list of draws that tests can compare afterwards. The pen
// and colour setters only store their values; each draw call goes through Record, which copies the
// values in force into a Drawn together with the call's arguments. For uploads, the lock calls
// hand out buffers sized for the request, and the copy calls check their target against them and
// set overflow instead of writing outside. Switches such as failBeginDraw and refuseLineLock have
// to be set before the call they are meant to affect.
struct Drawn {
  std::string op;  // "lines", "polyline", "points", "grips", "select", "over"
  int start = 0;
  int count = 0;
  int flags = 0;
  zimShowColor color{0, 0, 0};   // the colour set last (SetColor / SetPen / SetScreenPen)
  std::vector<POINT> points;     // polyline points, grip positions
  std::vector<unsigned> dashes;  // screen pen dashes in force
  int patterned = 0;
  int screenCoords = 0;
  float width = 0.0f;
  float patternScale = 0.0f;
};

// State carries over from draw to draw until a setter replaces it, so a Drawn may show values set
// long before it.
class RecordingRender : public StubRender {
 public:
  explicit RecordingRender(bool direct3D = true) : StubRender(nullptr), d3d(direct3D) {
    width = 800;
    height = 600;
    viewScale = 1.0f;
  }

  int IsDirect3D() override { return d3d ? 1 : 0; }
  // A begin that fails is counted as well, so begins and ends can differ by the refused ones.
  int BeginDraw(short kind) override {
    drawKind = kind;
    ++begins;
    return failBeginDraw ? E_FAIL : 1;
  }
  void EndDraw() override { ++ends; }

  void SetColor(const zimShowColor* c) override { color = *c; }
  int SetPointSize(float s) override {
    pointSize = s;
    return 1;
  }
  // Leaves screenDashes and penPatterned alone: a draw after this call still reports those of the
  // last SetScreenPen.
  void SetPen(unsigned, float patternScale, const float*, int, float, float w,
              const zimShowColor* c) override {
    color = *c;
    penWidth = w;
    penPatternScale = patternScale;
    ++setPens;
  }
  void SetScreenPen(const unsigned* dashes, int dashCount, int w, const zimShowColor* c,
                    int patterned) override {
    color = *c;
    // A null pointer or a count of zero or less gives an empty list, that is, no dashes.
    screenDashes.assign(dashes, dashes + (dashes != nullptr && dashCount > 0 ? dashCount : 0));
    penWidth = static_cast<float>(w);
    penPatterned = patterned;
  }
  // Keeps only whether a matrix was given; false stands for a null one.
  void SetWorldTransform(const D3DMATRIX* m) override { worldTransforms.push_back(m != nullptr); }

  void DrawLineList(int start, int count) override { Record("lines", start, count, 0); }
  void DrawScreenPolyline(const POINT* pts, const void*, int count, int flags, int) override {
    // The reference points into drawn and holds only until the next Record, so the points are
    // filled in at once.
    Drawn& d = Record("polyline", 0, count, flags);
    d.points.assign(pts, pts + count);
  }
  void DrawPointList(int start, int count, int screen) override {
    Record("points", start, count, 0).screenCoords = screen;
  }
  int DrawGrips(const float* p, int count) override {
    Drawn& d = Record("grips", 0, count, 0);
    for (int i = 0; i < count; ++i) {
      // Grips arrive as x, y pairs, unlike the three-float points that Project takes.
      d.points.push_back(POINT{static_cast<LONG>(p[2 * i]), static_cast<LONG>(p[2 * i + 1])});
    }
    return 1;
  }
  int DrawSelectGrip(float x, float y) override {
    Record("select", 0, 0, 0).points.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
    return 1;
  }
  int DrawOverGrip(float x, float y) override {
    Record("over", 0, 0, 0).points.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
    return 1;
  }

  void WorldToScreen(POINT* out, const float* p, int count) override {
    for (int i = 0; i < count; ++i) out[i] = Project(p + 3 * i);
  }
  void WorldToScreenBounds(POINT* out, RECT* b, const float* p, int count) override {
    for (int i = 0; i < count; ++i) {
      out[i] = Project(p + 3 * i);
      // The first point starts the rectangle and the rest widen it: pixels (3,8) and (5,2) give
      // left 3, top 2, right 5, bottom 8. With a count of 0 the rectangle is not written.
      if (i == 0) *b = RECT{out[0].x, out[0].y, out[0].x, out[0].y};
      b->left = std::min(b->left, out[i].x);
      b->top = std::min(b->top, out[i].y);
      b->right = std::max(b->right, out[i].x);
      b->bottom = std::max(b->bottom, out[i].y);
    }
  }
  int CullsTextsByView() override { return culls; }
  int UpdatePointScreenCoord() override {
    ++pointScreenUpdates;
    return 1;
  }

  int LockPoints(void** out, int count) override {
    // Sized exactly to the request, so that one vertex too many is noticed in CopyPoints. A count
    // of zero or less yields a null pointer and 0.
    pointBuffer.assign(static_cast<std::size_t>(count > 0 ? count : 0), zimShowVertex3d{});
    *out = pointBuffer.empty() ? nullptr : pointBuffer.data();
    return pointBuffer.empty() ? 0 : 1;
  }
  void CopyPoints(void* dst, const zimShowVertex3d* src, int count) override {
    auto* d = static_cast<zimShowVertex3d*>(dst);
    if (d < pointBuffer.data() || d + count > pointBuffer.data() + pointBuffer.size()) {
      // Nothing here clears the flag again, so a test can check it once at the end.
      overflow = true;
      return;
    }
    std::memcpy(d, src, sizeof(zimShowVertex3d) * static_cast<std::size_t>(count));
  }
  int LockLineVertices(void** out, int pointCount) override {
    if (refuseLineLock) {
      *out = nullptr;
      return E_FAIL;
    }
    // A polyline of n points becomes n - 1 separate segments of two vertices: 5 points need 8.
    // Fewer than two points still count as success, with an empty buffer.
    lineBuffer.assign(pointCount > 1 ? 2 * static_cast<std::size_t>(pointCount - 1) : 0,
                      zimShowVertex3d{});
    *out = lineBuffer.data();
    return 1;
  }
  // Repeats the inner points: 4 points are written as 0 1, 1 2, 2 3, and the result is the 6
  // vertices written. A result of 0 means either fewer than two points or an overflow.
  int CopyPolylineAsLines(zimShowVertex3d* dst, const zimShowVertex3d* src, int count) override {
    std::size_t n = count >= 2 ? 2 * static_cast<std::size_t>(count - 1) : 0;
    if (dst < lineBuffer.data() || dst + n > lineBuffer.data() + lineBuffer.size()) {
      overflow = true;
      return 0;
    }
    for (int i = 0; i + 1 < count; ++i) {
      *dst++ = src[i];
      *dst++ = src[i + 1];
    }
    return static_cast<int>(n);
  }

  // Draws of one kind, in order.
  std::vector<Drawn> Of(const std::string& op) const {
    std::vector<Drawn> out;
    for (const Drawn& d : drawn) {
      if (d.op == op) out.push_back(d);
    }
    return out;
  }

  bool d3d;
  bool failBeginDraw = false;
  bool refuseLineLock = false;
  int culls = 0;
  bool overflow = false;
  int begins = 0;
  int ends = 0;
  int setPens = 0;
  int pointScreenUpdates = 0;
  zimShowColor color{0, 0, 0};
  float pointSize = 0.0f;
  float penWidth = 0.0f;
  float penPatternScale = 0.0f;
  int penPatterned = 0;
  std::vector<unsigned> screenDashes;
  std::vector<bool> worldTransforms;
  std::vector<Drawn> drawn;
  std::vector<zimShowVertex3d> pointBuffer;
  std::vector<zimShowVertex3d> lineBuffer;

 private:
  // Fractions cut; coordinates beyond what a pixel can hold (and NaN) end
  // at the edges of the 32-bit range.
  static LONG Pixel(float v) {
    // Written as a negated comparison so that NaN ends up here as well; it becomes 0. Out-of-range
    // values must not reach the cast, whose result would be undefined.
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483647.0f)) return INT32_MAX;
    return static_cast<LONG>(v);
  }
  // The middle value is ignored: (1.9, 5, -2.7) lands on pixel (1, -2), since the cast cuts
  // towards zero.
  static POINT Project(const float* p) { return POINT{Pixel(p[0]), Pixel(p[2])}; }
  // Must run after the setters whose values it should show; later changes to the pen do not reach
  // a Drawn already stored.
  Drawn& Record(const char* op, int start, int count, int flags) {
    Drawn d;
    d.op = op;
    d.start = start;
    d.count = count;
    d.flags = flags;
    d.color = color;
    d.dashes = screenDashes;
    d.patterned = penPatterned;
    d.width = penWidth;
    d.patternScale = penPatternScale;
    drawn.push_back(d);
    return drawn.back();
  }
};

}  // namespace vorerar::testing
