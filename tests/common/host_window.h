// A window of the host as the host-path tests use it: a headless window
// with a controller of its own, made, sized, looked through and closed by
// the ZimGlobals pointers alone, as a host does.
#pragma once

#include <gtest/gtest.h>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"

namespace vorerar::testing {

// Tells the current controller its window's size and sets the plan view:
// the host's ground plane from above, `scale` pixels a world unit, world
// (x, y) at the window's centre and the y axis upwards.
inline void SetPlanView(HWND window, int width, int height, double scale = 1.0, double x = 0,
                        double y = 0) {
  zimShowOnSize(window, width, height);
  double eye[3] = {x, y, 20000}, target[3] = {x, y, 0}, up[3] = {0, 1, 0};
  zimShowSetCameraData(eye, target, up, 0, 40000, width, height, scale, 0);
  zimShowRefreshCamera(0);
}

// What the controller is told of its window when it is opened.
enum class HostView {
  kNothing,  // not even its size
  kSize,     // its size, the camera as a new controller has it
  kPlan,     // its size and the plan view at scale 1
};

// One window and its controller, which is current once opened. Closing
// deletes the controller and destroys the window.
class HostWindow {
 public:
  HostWindow() = default;
  HostWindow(int width, int height, HostView view = HostView::kPlan) { Open(width, height, view); }
  ~HostWindow() { Close(); }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // False when the window or its controller could not be had.
  bool Open(int width, int height, HostView view = HostView::kPlan) {
    Close();
    handle = zimHostCreateWindow(width, height);
    if (handle == nullptr || zimShowAppendController(handle) == nullptr) return false;
    if (view == HostView::kSize) zimShowOnSize(handle, width, height);
    if (view == HostView::kPlan) SetPlanView(handle, width, height);
    return true;
  }
  void Close() {
    if (handle == nullptr) return;
    zimShowDeleteController(handle);
    zimHostDestroyWindow(handle);
    handle = nullptr;
  }
  operator HWND() const { return handle; }

  HWND handle = nullptr;
};

// A test on an empty library with one window: OpenWindow in SetUp, and
// the library emptied again and the window gone after the test.
template <class Base = ::testing::Test>
class HostWindowTest : public Base {
 protected:
  void OpenWindow(int width, int height, HostView view = HostView::kPlan) {
    zimShowClear();
    ASSERT_TRUE(host_.Open(width, height, view)) << "no window or controller";
    window = host_.handle;
  }
  void TearDown() override {
    zimShowClear();
    host_.Close();
    window = nullptr;
  }

  HWND window = nullptr;

 private:
  HostWindow host_;
};

}  // namespace vorerar::testing
