// What an imported drawing looks like in the library: pictures of the real
// maps and hatches checked at the pixels that must be covered or left empty,
// block references with their transforms, colours, linetypes and faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/gdi/gdihost.h"
#include "tests/dxf/dxf_fixture.h"
#include "tools/dxf/colors.h"
#include "tools/dxf/flatten.h"
#include "tools/dxf/reader.h"

namespace {

using dxftest::DxfWindow;

std::string Dxf(const std::string& entities, const std::string& blocks = "",
                const std::string& tables = "") {
  std::string s;
  if (!tables.empty()) s += "0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n";
  if (!blocks.empty()) s += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
  return s + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

std::vector<dxf::Vec3> PolylineVertices(ULONG polyline) {
  void* v = nullptr;
  ULONG n = zimShowGetVertexsofLine(polyline, v);
  std::vector<dxf::Vec3> out;
  const float* f = static_cast<const float*>(v);
  for (ULONG i = 0; i < n; ++i) out.push_back({f[3 * i], f[3 * i + 2], f[3 * i + 1]});
  return out;
}

class Imported : public DxfWindow {
 protected:
  dxf::ImportReport DrawText(const std::string& text) {
    dxf::Drawing d;
    std::string error;
    EXPECT_TRUE(dxf::ReadDxfText(text, d, error)) << error;
    dxf::ImportReport r = dxf::DrawInto(d);
    zimShowPresent();
    FitAll(r.extent);
    report_ = r;
    return r;
  }
};

TEST_F(Imported, UsaMapShowsItsStateBorders) {
  dxf::ImportReport r = Import("usa.dxf");
  EXPECT_EQ(r.polylines, 59);
  for (USHORT render : {USHORT(1), USHORT(0)}) {
    Show(render);
    SavePicture(render == 0 ? "usa-map-d3d.png" : "usa-map-gdi.png");
    // A few vertices of the borders, each a covered pixel.
    for (ULONG polyline : {0ul, 17ul, 58ul}) {
      std::vector<dxf::Vec3> v = PolylineVertices(polyline);
      ASSERT_GT(v.size(), 4u);
      for (size_t k : {size_t(0), v.size() / 2}) {
        POINT p = ToPixel(v[k].x, v[k].y);
        EXPECT_TRUE(Covered(p.x, p.y)) << "polyline " << polyline << " vertex " << k << " at "
                                       << p.x << "," << p.y << ", render " << render;
        EXPECT_EQ(dxf::IdContainer(zimShowPick(p.x, p.y)), 1);
      }
    }
    // The middle of the map's bounding box is far from Alaska and Hawaii;
    // the corners are empty.
    EXPECT_TRUE(IsBackground(2, 2));
    EXPECT_TRUE(IsBackground(kWidth - 3, 2));
  }
}

TEST_F(Imported, HatchesFillTheirInsidesAndLeaveTheirHoles) {
  Import("hatches_1.dxf");
  Show(0, 1);  // the Direct3D renderer fills meshes; GDI draws their wires
  SavePicture("hatches-d3d.png");
  struct Probe {
    double x, y;
    bool filled;
  } probes[] = {
      {9.7, 29.7, true},     // a hatch of one loop
      {24.5, 29.2, true},    // between a boundary and its hole
      {29.8, 29.2, false},   // the hole
      {47.7, 29.1, true},    // the outer ring of three loops (outermost style)
      {50.0, 29.1, false},   // its hole
      {52.6, 29.0, true},    // the island inside, a hatch of its own
      {93.0, 28.0, true},    // a boundary with bulges
      {109.0, 27.0, false},  // a hole with bulges
      {104.0, 33.0, true},
  };
  for (const Probe& p : probes) {
    POINT px = DrawingPixel(p.x, p.y);
    EXPECT_EQ(!IsBackground(px.x, px.y), p.filled) << p.x << "," << p.y;
    LONG id = zimShowPick(px.x, px.y);
    if (p.filled) {
      EXPECT_EQ(dxf::IdContainer(id), 0) << p.x << "," << p.y;
    }
  }
}

// A block of one line, inserted rotated, scaled and in two columns; a block
// inside a block; a block that inserts itself.
TEST_F(Imported, BlockReferencesCarryTheirTransforms) {
  std::string blocks =
      "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n1\n20\n0\n30\n0\n"
      "0\nLINE\n8\n0\n62\n0\n10\n1\n20\n0\n11\n2\n21\n0\n0\nENDBLK\n"
      "0\nBLOCK\n8\n0\n2\nC\n70\n0\n10\n0\n20\n0\n30\n0\n"
      "0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n100\n0\nINSERT\n8\n0\n2\nC\n10\n0\n20\n0\n0\nENDBLK\n";
  std::string entities =
      "0\nINSERT\n8\n0\n62\n1\n2\nB\n10\n10\n20\n0\n41\n2\n42\n2\n50\n90\n70\n2\n44\n5\n"
      "0\nINSERT\n8\n0\n2\nC\n10\n-50\n20\n0\n"
      "0\nINSERT\n8\n0\n2\nMISSING\n10\n0\n20\n0\n";
  dxf::ImportReport r = DrawText(Dxf(entities, blocks));
  ASSERT_EQ(r.polylines, 3);
  // The block's base (1, 0) goes to the insertion point; its x axis turns to
  // y and doubles; the second column lies 5 along the turned x axis.
  auto expect = [&](ULONG polyline, size_t k, double x, double y) {
    auto v = PolylineVertices(polyline);
    ASSERT_GT(v.size(), k);
    dxf::Vec3 w = r.ToWorld({x, y, 0});
    EXPECT_NEAR(v[k].x, w.x, 1e-3 * r.scale) << "polyline " << polyline << " vertex " << k;
    EXPECT_NEAR(v[k].y, w.y, 1e-3 * r.scale) << "polyline " << polyline << " vertex " << k;
  };
  expect(0, 0, 10, 0);
  expect(0, 1, 10, 2);
  expect(1, 0, 10, 5);
  expect(2, 0, -50, 100);  // C at (-50, 0) holding B at (0, 100)
  EXPECT_EQ(r.missingBlocks, 2) << "the missing block and C inside C";
  // The line of colour BYBLOCK takes the red of its reference.
  Show(1);
  POINT p = DrawingPixel(10, 1);
  EXPECT_EQ(Pixel(p.x, p.y), 0xFF0000u);
}

TEST_F(Imported, LinetypesDashInWorldUnits) {
  std::string tables =
      "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n70\n0\n73\n2\n40\n10\n49\n5\n49\n-5\n0\nENDTAB\n";
  std::string entities =
      "0\nLINE\n8\n0\n6\nDASHED\n10\n0\n20\n0\n11\n200\n21\n0\n"
      "0\nLINE\n8\n0\n10\n0\n20\n10\n11\n200\n21\n10\n";
  DrawText(Dxf(entities, "", tables));
  for (USHORT render : {USHORT(1), USHORT(0)}) {
    Show(render);
    SavePicture(render == 0 ? "dashes-d3d.png" : "dashes-gdi.png");
    int dashed = 0, solid = 0;
    for (double x = 1; x < 199; x += 1) {
      POINT a = DrawingPixel(x, 0), b = DrawingPixel(x, 10);
      // The screen renderers may round the row differently from W2S.
      auto covered = [&](POINT p) {
        return !IsBackground(p.x, p.y - 1) || !IsBackground(p.x, p.y) ||
               !IsBackground(p.x, p.y + 1);
      };
      dashed += covered(a);
      solid += covered(b);
    }
    EXPECT_GT(solid, 190) << "render " << render;
    EXPECT_GT(dashed, 70) << "render " << render;
    EXPECT_LT(dashed, 130) << "render " << render;
  }
}

TEST_F(Imported, FacesKeepTheirVisibleEdgesAsWires) {
  std::string entities =
      "0\n3DFACE\n8\n0\n62\n3\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n12\n10\n22\n10\n32\n0\n"
      "13\n0\n23\n10\n33\n0\n70\n5\n"
      "0\nSOLID\n8\n0\n10\n20\n20\n0\n11\n30\n21\n0\n12\n20\n22\n10\n13\n30\n23\n10\n";
  dxf::ImportReport r = DrawText(Dxf(entities));
  ASSERT_EQ(r.meshes, 2);
  void* wires = nullptr;
  EXPECT_EQ(zimShowGetWiresofMesh(0, wires), 4u) << "two of four edges are visible";
  EXPECT_EQ(zimShowGetWiresofMesh(1, wires), 8u);
  Show(0, 1);
  POINT inFace = DrawingPixel(5, 5), inSolid = DrawingPixel(25, 5);
  EXPECT_FALSE(IsBackground(inFace.x, inFace.y));
  EXPECT_FALSE(IsBackground(inSolid.x, inSolid.y)) << "a SOLID's corners go 1, 2, 4, 3";
  EXPECT_EQ(zimShowPick(inSolid.x, inSolid.y), dxf::EntityId(0, 1));
}

// Colour 7 is white on the dark window and ink on paper: a printed page
// shows it black beside a red line in its own colour.
TEST_F(Imported, ColourSevenPrintsBlack) {
  std::string entities =
      "0\nLINE\n8\n0\n62\n7\n10\n0\n20\n0\n11\n100\n21\n0\n"
      "0\nLINE\n8\n0\n62\n1\n10\n0\n20\n20\n11\n100\n21\n20\n";
  DrawText(Dxf(entities));
  Show(1);
  POINT white = DrawingPixel(50, 0), red = DrawingPixel(50, 20);
  ASSERT_EQ(Pixel(white.x, white.y), 0xFFFFFFu) << "white on the dark window";
  HDC page = zimHostCreatePrinterDC(kWidth, kHeight);
  zimShowSetPrintInfo(page, window, 0, 0);
  zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, kWidth, kHeight));
  zimShowSetPrintViewScale(view::CurrentCamera().scale);
  zimShowSetRender(ZIM_RENDER_PRINT);
  ASSERT_EQ(zimShowGetCurRender(), ZIM_RENDER_PRINT);
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* px = zimHostPrinterPixels(page, &w, &h, &pitch);
  auto printed = [&](POINT p) { return px[p.y * (pitch / 4) + p.x] & 0xFFFFFFu; };
  EXPECT_EQ(printed(white), 0x000000u);
  EXPECT_EQ(printed(red), 0xFF0000u);
  EXPECT_EQ(printed(POINT{white.x, (white.y + red.y) / 2}), 0xFFFFFFu) << "white paper between";
  zimShowSetRender(ZIM_RENDER_GDI);
  zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
  zimHostDeletePrinterDC(page);
}

