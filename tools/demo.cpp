// The demo host: loads the display library, builds a small drawing through
// the host's operation pointers on a headless window, renders it with the
// GDI and the Direct3D renderers, draws overlays over it as a host does while
// the user works, picks a few points, prints a page, saves the drawing as a
// scene file and opens it in a second window, and writes each picture (with
// the scene's thumbnail) as a PNG file in the current folder. Where the DXF
// importer is built it also imports a real drawing, a map of the United
// States, and writes its picture.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/gdi/gdihost.h"
#include "platform/win/winbase.h"
#include "platform/win/winhost.h"
#include "png.h"
#ifdef VORERAR_DEMO_DRAWING
#include "tools/common/camera.h"
#include "tools/dxf/import.h"
#endif

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Ids the host gives its entities; picking gives them back.
enum : LONG {
  kRedLine = 10,
  kDashedLine = 11,
  kCircle = 12,
  kFirstPoint = 20,
  kBox = 30,
  kPlate = 31,
  kTitle = 40,
  kDimension = 41,
  kChineseLabel = 42,
};

std::vector<std::string> gWritten;

void SaveWindow(HWND window, const std::string& file, const std::string& what) {
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
  if (WritePng(file, px, w, h, pitch)) gWritten.push_back(file + ": " + what);
}

void BuildDrawing() {
  // Pens: pen 0 is the highlight pen; then a thin red pen and a wide dashed
  // blue one.
  USHORT yellow[3] = {255, 220, 0}, red[3] = {220, 30, 30}, blue[3] = {40, 80, 220};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, yellow, 0);
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double zigzag[] = {-280, -180, 0, -200, -100, 0, -120, -180, 0, -40, -100, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(kRedLine, zigzag, 4, 0));
  // A circle: its centre, then the points of its outline.
  std::vector<double> circle = {-180, 110, 0};
  for (int i = 0; i <= 64; ++i) {
    double a = 2 * M_PI * i / 64;
    circle.insert(circle.end(), {-180 + 70 * std::cos(a), 110 + 70 * std::sin(a), 0});
  }
  zimShowAppendPolylines(zimShowCreatePolylines(kCircle, circle.data(), 66, 1));
  float dashes[] = {12, 6};
  zimShowCreatePen(dashes, 2, 1.0f, 300, blue, 0);
  double frame[] = {-300, -220, 0, 300, -220, 0, 300, 220, 0, -300, 220, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(kDashedLine, frame, 4, 0x10));

  // Point shapes and points: a row of green squares.
  USHORT green[3] = {20, 160, 60};
  zimShowCreatePointShape(green, 0, 700, 0);
  for (int i = 0; i < 5; ++i) {
    double p[3] = {-260.0 + 50 * i, -40, 0};
    ULONG index = zimShowCreatePoint(p, kFirstPoint + i);
    zimShowAppendPoint(index, 1);
  }

  // Materials: the first opaque material is the highlight material; then an
  // orange one for a box and a grey-blue one for a plate with a hole.
  USHORT none[3] = {0, 0, 0};
  float hiAmbient[4] = {1, 1, 0, 1}, hiDiffuse[4] = {1, 1, 0, 1};
  float black[4] = {0, 0, 0, 1};
  zimShowCreateMaterial(0, none, hiAmbient, hiDiffuse, black, black, 0.0f, 0);
  USHORT orange[3] = {230, 140, 40}, slate[3] = {90, 120, 160};
  float orangeA[4] = {0.5f, 0.3f, 0.1f, 1}, orangeD[4] = {0.9f, 0.55f, 0.15f, 1};
  float slateA[4] = {0.2f, 0.25f, 0.35f, 1}, slateD[4] = {0.35f, 0.47f, 0.63f, 1};
  LONG boxMaterial = zimShowCreateMaterial(0, orange, orangeA, orangeD, black, black, 0.0f, 0);
  LONG plateMaterial = zimShowCreateMaterial(0, slate, slateA, slateD, black, black, 0.0f, 0);

  // A box of 120 units, turned so that three faces show.
  zimShowAppendMaterial(boxMaterial);
  ULONG box = zimShowCreateMesh(kBox);
  double corners[8][3];
  for (int i = 0; i < 8; ++i) {
    double x = (i & 1) ? 60 : -60, y = (i & 2) ? 60 : -60, z = (i & 4) ? 60 : -60;
    // Turn 30 degrees about z, then tilt 25 degrees about x.
    double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    double x1 = c * x - s * y, y1 = s * x + c * y;
    double ct = std::cos(0.44), st = std::sin(0.44);
    corners[i][0] = 150 + x1;
    corners[i][1] = 90 + ct * y1 - st * z;
    corners[i][2] = st * y1 + ct * z;
  }
  zimShowAppendVertexs(&corners[0][0], 8);
  ULONG faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  ULONG edges[] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
  zimShowAppendWires(edges, 24);
  for (auto& f : faces) zimShowAppendPolygon(f, nullptr, 4, 0);
  zimShowAppendMesh(box);

  // A plate with a square hole.
  zimShowAppendMaterial(plateMaterial);
  ULONG plate = zimShowCreateMesh(kPlate);
  double plateCorners[] = {40,  -190, 0, 280, -190, 0, 280, -30, 0, 40,  -30, 0,
                           120, -150, 0, 200, -150, 0, 200, -70, 0, 120, -70, 0};
  zimShowAppendVertexs(plateCorners, 8);
  ULONG outline[] = {0, 1, 2, 3}, hole[] = {4, 5, 6, 7};
  ULONG plateEdges[] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4};
  zimShowAppendWires(plateEdges, 16);
  ULONG polygon = zimShowAppendPolygon(outline, nullptr, 4, 0);
  zimShowAppendHole(polygon, hole, 4);
  zimShowAppendMesh(plate);
  zimShowTrianglize();

  // Texts: a title, a dimension label turned along the box's left edge and
  // a Chinese label (code page 936). Text colour 0 is the highlight colour.
  USHORT ink[3] = {30, 30, 40}, dimension[3] = {40, 80, 220}, label[3] = {200, 40, 120};
  zimShowCreateTextColor(yellow, 0);
  auto text = [](LONG id, const char* face, double height, LONG weight, LONG escapement,
                 USHORT* color, const char* s, double x, double y, USHORT align) {
    LOGFONTA lf{};
    lf.lfHeight = static_cast<LONG>(height * 10);
    lf.lfWeight = weight;
    lf.lfEscapement = escapement;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
    ULONG font = zimShowAppendFont(&lf, height);
    zimShowCreateTextColor(color, 0);
    double at[3] = {x, y, 0};
    zimShowAppendText(zimShowCreateText(id, s, at, align, font, at, nullptr, 0));
  };
  text(kTitle, "Arial", 24, 700, 0, ink, "vorerar demo drawing", 0, 190, 24 | 6);
  text(kDimension, "Arial", 14, 400, 900, dimension, "120.00", 50, 60, 8 | 6);
  // "中文标注" (Chinese label)
  text(kChineseLabel, "SimSun", 22, 400, 0, label, "\xD6\xD0\xCE\xC4\xB1\xEA\xD7\xA2", -260, 20,
       24);

  // Grips on the zigzag's corners.
  zimShowAppendGripPoints(zigzag, 4);
}

