// The transient data sets against a renderer that writes down what it is
// asked: the records the host operations make, the overlay pass of the
// temporary set (pens by kind, dashes, circles, meshes), the short-life
// upload into the temporary buffers, its projection and transform, and
// what clearing keeps.
#include "content/transientdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/d3d9/d3dx9.h"
#include "render/render.h"
#include "store/mempool.h"
#include "store/mesh.h"
#include "tests/common/stub_render.h"

namespace vorerar {
namespace {

// Writes every drawing call as one line of text. Projection: a stored
// (x, z, y) point goes to the pixel (x, y), fractions cut; the short-life
// projection applies the short-life transform first.
class OverlayRecorder : public testing::StubRender {
 public:
  // The flag picks which of the two drawing paths a test exercises. A scale of 1 makes one world
  // unit one pixel, so the expected texts can be read straight from the coordinates; a test that
  // needs scaling sets viewScale itself.
  explicit OverlayRecorder(bool direct3D) : testing::StubRender(nullptr), d3d(direct3D) {
    viewScale = 1.0f;
  }

  int IsDirect3D() override { return d3d ? 1 : 0; }

  // A refused kind is still written down before the failure code goes back, so a test can tell a
  // refused attempt from a kind that was never begun.
  int BeginDraw(short kind) override {
    drawKind = kind;
    bool refused = kind == refuse;
    Note("begin " + std::to_string(kind) + (refused ? " refused" : ""));
    return refused ? E_FAIL : 1;
  }
  void EndDraw() override { Note("end"); }
  // Notes one component from each colour, ambient red and diffuse green. Tests give these two
  // different values, so swapped arguments would show up in the line.
  void SetMaterial(const D3DMATERIAL9* m) override {
    Note("material " + Num(m->Ambient.r) + " " + Num(m->Diffuse.g));
  }
  void SetColor(const zimShowColor* c) override { Note("color " + Rgb(*c)); }
  int SetPointSize(float s) override {
    Note("size " + Num(s));
    return 1;
  }
  // Writes the number of dashes but not their lengths. The pattern is padded to eight hex digits,
  // so a solid pen reads FFFFFFFF.
  void SetPen(unsigned pattern, float patternScale, const float*, int dashCount, float, float width,
              const zimShowColor* c) override {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", pattern);
    Note(std::string("pen ") + hex + " " + Num(patternScale) + " dashes " +
         std::to_string(dashCount) + " width " + Num(width) + " " + Rgb(*c));
  }
  // A null dash array gives empty brackets whatever the count says, which is how a solid screen
  // pen appears in the expected lines.
  void SetScreenPen(const unsigned* dashes, int dashCount, int width, const zimShowColor* c,
                    int patterned) override {
    std::string d;
    for (int i = 0; dashes != nullptr && i < dashCount; ++i)
      d += (i ? "," : "") + std::to_string(dashes[i]);
    Note("screen pen [" + d + "] " + std::to_string(width) + " " + Rgb(*c) +
         (patterned ? " patterned" : ""));
  }
  // Positions arrive either as whole pixels or as floats in source. The float form gets an "f"
  // before its bracket, so the line also proves which path the set took. The first position alone
  // is written, enough to tell strokes apart when test lines start at different places.
  void DrawScreenPolyline(const POINT* points, const void* source, int count, int flags,
                          int offset) override {
    std::string at;
    if (points != nullptr) {
      at = "(" + std::to_string(points[0].x) + "," + std::to_string(points[0].y) + ")";
    } else if (source != nullptr) {
      const auto* f = static_cast<const float*>(source);
      at = "f(" + Num(f[0]) + "," + Num(f[1]) + ")";
    }
    Note("polyline " + std::to_string(count) + " at " + at + " flags " + std::to_string(flags) +
         " offset " + std::to_string(offset) + (source == nullptr ? "" : ""));
  }
  // Reads the first point without a check, so it must be called with at least one.
  void DrawScreenPoints(const POINT* points, const zimShowVertex3d*, int count) override {
    Note("points " + std::to_string(count) + " at (" + std::to_string(points[0].x) + "," +
         std::to_string(points[0].y) + ")");
  }
  void DrawPointList(int start, int count, int) override {
    Note("point list " + std::to_string(start) + " " + std::to_string(count));
  }
  void DrawLineList(int start, int count) override {
    Note("line list " + std::to_string(start) + " " + std::to_string(count));
  }
  void DrawTriangles(int start, int count) override {
    Note("triangles " + std::to_string(start) + " " + std::to_string(count));
  }
  void SetFont(const zimShowFont*, float h, float, float) override { Note("font " + Num(h)); }
  void SetTextColor(const zimShowColor* c) override { Note("text color " + Rgb(*c)); }
  void SetTextAlign(unsigned align) override { Note("align " + std::to_string(align)); }
  void FlushTexts() override {}
  // The characters are taken by length and not up to a terminator, so a wrong length from the
  // caller changes the noted text.
  void DrawText(const char* text, int length, const POINT* at, int, int minHeight, const POINT*,
                const void* highlight) override {
    Note("text " + std::string(text, static_cast<std::size_t>(length)) + " at (" +
         std::to_string(at->x) + "," + std::to_string(at->y) + ") below " +
         std::to_string(minHeight) + (highlight != nullptr ? " highlighted" : ""));
  }
  int UpdateTextScale() override { return d3d ? 1 : E_FAIL; }
  void DrawTextMeshUP(const zimShowVertex3d*, int, const USHORT*, int, D3DMATRIX) override {
    Note("glyphs from memory");
  }
  void DrawTextMesh(int, int, USHORT, D3DMATRIX) override { Note("glyphs"); }
  void ResetWorldTransform() override { Note("world reset"); }