TEST(Colors, AciTable) {
  EXPECT_EQ(dxf::AciColor(1), (dxf::Rgb{255, 0, 0}));
  EXPECT_EQ(dxf::AciColor(5), (dxf::Rgb{0, 0, 255}));
  EXPECT_EQ(dxf::AciColor(8), (dxf::Rgb{128, 128, 128}));
  EXPECT_EQ(dxf::AciColor(12), (dxf::Rgb{204, 0, 0}));
  EXPECT_EQ(dxf::AciColor(21), (dxf::Rgb{255, 159, 127}));
  EXPECT_EQ(dxf::AciColor(30), (dxf::Rgb{255, 127, 0}));
  EXPECT_EQ(dxf::AciColor(140), (dxf::Rgb{0, 191, 255}));
  EXPECT_EQ(dxf::AciColor(250), (dxf::Rgb{51, 51, 51}));
  EXPECT_EQ(dxf::TrueColor(0x123456), (dxf::Rgb{0x12, 0x34, 0x56}));
}

TEST(Flatten, ArcsKeepWithinTheTolerance) {
  for (double r : {0.5, 10.0, 1000.0}) {
    double tol = 0.01;
    int n = dxf::ArcSegments(r, 2 * M_PI, tol);
    double sagitta = r * (1 - std::cos(M_PI / n));
    EXPECT_LE(sagitta, tol) << r;
    if (n > 8) {
      EXPECT_GT(r * (1 - std::cos(M_PI / (n - 1))), tol) << "not more chords than needed";
    }
  }
  // A bulge of 1 is a half circle, counter-clockwise.
  std::vector<dxf::Vec3> pts;
  dxf::AppendBulge(pts, {0, 0, 0}, {2, 0, 0}, 1, 0.001);
  ASSERT_GT(pts.size(), 8u);
  for (const auto& p : pts) EXPECT_NEAR(std::hypot(p.x - 1, p.y), 1, 1e-9);
  EXPECT_LT(pts[pts.size() / 2].y, -0.99);
  EXPECT_EQ(pts.back().x, 2);
}

