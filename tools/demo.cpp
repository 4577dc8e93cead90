// The demo host: loads the display library, opens a headless window, makes a
// controller for it and says what it did.
#include <cstdio>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"

int main() {
  std::printf("vorerar demo: %d of %d operations registered by loading the library.\n",
              ZimGRegisteredCount(), ZIM_OPERATION_COUNT);
  HWND window = zimHostCreateWindow(640, 480);
  void* controller = zimShowAppendController(window);
  std::printf("Created a 640 x 480 headless window and a display controller for it (%s).\n",
              controller != nullptr ? "ok" : "failed");
  std::printf("Render mode %u, display state %u.\n", zimShowGetCurRender(), zimShowGetCurState());
  zimShowClear();
  zimHostDestroyWindow(window);
  std::printf("Cleared every controller and closed the window.\n");
  return controller != nullptr ? 0 : 1;
}
