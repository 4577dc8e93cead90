#include "tools/vorerar/scene.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ZimGlobals.h"
#include "content/point.h"
#include "controller/controller.h"
#include "controller/scene.h"
#include "host/registry.h"
#include "persist/scenefile.h"
#include "persist/serialize.h"
#include "platform/gdi/gdihost.h"
#include "platform/win/winhost.h"
#include "store/container.h"
#include "store/line.h"
#include "store/mesh.h"
#include "tools/vorerar/progress.h"
#ifdef VORERAR_HAVE_DXF
#include "tools/dxf/import.h"
#include "tools/viewer/camera.h"
#endif

namespace vorerar::cli {

namespace {

[[noreturn]] void FileFailed(const std::string& message) {
  throw CommandError(kFileFailed, message);
}

// The file a path names must be a regular, non-empty file below 4 GiB, the
// limit of a scene file's 32-bit length.
std::uint64_t CheckedLength(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) FileFailed(path + ": " + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) FileFailed(path + " is a folder, not a scene file");
  if (!S_ISREG(st.st_mode)) FileFailed(path + " is not a regular file");
  if (st.st_size == 0) FileFailed(path + " is empty, not a scene file");
  if (static_cast<std::uint64_t>(st.st_size) >= 0xFFFFFFFFull) {
    FileFailed(path + " is 4 GiB or longer, more than a scene file can be");
  }
  return static_cast<std::uint64_t>(st.st_size);
}

// The file's bytes and one zero byte after them.
std::vector<unsigned char> ReadWithExtraByte(const std::string& path, std::uint64_t length) {
  std::vector<unsigned char> bytes(length + 1, 0);
#ifdef _WIN32
  const int fd = open(path.c_str(), O_RDONLY | O_BINARY);
#else
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
  if (fd < 0) FileFailed(path + ": " + std::strerror(errno));
  std::uint64_t done = 0;
  while (done < length) {
    const ssize_t n = read(fd, bytes.data() + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : 0;
      close(fd);
      FileFailed(path + (error != 0 ? ": " + std::string(std::strerror(error))
                                    : std::string(" got shorter while it was read")));
    }
    done += static_cast<std::uint64_t>(n);
  }
  close(fd);
  return bytes;
}

template <typename T>
T* ContainerOf(zimShowController& c) {
  return dynamic_cast<T*>(c.Container(T::kIndex));
}

// The drawing's extent along three axes: the smallest and largest value of
// axis . p over every stored vertex p (host order), leaving out values that
// are not finite (a damaged file may hold them).
struct Extent {
  double low[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::max()};
  double high[3] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                    -std::numeric_limits<double>::max()};
  bool empty = true;
};

Extent ExtentAlong(zimShowController& c, const double* const (&axes)[3]) {
  Extent e;
  auto add = [&](const zimShowCustomVertex3dBuffer& vertices) {
    for (ULONG i = 0; i < vertices.count; ++i) {
      double p[3];
      ToHostPoint(vertices.data[i], p);
      if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
      for (int k = 0; k < 3; ++k) {
        const double v = axes[k][0] * p[0] + axes[k][1] * p[1] + axes[k][2] * p[2];
        e.low[k] = std::min(e.low[k], v);
        e.high[k] = std::max(e.high[k], v);
      }
      e.empty = false;
    }
  };
  if (auto* lines = ContainerOf<zimShowLineBufferContainer>(c)) add(lines->vertices);
  if (auto* meshes = ContainerOf<zimShowMeshBufferContainer>(c)) add(meshes->vertices);
  if (auto* points = ContainerOf<zimShowPointBufContainer>(c)) add(points->vertices);
  return e;
}

void Cross(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

bool Normalize(double* v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(length > 1e-12) || !std::isfinite(length)) return false;
  for (int k = 0; k < 3; ++k) v[k] /= length;
  return true;
}

}  // namespace

bool IsDrawing(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return ext == ".dxf";
}