// World point to window pixel through the library.
POINT Pixel(double x, double y) {
  LONG px = 0, py = 0;
  zimShowW2S(px, py, x, y, 0);
  return POINT{px, py};
}

struct Probe {
  const char* what;
  double x, y;
};
const Probe kProbes[] = {{"the red zigzag", -200, -100},  {"the third green point", -160, -40},
                         {"the orange box", 150, 90},     {"the plate", 60, -110},
                         {"the plate's hole", 160, -110}, {"the title", -8, 198},
                         {"the Chinese label", -250, 28}, {"empty space", -40, 60}};

// The ids the current controller picks at the probes.
std::vector<LONG> Picks() {
  std::vector<LONG> ids;
  for (const Probe& p : kProbes) {
    POINT at = Pixel(p.x, p.y);
    ids.push_back(zimShowPick(at.x, at.y));
  }
  return ids;
}

// -1 is nothing there. The GDI renderer draws meshes as their wires (the
// edges the host gave) and picks them by those wires alone, so a pick
// inside a face of the box or the plate finds nothing on GDI; Direct3D
// fills and picks the faces.
void ReportPicks(const char* renderer) {
  std::vector<LONG> ids = Picks();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    POINT at = Pixel(kProbes[i].x, kProbes[i].y);
    std::printf("  %s: pick at pixel (%d, %d), %s, found id %d\n", renderer, static_cast<int>(at.x),
                static_cast<int>(at.y), kProbes[i].what, static_cast<int>(ids[i]));
  }
  if (std::string(renderer) == "GDI") {
    std::printf(
        "  (-1: nothing there. GDI draws meshes as their wires and picks them by their wires,\n"
        "   so a pick inside the box's or the plate's faces finds nothing; Direct3D fills and\n"
        "   picks the faces.)\n");
  }
}

