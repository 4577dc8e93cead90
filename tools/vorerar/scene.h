// The part every scene subcommand shares: an input (a scene file, or a DXF
// drawing where the command has the importer) opened into a headless window
// of its own, a scene file checked to have loaded whole, then shown the way
// the command line asks and drawn or picked through the host's operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controller/scene.h"
#include "platform/win/windef.h"
#include "tools/common/input.h"
#include "tools/common/progress.h"
#include "tools/common/window.h"
#include "tools/vorerar/command.h"

namespace dxf {
struct ImportReport;
}

namespace vorerar::cli {

using SceneCounts = vorerar::SceneContents;

// The camera as the host's operations give it.
struct SceneCamera {
  double eye[3] = {}, target[3] = {}, up[3] = {};
  LONG nearDistance = 0, farDistance = 0;
  double scale = 0;
  bool perspective = false;
};

// Pixels (blue, green, red, x), top row first; valid while the scene lives.
struct Frame {
  const std::uint32_t* pixels = nullptr;
  int width = 0, height = 0, pitch = 0;
};

// Reads an input whole ("-": standard input); throws CommandError
// (kFileFailed) when it cannot be read.
tools::Input ReadInputOrFail(const std::string& path);

class Scene {
 public:
  // Opens the input in a window of width x height: a scene file is loaded
  // and must load to its last byte; a DXF drawing is imported there and
  // seen from above, fitted to the window. Throws CommandError
  // (kFileFailed) when it does not load: a truncated or damaged file, one
  // that is no scene file at all, a drawing that cannot be read.
  //
  // With kPictureOnly a drawing is shown for one picture: its view is set
  // the way a drag sets it and it is drawn once, instead of drawn, then
  // drawn again at its view; the controller is left in that drag, so that
  // zimShowPick would end it instead of picking.
  enum Use { kPicks, kPictureOnly };
  Scene(const tools::Input& input, int width, int height, tools::Progress& progress,
        Use use = kPicks);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  bool drawing() const { return drawing_; }
  LONG version() const { return version_; }
  std::uint64_t fileLength() const { return fileLength_; }
  // The import's report, for a drawing (null for a scene file).
  const dxf::ImportReport* report() const { return report_.get(); }
  // Its $ACADVER ("AC1015"), for a drawing.
  const std::string& dxfVersion() const { return dxfVersion_; }
  SceneCounts Counts() const;
  SceneCamera Camera() const;

  // Sets the renderer, the display state and the view of `options`; throws
  // CommandError when the renderer cannot be had. A scene file without
  // --view is fitted to the window along its own view, unless --as-saved.
  void Show(const ViewOptions& options);
  // Builds the display data and paints the window (or prints the page,
  // with the print renderer); the picture.
  Frame Draw();

 private:
  Frame Print();

  // Declared first: the window and its controller go last, after the page.
  tools::HostWindow window_;
  // The printer page, released before the window.
  struct Page {
    HDC dc = nullptr;
    Page() = default;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    ~Page();
  };
  Page page_;
  std::unique_ptr<dxf::ImportReport> report_;
  std::string dxfVersion_;
  bool print_ = false;
  bool drawing_ = false;
  // The window shows the scene as it stands: Draw need not paint it again.
  bool shown_ = false;
  int width_, height_;
  LONG version_ = 0;
  std::uint64_t fileLength_ = 0;
};

}  // namespace vorerar::cli
