// vorerar view INPUT: the interactive viewer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "tools/common/renderer.h"
#include "tools/viewer/viewer.h"
#include "tools/vorerar/command.h"
#include "tools/vorerar/scene.h"

namespace vorerar::cli {

namespace {

struct ViewCommandOptions {
  std::string input;
  std::string background;
  ViewOptions view;
};

// A scene read from standard input, in a temporary file for the time the
// viewer shows it (the library opens scene files by their name).
class TemporaryScene {
 public:
  explicit TemporaryScene(const std::string& bytes) {
    const char* folder = std::getenv("TMPDIR");
    path_ = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
            "/vorerar-view-XXXXXX";
    const int fd = mkstemp(path_.data());
    if (fd < 0) throw CommandError(kFileFailed, "no room for a copy of standard input");
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
    if (done != bytes.size()) {
      unlink(path_.c_str());
      throw CommandError(kFileFailed, "no room for a copy of standard input");
    }
  }
  ~TemporaryScene() { unlink(path_.c_str()); }
  TemporaryScene(const TemporaryScene&) = delete;
  TemporaryScene& operator=(const TemporaryScene&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The viewer's questions about its scene, answered through the command's
// one internal entry (controller/scene.h).
class SceneQuestions : public view::ViewerHost {
 public:
  std::vector<view::EntityRef> Entities(void* controller, const std::vector<LONG>& ids) override {
    std::vector<view::EntityRef> found;
    if (controller == nullptr) return found;
    for (const SceneEntity& e : FindEntities(*static_cast<zimShowController*>(controller), ids)) {
      found.push_back({e.id, e.container, e.index});
    }
    return found;
  }
  unsigned long PenCount(void* controller) override {
    return controller == nullptr
               ? 0
               : static_cast<unsigned long>(
                     CountScene(*static_cast<zimShowController*>(controller)).pens);
  }
};

void View(const ViewCommandOptions& o) {
  // Without a display the viewer would wait for nothing: say so at once.
  std::string error;
  if (!view::HaveDisplay(error)) throw CommandError(kFileFailed, error);
  view::ViewerOptions options;
  options.input = ReadInputOrFail(o.input);
  if (!options.input.drawing) {
    // A scene file is checked as the other subcommands check it before the
    // window opens: a damaged file fails with one line.
    tools::Progress progress("vorerar view");
    Scene check(options.input, 16, 16, progress);
  }
  std::unique_ptr<TemporaryScene> copy;
  options.scenePath = o.input;
  if (!options.input.drawing && o.input == "-") {
    copy = std::make_unique<TemporaryScene>(options.input.bytes);
    options.scenePath = copy->path();
  }
  options.width = o.view.width;
  options.height = o.view.height;
  options.renderer = o.view.renderer;
  options.state = o.view.shaded ? 1 : o.view.wire ? 0 : -1;
  options.view = o.view.view;
  if (!o.background.empty() && !view::ParseBackground(o.background, options.background, error)) {
    throw CommandError(kUsage, "--background " + error);
  }
  SceneQuestions questions;
  options.host = &questions;
  if (!view::RunViewer(options, error)) throw CommandError(kFileFailed, error);
}

}  // namespace

void AddViewCommand(CLI::App& app) {
  auto o = std::make_shared<ViewCommandOptions>();
  CLI::App* sub = app.add_subcommand(
      "view", std::string("Shows a scene file or a DXF drawing in a window to zoom, orbit, pick, "
                          "select, move and measure.\n\n") +
                  view::KeysHelp() +
                  "\nExamples:\n"
                  "  vorerar view plan.dxf\n"
                  "  vorerar view plan.kx --size 1920x1080 --renderer gdi --background white");
  sub->add_option("INPUT", o->input, "the scene file or DXF drawing; - for standard input")
      ->required();
  AddViewOptions(*sub, o->view, tools::ScreenRendererNames(), false);
  sub->add_option("--background", o->background,
                  "the window's colour: dark (default), light, white, black or R,G,B; dark "
                  "entities on a dark background are drawn light, and light ones on a light "
                  "background dark")
      ->type_name("COLOUR");
  sub->callback([o] { View(*o); });
}

}  // namespace vorerar::cli
