// The options that set up a view, shared by the subcommands that draw.
#include <cstdio>
#include <string>

#include "tools/vorerar/command.h"

namespace vorerar::cli {

namespace {

// A host window is 1 to 16384 pixels each way.
constexpr int kLargestSide = 16384;

// "WIDTHxHEIGHT" into its two numbers; the error text when it is not one.
std::string ParseSize(const std::string& text, ViewOptions& options) {
  int width = 0, height = 0;
  char x = 0, rest = 0;
  // The fourth conversion catches trailing text: "640x480" fills three fields, "640x480a" four.
  // The character check refuses the signs and spaces that %d would accept, as in "+640x480" or
  // "640x 480".
  if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || x != 'x' ||
      text.find_first_not_of("0123456789x") != std::string::npos) {
    return "expects WIDTHxHEIGHT, such as 640x480";
  }
  if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) {
    return "width and height lie between 1 and " + std::to_string(kLargestSide);
  }
  // Set only after both checks pass, so a refused size leaves the defaults in place.
  options.width = width;
  options.height = height;
  return {};
}

}  // namespace

// The callback and the bound options keep references into `options`, so it must outlive the
// parsing. The callers hold it in a shared_ptr that their subcommand's callback also owns.
void AddViewOptions(CLI::App& sub, ViewOptions& options,
                    const std::vector<std::string>& renderers) {
  sub.add_option_function<std::string>(
         "--size",
         [&options](const std::string& text) {
           const std::string error = ParseSize(text, options);
           // A ValidationError is a CLI::ParseError, so Run reports it with the --help hint and
           // returns kUsage.
           if (!error.empty()) throw CLI::ValidationError("--size", error);
         },
         "the window's size in pixels (default 640x480)")
      ->type_name("WxH");
  std::string names;
  // Joins the names for the help text: gdi, d3d and print become "gdi|d3d|print". The same list
  // limits what the option takes.
  for (const std::string& r : renderers) names += (names.empty() ? "" : "|") + r;
  sub.add_option("--renderer", options.renderer,
                 "gdi, d3d (Direct3D) or print; default: the one the file was saved with")
      ->check(CLI::IsMember(renderers))
      ->type_name(names);
  sub.add_flag("--shaded", options.shaded, "shaded meshes (default: as the file was saved)");
  sub.add_option("--view", options.view,
                 "top, front, right or iso: that side of the drawing, fitted to the window; "
                 "fit: the file's view fitted to the window; default: the file's view")
      ->check(CLI::IsMember({"top", "front", "right", "iso", "fit"}))
      ->type_name("top|front|right|iso|fit");
}

}  // namespace vorerar::cli
