// Headless host windows, timers, message boxes and strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/afxwin.h"
#include "platform/win/winbase.h"
#include "platform/win/winhost.h"
#include "platform/win/winuser.h"

namespace {

// Passes windows made by the host calls to Win32 calls such as GetClientRect and SetTimer, and
// checks that both sides see the same size, pixels and timers. A handle counts as a window from
// its creation until zimHostDestroyWindow. The message handler is shared state outside any window,
// so the test that sets it also clears it. The string tests keep no state: they convert between
// code page bytes and UTF-16 in local buffers.
TEST(HostWindows, LiveWindowsHaveClientSizeAndPixels) {
  HWND w = zimHostCreateWindow(320, 200);
  ASSERT_TRUE(IsWindow(w));
  RECT r{};
  ASSERT_TRUE(GetClientRect(w, &r));
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom - r.top, 200);
  int width = 0, height = 0, pitch = 0;
  const std::uint32_t* px = zimHostWindowPixels(w, &width, &height, &pitch);
  ASSERT_NE(px, nullptr);
  // The pitch is in bytes, 4 for each pixel with no padding between rows, so pixel (x, y) is at
  // index y * 320 + x.
  EXPECT_EQ(pitch, 320 * 4);
  EXPECT_EQ(px[199 * 320 + 319], 0u) << "a new window is black";

  platform::WindowSurface s{};
  ASSERT_TRUE(platform::GetWindowSurface(w, &s));
  // A pixel written through the surface must show up when the host asks for the pixels; the null
  // arguments there skip the size outputs.
  s.bits[5] = 0x00ff0000u;
  EXPECT_EQ(zimHostWindowPixels(w, nullptr, nullptr, nullptr)[5], 0x00ff0000u);

  ASSERT_EQ(zimHostResizeWindow(w, 64, 32), 1);
  ASSERT_TRUE(GetClientRect(w, &r));
  EXPECT_EQ(r.right, 64);
  EXPECT_EQ(r.bottom, 32);
  zimHostDestroyWindow(w);
}

