// GDI objects and device contexts: the handle table, bitmaps, pens,
// brushes, fonts, DC state, window and printer DCs.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "platform/gdi/gdihost.h"
#include "platform/gdi/gdiobjects.h"
#include "platform/win/winbase.h"
#include "platform/win/winuser.h"

namespace platform::gdi {

namespace {

// Handles are checked indices into a slab of objects, as on Windows: the
// slot in the low bits, the slot's reuse count above it, and a tag byte on
// top that no pointer and no window handle has, so that neither is mistaken
// for a GDI object. A freed slot is reused under its next count, so a stale
// handle names nothing until the count wraps (2^24 reuses of that slot).
struct Slot {
  // Owning the object through a pointer keeps each Object* valid when gSlots grows and moves its
  // slots. The pointers a Dc holds to its selected objects rely on this.
  std::unique_ptr<Object> object;
  // Outlives the object: Unregister raises it, and the next object placed in this slot carries the
  // new value in its handle.
  std::uint32_t count = 0;
};
std::vector<Slot> gSlots;
// Indices of the empty slots, used as a stack, so the slot freed last is reused first.
std::vector<std::uint32_t> gFreeSlots;

constexpr std::uintptr_t kHandleTag = 0x7A;
constexpr int kTagShift = 56;
constexpr int kCountShift = 32;
constexpr std::uint32_t kCountMask = 0xFFFFFF;
constexpr int kSlotShift = 3;
// 29 bits. Shifted by kSlotShift they fill bits 3 to 31, right below the 24-bit count in bits 32
// to 55, with the tag from bit 56 up, so the fields never overlap.
constexpr std::uintptr_t kSlotMask = 0x1FFFFFFF;

// Packs the three fields into one value with the lowest three bits zero. Slot 5 with count 2 gives
// 0x7A00000200000028: tag 7A, count 000002, then 5 << 3 = 0x28.
std::uintptr_t HandleOf(std::uint32_t slot, std::uint32_t count) {
  return (kHandleTag << kTagShift) | (std::uintptr_t{count} << kCountShift) |
         (std::uintptr_t{slot} << kSlotShift);
}

// Moves a new object into a slot, preferring a freed one, and stamps its handle. Returns null when
// every slot index is in use, and the object is then destroyed. It can also throw bad_alloc, so
// the functions that make objects call it inside their try blocks.
template <typename T>
T* Register(std::unique_ptr<T> obj) {
  std::uint32_t slot;
  if (!gFreeSlots.empty()) {
    slot = gFreeSlots.back();
    gFreeSlots.pop_back();
  } else {
    if (gSlots.size() > kSlotMask) return nullptr;
    gSlots.emplace_back();
    slot = static_cast<std::uint32_t>(gSlots.size() - 1);
  }
  // Room for the slot's return to the free list, so that Unregister
  // never allocates.
  try {
    gFreeSlots.reserve(gSlots.size());
  } catch (...) {
    // The slot is already off the free list or newly appended, so it goes back before the
    // exception leaves. Otherwise it would be lost and GetGuiResources would count it as a live
    // object.
    gFreeSlots.push_back(slot);
    throw;
  }
  T* raw = obj.get();
  // The handle is built from the slot's current count, the value Lookup later compares with.
  raw->handle = reinterpret_cast<void*>(HandleOf(slot, gSlots[slot].count));
  gSlots[slot].object = std::move(obj);
  return raw;
}

// Destroys an object and frees its slot. Raising the count first makes every copy of the old
// handle fail in Lookup, even after the slot is taken again. The pointer is dead on return, so
// callers must first have finished with the object and with anything read through it.
void Unregister(Object* o) {
  const auto h = reinterpret_cast<std::uintptr_t>(o->handle);
  const auto slot = static_cast<std::uint32_t>((h >> kSlotShift) & kSlotMask);
  Slot& s = gSlots[slot];
  // Wraps within 24 bits, since a larger count would spill into the tag bits of the handle:
  // 0xFFFFFF is followed by 0.
  s.count = (s.count + 1) & kCountMask;
  gFreeSlots.push_back(slot);
  s.object.reset();
}

constexpr long kMaxBitmapPixels = 1L << 28;
constexpr int kMaxSide = 1 << 16;

// Makes a bitmap with all pixels zero (black), or returns null for a zero or negative side, a side
// over 65536, too many pixels, or no memory. The product is taken as long because 65536 x 65536
// does not fit an int. 65536 x 4096 is exactly 2^28 and passes; one more row fails.
Bitmap* NewBitmap(int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      static_cast<long>(width) * height > kMaxBitmapPixels)
    return nullptr;
  try {
    auto b = std::make_unique<Bitmap>();
    b->width = width;
    b->height = height;
    b->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    return Register(std::move(b));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Stock objects, made on first use.
HGDIOBJ Stock(int index);

Pen* MakePen(DWORD style, int width, const BrushData& brush, bool extended) {
  try {
    auto p = std::make_unique<Pen>();
    p->style = style;
    // Zero and negative widths become one pixel, so every pen has a width of at least 1.
    p->width = std::max(width, 1);
    p->brush = brush;
    p->extended = extended;
    return Register(std::move(p));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

Brush* MakeBrush(const BrushData& data) {
  try {
    auto b = std::make_unique<Brush>();
    b->data = data;
    return Register(std::move(b));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

Font* MakeFont(const LOGFONTA& lf) {
  try {
    auto f = std::make_unique<Font>();
    f->logFont = lf;
    return Register(std::move(f));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Returns the shared stock object for an index, making it on the first request and caching its
// handle. Indices outside the table, and those without a case below, give null. A failed creation
// is not cached, so a later call tries again.
HGDIOBJ Stock(int index) {
  static HGDIOBJ stock[DC_PEN + 1] = {};
  if (index < 0 || index > DC_PEN) return nullptr;
  if (stock[index] != nullptr) return stock[index];
  Object* o = nullptr;
  auto solid = [](COLORREF c) {
    BrushData b;
    b.color = c;
    return b;
  };
  switch (index) {
    case WHITE_BRUSH:
      o = MakeBrush(solid(0xFFFFFF));
      break;
    case LTGRAY_BRUSH:
      o = MakeBrush(solid(0xC0C0C0));
      break;
    case GRAY_BRUSH:
      o = MakeBrush(solid(0x808080));
      break;
    case DKGRAY_BRUSH:
      o = MakeBrush(solid(0x404040));
      break;
    case BLACK_BRUSH:
      o = MakeBrush(solid(0));
      break;
    case NULL_BRUSH: {
      BrushData b;
      b.style = BS_NULL;
      o = MakeBrush(b);
      break;
    }
    case DC_BRUSH: {
      BrushData b;
      // Carries no colour of its own. MakePaint puts in the colour of the DC being drawn to, so
      // this one brush can serve all DCs with different colours.
      b.dcColor = true;
      o = MakeBrush(b);
      break;
    }
    case WHITE_PEN:
      o = MakePen(PS_SOLID, 1, solid(0xFFFFFF), false);
      break;
    case BLACK_PEN:
      o = MakePen(PS_SOLID, 1, solid(0), false);
      break;
    case NULL_PEN:
      o = MakePen(PS_NULL, 1, solid(0), false);
      break;
    case DC_PEN: {
      BrushData b;
      b.dcColor = true;
      o = MakePen(PS_SOLID, 1, b, false);
      break;
    }
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
      LOGFONTA lf{};
      // By the LOGFONT convention a positive height is the cell height and a negative one the
      // character height, so 16 and -11 measure different things.
      lf.lfHeight = index == SYSTEM_FONT ? 16 : -11;
      lf.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
      o = MakeFont(lf);
      break;
    }
    default:
      return nullptr;
  }
  if (o == nullptr) return nullptr;
  // The mark makes DeleteObject report success without destroying the object, which keeps the
  // cached handle valid.
  o->stock = true;
  stock[index] = o->handle;
  return stock[index];
}

// The 1 x 1 bitmap every memory DC starts with.
HGDIOBJ DefaultBitmap() {
  static HGDIOBJ h = [] {
    Bitmap* b = NewBitmap(1, 1);
    if (b == nullptr) return static_cast<HGDIOBJ>(nullptr);
    // Marked stock so that SelectObject lets it sit in many memory DCs at once, which it refuses
    // for an ordinary bitmap, and so that DeleteObject leaves it alone.
    b->stock = true;
    return static_cast<HGDIOBJ>(b->handle);
  }();
  return h;
}

// Retain and Drop keep the number of DCs holding an object. DeleteObject refuses while it is above
// zero, so each pointer stored in a DC needs one Retain, and one Drop when it is replaced or the
// DC goes.
void Retain(Object* o) {
  if (o != nullptr) ++o->selected;
}
void Drop(Object* o) {
  if (o != nullptr) o->selected = std::max(0, o->selected - 1);
}

// Makes a DC of the given type with the default pen, brush and font selected and counted. Only a
// memory DC gets a bitmap. The caller fills in what else the type needs, the window or the printer
// page.
Dc* NewDc(DcType type) {
  try {
    auto dc = std::make_unique<Dc>();
    dc->type = type;
    dc->pen = Lookup(Stock(BLACK_PEN));
    dc->brush = Lookup(Stock(WHITE_BRUSH));
    dc->font = Lookup(Stock(SYSTEM_FONT));
    Retain(dc->pen);
    Retain(dc->brush);
    Retain(dc->font);
    if (type == DcType::kMemory) {
      dc->bitmap = Lookup(DefaultBitmap());
      Retain(dc->bitmap);
    }
    return Register(std::move(dc));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Releases the selected objects before the DC itself is freed, because their pointers are read
// from it. The objects are not deleted: a pen still selected here stays with its creator, who can
// delete it afterwards.
void DestroyDc(Dc* dc) {
  Drop(dc->pen);
  Drop(dc->brush);
  Drop(dc->font);
  Drop(dc->bitmap);
  Unregister(dc);
}

}  // namespace

}  // namespace platform::gdi

// Counts the occupied slots. DCs are included, and so are the stock objects made so far, so the
// number can rise on the first use of a stock object. The process handle is ignored and any other
// flag gives 0.
DWORD GetGuiResources(HANDLE, DWORD flags) {
  if (flags != GR_GDIOBJECTS) return 0;
  return static_cast<DWORD>(platform::gdi::gSlots.size() - platform::gdi::gFreeSlots.size());
}

namespace platform::gdi {

// Splits the handle into slot and count, then rebuilds it and compares. The rebuilt value always
// has the right tag and zero low bits, so null, a foreign pointer or a misaligned value differs
// from it. The count check then turns away handles of objects already destroyed. The range test
// must come before gSlots is indexed.
Object* Lookup(const void* handle) {
  const auto h = reinterpret_cast<std::uintptr_t>(handle);
  const auto count = static_cast<std::uint32_t>(h >> kCountShift) & kCountMask;
  const auto slot = static_cast<std::uint32_t>(h >> kSlotShift) & kSlotMask;
  if (h != HandleOf(slot, count) || slot >= gSlots.size() || gSlots[slot].count != count)
    return nullptr;
  return gSlots[slot].object.get();
}

// Describes the pixels without copying them, so the result must not be used after the bitmap,
// window surface or page behind it is gone.
bool DcSurface(Dc& dc, Surface* out) {
  switch (dc.type) {
    case DcType::kMemory: {
      auto* b = static_cast<Bitmap*>(dc.bitmap);
      if (b == nullptr) return false;
      *out = b->AsSurface();
      return true;
    }
    case DcType::kWindow: {
      WindowSurface ws;
      // The surface is asked for on every call and not kept in the DC, so a window that has gone
      // since GetDC is noticed here.
      if (!GetWindowSurface(dc.window, &ws) || ws.bits == nullptr) return false;
      *out = Surface(ws.bits, ws.width, ws.height, ws.pitch / 4);
      return true;
    }
    case DcType::kPrinter:
      *out = Surface(dc.page.data(), dc.pageWidth, dc.pageHeight, dc.pageWidth);
      return true;
    case DcType::kScreen:
      return false;
  }
  return false;
}

const Pen* SelectedPen(const Dc& dc) { return static_cast<const Pen*>(dc.pen); }
const Brush* SelectedBrush(const Dc& dc) { return static_cast<const Brush*>(dc.brush); }
const Font* SelectedFont(const Dc& dc) { return static_cast<const Font*>(dc.font); }

// Fills in what to paint with. A pattern is passed as a bare pointer into the brush data, so the
// paint must not outlive the pen or brush it came from. A plain colour is converted from COLORREF
// to pixel order: red, 0x0000FF, becomes 0xFF0000.
bool MakePaint(const BrushData& b, COLORREF dcColor, Paint* out) {
  if (b.style == BS_NULL) return false;
  if (b.style == BS_PATTERN && b.pattern != nullptr) {
    *out = Paint{0, b.pattern.get()};
    return true;
  }
  *out = Paint{PixelOf(b.dcColor ? dcColor : b.color), nullptr};
  return true;
}

const platform::text::Font* Font::Engine() const {
  // Opening is put off until the font is needed. When it gives null, null is returned and the next
  // call tries again.
  if (engineFont == nullptr) engineFont = platform::text::OpenFont(logFont);
  return engineFont.get();
}

}  // namespace platform::gdi

using namespace platform::gdi;

// ---- Device contexts ---------------------------------------------------------------

HDC GetDC(HWND hWnd) {
  if (hWnd != nullptr && !IsWindow(hWnd)) return nullptr;
  Dc* dc = NewDc(hWnd == nullptr ? DcType::kScreen : DcType::kWindow);
  if (dc == nullptr) return nullptr;
  dc->window = hWnd;
  return static_cast<HDC>(dc->handle);
}

// Takes only DCs of the kinds GetDC makes, and only with the window they were made for. For a
// screen DC that window is null.
int ReleaseDC(HWND hWnd, HDC hdc) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr || (dc->type != DcType::kWindow && dc->type != DcType::kScreen) ||
      dc->window != hWnd)
    return 0;
  DestroyDc(dc);
  return 1;
}

// The given DC is only checked: null or any live DC will do, and none of its state or selections
// carry over to the new one.
HDC CreateCompatibleDC(HDC hdc) {
  if (hdc != nullptr && GetDcObject(hdc) == nullptr) return nullptr;
  Dc* dc = NewDc(DcType::kMemory);
  return dc == nullptr ? nullptr : static_cast<HDC>(dc->handle);
}

BOOL DeleteDC(HDC hdc) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return FALSE;
  DestroyDc(dc);
  return TRUE;
}

extern "C" HDC zimHostCreatePrinterDC(int width, int height) {
  // Unlike NewBitmap this sets no limit on a single side, only on the product, so a page of 100000
  // x 2000 pixels is accepted.
  if (width <= 0 || height <= 0 || static_cast<long>(width) * height > (1L << 28)) return nullptr;
  Dc* dc = NewDc(DcType::kPrinter);
  if (dc == nullptr) return nullptr;
  // The DC is already registered when its page is allocated, so a failure has to destroy it again
  // to give back the slot and the selection counts.
  try {
    dc->page.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                    0x00FFFFFFu);
  } catch (const std::bad_alloc&) {
    DestroyDc(dc);
    return nullptr;
  }
  dc->pageWidth = width;
  dc->pageHeight = height;
  return static_cast<HDC>(dc->handle);
}

// Each output pointer may be null when the caller does not want that value. Nothing is written to
// them when the result is null.
extern "C" const std::uint32_t* zimHostPrinterPixels(HDC hdc, int* width, int* height, int* pitch) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr || dc->type != DcType::kPrinter) return nullptr;
  if (width != nullptr) *width = dc->pageWidth;
  if (height != nullptr) *height = dc->pageHeight;
  // Fits an int, since a page has at most 2^28 pixels and so is at most 2^28 wide. A page 1000
  // pixels wide has a pitch of 4000 bytes.
  if (pitch != nullptr) *pitch = dc->pageWidth * 4;
  return dc->page.data();
}

extern "C" void zimHostDeletePrinterDC(HDC hdc) {
  Dc* dc = GetDcObject(hdc);
  if (dc != nullptr && dc->type == DcType::kPrinter) DestroyDc(dc);
}

// ---- Bitmaps ---------------------------------------------------------------------------

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  // Bitmaps are stored as 32-bit pixels only, so any other format is refused instead of converted.
  if (planes != 1 || bitsPerPixel != 32) return nullptr;
  Bitmap* b = NewBitmap(width, height);
  if (b == nullptr) return nullptr;
  // Reads width x height x 4 bytes with no gaps between rows, so the caller's buffer must be at
  // least that large. Without bits the bitmap stays black.
  if (bits != nullptr) std::memcpy(b->pixels.data(), bits, b->pixels.size() * 4);
  return static_cast<HBITMAP>(b->handle);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (GetDcObject(hdc) == nullptr) return nullptr;
  // When either size is zero both become 1: a request for 0 x 50 gives a 1 x 1 bitmap. Negative
  // sizes still fail in NewBitmap.
  if (width == 0 || height == 0) width = height = 1;
  Bitmap* b = NewBitmap(width, height);
  return b == nullptr ? nullptr : static_cast<HBITMAP>(b->handle);
}

// ---- Pens and brushes ------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color) {
  // The range ends before PS_USERSTYLE, which needs a dash array that only ExtCreatePen takes.
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  BrushData b;
  b.color = color & 0xFFFFFF;
  // Wider than one pixel: solid, round caps and joins.
  DWORD full = static_cast<DWORD>(style);
  // A dashed pen of width 3 is therefore stored, and reported by GetObjectA, as PS_SOLID. PS_NULL
  // is kept, so a wide null pen does not turn into a visible one.
  if (width > 1 && style != PS_NULL) full = PS_SOLID;
  Pen* p = MakePen(full, width, b, false);
  return p == nullptr ? nullptr : static_cast<HPEN>(p->handle);
}

