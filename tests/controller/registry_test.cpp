// The controller registry and the window pools it keeps in step.
#include "host/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "content/transientdata.h"
#include "controller/controller.h"
#include "host/entries.h"
#include "platform/win/winhost.h"
#include "store/mempool.h"

namespace vorerar {
namespace {

namespace ops = vorerar::ops;

// Each test starts with two real windows, drives the registry through the ops entry points and
// then asks which controller is current and which pool allocations come from. The window handle is
// the key for both, and a null handle is a key like the others. Registry and pools live outside
// the fixture, so TearDown has to empty them or the next test would start with leftovers. The last
// test also replaces the global allocation functions to simulate running out of memory.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = zimHostCreateWindow(32, 32);
    b = zimHostCreateWindow(32, 32);
  }
  void TearDown() override {
    // Runs while both windows still exist, since controllers and pools are keyed by their handles.
    ops::zimShowClear();
    zimHostDestroyWindow(a);
    zimHostDestroyWindow(b);
  }
  HWND a = nullptr;
  HWND b = nullptr;
};

// Pool and controller have to go back together: after the null controller is deleted, a is current
// again. The last byte of the 64 byte block is read to show that a's pool was not released along
// with the other.
TEST_F(RegistryTest, WindowlessControllerReturnsToThePreviousOne) {
  void* ca = ops::zimShowAppendController(a);
  void* pa = PoolAlloc(64);  // A's data lives in A's pool
  std::memset(pa, 0x5a, 64);
  void* none = ops::zimShowAppendController(nullptr);
  EXPECT_EQ(CurrentController(), none);
  EXPECT_EQ(CurrentPoolKey(), nullptr);
  ASSERT_NE(PoolAlloc(64), nullptr);

  ops::zimShowDeleteController(nullptr);
  EXPECT_EQ(CurrentController(), ca);
  EXPECT_EQ(CurrentPoolKey(), a);
  EXPECT_FALSE(PoolRegistered(nullptr)) << "the window-less controller's pool is gone";
  EXPECT_NE(FindPool(a), nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(pa)[63], 0x5a);
}

// Deleting a leaves b's pool registered; it is the second deletion that leaves neither pool nor a
// current controller.
TEST_F(RegistryTest, DeletingTheLastControllerReleasesAllPools) {
  ops::zimShowAppendController(a);
  ops::zimShowAppendController(b);
  ASSERT_NE(PoolAlloc(16), nullptr);
  ops::zimShowDeleteController(a);
  EXPECT_TRUE(PoolRegistered(b));
  ops::zimShowDeleteController(b);
  EXPECT_FALSE(PoolRegistered(a));
  EXPECT_FALSE(PoolRegistered(b));
  EXPECT_EQ(CurrentController(), nullptr);
}

TEST_F(RegistryTest, SwitchingToAnUnknownWindowKeepsTheCurrentPool) {
  void* cb = nullptr;
  ops::zimShowAppendController(a);
  cb = ops::zimShowAppendController(b);
  HWND unknown = reinterpret_cast<HWND>(0x7777);
  // The value returned is the controller that stays current, not null.
  EXPECT_EQ(ops::zimShowSetCurrentController(unknown), cb);
  EXPECT_EQ(CurrentPoolKey(), b) << "b's next allocations must come from b's own pool";
  EXPECT_FALSE(PoolRegistered(unknown));
}

// The switch names a window that was never registered, yet the temporary data is still dropped:
// the point count goes from 2 to 0 and the shapes are emptied. The renderer pointer must survive
// this.
TEST_F(RegistryTest, ChangingControllerClearsTheOutgoingTemporaryData) {
  auto* ca = static_cast<zimShowController*>(ops::zimShowAppendController(a));
  ASSERT_NE(ca->tempData, nullptr);
  USHORT red[3] = {255, 0, 0};
  ops::zimShowSetTempPointShape(300, red);
  double xyz[6] = {1, 2, 3, 4, 5, 6};
  ops::zimShowAppendTempPoints(xyz, 2);
  ASSERT_EQ(ca->tempData->points.count, 2u);
  zimShowRender* prepared = ca->tempData->renderer;
  ops::zimShowSetCurrentController(reinterpret_cast<HWND>(0x7777));
  EXPECT_EQ(ca->tempData->points.count, 0u);
  EXPECT_TRUE(ca->tempData->shapes.empty());
  EXPECT_EQ(ca->tempData->renderer, prepared) << "a cleared set still draws what comes next";
}

// Deleting the null controller would normally go back to the remembered a, as the first test
// shows. Here a has been deleted in between, so nothing may become current.
TEST_F(RegistryTest, DeletedPreviousControllerIsNotRevived) {
  ops::zimShowAppendController(a);
  ops::zimShowAppendController(nullptr);  // remembers A
  ops::zimShowSetCurrentController(a);
  ops::zimShowDeleteController(a);
  ops::zimShowSetCurrentController(nullptr);
  ops::zimShowDeleteController(nullptr);
  EXPECT_EQ(CurrentController(), nullptr) << "A is gone and must not become current";
}

// Painting and sizing a while b is current must leave both the pool key and the controller on b.
TEST_F(RegistryTest, WindowAddressedPaintWorksInThatWindowsPool) {
  ops::zimShowAppendController(a);
  ops::zimShowAppendController(b);
  ops::zimShowRendering(a);
  ops::zimShowOnSize(a, 100, 80);
  EXPECT_EQ(CurrentPoolKey(), b);
  auto* cb = static_cast<zimShowController*>(CurrentController());
  EXPECT_EQ(cb->window, b);
}

// Fails every allocation through operator new once armed.
int gFailNew = 0;

}  // namespace
}  // namespace vorerar

// Replaces the allocator of the whole test program, so it has to act normally while gFailNew is 0.
// A request for 0 bytes becomes 1, because malloc(0) may return null and that would look like a
// failure.
void* operator new(std::size_t bytes) {
  if (vorerar::gFailNew != 0) throw std::bad_alloc();
  if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  throw std::bad_alloc();
}
// Memory comes from malloc above, so both forms of delete must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vorerar {
namespace {

TEST_F(RegistryTest, OutOfMemoryEndsTheOperationWithoutThrowing) {
  void* ca = ops::zimShowAppendController(a);
  // Armed for this single call and disarmed before the checks, since the test framework allocates
  // through the same operator.
  gFailNew = 1;
  void* cb = ops::zimShowAppendController(b);
  gFailNew = 0;
  EXPECT_EQ(cb, nullptr);
  EXPECT_EQ(CurrentController(), ca) << "the current controller is unchanged";
  EXPECT_EQ(CurrentPoolKey(), a);
  EXPECT_EQ(ops::zimShowSetCurrentController(b), ca) << "nothing was registered for b";
}

}  // namespace
}  // namespace vorerar
