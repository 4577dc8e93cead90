// A first host of the display library, the program the getting-started page
// (docs/getting-started.md) walks through: a window and its controller,
// lines and a circle, a mesh with a hole, texts in code page 936, picks,
// saving and opening a scene file, and printing a page. The suite builds and
// runs it, so every call the page shows compiles and does what the page
// says; it exits with 1 when a pick or the opened scene differs.
//
// Build it against an installed library with
//   c++ -std=c++20 getting_started.cpp $(pkg-config --cflags --libs vorerar)
//       -Wl,-rpath,$(pkg-config --variable=libdir vorerar) -o first-host
#include <cmath>
#include <cstdio>
#include <vector>

//! [includes]
#include "ZimGlobals.h"            // the operation pointers: zimShowCreatePen, ...
#include "platform/gdi/gdihost.h"  // printer pages
#include "platform/win/winhost.h"  // headless windows
//! [includes]

namespace {

// The ids the host gives its entities; a pick gives them back.
enum : LONG { kFrame = 1, kCircle = 2, kPlate = 3, kTitle = 4, kLabel = 5 };

int failures = 0;
void Expect(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  failures += ok ? 0 : 1;
}

// The id under a world point of the drawing.
LONG PickAt(double x, double y) {
  LONG px = 0, py = 0;
  zimShowW2S(px, py, x, y, 0);
  return zimShowPick(px, py);
}

}  // namespace

