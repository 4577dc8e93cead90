// vorerar import DRAWING.dxf -o SCENE: a DXF drawing into a scene file.
#include "tools/dxf/import.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tools/viewer/camera.h"
#include "tools/vorerar/command.h"
#include "tools/vorerar/progress.h"
#include "tools/vorerar/report.h"

namespace vorerar::cli {

namespace {

struct ImportOptions {
  std::string drawing;
  std::string scene;
  ViewOptions view;
  bool json = false;
};

// The summary, as text or as a JSON object, on standard output.
void PrintSummary(const ImportOptions& o, const dxf::ImportReport& report, bool wrote) {
  if (o.json) {
    nlohmann::ordered_json out = {{"drawing", o.drawing}};
    out["scene"] = wrote ? nlohmann::ordered_json(o.scene) : nlohmann::ordered_json(nullptr);
    out.update(ImportJson(report));
    // File names and texts need not be UTF-8: bytes that are not are replaced.
    std::printf("%s\n",
                out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  } else {
    std::printf("%s\n", report.Summary().c_str());
    if (wrote) std::printf("wrote %s\n", o.scene.c_str());
  }
  std::fflush(stdout);
}

// A window and controller of the command's own for the time of the import.
class Window {
 public:
  Window(int width, int height) : hwnd_(zimHostCreateWindow(width, height)) {
    if (hwnd_ == nullptr || zimShowAppendController(hwnd_) == nullptr) {
      throw CommandError(kFileFailed, "no display controller");
    }
    zimShowOnSize(hwnd_, width, height);
  }
  ~Window() {
    zimShowClear();
    if (hwnd_ != nullptr) zimHostDestroyWindow(hwnd_);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

 private:
  HWND hwnd_;
};

void Import(const ImportOptions& o) {
  // A scene written over the drawing would lose the drawing.
  struct stat drawing {
  }, target{};
  if (stat(o.drawing.c_str(), &drawing) == 0 && stat(o.scene.c_str(), &target) == 0 &&
      drawing.st_dev == target.st_dev && drawing.st_ino == target.st_ino) {
    throw CommandError(kUsage, o.scene + " is the drawing itself; name another scene file");
  }
  Window window(o.view.width, o.view.height);
  dxf::ImportReport report;
  std::string error;
  if (!dxf::ImportFile(o.drawing, report, error, dxf::WindowOptions(),
                       dxf::TerminalProgress("vorerar import: reading " + o.drawing))) {
    throw CommandError(kFileFailed, o.drawing + ": " + error);
  }
  // A drawing that makes nothing writes no scene: the target stays as it
  // was (saving an empty scene would remove it).
  if (report.Made() == 0) {
    PrintSummary(o, report, false);
    throw CommandError(kFileFailed, o.drawing + ": " + report.NothingToDraw());
  }
  Progress progress("vorerar import");
  if (o.view.renderer == "d3d" || o.view.renderer == "gdi") {
    USHORT mode = o.view.renderer == "d3d" ? 0 : 1;
    zimShowSetRender(mode);
    if (zimShowGetCurRender() != mode) {
      throw CommandError(kFileFailed, "the " + std::string(mode == 0 ? "Direct3D" : "GDI") +
                                          " renderer is not available");
    }
  }
  if (o.view.shaded) zimShowSetState(1);
  progress.Step("drawing");
  zimShowPresent();
  static const char* const kViews[] = {"top", "front", "right"};
  int standard = 1;
  for (int i = 0; i < 3; ++i) {
    if (o.view.view == kViews[i]) standard = i == 0 ? 1 : i == 1 ? 3 : 6;
  }
  view::ApplyCamera(view::StandardView(report.extent, o.view.width, o.view.height, standard), 0);
  progress.Step("writing " + o.scene);
  // The scene is written beside its target and renamed over it: a target
  // that is there afterwards and newer than before is the new scene.
  struct stat before {};
  bool existed = stat(o.scene.c_str(), &before) == 0;
  zimShowSave(o.scene.c_str());
  struct stat after {};
  if (stat(o.scene.c_str(), &after) != 0 || after.st_size == 0 ||
      (existed && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
       after.st_mtim.tv_nsec == before.st_mtim.tv_nsec && after.st_ino == before.st_ino)) {
    throw CommandError(kFileFailed, o.scene + " could not be written");
  }
  progress.Clear();
  PrintSummary(o, report, true);
}

}  // namespace

void AddImportCommand(CLI::App& app) {
  auto o = std::make_shared<ImportOptions>();
  o->view.width = 1280;
  o->view.height = 800;
  CLI::App* sub = app.add_subcommand("import", "Imports a DXF drawing into a scene file.");
  sub->add_option("DRAWING", o->drawing, "the drawing (ASCII DXF, R12 to current)")->required();
  sub->add_option("-o,--output", o->scene, "the scene file to write")
      ->required()
      ->type_name("SCENE");
  AddViewOptions(*sub, o->view, {"gdi", "d3d"});
  sub->add_flag("--json", o->json,
                "the summary as a JSON object: what was read, made and left out (by kind and "
                "reason)");
  sub->callback([o] { Import(*o); });
}

}  // namespace vorerar::cli
