// vorerar pick SCENE X Y [--rect W H]: the ids of what the scene shows under
// a window pixel, or in a rectangle, one per line.
#include <cstdio>
#include <memory>
#include <vector>

#include "ZimGlobals.h"
#include "tools/vorerar/command.h"
#include "tools/vorerar/progress.h"
#include "tools/vorerar/scene.h"

namespace vorerar::cli {

namespace {

struct PickOptions {
  std::string scene;
  int x = 0, y = 0;
  std::vector<int> rect;  // width and height, when given
  ViewOptions view;
};

// Checks the arguments before opening the scene, so a bad pixel or rectangle ends as a usage error
// without loading the file.
void Pick(const PickOptions& o) {
  const int w = o.view.width, h = o.view.height;
  // Pixels count from 0: in a window 640 wide, column 639 is the last one accepted and 640 is
  // refused.
  if (o.x < 0 || o.y < 0 || o.x >= w || o.y >= h) {
    throw CommandError(kUsage, "the pixel (" + std::to_string(o.x) + ", " + std::to_string(o.y) +
                                   ") lies outside the " + std::to_string(w) + " x " +
                                   std::to_string(h) + " window");
  }
  // An empty vector means --rect was not given; otherwise expected(2) has made sure that both
  // elements exist.
  if (!o.rect.empty() && (o.rect[0] < 1 || o.rect[1] < 1)) {
    throw CommandError(kUsage, "--rect needs a width and a height of at least 1");
  }
  Progress progress("vorerar pick");
  Scene scene(o.scene, w, h, progress);
  scene.Show(o.view);
  progress.Step("drawing");
  // The picture itself is not used. Drawing comes first because it builds the display data for the
  // view just set, before the pick asks about it.
  scene.Draw();
  progress.Clear();
  if (o.rect.empty()) {
    const LONG id = zimShowPick(o.x, o.y);
    // An id of -1 stands for no hit; it prints nothing and the command still succeeds.
    if (id != -1) std::printf("%d\n", id);
    return;
  }
  LONG* ids = nullptr;
  // The call hands back the array through `ids` and its length as the result; a null array or a
  // count of zero prints nothing.
  const LONG count = zimShowRectPick(ids, o.x, o.y, o.rect[0], o.rect[1]);
  for (LONG i = 0; ids != nullptr && i < count; ++i) std::printf("%d\n", ids[i]);
}

}  // namespace

void AddPickCommand(CLI::App& app) {
  auto o = std::make_shared<PickOptions>();
  CLI::App* sub = app.add_subcommand(
      "pick",
      "Prints the id of what a scene shows at a window pixel, or the ids in a rectangle from "
      "there, one per line (nothing when nothing is there).");
  sub->add_option("SCENE", o->scene, "the scene file")->required();
  sub->add_option("X", o->x, "the pixel's column, from the left")->required();
  sub->add_option("Y", o->y, "the pixel's row, from the top")->required();
  sub->add_option("--rect", o->rect, "the rectangle's width and height, from X, Y")
      ->expected(2)
      ->type_name("W H");
  AddViewOptions(*sub, o->view, {"gdi", "d3d"});
  // The lambda's copy of the shared_ptr keeps the options alive after this function returns, since
  // parsing fills them later.
  sub->callback([o] { Pick(*o); });
}

}  // namespace vorerar::cli
