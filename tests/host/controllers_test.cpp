// Controllers per window through the host's pointers: appending, switching,
// deleting, and handles that are not windows.
#include <gtest/gtest.h>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/multisample.h"

namespace {

// Each test starts with two real windows, a and b, and no controllers, then drives the host calls
// by window handle. Appending makes a controller current, and calls that take no handle, such as
// the order, state and camera ones, work on whichever is current. The controller list and the
// current one are shared by the whole process, so both ends of a test clear them. Expected results
// therefore depend on the order of append, switch and delete calls within a test.
class Controllers : public ::testing::Test {
 protected:
  void SetUp() override {
    zimShowClear();
    a = zimHostCreateWindow(40, 30);
    b = zimHostCreateWindow(40, 30);
  }
  // Controllers are dropped while their windows still exist; only then are the windows destroyed.
  void TearDown() override {
    zimShowClear();
    zimHostDestroyWindow(a);
    zimHostDestroyWindow(b);
  }
  HWND a = nullptr;
  HWND b = nullptr;
};

TEST_F(Controllers, LastAppendedIsCurrentAndSwitchingFindsTheOthers) {
  void* ca = zimShowAppendController(a);
  void* cb = zimShowAppendController(b);
  ASSERT_NE(ca, nullptr);
  ASSERT_NE(cb, nullptr);
  EXPECT_NE(ca, cb);
  EXPECT_EQ(zimShowSetCurrentController(a), ca);
  // An unregistered handle switches nothing and returns the current controller. That is a's here,
  // although b's was appended last.
  EXPECT_EQ(zimShowSetCurrentController(reinterpret_cast<HWND>(0x4242)), ca);
  EXPECT_EQ(zimShowSetCurrentController(b), cb);
}

TEST_F(Controllers, EachControllerKeepsItsOwnOrders) {
  zimShowAppendController(a);
  int order[4] = {3, 2, 1, 0};
  zimShowSetShowOrder(order);
  zimShowAppendController(b);
  EXPECT_EQ(zimShowGetShowOrder()[0], 1) << "a new controller starts with {1, 0, 2, 3}";
  // Switching back must bring a's 3 again, while its select order keeps the default 1: the two
  // orders are stored apart.
  zimShowSetCurrentController(a);
  EXPECT_EQ(zimShowGetShowOrder()[0], 3);
  EXPECT_EQ(zimShowGetSelectOrder()[0], 1);
}

TEST_F(Controllers, AppendingAWindowTwiceGivesItsOneController) {
  void* first = zimShowAppendController(a);
  zimShowAppendController(b);
  // Appending a again returns the same pointer and makes it current, which is why deleting a then
  // leaves nothing current although b is still registered.
  EXPECT_EQ(zimShowAppendController(a), first);
  zimShowDeleteController(a);
  EXPECT_EQ(zimShowGetCurRender(), 0xFFFF) << "deleting a's window leaves nothing current";
  EXPECT_EQ(zimShowSetCurrentController(a), nullptr) << "and nothing is left registered for a";
}

TEST_F(Controllers, DeletingTheCurrentWindowLeavesNoControllerCurrent) {
  zimShowAppendController(a);
  zimShowAppendController(b);
  zimShowDeleteController(b);
  EXPECT_EQ(zimShowGetCurState(), 0xFFFF);
  EXPECT_EQ(zimShowPick(1, 1), -1);
  // The controller of a was not promoted when b's went, but it is still registered and can be
  // selected by its handle.
  EXPECT_NE(zimShowSetCurrentController(a), nullptr);
}

TEST_F(Controllers, WindowlessControllerComesAndGoes) {
  void* ca = zimShowAppendController(a);
  void* none = zimShowAppendController(nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(zimShowSetCurrentController(nullptr), none);
  zimShowDeleteController(nullptr);
  // The unknown handle reports the current controller, so deleting the windowless one has made a's
  // current. Deleting a window's own controller leaves none current instead.
  EXPECT_EQ(zimShowSetCurrentController(reinterpret_cast<HWND>(0x4242)), ca);
}

TEST_F(Controllers, DeleteAfterClearChangesNothing) {
  zimShowAppendController(a);
  zimShowAppendController(nullptr);
  zimShowClear();
  zimShowDeleteController(nullptr);
  EXPECT_EQ(zimShowGetCurRender(), 0xFFFF);
  EXPECT_EQ(zimShowSetCurrentController(a), nullptr);
}

// Handles that are not windows: null, destroyed, never created.
TEST_F(Controllers, HandlesThatAreNotWindowsGetDataOnlyControllers) {
  HWND destroyed = zimHostCreateWindow(10, 10);
  zimHostDestroyWindow(destroyed);
  HWND handles[] = {nullptr, destroyed, reinterpret_cast<HWND>(0x12345670)};
  for (HWND h : handles) {
    // Clearing in each round keeps the previous handle's controller from answering for this one.
    zimShowClear();
    ASSERT_NE(zimShowAppendController(h), nullptr);
    // The controller reports GDI and state 0 even with no renderer behind it; 0xFFFF would mean
    // that no controller is current.
    EXPECT_EQ(zimShowGetCurRender(), ZIM_RENDER_GDI);
    EXPECT_EQ(zimShowGetCurState(), 0);
    // Drawing, picking and view operations find no renderer.
    zimShowPresent();
    zimShowRendering(h);
    zimShowOnSize(h, 100, 100);
    zimShowRefreshCamera(0);
    EXPECT_EQ(zimShowPick(5, 5), -1);
    EXPECT_EQ(zimShowIsOpenAxis(), 0);
    EXPECT_EQ(zimShowIsShowUCSAxis(), 0);
    EXPECT_EQ(zimShowmaxd3dMultiSampleType(), 0u);
    // Controller data still work.
    EXPECT_NE(zimShowGetShowOrder(), nullptr);
    EXPECT_EQ(zimShowDirEmpty(), 1);
    zimShowDeleteController(h);
  }
}

TEST_F(Controllers, WindowOperationsOnUnknownHandlesDoNothing) {
  zimShowAppendController(a);
  // Here b is a real window, but no controller was appended for it, so it counts as unknown just
  // like null and 0x999.
  zimShowRendering(b);
  zimShowOnSize(b, 10, 10);
  zimShowRendering(nullptr);
  zimShowOnSize(reinterpret_cast<HWND>(0x999), 10, 10);
  EXPECT_EQ(zimShowGetCurRender(), ZIM_RENDER_GDI);
}

TEST_F(Controllers, ControllerOfAWindowHasAxisAndStateDefaults) {
  zimShowAppendController(a);
  EXPECT_EQ(zimShowGetCurRender(), ZIM_RENDER_GDI);
  EXPECT_EQ(zimShowGetCurState(), 0);
  // A new controller asks for 16 samples; the device offers fewer (at most
  // 8 on the software device), so it gets none.
  EXPECT_EQ(zimShowd3dMultiSampleType(), 0u);
  EXPECT_EQ(zimShowmaxd3dMultiSampleType(), vorerar::testing::HighestMultiSampleType());
  double eye[3], target[3], up[3], axis[3];
  LONG n = 0, f = 0, w = 0, h = 0;
  double scale = 0;
  // Starting from 99 shows that the call really writes the 0 expected below.
  USHORT code = 99;
  zimShowGetCameraData(eye, target, up, axis, n, f, w, h, scale, code);
  EXPECT_EQ(eye[2], 20000.0);
  EXPECT_EQ(up[1], 1.0);
  EXPECT_EQ(f, 40000);
  // The default is a float widened to double, which is not equal to the double 0.025, so the exact
  // comparison needs the cast.
  EXPECT_EQ(scale, static_cast<double>(0.025f));
  EXPECT_EQ(code, 0);
}

TEST_F(Controllers, CameraWritesAreReadBackInHostOrder) {
  zimShowAppendController(a);
  double eye[3] = {1, 2, 3}, target[3] = {4, 5, 6}, up[3] = {0, 0, 1};
  double scale = 0.5;
  // The code passed is 11: flag 8 plus view mode 3. Reading back gives 8, since the low part is
  // dropped.
  zimShowSetCameraData(eye, target, up, 10, 500, 800, 600, scale, 8 | 3);
  double e[3], t[3], u[3], ax[3];
  LONG n = 0, f = 0, w = 0, h = 0;
  double s = 0;
  USHORT code = 0;
  zimShowGetCameraData(e, t, u, ax, n, f, w, h, s, code);
  EXPECT_EQ(e[0], 1.0);
  EXPECT_EQ(e[1], 2.0);
  EXPECT_EQ(e[2], 3.0);
  EXPECT_EQ(t[2], 6.0);
  EXPECT_EQ(u[2], 1.0);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(s, 0.5);
  EXPECT_EQ(code, 8) << "only the projection flag comes back, not the view mode";
}

}  // namespace