// Saves the drawing, opens it in a second window and compares what is
// picked there; writes the thumbnail stored in the file.
void SaveAndOpen(HWND window) {
  const char* scene = "vorerar-demo.kx";
  zimShowSave(scene);
  const std::vector<LONG> before = Picks();
  HWND second = zimHostCreateWindow(kWidth, kHeight);
  if (zimShowAppendController(second) == nullptr) {
    std::printf("Could not create a second display controller.\n");
    zimHostDestroyWindow(second);
    return;
  }
  zimShowSetCurrentController(second);
  zimShowOnSize(second, kWidth, kHeight);
  // The background is the host's, not the file's: each window is told.
  zimShowSetColorofBackground(0, 245, 245, 240);
  zimShowOpen(scene);
  const std::vector<LONG> after = Picks();
  std::size_t agree = 0;
  for (std::size_t i = 0; i < before.size(); ++i) agree += before[i] == after[i];
  std::printf("Saved the drawing as %s and opened it in a second window: %zu of %zu picks %s.\n",
              scene, agree, before.size(),
              agree == before.size() ? "agree" : "agree; others differ");
  SaveWindow(second, "vorerar-opened.png", "the opened scene in the second window");

  std::vector<std::uint32_t> thumbnail(256 * 256, 0);
  zimShowGetThumbnails(scene, reinterpret_cast<unsigned char*>(thumbnail.data()));
  if (WritePng("vorerar-thumbnail.png", thumbnail.data(), 256, 256, 256 * 4)) {
    gWritten.push_back("vorerar-thumbnail.png: the thumbnail stored in the scene file");
  }
  zimShowDeleteController(second);
  zimHostDestroyWindow(second);
  zimShowSetCurrentController(window);
}

// What a CAD user sees while working: a rubber band from the zigzag's last
// corner to the cursor (temporary data, rebuilt at every mouse move) and the
// circle dragged as a selection (short-life data, moved by a transform).
void DrawOverlays(HWND window) {
  zimShowClearShortLifeData();
  zimShowBeginCreateShortLifeData();
  USHORT violet[3] = {150, 60, 200};
  zimShowSetTempPen(0, 0.0f, nullptr, 0, 1.0f, 200, violet, 0);
  std::vector<double> circle;
  for (int i = 0; i <= 48; ++i) {
    double a = 2 * M_PI * i / 48;
    circle.insert(circle.end(), {-180 + 70 * std::cos(a), 110 + 70 * std::sin(a), 0});
  }
  zimShowAppendTempPolylines(circle.data(), 49, 0);
  zimShowSetTempPointShape(800, violet);
  double centre[3] = {-180, 110, 0};
  zimShowAppendTempPoints(centre, 1);
  zimShowEndCreateShortLifeData();

  // The mouse moves: each move clears, appends and presents the rubber band
  // again, and the selection follows by its transform alone.
  for (int move = 1; move <= 10; ++move) {
    double cursor[3] = {-40.0 + 12 * move, -100.0 + 15 * move, 0};
    zimShowClearTempData();
    USHORT black[3] = {20, 20, 20}, red[3] = {220, 30, 30};
    zimShowSetTempPen(0, 0.0f, nullptr, 0, 1.0f, 100, black, 1);  // outlined
    double band[6] = {-40, -100, 0, cursor[0], cursor[1], 0};
    zimShowAppendTempPolylines(band, 2, 0);
    zimShowSetTempPointShape(700, red);
    zimShowAppendTempPoints(cursor, 1);
    // The band's length beside the cursor, as a CAD program shows it.
    LOGFONTA lf{};
    lf.lfHeight = 140;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
    ULONG font = zimShowAppendTempFont(&lf, 14.0);
    zimShowSetColorofTempTexts(red, 0);
    char length[32];
    std::snprintf(length, sizeof length, "%.2f", std::hypot(cursor[0] + 40, cursor[1] + 100));
    double at[3] = {cursor[0] + 10, cursor[1] - 4, 0};
    zimShowAppendTempText(0, length, at, 24, font, at, nullptr, 0);
    zimShowPresentTempData();
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 14.0 * move, -9.0 * move, 0, 1};
    zimShowShortLifeDataTransFormby(m);
    zimShowRendering(window);
  }
}