namespace {

// Turns a LOGBRUSH into brush data for both pens and brushes. False means an unsupported style, a
// pattern handle that is not a live bitmap, or no memory. The output may be partly filled by then,
// so callers drop it.
bool BrushFromLog(const LOGBRUSH& lb, BrushData* out) {
  out->style = lb.lbStyle;
  out->color = lb.lbColor & 0xFFFFFF;
  if (lb.lbStyle == BS_SOLID || lb.lbStyle == BS_NULL) return true;
  if (lb.lbStyle == BS_HATCHED) {  // drawn solid in the hatch colour
    out->style = BS_SOLID;
    return true;
  }
  if (lb.lbStyle != BS_PATTERN) return false;
  const auto bitmap = reinterpret_cast<HBITMAP>(lb.lbHatch);
  Bitmap* bm = GetBitmapObject(bitmap);
  if (bm == nullptr) return false;
  try {
    auto pat = std::make_shared<Pattern>();
    pat->width = bm->width;
    pat->height = bm->height;
    // The pixels are copied, so drawing into the bitmap or deleting it later does not change the
    // brush. Copies of the BrushData share this one pattern.
    pat->pixels = bm->pixels;
    out->pattern = std::move(pat);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Kept only to be reported back by GetObjectA. Painting uses the copy, so this handle may
  // outlive its bitmap.
  out->patternBitmap = bitmap;
  return true;
}

}  // namespace

// Checks everything before the pen is made. A cosmetic pen must have width 1. A geometric one may
// have any width that fits an int, with 0 raised to 1 by MakePen.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* styles) {
  if (brush == nullptr) return nullptr;
  const DWORD kind = style & PS_STYLE_MASK;
  if (kind > PS_ALTERNATE || (style & PS_TYPE_MASK) > PS_GEOMETRIC) return nullptr;
  const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  if (!geometric && width != 1) return nullptr;
  BrushData b;
  if (!BrushFromLog(*brush, &b)) return nullptr;
  std::vector<DWORD> dashes;
  if (kind == PS_USERSTYLE) {
    if (styleCount == 0 || styleCount > 1024 || styles == nullptr) return nullptr;
    dashes.assign(styles, styles + styleCount);
    bool any = false;
    // At least one length must be nonzero: {0, 4} is accepted and {0, 0} is refused.
    for (DWORD d : dashes) any = any || d != 0;
    if (!any) return nullptr;
  } else if (styleCount != 0 || styles != nullptr) {
    return nullptr;
  }
  if (width > 0x7FFFFFFF) return nullptr;
  Pen* p = MakePen(style, static_cast<int>(width), b, true);
  if (p == nullptr) return nullptr;
  // Set after the pen is registered. Moving the vector does not allocate, so no failure can leave
  // a registered pen without its dashes.
  p->dashes = std::move(dashes);
  return static_cast<HPEN>(p->handle);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  BrushData b;
  b.color = color & 0xFFFFFF;
  Brush* br = MakeBrush(b);
  return br == nullptr ? nullptr : static_cast<HBRUSH>(br->handle);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (brush == nullptr) return nullptr;
  BrushData b;
  if (!BrushFromLog(*brush, &b)) return nullptr;
  Brush* br = MakeBrush(b);
  return br == nullptr ? nullptr : static_cast<HBRUSH>(br->handle);
}

