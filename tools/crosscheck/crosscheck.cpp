// The cross-check: one set of scenes drawn through the host's operation
// pointers on each target (Linux on our stand-ins, Windows on the real GDI
// and Direct3D 9), and the comparison of what each drew.
//
//   vorerar_crosscheck draw FOLDER
//       draws every scene with every renderer into FOLDER: one picture per
//       scene and renderer (SCENE-RENDERER.ppm) and results.txt (picks,
//       rectangle and crossing selections, world-to-screen and back).
//   vorerar_crosscheck compare LINUX WINDOWS TABLE
//       compares two such folders: results exactly, GDI and print pictures
//       pixel for pixel, Direct3D pictures within the tolerance below; writes
//       the table of differences to TABLE and prints it. Fails when a
//       picture is missing, a Direct3D picture is beyond the tolerance or a
//       conversion differs; picks that differ are listed (the reasons are in
//       DIFFERENCES.md beside this file).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/gdi/gdihost.h"
#include "platform/win/winhost.h"
#include "tests/common/host_meshes.h"

namespace {

// With the camera Draw() sets, looking at the origin at scale 1, the window covers about -128 to
// 128 in x and -96 to 96 in y; the scenes' coordinates are chosen to fit in that.
constexpr int kW = 256;
constexpr int kH = 192;

// Direct3D: the pictures agree when at most kD3dShare of the pixels differ
// by more than kD3dLevel in a channel (edges rasterized by another
// implementation, anti-aliased glyphs).
constexpr int kD3dLevel = 48;
// For a 256 x 192 picture, 49152 pixels, this allows 983 pixels beyond the level; 984 is too many.
constexpr double kD3dShare = 0.02;

// One way of drawing a scene. The name becomes part of the picture's file name and the start of
// each result line, so both folders must come from the same names to be comparable.
struct Mode {
  const char* name;
  ZimRenderMode render;
  USHORT state;
};
// Draw() and Compare() both walk this table, so a mode added here is drawn and also expected in
// both folders.
constexpr Mode kModes[] = {{"d3d-wire", ZIM_RENDER_DIRECT3D, 0},
                           {"d3d-shaded", ZIM_RENDER_DIRECT3D, 1},
                           {"gdi", ZIM_RENDER_GDI, 1},
                           {"print", ZIM_RENDER_PRINT, 1}};

// ---- scenes ------------------------------------------------------------------

void HighlightPen() {
  // Each scene calls this before it creates anything else, so this pen comes first in every
  // scene's order of creation.
  USHORT yellow[3] = {255, 220, 0};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, yellow, 0);
}

// Pens of widths 1 and 3 pixels, dashed, circles, closed and filled
// polylines.
void Lines() {
  // Polylines take no pen argument, so the order of calls counts: each pen is created just before
  // the polylines meant for it. A width of 100 stands for 1 pixel and 300 for 3.
  HighlightPen();
  USHORT red[3] = {220, 30, 30}, blue[3] = {30, 60, 220}, green[3] = {20, 160, 40};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  // The count passed with an array is in points of three doubles, not in doubles: 12 values here
  // make 4 points. A count that is too large would read past the array.
  double zig[] = {-120, 80, 0, -80, 50, 0, -40, 80, 0, 0, 50, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(11, zig, 4, 0));
  zimShowCreatePen(nullptr, 0, 1.0f, 300, blue, 0);
  double wide[] = {-120, 30, 0, 0, 10, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(12, wide, 2, 0));
  float dashes[2] = {12, 6};
  zimShowCreatePen(dashes, 2, 1.0f, 100, green, 0);
  double dashed[] = {-120, -10, 0, 0, -10, 0, 0, -60, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(13, dashed, 3, 0));
  zimShowCreatePen(nullptr, 0, 1.0f, 100, blue, 0);
  double circle[] = {60, 50, 0, 95, 50, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(14, circle, 2, 0x1));
  // The first corner is repeated at the end, so a rectangle takes 5 points.
  double closed[] = {20, -20, 0, 110, -20, 0, 110, -80, 0, 20, -80, 0, 20, -20, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(15, closed, 5, 0x10));
  zimShowCreatePen(nullptr, 0, 1.0f, 100, green, 0);
  double filled[] = {40, -30, 0, 90, -30, 0, 65, -70, 0, 40, -30, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(16, filled, 4, 0x1010));
}

