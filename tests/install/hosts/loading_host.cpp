// A host that does not link the display library: it loads it at run time by
// its soname (ZimGLoadVorerar with no path), draws a line and picks it.
// Built by tests/install against the installed headers and libraries.
#include <cstdio>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"

int main() {
  if (ZimGLoadVorerar(nullptr) != 1) {
    std::printf("not loaded\n");
    return 1;
  }
  HWND window = zimHostCreateWindow(100, 100);
  zimShowAppendController(window);
  zimShowOnSize(window, 100, 100);
  USHORT red[3] = {255, 0, 0};
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
  double eye[3] = {0, 0, 20000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0}, scale = 1;
  zimShowSetCameraData(eye, target, up, 0, 40000, 100, 100, scale, 0);
  double line[] = {-40, 0, 0, 40, 0, 0};
  zimShowAppendPolylines(zimShowCreatePolylines(42, line, 2, 0));
  zimShowPresent();
  LONG x = 0, y = 0;
  zimShowW2S(x, y, 0, 0, 0);
  std::printf("loaded %d operations, picked %d\n", ZimGRegisteredCount(), zimShowPick(x, y));
  zimShowClear();
  zimHostDestroyWindow(window);
  return 0;
}