// Goes through the LOGBRUSH path, so the bitmap is checked and copied there. A null or deleted
// bitmap gives a null brush.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  LOGBRUSH lb{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
  return CreateBrushIndirect(&lb);
}

// ---- Fonts ----------------------------------------------------------------------------------

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (font == nullptr) return nullptr;
  Font* f = MakeFont(*font);
  return f == nullptr ? nullptr : static_cast<HFONT>(f->handle);
}

namespace {

LOGFONTA MakeLogFont(int height, int width, int escapement, int orientation, int weight,
                     DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                     DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily) {
  // Zeroing the record leaves the face name empty and fills it with terminators, which both
  // callers rely on when they copy a name without ending it themselves.
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  return lf;
}

}  // namespace

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf =
      MakeLogFont(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                  charSet, outPrecision, clipPrecision, quality, pitchAndFamily);
  // Copies at most 31 bytes. The last byte is still zero from MakeLogFont, so a longer name is cut
  // but stays terminated.
  if (faceName != nullptr) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
  LOGFONTA lf =
      MakeLogFont(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                  charSet, outPrecision, clipPrecision, quality, pitchAndFamily);
  if (faceName != nullptr && faceName[0] != 0) {
    // GB18030 uses up to four bytes for a character, hence four times the face size. The call is
    // told one byte less, so the zeroed last byte always ends the string for strlen below.
    char name[4 * LF_FACESIZE] = {};
    int n = 0;
    try {
      // An exception ends in a null font and does not reach the API's caller. A result of 0 only
      // leaves the face name empty, and the font is still made.
      n = WideCharToMultiByte(kCodePageGb18030, 0, faceName, -1, name, sizeof name - 1, nullptr,
                              nullptr);
    } catch (...) {
      return nullptr;
    }
    if (n > 0) {
      // Keep whole characters within 31 bytes.
      int keep = 0;
      for (int i = 0; i < n && name[i] != 0;) {
        const auto len = static_cast<int>(
            platform::TextCharBytes(name, static_cast<std::size_t>(i), std::strlen(name)));
        // Stops before a character that would cross the limit, so none is cut in half. Of sixteen
        // two-byte characters fifteen are kept: 30 + 2 exceeds 31, so keep stays at 30.
        if (i + len > LF_FACESIZE - 1) break;
        i += len;
        keep = i;
      }
      std::memcpy(lf.lfFaceName, name, static_cast<std::size_t>(keep));
    }
  }
  return CreateFontIndirectA(&lf);
}