// A turned box and a plate with a square hole.
void Meshes() {
  HighlightPen();
  const vorerar::testing::MeshMaterials m = vorerar::testing::CreateMeshMaterials();
  // Like pens, materials go by order: each is appended before the mesh that is to have it, and the
  // triangulation comes after both meshes are in.
  zimShowAppendMaterial(m.box);
  vorerar::testing::AppendTurnedBox(21, 40, -60, 10);
  zimShowAppendMaterial(m.plate);
  vorerar::testing::AppendPlateWithHole(22, 20, -70, 120, 60, 45, -30, 95, 20);
  zimShowTrianglize();
}

// Latin and Chinese texts in three alignments, one of them turned.
void Texts() {
  HighlightPen();
  vorerar::testing::CreateMeshMaterials();
  USHORT yellow[3] = {255, 220, 0}, black[3] = {20, 20, 20}, red[3] = {200, 0, 0};
  zimShowCreateTextColor(yellow, 0);
  LOGFONTA lf{};
  lf.lfHeight = 200;
  std::strcpy(lf.lfFaceName, "DejaVu Sans");
  ULONG latin = zimShowAppendFont(&lf, 16.0);
  // The colour is created and then appended before the three texts below, which carry a font but
  // no colour of their own; the red one further down precedes the Chinese text in the same way.
  zimShowAppendTextColor(zimShowCreateTextColor(black, 0));
  const struct {
    LONG id;
    double x, y;
    USHORT align;
  } placed[] = {{31, -120, 80, 0}, {32, 0, 40, 6 | 24}, {33, 120, 0, 2 | 8}};
  for (const auto& t : placed) {
    double at[3] = {t.x, t.y, 0};
    zimShowAppendText(zimShowCreateText(t.id, "Cross check", at, t.align, latin, at, nullptr, 0));
  }
  LOGFONTA turned = lf;
  // Windows counts the escapement in tenths of a degree, so this text is turned by 30 degrees.
  // Only the copy is changed, and lf stays level.
  turned.lfEscapement = 300;
  ULONG tf = zimShowAppendFont(&turned, 16.0);
  double at[3] = {-100, -40, 0};
  zimShowAppendText(zimShowCreateText(34, "Turned", at, 24, tf, at, nullptr, 0));
  LOGFONTA cjk{};
  cjk.lfHeight = 200;
  cjk.lfCharSet = 134;  // GB2312
  std::strcpy(cjk.lfFaceName, "WenQuanYi Micro Hei");
  ULONG cf = zimShowAppendFont(&cjk, 24.0);
  zimShowAppendTextColor(zimShowCreateTextColor(red, 0));
  double cat[3] = {10, -60, 0};
  // "中文显示" in code page 936.
  zimShowAppendText(
      zimShowCreateText(35, "\xD6\xD0\xCE\xC4\xCF\xD4\xCA\xBE", cat, 24, cf, cat, nullptr, 0));
}

// Points in two shapes, grips with a selected and a hovered one.
void PointsAndGrips() {
  HighlightPen();
  USHORT green[3] = {0, 160, 0}, blue[3] = {0, 0, 200}, none[3] = {255, 220, 0};
  zimShowCreatePointShape(none, 0, 300, 0);
  ULONG a = zimShowCreatePointShape(green, 0, 500, 0);
  ULONG b = zimShowCreatePointShape(blue, 1, 700, 0);
  // Two rows of five points, 20 units apart from x = -110 to -30. The upper row falls from y = 60
  // to 40 with ids 41 to 45, the lower stays at y = 10 with ids 51 to 55, so a pick tells which
  // point was hit.
  for (int i = 0; i < 5; ++i) {
    double p[3] = {-110.0 + 20 * i, 60.0 - 5 * i, 0};
    zimShowAppendPointShape(a);
    zimShowAppendPoint(zimShowCreatePoint(p, 41 + i), 1);
    double q[3] = {-110.0 + 20 * i, 10.0, 0};
    zimShowAppendPointShape(b);
    zimShowAppendPoint(zimShowCreatePoint(q, 51 + i), 1);
  }
  double grips[] = {20, -40, 0, 60, -40, 0, 100, -40, 0, 60, -70, 0};
  zimShowAppendGripPoints(grips, 4);
  zimShowSetSelectGripPoint(1);
  zimShowSetOverGripPoint(2);
}

