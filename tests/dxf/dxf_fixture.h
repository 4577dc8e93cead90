// A headless window with a controller to import drawings into, and what the
// tests ask of it: the sample files, counts of what the library holds, and
// pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"
#include "tools/common/camera.h"
#include "tools/dxf/import.h"
#include "tools/png.h"

namespace dxftest {

inline std::string SamplePath(const std::string& name) {
  return std::string(VORERAR_SOURCE_DIR) + "/tests/data/dxf/" + name;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The entities of the entity and block sections by type name, counted from
// the file's text alone, to hold against what the importer says it read.
inline std::map<std::string, long> CountEntities(const std::string& text) {
  std::map<std::string, long> counts;
  std::istringstream in(text);
  std::string code, value, section;
  bool sectionName = false;
  auto trim = [](std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(i);
  };
  while (std::getline(in, code) && std::getline(in, value)) {
    code = trim(code);
    value = trim(value);
    if (code == "0") {
      sectionName = value == "SECTION";
      if (value == "ENDSEC") section.clear();
      bool structural = value == "SECTION" || value == "ENDSEC" || value == "BLOCK" ||
                        value == "ENDBLK" || value == "SEQEND" || value == "VERTEX" ||
                        value == "EOF";
      if (!structural && (section == "ENTITIES" || section == "BLOCKS")) ++counts[value];
    } else if (code == "2" && sectionName) {
      section = value;
      sectionName = false;
    }
  }
  return counts;
}

constexpr dxf::Rgb kBackground{33, 40, 48};

class DxfWindow : public vorerar::testing::HostWindowTest<> {
 protected:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(kWidth, kHeight, vorerar::testing::HostView::kSize));
    zimShowSetColorofBackground(0, kBackground.r, kBackground.g, kBackground.b);
    zimShowOpenAxis(0);
  }

  // Imports a sample and shows all of it in the window.
  dxf::ImportReport Import(const std::string& name) {
    dxf::ImportReport report;
    std::string error;
    EXPECT_TRUE(dxf::ImportFile(SamplePath(name), report, error)) << name << ": " << error;
    zimShowPresent();
    FitAll(report.extent);
    report_ = report;
    return report;
  }
  void FitAll(const dxf::Box& extent) { view::ApplyCamera(view::Fit(extent, kWidth, kHeight), 0); }
  // Shows a box of the drawing (drawing units, from the last import) in the
  // window.
  void ShowBox(double x0, double y0, double x1, double y1) {
    dxf::Box box;
    box.Add(report_.ToWorld({x0, y0, 0}));
    box.Add(report_.ToWorld({x1, y1, 0}));
    FitAll(box);
    zimShowRendering(window);
  }
  void Show(USHORT render, USHORT state = 1) {
    zimShowSetRender(render);
    zimShowSetState(state);
    zimShowPresent();
    view::ApplyCamera(view::CurrentCamera(), 0);
    zimShowRendering(window);
  }

  // Writes the window's picture into the build folder; returns its path.
  std::string SavePicture(const std::string& name) const {
    std::string path = std::string(VORERAR_BUILD_DIR) + "/tests/" + name;
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
    EXPECT_TRUE(WritePng(path, px, w, h, pitch)) << path;
    return path;
  }

  std::uint32_t Pixel(int x, int y) const {
    int w = 0, h = 0, pitch = 0;
    const std::uint32_t* px = zimHostWindowPixels(window, &w, &h, &pitch);
    if (px == nullptr || x < 0 || y < 0 || x >= w || y >= h) return 0;
    return px[static_cast<size_t>(y) * (pitch / 4) + x] & 0xFFFFFF;
  }
  static std::uint32_t Bgr(dxf::Rgb c) {
    return (static_cast<std::uint32_t>(c.r) << 16) | (c.g << 8) | c.b;
  }
  bool IsBackground(int x, int y) const { return Pixel(x, y) == Bgr(kBackground); }
  // Whether any pixel within `radius` of (x, y) is drawn.
  bool Covered(int x, int y, int radius = 1) const {
    for (int dy = -radius; dy <= radius; ++dy) {
      for (int dx = -radius; dx <= radius; ++dx) {
        if (!IsBackground(x + dx, y + dy)) return true;
      }
    }
    return false;
  }
  long CoveredPixels() const {
    long n = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) n += !IsBackground(x, y);
    }
    return n;
  }
  static POINT ToPixel(double x, double y, double z = 0) {
    LONG px = 0, py = 0;
    zimShowW2S(px, py, x, y, z);
    return POINT{px, py};
  }
  // The pixel of a point in the units of the drawing last imported.
  POINT DrawingPixel(double x, double y, double z = 0) const {
    dxf::Vec3 w = report_.ToWorld({x, y, z});
    return ToPixel(w.x, w.y, w.z);
  }

  // What the library holds, by probing handles until one does not exist.
  static long PolylineCount() {
    long n = 0;
    for (void* v = nullptr; zimShowGetVertexsofLine(static_cast<ULONG>(n), v) > 0; v = nullptr) {
      ++n;
    }
    return n;
  }
  static long MeshCount() {
    long n = 0;
    for (void* v = nullptr; zimShowGetVertexsofMesh(static_cast<ULONG>(n), v) > 0; v = nullptr) {
      ++n;
    }
    return n;
  }
  static long PointCount() {
    long n = 0;
    for (;; ++n) {
      void* v = nullptr;
      zimShowGetVertexsofPoint(static_cast<ULONG>(n), v);
      if (v == nullptr) return n;
    }
  }

  dxf::ImportReport report_;
};

}  // namespace dxftest