// ---- Selection, deletion, queries --------------------------------------------------------------

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  Dc* dc = GetDcObject(hdc);
  Object* o = Lookup(obj);
  if (dc == nullptr || o == nullptr) return nullptr;
  Object** slot = nullptr;
  switch (o->kind) {
    case Kind::kPen:
      slot = &dc->pen;
      break;
    case Kind::kBrush:
      slot = &dc->brush;
      break;
    case Kind::kFont:
      slot = &dc->font;
      break;
    case Kind::kBitmap:
      // Only into memory DCs, and into one DC at a time.
      if (dc->type != DcType::kMemory) return nullptr;
      // Selecting a bitmap again into the DC that already holds it is allowed. The stock 1 x 1
      // bitmap is exempt because all new memory DCs share it.
      if (o->selected > 0 && !o->stock && dc->bitmap != o) return nullptr;
      slot = &dc->bitmap;
      break;
    case Kind::kDc:
      return nullptr;
  }
  Object* previous = *slot;
  // Selecting the current object again must leave its count alone, as the DC still holds it only
  // once.
  if (previous != o) {
    Retain(o);
    Drop(previous);
    *slot = o;
  }
  return previous != nullptr ? previous->handle : nullptr;
}

BOOL DeleteObject(HGDIOBJ obj) {
  Object* o = Lookup(obj);
  // DCs are refused here because they must go through DestroyDc, which releases their selections
  // first.
  if (o == nullptr || o->kind == Kind::kDc) return FALSE;
  if (o->stock) return TRUE;
  // Deleting now would leave a dangling pointer in the DC that holds the object. The caller has to
  // select something else there first.
  if (o->selected > 0) return FALSE;
  Unregister(o);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ obj) {
  Object* o = Lookup(obj);
  if (o == nullptr) return 0;
  switch (o->kind) {
    case Kind::kPen:
      return static_cast<Pen*>(o)->extended ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::kBrush:
      return OBJ_BRUSH;
    case Kind::kFont:
      return OBJ_FONT;
    case Kind::kBitmap:
      return OBJ_BITMAP;
    case Kind::kDc:
      return static_cast<Dc*>(o)->type == DcType::kMemory ? OBJ_MEMDC : OBJ_DC;
  }
  return 0;
}