// Temporary data (plain, outlined and dotted pens, points, a text) and
// short-life data moved by its transform, over one polyline of the scene.
void Overlays() {
  HighlightPen();
  USHORT grey[3] = {90, 90, 90};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, grey, 0);
  double base[] = {-120, 0, 0, 120, 0, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(61, base, 2, 0));
  // Temporary data is cleared, filled and then presented. The scene's own polyline above is
  // appended separately and is not part of it.
  zimShowClearTempData();
  USHORT green[3] = {0, 200, 0}, magenta[3] = {255, 0, 255}, blue[3] = {0, 0, 255};
  // The bands start at y = 70, 45 and 20 for kinds 0, 1 and 2, far enough apart that each pen can
  // be told from the others in the picture.
  for (int kind = 0; kind < 3; ++kind) {
    zimShowSetTempPen(0, 0.0f, nullptr, 0, 1.0f, 100, kind == 2 ? blue : green, kind);
    double y = 70.0 - 25 * kind;
    double band[] = {-110, y, 0, -10, y, 0, 30, y - 15, 0};
    zimShowAppendTempPolylines(band, 3, 0);
  }
  double box[] = {60, 70, 0, 110, 70, 0, 110, 30, 0, 60, 30, 0, 60, 70, 0};
  zimShowAppendTempPolylines(box, 5, 0x1010);
  zimShowSetTempPointShape(500, magenta);
  double pts[] = {-100, -20, 0, -80, -20, 0, -60, -20, 0};
  zimShowAppendTempPoints(pts, 3);
  LOGFONTA lf{};
  lf.lfHeight = 200;
  std::strcpy(lf.lfFaceName, "DejaVu Sans");
  zimShowAppendTempFont(&lf, 16.0);
  zimShowSetColorofTempTexts(blue, 0);
  double tp[3] = {-110, -50, 0};
  zimShowAppendTempText(62, "Temp", tp, 24, 0, tp, nullptr, 0);
  zimShowPresentTempData();
  zimShowClearShortLifeData();
  // Between the begin and end calls the ordinary temporary-data functions are used to fill the
  // short-life data, so the pen and polyline below must stay inside the pair.
  zimShowBeginCreateShortLifeData();
  USHORT cyan[3] = {0, 190, 190};
  zimShowSetTempPen(0, 0.0f, nullptr, 0, 1.0f, 200, cyan, 0);
  double sel[] = {0, -30, 0, 100, -30, 0, 100, -80, 0};
  zimShowAppendTempPolylines(sel, 3, 0);
  zimShowEndCreateShortLifeData();
  // The translation stands in the last row of four: 10 in x and -5 in y. The point (0, -30) thus
  // moves to (10, -35).
  double move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, -5, 0, 1};
  zimShowShortLifeDataTransFormby(move);
}

struct Scene {
  const char* name;
  std::function<void()> build;
};

// Built once and then shared; the names, joined to those of kModes, form the picture names that
// Compare() looks for.
const std::vector<Scene>& Scenes() {
  static const std::vector<Scene> scenes = {{"lines", Lines},
                                            {"meshes", Meshes},
                                            {"texts", Texts},
                                            {"points", PointsAndGrips},
                                            {"overlays", Overlays}};
  return scenes;
}

// ---- drawing -------------------------------------------------------------------