TEST(Flatten, SplinesRunFromEndToEndWithinTheTolerance) {
  dxf::Spline s;
  s.degree = 3;
  s.control = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
  s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  std::vector<dxf::Vec3> pts = dxf::FlattenSpline(s, 0.001);
  ASSERT_GT(pts.size(), 8u);
  EXPECT_NEAR(pts.front().x, 0, 1e-12);
  EXPECT_NEAR(pts.back().x, 4, 1e-12);
  // The curve of a clamped cubic Bezier peaks at 3/4 of its control height.
  double top = 0;
  for (const auto& p : pts) top = std::max(top, p.y);
  EXPECT_NEAR(top, 1.5, 0.001);
  // Broken knots fall back to a uniform clamped vector.
  s.knots = {5, 1};
  EXPECT_NEAR(dxf::FlattenSpline(s, 0.001).back().x, 4, 1e-12);
}

}  // namespace

namespace {

using dxftest::DxfWindow;

class Texts : public DxfWindow {
 protected:
  // Pixels of `color` in the rectangle of two drawing points.
  long CountIn(double x0, double y0, double x1, double y1, std::uint32_t color) const {
    POINT a = DrawingPixel(x0, y0), b = DrawingPixel(x1, y1);
    long n = 0;
    for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y) {
      for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) n += Pixel(x, y) == color;
    }
    return n;
  }
};

// text_alignments.dxf: a big white "MIDDLE" centred at (15, 15), 2.5 high;
// yellow texts 0.2 high at the corners and middles of a 10 by 10 grid, each
// aligned the way its string says.
TEST_F(Texts, SitInTheBoxesTheirAlignmentsGive) {
  dxf::ImportReport r = Import("text_alignments.dxf");
  EXPECT_EQ(r.texts, 16);
  constexpr std::uint32_t kWhite = 0xFFFFFF, kYellow = 0xFFFF00;
  for (USHORT render : {USHORT(1), USHORT(0)}) {
    Show(render);
    SavePicture(render == 0 ? "text_alignments-d3d.png" : "text_alignments-gdi.png");
    // "MIDDLE" fills the middle of its box and nothing above or below it.
    EXPECT_GT(CountIn(13.5, 14.5, 16.5, 15.5, kWhite), 60) << "render " << render;
    EXPECT_EQ(CountIn(13, 16.6, 17, 17.5, kWhite), 0) << "render " << render;
    EXPECT_EQ(CountIn(13, 12.5, 17, 13.4, kWhite), 0) << "render " << render;
    LONG* ids = nullptr;
    POINT a = DrawingPixel(14, 15.5), b = DrawingPixel(16, 14.5);
    LONG n = zimShowRectPick(ids, b.x, a.y, a.x - b.x, b.y - a.y);
    bool text = false;
    for (LONG i = 0; i < n; ++i) text = text || dxf::IdContainer(ids[i]) == 2;
    EXPECT_TRUE(text) << "render " << render;

    // Near the grid's top right corner (10, 10): TOP_RIGHT hangs below the
    // point and ends at it; MIDDLE_RIGHT at (10, 5) straddles its point.
    ShowBox(7.5, 9, 10.5, 10.5);
    EXPECT_GT(CountIn(9, 9.8, 10, 10, kYellow), 10) << "render " << render;
    EXPECT_EQ(CountIn(10.25, 9.7, 10.5, 10.5, kYellow), 0) << "render " << render;
    EXPECT_EQ(CountIn(7.5, 10.1, 10, 10.5, kYellow), 0) << "render " << render;
    ShowBox(7.5, 4.5, 10.5, 6);
    EXPECT_GT(CountIn(9, 4.92, 10, 5.08, kYellow), 10) << "render " << render;
    EXPECT_EQ(CountIn(10.25, 4.5, 10.5, 6, kYellow), 0) << "render " << render;
    FitAll(r.extent);
  }
}

}  // namespace