Scene::Scene(const std::string& path, int width, int height, Progress& progress)
    : width_(width), height_(height) {
  fileLength_ = CheckedLength(path);
  progress.Step("loading " + path);
  surfaces_.window = zimHostCreateWindow(width, height);
  if (zimShowAppendController(surfaces_.window) == nullptr) FileFailed("no display controller");
  zimShowOnSize(surfaces_.window, width, height);
  zimShowController* c = CurrentController();
  if (c == nullptr) FileFailed("no display controller");
#ifdef VORERAR_HAVE_DXF
  if (IsDrawing(path)) {
    dxf::ImportReport report;
    std::string error;
    if (!dxf::ImportFile(path, report, error)) FileFailed(path + ": " + error);
    zimShowPresent();
    view::ApplyCamera(view::Fit(report.extent, width, height), 0);
    return;
  }
#endif

  // The library's own loader, with one question more than a host can ask:
  // did it read the file to its last byte and no further? The loader stops
  // at the first item the file cannot supply and takes the file to end
  // there. It runs over the file's bytes and one byte more, so that the end
  // of a file it wrote (all read, the extra byte left) differs from a file
  // whose data runs past its end (the extra byte read, or the file taken to
  // end earlier).
  const std::vector<unsigned char> image = ReadWithExtraByte(path, fileLength_);
  zimShowSerializeFilter f(
      zimShowSerializeFilter::MemoryImage{image.data(), static_cast<DWORD>(image.size())},
      SerializeWindowSize(), 0);
  LoadScene(*c, f);
  version_ = f.Version();
  const std::uint64_t readTo = std::uint64_t{f.windowOffset} + f.position;
  if (f.fileLength != image.size() || readTo > fileLength_) {
    FileFailed(path + " is damaged or not a scene file: its data runs past its end (" +
               std::to_string(fileLength_) + " bytes)");
  }
  if (readTo != fileLength_) {
    FileFailed(path + " is not a scene file: " + std::to_string(fileLength_ - readTo) +
               " bytes follow the end of its data");
  }
}

Scene::~Scene() = default;

Scene::Surfaces::~Surfaces() {
  if (printer != nullptr) {
    zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
    zimHostDeletePrinterDC(printer);
  }
  zimShowClear();
  if (window != nullptr) zimHostDestroyWindow(window);
}

SceneCounts Scene::Counts() const {
  SceneCounts n;
  zimShowController* c = CurrentController();
  if (c == nullptr) return n;
  if (auto* lines = ContainerOf<zimShowLineBufferContainer>(*c)) {
    n.pens = lines->pens.size();
    n.polylines = lines->polylines.count;
    n.lineVertices = lines->vertices.count;
  }
  if (auto* meshes = ContainerOf<zimShowMeshBufferContainer>(*c)) {
    n.materials = meshes->materials.size() + meshes->translucentMaterials.size();
    n.meshes = meshes->meshes.count;
    n.meshVertices = meshes->vertices.count;
  }
  if (auto* points = ContainerOf<zimShowPointBufContainer>(*c)) {
    n.pointShapes = points->shapes.size();
    n.points = points->points.count;
  }
  // Triangles and texts as the statistics count them when the render data
  // is built.
  auto statistic = [&](int index) -> std::uint64_t {
    zimShowBufferContainer* x = c->Container(index);
    return x != nullptr && x->statisticCount > 0 ? static_cast<std::uint64_t>(x->statisticCount)
                                                 : 0;
  };
  n.triangles = statistic(kMeshContainer);
  n.texts = statistic(kTextContainer);
  return n;
}

SceneCamera Scene::Camera() const {
  SceneCamera camera;
  double axis[3];
  LONG w = 0, h = 0;
  USHORT code = 0;
  zimShowGetCameraData(camera.eye, camera.target, camera.up, axis, camera.nearDistance,
                       camera.farDistance, w, h, camera.scale, code);
  camera.perspective = code != 0;
  return camera;
}

void Scene::Show(const ViewOptions& options) {
  if (options.renderer == "d3d" || options.renderer == "gdi") {
    const USHORT mode = options.renderer == "d3d" ? 0 : 1;
    zimShowSetRender(mode);
    if (zimShowGetCurRender() != mode) {
      FileFailed("the " + std::string(mode == 0 ? "Direct3D" : "GDI") +
                 " renderer is not available");
    }
  }
  print_ = options.renderer == "print";
  if (options.shaded) zimShowSetState(1);
  if (!options.view.empty()) Look(options.view);
}

