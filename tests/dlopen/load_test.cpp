// A host that loads the module itself, after start-up.
#include <gtest/gtest.h>

#include "ZimGlobals.h"
#include "platform/win/winbase.h"
#include "platform/win/winhost.h"

TEST(Loading, OperationsArriveWhenTheModuleIsLoaded) {
  EXPECT_EQ(ZimGRegisteredCount(), 0);
  EXPECT_EQ(zimShowAppendController, nullptr);
  ASSERT_EQ(ZimGLoadVorerar(VORERAR_LIBRARY), 1);
  ASSERT_NE(zimShowAppendController, nullptr);
  HWND w = zimHostCreateWindow(16, 16);
  EXPECT_NE(zimShowAppendController(w), nullptr);
  EXPECT_EQ(zimShowGetCurRender(), ZIM_RENDER_GDI);
  zimShowClear();
  EXPECT_EQ(zimShowGetCurRender(), 0xFFFF);
  zimHostDestroyWindow(w);
}

// A load that fails says why through the thread's last error, as a Windows
// host's LoadLibrary would; a load that registers every operation clears it.
TEST(Loading, LastErrorSaysWhyALoadFailed) {
  ASSERT_EQ(ZimGRegisteredCount(), 0);
  SetLastError(0);
  EXPECT_EQ(ZimGLoadVorerar("no-such-folder/libvorerar.so.1"), 0);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // A library that loads but is not the module registers nothing.
  SetLastError(0);
  EXPECT_EQ(ZimGLoadVorerar(VORERAR_PLATFORM_LIBRARY), 0);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  SetLastError(ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(ZimGLoadVorerar(VORERAR_LIBRARY), 1);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}