int main() {
  //! [loaded]
  // Linking libvorerar.so (kept with --no-as-needed) registered every
  // operation before main; a host that loads it later calls ZimGLoadVorerar.
  if (ZimGRegisteredCount() != ZIM_OPERATION_COUNT) return 1;
  //! [loaded]

  //! [window]
  // A window of 640 x 480 pixels and its display controller, which becomes
  // the current one: every later call works on it.
  const int width = 640, height = 480;
  HWND window = zimHostCreateWindow(width, height);
  if (zimShowAppendController(window) == nullptr) return 1;
  zimShowOnSize(window, width, height);
  zimShowSetColorofBackground(0, 255, 255, 255);
  // Looking down on the plane z = 0 from far above, one pixel per unit,
  // the origin in the middle of the window.
  double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  double scale = 1.0;
  zimShowSetCameraData(eye, target, up, 0, 40000, width, height, scale, 0);
  zimShowRefreshCamera(0);
  //! [window]

  //! [lines]
  // Pen 0 is the highlight pen; every pen after it draws the polylines
  // appended while it is the last one made.
  USHORT yellow[3] = {255, 200, 0}, blue[3] = {30, 60, 200};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, yellow, 0);
  zimShowCreatePen(nullptr, 0, 1.0f, 100, blue, 0);
  // A closed frame (type 0x10: the last point joins the first).
  double frame[] = {-300, -220, 0, 300, -220, 0, 300, 220, 0, -300, 220, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(kFrame, frame, 4, 0x10));
  // A circle (type 1): its centre first, then the points of its outline.
  std::vector<double> circle = {-150, 80, 0};
  for (int i = 0; i <= 64; ++i) {
    const double a = 2 * M_PI * i / 64;
    circle.insert(circle.end(), {-150 + 80 * std::cos(a), 80 + 80 * std::sin(a), 0});
  }
  zimShowAppendPolylines(zimShowCreatePolylines(kCircle, circle.data(), 66, 1));
  //! [lines]

  //! [mesh]
  // Material 0 is the highlight material; the plate takes the next one.
  USHORT none[3] = {0, 0, 0}, slate[3] = {90, 120, 160};
  float highlight[4] = {1, 1, 0, 1}, black[4] = {0, 0, 0, 1};
  float slateAmbient[4] = {0.2f, 0.25f, 0.35f, 1}, slateDiffuse[4] = {0.35f, 0.47f, 0.63f, 1};
  zimShowCreateMaterial(0, none, highlight, highlight, black, black, 0.0f, 0);
  zimShowAppendMaterial(
      zimShowCreateMaterial(0, slate, slateAmbient, slateDiffuse, black, black, 0.0f, 0));
  // A plate from (20, -180) to (280, 0) with a square hole in its middle:
  // the vertices, the wires (edges as index pairs), one polygon and its hole.
  ULONG plate = zimShowCreateMesh(kPlate);
  double corners[] = {20,  -180, 0, 280, -180, 0, 280, 0,   0, 20,  0,   0,
                      110, -130, 0, 190, -130, 0, 190, -50, 0, 110, -50, 0};
  zimShowAppendVertexs(corners, 8);
  ULONG wires[] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4};
  zimShowAppendWires(wires, 16);
  ULONG outline[] = {0, 1, 2, 3}, hole[] = {4, 5, 6, 7};
  zimShowAppendHole(zimShowAppendPolygon(outline, nullptr, 4, 0), hole, 4);
  zimShowAppendMesh(plate);
  zimShowTrianglize();  // the polygons into triangles, holes left open
  //! [mesh]

  //! [texts]
  // Text colour 0 is the highlight colour. A font is a LOGFONT with its
  // height in world units; strings are code page 936 (GBK) bytes.
  USHORT ink[3] = {20, 20, 30};
  zimShowCreateTextColor(yellow, 0);
  zimShowCreateTextColor(ink, 0);
  LOGFONTA lf{};
  lf.lfHeight = 300;
  lf.lfWeight = 700;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
  ULONG font = zimShowAppendFont(&lf, 30.0);
  double at[3] = {0, 150, 0};  // the position; here also the anchor
  // Alignment 24 | 6: centred on the position.
  zimShowAppendText(zimShowCreateText(kTitle, "First host", at, 24 | 6, font, at, nullptr, 0));
  // "平面图" (floor plan) in code page 936, in a face with Chinese glyphs.
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "SimSun");
  ULONG chinese = zimShowAppendFont(&lf, 30.0);
  double labelAt[3] = {60, 40, 0};
  zimShowAppendText(zimShowCreateText(kLabel, "\xC6\xBD\xC3\xE6\xCD\xBC", labelAt, 24, chinese,
                                      labelAt, nullptr, 0));
  //! [texts]

  //! [draw]
  // Builds what the renderer draws from the data, then paints the window.
  // Direct3D fills the mesh (state 1: shaded); GDI draws meshes as wires.
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  zimShowSetState(1);
  zimShowPresent();
  zimShowRendering(window);
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* pixels = zimHostWindowPixels(window, &w, &h, &pitch);
  //! [draw]
  Expect(pixels != nullptr && w == width && h == height, "the window has its pixels");

  //! [pick]
  // The id of what the window shows at a pixel (-1: nothing), and every id
  // in a rectangle. On Direct3D a pick inside the plate finds it, one in
  // its hole does not; on GDI meshes are picked by their wires.
  const LONG onPlate = PickAt(60, -90);
  const LONG inHole = PickAt(150, -90);
  const LONG onCircle = PickAt(-150 + 80, 80);
  LONG* ids = nullptr;
  const LONG count = zimShowRectPick(ids, 0, 0, width, height);  // the whole window
  //! [pick]
  const bool d3d = zimShowGetCurRender() == ZIM_RENDER_DIRECT3D;
  Expect(!d3d || onPlate == kPlate, "a pick on the plate finds it");
  Expect(inHole == -1, "a pick in the plate's hole finds nothing");
  Expect(onCircle == kCircle, "a pick on the circle finds it");
  Expect(count >= 4, "the rectangle holds every entity");

  //! [save]
  // Saves the controller's data, dirs and camera as a scene file, and opens
  // it in a second window; the picks there are the same.
  zimShowSave("first-host.kx");
  HWND second = zimHostCreateWindow(width, height);
  zimShowAppendController(second);  // now the current controller
  zimShowOnSize(second, width, height);
  zimShowOpen("first-host.kx");
  const LONG reopened = PickAt(-150 + 80, 80);
  zimShowDeleteController(second);  // the first window's controller is current again
  zimHostDestroyWindow(second);
  zimShowSetCurrentController(window);
  //! [save]
  Expect(reopened == kCircle, "the opened scene picks the circle");

  //! [print]
  // Prints the view onto a white page of the window's size: the printer
  // page, the area of the page and of the window, the scale, then the print
  // renderer draws it.
  HDC page = zimHostCreatePrinterDC(width, height);
  zimShowSetPrintInfo(page, window, 0, 0);
  zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, width, height));
  zimShowSetPrintViewScale(scale);
  zimShowSetRender(ZIM_RENDER_PRINT);
  const std::uint32_t* printed = zimHostPrinterPixels(page, &w, &h, &pitch);
  //! [print]
  long inked = 0;
  for (int i = 0; printed != nullptr && i < h * (pitch / 4); ++i) {
    inked += (printed[i] & 0xFFFFFF) != 0xFFFFFF;
  }
  Expect(inked > 500, "the page shows the drawing");
  //! [print end]
  zimShowSetRender(ZIM_RENDER_DIRECT3D);  // back to the screen renderer
  zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
  zimHostDeletePrinterDC(page);
  zimShowRefreshCamera(0);  // printing leaves the view as a drag does
  //! [print end]

  //! [end]
  zimShowClear();  // every controller and its memory
  zimHostDestroyWindow(window);
  //! [end]
  return failures == 0 ? 0 : 1;
}