// Looks at the whole drawing from the named side ("fit": from where the
// file's camera looks), with the scale that fits it into the window.
void Scene::Look(const std::string& view) {
  zimShowController* c = CurrentController();
  if (c == nullptr) return;
  SceneCamera camera = Camera();
  double direction[3], up[3];  // towards the eye; the window's up
  auto set = [](double* v, double x, double y, double z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
  };
  const double third = 1.0 / std::sqrt(3.0);
  // Up is the file's up for "fit", y for the top view and z otherwise; it is
  // made square to the direction below, as the screen projection expects.
  set(up, 0, 0, 1);
  if (view == "top") {
    set(direction, 0, 0, 1);
    set(up, 0, 1, 0);
  } else if (view == "front") {
    set(direction, 0, -1, 0);
  } else if (view == "right") {
    set(direction, 1, 0, 0);
  } else if (view == "iso") {
    set(direction, third, -third, third);
  } else {
    for (int k = 0; k < 3; ++k) direction[k] = camera.eye[k] - camera.target[k];
    if (!Normalize(direction)) set(direction, 0, 0, 1);
    std::copy_n(camera.up, 3, up);
  }
  double right[3];
  Cross(up, direction, right);
  if (!Normalize(right)) {
    // Up along the direction: any square one does.
    const double other[3] = {0, 1, 0};
    Cross(other, direction, right);
    Normalize(right);
  }
  Cross(direction, right, up);

  const double* const axes[3] = {right, up, direction};
  const Extent extent = ExtentAlong(*c, axes);
  double middle[3] = {0, 0, 0}, size[3] = {0, 0, 0};
  if (!extent.empty) {
    for (int k = 0; k < 3; ++k) {
      middle[k] = (extent.low[k] + extent.high[k]) / 2;
      size[k] = extent.high[k] - extent.low[k];
    }
  }
  // A tenth of the window stays free around the drawing.
  double scale = camera.scale > 0 ? camera.scale : 1.0;
  if (size[0] > 0 || size[1] > 0) {
    const double sx = size[0] > 0 ? 0.9 * width_ / size[0] : std::numeric_limits<double>::max();
    const double sy = size[1] > 0 ? 0.9 * height_ / size[1] : std::numeric_limits<double>::max();
    scale = std::clamp(std::min(sx, sy), 1e-9, 1e9);
  }
  // The eye stays outside the drawing, and the far plane behind it.
  const double deep = std::max({size[0], size[1], size[2]});
  const double distance = std::min(std::max(20000.0, 2 * deep), 5e8);
  double eye[3], target[3];
  for (int k = 0; k < 3; ++k) {
    target[k] = right[k] * middle[0] + up[k] * middle[1] + direction[k] * middle[2];
    eye[k] = target[k] + direction[k] * distance;
  }
  zimShowSetCameraData(eye, target, up, 0, static_cast<LONG>(2 * distance), width_, height_, scale,
                       0);
  zimShowRefreshCamera(0);
}

Frame Scene::Draw() {
  if (print_) return Print();
  zimShowPresent();
  zimShowRendering(surfaces_.window);
  Frame f;
  f.pixels = zimHostWindowPixels(surfaces_.window, &f.width, &f.height, &f.pitch);
  return f;
}

// The scene printed at the window's view onto a page of the window's size.
Frame Scene::Print() {
  if (surfaces_.printer == nullptr) surfaces_.printer = zimHostCreatePrinterDC(width_, height_);
  if (surfaces_.printer == nullptr) FileFailed("no printer page of that size");
  zimShowPresent();
  zimShowSetPrintInfo(surfaces_.printer, surfaces_.window, 0, 0);
  zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, width_, height_));
  zimShowSetPrintViewScale(Camera().scale);
  zimShowSetRender(2);
  if (zimShowGetCurRender() != 2) FileFailed("the print renderer is not available");
  Frame f;
  f.pixels = zimHostPrinterPixels(surfaces_.printer, &f.width, &f.height, &f.pitch);
  zimShowSetRender(1);
  return f;
}

}  // namespace vorerar::cli