namespace {

// Copies `size` bytes of the record (all of it when size is larger).
int CopyOut(const void* record, int recordSize, int size, LPVOID buffer) {
  if (buffer == nullptr) return recordSize;
  if (size <= 0) return 0;
  const int n = std::min(size, recordSize);
  std::memcpy(buffer, record, static_cast<std::size_t>(n));
  return n;
}

}  // namespace

int GetObjectA(HGDIOBJ obj, int size, LPVOID buffer) {
  Object* o = Lookup(obj);
  if (o == nullptr) return 0;
  switch (o->kind) {
    case Kind::kBitmap: {
      auto* b = static_cast<Bitmap*>(o);
      // The pixel pointer is null because these bitmaps do not expose their memory. The fourth
      // value is the row length in bytes, so a width of 10 gives 40.
      BITMAP bm{0, b->width, b->height, b->width * 4, 1, 32, nullptr};
      return CopyOut(&bm, sizeof bm, size, buffer);
    }
    case Kind::kBrush: {
      auto* b = static_cast<Brush*>(o);
      LOGBRUSH lb{b->data.style, b->data.color, reinterpret_cast<ULONG_PTR>(b->data.patternBitmap)};
      return CopyOut(&lb, sizeof lb, size, buffer);
    }
    case Kind::kFont: {
      auto* f = static_cast<Font*>(o);
      return CopyOut(&f->logFont, sizeof f->logFont, size, buffer);
    }
    case Kind::kPen: {
      auto* p = static_cast<Pen*>(o);
      if (!p->extended) {
        LOGPEN lp{p->style, POINT{p->width, 0}, p->brush.color};
        return CopyOut(&lp, sizeof lp, size, buffer);
      }
      const std::size_t entries = p->dashes.size();
      // EXTLOGPEN itself declares one dash entry, so a pen without dashes still reports room for
      // one. Three dashes add 12 bytes after the fixed part, and none adds 4.
      const int total = static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry) +
                                         std::max<std::size_t>(entries, 1) * sizeof(DWORD));
      // The record's length depends on the dash count, so it is built in a byte buffer and then
      // copied out like the fixed-size ones.
      std::vector<unsigned char> rec;
      try {
        rec.assign(static_cast<std::size_t>(total), 0);
      } catch (const std::bad_alloc&) {
        return 0;
      }
      auto* e = reinterpret_cast<EXTLOGPEN*>(rec.data());
      e->elpPenStyle = p->style;
      e->elpWidth = static_cast<DWORD>(p->width);
      e->elpBrushStyle = p->brush.style;
      e->elpColor = p->brush.color;
      e->elpHatch = reinterpret_cast<ULONG_PTR>(p->brush.patternBitmap);
      e->elpNumEntries = static_cast<DWORD>(entries);
      if (entries > 0)
        std::memcpy(rec.data() + offsetof(EXTLOGPEN, elpStyleEntry), p->dashes.data(),
                    entries * sizeof(DWORD));
      return CopyOut(rec.data(), total, size, buffer);
    }
    case Kind::kDc:
      return 0;
  }
  return 0;
}

