// vorerar render INPUT -o OUT.png: a scene file, or a drawing imported,
// drawn in a window of its own.
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#endif

#include "tools/common/renderer.h"
#include "tools/vorerar/command.h"
#include "tools/vorerar/picture.h"
#include "tools/vorerar/scene.h"

namespace vorerar::cli {

namespace {

struct RenderOptions {
  std::string input;
  std::string output;
  ViewOptions view;
};

#ifdef __GLIBC__
// The heap grown by 64 MB at once, that room asked of the kernel in 2 MB
// pages where it gives them: the first touch of a picture-sized surface
// then costs a fault for every 2 MB instead of every 4 KB, which is most of
// the time such a short process spends on its memory.
void HeapInLargePages() {
  constexpr std::uintptr_t kLarge = 2u << 20;
  mallopt(M_TOP_PAD, 64 << 20);
  const auto low = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Volatile: the compiler would drop an allocation freed unused.
  void* volatile grow = malloc(1 << 20);
  free(grow);
  const auto high = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t from = (low + kLarge - 1) & ~(kLarge - 1), to = high & ~(kLarge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
#endif

void Render(const RenderOptions& o) {
#ifdef __GLIBC__
  // A render sets its window up several times over, each time with
  // surfaces and bitmaps of the picture's size: freed, their memory stays
  // with the process for the next ones instead of going back to the system
  // and faulting in again (the process ends right after anyway).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  HeapInLargePages();
#endif
  tools::Progress progress("vorerar render");
  const tools::Input input = ReadInputOrFail(o.input);
  Scene scene(input, o.view.width, o.view.height, progress, Scene::kPictureOnly);
  scene.Show(o.view);
  progress.Step("drawing");
  const Frame frame = scene.Draw();
  progress.Step("writing " + tools::DisplayName(o.output));
  WritePictureOrOutput(o.output, frame);
}

}  // namespace

// The picture's name: PNG, or "-" for standard output.
CLI::Validator PictureName() {
  return CLI::Validator([](const std::string& path) { return NotAPngName(path); }, "");
}

void AddRenderCommand(CLI::App& app) {
  auto o = std::make_shared<RenderOptions>();
  CLI::App* sub = app.add_subcommand(
      "render",
      "Draws a scene file or a DXF drawing into a PNG picture.\n"
      "A scene file is drawn with its own renderer, state and view direction, fitted to the\n"
      "picture (--as-saved: at its saved scale); a drawing is seen from above, fitted.\n\n"
      "Examples:\n"
      "  vorerar render plan.kx -o plan.png\n"
      "  vorerar render plan.dxf -o plan.png --size 1920x1080 --view iso --shaded\n"
      "  vorerar render plan.kx -o page.png --renderer print\n"
      "  vorerar render - -o - < plan.kx > plan.png");
  sub->add_option("INPUT", o->input, "the scene file or DXF drawing; - for standard input")
      ->required();
  sub->add_option("-o,--output", o->output, "the picture to write (PNG); - for standard output")
      ->required()
      ->check(PictureName())
      ->type_name("OUT.png");
  AddViewOptions(*sub, o->view, tools::RendererNames(), true);
  sub->callback([o] { Render(*o); });
}

}  // namespace vorerar::cli