  // Input is three floats per point and output two. The middle component, the host's z, is
  // dropped, so a change of height never shows in a pixel position.
  void WorldToScreenF(float* out, const float* p, int count) override {
    for (int i = 0; i < count; ++i) {
      out[2 * i] = p[3 * i];
      out[2 * i + 1] = p[3 * i + 2];
    }
  }
  void WorldToScreen(POINT* out, const float* p, int count) override {
    for (int i = 0; i < count; ++i) out[i] = POINT{CutToLong(p[3 * i]), CutToLong(p[3 * i + 2])};
  }
  // D3DX treats the point as a row vector, so a translation sits in the fourth row of the matrix:
  // elements 12, 13 and 14 are added to stored x, host z and host y. The pixel is then taken from
  // the first and third components, as in WorldToScreen.
  void ShortLifeToScreen(POINT* out, const float* p, int count) override {
    for (int i = 0; i < count; ++i) {
      D3DXVECTOR3 v(p[3 * i], p[3 * i + 1], p[3 * i + 2]), t;
      D3DXMATRIX m(shortLifeTransform);
      D3DXVec3TransformCoord(&t, &v, &m);
      out[i] = POINT{CutToLong(t.x), CutToLong(t.z)};
    }
  }

  // Hands out a zeroed buffer of exactly the size asked for, so CopyTempPoints can detect a write
  // past it. A refusal and a count of zero look the same to the caller: null pointer and return
  // value 0.
  int LockTempPoints(void** out, int count) override {
    Note("lock points " + std::to_string(count));
    pointBuffer.assign(refusePointLock ? 0 : static_cast<std::size_t>(count), zimShowVertex3d{});
    *out = pointBuffer.empty() ? nullptr : pointBuffer.data();
    return pointBuffer.empty() ? 0 : 1;
  }
  void CopyTempPoints(void* dst, const zimShowVertex3d* src, int count) override {
    auto* d = static_cast<zimShowVertex3d*>(dst);
    // A copy outside the locked range sets a flag and is dropped. The test then fails on the flag
    // instead of corrupting memory.
    if (d < pointBuffer.data() || d + count > pointBuffer.data() + pointBuffer.size()) {
      overflow = true;
      return;
    }
    for (int i = 0; i < count; ++i) d[i] = src[i];
  }
  void UnlockTempPoints() override { Note("unlock points"); }
  // A polyline of n points becomes n - 1 separate lines, hence 2(n - 1) vertices: 4 points need 6.
  // If the count covers several polylines the room still suffices, as each further one needs two
  // vertices less than twice its points.
  int LockTempLineVertices(void** out, int pointCount) override {
    Note("lock lines " + std::to_string(pointCount));
    lineBuffer.assign(pointCount > 1 ? 2 * static_cast<std::size_t>(pointCount - 1) : 0,
                      zimShowVertex3d{});
    *out = refuseLineLock || lineBuffer.empty() ? nullptr : lineBuffer.data();
    return refuseLineLock ? E_FAIL : 1;
  }
  // Inner points are written twice, once as the end of a line and once as the start of the next: A
  // B C becomes A B, B C. Returns the number of vertices written, which is 0 for fewer than two
  // points or when the copy would not fit.
  int CopyTempPolylineAsLines(zimShowVertex3d* dst, const zimShowVertex3d* src,
                              int count) override {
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
  void UnlockTempLineVertices() override { Note("unlock lines"); }

  // The lines written since the mark, and a new mark.
  std::vector<std::string> Take() {
    std::vector<std::string> out(log.begin(), log.end());
    log.clear();
    return out;
  }

  bool d3d;
  // The default -1 matches none of the kinds these tests begin, so nothing is refused unless a
  // test asks for it.
  short refuse = -1;  // a draw kind BeginDraw refuses
  bool refusePointLock = false;
  bool refuseLineLock = false;
  // Once set it stays set for the recorder's lifetime, so one check at the end of a test covers
  // each upload before it.
  bool overflow = false;
  std::vector<std::string> log;
  std::vector<zimShowVertex3d> pointBuffer;
  std::vector<zimShowVertex3d> lineBuffer;

 private:
  // %g drops trailing zeros and keeps six significant digits, so 3.0f reads "3" and 0.5f reads
  // "0.5". Expected lines must be written in that form.
  static std::string Num(float v) {
    char s[32];
    std::snprintf(s, sizeof s, "%g", static_cast<double>(v));
    return s;
  }
  static std::string Rgb(const zimShowColor& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  }
  void Note(const std::string& line) { log.push_back(line); }
};

// Gives each test one new set of each sort and empty pools. Recorders are locals of the test
// bodies and are gone by TearDown, so destroying a set must not call the renderer it still points
// to.
class TransientTest : public ::testing::Test {
 protected:
  void SetUp() override { ReleaseAllPools(); }
  // The sets are destroyed before the pools are released, so no set's destructor runs after the
  // pools have been emptied. This is why both are held by pointer and reset by hand rather than
  // left to the fixture's own destruction.
  void TearDown() override {
    temp.reset();
    life.reset();
    ReleaseAllPools();
  }
  // Pattern and pattern scale are passed as 0 to get the defaults. The width is in hundredths, so
  // 100 is a pen of width 1. The fixed blue is the "0,0,200" seen in the expected lines. The new
  // pen becomes the current one, and its index is returned.
  static ULONG Pen(zimShowTransientData& s, int kind, SHORT width = 100,
                   std::vector<float> dashes = {}) {
    USHORT blue[3] = {0, 0, 200};
    return s.SetTempPen(0, 0.0f, dashes.empty() ? nullptr : dashes.data(),
                        static_cast<int>(dashes.size()), 1.0f, width, blue, kind);
  }
  // Coordinates are flat host triples (x, y, z), and the point count is the length divided by 3.
  // The polyline goes to whichever pen is current, so the order of Pen and Line calls decides the
  // grouping.
  static void Line(zimShowTransientData& s, std::vector<double> xyz, USHORT type = 0) {
    s.AppendTempPolylines(xyz.data(), static_cast<int>(xyz.size() / 3), type);
  }
  static void Points(zimShowTransientData& s, std::vector<double> xyz) {
    s.AppendTempPoints(xyz.data(), static_cast<int>(xyz.size() / 3));
  }
  // The lines of a temporary set's overlay pass on `r`.
  std::vector<std::string> OverlayPass(OverlayRecorder& r,
                                       zimShowBufferContainer* meshes = nullptr) {
    // The set must be prepared for the renderer before it will draw on it. Whatever the
    // preparation writes is thrown away, so the result holds the drawing calls alone.
    temp->PrepareTempData(&r);
    r.Take();
    temp->DrawTempData(&r, meshes);
    return r.Take();
  }