namespace {

// Block references that would make far more than a drawing can hold: an
// array of 32767 x 32767 copies of a line, and 16 levels of blocks each
// inserting the next ten times. The import ends at its limit, names the
// reference it stopped in and keeps what it made before.
struct Hostile {
  const char* file;
  const char* named;  // what the message names
};
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.file; }

class HostileExpansion : public DxfWindow, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileExpansion, StopsAtItsLimitAndKeepsWhatFits) {
  dxf::ImportReport r = Import(GetParam().file);
  EXPECT_NE(r.stopped.find(GetParam().named), std::string::npos) << r.stopped;
  EXPECT_EQ(r.stopped.find('\n'), std::string::npos) << r.stopped;
  EXPECT_NE(r.Summary().find(r.stopped), std::string::npos);
  EXPECT_GT(r.polylines, 50000);
  EXPECT_EQ(r.expansionLimit, dxf::ImportReport::kLeastExpansion) << "a file of few entities";
  EXPECT_LE(r.polylines, r.expansionLimit);
  EXPECT_EQ(PolylineCount(), r.polylines);
  EXPECT_EQ(r.skipped.count({"INSERT", "past the limit of block expansion"}), 1u);
  // The first copy is there: the line from the origin one unit along x.
  auto v = PolylineVertices(0);
  ASSERT_EQ(v.size(), 2u);
  dxf::Vec3 a = r.ToWorld({0, 0, 0}), b = r.ToWorld({1, 0, 0});
  EXPECT_NEAR(v[0].x, a.x, 1e-3 * r.scale);
  EXPECT_NEAR(v[1].x, b.x, 1e-3 * r.scale);
  EXPECT_NEAR(v[1].y, b.y, 1e-3 * r.scale);
}

