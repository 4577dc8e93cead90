// vorerar import DRAWING -o SCENE: a DXF drawing into a scene file.
#include "tools/dxf/import.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ZimGlobals.h"
#include "tools/common/camera.h"
#include "tools/common/renderer.h"
#include "tools/common/window.h"
#include "tools/vorerar/command.h"
#include "tools/vorerar/report.h"
#include "tools/vorerar/scene.h"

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
  } else if (!Quiet()) {
    std::printf("%s\n", report.Summary().c_str());
    if (wrote) std::printf("wrote %s\n", o.scene.c_str());
  }
  std::fflush(stdout);
}

void Import(const ImportOptions& o) {
  // A scene written over the drawing would lose the drawing.
  struct stat drawingFile {
  }, target{};
  if (o.drawing != "-" && stat(o.drawing.c_str(), &drawingFile) == 0 &&
      stat(o.scene.c_str(), &target) == 0 && drawingFile.st_dev == target.st_dev &&
      drawingFile.st_ino == target.st_ino) {
    throw CommandError(kUsage, o.scene + " is the drawing itself; name another scene file");
  }
  tools::HostWindow window(o.view.width, o.view.height);
  if (!window.ok()) throw CommandError(kFileFailed, "no display controller");
  tools::Progress progress("vorerar import");
  const std::string name = tools::DisplayName(o.drawing);
  const tools::Input input = ReadInputOrFail(o.drawing);
  if (!input.drawing) throw CommandError(kFileFailed, name + ": not a DXF file");
  dxf::Drawing drawing;
  std::string error;
  if (!dxf::ReadDxfText(input.bytes, drawing, error, progress.Reporter("reading " + name))) {
    throw CommandError(kFileFailed, name + ": " + error);
  }
  drawing.folder = dxf::DrawingFolder(o.drawing);
  progress.Step("importing " + name);
  const dxf::ImportReport report = dxf::DrawInto(drawing, dxf::WindowOptions());
  // A drawing that makes nothing writes no scene: the target stays as it
  // was (saving an empty scene would remove it).
  if (report.Made() == 0) {
    progress.Clear();
    PrintSummary(o, report, false);
    throw CommandError(kFileFailed, name + ": " + report.NothingToDraw());
  }
  if (o.view.renderer == ZIM_RENDER_DIRECT3D || o.view.renderer == ZIM_RENDER_GDI) {
    if (!tools::UseRenderer(o.view.renderer, error)) throw CommandError(kFileFailed, error);
  }
  if (o.view.shaded) zimShowSetState(1);
  if (o.view.wire) zimShowSetState(0);
  progress.Step("drawing");
  zimShowPresent();
  // The view the scene is saved with: the named one (top by default) with
  // everything in it, texts included, fitted to the window's size.
  const std::string look = o.view.view.empty() ? "top" : o.view.view;
  view::ApplyCamera(view::NamedView(look, o.view.width, o.view.height, view::CurrentCamera()), 0);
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
  CLI::App* sub = app.add_subcommand(
      "import",
      "Imports a DXF drawing into a scene file.\n"
      "The scene is saved with the view of --view (top by default) fitted to --size; the\n"
      "import prints what was read, made and left out.\n\n"
      "Examples:\n"
      "  vorerar import plan.dxf -o plan.kx\n"
      "  vorerar import plan.dxf -o plan.kx --view iso --shaded --renderer d3d\n"
      "  vorerar import - -o plan.kx < plan.dxf");
  sub->add_option("DRAWING", o->drawing,
                  "the drawing (ASCII DXF, R12 to current); - for standard input")
      ->required();
  sub->add_option("-o,--output", o->scene, "the scene file to write")
      ->required()
      ->type_name("SCENE");
  AddViewOptions(*sub, o->view, tools::ScreenRendererNames(), false);
  sub->add_flag("--json", o->json,
                "the summary as a JSON object: what was read, made and left out (by kind and "
                "reason)");
  sub->callback([o] { Import(*o); });
}

}  // namespace vorerar::cli