  // Both sets through their shared records and filling operations.
  std::vector<zimShowTransientData*> Sets() const { return {temp.get(), life.get()}; }

  std::unique_ptr<zimShowTempData> temp = std::make_unique<zimShowTempData>();
  std::unique_ptr<zimShowShortLifeData> life = std::make_unique<zimShowShortLifeData>();
};

using Lines = std::vector<std::string>;

// ---- records ---------------------------------------------------------------------------------

TEST_F(TransientTest, PensTakeTheHostValuesWithTheirDefaults) {
  // A positive length is a dash and a negative one a gap. The pattern's full length adds both
  // without sign, so 2 and -1 give the dashLength of 3 checked below.
  float dashes[2] = {2.0f, -1.0f};
  USHORT color[3] = {51, 102, 255};
  EXPECT_EQ(temp->SetTempPen(0, 0.0f, dashes, 2, 0.5f, 150, color, 1), 0u);
  const zimShowPen& p = temp->pens[0];
  EXPECT_EQ(p.pattern, 0xFFFFFFFFu) << "pattern 0 is solid";
  EXPECT_EQ(p.patternScale, 1.0f) << "pattern scale 0 is 1";
  EXPECT_FLOAT_EQ(p.width, 1.5f);
  EXPECT_EQ(p.kind, 1);
  EXPECT_EQ(p.visible, 1);
  ASSERT_EQ(p.DashesHeld(), 2u);
  EXPECT_EQ(p.dashLength, 3.0f);
  EXPECT_EQ(p.dashScale, 0.5f);
  // Host colours run from 0 to 255 and material colours from 0 to 1: 51 / 255 = 0.2 and 102 / 255
  // = 0.4.
  EXPECT_FLOAT_EQ(p.material.Ambient.r, 0.2f);
  EXPECT_FLOAT_EQ(p.material.Ambient.g, 0.4f);
  EXPECT_FLOAT_EQ(p.material.Ambient.b, 1.0f);
  // No renderer has been given the set yet, so the screen width is still that of a new pen and
  // does not follow the width of 1.5.
  EXPECT_EQ(p.screenWidth, 1);
  // The sign of a width survives the division by 100, since a negative width means world units.
  // Here the null colour and the null dash array must both be accepted.
  EXPECT_EQ(temp->SetTempPen(0x0F0F, 2.5f, nullptr, 3, 1.0f, -200, nullptr, 0), 1u);
  EXPECT_EQ(temp->pens[1].pattern, 0x0F0Fu);
  EXPECT_EQ(temp->pens[1].patternScale, 2.5f);
  EXPECT_FLOAT_EQ(temp->pens[1].width, -2.0f);
  EXPECT_EQ(temp->pens[1].dashCount, 0) << "a count without lengths gives no dashes";
  EXPECT_EQ(temp->GetTempPen(), 1u);
  temp->SetTempPenByIndex(77);
  EXPECT_EQ(temp->GetTempPen(), 77u) << "stored unchecked";
}

// The size is cut to a whole number and then behaves like a 16-bit value: 250.7 gives 250, 70000
// gives 70000 - 65536 = 4464, and -1 wraps to 65535. A NaN gives 0, and a number far out of range
// gives 65535.
TEST_F(TransientTest, PointShapeSizesAreWholeHundredths) {
  struct Case {
    float host;
    unsigned hundredths;
  } cases[] = {{250.7f, 250},  {99.99f, 99},     {0.5f, 0},
               {-1.0f, 65535}, {70000.0f, 4464}, {std::numeric_limits<float>::quiet_NaN(), 0},
               {1e30f, 65535}};
  USHORT color[3] = {1, 2, 3};
  for (const Case& c : cases) {
    ULONG s = temp->SetTempPointShape(c.host, color);
    // The comparison is exact, so the expected value repeats the arithmetic step by step: the
    // float 0.01 widened to double, multiplied, and rounded to float once. Multiplying in float
    // could differ in the last bit.
    EXPECT_EQ(temp->shapes[s].size, static_cast<float>(c.hundredths * static_cast<double>(0.01f)))
        << c.host;
    EXPECT_EQ(temp->shapes[s].style, 0u);
    EXPECT_EQ(temp->shapes[s].color.b, 3);
  }
  EXPECT_EQ(temp->shapes[0].size, 2.5f);
  // Seven cases made shapes 0 to 6, and the last one made is current.
  EXPECT_EQ(temp->GetTempPointShape(), 6u);
}

TEST_F(TransientTest, AppendsListTheirRecordsInTheCurrentStyle) {
  Points(*temp, {1, 2, 3});  // no shape yet: kept, listed nowhere
  USHORT c[3] = {0, 0, 0};
  temp->SetTempPointShape(300, c);
  // An identical shape is not merged with the first. It becomes shape 1 and the current one, so
  // the next points are listed there and shape 0 stays empty.
  temp->SetTempPointShape(300, c);
  Points(*temp, {4, 5, 6, 7, 8, 9});
  ASSERT_EQ(temp->points.count, 3u);
  EXPECT_EQ(temp->points.data[2].vertexIndex, 2u);
  EXPECT_EQ(temp->pointVertices.data[1].y, 6.0f) << "stored (x, z, y)";
  EXPECT_TRUE(temp->shapes[0].members.empty());
  EXPECT_EQ(temp->shapes[1].members, (std::vector<ULONG>{1, 2}));
  // Index 9 names no shape. The setter takes it, and it is the append that has to cope: the point
  // is stored but no shape lists it.
  temp->SetTempPointShapeByIndex(9);
  Points(*temp, {0, 0, 0});
  EXPECT_EQ(temp->points.count, 4u);

  Line(*temp, {0, 0, 0, 1, 1, 1});  // no pen yet
  Pen(*temp, 0);
  Line(*temp, {0, 0, 0, 1, 1, 1, 2, 2, 2}, 0x10);
  ASSERT_EQ(temp->polylines.count, 2u);
  // The line drawn before any pen already took vertices 0 and 1, so the second starts at 2. The
  // end is exclusive: three points give 2 to 5.
  EXPECT_EQ(temp->polylines.data[1].startVertex, 2u);
  EXPECT_EQ(temp->polylines.data[1].endVertex, 5u);
  EXPECT_EQ(temp->polylines.data[1].type, 0x10);
  EXPECT_EQ(temp->pens[0].members, (std::vector<ULONG>{1}));
  // Nothing for missing or negative counts.
  temp->AppendTempPolylines(nullptr, 4, 0);
  double xyz[3] = {};
  temp->AppendTempPolylines(xyz, -1, 0);
  temp->AppendTempPoints(xyz, 0);
  EXPECT_EQ(temp->polylines.count, 2u);
  EXPECT_EQ(temp->points.count, 4u);
}

// Both sets share the call but treat its second argument differently. The temporary set stores it
// per colour; the short-life set ignores it, so passing 0 and then 1 yields 1 and then 0. A null
// colour gives black.
TEST_F(TransientTest, TextColoursHighlightOnlyInTheTemporarySet) {
  USHORT c[3] = {7, 8, 9};
  temp->SetColorofTempTexts(c, 1);
  temp->SetColorofTempTexts(nullptr, 0);
  EXPECT_EQ(temp->textColors[0].highlight, 1);
  EXPECT_EQ(temp->textColors[1].highlight, 0);
  EXPECT_EQ(temp->textColors[0].color.g, 8);
  EXPECT_EQ(temp->textColors[1].color.g, 0);
  EXPECT_EQ(temp->currentTextColor, 1);
  life->SetColorofTempTexts(c, 0);
  life->SetColorofTempTexts(c, 1);
  EXPECT_EQ(life->textColors[0].highlight, 1) << "the set's first colour";
  EXPECT_EQ(life->textColors[1].highlight, 0) << "the argument is not used";
  EXPECT_EQ(temp->GetTempTextLength(0), 0);
}

TEST_F(TransientTest, ClearingEmptiesTheSetButKeepsMaterialAndRenderer) {
  OverlayRecorder r(false);
  float ambient[4] = {0.25f, 0, 0, 1}, diffuse[4] = {0, 0.5f, 0, 1};
  temp->SetMaterialofTempTriangles(ambient, diffuse);
  Pen(*temp, 0);
  Line(*temp, {0, 0, 0, 10, 0, 0});
  USHORT c[3] = {1, 1, 1};
  temp->SetTempPointShape(300, c);
  Points(*temp, {1, 1, 1});
  temp->SetColorofTempTexts(c, 0);
  temp->AppendTempMesh(3);
  temp->PrepareTempData(&r);
  // Read after the preparation, so it is the room in use at the time of the clear.
  // ClearTransientSet must leave it alone, whereas ReleaseTransientSet at the end brings it to 0.
  const unsigned lineRoom = temp->lineVertices.capacity;
  temp->ClearTransientSet();
  EXPECT_EQ(temp->renderer, &r);
  EXPECT_EQ(temp->triangleMaterial.Ambient.r, 0.25f);
  EXPECT_EQ(temp->triangleMaterial.Diffuse.g, 0.5f);
  EXPECT_TRUE(temp->pens.empty());
  EXPECT_TRUE(temp->shapes.empty());
  EXPECT_TRUE(temp->textColors.empty());
  EXPECT_EQ(temp->currentTextColor, -1);
  EXPECT_EQ(temp->points.count + temp->polylines.count + temp->lineVertices.count +
                temp->lineScreenPoints.count + temp->meshIds.count,
            0u);
  EXPECT_EQ(temp->lineVertices.capacity, lineRoom) << "line storage stays for the next move";
  // Indexes restart at 0 after a clear, so an index the host kept from before now names a
  // different pen or none.
  EXPECT_EQ(Pen(*temp, 0), 0u) << "handles start again";
  USHORT d[3] = {2, 2, 2};
  EXPECT_EQ(temp->SetTempPointShape(300, d), 0u);
  temp->ReleaseTransientSet();
  EXPECT_EQ(temp->lineVertices.capacity, 0u);
  EXPECT_EQ(temp->renderer, &r);
}

// ---- the temporary set's overlay pass ---------------------------------------------------------

TEST_F(TransientTest, ThinOutlinedPenDrawsThreeStrokesAndFilledFiguresTwice) {
  OverlayRecorder r(false);
  // The first, dashed stroke of an outlined pen uses the background colour raised by one in each
  // component: 10,20,30 becomes 11,21,31.
  r.SetBackgroundColor(0, 10, 20, 30);
  Pen(*temp, kTempPenOutlined);
  Line(*temp, {5, 7, 0, 50, 7, 0});
  Line(*temp, {0, 0, 0, 40, 0, 0, 40, 40, 0}, kPolylineFilled);
  // The open line gets three strokes: a dashed one in place, then two solid ones shifted by -1 and
  // +1. The filled figure, flag 4096, gets one unshifted stroke with each of the two pens. Strokes
  // are grouped by pen, so each pen is set once.
  const Lines expected = {
      "begin 4",
      "screen pen [3,3] 1 11,21,31 patterned",
      "polyline 2 at (5,7) flags 0 offset 0",
      "polyline 3 at (0,0) flags 4096 offset 0",
      "screen pen [] 1 0,0,200 patterned",
      "polyline 2 at (5,7) flags 0 offset -1",
      "polyline 2 at (5,7) flags 0 offset 1",
      "polyline 3 at (0,0) flags 4096 offset 0",
      "end",
  };
  EXPECT_EQ(OverlayPass(r), expected);
}

TEST_F(TransientTest, OutlinedPenOnDirect3DDrawsFromFloatsWithFixedPens) {
  OverlayRecorder r(true);
  // A pen keeps the screen width of a new pen on Direct3D: however wide,
  // an outlined pen is drawn as a thin one there.
  Pen(*temp, kTempPenOutlined, 30000);
  Line(*temp, {5, 7, 0, 50, 7, 0});
  // No background colour was set here, so the first stroke is 1,1,1. The width is the pen's own
  // 100 and not the 300 asked for, because outlined pens use fixed settings on this path.
  const Lines expected = {
      "begin 4",
      "pen AAAAAAAA 3 dashes 0 width 100 1,1,1",
      "polyline 2 at f(5,7) flags 0 offset 0",
      "pen FFFFFFFF 3 dashes 0 width 100 0,0,200",
      "polyline 2 at f(5,7) flags 0 offset -1",
      "polyline 2 at f(5,7) flags 0 offset 1",
      "end",
  };
  EXPECT_EQ(OverlayPass(r), expected);
}

// Covers one pen of each sort per path. A wide outlined pen loses its three strokes and is drawn
// once, solid. A kind the set does not know, 7 here, is drawn as a plain pen. Screen widths come
// out in pixels, 300 giving 3, while Direct3D gets the pen's width as it is held.
TEST_F(TransientTest, PensByKindOnBothPaths) {
  struct Case {
    const char* name;
    bool d3d;
    int kind;
    SHORT width;
    const char* pen;
  } cases[] = {
      {"wide outlined", false, kTempPenOutlined, 30000, "screen pen [] 3 0,0,200 patterned"},
      {"dotted", false, kTempPenDotted, 100, "screen pen [1,3] 1 0,0,200 patterned"},
      {"dotted", true, kTempPenDotted, 200, "pen 88888888 1 dashes 0 width 2 0,0,200"},
      {"plain", false, 0, 20000, "screen pen [] 2 0,0,200"},
      {"plain", true, 7, 20000, "pen FFFFFFFF 1 dashes 0 width 200 0,0,200"},
      {"world width", false, 0, -50, "screen pen [] 2 0,0,200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.d3d ? " on Direct3D" : " on a screen renderer"));
    // At this point the set still points to the recorder of the previous case, which is already
    // destroyed. The clear must therefore not call the renderer, and nothing may be drawn until
    // OverlayPass has prepared the set for the new one.
    temp->ClearTransientSet();
    OverlayRecorder r(c.d3d);
    Pen(*temp, c.kind, c.width);
    Line(*temp, {5, 7, 0, 50, 7, 0});
    Lines drawn = OverlayPass(r);
    // The four lines are begin, pen, polyline and end, which fixes index 1 as the pen and index 2
    // as the stroke.
    ASSERT_EQ(drawn.size(), 4u) << "one pen, one stroke";
    EXPECT_EQ(drawn[1], c.pen);
    EXPECT_NE(drawn[2].find("offset 0"), std::string::npos) << drawn[2];
  }
}

TEST_F(TransientTest, DashedPensDrawTheirDashSegmentsAndCirclesTheirOutline) {
  OverlayRecorder screen(false);
  Pen(*temp, 0, 100, {10, -10});
  Line(*temp, {0, 3, 0, 40, 3, 0});
  Lines drawn = OverlayPass(screen);
  const zimShowPolylineData& p = temp->polylines.data[0];
  ASSERT_GE(p.endProcessed - p.startProcessed, 4u) << "at least two dashes";
  Lines dashes = {"begin 4", "screen pen [] 1 0,0,200"};
  // Processed vertices come in pairs, the start and end of one dash. The expected lines are built
  // from the stored result, so the test checks that each pair is drawn and not where exactly the
  // cuts fall.
  for (ULONG j = p.startProcessed; j + 1 < p.endProcessed; j += 2) {
    dashes.push_back("polyline 2 at (" +
                     std::to_string(static_cast<int>(temp->processedVertices.data[j].x)) +
                     ",3) flags 0 offset 0");
  }
  dashes.push_back("end");
  EXPECT_EQ(drawn, dashes);

  temp->ClearTransientSet();
  OverlayRecorder d3d(true);
  Pen(*temp, 0);
  // The first point is the centre and the other two lie on the outline. Direct3D draws the two
  // from (130,100) on, while a screen renderer gets all three, starting at the centre.
  Line(*temp, {100, 100, 0, 130, 100, 0, 100, 130, 0}, kPolylineCircle);
  drawn = OverlayPass(d3d);
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[2], "polyline 2 at f(130,100) flags 1 offset 0") << "the centre is left out";
  // The same records are drawn again on the other recorder. OverlayPass prepares the set anew,
  // which is what lets it change renderers.
  drawn = OverlayPass(screen);
  EXPECT_EQ(drawn[2], "polyline 3 at (100,100) flags 1 offset 0");
}

TEST_F(TransientTest, PointsMeshesAndRefusedKinds) {
  OverlayRecorder r(true);
  USHORT c[3] = {9, 9, 9};
  temp->SetTempPointShape(400, c);
  Points(*temp, {3, 4, 0, 6, 8, 0});
  float ambient[4] = {0.5f, 0, 0, 1}, diffuse[4] = {0, 0.75f, 0, 1};
  temp->SetMaterialofTempTriangles(ambient, diffuse);
  temp->AppendTempMesh(1);
  temp->AppendTempMesh(5);  // no such mesh
  temp->AppendTempMesh(1);  // twice is twice
  zimShowMeshBufferContainer meshes;
  // The container is filled by hand: room for two, the count set, and record 1 alone given a
  // range. Mesh 5 lies beyond the count and must be skipped, while mesh 1 is drawn each time it
  // was appended.
  ASSERT_TRUE(meshes.meshes.EnsureRoom(2));
  meshes.meshes.count = 2;
  meshes.meshes.data[1].renderTriangleStart = 12;
  meshes.meshes.data[1].triangleCount = 6;
  const Lines expected = {
      "begin 1", "material 0.5 0.75", "triangles 12 6", "triangles 12 6",    "end",
      "begin 3", "color 9,9,9",       "size 4",         "points 1 at (3,4)", "points 1 at (6,8)",
      "end"};
  EXPECT_EQ(OverlayPass(r, &meshes), expected);
  EXPECT_EQ(OverlayPass(r).front(), "begin 3") << "no mesh records, no meshes";
  // The meshes are drawn before the points, so refusing the point kind leaves their lines in place
  // and makes the refusal the last line.
  r.refuse = kDrawPoints;
  EXPECT_EQ(OverlayPass(r, &meshes).back(), "begin 3 refused") << "no EndDraw after a refusal";
}

TEST_F(TransientTest, NothingIsDrawnForAnotherRendererThanTheOnePrepared) {
  OverlayRecorder prepared(false), other(false);
  Pen(*temp, 0);
  Line(*temp, {0, 0, 0, 10, 0, 0});
  temp->DrawTempData(&prepared, nullptr);
  EXPECT_TRUE(prepared.Take().empty()) << "never presented";
  temp->PrepareTempData(&prepared);
  temp->DrawTempData(&other, nullptr);
  EXPECT_TRUE(other.Take().empty());
}

// ---- the short-life set -------------------------------------------------------------------------

TEST_F(TransientTest, InterleavedShapesUploadShapeByShape) {
  // Points 0, 1 and 3 use the first shape and point 2 the second. The upload regroups them by
  // shape as 0, 1, 3, 2, so each shape is one unbroken range that a single draw call covers.
  OverlayRecorder r(true);
  USHORT red[3] = {255, 0, 0}, green[3] = {0, 255, 0};
  life->SetTempPointShape(300, red);
  life->SetTempPointShape(500, green);
  life->SetTempPointShapeByIndex(0);
  Points(*life, {0, 0, 0, 1, 0, 0});
  life->SetTempPointShapeByIndex(1);
  Points(*life, {2, 0, 0});
  life->SetTempPointShapeByIndex(0);
  Points(*life, {3, 0, 0});
  life->HandShortLifeData(&r);
  ASSERT_EQ(r.pointBuffer.size(), 4u);
  const float order[4] = {0, 1, 3, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.pointBuffer[i].x, order[i]) << i;
  EXPECT_EQ(life->shapes[0].firstVertex, 0);
  EXPECT_EQ(life->shapes[0].drawCount, 3);
  EXPECT_EQ(life->shapes[1].firstVertex, 3);
  EXPECT_EQ(life->shapes[1].drawCount, 1);
  // Each point record remembers where its vertex went. Point 3 moved ahead of point 2, so their
  // buffer positions are swapped against their order of appending.
  EXPECT_EQ(life->points.data[3].bufferPosition, 2u);
  EXPECT_EQ(life->points.data[2].bufferPosition, 3u);
  r.Take();
  life->DrawShortLifeData();
  const Lines expected = {"begin 10",      "color 255,0,0", "size 3",         "point list 0 3",
                          "color 0,255,0", "size 5",        "point list 3 1", "end"};
  EXPECT_EQ(r.Take(), expected);
  EXPECT_FALSE(r.overflow);
}

TEST_F(TransientTest, PolylinesUploadAsLineListsPenByPen) {
  OverlayRecorder r(true);
  Pen(*life, 0);
  Line(*life, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0});                   // 4 vertices: 6
  Line(*life, {9, 0, 9, 0, 0, 0, 1, 0, 0, 2, 0, 0}, kPolylineCircle);  // centre left out: 4
  Pen(*life, 0, 300);
  Line(*life, {0, 0, 5, 4, 0, 5});  // 2
  life->HandShortLifeData(&r);
  EXPECT_EQ(life->polylines.data[0].lineEnd - life->polylines.data[0].lineStart, 6);
  EXPECT_EQ(life->polylines.data[1].lineEnd - life->polylines.data[1].lineStart, 4);
  // A pen's range spans the ranges of its polylines, end exclusive: 6 + 4 vertices fill 0 to 10,
  // and the second pen goes on from 10 to 12.
  EXPECT_EQ(life->pens[0].lineStart, 0);
  EXPECT_EQ(life->pens[0].lineEnd, 10);
  EXPECT_EQ(life->pens[1].lineStart, 10);
  EXPECT_EQ(life->pens[1].lineEnd, 12);
  // The first polyline fills vertices 0 to 5, so vertex 6 opens the circle. Its centre has x = 9
  // and would show here if it had been uploaded.
  EXPECT_EQ(r.lineBuffer[6].x, 0.0f) << "the circle's outline starts after its centre";
  EXPECT_FALSE(r.overflow);
  r.Take();
  life->DrawShortLifeData();
  const Lines expected = {"begin 11",       "pen FFFFFFFF 1 dashes 0 width 1 0,0,200",
                          "line list 0 10", "pen FFFFFFFF 1 dashes 0 width 3 0,0,200",
                          "line list 10 2", "end"};
  EXPECT_EQ(r.Take(), expected);
}

TEST_F(TransientTest, AFailedLockOrDrawKindSkipsOnlyItsKind) {
  OverlayRecorder r(true);
  USHORT c[3] = {1, 2, 3};
  life->SetTempPointShape(300, c);
  Points(*life, {1, 0, 1});
  Pen(*life, 0);
  Line(*life, {0, 0, 0, 5, 0, 0});
  // The first upload succeeds on purpose. The refusal that follows then has an old range to reset,
  // which a new set would not have.
  life->HandShortLifeData(&r);
  ASSERT_EQ(life->shapes[0].drawCount, 1);
  r.refusePointLock = true;
  life->HandShortLifeData(&r);
  EXPECT_EQ(life->shapes[0].drawCount, 0) << "nothing names the old buffer";
  EXPECT_EQ(life->pens[0].lineEnd, 2) << "the lines still upload";
  r.Take();
  // With a draw count of 0 the shape still sets its colour and size, but no point list follows.
  // The pens are unaffected.
  life->DrawShortLifeData();
  Lines expected = {"begin 10",      "color 0,0,200",
                    "size 3",        "end",
                    "begin 11",      "pen FFFFFFFF 1 dashes 0 width 1 0,0,200",
                    "line list 0 2", "end"};
  expected[1] = "color 1,2,3";
  EXPECT_EQ(r.Take(), expected);
  r.refusePointLock = false;
  r.refuseLineLock = true;
  life->HandShortLifeData(&r);
  EXPECT_EQ(life->shapes[0].drawCount, 1);
  EXPECT_EQ(life->pens[0].lineEnd, 0);
  r.refuse = kDrawTempPoints;
  r.Take();
  life->DrawShortLifeData();
  EXPECT_EQ(r.Take().front(), "begin 10 refused") << "no EndDraw after a refusal";
}

TEST_F(TransientTest, ScreenRenderersDrawShortLifePointsAndMoveEverythingByTheTransform) {
  OverlayRecorder r(false);
  USHORT c[3] = {5, 5, 5};
  life->SetTempPointShape(300, c);
  Points(*life, {10, 20, 0});
  // A negative width scales with the view, so 2 world units at a scale of 3 are 6 pixels. The
  // second pen's dashes scale as well, 4 becoming 12, while its positive width of 100 stays 1
  // pixel.
  life->SetTempPen(0, 0, nullptr, 0, 1.0f, -200, c, 0);  // two world units wide
  float dashes[2] = {4, -4};
  life->SetTempPen(0, 0, dashes, 2, 1.0f, 100, c, 0);
  Line(*life, {0, 0, 0, 30, 0, 0});
  // The line of the second pen was appended first, yet the expected lines start with this one,
  // because drawing goes pen by pen and not in the order of appending.
  life->SetTempPenByIndex(0);
  Line(*life, {0, 50, 0, 30, 50, 0});
  r.viewScale = 3.0f;
  life->HandShortLifeData(&r);
  EXPECT_EQ(life->pens[0].screenWidth, 6);
  life->DrawShortLifeData();
  Lines drawn = r.Take();
  const Lines before = {"begin 10",
                        "color 5,5,5",
                        "size 3",
                        "points 1 at (10,20)",
                        "end",
                        "begin 11",
                        "screen pen [] 6 5,5,5",
                        "polyline 2 at (0,50) flags 0 offset 0",
                        "screen pen [12,12] 1 5,5,5",
                        "polyline 2 at (0,0) flags 0 offset 0",
                        "end"};
  EXPECT_EQ(drawn, before);
  // A move re-projects the positions only: widths and patterns stay.
  r.viewScale = 1.0f;
  // The fourth row moves by 100 in x and 7 in z, in host order. The point at x = 10 lands at 110.
  // The 7 cannot be seen in the pixels and is checked in the moved vertices instead.
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 7, 1};  // host (x, y, z)
  life->TransformShortLifeData(m);
  life->DrawShortLifeData();
  drawn = r.Take();
  EXPECT_EQ(drawn[3], "points 1 at (110,20)");
  // The scale is 1 by now, so a recomputed width would be 2. Still reading 6 shows that the
  // transform leaves the pens alone.
  EXPECT_EQ(drawn[6], "screen pen [] 6 5,5,5");
  EXPECT_EQ(drawn[7], "polyline 2 at (100,50) flags 0 offset 0");
  EXPECT_EQ(drawn[8], "screen pen [12,12] 1 5,5,5");
  EXPECT_FLOAT_EQ(life->movedLineVertices.data[0].x, 100.0f);
  EXPECT_FLOAT_EQ(life->movedLineVertices.data[0].y, 7.0f) << "host z is the stored second";
  // A renderer that takes the set over gets the transform too.
  OverlayRecorder next(false);
  life->HandShortLifeData(&next);
  next.Take();
  life->DrawShortLifeData();
  EXPECT_EQ(next.Take()[3], "points 1 at (110,20)");
}

TEST_F(TransientTest, AClearedShortLifeSetKeepsDrawingWhatComesNext) {
  OverlayRecorder r(true);
  Pen(*life, 0);
  Line(*life, {0, 0, 0, 5, 0, 0});
  life->HandShortLifeData(&r);
  life->ClearTransientSet();
  EXPECT_EQ(life->renderer, &r);
  r.Take();
  life->DrawShortLifeData();
  // Not even a begin line may appear, since an empty set has to skip its draw kinds altogether.
  EXPECT_TRUE(r.Take().empty()) << "an empty set draws nothing";
  Pen(*life, 0);
  Line(*life, {0, 0, 0, 7, 0, 0, 9, 0, 0});
  life->HandShortLifeData(&r);
  r.Take();
  life->DrawShortLifeData();
  // Three points give two lines and so four vertices, and the range starts at 0 again after the
  // clear.
  EXPECT_EQ(r.Take()[2], "line list 0 4");
}

// ---- texts
// ---------------------------------------------------------------------------------------

LOGFONTA Arial(LONG height = 200) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  std::strcpy(lf.lfFaceName, "Arial");
  return lf;
}

