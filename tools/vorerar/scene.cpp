#include "tools/vorerar/scene.h"

#include <cstdio>

#include "ZimGlobals.h"
#include "platform/gdi/gdihost.h"
#include "platform/win/winhost.h"
#include "tools/common/camera.h"
#include "tools/common/renderer.h"
#include "tools/dxf/import.h"

namespace vorerar::cli {

namespace {

[[noreturn]] void FileFailed(const std::string& message) {
  throw CommandError(kFileFailed, message);
}

zimShowController& ControllerOf(const tools::HostWindow& window) {
  return *static_cast<zimShowController*>(window.controller());
}

}  // namespace

tools::Input ReadInputOrFail(const std::string& path) {
  tools::Input input;
  std::string error;
  if (!tools::ReadInput(path, input, error)) FileFailed(error);
  return input;
}

Scene::Scene(const tools::Input& input, int width, int height, tools::Progress& progress,
             [[maybe_unused]] Use use)
    // A drawing's camera is set with the window's size before it is drawn.
    : window_(width, height, !input.drawing),
      drawing_(input.drawing),
      width_(width),
      height_(height) {
  if (!window_.ok()) FileFailed("no display controller");
  fileLength_ = input.bytes.size();
  const std::string name = tools::DisplayName(input.name);
  if (input.drawing) {
#ifdef VORERAR_HAVE_DXF
    dxf::Drawing drawing;
    std::string error;
    if (!dxf::ReadDxfText(input.bytes, drawing, error, progress.Reporter("reading " + name))) {
      FileFailed(name + ": " + error);
    }
    dxfVersion_ = drawing.version;
    drawing.folder = dxf::DrawingFolder(input.name);
    progress.Step("importing " + name);
    report_ = std::make_unique<dxf::ImportReport>(dxf::DrawInto(drawing, dxf::WindowOptions()));
    // An expansion cut at its limit is not a failure, but is said.
    if (!report_->stopped.empty())
      std::fprintf(stderr, "%s: %s\n", name.c_str(), report_->stopped.c_str());
    const view::Camera top = view::NamedView("top", width, height, view::Camera{});
    if (use == kPictureOnly) {
      // The view set as a drag sets it, without drawing; then the drawing
      // built and drawn once, at that view.
      view::ApplyCamera(top, 1);
      zimShowPresent();
      zimShowRendering(window_.hwnd());
    } else {
      zimShowPresent();
      view::ApplyCamera(top, 0);
    }
    shown_ = true;
    return;
#else
    FileFailed(name + " is a DXF drawing, and this vorerar was built without the importer");
#endif
  }
  progress.Step("loading " + name);
  const SceneLoad load =
      LoadSceneBytes(ControllerOf(window_),
                     reinterpret_cast<const unsigned char*>(input.bytes.data()), fileLength_);
  version_ = load.version;
  if (load.end == SceneEnd::kRunsPastEnd) {
    FileFailed(name + " is damaged or not a scene file: its data runs past its end (" +
               std::to_string(fileLength_) + " bytes)");
  }
  if (load.end == SceneEnd::kTrailingBytes) {
    FileFailed(name + " is not a scene file: " + std::to_string(fileLength_ - load.readTo) +
               " bytes follow the end of its data");
  }
}

Scene::~Scene() = default;

Scene::Page::~Page() {
  if (dc == nullptr) return;
  zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
  zimHostDeletePrinterDC(dc);
}

SceneCounts Scene::Counts() const { return CountScene(ControllerOf(window_)); }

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
  if (options.renderer == ZIM_RENDER_DIRECT3D || options.renderer == ZIM_RENDER_GDI) {
    std::string error;
    if (!tools::UseRenderer(options.renderer, error)) FileFailed(error);
  }
  print_ = options.renderer == ZIM_RENDER_PRINT;
  if (options.shaded) zimShowSetState(1);
  if (options.wire) zimShowSetState(0);
  std::string view = options.view;
  // A scene file is drawn along its own view, fitted to the picture's size
  // (the window that saved it may have had another).
  if (view.empty() && !drawing_ && !options.asSaved) view = "fit";
  if (!view.empty()) {
    view::ApplyCamera(view::NamedView(view, width_, height_, view::CurrentCamera()), 0);
    // GDI keeps what it projected before the view changed: Draw builds the
    // display data again.
    shown_ = false;
  }
}

Frame Scene::Draw() {
  if (print_) return Print();
  // A drawing was painted as it was shown; a change of renderer or display
  // state since built and painted it again. A scene file, and a scene seen
  // along another view, are built and painted here.
  if (!shown_) {
    zimShowPresent();
    zimShowRendering(window_.hwnd());
  }
  Frame f;
  f.pixels = zimHostWindowPixels(window_.hwnd(), &f.width, &f.height, &f.pitch);
  return f;
}

// The scene printed at the window's view onto a page of the window's size.
Frame Scene::Print() {
  if (page_.dc == nullptr) page_.dc = zimHostCreatePrinterDC(width_, height_);
  if (page_.dc == nullptr) FileFailed("no printer page of that size");
  zimShowPresent();
  zimShowSetPrintInfo(page_.dc, window_.hwnd(), 0, 0);
  zimShowSetPrintArea(CRect(0, 0, 0, 0), CRect(0, 0, width_, height_));
  zimShowSetPrintViewScale(Camera().scale);
  std::string error;
  if (!tools::UseRenderer(ZIM_RENDER_PRINT, error)) FileFailed(error);
  Frame f;
  f.pixels = zimHostPrinterPixels(page_.dc, &f.width, &f.height, &f.pitch);
  zimShowSetRender(ZIM_RENDER_GDI);
  return f;
}

}  // namespace vorerar::cli
