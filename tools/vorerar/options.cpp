// The options that set up a view, shared by the subcommands that draw.
#include <charconv>
#include <string>

#include "tools/common/camera.h"
#include "tools/common/progress.h"
#include "tools/common/renderer.h"
#include "tools/vorerar/command.h"

namespace vorerar::cli {

namespace {

// A host window is 1 to 16384 pixels each way.
constexpr int kLargestSide = 16384;

// A side's digits, checked against the range as a whole number: digits
// that overflow an int are out of range, never cut to a smaller number.
bool ParseSide(std::string_view digits, int& side) {
  // The whole text is checked first because from_chars would stop quietly at a stray character and
  // accept a minus sign. An empty side, "-5" or the "480x2" of "640x480x2" is refused here.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (digits.size() > 5) {
    side = kLargestSide + 1;
    return true;
  }
  // Five digits reach at most 99999, which fits an int, so the result needs no check.
  std::from_chars(digits.data(), digits.data() + digits.size(), side);
  return true;
}

}  // namespace

// Writes width and height only when both sides pass, so a refused text leaves the caller's values
// as they were; error is set only on failure.
bool ParseSize(const std::string& text, int& width, int& height, std::string& error) {
  const std::size_t x = text.find('x');
  int w = 0, h = 0;
  // The test for npos must come first: npos + 1 wraps to 0, and "640" would then be read as both
  // sides.
  if (x == std::string::npos || !ParseSide(std::string_view(text).substr(0, x), w) ||
      !ParseSide(std::string_view(text).substr(x + 1), h)) {
    error = "expects WIDTHxHEIGHT, such as 640x480";
    return false;
  }
  if (w < 1 || h < 1 || w > kLargestSide || h > kLargestSide) {
    error = "width and height lie between 1 and " + std::to_string(kLargestSide);
    return false;
  }
  width = w;
  height = h;
  return true;
}

bool Quiet() { return tools::CurrentVerbosity() == tools::Verbosity::kQuiet; }

// The options write into `options` by reference during parsing, so it must outlive the parse; the
// subcommands hold it in a shared_ptr that their callback captures.
void AddViewOptions(CLI::App& sub, ViewOptions& options,
                    const std::map<std::string, int>& renderers, bool asSaved) {
  sub.add_option_function<std::string>(
         "--size",
         [&options](const std::string& text) {
           std::string error;
           if (!ParseSize(text, options.width, options.height, error)) {
             throw CLI::ValidationError("--size", error);
           }
         },
         "the window's size in pixels, 1 to 16384 each way (default " +
             std::to_string(kDefaultWidth) + "x" + std::to_string(kDefaultHeight) + ")")
      ->type_name("WxH");
  std::string names, listed;
  for (const auto& [name, mode] : renderers) {
    names += (names.empty() ? "" : "|") + name;
    listed +=
        (listed.empty() ? "" : ", ") + name + " (" +
        (mode == ZIM_RENDER_PRINT ? std::string("a printed page") : tools::RendererTitle(mode)) +
        ")";
  }
  // The transformer replaces a typed name with its number from the map before it is stored as an
  // int.
  sub.add_option("--renderer", options.renderer,
                 listed + "; default: a scene file's own, GDI for a drawing")
      ->transform(CLI::CheckedTransformer(renderers))
      ->type_name(names)
      ->option_text(names);
  auto* shaded = sub.add_flag("--shaded", options.shaded, "shaded meshes");
  auto* wire = sub.add_flag("--wire", options.wire,
                            "wire-frame meshes (default for both: as the scene file was saved)");
  // Exclusion works both ways in CLI11. Scene::Show would otherwise apply both in turn, and wire
  // would win.
  shaded->excludes(wire);
  std::string views;
  for (const std::string& v : view::ViewNames()) views += (views.empty() ? "" : "|") + v;
  sub.add_option("--view", options.view,
                 "top, bottom, front, back, left, right or iso: that side of the drawing; fit: "
                 "along the file's own view; everything in view, texts included")
      ->check(CLI::IsMember(view::ViewNames()))
      ->type_name(views)
      ->option_text(views);
  // Must stay after --view is added, since excludes looks that option up by name and throws when
  // it is missing.
  if (asSaved) {
    sub.add_flag("--as-saved", options.asSaved,
                 "the scene file's camera (target and scale) as saved, not fitted to the window")
        ->excludes("--view");
  }
}

}  // namespace vorerar::cli