INSTANTIATE_TEST_SUITE_P(Drawings, HostileExpansion,
                         ::testing::Values(Hostile{"hostile_array.dxf", "INSERT 2A (block L"},
                                           Hostile{"hostile_nested.dxf", "INSERT 3F (block B0"}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

// The extent of an array is that of its corner copies, also for arrays of
// one column or one row, and for an array of an empty block nothing is made.
TEST_F(Imported, ArraysSpanTheirCornerCopies) {
  std::string blocks =
      "0\nBLOCK\n8\n0\n2\nL\n70\n0\n10\n0\n20\n0\n30\n0\n"
      "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDBLK\n"
      "0\nBLOCK\n8\n0\n2\nE\n70\n0\n10\n0\n20\n0\n30\n0\n0\nENDBLK\n";
  std::string entities =
      "0\nINSERT\n8\n0\n2\nL\n10\n0\n20\n0\n70\n1\n71\n300\n44\n0\n45\n10\n"
      "0\nINSERT\n8\n0\n2\nL\n10\n0\n20\n0\n70\n200\n71\n1\n44\n5\n45\n0\n"
      "0\nINSERT\n8\n0\n2\nE\n10\n0\n20\n0\n70\n32767\n71\n32767\n";
  dxf::ImportReport r = DrawText(Dxf(entities, blocks));
  EXPECT_EQ(r.polylines, 500);
  dxf::Vec3 lo = r.ToWorld({0, 0, 0}), hi = r.ToWorld({199 * 5 + 1, 299 * 10, 0});
  EXPECT_NEAR(r.extent.lo.x, lo.x, 1e-6 * r.scale);
  EXPECT_NEAR(r.extent.lo.y, lo.y, 1e-6 * r.scale);
  EXPECT_NEAR(r.extent.hi.x, hi.x, 1e-6 * r.scale);
  EXPECT_NEAR(r.extent.hi.y, hi.y, 1e-6 * r.scale);
  EXPECT_FALSE(r.stopped.empty()) << "the empty block's copies count too";
}

}  // namespace

namespace {

// cube.dxf: a white cube of six 3DFACEs, 10 on a side, wound both ways. Shaded
// on Direct3D, the faces seen in an iso view show three different shades of
// the light, and the top seen from above shows its full colour.
TEST_F(Imported, ShadedFacesShowTheLight) {
  dxf::ImportReport r = Import("cube.dxf");
  ASSERT_EQ(r.meshes, 6);
  Show(0, 1);
  view::ApplyCamera(view::Fit(r.extent, kWidth, kHeight, {-1, -1, 1}, {0, 0, 1}), 0);
  SavePicture("cube-iso-d3d.png");
  // The middle of each face, and what the window shows and picks there.
  const double middles[6][3] = {{5, 5, 0},  {5, 5, 10}, {5, 0, 5},
                                {10, 5, 5}, {5, 10, 5}, {0, 5, 5}};
  std::map<LONG, std::uint32_t> seen;
  for (const auto& m : middles) {
    POINT p = DrawingPixel(m[0], m[1], m[2]);
    LONG id = zimShowPick(p.x, p.y);
    if (dxf::IdContainer(id) == 0) seen[id] = Pixel(p.x, p.y);
  }
  ASSERT_EQ(seen.size(), 3u) << "an iso view shows three faces";
  std::set<std::uint32_t> shades;
  for (const auto& [id, color] : seen) {
    shades.insert(color);
    EXPECT_GT(color & 0xFF, 0x90u) << "face " << id << " is lit, not only ambient";
  }
  EXPECT_EQ(shades.size(), 3u) << "each face its own shade";
  EXPECT_EQ(seen.count(dxf::EntityId(0, 1)), 1u) << "the top is one of them";
  EXPECT_EQ(seen[dxf::EntityId(0, 1)], 0xFFFFFFu) << "the top takes the most light";

  view::ApplyCamera(view::Fit(r.extent, kWidth, kHeight), 0);
  POINT top = DrawingPixel(5, 5, 10);
  EXPECT_EQ(Pixel(top.x, top.y), 0xFFFFFFu) << "seen from above, the full colour";
}

}  // namespace

namespace {

// pattern_hatch.dxf: a green hatch over the square (0, 0)-(100, 100) with a
// square island (40, 40)-(60, 60); its pattern: lines along x every 10,
// dashed 5 on, 5 off from x = 0, and continuous lines along y at x = 5, 15,
// ... The lines show where the pattern puts them, inside the boundary and
// outside the island; the boundary itself is not drawn.
TEST_F(Imported, PatternHatchesDrawTheirLinesClippedToTheBoundary) {
  dxf::ImportReport r = Import("pattern_hatch.dxf");
  EXPECT_GT(r.polylines, 50);
  constexpr std::uint32_t kGreen = 0x00FF00;
  for (USHORT render : {USHORT(1), USHORT(0)}) {
    Show(render);
    SavePicture(render == 0 ? "pattern_hatch-d3d.png" : "pattern_hatch-gdi.png");
    struct Probe {
      double x, y;
      bool drawn;
    } probes[] = {
        {22, 10, true},    // a dash along x
        {27, 10, false},   // the gap after it
        {2, 90, true},     // a dash from the boundary on
        {15, 33, true},    // a line along y
        {20, 33, false},   // between two lines along y
        {45, 50, false},   // the island: a dash of y = 50 would be here
        {55, 47, false},   // the island: the line x = 55
        {110, 50, false},  // outside: y = 50 goes on no further
        {55, 110, false},  // outside: x = 55 neither
        {0, 25, false},    // the boundary
        {65, 50, true},    // past the island, y = 50 again
    };
    for (const Probe& p : probes) {
      POINT px = DrawingPixel(p.x, p.y);
      bool drawn = false;
      for (int d = -1; d <= 1; ++d) {
        drawn = drawn || Pixel(px.x + d, px.y) == kGreen || Pixel(px.x, px.y + d) == kGreen;
      }
      EXPECT_EQ(drawn, p.drawn) << p.x << "," << p.y << " render " << render;
    }
  }
}

}  // namespace

namespace {

// widths.dxf: a red LWPOLYLINE 4 wide from (0, 0) to (50, 0) to (50, 30), a
// green one tapering from 0 at (0, 50) to 10 at (60, 50), and a blue R12
// POLYLINE 2 wide from (70, 0) to (100, 0), then 6 wide up to (100, 40).
// Direct3D fills the strips; GDI draws their outlines.
TEST_F(Imported, PolylineWidthsAreStripsFilledOnDirect3DAndOutlinedOnGdi) {
  dxf::ImportReport r = Import("widths.dxf");
  EXPECT_EQ(r.polylines, 0);
  EXPECT_EQ(r.meshes, 3);
  constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
  struct Probe {
    double x, y;
    std::uint32_t d3d, gdi;  // 0: the background
  } probes[] = {
      {25, 1.5, kRed, 0},     // inside the strip, off its middle
      {25, 0, kRed, 0},       // its middle: filled, or between the outlines
      {25, 2, kRed, kRed},    // its edge
      {25, 2.6, 0, 0},        // outside
      {51.5, 15, kRed, 0},    // the second segment, mitred on
      {30, 52, kGreen, 0},    // tapered: 2.5 each side at x = 30
      {30, 53.2, 0, 0},       //
      {6, 50.8, 0, 0},        // 0.5 each side at x = 6
      {58, 54.2, kGreen, 0},  // 4.8 each side at x = 58
      {85, 0.7, kBlue, 0},    // the R12 polyline's default width
      {85, 1.4, 0, 0},        //
      {102.5, 20, kBlue, 0},  // its vertex's own width, 6
  };
  for (USHORT render : {USHORT(0), USHORT(1)}) {
    Show(render, 1);
    SavePicture(render == 0 ? "widths-d3d.png" : "widths-gdi.png");
    for (const Probe& p : probes) {
      POINT px = DrawingPixel(p.x, p.y);
      std::uint32_t want = render == 0 ? p.d3d : p.gdi;
      if (want == 0) {
        EXPECT_TRUE(IsBackground(px.x, px.y)) << p.x << "," << p.y << " render " << render;
      } else if (render == 0) {
        // The library lifts a material's components of 0 a little.
        std::uint32_t got = Pixel(px.x, px.y);
        for (int shift : {0, 8, 16}) {
          bool on = (want >> shift & 0xFF) != 0;
          int v = static_cast<int>(got >> shift & 0xFF);
          EXPECT_TRUE(on ? v > 0xE0 : v < 0x40) << p.x << "," << p.y << ": " << std::hex << got;
        }
      } else {
        EXPECT_TRUE(Covered(px.x, px.y)) << p.x << "," << p.y << " outline";
      }
    }
  }
}

}  // namespace

namespace {

// Every entity that draws nothing is in the report with its reason, whether
// the reader or the drawing found it empty; the drawing around them is made.
TEST_F(Imported, EntitiesThatDrawNothingAreReportedWithTheirReason) {
  const std::string entities =
      "0\nLINE\n5\n10\n8\n0\n10\n0\n20\n0\n11\n100\n21\n100\n"
      "0\nTEXT\n5\n11\n8\n0\n10\n5\n20\n5\n40\n2.5\n1\n\n"
      "0\nTEXT\n5\n12\n8\n0\n10\n5\n20\n5\n40\n0\n1\nflat\n"
      "0\nIMAGE\n5\n13\n8\n0\n10\n1\n20\n1\n11\n0\n21\n0\n12\n0\n22\n0\n"
      "13\n0\n23\n0\n"
      "0\nINSERT\n5\n14\n8\n0\n2\nEMPTY\n10\n0\n20\n0\n"
      "0\nLWPOLYLINE\n5\n15\n8\n0\n90\n0\n70\n0\n"
      "0\nSPLINE\n5\n16\n8\n0\n70\n0\n71\n3\n72\n0\n73\n0\n74\n0\n"
      "0\nDIMENSION\n5\n17\n8\n0\n10\n0\n20\n0\n"
      "0\nMESH\n5\n18\n8\n0\n92\n3\n10\n0\n20\n0\n30\n0\n10\n1\n20\n0\n30\n0\n"
      "10\n0\n20\n1\n30\n0\n"
      "0\nMLINE\n5\n19\n8\n0\n11\n0\n21\n0\n31\n0\n"
      "0\nATTRIB\n5\n1A\n8\n0\n10\n5\n20\n5\n40\n2.5\n1\nhidden\n2\nTAG\n70\n1\n";
  dxf::ImportReport r =
      DrawText(Dxf(entities, "0\nBLOCK\n2\nEMPTY\n70\n0\n10\n0\n20\n0\n0\nENDBLK\n"));
  EXPECT_EQ(r.polylines, 1) << r.SkippedLines();
  struct Expected {
    const char *kind, *reason, *handle;
  };
  const Expected expected[] = {
      {"TEXT", "of no size, or empty", "11"},
      {"TEXT", "of no size, or empty", "12"},
      {"IMAGE", "of no size, or empty", "13"},
      {"INSERT", "its block draws nothing", "14"},
      {"LWPOLYLINE", "it has no vertices", "15"},
      {"SPLINE", "it has no vertices", "16"},
      {"DIMENSION", "it names no block", "17"},
      {"MESH", "it has no faces on its vertices", "18"},
      {"MLINE", "it has fewer than two vertices", "19"},
      {"ATTRIB", "an invisible attribute", "1A"},
  };
  long count = 0;
  for (const Expected& e : expected) {
    auto it = r.skipped.find({e.kind, e.reason});
    ASSERT_NE(it, r.skipped.end()) << e.kind << ": " << e.reason << "\n" << r.SkippedLines();
    const auto& handles = it->second.handles;
    EXPECT_NE(std::find(handles.begin(), handles.end(), e.handle), handles.end())
        << e.kind << " " << e.handle << "\n"
        << r.SkippedLines();
    ++count;
  }
  long reported = 0;
  for (const auto& [key, left] : r.skipped) reported += left.count;
  EXPECT_EQ(reported, count) << "nothing else is left out\n" << r.SkippedLines();
  EXPECT_TRUE(r.unknown.empty()) << "an empty entity of a known kind is not an unknown kind";
}

// rays.dxf: a LINE from (0, 0) to (100, 60) gives the extent; an XLINE
// through (50, 30) at 45 degrees, a RAY from (10, 10) along +x and one from
// (10, 50) along -x are cut to that extent; an XLINE far outside is left out.
TEST_F(Imported, XlinesAndRaysAreCutToTheDrawingsExtent) {
  dxf::ImportReport r = Import("rays.dxf");
  ASSERT_EQ(r.polylines, 4);
  dxf::Vec3 lo = r.ToWorld({0, 0, 0}), hi = r.ToWorld({100, 60, 0});
  EXPECT_NEAR(r.extent.lo.x, lo.x, 1e-6 * r.scale) << "the rays do not widen the extent";
  EXPECT_NEAR(r.extent.hi.y, hi.y, 1e-6 * r.scale);
  auto ends = [&](ULONG polyline, double x0, double y0, double x1, double y1) {
    auto v = PolylineVertices(polyline);
    ASSERT_EQ(v.size(), 2u) << polyline;
    dxf::Vec3 a = r.ToWorld({x0, y0, 0}), b = r.ToWorld({x1, y1, 0});
    EXPECT_NEAR(v[0].x, a.x, 1e-2 * r.scale) << polyline;
    EXPECT_NEAR(v[0].y, a.y, 1e-2 * r.scale) << polyline;
    EXPECT_NEAR(v[1].x, b.x, 1e-2 * r.scale) << polyline;
    EXPECT_NEAR(v[1].y, b.y, 1e-2 * r.scale) << polyline;
  };
  ends(1, 20, 0, 80, 60);
  ends(2, 10, 10, 100, 10);
  ends(3, 10, 50, 0, 50);
  const auto& outside = r.skipped[{"XLINE", "outside the drawing's extent"}];
  EXPECT_EQ(outside.handles, std::vector<std::string>({"64"}));
  Show(1);
  POINT p = DrawingPixel(65, 45);
  EXPECT_EQ(Pixel(p.x, p.y), 0xFF0000u) << "the XLINE is drawn in its colour";
  EXPECT_EQ(zimShowPick(p.x, p.y), dxf::EntityId(1, 1));
}

}  // namespace

namespace {

// The kinds libdxflib does not read, each from a small drawing: where each
// draws, and where it leaves the window empty.
class Kinds : public Imported {
 protected:
  struct Probe {
    double x, y, z;
    bool drawn;
  };
  void ExpectProbes(const std::vector<Probe>& probes, USHORT render) {
    for (const Probe& p : probes) {
      POINT px = DrawingPixel(p.x, p.y, p.z);
      EXPECT_EQ(Covered(px.x, px.y), p.drawn) << p.x << "," << p.y << " render " << render;
    }
  }
};

// mesh.dxf: a MESH whose base cage is a cube from (0, 0, 0) to (20, 20, 20).
TEST_F(Kinds, MeshShowsItsBaseCage) {
  dxf::ImportReport r = Import("mesh.dxf");
  ASSERT_EQ(r.meshes, 1);
  void* wires = nullptr;
  EXPECT_EQ(zimShowGetWiresofMesh(0, wires), 48u) << "four edges of each of six faces";
  Show(0, 1);
  POINT top = DrawingPixel(10, 10, 20);
  EXPECT_FALSE(IsBackground(top.x, top.y));
  EXPECT_EQ(zimShowPick(top.x, top.y), dxf::EntityId(0, 0));
  Show(1, 0);
  ExpectProbes({{10, 0, 20, true}, {0, 10, 20, true}, {10, 10, 20, false}}, 1);
}

// table.dxf: an ACAD_TABLE at (100, 50) whose block *T1 is a grid of two by
// two cells 40 by 10, the text A1 in the first.
TEST_F(Kinds, TableShowsItsBlock) {
  dxf::ImportReport r = Import("table.dxf");
  EXPECT_EQ(r.polylines, 6);
  EXPECT_EQ(r.texts, 1);
  EXPECT_TRUE(r.unknown.empty());
  Show(1);
  ExpectProbes({{120, 50, 0, true}, {140, 45, 0, true}, {170, 30, 0, true}, {160, 35, 0, false}},
               1);
}

// mline.dxf: an MLINE of two elements, the first through (0, 0), (50, 0)
// and (50, 30), the second 5 to its right.
TEST_F(Kinds, MlineDrawsEachElement) {
  dxf::ImportReport r = Import("mline.dxf");
  EXPECT_EQ(r.polylines, 2);
  for (USHORT render : {USHORT(1), USHORT(0)}) {
    Show(render);
    ExpectProbes({{25, 0, 0, true},
                  {25, -5, 0, true},
                  {25, -2.5, 0, false},
                  {50, 15, 0, true},
                  {55, 15, 0, true},
                  {52.5, 15, 0, false}},
                 render);
  }
}

// wipeout.dxf: a red SOLID over (0, 0)-(100, 100), then a WIPEOUT over
// (25, 25)-(75, 75): the middle shows the background.
TEST_F(Kinds, WipeoutHidesWhatLiesUnderIt) {
  dxf::ImportReport r = Import("wipeout.dxf");
  ASSERT_EQ(r.meshes, 2);
  Show(0, 1);
  SavePicture("wipeout-d3d.png");
  POINT hidden = DrawingPixel(50, 50), shown = DrawingPixel(10, 10);
  std::uint32_t bg = Bgr(dxftest::kBackground), got = Pixel(hidden.x, hidden.y);
  for (int shift : {0, 8, 16}) {
    EXPECT_NEAR(int(got >> shift & 0xFF), int(bg >> shift & 0xFF), 2) << std::hex << got;
  }
  EXPECT_EQ(zimShowPick(hidden.x, hidden.y), dxf::EntityId(0, 1));
  EXPECT_EQ(Pixel(shown.x, shown.y) >> 16, 0xFFu) << "the SOLID around it";
}

// image.dxf: an IMAGE of 640 x 480 pixels of 0.1 at (10, 10), its file
// C:\pictures\site photo.png: its frame, and the file's name inside.
TEST_F(Kinds, ImageShowsItsFrameAndFileName) {
  dxf::ImportReport r = Import("image.dxf");
  EXPECT_EQ(r.polylines, 1);
  EXPECT_EQ(r.texts, 1);
  for (USHORT render : {USHORT(1), USHORT(0)}) {
    Show(render);
    ExpectProbes({{42, 10, 0, true}, {10, 34, 0, true}, {74, 40, 0, true}, {42, 34, 0, false}},
                 render);
    // The name along the bottom, in the image's colour (green).
    long green = 0;
    POINT a = DrawingPixel(11, 15), b = DrawingPixel(40, 10.5);
    for (int y = a.y; y <= b.y; ++y) {
      for (int x = a.x; x <= b.x; ++x) green += Pixel(x, y) == 0x00FF00u;
    }
    EXPECT_GT(green, 100) << "render " << render;
  }
}

// image_beside.dxf: a picture beside the drawing, image_quadrants.png (8 x 4
// pixels: red, blue; yellow, transparent), named by a path of another
// machine, in a frame of 80 x 40 at (0, 0), and again at (100, 0) clipped to
// its left half; image_halves.jpg (16 x 16: (200, 40, 40) left, (40, 40,
// 200) right), named relative to the drawing, in a frame of 40 x 40 at
// (0, 60).
TEST_F(Kinds, ImageShowsItsPictureWhenTheFileIsBesideTheDrawing) {
  dxf::ImportReport r = Import("image_beside.dxf");
  EXPECT_EQ(r.polylines, 3) << "the frames";
  EXPECT_EQ(r.texts, 3) << "the names, for where meshes are wires";
  EXPECT_GE(r.meshes, 5) << "a mesh or more for each colour of each picture";
  Show(0, 1);
  ShowBox(-5, -5, 185, 105);  // the clipped image's hidden half too
  SavePicture("image-beside-d3d.png");
  struct Probe {
    double x, y;
    dxf::Rgb colour;
    int tolerance;
  };
  const Probe probes[] = {
      {20, 30, {255, 0, 0}, 3},           {60, 30, {0, 0, 255}, 3},    {20, 14, {255, 255, 0}, 3},
      {60, 14, dxftest::kBackground, 0},  {120, 30, {255, 0, 0}, 3},   {120, 14, {255, 255, 0}, 3},
      {160, 30, dxftest::kBackground, 0}, {10, 90, {200, 40, 40}, 12}, {30, 90, {40, 40, 200}, 12},
  };
  for (const Probe& p : probes) {
    POINT px = DrawingPixel(p.x, p.y);
    const std::uint32_t got = Pixel(px.x, px.y), want = Bgr(p.colour);
    for (int shift : {0, 8, 16}) {
      EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), p.tolerance)
          << "at " << p.x << "," << p.y << ": " << std::hex << got;
    }
  }
  POINT red = DrawingPixel(20, 30);
  EXPECT_EQ(dxf::IdContainer(zimShowPick(red.x, red.y)), 0) << "the picture is a mesh";
  // The frames: the whole picture's, and the clipped one's along its clip
  // outline, not the picture's right edge.
  Show(1);
  ShowBox(-5, -5, 185, 105);
  ExpectProbes({{80, 20, 0, true}, {140, 25, 0, true}, {180, 20, 0, false}}, 1);
}

