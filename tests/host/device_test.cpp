// The Direct3D device of a controller: creation, multisampling, failures,
// and releasing and recovering the focus, through the host's pointers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/d3d9/d3d9faults.h"
#include "platform/win/winhost.h"

namespace {

// Faults injected below the Direct3D layer make device creation fail or cap what it offers, and
// the tests watch what the host calls still answer. Messages keeps the texts given to the message
// handler in order, so a test can count them or read the last. The fixture opens a window but
// appends no controller: creation is attempted during the append, so a test sets its fault first.
struct Messages {
  std::vector<std::string> texts;
  static void Record(void* user, const char* text, const char*) {
    static_cast<Messages*>(user)->texts.push_back(text);
  }
};

class Device : public ::testing::Test {
 protected:
  void SetUp() override {
    window = zimHostCreateWindow(320, 240);
    zimHostSetMessageHandler(Messages::Record, &messages);
  }
  // Controllers go while their window still exists. The faults and the handler outlive a test, and
  // the handler holds a pointer to this fixture's messages, so both are reset.
  void TearDown() override {
    zimShowClear();
    D3D9FaultsClear();
    zimHostSetMessageHandler(nullptr, nullptr);
    zimHostDestroyWindow(window);
  }
  HWND window = nullptr;
  Messages messages;
};

TEST_F(Device, MultisamplingFallsBackToNoneAboveTheMaximum) {
  D3D9FaultMultiSampleLimit(4);
  ASSERT_NE(zimShowAppendController(window), nullptr);
  EXPECT_EQ(zimShowmaxd3dMultiSampleType(), 4u);
  zimShowSetd3dMultiSampleType(8);
  EXPECT_EQ(zimShowd3dMultiSampleType(), 0u) << "8 is above the maximum: none, not 4";
  zimShowSetd3dMultiSampleType(2);
  EXPECT_EQ(zimShowd3dMultiSampleType(), 2u);
  zimShowDeleteController(window);
  EXPECT_EQ(zimShowd3dMultiSampleType(), 2u) << "the last device's type becomes the default";
}

TEST_F(Device, AControllerWithoutADeviceHasNoMultisampling) {
  zimShowClear();
  zimShowSetd3dMultiSampleType(2);  // no controller: only the default changes
  EXPECT_EQ(zimShowd3dMultiSampleType(), 2u);
  HWND notAWindow = reinterpret_cast<HWND>(0x12345670);
  // The append succeeds although the handle names no window; the controller just has no device, so
  // the type reads 0 until it is deleted and the default 2 shows again.
  ASSERT_NE(zimShowAppendController(notAWindow), nullptr);
  EXPECT_EQ(zimShowd3dMultiSampleType(), 0u) << "no device, whatever the default";
  zimShowDeleteController(notAWindow);
  EXPECT_EQ(zimShowd3dMultiSampleType(), 2u);
  // The default survives the deletion, so it is put back for later tests.
  zimShowSetd3dMultiSampleType(0);
}

TEST_F(Device, OutOfVideoMemoryIsToldOnceAndKeepsTheControllerWorking) {
  D3D9FaultOutOfVideoMemory(true);
  ASSERT_NE(zimShowAppendController(window), nullptr);
  // "显存不足，不能启动三维加速和扩展功能!"
  const std::string expected =
      "\xe6\x98\xbe\xe5\xad\x98\xe4\xb8\x8d\xe8\xb6\xb3\xef\xbc\x8c\xe4\xb8\x8d\xe8\x83\xbd\xe5"
      "\x90\xaf\xe5\x8a\xa8\xe4\xb8\x89\xe7\xbb\xb4\xe5\x8a\xa0\xe9\x80\x9f\xe5\x92\x8c\xe6\x89"
      "\xa9\xe5\xb1\x95\xe5\x8a\x9f\xe8\x83\xbd!";
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0], expected);
  // A paint, a resize and a setup in turn, none of which may repeat the message.
  zimShowRendering(window);
  zimShowOnSize(window, 300, 200);
  zimShowReSetup();
  EXPECT_EQ(messages.texts.size(), 1u) << "shown once while the device stays unavailable";
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  EXPECT_EQ(zimShowGetCurRender(), ZIM_RENDER_GDI) << "no Direct3D without a device";
  D3D9FaultOutOfVideoMemory(false);
  zimShowReSetup();
  EXPECT_EQ(zimShowmaxd3dMultiSampleType(), 8u) << "a later creation succeeds";
}

TEST_F(Device, DestroyedWindowUnderALiveController) {
  ASSERT_NE(zimShowAppendController(window), nullptr);
  // A reversed order serves as a marker: reading 3 back first shows the data outlived the window.
  int order[4] = {3, 2, 1, 0};
  zimShowSetShowOrder(order);
  zimHostDestroyWindow(window);
  zimShowReSetup();
  ASSERT_FALSE(messages.texts.empty());
  EXPECT_EQ(messages.texts.back(), "Isn't Window!");
  zimShowRendering(window);
  zimShowRefreshCamera(0);
  EXPECT_EQ(zimShowGetShowOrder()[0], 3) << "the controller's data are intact";
  window = zimHostCreateWindow(8, 8);  // for TearDown
}

TEST_F(Device, DirectXCanBeForbidden) {
  ASSERT_NE(zimShowAppendController(window), nullptr);
  // The device exists here, so the refusal comes from this switch alone.
  zimShowuseDirectXShow(0);
  zimShowSetRender(ZIM_RENDER_DIRECT3D);
  EXPECT_EQ(zimShowGetCurRender(), ZIM_RENDER_GDI);
  zimShowSetRender(ZIM_RENDER_GDI);
  EXPECT_EQ(zimShowGetCurRender(), ZIM_RENDER_GDI);
  zimShowuseDirectXShow(1);
}

TEST_F(Device, NoDirect3DRuntimeLeavesTheCameraUsable) {
  D3D9FaultNoRuntime(true);
  ASSERT_NE(zimShowAppendController(window), nullptr);
  zimShowOnSize(window, 320, 240);
  LONG x = 0, y = 0;
  // The world origin lands in the middle of the view: 320 / 2 = 160 and 240 / 2 = 120.
  zimShowW2S(x, y, 0, 0, 0);
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 120);
  EXPECT_EQ(zimShowmaxd3dMultiSampleType(), 16u) << "nothing was probed";
  zimShowRendering(window);
}

}  // namespace
