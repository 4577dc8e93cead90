// vorerar pick INPUT X Y [--rect W H] [--json]: what the scene shows under a
// window pixel, or in a rectangle, one entity per line.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "ZimGlobals.h"
#include "tools/common/renderer.h"
#include "tools/dxf/import.h"
#include "tools/vorerar/command.h"
#include "tools/vorerar/scene.h"

namespace vorerar::cli {

namespace {

struct PickOptions {
  std::string input;
  int x = 0, y = 0;
  std::vector<int> rect;  // width and height, when given
  bool json = false;
  ViewOptions view;
};

// What an id names. The importer gives each entity it makes the id
// container << 22 | handle, so for a drawing the id tells the kind of
// entity and its handle in its container; a host's scene file keeps the
// host's own ids, which only the host can read.
struct Named {
  LONG id;
  const char* kind = nullptr;  // for a drawing: "mesh", "polyline", "text" or "point"
  std::uint32_t handle = 0;
};

Named Name(LONG id, bool drawing) {
  Named n{id};
  if (!drawing || id < 0) return n;
  static const char* const kKinds[] = {"mesh", "polyline", "text", "point"};
  n.kind = kKinds[dxf::IdContainer(id)];
  n.handle = dxf::IdHandle(id);
  return n;
}

void Print(const std::vector<LONG>& ids, bool drawing, bool json) {
  if (json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (LONG id : ids) {
      const Named n = Name(id, drawing);
      nlohmann::ordered_json item = {{"id", n.id}};
      if (n.kind != nullptr) {
        item["kind"] = n.kind;
        item["handle"] = n.handle;
      }
      list.push_back(item);
    }
    std::printf("%s\n", list.dump(2).c_str());
    return;
  }
  for (LONG id : ids) {
    const Named n = Name(id, drawing);
    if (n.kind != nullptr) {
      std::printf("%d %s %u\n", static_cast<int>(n.id), n.kind, static_cast<unsigned>(n.handle));
    } else {
      std::printf("%d\n", static_cast<int>(n.id));
    }
  }
}

void Pick(const PickOptions& o) {
  const int w = o.view.width, h = o.view.height;
  if (o.x < 0 || o.y < 0 || o.x >= w || o.y >= h) {
    throw CommandError(kUsage, "the pixel (" + std::to_string(o.x) + ", " + std::to_string(o.y) +
                                   ") lies outside the " + std::to_string(w) + " x " +
                                   std::to_string(h) + " window");
  }
  if (!o.rect.empty() && (o.rect[0] == 0 || o.rect[1] < 1)) {
    throw CommandError(kUsage,
                       "--rect needs a width other than 0 (negative: a crossing selection "
                       "towards the left) and a height of at least 1");
  }
  tools::Progress progress("vorerar pick");
  const tools::Input input = ReadInputOrFail(o.input);
  Scene scene(input, w, h, progress);
  scene.Show(o.view);
  progress.Step("drawing");
  scene.Draw();
  progress.Clear();
  std::vector<LONG> ids;
  if (o.rect.empty()) {
    const LONG id = zimShowPick(o.x, o.y);
    if (id != -1) ids.push_back(id);
  } else {
    // A positive width selects what lies inside the rectangle, a negative
    // one what it crosses, as a CAD program's window and crossing
    // selections do when dragged to the right or to the left.
    LONG* found = nullptr;
    const LONG count = zimShowRectPick(found, o.x, o.y, o.rect[0], o.rect[1]);
    for (LONG i = 0; found != nullptr && i < count; ++i) ids.push_back(found[i]);
  }
  Print(ids, scene.drawing(), o.json);
}

}  // namespace

void AddPickCommand(CLI::App& app) {
  auto o = std::make_shared<PickOptions>();
  CLI::App* sub = app.add_subcommand(
      "pick",
      "Prints what a scene shows at a window pixel, or in a rectangle from there.\n"
      "One entity per line (nothing when nothing is there): the host's id for a scene file;\n"
      "the id, the kind (mesh, polyline, text, point) and the handle for a DXF drawing.\n"
      "The window is drawn as render draws it.\n\n"
      "Examples:\n"
      "  vorerar pick plan.kx 640 400\n"
      "  vorerar pick plan.kx 100 100 --rect 200 150     # what lies inside\n"
      "  vorerar pick plan.kx 300 100 --rect -200 150    # what the rectangle crosses\n"
      "  vorerar pick plan.dxf 640 400 --json");
  sub->add_option("INPUT", o->input, "the scene file or DXF drawing; - for standard input")
      ->required();
  sub->add_option("X", o->x, "the pixel's column, from the left")->required();
  sub->add_option("Y", o->y, "the pixel's row, from the top")->required();
  sub->add_option("--rect", o->rect,
                  "the rectangle's width and height from X, Y; a negative width reaches left "
                  "and selects what the rectangle crosses")
      ->expected(2)
      ->allow_extra_args(false)
      ->type_name("W H");
  sub->add_flag("--json", o->json, "as a JSON array of {id, kind, handle}");
  AddViewOptions(*sub, o->view, tools::ScreenRendererNames(), true);
  sub->callback([o] { Pick(*o); });
}

}  // namespace vorerar::cli
