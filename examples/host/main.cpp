// A small host of the vorerar display library: it opens a window, draws a
// polyline and a mesh, picks each of them and writes the window as a PNG.
//
// Built with CMake (see CMakeLists.txt) or on its own with pkg-config:
//
//   c++ -std=c++20 main.cpp $(pkg-config --cflags --libs vorerar libpng) -o host
//
// Usage: vorerar_host_example [PICTURE.png]
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// The ids this host gives its entities; a pick hands them back.
constexpr LONG kPolylineId = 7;
constexpr LONG kMeshId = 8;

// Writes the window's pixels (blue, green, red, x) as an RGB PNG.
bool WritePicture(HWND window, const char* path) {
  int width = 0, height = 0, pitch = 0;
  const std::uint32_t* pixels = zimHostWindowPixels(window, &width, &height, &pitch);
  if (pixels == nullptr) return false;
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
      const auto* line = reinterpret_cast<const std::uint32_t*>(
          reinterpret_cast<const unsigned char*>(pixels) + static_cast<std::size_t>(y) * pitch);
      for (int x = 0; x < width; ++x) {
        row[3 * x] = static_cast<png_byte>(line[x] >> 16);
        row[3 * x + 1] = static_cast<png_byte>(line[x] >> 8);
        row[3 * x + 2] = static_cast<png_byte>(line[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  return std::fclose(file) == 0 && ok;
}

// Picks at the window pixel of a world point and reports what was found.
void Pick(const char* what, LONG id, double x, double y) {
  LONG px = 0, py = 0;
  zimShowW2S(px, py, x, y, 0);
  std::printf("%s %d at pixel (%d, %d): picked %d\n", what, id, px, py, zimShowPick(px, py));
}

}  // namespace

int main(int argc, char** argv) {
  const char* picture = argc > 1 ? argv[1] : "vorerar-host.png";
  // Linking vorerar::host loaded the display library, which registered its
  // operations in the globals library before main began.
  if (ZimGRegisteredCount() != ZIM_OPERATION_COUNT) {
    std::fprintf(stderr, "the display library is not loaded\n");
    return 1;
  }

  HWND window = zimHostCreateWindow(kWidth, kHeight);
  if (zimShowAppendController(window) == nullptr) {
    std::fprintf(stderr, "no display controller for the window\n");
    return 1;
  }
  zimShowOnSize(window, kWidth, kHeight);
  zimShowSetColorofBackground(0, 255, 255, 255);
  // Looking down on the x-y plane, one world unit per pixel.
  double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  double scale = 1.0;
  zimShowSetCameraData(eye, target, up, 0, 40000, kWidth, kHeight, scale, 0);
  zimShowRefreshCamera(0);

  // Pen 0 is the highlight pen; pen 1 draws the polyline in red.
  USHORT yellow[3] = {255, 220, 0}, red[3] = {220, 30, 30};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, yellow, 0);
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double zigzag[] = {-140, -80, 0, -110, 40, 0, -30, 40, 0, -20, -60, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(kPolylineId, zigzag, 4, 0));

  // The first material is the highlight material; the square uses a blue one.
  USHORT none[3] = {0, 0, 0}, blue[3] = {40, 80, 220};
  float highlight[4] = {1, 1, 0, 1}, black[4] = {0, 0, 0, 1};
  float ambient[4] = {0.1f, 0.2f, 0.5f, 1}, diffuse[4] = {0.15f, 0.3f, 0.85f, 1};
  zimShowCreateMaterial(0, none, highlight, highlight, black, black, 0.0f, 0);
  zimShowAppendMaterial(zimShowCreateMaterial(0, blue, ambient, diffuse, black, black, 0.0f, 0));
  ULONG mesh = zimShowCreateMesh(kMeshId);
  double corners[] = {20, -80, 0, 140, -80, 0, 140, 80, 0, 20, 80, 0};
  zimShowAppendVertexs(corners, 4);
  ULONG outline[] = {0, 1, 2, 3}, edges[] = {0, 1, 1, 2, 2, 3, 3, 0};
  zimShowAppendWires(edges, 8);
  zimShowAppendPolygon(outline, nullptr, 4, 0);
  zimShowAppendMesh(mesh);
  zimShowTrianglize();

  // The Direct3D renderer with shaded meshes, without the axis indicator;
  // build the display data, draw, and paint the window.
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  zimShowSetState(1);
  zimShowOpenAxis(0);
  zimShowPresent();
  zimShowRendering(window);

  Pick("polyline", kPolylineId, -70, 40);
  Pick("mesh", kMeshId, 80, 0);
  const bool written = WritePicture(window, picture);
  if (written) std::printf("wrote %s (%d x %d)\n", picture, kWidth, kHeight);

  zimShowClear();
  zimHostDestroyWindow(window);
  return written ? 0 : 1;
}