// Appends a text with fixed settings: the 24 reappears as "align 24" in the drawn lines, and the
// position is passed for both point arguments. Returns the new text's index, or 0xFFFFFFFF when
// the font index names no font.
ULONG Text(zimShowTransientData& s, const char* chars, double x, double y, USHORT type = 0,
           ULONG font = 0) {
  double p[3] = {x, y, 0};
  return s.AppendTempText(3, chars, p, 24, font, p, nullptr, type);
}

TEST_F(TransientTest, ATextBeforeAnyFontIsRefusedAndChangesNothing) {
  for (zimShowTransientData* s : Sets()) {
    EXPECT_EQ(Text(*s, "abc", 1, 2), 0xFFFFFFFFu);
    EXPECT_EQ(s->textRecords.count + s->textVertices.count, 0u);
    // The same call that was refused succeeds once a font exists, and it gets index 0, so the
    // refused attempts used up no index.
    LOGFONTA lf = Arial();
    ASSERT_EQ(s->AppendTempFont(&lf, 20.0), 0u);
    EXPECT_EQ(Text(*s, "abc", 1, 2, 0, 4), 0xFFFFFFFFu) << "a font index that names none";
    EXPECT_EQ(Text(*s, "abc", 1, 2), 0u);
    EXPECT_GT(s->GetTempTextLength(0), 10);
    EXPECT_EQ(s->GetTempTextLength(1), 0);
    // A clear removes the fonts: the next text needs a font again.
    s->ClearTransientSet();
    EXPECT_EQ(Text(*s, "abc", 1, 2), 0xFFFFFFFFu);
    EXPECT_EQ(s->AppendTempFont(nullptr, 20.0), 0xFFFFFFFFu);
  }
}

