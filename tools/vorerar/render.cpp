// vorerar render SCENE|DRAWING.dxf -o OUT.png: the scene, or the drawing
// imported, drawn in a window of its own.
#include <memory>

#include "tools/vorerar/command.h"
#include "tools/vorerar/picture.h"
#include "tools/vorerar/progress.h"
#include "tools/vorerar/scene.h"

namespace vorerar::cli {

namespace {

struct RenderOptions {
  std::string scene;
  std::string output;
  ViewOptions view;
};

void Render(const RenderOptions& o) {
  Progress progress("vorerar render");
  Scene scene(o.scene, o.view.width, o.view.height, progress);
  // Must come before Draw: it sets the renderer and decides whether Draw paints the window or
  // prints a page.
  scene.Show(o.view);
  progress.Step("drawing");
  // The frame only points at pixels that live as long as the scene, so the scene must stay open
  // until the picture is written.
  const Frame frame = scene.Draw();
  progress.Step("writing " + o.output);
  WritePicture(o.output, frame);
}

}  // namespace

void AddRenderCommand(CLI::App& app) {
  auto o = std::make_shared<RenderOptions>();
  CLI::App* sub = app.add_subcommand("render", "Draws a scene file into a PNG picture.");
  sub->add_option("SCENE", o->scene, "the scene file, or a DXF drawing ending in .dxf")->required();
  sub->add_option("-o,--output", o->output, "the picture to write (PNG)")
      ->required()
      ->type_name("OUT.png");
  AddViewOptions(*sub, o->view, {"gdi", "d3d", "print"});
  // Runs inside app.parse, so a CommandError thrown by Render reaches Run's handlers and becomes
  // the exit status.
  sub->callback([o] { Render(*o); });
}

}  // namespace vorerar::cli
