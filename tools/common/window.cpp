/*
 * Ties a host window and its controller to one object's lifetime: the controller is made after the
 * window and deleted before it, and if either cannot be made, the destructor releases only what
 * exists.
 */
#include "tools/common/window.h"

#include "ZimGlobals.h"
#include "platform/win/winhost.h"

namespace tools {

HostWindow::HostWindow(int width, int height, bool tellSize) : width_(width), height_(height) {
  hwnd_ = zimHostCreateWindow(width, height);
  if (hwnd_ == nullptr) return;
  controller_ = zimShowAppendController(hwnd_);
  if (controller_ != nullptr && tellSize) zimShowOnSize(hwnd_, width, height);
}

HostWindow::~HostWindow() {
  if (controller_ != nullptr) zimShowDeleteController(hwnd_);
  if (hwnd_ != nullptr) zimHostDestroyWindow(hwnd_);
}

void HostWindow::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  zimHostResizeWindow(hwnd_, width, height);
  zimShowOnSize(hwnd_, width, height);
}

}  // namespace tools