bool WritePpm(const std::string& path, const std::uint32_t* px, int w, int h, int pitch) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    // The pitch is in bytes and may be larger than w * 4, so rows are found by byte arithmetic
    // rather than by stepping the pixel pointer.
    const auto* line = reinterpret_cast<const std::uint32_t*>(
        reinterpret_cast<const unsigned char*>(px) + static_cast<std::size_t>(y) * pitch);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = static_cast<unsigned char>(line[x] >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(line[x] >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(line[x]);
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

// A coordinate as text, the same on both C libraries (which spell a NaN's
// sign differently).
std::string Number(double v) {
  if (std::isnan(v)) return "nan";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// Picks and conversions of the scene as drawn: a line each, the same text
// on both targets when they agree.
void Results(const std::string& prefix, std::FILE* out) {
  // Samples the middle of each 8 x 8 cell: 24 rows from y = 4 to 188 with 32 picks each from x = 4
  // to 252.
  for (int y = 4; y < kH; y += 8) {
    std::fprintf(out, "%s pick row %d:", prefix.c_str(), y);
    for (int x = 4; x < kW; x += 8) std::fprintf(out, " %ld", static_cast<long>(zimShowPick(x, y)));
    std::fprintf(out, "\n");
  }
  const int rects[][4] = {{10, 10, 120, 80}, {130, 100, 110, 80}, {0, 0, kW, kH}};
  for (const auto& r : rects) {
    for (int sign : {1, -1}) {
      // Left to right: what lies inside; right to left: what it crosses.
      const int x = sign > 0 ? r[0] : r[0] + r[2] - 1;
      LONG* ids = nullptr;
      const LONG n = zimShowRectPick(ids, x, r[1], sign * r[2], r[3]);
      std::vector<long> sorted;
      for (LONG i = 0; ids != nullptr && i < n; ++i) sorted.push_back(ids[i]);
      // Sorted so that two targets returning the same ids in another order still give the same
      // line.
      std::sort(sorted.begin(), sorted.end());
      std::fprintf(out, "%s %s %d %d %d %d: %ld ids", prefix.c_str(),
                   sign > 0 ? "window" : "crossing", x, r[1], sign * r[2], r[3],
                   static_cast<long>(n));
      for (long id : sorted) std::fprintf(out, " %ld", id);
      std::fprintf(out, "\n");
    }
  }
  const double world[][3] = {{0, 0, 0}, {-50.5, 30.25, 0}, {100, -70, 10}, {127.9, 95.9, 0}};
  for (const auto& w : world) {
    LONG px = 0, py = 0;
    zimShowW2S(px, py, w[0], w[1], w[2]);
    std::fprintf(out, "%s w2s %g %g %g: %ld %ld\n", prefix.c_str(), w[0], w[1], w[2],
                 static_cast<long>(px), static_cast<long>(py));
  }
  const LONG screen[][2] = {{0, 0}, {10, 10}, {128, 96}, {255, 191}, {200, 37}};
  for (const auto& s : screen) {
    double x = 0, y = 0, z = 0;
    zimShowS2W(x, y, z, s[0], s[1]);
    std::fprintf(out, "%s s2w %ld %ld: %s %s %s\n", prefix.c_str(), static_cast<long>(s[0]),
                 static_cast<long>(s[1]), Number(x).c_str(), Number(y).c_str(), Number(z).c_str());
  }
}

// Draws every scene in every mode and writes the results beside the pictures. A scene or picture
// that fails is counted and the rest still runs; the return value is 1 if anything failed.
int Draw(const std::string& folder) {
  // The scenes call through the operation pointers, so nothing may be drawn until all of them are
  // registered.
  if (ZimGRegisteredCount() != ZIM_OPERATION_COUNT) {
    std::fprintf(stderr, "the display library is not loaded\n");
    return 1;
  }
  std::FILE* results = std::fopen((folder + "/results.txt").c_str(), "wb");
  if (results == nullptr) {
    std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
    return 1;
  }
  int failures = 0;
  for (const Scene& scene : Scenes()) {
    HWND window = zimHostCreateWindow(kW, kH);
    if (window == nullptr || zimShowAppendController(window) == nullptr) {
      std::fprintf(stderr, "%s: no window or controller\n", scene.name);
      ++failures;
      continue;
    }
    zimShowOnSize(window, kW, kH);
    zimShowSetd3dMultiSampleType(0);
    // Light grey: the white outline of a hovered grip shows.
    zimShowSetColorofBackground(0, 224, 224, 224);
    // The eye stands 20000 above the origin looking straight down with y up. With the planes at 0
    // and 40000, the target lies halfway through the depth range.
    double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    double scale = 1.0;
    zimShowSetCameraData(eye, target, up, 0, 40000, kW, kH, scale, 0);
    zimShowRefreshCamera(0);
    zimShowOpenAxis(0);
    // The scene is built once and then drawn in all modes, so differences between its pictures
    // come from the mode and not from the data.
    scene.build();
    for (const Mode& m : kModes) {
      zimShowSetRender(m.render);
      zimShowSetState(m.state);
      HDC page = nullptr;
      if (m.render == ZIM_RENDER_PRINT) {
        // The page has the window's size, so the print picture has the same dimensions as the
        // others.
        page = zimHostCreatePrinterDC(kW, kH);
        zimShowSetPrintInfo(page, window, 0, 0);
      }
      zimShowPresent();
      zimShowRendering(window);
      int w = 0, h = 0, pitch = 0;
      // The pixels belong to the page or the window, so they must be written out before the page
      // is deleted below.
      const std::uint32_t* px = page != nullptr ? zimHostPrinterPixels(page, &w, &h, &pitch)
                                                : zimHostWindowPixels(window, &w, &h, &pitch);
      const std::string name = std::string(scene.name) + "-" + m.name;
      if (px == nullptr || !WritePpm(folder + "/" + name + ".ppm", px, w, h, pitch)) {
        std::fprintf(stderr, "%s: no picture\n", name.c_str());
        ++failures;
      }
      Results(name, results);
      if (page != nullptr) {
        // The controller is detached from the page before the page is deleted, so that it does not
        // keep a handle to it for the next scene.
        zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
        zimHostDeletePrinterDC(page);
      }
    }
    zimShowClear();
    zimShowDeleteController(window);
    zimHostDestroyWindow(window);
  }
  std::fclose(results);
  return failures == 0 ? 0 : 1;
}

// ---- comparing -------------------------------------------------------------------

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};

// Reads only what WritePpm() produces: P6 with a maximum of 255. The limit of 8192 a side keeps a
// damaged header from asking for more than about 200 MB, and a file with too few pixels gives
// false.
bool ReadPpm(const std::string& path, Picture* p) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int max = 0;
  if (!(f >> magic >> p->w >> p->h >> max) || magic != "P6" || max != 255 || p->w <= 0 ||
      p->h <= 0 || p->w > 8192 || p->h > 8192)
    return false;
  // Takes the single line end after "255". Without this, every channel would be shifted by one
  // byte.
  f.get();
  p->rgb.resize(static_cast<std::size_t>(p->w) * p->h * 3);
  return static_cast<bool>(
      f.read(reinterpret_cast<char*>(p->rgb.data()), static_cast<std::streamsize>(p->rgb.size())));
}

// Splits each line at its first colon, so "lines-gdi w2s 0 0 0: 1 2" gives the key "lines-gdi w2s
// 0 0 0" and the value " 1 2", leading space included. A file that cannot be read gives an empty
// map, which Compare() counts as a failure.
std::map<std::string, std::string> ReadResults(const std::string& path) {
  std::map<std::string, std::string> out;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    // A file that went through a Windows text conversion may end its lines in CRLF; the '\r' would
    // otherwise make every value differ.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) out[line.substr(0, colon)] = line.substr(colon + 1);
  }
  return out;
}

