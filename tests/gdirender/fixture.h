// Headless windows, a device record whose camera maps world units 1:1 to
// pixels, and pixel helpers for the GDI and print renderer tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "platform/gdi/gdihost.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/winbase.h"
#include "platform/win/winhost.h"
#include "platform/win/winuser.h"
#include "render/gdirender.h"
#include "render/printrender.h"

namespace vorerar::gdirendertest {

// Pixel value (0xRRGGBB) of a colour as read back.
constexpr std::uint32_t Px(int r, int g, int b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
         static_cast<std::uint32_t>(b);
}

inline std::uint32_t PixelAt(const std::uint32_t* bits, int width, int height, int pitch, int x,
                             int y) {
  if (bits == nullptr || x < 0 || y < 0 || x >= width || y >= height) return 0xDEADBEEFu;
  return bits[static_cast<std::size_t>(y) * (pitch / 4) + x] & 0xFFFFFFu;
}

inline std::uint32_t WindowPixel(HWND w, int x, int y) {
  int width = 0, height = 0, pitch = 0;
  const std::uint32_t* bits = zimHostWindowPixels(w, &width, &height, &pitch);
  return PixelAt(bits, width, height, pitch, x, y);
}

inline std::uint32_t PagePixel(HDC page, int x, int y) {
  int width = 0, height = 0, pitch = 0;
  const std::uint32_t* bits = zimHostPrinterPixels(page, &width, &height, &pitch);
  return PixelAt(bits, width, height, pitch, x, y);
}

// Number of pixels of the window (or page) in the rectangle [x0, x1) x
// [y0, y1) that differ from `background`.
template <typename Fn>
int CountPainted(Fn pixel, int x0, int y0, int x1, int y1, std::uint32_t background) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += pixel(x, y) != background;
  return n;
}

// GDI handles are numbers handed out in increasing order and never reused,
// so the objects made after a mark and still alive can be counted.
// GDI objects alive now, and how many more are alive than at a mark.
inline std::uintptr_t HandleMark() { return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS); }
inline int LiveObjectsSince(std::uintptr_t mark) {
  return static_cast<int>(HandleMark()) - static_cast<int>(mark);
}

// The world point (stored order x, up, z) that projects to pixel (x, y)
// with the fixture's camera: scale 1, looking down, view centre at the
// middle of the window.
inline zimShowVertex3d At(int x, int y, int w, int h) {
  return zimShowVertex3d{static_cast<float>(x - w / 2), 0.0f, static_cast<float>(h / 2 - y)};
}

// Settings changed by a test are put back afterwards.
class SettingsGuard {
 public:
  SettingsGuard() : saved_(Settings()) {}
  ~SettingsGuard() { Settings() = saved_; }

 private:
  zimShowSettings saved_;
};

class WindowTest : public ::testing::Test {
 protected:
  static constexpr int kW = 200;
  static constexpr int kH = 150;

  void SetUp() override {
    // Stock objects are made on first use; make them before any mark.
    for (int i : {WHITE_BRUSH, BLACK_PEN, DC_PEN, DC_BRUSH, SYSTEM_FONT, DEFAULT_GUI_FONT}) {
      GetStockObject(i);
    }
    DeleteDC(CreateCompatibleDC(nullptr));  // and the memory DCs' first bitmap
    window = zimHostCreateWindow(kW, kH);
    ASSERT_NE(window, nullptr);
    record.window = window;
    record.camera.scale = 1.0;
    record.camera.SetViewSize(kW, kH);
    record.camera.RecomputeFrame();
  }
  void TearDown() override {
    render.reset();
    zimHostDestroyWindow(window);
  }

  // A GDI renderer placed for the camera, with its bitmaps, the indicator
  // hidden unless asked for.
  zimShowGDIRender& MakeRender(bool axis = false) {
    render = std::make_unique<zimShowGDIRender>(&record);
    render->OpenAxis(axis ? 1 : 0);
    Place();
    render->SetFrameCache(1);
    return *render;
  }
  void Place() {
    PlaceAxisPoint(record);
    const zimShowCamera& c = record.camera;
    render->PlaceCoordAxis(static_cast<float>(c.scale), c.axisPoint.x, c.axisPoint.y,
                           c.axisPoint.z);
  }
  zimShowVertex3d At(int x, int y) const { return gdirendertest::At(x, y, kW, kH); }
  std::uint32_t Pixel(int x, int y) const { return WindowPixel(window, x, y); }
  int Painted(int x0, int y0, int x1, int y1, std::uint32_t background = 0) const {
    return CountPainted([&](int x, int y) { return Pixel(x, y); }, x0, y0, x1, y1, background);
  }

  // One pass drawn by `draw` and ended: passes 1, 4, 5 reach the window.
  template <typename Fn>
  void Pass(short pass, Fn draw) {
    render->ClearBackground();
    ASSERT_EQ(render->BeginPass(pass), 1);
    draw(*render);
    render->EndPass(0);
  }
  // A horizontal or any two-point line in screen coordinates, with a
  // one-pixel screen pen of `color`.
  static void Line(zimShowRender& r, POINT a, POINT b, zimShowColor color, int width = 1) {
    ASSERT_EQ(r.BeginDraw(kDrawPolylines), 1);
    r.SetScreenPen(nullptr, 0, width, &color, 0);
    POINT pts[2] = {a, b};
    r.DrawScreenPolyline(pts, nullptr, 2, 0, 0);
    r.EndDraw();
  }
  // The colour that draws entity `id` in the pick pass.
  static zimShowColor IdColor(long id) {
    unsigned long n = static_cast<unsigned long>(id) + 1;
    return zimShowColor{static_cast<USHORT>((n >> 16) & 0xFF), static_cast<USHORT>((n >> 8) & 0xFF),
                        static_cast<USHORT>(n & 0xFF)};
  }

  SettingsGuard settings;
  HWND window = nullptr;
  zimShowDeviceRecord record;
  std::unique_ptr<zimShowGDIRender> render;
};

// The font block of a font record: a LOGFONTA leads it.
inline LOGFONTA FontBlock(const char* face = "Arial") {
  LOGFONTA lf{};
  lf.lfWeight = FW_NORMAL;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}
inline const zimShowFont* AsFont(const LOGFONTA& lf) {
  return reinterpret_cast<const zimShowFont*>(&lf);
}

}  // namespace vorerar::gdirendertest