TEST_F(TransientTest, ShortLifeTextsShareAmongTheFontsTenLatestFigures) {
  LOGFONTA lf = Arial();
  for (zimShowTransientData* s : Sets()) s->AppendTempFont(&lf, 20.0);
  Text(*temp, "same", 0, 0);
  Text(*temp, "same", 0, 0);
  EXPECT_EQ(temp->figureRecords.size(), 2u) << "temporary texts never share";
  Text(*life, "same", 0, 0);
  Text(*life, "same", 5, 5);
  EXPECT_EQ(life->figureRecords.size(), 1u);
  EXPECT_EQ(life->textRecords.data[1]->figure, 0);
  // Nine different texts add figures 1 to 9, which makes figure 0 the tenth from the end and still
  // within reach. The following "x" becomes figure 10 and pushes it out. Reusing a figure does not
  // move it up, or the last "same" would have found it.
  for (int i = 0; i < 9; ++i) Text(*life, std::to_string(i).c_str(), 0, 0);
  Text(*life, "same", 0, 0);
  EXPECT_EQ(life->textRecords.data[11]->figure, 0) << "still the tenth from the end";
  Text(*life, "x", 0, 0);
  ASSERT_EQ(life->figureRecords.size(), 11u);
  Text(*life, "same", 0, 0);
  EXPECT_EQ(life->textRecords.data[13]->figure, 11) << "beyond the ten latest: a new figure";
  // Type 1 texts get no figure at all, marked by -1.
  Text(*life, "screen only", 0, 0, 1);
  EXPECT_EQ(life->textRecords.data[14]->figure, -1);
}

