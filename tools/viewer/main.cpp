// vorerar_view INPUT [--size WIDTHxHEIGHT]: the viewer on a scene file or a
// DXF drawing, until the command's own "view" runs it.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/viewer/viewer.h"

int main(int argc, char** argv) {
  view::ViewerOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2 ||
          options.width < 16 || options.height < 16 || options.width > 8192 ||
          options.height > 8192) {
        std::fprintf(stderr, "vorerar_view: --size takes WIDTHxHEIGHT\n");
        return 1;
      }
    } else if (options.input.empty()) {
      options.input = argv[i];
    } else {
      std::fprintf(stderr, "usage: vorerar_view SCENE|DRAWING.dxf [--size WIDTHxHEIGHT]\n");
      return 1;
    }
  }
  if (options.input.empty()) {
    std::fprintf(stderr, "usage: vorerar_view SCENE|DRAWING.dxf [--size WIDTHxHEIGHT]\n");
    return 1;
  }
  return view::RunViewer(options);
}