// Goes through the pictures first and the result lines second, gathering the table as it goes, and
// carries on after a difference so that the table is complete. GDI and print pictures of equal
// size that differ are marked in the table but do not change the return value.
int Compare(const std::string& a, const std::string& b, const std::string& tablePath) {
  std::ostringstream table;
  bool ok = true;
  table << "picture | pixels differing | largest channel difference | first difference "
           "(x, y: Linux / Windows) | verdict\n";
  for (const Scene& scene : Scenes()) {
    for (const Mode& m : kModes) {
      const std::string name = std::string(scene.name) + "-" + m.name;
      Picture pa, pb;
      if (!ReadPpm(a + "/" + name + ".ppm", &pa) || !ReadPpm(b + "/" + name + ".ppm", &pb) ||
          pa.w != pb.w || pa.h != pb.h) {
        table << name << " | missing or of another size | | | differs\n";
        ok = false;
        continue;
      }
      const bool d3d = m.render == ZIM_RENDER_DIRECT3D;
      long differing = 0, beyond = 0;
      int largest = 0, firstX = -1, firstY = -1;
      for (int y = 0; y < pa.h; ++y)
        for (int x = 0; x < pa.w; ++x) {
          int d = 0;
          for (int c = 0; c < 3; ++c) {
            const std::size_t i = (static_cast<std::size_t>(y) * pa.w + x) * 3 + c;
            // A pixel's difference is that of its worst channel, not a sum: (220, 30, 30) against
            // (200, 90, 30) gives 60, which is beyond kD3dLevel.
            d = std::max(d, std::abs(pa.rgb[i] - pb.rgb[i]));
          }
          if (d == 0) continue;
          ++differing;
          if (d > kD3dLevel) ++beyond;
          largest = std::max(largest, d);
          // -1 means no difference so far. Rows are scanned from the top, so this keeps the
          // topmost differing pixel, the leftmost in its row.
          if (firstX < 0) {
            firstX = x;
            firstY = y;
          }
        }
      // The share counts only pixels beyond the level, while the table's count includes every
      // differing pixel. ReadPpm() refuses empty pictures, so the divisor is never 0.
      const double share = static_cast<double>(beyond) / (static_cast<double>(pa.w) * pa.h);
      std::string verdict = differing == 0 ? "same" : "differs";
      if (d3d && differing > 0)
        verdict = share <= kD3dShare ? "within tolerance" : "beyond tolerance";
      if (d3d && share > kD3dShare) ok = false;
      table << name << " | " << differing << " | " << largest << " | ";
      if (firstX >= 0) {
        const std::size_t i = (static_cast<std::size_t>(firstY) * pa.w + firstX) * 3;
        char buf[96];
        std::snprintf(buf, sizeof buf, "%d, %d: %02x%02x%02x / %02x%02x%02x", firstX, firstY,
                      pa.rgb[i], pa.rgb[i + 1], pa.rgb[i + 2], pb.rgb[i], pb.rgb[i + 1],
                      pb.rgb[i + 2]);
        table << buf;
      }
      table << " | " << verdict << "\n";
    }
  }
  const auto ra = ReadResults(a + "/results.txt"), rb = ReadResults(b + "/results.txt");
  long agree = 0, disagree = 0;
  std::ostringstream results;
  bool conversionsAgree = true;
  for (const auto& [key, value] : ra) {
    const auto it = rb.find(key);
    if (it != rb.end() && it->second == value) {
      ++agree;
      continue;
    }
    ++disagree;
    // The spaces around the words keep the match to the kind of result, as written by Results(). A
    // conversion missing from the second folder counts as a disagreement too.
    if (key.find(" w2s ") != std::string::npos || key.find(" s2w ") != std::string::npos)
      conversionsAgree = false;
    results << key << ":\n  Linux  " << value << "\n  Windows"
            << (it != rb.end() ? it->second : std::string(" (missing)")) << "\n";
  }
  // The loop above sees only the keys of the first folder; this one adds those found in the second
  // alone.
  for (const auto& [key, value] : rb)
    if (ra.find(key) == ra.end()) {
      ++disagree;
      results << key << ": only on Windows\n";
    }
  table << "\npicks and conversions: " << agree << " agree, " << disagree << " differ\n"
        << results.str();
  // Conversions are arithmetic and must agree; a pick reads the pixels of
  // the pick pass, whose rasterization differs as the table explains.
  if (!conversionsAgree || ra.empty() || ra.size() != rb.size()) ok = false;
  table << "\nDirect3D tolerance: at most " << kD3dShare * 100
        << "% of the pixels differing by more than " << kD3dLevel << " in a channel\n";
  std::ofstream(tablePath) << table.str();
  std::fputs(table.str().c_str(), stdout);
  return ok ? 0 : 1;
}

}  // namespace

// The exit status is 0 for success, 1 when drawing or comparing failed, and 2 for wrong arguments,
// so a script can tell a real difference from a mistyped command.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "draw") == 0) return Draw(argv[2]);
  if (argc == 5 && std::strcmp(argv[1], "compare") == 0) return Compare(argv[2], argv[3], argv[4]);
  std::fprintf(stderr,
               "usage: vorerar_crosscheck draw FOLDER\n"
               "       vorerar_crosscheck compare LINUX WINDOWS TABLE\n");
  return 2;
}