TEST(HostWindows, HandlesThatAreNotWindowsFailCleanly) {
  HWND destroyed = zimHostCreateWindow(8, 8);
  zimHostDestroyWindow(destroyed);
  // A null handle, one that was valid once, and a value that never named a window. The last must
  // be rejected without reading memory at that address.
  HWND handles[] = {nullptr, destroyed, reinterpret_cast<HWND>(0xdead0)};
  for (HWND h : handles) {
    RECT r{1, 2, 3, 4};
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(GetClientRect(h, &r));
    EXPECT_FALSE(GetWindowRect(h, &r));
    EXPECT_EQ(zimHostWindowPixels(h, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(zimHostResizeWindow(h, 5, 5), 0);
    EXPECT_EQ(SetTimer(h, 101, 10, nullptr), 0u);
    EXPECT_FALSE(KillTimer(h, 101));
    platform::WindowSurface s{};
    EXPECT_FALSE(platform::GetWindowSurface(h, &s));
    // For the second handle this is a repeated destroy, which must do no harm.
    zimHostDestroyWindow(h);
  }
  HWND fresh = zimHostCreateWindow(8, 8);
  EXPECT_NE(fresh, destroyed) << "handles are never reused";
  zimHostDestroyWindow(fresh);
}

TEST(HostWindows, SizesAreClamped) {
  // Zero and a negative size both become 1, so a live window has at least one pixel.
  HWND w = zimHostCreateWindow(0, -5);
  RECT r{};
  ASSERT_TRUE(GetClientRect(w, &r));
  EXPECT_EQ(r.right, 1);
  EXPECT_EQ(r.bottom, 1);
  zimHostDestroyWindow(w);
}

TEST(HostWindows, TimersRunUntilKilled) {
  HWND w = zimHostCreateWindow(8, 8);
  EXPECT_EQ(zimHostWindowTimerRunning(w, 101), 0);
  // SetTimer returns the timer's id on success and 0 on failure.
  EXPECT_EQ(SetTimer(w, 101, 20, nullptr), 101u);
  EXPECT_EQ(zimHostWindowTimerRunning(w, 101), 1);
  EXPECT_EQ(zimHostWindowTimerRunning(w, 102), 0);
  EXPECT_TRUE(KillTimer(w, 101));
  // The first call removed the timer, so there is nothing left to kill.
  EXPECT_FALSE(KillTimer(w, 101));
  EXPECT_EQ(zimHostWindowTimerRunning(w, 101), 0);
  zimHostDestroyWindow(w);
}

struct Seen {
  std::vector<std::string> texts;
};

// Copies both strings into one entry, so the checks do not depend on the pointers after the
// handler returns.
void Record(void* user, const char* text, const char* caption) {
  static_cast<Seen*>(user)->texts.push_back(std::string(caption) + "|" + text);
}

TEST(MessageBoxes, GoToTheHostsHandlerInUtf8) {
  Seen seen;
  zimHostSetMessageHandler(Record, &seen);
  EXPECT_EQ(MessageBoxA(nullptr, "Isn't Window!", "", MB_OK), IDOK);
  // "显存" in code page 936
  MessageBoxA(nullptr, "\xcf\xd4\xb4\xe6", "cap", MB_OK);
  // Reaches the same handler with an empty caption, hence the entry "|Err".
  AfxMessageBox("Err");
  // Cleared before the assertions, since a failed ASSERT leaves the test at once and the handler
  // would keep a pointer to the dead local.
  zimHostSetMessageHandler(nullptr, nullptr);
  ASSERT_EQ(seen.texts.size(), 3u);
  EXPECT_EQ(seen.texts[0], "|Isn't Window!");
  EXPECT_EQ(seen.texts[1], "cap|\xe6\x98\xbe\xe5\xad\x98");
  EXPECT_EQ(seen.texts[2], "|Err");
}

TEST(MessageBoxes, DefaultWritesTheTextToStandardError) {
  ::testing::internal::CaptureStderr();
  // With no handler set and an empty caption, the output is just the converted text and a newline.
  MessageBoxA(nullptr, "\xcf\xd4\xb4\xe6", "", MB_OK);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "\xe6\x98\xbe\xe5\xad\x98\n");
}

TEST(Strings, CodePage936ToUtf16) {
  const char* text = "A\xd6\xd0\xce\xc4";  // "A中文"
  // A buffer size of 0 only asks for the length needed: 'A', two double-byte characters and the
  // terminator make 4.
  EXPECT_EQ(MultiByteToWideChar(936, 0, text, -1, nullptr, 0), 4) << "with the terminator";
  WCHAR out[8] = {};
  ASSERT_EQ(MultiByteToWideChar(936, 0, text, -1, out, 8), 4);
  EXPECT_EQ(out[0], u'A');
  EXPECT_EQ(out[1], u'\u4e2d');
  EXPECT_EQ(out[2], u'\u6587');
  EXPECT_EQ(out[3], 0);
  // The call fails instead of cutting the text short. The conversion back still relies on out
  // holding the text from before.
  EXPECT_EQ(MultiByteToWideChar(936, 0, text, -1, out, 2), 0) << "too small a buffer fails";
  char back[8] = {};
  // 1 + 2 + 2 bytes and the terminator make 6.
  ASSERT_EQ(WideCharToMultiByte(936, 0, out, -1, back, 8, nullptr, nullptr), 6);
  EXPECT_STREQ(back, text);
}

TEST(Strings, Gb18030ReadsCodePage936AsItStandsAndAllOfUnicode) {
  // Code page 936 text, the euro sign of byte 0x80 among it, reads the same
  // in both; four-byte characters only in GB18030.
  const char old[] = "A\x80\xd6\xd0\x81\x80";
  WCHAR a[8] = {}, b[8] = {};
  ASSERT_EQ(MultiByteToWideChar(936, 0, old, -1, a, 8), 5);
  ASSERT_EQ(MultiByteToWideChar(54936, 0, old, -1, b, 8), 5);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(a)),
            std::u16string(reinterpret_cast<char16_t*>(b)));
  EXPECT_EQ(b[1], u'\u20ac');
  const char latin[] = "\x81\x30\x8a\x31\x81\x30\x89\x38\xa8\xb9\x81\x36\xe7\x35";
  // The 14 bytes are three four-byte characters and one two-byte character, so 4 units and the
  // terminator; going back gives 14 + 1 = 15.
  ASSERT_EQ(MultiByteToWideChar(54936, 0, latin, -1, b, 8), 5);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(b)), u"\u00e4\u00df\u00fc\u2300");
  char back[16] = {};
  ASSERT_EQ(WideCharToMultiByte(54936, 0, b, -1, back, 16, nullptr, nullptr), 15);
  EXPECT_STREQ(back, latin);
  // Beyond the basic plane: a surrogate pair.
  const char emoji[] = "\x94\x39\xfc\x36";  // U+1F600
  ASSERT_EQ(MultiByteToWideChar(54936, 0, emoji, -1, b, 8), 3);
  // 0x1F600 - 0x10000 = 0xF600; its upper ten bits, 0x3D, are added to 0xD800 and its lower ten,
  // 0x200, to 0xDC00.
  EXPECT_EQ(b[0], 0xD83D);
  EXPECT_EQ(b[1], 0xDE00);
}

TEST(Strings, MalformedBytesDoNotStopConversion) {
  // The literal is split because a hex escape would otherwise take the 'b' as another digit.
  const char bad[] =
      "a\xff"
      "b";
  WCHAR out[8] = {};
  // An explicit length of 3 counts no terminator. The bad byte yields one unit and must not
  // swallow the 'b' after it.
  int n = MultiByteToWideChar(936, 0, bad, 3, out, 8);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(out[0], u'a');
  EXPECT_EQ(out[2], u'b');
  EXPECT_EQ(MultiByteToWideChar(1252, 0, bad, 3, out, 8), 0) << "unsupported code page";
}

TEST(Strings, Win32Helpers) {
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenA("abc"), 3);
  // The exact values -1 and 1 are expected, where strcmp promises only the sign.
  EXPECT_EQ(lstrcmpA("abc", "abd"), -1);
  EXPECT_EQ(lstrcmpiA("ABC", "abc"), 0);
  EXPECT_EQ(lstrcmpiA("b", "A"), 1);
  RECT r{};
  SetRect(&r, 10, 10, 20, 20);
  // Each side moves out by 5 across and in by 2 down, giving left 5, top 12, right 25 and bottom
  // 18.
  InflateRect(&r, 5, -2);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.bottom, 18);
  // The left and top edges belong to the rectangle, so its corner (5, 12) is inside.
  EXPECT_TRUE(PtInRect(&r, POINT{5, 12}));
  EXPECT_FALSE(PtInRect(&r, POINT{25, 12})) << "right edge is outside";
}

}  // namespace