HGDIOBJ GetStockObject(int index) { return Stock(index); }

// Only reports the selection and leaves the counts alone. Both pen types share one place in the
// DC, and the bitmap is null for anything but a memory DC.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return nullptr;
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      return dc->pen != nullptr ? dc->pen->handle : nullptr;
    case OBJ_BRUSH:
      return dc->brush != nullptr ? dc->brush->handle : nullptr;
    case OBJ_FONT:
      return dc->font != nullptr ? dc->font->handle : nullptr;
    case OBJ_BITMAP:
      return dc->bitmap != nullptr ? dc->bitmap->handle : nullptr;
    default:
      return nullptr;
  }
}

// ---- DC state ---------------------------------------------------------------------------------

COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->dcPenColor, color & 0xFFFFFF);
}

COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->dcBrushColor, color & 0xFFFFFF);
}

int SetBkMode(HDC hdc, int mode) {
  Dc* dc = GetDcObject(hdc);
  // An unknown mode is refused and the old one kept. The result 0 is unambiguous because neither
  // valid mode is 0.
  if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->bkMode, mode);
}

int GetBkMode(HDC hdc) {
  Dc* dc = GetDcObject(hdc);
  return dc == nullptr ? 0 : dc->bkMode;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->bkColor, color & 0xFFFFFF);
}

