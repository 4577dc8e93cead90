// A headless window of the platform library with its display controller,
// made current, for the time a tool works on it; both go together, also
// when the work fails part-way.
#pragma once

#include "platform/win/windef.h"

namespace tools {

class HostWindow {
 public:
  // ok() tells whether the window and its controller could be made. With
  // `tellSize` the controller is told the client's size (zimShowOnSize);
  // a host that gives the camera that size itself before anything is drawn
  // (zimShowSetCameraData) may leave it out: the device and the drawing
  // bitmaps are made at the window's size anyway, and the device is not
  // reset and the empty window not drawn twice more for it.
  HostWindow(int width, int height, bool tellSize = true);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  bool ok() const { return controller_ != nullptr; }
  HWND hwnd() const { return hwnd_; }
  // What zimShowAppendController returned: the controller itself.
  void* controller() const { return controller_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // A new client size, told to the controller.
  void Resize(int width, int height);

 private:
  HWND hwnd_ = nullptr;
  void* controller_ = nullptr;
  int width_, height_;
};

}  // namespace tools