// multileader.dxf: a MULTILEADER from (20, 20) to (50, 50), a dogleg of 2
// along x, and two lines of MTEXT 2.5 high hanging from (52, 53).
TEST_F(Kinds, MultileaderIsALeaderAndAnMtext) {
  dxf::ImportReport r = Import("multileader.dxf");
  EXPECT_EQ(r.polylines, 2);
  EXPECT_EQ(r.texts, 2);
  Show(1);
  ShowBox(15, 15, 70, 60);
  ExpectProbes({{35, 35, 0, true}, {51, 50, 0, true}, {40, 30, 0, false}}, 1);
  long red = 0;
  POINT a = DrawingPixel(52, 53), b = DrawingPixel(60, 47);
  for (int y = a.y; y <= b.y; ++y) {
    for (int x = a.x; x <= b.x; ++x) red += Pixel(x, y) == 0xFF0000u;
  }
  EXPECT_GT(red, 30) << "the text below and right of its point";
  POINT above = DrawingPixel(55, 55);
  EXPECT_FALSE(Covered(above.x, above.y, 3));
}

}  // namespace

namespace {

// Patterns that cannot be drawn in their hatch end at once and draw the
// boundary: lines of gaps alone, dashes far finer than the hatch, lines far
// closer than it, and a pattern based far beyond the precision of its
// offsets.
TEST_F(Imported, PatternsThatCannotBeDrawnFallBackToTheBoundary) {
  const char* const families[] = {
      "53\n0\n43\n0\n44\n0\n45\n0\n46\n1\n79\n1\n49\n-0.000000001\n",
      "53\n0\n43\n0\n44\n0\n45\n0\n46\n1\n79\n2\n49\n0.000000001\n49\n-0.000000001\n",
      "53\n0\n43\n0\n44\n0\n45\n0\n46\n0.0000001\n79\n0\n",
      "53\n0\n43\n1e300\n44\n1e17\n45\n0\n46\n1\n79\n2\n49\n1\n49\n-1\n",
  };
  for (const char* family : families) {
    std::string hatch =
        "0\nHATCH\n8\n0\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n2\nP\n70\n0\n71\n0\n91\n1\n"
        "92\n2\n72\n0\n73\n1\n93\n4\n10\n0\n20\n0\n10\n100\n20\n0\n10\n100\n20\n100\n10\n0\n20\n100"
        "\n"
        "97\n0\n75\n0\n76\n1\n52\n0\n41\n1\n77\n0\n78\n1\n" +
        std::string(family) + "98\n0\n";
    zimShowClear();
    ASSERT_NE(zimShowAppendController(window), nullptr);
    dxf::ImportReport r = DrawText(Dxf(hatch));
    EXPECT_EQ(r.polylines, 1) << family;
    EXPECT_EQ(PolylineVertices(0).size(), 5u) << "the closed boundary";
  }
}

}  // namespace