COLORREF GetBkColor(HDC hdc) {
  Dc* dc = GetDcObject(hdc);
  return dc == nullptr ? CLR_INVALID : dc->bkColor;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return CLR_INVALID;
  return std::exchange(dc->textColor, color & 0xFFFFFF);
}

COLORREF GetTextColor(HDC hdc) {
  Dc* dc = GetDcObject(hdc);
  return dc == nullptr ? CLR_INVALID : dc->textColor;
}

UINT SetTextAlign(HDC hdc, UINT align) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr) return GDI_ERROR;
  // The flags are stored as given, without a check of their combination.
  return std::exchange(dc->textAlign, align);
}

UINT GetTextAlign(HDC hdc) {
  Dc* dc = GetDcObject(hdc);
  return dc == nullptr ? GDI_ERROR : dc->textAlign;
}

int SetStretchBltMode(HDC hdc, int mode) {
  Dc* dc = GetDcObject(hdc);
  // Relies on the modes being consecutive numbers from BLACKONWHITE to HALFTONE. Anything outside
  // gives 0 and changes nothing.
  if (dc == nullptr || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return std::exchange(dc->stretchMode, mode);
}

int GetStretchBltMode(HDC hdc) {
  Dc* dc = GetDcObject(hdc);
  return dc == nullptr ? 0 : dc->stretchMode;
}

int SetPolyFillMode(HDC hdc, int mode) {
  Dc* dc = GetDcObject(hdc);
  if (dc == nullptr || (mode != ALTERNATE && mode != WINDING)) return 0;
  return std::exchange(dc->fillMode, mode);
}
