// The host API's printer pages on Win32: a memory DC on a white top-down
// 32-bit DIB section, which the library prints into as into a printer's DC.
#include <map>

#include "platform/gdi/gdihost.h"
#include "platform/gdi/wingdi.h"
#include "platform/win32/hostwin32.h"

namespace {

struct Page {
  HBITMAP bitmap = nullptr;
  HGDIOBJ original = nullptr;  // the DC's own bitmap, put back before deleting
  std::uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;
};

std::map<HDC, Page>& Pages() {
  static std::map<HDC, Page> pages;
  return pages;
}

}  // namespace

extern "C" {

HDC zimHostCreatePrinterDC(int width, int height) {
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > (1LL << 28)) {
    return nullptr;
  }
  std::uint32_t* bits = nullptr;
  HBITMAP bitmap = platform::CreateTopDownDib(width, height, &bits);
  if (bitmap == nullptr) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    DeleteObject(bitmap);
    return nullptr;
  }
  Page page{bitmap, SelectObject(dc, bitmap), bits, width, height};
  RECT all{0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  GdiFlush();
  Pages()[dc] = page;
  return dc;
}

const std::uint32_t* zimHostPrinterPixels(HDC dc, int* width, int* height, int* pitch) {
  auto it = Pages().find(dc);
  if (dc == nullptr || it == Pages().end()) return nullptr;
  GdiFlush();
  const Page& page = it->second;
  // The fourth byte as the stand-ins give it: 0.
  for (std::size_t i = 0, n = static_cast<std::size_t>(page.width) * page.height; i < n; ++i) {
    page.bits[i] &= 0xFFFFFFu;
  }
  if (width != nullptr) *width = page.width;
  if (height != nullptr) *height = page.height;
  if (pitch != nullptr) *pitch = page.width * 4;
  return page.bits;
}

void zimHostDeletePrinterDC(HDC dc) {
  auto it = Pages().find(dc);
  if (dc == nullptr || it == Pages().end()) return;
  SelectObject(dc, it->second.original);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteDC(dc);
  DeleteObject(it->second.bitmap);
  Pages().erase(it);
}

}  // extern "C"
