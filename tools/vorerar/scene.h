// The part every scene subcommand shares: a scene file opened into a
// headless window of its own, checked to have loaded whole, then shown the
// way the command line asks and drawn or picked through the host's
// operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/windef.h"
#include "tools/vorerar/command.h"

namespace dxf {
struct ImportReport;
}

namespace vorerar::cli {

class Progress;

// What a scene holds, per container.
struct SceneCounts {
  std::uint64_t pens = 0, polylines = 0, lineVertices = 0;
  std::uint64_t materials = 0, meshes = 0, meshVertices = 0, triangles = 0;
  std::uint64_t texts = 0;
  std::uint64_t pointShapes = 0, points = 0;
};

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

// Whether a path names a DXF drawing (it ends in .dxf, in any case) rather
// than a scene file.
bool IsDrawing(const std::string& path);

class Scene {
 public:
  // Opens the scene file at `path` in a window of width x height; a DXF
  // drawing (where the command has the importer) is imported there and seen
  // from above, fitted to the window. Throws
  // CommandError (kFileFailed) when the file cannot be read, or does not
  // load to its last byte: a truncated or damaged file, or one that is no
  // scene file at all.
  Scene(const std::string& path, int width, int height, Progress& progress);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  LONG version() const { return version_; }
  std::uint64_t fileLength() const { return fileLength_; }
  SceneCounts Counts() const;
  SceneCamera Camera() const;
  // What the import of a DXF drawing read, made and left out; null for a
  // scene file.
  const dxf::ImportReport* drawingReport() const { return drawingReport_.get(); }

  // Sets the renderer, the display state and the view of `options`; throws
  // CommandError when the renderer cannot be had.
  void Show(const ViewOptions& options);
  // Builds the display data and paints the window (or prints the page,
  // with the print renderer); the picture.
  Frame Draw();

 private:
  void Look(const std::string& view);
  Frame Print();

  // The window with its controller, and the printer page; released when
  // the scene goes, also when opening it failed part-way.
  struct Surfaces {
    HWND window = nullptr;
    HDC printer = nullptr;
    Surfaces() = default;
    Surfaces(const Surfaces&) = delete;
    Surfaces& operator=(const Surfaces&) = delete;
    ~Surfaces();
  };

  Surfaces surfaces_;
  bool print_ = false;
  int width_, height_;
  LONG version_ = 0;
  std::uint64_t fileLength_ = 0;
  std::unique_ptr<dxf::ImportReport> drawingReport_;
};

}  // namespace vorerar::cli
