// A host that loads the module itself, after start-up.
#include <gtest/gtest.h>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"

// Before ZimGLoadVorerar runs, nothing is registered and the controller function is null.
// Afterwards a controller can be made; the current renderer is then 1, and 0xFFFF once
// zimShowClear has run.
TEST(Loading, OperationsArriveWhenTheModuleIsLoaded) {
  EXPECT_EQ(ZimGRegisteredCount(), 0);
  EXPECT_EQ(zimShowAppendController, nullptr);
  ASSERT_EQ(ZimGLoadVorerar(VORERAR_LIBRARY), 1);
  ASSERT_NE(zimShowAppendController, nullptr);
  HWND w = zimHostCreateWindow(16, 16);
  EXPECT_NE(zimShowAppendController(w), nullptr);
  EXPECT_EQ(zimShowGetCurRender(), 1);
  zimShowClear();
  EXPECT_EQ(zimShowGetCurRender(), 0xFFFF);
  zimHostDestroyWindow(w);
}
