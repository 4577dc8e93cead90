#include "render/gdirender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "platform/win/winuser.h"
#include "render/gdiguard.h"

namespace vorerar {

namespace {

// The clamp runs on the wide LONG before the cast, so a part of 2.0 becomes 510 and then 255, and
// a negative part becomes 0 instead of wrapping round in USHORT.
USHORT AxisComponent(float c) {
  LONG v = CutToLong(c * 255.0f);
  return static_cast<USHORT>(std::clamp<LONG>(v, 0, 255));
}

// A point transformed by a row-vector matrix (translation in the last row),
// as Direct3D applies a world matrix.
zimShowVertex3d Transformed(const D3DMATRIX& m, const zimShowVertex3d& p) {
  float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
  // A zero w cannot be divided by; with 1 the point keeps its undivided coordinates.
  if (w == 0.0f) w = 1.0f;
  return zimShowVertex3d{(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41) / w,
                         (p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42) / w,
                         (p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43) / w};
}

// Views vertices as the flat run of floats WorldToScreen reads, which holds only while
// zimShowVertex3d consists of floats without padding.
const float* Floats(const zimShowVertex3d* v) { return reinterpret_cast<const float*>(v); }

// A memory DC holding `bitmap` for the span of one copy.
class BitmapDC {
 public:
  // Selecting fails for a null bitmap and for one already selected into another DC; the DC is then
  // dropped and get() returns null. Callers pass null on purpose when a pass DC already serves the
  // bitmap.
  explicit BitmapDC(HBITMAP bitmap) : dc_(CreateCompatibleDC(nullptr)) {
    if (dc_ != nullptr) old_ = SelectObject(dc_, bitmap);
    if (old_ == nullptr && dc_ != nullptr) {
      DeleteDC(dc_);
      dc_ = nullptr;
    }
  }
  // The DC's original bitmap goes back first, so that the caller's bitmap is no longer held by a
  // DC and can be selected elsewhere or deleted.
  ~BitmapDC() {
    if (dc_ == nullptr) return;
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  // A copy would delete the same DC a second time.
  BitmapDC(const BitmapDC&) = delete;
  BitmapDC& operator=(const BitmapDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

zimShowGDIRender::zimShowGDIRender(zimShowDeviceRecord* record) : zimShowRender(record) {
  window = record != nullptr ? record->window : nullptr;
  try {
    screenPoints.resize(50000);  // 100000 ints: x, y pairs
    textQueue.resize(256);
  } catch (const std::bad_alloc&) {
    // Both grow again when they are needed.
  }
  const zimShowSettings& s = Settings();
  for (int i = 0; i < 3; ++i) {
    axisColor1[i] = AxisComponent(s.axisColors0[0][i]);
    axisColor2[i] = AxisComponent(s.axisColors0[1][i]);
  }
  BuildIndicatorTemplates();
  // Until PlaceCoordAxis scales and moves them, both indicators are the plain templates at the
  // origin.
  std::copy(std::begin(axisTemplate), std::end(axisTemplate), axisPoints);
  std::copy(std::begin(ucsTemplate), std::end(ucsTemplate), ucsPoints);
}

zimShowGDIRender::~zimShowGDIRender() {
  // The DCs must go first: a bitmap that is still selected into one cannot be deleted.
  ClosePassDCs();
  DeleteHandle(backBitmap);
  DeleteHandle(textBitmap);
  DeleteHandle(savedFrameBitmap);
  DeleteHandle(patternBrush);
  DeleteHandle(patternBitmap);
}

// Builds both indicators from the three axis sizes. The points are stored as consecutive polylines
// whose lengths stand in axisCounts, so adding, removing or reordering points here means changing
// those counts and the offsets used in DrawCoordAxis and DrawUCSAxis.
void zimShowGDIRender::BuildIndicatorTemplates() {
  const float* size = Settings().axisSize;
  const float h = size[0], L = size[1], H = size[2];
  // With sizes h = 1, L = 10 and H = 3, the arrow tip T lies at 13, the UCS shaft ends at t = 7
  // and its tip e lies at 9.
  const float T = L + H, t = L - H, e = t + 2 * h;
  const zimShowVertex3d axis[25] = {{L, 0, h / 2}, {T, 0, 0},  {L, 0, -h / 2},  // 1: X arrow head
                                    {h / 2, 0, L}, {0, 0, T},  {-h / 2, 0, L},  // 2: Y arrow head
                                    {L, 0, h},     {T, 0, 0},  {L, 0, -h},     {L, 0, h},  // 3
                                    {-h, 0, 0},    {L, 0, 0},  // 4: X shaft
                                    {h, 0, L},     {0, 0, T},  {-h, 0, L},     {h, 0, L},  // 5
                                    {0, 0, -h},    {0, 0, L},  // 6: Y shaft
                                    {0, 0, 0},     {0, T, 0},  // 7: Z axis
                                    {-h, 0, -h},   {h, 0, -h}, {h, 0, h},      {-h, 0, h},
                                    {-h, 0, -h}};  // 8: box
  const zimShowVertex3d ucs[25] = {
      {t, 0, 2 * h},  {e, 0, 0},     {t, 0, -2 * h}, {t, 0, -h},     {-h, 0, -h},
      {-h, 0, h},     {t, 0, h},     {t, 0, 2 * h},  {t - h, 0, -h}, {t + h, 0, h},
      {t + h, 0, -h}, {t - h, 0, h}, {2 * h, 0, t},  {0, 0, e},      {-2 * h, 0, t},
      {-h, 0, t},     {-h, 0, -h},   {h, 0, -h},     {h, 0, t},      {2 * h, 0, t},
      {h, 0, t + h},  {0, 0, t},     {-h, 0, t + h}, {0, 0, t},      {0, 0, t - h}};
  std::copy(std::begin(axis), std::end(axis), axisTemplate);
  std::copy(std::begin(ucs), std::end(ucs), ucsTemplate);
}

// ---- Surfaces and passes ------------------------------------------------------------------

bool zimShowGDIRender::ClientRect(RECT* rect) const {
  // An empty client area, as a minimized window has, counts as failure, so callers neither create
  // bitmaps of zero size nor copy nothing.
  return GetClientRect(window, rect) != FALSE && rect->right > rect->left &&
         rect->bottom > rect->top;
}

bool zimShowGDIRender::CopyBitmap(HBITMAP from, HBITMAP to) {
  RECT rc;
  if (from == nullptr || to == nullptr || !ClientRect(&rc)) return false;
  // GDI lets a bitmap be selected into only one DC at a time. A bitmap that the running pass holds
  // must therefore be copied through the pass's own DC; a temporary one could not select it.
  auto passDC = [&](HBITMAP b) -> HDC {
    if (b == backBitmap && backDC != nullptr) return backDC;
    if (b == textBitmap && textDC != nullptr) return textDC;
    return nullptr;
  };
  HDC src = passDC(from), dst = passDC(to);
  BitmapDC tempSrc(src == nullptr ? from : nullptr), tempDst(dst == nullptr ? to : nullptr);
  if (src == nullptr) src = tempSrc.get();
  if (dst == nullptr) dst = tempDst.get();
  if (src == nullptr || dst == nullptr) return false;
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  return StretchBlt(dst, 0, 0, w, h, src, 0, 0, w, h, SRCCOPY) != FALSE;
}

// Shows the picture an overlay pass left pending. The flag is cleared before the copy, so a failed
// copy is not tried again by the next call.
int zimShowGDIRender::Present() {
  if (windowPending) {
    windowPending = false;
    CopyToWindow();
  }
  return 1;
}

bool zimShowGDIRender::CopyToWindow() {
  RECT rc;
  if (backBitmap == nullptr || drawingBitmapsDropped || !ClientRect(&rc)) return false;
  // Outside a pass the back buffer needs a DC of its own for the copy.
  BitmapDC temp(backDC == nullptr ? backBitmap : nullptr);
  HDC src = backDC != nullptr ? backDC : temp.get();
  if (src == nullptr) return false;
  windowDC = GetDC(window);
  if (windowDC == nullptr) return false;
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  BOOL ok = StretchBlt(windowDC, 0, 0, w, h, src, 0, 0, w, h, SRCCOPY);
  ReleaseDC(window, windowDC);
  windowDC = nullptr;
  return ok != FALSE;
}

int zimShowGDIRender::ClearBackground() {
  RECT rc;
  EnsureBitmaps();
  bitmapsBlank = false;
  if (backBitmap == nullptr || !ClientRect(&rc)) return E_FAIL;
  BitmapDC temp(backDC == nullptr ? backBitmap : nullptr);
  HDC dc = backDC != nullptr ? backDC : temp.get();
  if (dc == nullptr) return E_FAIL;
  HBRUSH brush =
      CreateSolidBrush(RGB(background[0] & 0xFF, background[1] & 0xFF, background[2] & 0xFF));
  if (brush == nullptr) return E_FAIL;
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
  return 1;
}

int zimShowGDIRender::RestoreFrame() {
  EnsureBitmaps();
  bitmapsBlank = false;
  return CopyBitmap(savedFrameBitmap, backBitmap) ? 1 : E_FAIL;
}

int zimShowGDIRender::BeginPass(short newPass) {
  pass = newPass;
  if (device == nullptr || !IsWindow(device->window)) return E_FAIL;
  if (backDC != nullptr || textDC != nullptr) ClosePassDCs();  // a pass never ended
  windowDC = GetDC(window);
  if (windowDC == nullptr) return E_FAIL;
  backDC = CreateCompatibleDC(windowDC);
  textDC = CreateCompatibleDC(windowDC);
  ReleaseDC(window, windowDC);
  windowDC = nullptr;
  if (backDC == nullptr || textDC == nullptr) {
    ClosePassDCs();
    return E_FAIL;
  }
  SetBkMode(backDC, TRANSPARENT);
  SetBkMode(textDC, TRANSPARENT);
  EnsureBitmaps();
  bitmapsBlank = false;  // the pass draws into them
  if (backBitmap != nullptr) backDCBitmap = SelectObject(backDC, backBitmap);
  if (textBitmap != nullptr) textDCBitmap = SelectObject(textDC, textBitmap);
  if ((pass == kPassSceneUnsaved || pass == kPassOverlay || pass == kPassTransient) &&
      frameCache == 0 && axisShown != 0) {
    DrawCoordAxis();
  }
  if (pass == kPassPick) {
    pickBackground = RGB(background[0] & 0xFF, background[1] & 0xFF, background[2] & 0xFF);
    background[0] = background[1] = background[2] = 0;
    ClearBackground();
  }
  return 1;
}

void zimShowGDIRender::EndPass(int /*frameIndex*/) {
  // BeginPass stores the pass even when it fails. Without this return, a pick pass that never
  // opened would overwrite the background with an old pickBackground.
  if (backDC == nullptr) return;
  switch (pass) {
    case kPassScene:
      if (axisShown != 0) DrawCoordAxis();
      if (ucsShown != 0) DrawUCSAxis();
      // A scene pass only saves its picture, with the indicators in it, for RestoreFrame; it does
      // not copy it to the window.
      CopyBitmap(backBitmap, savedFrameBitmap);
      break;
    case kPassSceneUnsaved:
    case kPassTransient:
      if (ucsShown != 0) DrawUCSAxis();
      CopyToWindow();
      // The window now shows the newest picture, so a copy left pending by an overlay pass is no
      // longer needed.
      windowPending = false;
      break;
    case kPassOverlay:
      // The transient pass follows and copies the picture to the window;
      // Present copies it when that pass does not come.
      windowPending = true;
      break;
    case kPassPick:
      ReadPickBuffer();
      background[0] = GetRValue(pickBackground);
      background[1] = GetGValue(pickBackground);
      background[2] = GetBValue(pickBackground);
      break;
    default:
      break;
  }
  ClosePassDCs();
}

void zimShowGDIRender::ReadPickBuffer() {
  // The buffer ends as zeros wherever the pick image does not cover it; a
  // pick image read whole is not cleared first.
  pickWidth = pickHeight = 0;
  BITMAP bm{};
  if (backBitmap == nullptr || drawingBitmapsDropped ||
      GetObjectA(backBitmap, sizeof bm, &bm) != sizeof bm || bm.bmWidth <= 0 || bm.bmHeight <= 0 ||
      static_cast<long long>(bm.bmWidth) * bm.bmHeight >
          static_cast<long long>(pickBuffer.size())) {
    std::fill(pickBuffer.begin(), pickBuffer.end(), 0u);
    return;
  }
  // Only 32-bit pixels fill the buffer's elements one for one.
  const bool onePerElement = bm.bmBitsPixel == 32;
  if (!onePerElement) std::fill(pickBuffer.begin(), pickBuffer.end(), 0u);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = bm.bmHeight;  // bottom row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bm.bmBitsPixel;
  info.bmiHeader.biCompression = BI_RGB;
  int rows = GetDIBits(backDC, backBitmap, 0, static_cast<UINT>(bm.bmHeight), pickBuffer.data(),
                       &info, DIB_RGB_COLORS);
  const auto covered = static_cast<std::size_t>(bm.bmWidth) * static_cast<std::size_t>(bm.bmHeight);
  if (rows == bm.bmHeight) {
    pickWidth = bm.bmWidth;
    pickHeight = bm.bmHeight;
    if (onePerElement) {
      std::fill(pickBuffer.begin() + static_cast<std::ptrdiff_t>(covered), pickBuffer.end(), 0u);
    }
  } else {
    std::fill(pickBuffer.begin(), pickBuffer.end(), 0u);
  }
}

// Also cleans up a pass that opened only halfway, and may be called again without effect because
// the handles end up null. The draw objects go first, while the DCs they are selected into still
// exist.
void zimShowGDIRender::ClosePassDCs() {
  ReleaseDrawObjects();
  // Texts still queued would outlive the strings they borrow.
  textQueueCount = 0;
  if (backDC != nullptr) {
    if (backDCBitmap != nullptr) SelectObject(backDC, backDCBitmap);
    DeleteDC(backDC);
  }
  if (textDC != nullptr) {
    if (textDCBitmap != nullptr) SelectObject(textDC, textDCBitmap);
    DeleteDC(textDC);
  }
  backDC = textDC = nullptr;
  backDCBitmap = textDCBitmap = nullptr;
}

namespace {

// Blackens `bitmap` when it is w x h pixels, as a new one would come, unless
// it is known to be `blank` already; whether it is black now. A bitmap
// selected into a pass DC is filled through that DC.
bool ClearIfOfSize(HBITMAP bitmap, HDC passDC, int w, int h, bool blank) {
  BITMAP bm{};
  if (w <= 0 || h <= 0 || GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm || bm.bmWidth != w ||
      bm.bmHeight != h || bm.bmBitsPixel != 32) {
    return false;
  }
  if (blank) return true;
  const bool selected = passDC != nullptr && GetCurrentObject(passDC, OBJ_BITMAP) == bitmap;
  BitmapDC temp(selected ? nullptr : bitmap);
  HDC dc = selected ? passDC : temp.get();
  return dc != nullptr && PatBlt(dc, 0, 0, w, h, BLACKNESS) != FALSE;
}

}  // namespace

void zimShowGDIRender::MakeBitmaps(bool replace) {
  RECT rc;
  HDC dc = ClientRect(&rc) ? GetDC(window) : nullptr;
  if (dc == nullptr) return;
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  const bool renewDrawing = replace || drawingBitmapsDropped;
  drawingBitmapsDropped = false;
  // Black bitmaps nothing has drawn into since are not cleared again (a
  // window's first refresh comes right after they are made).
  const bool wasBlank = bitmapsBlank;
  bool allBlank = true;
  auto make = [&](HBITMAP& slot, HDC passDC, bool renew) {
    if (slot != nullptr && !renew) {
      allBlank = allBlank && wasBlank;
      return;
    }
    // A bitmap of the client's size already is cleared as a new one would
    // come (black), instead of being replaced by fresh memory: every set-up
    // of a window does this, and the fresh pages cost more than the drawing.
    if (slot != nullptr && ClearIfOfSize(slot, passDC, w, h, wasBlank)) return;
    HBITMAP fresh = CreateCompatibleBitmap(dc, w, h);
    if (fresh == nullptr) {
      allBlank = false;
      return;
    }
    // A bitmap selected into the pass's DC is swapped there first, so
    // that the old one can be deleted.
    if (passDC != nullptr && slot != nullptr && GetCurrentObject(passDC, OBJ_BITMAP) == slot) {
      SelectObject(passDC, fresh);
    }
    DeleteObject(slot);
    slot = fresh;
  };
  make(backBitmap, backDC, renewDrawing);
  make(textBitmap, textDC, renewDrawing);
  make(savedFrameBitmap, nullptr, replace);
  // Inside a pass they are drawn into right after.
  bitmapsBlank = allBlank && backDC == nullptr && textDC == nullptr;
  ReleaseDC(window, dc);
  long long pixels = static_cast<long long>(w) * h;
  if (pixels > pickBufferSize) {
    try {
      pickBuffer.assign(static_cast<std::size_t>(pixels), 0u);
      pickBufferSize = static_cast<int>(pixels);
      pickWidth = pickHeight = 0;
    } catch (const std::bad_alloc&) {
      // The old buffer stays; a pick image larger than it is not read.
    }
  }
}

void zimShowGDIRender::EnsureBitmaps() {
  // ClearBufOfRender drops the drawing bitmaps; whatever comes next draws
  // into new ones of the client size.
  if (drawingBitmapsDropped || backBitmap == nullptr || textBitmap == nullptr ||
      savedFrameBitmap == nullptr) {
    MakeBitmaps(false);
  }
}

// Renews even existing bitmaps, so they take on the present client size; EnsureBitmaps fills empty
// slots only and never compares sizes.
void zimShowGDIRender::SetFrameCache(int on) {
  MakeBitmaps(true);
  zimShowRender::SetFrameCache(on);
}

int zimShowGDIRender::GetDrawSurfaceData(unsigned char** buffer, int* pitch) {
  // The saved frame: the scene as the window shows it. The back buffer may
  // hold the pick image of the last pick pass instead.
  BITMAP bm{};
  if (savedFrameBitmap == nullptr || GetObjectA(savedFrameBitmap, sizeof bm, &bm) != sizeof bm) {
    return 0;
  }
  // A caller's buffer is sized for the view, which may be smaller than the
  // client area: never more than the view's part of the bitmap is written.
  LONG columns = width > 0 ? std::min<LONG>(bm.bmWidth, width) : bm.bmWidth;
  LONG rows = height > 0 ? std::min<LONG>(bm.bmHeight, height) : bm.bmHeight;
  const int rowBytes = columns * (bm.bmBitsPixel / 8);
  if (buffer == nullptr || *buffer == nullptr) {
    if (pitch != nullptr) *pitch = bm.bmBitsPixel;
    return rowBytes * rows;
  }
  if (columns == bm.bmWidth) {
    GetBitmapBits(savedFrameBitmap, rowBytes * rows, *buffer);
  } else {
    std::vector<unsigned char> whole;
    try {
      whole.resize(static_cast<std::size_t>(bm.bmWidthBytes) * static_cast<std::size_t>(rows));
    } catch (const std::bad_alloc&) {
      return 0;
    }
    GetBitmapBits(savedFrameBitmap, static_cast<LONG>(whole.size()), whole.data());
    for (LONG r = 0; r < rows; ++r) {
      std::memcpy(*buffer + static_cast<std::size_t>(r) * rowBytes,
                  whole.data() + static_cast<std::size_t>(r) * bm.bmWidthBytes,
                  static_cast<std::size_t>(rowBytes));
    }
  }
  if (pitch != nullptr) *pitch = rowBytes;
  return rows;
}

// ---- Draw kinds, pens, colours ------------------------------------------------------------

void zimShowGDIRender::ReleaseDrawObjects() {
  ReleaseOwn(backDC, PenSlot());
  ReleaseOwn(backDC, BrushSlot());
  // SetFont selects the same font into both DCs. The text DC has to let go of it before ownFont is
  // released below, as the comment in SetFont explains for the opposite direction.
  if (savedTextFont != nullptr && textDC != nullptr) SelectObject(textDC, savedTextFont);
  savedTextFont = nullptr;
  ReleaseOwn(backDC, SelectionSlot{&savedFont, &ownFont});
  DeleteHandle(pointBrush);
}

// Starts from a clean state, so colour, pen, point brush and font must be set after this call;
// those of an earlier kind are gone. The kind is stored even on failure, and the buffer choice in
// DrawLineList and DrawPointList follows it.
int zimShowGDIRender::BeginDraw(short kind) {
  drawKind = kind;
  // Objects of a kind that was never ended are released, not forgotten, and
  // its queued texts dropped: their strings may be gone.
  ReleaseDrawObjects();
  textQueueCount = 0;
  if (!ScreenDrawsKind(kind)) return E_FAIL;
  if (kind == kDrawScreenTexts) {
    // EndDraw gives these values back to both DCs.
    savedTextColor = GetTextColor(backDC);
    savedTextAlign = GetTextAlign(backDC);
  }
  return 1;
}

void zimShowGDIRender::EndDraw() {
  if (drawKind == kDrawScreenTexts) {
    // The queue has to be drawn before the colour and alignment are restored and the font is
    // released, because queued texts hold none of these themselves.
    FlushTexts();
    for (HDC dc : {backDC, textDC}) {
      ::SetTextColor(dc, savedTextColor);
      ::SetTextAlign(dc, savedTextAlign);
    }
  }
  ReleaseDrawObjects();
}

void zimShowGDIRender::RebuildPatternBitmap(const zimShowColor& color) {
  BuildPattern(color);
  // Brushes made from the former bitmap stay valid, as GDI does not tie a pattern brush to the
  // bitmap it was created from.
  DeleteHandle(patternBitmap);
  patternBitmap = CreateBitmap(8, 8, 1, 32, patternBits);
}

void zimShowGDIRender::SetColor(const zimShowColor* color) {
  if (color == nullptr) return;
  COLORREF c = ToColorRef(Contrast(*color));
  DeleteHandle(pointBrush);
  pointBrush = CreateSolidBrush(c);
  SelectSolidPen(c);
}

void zimShowGDIRender::SelectSolidPen(COLORREF color) {
  // The DC's own pen draws as a solid 1-pixel pen of the colour it is set
  // to: no pen to make and delete for every colour.
  SetDCPenColor(backDC, color);
  SelectStock(backDC, DC_PEN, PenSlot());
}

// An odd size puts the extra pixel into the half: size 5 gives 5 - 2 = 3, size 4 gives 2. A size
// of 0 or less leaves an empty square, and the point methods then draw nothing.
int zimShowGDIRender::SetPointSize(float size) {
  int s = PointSquareSize(size, viewScale);
  if (s < 0) s = 0;
  pointSquare = RECT{0, 0, s, s};
  pointHalfX = pointHalfY = s - s / 2;
  return 1;
}

void zimShowGDIRender::SetPen(unsigned /*pattern*/, float /*patternScale*/, const float* dashes,
                              int dashCount, float dashScale, float width,
                              const zimShowColor* color) {
  if (color == nullptr) return;
  LONG w;
  // A negative width is in world units and grows with the view: -0.5 at a scale of 20 gives 10 + 2
  // = 12 pixels. From 100 on it is in hundredths of a pixel, so 300 gives 3. Anything between goes
  // through DisplayLineWidth, or is 1 when line widths are switched off.
  if (width < 0) {
    w = CutToLong(-width * viewScale + 2.0f);
  } else if (width >= 100) {
    w = CutToLong(width / 100);
  } else {
    w = Settings().showLineWidth != 0 ? DisplayLineWidth(width) : 1;
  }
  if (w < 1) w = 1;
  // Kept for DrawScreenPolyline, which passes the width on to the figure helpers.
  penWidth = w;
  int n = dashCount >= 1 ? ScaleDashes(dashes, dashCount, viewScale, dashScale, nullptr) : 0;
  COLORREF c = ToColorRef(Contrast(*color));
  RebuildPatternBitmap(*color);
  SelectBrush(CreatePatternBrush(patternBitmap));
  HPEN pen;
  // Wide or dashed lines need a geometric pen, which has flat caps, mitred joins and its own dash
  // lengths; a plain line one pixel wide gets by with a simple solid pen.
  if (w > 1 || n > 0) {
    // Without dashes a wide pen still takes a user style: the single length 3.
    static const DWORD kDefaultStyle[1] = {3};
    LOGBRUSH lb{BS_SOLID, c, 0};
    pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                       static_cast<DWORD>(w), &lb, n > 0 ? static_cast<DWORD>(n) : 1,
                       n > 0 ? ScaledDashes() : kDefaultStyle);
  } else {
    pen = CreatePen(PS_SOLID, w, c);
  }
  SelectPen(pen);
}

void zimShowGDIRender::SetScreenPen(const unsigned* dashes, int dashCount, int width,
                                    const zimShowColor* color, int patterned) {
  if (color == nullptr) return;
  penWidth = width;
  COLORREF c = ToColorRef(Contrast(*color));
  if (patterned == 0 && width <= 1 && (dashes == nullptr || dashCount <= 0)) {
    // A solid 1-pixel pen and a solid brush of one colour are what the DC's
    // own pen and brush draw in the colour they are given: two colour
    // changes instead of two objects made, selected and deleted for every
    // figure (the pick pass gives each its own colour).
    SetDCBrushColor(backDC, c);
    SelectStock(backDC, DC_BRUSH, BrushSlot());
    SelectSolidPen(c);
    return;
  }
  if (patterned != 0) RebuildPatternBitmap(*color);
  HBRUSH brush = patterned != 0 ? CreatePatternBrush(patternBitmap) : nullptr;
  LOGBRUSH lb{BS_SOLID, c, 0};
  if (brush != nullptr && width > 2) {
    // A wide highlighted pen paints with the pattern itself, undashed.
    GetObjectA(brush, sizeof lb, &lb);
    dashes = nullptr;
  }
  if (brush == nullptr) brush = CreateSolidBrush(c);
  HPEN pen = CreateScreenPen(width, lb, dashes, dashCount);
  SelectBrush(brush);
  SelectPen(pen);
}

// ---- Texts --------------------------------------------------------------------------------

void zimShowGDIRender::SetFont(const zimShowFont* font, float height, float width,
                               float escapement) {
  if (font == nullptr) return;
  std::memcpy(&fontRecord, font, sizeof fontRecord);  // the font block leads the record
  const float scale = Settings().textScale;
  // A negative height is in pixels and ignores the view: -12 gives 12 at a text scale of 1. A
  // positive one is in world units: 2.5 at a view scale of 4 gives 10.
  if (height < 0) {
    fontRecord.lfHeight = CutToLong(-height * scale);
    fontRecord.lfWidth = CutToLong(scale * width);
  } else {
    fontRecord.lfHeight = CutToLong(height * viewScale * scale);
    fontRecord.lfWidth = CutToLong(scale * width * viewScale);
  }
  fontRecord.lfEscapement = CutToLong(escapement);
  // GDI would take 0 as a request for its default height, so the previous font stays selected. The
  // record already holds the 0, though, and DrawText compares that with its minimum height.
  if (fontRecord.lfHeight == 0) return;
  HFONT hf = CreateRecordFont(fontRecord);
  if (hf == nullptr) return;
  // Into the text DC first: the font it replaces there may be the one the
  // back DC is about to give up and delete.
  if (textDC != nullptr) {
    HGDIOBJ old = SelectObject(textDC, hf);
    // Only the font the text DC had before the first SetFont is remembered. On later calls the
    // replaced font is our own, and saving it would make ReleaseDrawObjects select a deleted font.
    if (old != nullptr && old != ownFont && savedTextFont == nullptr) savedTextFont = old;
  }
  SelectOwn(backDC, hf, SelectionSlot{&savedFont, &ownFont});
}

void zimShowGDIRender::SetTextColor(const zimShowColor* color) {
  if (color == nullptr) return;
  COLORREF c = ToColorRef(Contrast(*color));
  ::SetTextColor(backDC, c);
  ::SetTextColor(textDC, c);
  SelectSolidPen(c);
  RebuildPatternBitmap(*color);
  HBRUSH fresh = CreatePatternBrush(patternBitmap);
  if (fresh != nullptr && textDC != nullptr) SelectObject(textDC, fresh);
  DeleteHandle(patternBrush);
  patternBrush = fresh;
}

void zimShowGDIRender::SetTextAlign(unsigned align) {
  // Both DCs need the same alignment, or the two copies of a highlighted text in DrawText would
  // not cover each other.
  align = ScreenTextAlign(align);
  ::SetTextAlign(backDC, align);
  ::SetTextAlign(textDC, align);
  textAlign = align;
}

void zimShowGDIRender::DrawText(const char* text, int length, const POINT* position,
                                int /*ignored*/, int minHeight, const POINT* box,
                                const void* highlight) {
  int n = TextLength(text, length);
  if (n < 0) return;
  if (fontRecord.lfHeight < minHeight) {
    if (box != nullptr) OutlineBox(backDC, box);
    return;
  }
  if (position == nullptr) return;
  if (highlight != nullptr && box != nullptr) {
    RECT r{box[0].x, box[0].y, box[0].x, box[0].y};
    for (int i = 1; i < 4; ++i) {
      r.left = std::min(r.left, box[i].x);
      r.top = std::min(r.top, box[i].y);
      r.right = std::max(r.right, box[i].x);
      r.bottom = std::max(r.bottom, box[i].y);
    }
    r = GuardRect(r);
    const POINT at = GuardPoint(*position);
    int w = CutToLong(static_cast<double>(r.right) - r.left);
    int h = CutToLong(static_cast<double>(r.bottom) - r.top);
    // The scratch area starts black, so that only the glyphs carry the
    // pattern into the back buffer.
    PatBlt(textDC, r.left, r.top, w, h, BLACKNESS);
    PatBlt(textDC, r.left, r.top, w, h, PATINVERT);
    COLORREF old = ::SetTextColor(textDC, 0);
    TextOutA(textDC, at.x, at.y, text, n);
    ::SetTextColor(textDC, old);
    PatBlt(textDC, r.left, r.top, w, h, PATINVERT);
    old = ::SetTextColor(backDC, 0);
    TextOutA(backDC, at.x, at.y, text, n);
    ::SetTextColor(backDC, old);
    StretchBlt(backDC, r.left, r.top, w, h, textDC, r.left, r.top, w, h, SRCPAINT);
    return;
  }
  POLYTEXTA t{};
  t.x = position->x;
  t.y = position->y;
  t.n = static_cast<UINT>(n);
  t.lpstr = text;
  t.uiFlags = ETO_CLIPPED;
  t.rcl = RECT{0, 0, width, height};
  t.pdx = nullptr;
  QueueText(textQueue, textQueueCount, t);
}

void zimShowGDIRender::FlushTexts() { FlushTextQueue(backDC, textQueue, textQueueCount); }

// ---- Points, wires, polylines -------------------------------------------------------------

POINT* zimShowGDIRender::Positions(const zimShowVertex3d* vertices, int count, int screenCoords) {
  // The array is shared by the drawing methods, so the result is good only until the next call.
  // Null means there was no room, and callers then skip drawing.
  POINT* p = ScratchPoints(screenPoints, count);
  if (p == nullptr) return nullptr;
  // These vertices are already in pixels but with z pointing up, while GDI counts rows downward:
  // in a view 600 high, z = 100 becomes row 500.
  if (screenCoords == 1) {
    for (int i = 0; i < count; ++i) {
      p[i] =
          POINT{CutToLong(vertices[i].x), CutToLong(static_cast<double>(height) - vertices[i].z)};
    }
  } else {
    WorldToScreen(p, Floats(vertices), count);
  }
  return p;
}

void zimShowGDIRender::DrawWires(int start, int count, int screenCoords) {
  zimShowCustomVertex3dBuffer& v = buffers.wireVertices;
  // The range check has to come before Positions, which reads count vertices from the given
  // address without looking at the buffer's size.
  if (backDC == nullptr || !ClipRange(v.count, start, count)) return;
  POINT* p = Positions(v.data + start, count, screenCoords);
  if (p != nullptr) DrawSegmentPairs(backDC, p, count);
}

void zimShowGDIRender::DrawLineList(int startVertex, int vertexCount) {
  zimShowCustomVertex3dBuffer& v = buffers.LinesFor(drawKind);
  if (backDC == nullptr || !ClipRange(v.count, startVertex, vertexCount)) return;
  POINT* p = Positions(v.data + startVertex, vertexCount, 0);
  if (p != nullptr) DrawSegmentPairs(backDC, p, vertexCount);
}

void zimShowGDIRender::DrawScreenPoints(const POINT* points, const zimShowVertex3d* /*vertices*/,
                                        int count) {
  int s = pointSquare.right - pointSquare.left;
  if (points == nullptr || count <= 0 || s <= 0 || pointBrush == nullptr) return;
  for (int i = 0; i < count; ++i) {
    RECT r = GuardRect(PointSquareAt(points[i], pointHalfX, pointHalfY, s));
    FillRect(backDC, &r, pointBrush);
  }
}

void zimShowGDIRender::DrawPointList(int start, int count, int screenCoords) {
  zimShowCustomVertex3dBuffer& v = buffers.PointsFor(drawKind);
  int s = pointSquare.right - pointSquare.left;
  if (s <= 0 || pointBrush == nullptr || !ClipRange(v.count, start, count)) return;
  POINT* p = Positions(v.data + start, count, screenCoords);
  if (p == nullptr) return;
  for (int i = 0; i < count; ++i) {
    RECT r = PointSquareAt(p[i], pointHalfX, pointHalfY, s);
    if (r.right >= 0 && r.bottom >= 0 && r.left <= width && r.top <= height) {
      r = GuardRect(r);
      FillRect(backDC, &r, pointBrush);
    }
  }
}

void zimShowGDIRender::DrawScreenPolyline(const POINT* points, const void* source, int count,
                                          int flags, int offset) {
  if (points == nullptr || count <= 0 || backDC == nullptr) return;
  const bool circle = (flags & kPolylineFilled) == 0 && (flags & kPolylineCircle) != 0;
  if (!circle) {
    DrawPolylineFigure(backDC, points, points, count, flags, offset, penWidth);
    return;
  }
  if (count < 2) return;
  const POINT& c = points[0];
  const POINT& through = points[1];
  double radius =
      std::hypot(static_cast<double>(through.x) - c.x, static_cast<double>(through.y) - c.y);
  // Wide pens size the circle by its world radius when the vertices come
  // along: the projected pixels are already rounded.
  double wide = radius;
  if (source != nullptr) {
    const auto* v = static_cast<const zimShowVertex3d*>(source);
    wide = std::hypot(static_cast<double>(v[1].x) - v[0].x, static_cast<double>(v[1].z) - v[0].z) *
           viewScale;
  }
  DrawCircleFigure(backDC, c, radius, wide, penWidth, offset);
}

// ---- Grips --------------------------------------------------------------------------------

void zimShowGDIRender::FillSquare(int x, int y, COLORREF color, int size) {
  HBRUSH brush = CreateSolidBrush(color);
  RECT r = GuardRect(RECT{x, y, AddPixels(x, size), AddPixels(y, size)});
  FillRect(backDC, &r, brush);
  DeleteObject(brush);
}

int zimShowGDIRender::DrawGrips(const float* points, int count) {
  if (points == nullptr || count <= 0 || backDC == nullptr) return 1;
  HBRUSH brush = CreateSolidBrush(0xFF0000);
  for (int i = 0; i < count; ++i) {
    LONG x = CutToLong(points[2 * i]), y = CutToLong(points[2 * i + 1]);
    RECT r = GuardRect(RECT{AddPixels(x, -5), AddPixels(y, -5), AddPixels(x, 5), AddPixels(y, 5)});
    FillRect(backDC, &r, brush);
  }
  DeleteObject(brush);
  return 1;
}

int zimShowGDIRender::DrawSelectGrip(float x, float y) {
  if (backDC != nullptr)
    FillSquare(AddPixels(CutToLong(x), -5), AddPixels(CutToLong(y), -5), 0x0000FF, 10);
  return 1;
}

int zimShowGDIRender::DrawOverGrip(float x, float y) {
  if (backDC == nullptr) return 1;
  LONG left = AddPixels(CutToLong(x), -6), top = AddPixels(CutToLong(y), -6);
  RECT r = GuardRect(RECT{left, top, AddPixels(left, 12), AddPixels(top, 12)});
  HBRUSH brush = CreateSolidBrush(0xFFFFFF);
  FrameRect(backDC, &r, brush);
  DeleteObject(brush);
  return 1;
}

// ---- Indicators ---------------------------------------------------------------------------

COLORREF zimShowGDIRender::IndicatorColor(const USHORT* c) const {
  bool light = background[0] > 100 && background[1] > 100 && background[2] > 100;
  bool grey = std::abs(c[0] - c[1]) < 10 && std::abs(c[0] - c[2]) < 10;
  // Only near-grey colours are inverted on a light background, for example 200 to 55; coloured
  // axes keep their colour on any background.
  if (light && grey) return RGB(255 - (c[0] & 0xFF), 255 - (c[1] & 0xFF), 255 - (c[2] & 0xFF));
  return RGB(c[0] & 0xFF, c[1] & 0xFF, c[2] & 0xFF);
}

int zimShowGDIRender::DrawCoordAxis() {
  if (backDC == nullptr) return E_FAIL;
  const DWORD* counts = reinterpret_cast<const DWORD*>(axisCounts);
  HGDIOBJ oldPen = SelectObject(backDC, GetStockObject(DC_PEN));
  SetDCPenColor(backDC, IndicatorColor(axisColor1));
  GuardedPolyPolyline(backDC, axisScreen, counts, 2);
  SetDCPenColor(backDC, IndicatorColor(axisColor2));
  GuardedPolyPolyline(backDC, axisScreen + 6, counts + 2, 6);
  if (oldPen != nullptr) SelectObject(backDC, oldPen);

  HFONT font = CreateFontA(16, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
  HGDIOBJ oldFont = font != nullptr ? SelectObject(backDC, font) : nullptr;
  BYTE grey = GetGValue(IndicatorColor(axisColor2));
  ::SetTextColor(backDC, RGB(grey, grey, grey));
  static const char* const kLabels[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    labelRects[i] = GuardRect(labelRects[i]);
    ::DrawTextA(backDC, kLabels[i], 1, &labelRects[i], DT_CALCRECT);
    ::DrawTextA(backDC, kLabels[i], 1, &labelRects[i], DT_NOCLIP);
  }
  if (oldFont != nullptr) SelectObject(backDC, oldFont);
  if (font != nullptr) DeleteObject(font);
  return 1;
}

void zimShowGDIRender::DrawUCSAxis() {
  if (backDC == nullptr) return;
  HGDIOBJ oldPen = SelectObject(backDC, GetStockObject(DC_PEN));
  SetDCPenColor(backDC, IndicatorColor(axisColor2));
  GuardedPolyPolyline(backDC, ucsScreen, reinterpret_cast<const DWORD*>(axisCounts + 8), 6);
  if (oldPen != nullptr) SelectObject(backDC, oldPen);
}

void zimShowGDIRender::PlaceCoordAxis(float scale, float x, float y, float z) {
  viewScale = scale;
  // The camera's values replace the argument as the view scale and also set the view size used for
  // flipping and clipping. The indicator itself is still sized by the scale argument.
  if (device != nullptr) {
    viewScale = static_cast<float>(device->camera.scale);
    width = device->camera.width;
    height = device->camera.height;
  }
  // A zero scale has no inverse: the indicator then collapses to its point.
  float k = scale != 0.0f && std::isfinite(1.0f / scale) ? 1.0f / scale : 0.0f;
  for (int i = 0; i < 25; ++i) {
    const zimShowVertex3d& a = axisTemplate[i];
    // Dividing by the scale keeps the indicator the same size on screen: at a scale of 4, a
    // template length of 40 becomes 10 world units, which are 40 pixels again.
    axisPoints[i] = zimShowVertex3d{x + k * a.x, y + k * a.y, z + k * a.z};
    const zimShowVertex3d& u = ucsTemplate[i];
    // The UCS indicator is half as large and stays at the origin here, because RestoreObjects
    // places it with the UCS matrix.
    ucsPoints[i] = zimShowVertex3d{0.5f * k * u.x, 0.5f * k * u.y, 0.5f * k * u.z};
  }
  RestoreObjects();
  const float T = Settings().axisSize[1] + Settings().axisSize[2];
  const zimShowVertex3d anchors[3] = {{x + T * k + 5 * k, y, z + 8 * k},
                                      {x - 4 * k, y, z + T * k + 17 * k},
                                      {x + 8 * k, y + T * k + 20 * k, z + 20.8f * k}};
  POINT at[3] = {};
  WorldToScreen(at, Floats(anchors), 3);
  for (int i = 0; i < 3; ++i) {
    RECT& r = labelRects[i];
    // Only the position changes; the size measured by the last DrawCoordAxis is carried over.
    LONG w = r.right - r.left, h = r.bottom - r.top;
    r = RECT{at[i].x, at[i].y, AddPixels(at[i].x, w), AddPixels(at[i].y, h)};
  }
}

// Projects both indicators again into the screen points that DrawCoordAxis and DrawUCSAxis use, so
// it has to run after any change of view or UCS matrix. Without a device the UCS points keep their
// former positions.
int zimShowGDIRender::RestoreObjects() {
  WorldToScreen(axisScreen, Floats(axisPoints), 25);
  if (device == nullptr) return 1;
  if (UsesDeviceProjection(*device)) {
    device->device->SetTransform(D3DTS_WORLD, &device->ucsAxis);
    WorldToScreen(ucsScreen, Floats(ucsPoints), 25);
    D3DXMATRIX identity = IdentityMatrix();
    // The world matrix is reset at once, or everything projected afterwards would be shifted by
    // the UCS as well.
    device->device->SetTransform(D3DTS_WORLD, &identity);
  } else {
    // The camera's own projection knows no world transform: the UCS matrix
    // is applied here, so both paths place the indicator alike.
    zimShowVertex3d moved[25];
    for (int i = 0; i < 25; ++i) moved[i] = Transformed(device->ucsAxis, ucsPoints[i]);
    WorldToScreen(ucsScreen, Floats(moved), 25);
  }
  return 1;
}

void zimShowGDIRender::SetUCSAxis(const double* m) {
  zimShowRender::SetUCSAxis(m);
  RestoreObjects();
}

// ---- Buffers ------------------------------------------------------------------------------

int zimShowGDIRender::LockPoints(void** out, int count) { return buffers.LockPoints(out, count); }

void zimShowGDIRender::CopyPoints(void* /*dst*/, const zimShowVertex3d* src, int count) {
  buffers.CopyPoints(*this, src, count);
}

// Wires are drawn as vertex pairs, so there is no index buffer here and indexOut is left
// unwritten.
int zimShowGDIRender::LockWires(void** /*indexOut*/, void** vertexOut, int count) {
  return buffers.LockWires(vertexOut, count);
}

int zimShowGDIRender::LockTempPoints(void** out, int count) {
  return buffers.LockTempPoints(out, count);
}

void zimShowGDIRender::CopyTempPoints(void* /*dst*/, const zimShowVertex3d* src, int count) {
  buffers.CopyTempPoints(*this, src, count);
}

void zimShowGDIRender::ClearBufOfRender(int /*ignored*/) {
  ClosePassDCs();
  buffers.Clear();
  // The drawing bitmaps are dropped: the next pass gets them black again
  // (kept and cleared when the client's size did not change, so that every
  // present does not pay for fresh pages). The saved frame stays: it is what
  // the window shows until a scene pass saves a new one (pick mode 1 and
  // zimShowClearBufofRender draw none).
  drawingBitmapsDropped = true;
  DeleteHandle(pointBrush);
}

void zimShowGDIRender::ClearTempBuffers() { buffers.ClearTemp(); }

}  // namespace vorerar
