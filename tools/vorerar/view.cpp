// vorerar view SCENE|DRAWING.dxf: the interactive viewer.
#include <memory>
#include <string>

#include "tools/viewer/viewer.h"
#include "tools/vorerar/command.h"
#include "tools/vorerar/progress.h"
#include "tools/vorerar/scene.h"

namespace vorerar::cli {

namespace {

struct ViewCommandOptions {
  std::string input;
  ViewOptions view;
};

void View(const ViewCommandOptions& o) {
  if (!IsDrawing(o.input)) {
    // A scene file is checked as the other subcommands check it before the
    // window opens: a damaged file fails with one line.
    Progress progress("vorerar view");
    Scene check(o.input, 16, 16, progress);
  }
  view::ViewerOptions options;
  options.input = o.input;
  options.width = o.view.width;
  options.height = o.view.height;
  options.gdi = o.view.renderer == "gdi";
  std::string error;
  if (!view::RunViewer(options, error)) throw CommandError(kFileFailed, error);
}

}  // namespace

void AddViewCommand(CLI::App& app) {
  auto o = std::make_shared<ViewCommandOptions>();
  o->view.width = 1280;
  o->view.height = 800;
  CLI::App* sub = app.add_subcommand(
      "view", "Shows a scene file or a DXF drawing in a window to zoom, orbit, pick and select.");
  sub->add_option("INPUT", o->input, "the scene file, or a drawing ending in .dxf")->required();
  AddViewOptions(*sub, o->view, {"gdi", "d3d"});
  sub->callback([o] { View(*o); });
}

}  // namespace vorerar::cli