TEST_F(TransientTest, ScreenTextsOfBothSetsAndTheirThresholds) {
  LOGFONTA lf = Arial();
  USHORT green[3] = {0, 200, 0};
  for (zimShowTransientData* s : Sets()) {
    s->AppendTempFont(&lf, 20.0);
    // Both sets get the highlight flag, and the short-life set stores it for its first colour too.
    // The drawn lines differ all the same: the temporary text is highlighted and the short-life
    // one is not.
    s->SetColorofTempTexts(green, 1);
    Text(*s, "hi", 10, 20);
    Text(*s, "gone", 10, 40, 2);  // drawn as a glyph mesh only
  }
  OverlayRecorder r(false);
  const Lines temporary = {"begin 5",
                           "font 20",
                           "align 24",
                           "text color 0,200,0",
                           "text hi at (10,20) below 9 highlighted",
                           "end"};
  EXPECT_EQ(OverlayPass(r), temporary);
  life->HandShortLifeData(&r);
  r.Take();
  life->DrawShortLifeData();
  const Lines shortLife = {
      "begin 5", "font 20", "align 24", "text color 0,200,0", "text hi at (10,20) below 5", "end"};
  EXPECT_EQ(r.Take(), shortLife) << "never highlighted, boxes below 5 pixels";
  // A move takes the text along.
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30, 0, 0, 1};
  life->TransformShortLifeData(m);
  life->DrawShortLifeData();
  EXPECT_EQ(r.Take()[4], "text hi at (40,20) below 5");
}

}  // namespace
}  // namespace vorerar
