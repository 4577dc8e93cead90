// Internal records of the software GDI: objects behind the handles, the
// handle table, and the surface a DC draws into.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/raster.h"
#include "platform/gdi/wingdi.h"
#include "platform/text/fontengine.h"

// The software GDI's own functions are hidden: its entry points call them
// per line and per object look-up, and directly, not through the
// procedure linkage table.
#pragma GCC visibility push(hidden)

namespace platform::gdi {

enum class Kind { kBitmap, kPen, kBrush, kFont, kDc };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  int selected = 0;  // number of DCs it is selected into
  void* handle = nullptr;
};

struct Bitmap final : Object {
  Bitmap() : Object(Kind::kBitmap) {}
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // top row first, pitch = width
  Surface AsSurface() { return Surface{pixels.data(), width, height, width}; }
};

// What a brush or a pen paints with: a colour or a pattern of pixels.
struct BrushData {
  UINT style = BS_SOLID;  // BS_SOLID, BS_NULL or BS_PATTERN
  COLORREF color = 0;
  bool dcColor = false;  // the stock DC_BRUSH / DC_PEN: the DC's colour
  std::shared_ptr<const Pattern> pattern;
  HBITMAP patternBitmap = nullptr;  // as given, for GetObjectA
};

struct Brush final : Object {
  Brush() : Object(Kind::kBrush) {}
  BrushData data;
};

struct Pen final : Object {
  Pen() : Object(Kind::kPen) {}
  bool extended = false;   // made by ExtCreatePen
  DWORD style = PS_SOLID;  // full style bits
  int width = 1;
  BrushData brush;            // colour or pattern
  std::vector<DWORD> dashes;  // on/off lengths in pixels; empty = solid
};

struct Font final : Object {
  Font() : Object(Kind::kFont) {}
  LOGFONTA logFont{};
  mutable platform::text::FontPtr engineFont;  // opened on first use
  const platform::text::Font* Engine() const;
};

enum class DcType { kMemory, kWindow, kScreen, kPrinter };

// A path figure: its points (pixel coordinates, doubles for arcs), closed or open.
struct Figure {
  std::vector<PointD> points;
  bool closed = false;
};

struct Dc final : Object {
  Dc() : Object(Kind::kDc) {}
  DcType type = DcType::kMemory;
  HWND window = nullptr;
  std::vector<std::uint32_t> page;  // printer pixels
  int pageWidth = 0;
  int pageHeight = 0;

  // The selected objects. A selected object cannot be deleted, so these
  // stay valid while selected.
  Object* pen = nullptr;
  Object* brush = nullptr;
  Object* font = nullptr;
  Object* bitmap = nullptr;  // memory DCs

  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF dcPenColor = 0;
  COLORREF dcBrushColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  UINT textAlign = 0;
  int stretchMode = BLACKONWHITE;
  int fillMode = ALTERNATE;
  POINT current{0, 0};
  // The dash pattern runs on across LineTo calls from one MoveToEx, with
  // the same pen.
  std::uint64_t dashPhase = 0;
  const Object* dashPen = nullptr;

  bool pathOpen = false;  // between BeginPath and EndPath
  bool pathDone = false;  // a finished path waits for Fill/StrokePath
  std::vector<Figure> path;
};

// Handle table. Lookups check the kind; a wrong kind gives null.
Object* Lookup(const void* handle);
template <typename T>
T* LookupAs(const void* handle, Kind kind) {
  Object* o = Lookup(handle);
  return o != nullptr && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline Dc* GetDcObject(HDC h) { return LookupAs<Dc>(h, Kind::kDc); }
inline Bitmap* GetBitmapObject(const void* h) { return LookupAs<Bitmap>(h, Kind::kBitmap); }

// The pixels a DC draws into; false when it has none (screen DC, a window
// that is gone).
bool DcSurface(Dc& dc, Surface* out);

// The DC's selected objects.
const Pen* SelectedPen(const Dc& dc);
const Brush* SelectedBrush(const Dc& dc);
const Font* SelectedFont(const Dc& dc);

// Paint of a brush or pen for a DC (resolves DC_PEN / DC_BRUSH colours).
// False for a null brush.
bool MakePaint(const BrushData& b, COLORREF dcColor, Paint* out);

// Pixel value of a COLORREF (x byte 0).
inline std::uint32_t PixelOf(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF ColorOf(std::uint32_t p) {
  return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

}  // namespace platform::gdi

#pragma GCC visibility pop