#ifdef VORERAR_DEMO_DRAWING
// A real drawing in a window of its own, through the importer.
void ImportDrawing() {
  HWND window = zimHostCreateWindow(kWidth, kHeight);
  if (zimShowAppendController(window) == nullptr) return;
  zimShowOnSize(window, kWidth, kHeight);
  zimShowSetColorofBackground(0, 33, 40, 48);
  dxf::ImportReport report;
  std::string error;
  if (!dxf::ImportFile(VORERAR_DEMO_DRAWING, report, error)) {
    std::printf("The sample drawing could not be imported: %s\n", error.c_str());
  } else {
    std::string summary = report.Summary();
    for (size_t at = summary.find('\n'); at != std::string::npos; at = summary.find('\n', at + 3)) {
      summary.replace(at, 1, "\n  ");
    }
    std::printf("Imported the sample drawing usa.dxf:\n  %s\n", summary.c_str());
    zimShowSetRender(ZIM_RENDER_DIRECT3D);
    zimShowSetState(1);
    zimShowPresent();
    view::ApplyCamera(view::NamedView("top", kWidth, kHeight, view::Camera{}), 0);
    SaveWindow(window, "vorerar-usa.png", "the map of usa.dxf imported and drawn by Direct3D");
  }
  zimShowDeleteController(window);
  zimHostDestroyWindow(window);
}
#endif

}  // namespace

int main() {
  std::printf("vorerar demo: %d of %d operations registered by loading the library.\n",
              ZimGRegisteredCount(), ZIM_OPERATION_COUNT);
  HWND window = zimHostCreateWindow(kWidth, kHeight);
  if (zimShowAppendController(window) == nullptr) {
    std::printf("Could not create a display controller.\n");
    return 1;
  }
  zimShowOnSize(window, kWidth, kHeight);
  zimShowSetColorofBackground(0, 245, 245, 240);
  double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  double scale = 1.0;  // one world unit per pixel
  zimShowSetCameraData(eye, target, up, 0, 40000, kWidth, kHeight, scale, 0);
  zimShowRefreshCamera(0);

  BuildDrawing();
  std::printf(
      "Built a drawing of pens, polylines, a circle, points, a box, a plate with a hole, "
      "texts and grips.\n");

  zimShowPresent();
  // The containers count what they hold when they build their renderer data.
  char statistics[256] = {};
  zimShowCalStatistic(statistics);
  std::printf("Statistics: %s\n", platform::Cp936ToUtf8(statistics).c_str());
  zimShowRendering(window);
  SaveWindow(window, "vorerar-gdi.png", "the drawing through the GDI renderer");
  ReportPicks("GDI");

  DrawOverlays(window);
  SaveWindow(window, "vorerar-overlays.png",
             "a rubber band and a dragged selection over the drawing (GDI)");
  zimShowClearTempData();
  zimShowClearShortLifeData();
  zimShowShortLifeDataTransFormby(nullptr);

  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  if (zimShowGetCurRender() == ZIM_RENDER_DIRECT3D) {
    zimShowSetState(0);
    zimShowPresent();
    zimShowRendering(window);
    SaveWindow(window, "vorerar-d3d-wire.png", "the Direct3D renderer in wire frame");
    zimShowSetState(1);
    zimShowPresent();
    zimShowRendering(window);
    SaveWindow(window, "vorerar-d3d-shaded.png", "the Direct3D renderer with shaded meshes");
    ReportPicks("Direct3D");
    zimShowSetRender(ZIM_RENDER_GDI);
  } else {
    std::printf("  The Direct3D renderer is not available.\n");
  }

  // Print the same view onto a page of the window's size; the print area
  // starts at the page's corner, so nothing is offset.
  HDC printer = zimHostCreatePrinterDC(kWidth, kHeight);
  zimShowSetPrintInfo(printer, window, 0, 0);
  zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, kWidth, kHeight));
  zimShowSetPrintViewScale(scale);  // the scale the printer uses
  zimShowSetRender(ZIM_RENDER_PRINT);
  if (zimShowGetCurRender() == ZIM_RENDER_PRINT) {
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* page = zimHostPrinterPixels(printer, &w, &h, &pitch);
    if (WritePng("vorerar-print.png", page, w, h, pitch)) {
      gWritten.push_back("vorerar-print.png: the printed page");
    }
    zimShowSetRender(ZIM_RENDER_GDI);
  } else {
    std::printf("  The print renderer is not available.\n");
  }
  zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
  zimHostDeletePrinterDC(printer);
  // Printing leaves the view in an interaction, as a drag does; the host
  // ends it with a refresh of the camera.
  zimShowRefreshCamera(0);

  SaveAndOpen(window);

#ifdef VORERAR_DEMO_DRAWING
  ImportDrawing();
#endif

  if (gWritten.empty()) {
    std::printf("No picture was written.\n");
  } else {
    std::printf("Wrote %zu picture%s in the current folder:\n", gWritten.size(),
                gWritten.size() == 1 ? "" : "s");
    for (const std::string& w : gWritten) std::printf("  %s\n", w.c_str());
  }
  zimShowClear();
  zimHostDestroyWindow(window);
  return 0;
}
