// vorerar thumbnail FILE -o OUT.png: the 256 x 256 picture stored in a scene
// file. As for a host, FILE is the scene file itself (NAME.kx) or a drawing
// whose scene file lies beside it under its name with the extension ".kx".
#include <memory>
#include <optional>
#include <vector>

#include "ZimGlobals.h"
#include "controller/scene.h"
#include "tools/vorerar/command.h"
#include "tools/vorerar/picture.h"
#include "tools/vorerar/scene.h"

namespace vorerar::cli {

namespace {

struct ThumbnailOptions {
  std::string file;
  std::string output;
};

void Thumbnail(const ThumbnailOptions& o) {
  const std::string sceneFile = ThumbnailFileName(o.file.c_str());
  if (sceneFile.empty()) {
    throw CommandError(kFileFailed, o.file +
                                        " has no extension, so no scene file NAME.kx goes "
                                        "with it");
  }
  tools::Progress progress("vorerar thumbnail");
  // The picture is taken only from a file that loads as a scene file.
  std::optional<Scene> scene;
  try {
    tools::Input input = ReadInputOrFail(sceneFile);
    input.drawing = false;
    scene.emplace(input, kThumbnailSide, kThumbnailSide, progress);
  } catch (const CommandError& e) {
    if (sceneFile == o.file) throw;
    throw CommandError(e.status(), std::string(e.what()) + " (the scene file of " + o.file + ")");
  }
  std::vector<unsigned char> pixels(kThumbnailBytes, 0);
  zimShowGetThumbnails(o.file.c_str(), pixels.data());
  Frame frame;
  frame.pixels = reinterpret_cast<const std::uint32_t*>(pixels.data());
  frame.width = frame.height = kThumbnailSide;
  frame.pitch = kThumbnailSide * 4;
  WritePictureOrOutput(o.output, frame);
}

}  // namespace

void AddThumbnailCommand(CLI::App& app) {
  auto o = std::make_shared<ThumbnailOptions>();
  CLI::App* sub = app.add_subcommand(
      "thumbnail",
      "Writes the 256 x 256 thumbnail stored in a scene file as a PNG picture.\n\n"
      "Examples:\n"
      "  vorerar thumbnail plan.kx -o plan-small.png\n"
      "  vorerar thumbnail plan.dwg -o plan-small.png   # the thumbnail of plan.kx");
  sub->add_option("FILE", o->file,
                  "the scene file NAME.kx, or a drawing NAME.EXT with its scene file NAME.kx "
                  "beside it")
      ->required();
  sub->add_option("-o,--output", o->output, "the picture to write (PNG); - for standard output")
      ->required()
      ->check(PictureName())
      ->type_name("OUT.png");
  sub->callback([o] { Thumbnail(*o); });
}

}  // namespace vorerar::cli
