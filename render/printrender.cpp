/*
 * Draws display data onto a printer page, whose device context is read from the settings at each
 * use, so the host can change it between calls. A draw kind runs from BeginDraw through the
 * colour, pen and font setters and the draw calls to EndDraw, which outputs the queued texts and
 * releases the objects. Vertices are projected again for the page and moved by the print offset,
 * while the caller's screen points give directions and distances. Projections share one scratch
 * array, so each overwrites the one before.
 */
#include "render/printrender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "render/gdiguard.h"

namespace vorerar {

namespace {

// While the switch is on, SetColor and SetScreenPen use black, and SetPen and SetTextColor change
// nothing.
bool ColorSwitchOn() { return Settings().printColorSwitch != 0; }

}  // namespace

zimShowPrintRender::zimShowPrintRender(zimShowDeviceRecord* record) : zimShowRender(record) {
  try {
    screenPoints.resize(50000);  // 100000 ints: x, y pairs
    textQueue.resize(256);
  } catch (const std::bad_alloc&) {
    // Both grow again when they are needed.
  }
}

zimShowPrintRender::~zimShowPrintRender() {
  ReleaseDrawObjects();
  DeleteHandle(pointBrush);
}

void zimShowPrintRender::AttachPrinter() {
  printerDC = Page();
  // Page() sets the mode only when the DC has changed, so it is set here again for a DC that is
  // attached a second time.
  SetBkMode(printerDC, TRANSPARENT);
}

HDC zimShowPrintRender::Page() {
  printerDC = Settings().printerDC;
  if (printerDC != objectsDC) {
    // The old objects are still selected into the former DC, so they are released there before
    // objectsDC moves on.
    ReleaseDrawObjects();
    objectsDC = printerDC;
    // A page the host handed over since the last call is attached here too.
    SetBkMode(printerDC, TRANSPARENT);
  }
  return printerDC;
}

void zimShowPrintRender::ReleaseDrawObjects() {
  // Works on objectsDC and not on Page(), which itself calls this method. The point brush is not
  // covered: it is handed to FillRect without being selected, so callers delete it separately.
  ReleaseOwn(objectsDC, SelectionSlot{&savedPen, &ownPen});
  ReleaseOwn(objectsDC, SelectionSlot{&savedBrush, &ownBrush});
  ReleaseOwn(objectsDC, SelectionSlot{&savedFont, &ownFont});
}

POINT zimShowPrintRender::PrintOffset() {
  const CRect& area = Settings().printArea[0];
  // With an area whose left is 100 and bottom 50, Shifted turns (130, 80) into (30, 30).
  return POINT{area.left, area.bottom};
}

POINT zimShowPrintRender::Shifted(const POINT& p) {
  POINT o = PrintOffset();
  return POINT{AddPixels(p.x, -static_cast<long long>(o.x)),
               AddPixels(p.y, -static_cast<long long>(o.y))};
}

POINT* zimShowPrintRender::ProjectShifted(const zimShowVertex3d* vertices, int count) {
  POINT* p = ScratchPoints(screenPoints, count);
  if (p == nullptr) return nullptr;
  WorldToScreen(p, reinterpret_cast<const float*>(vertices), count);
  for (int i = 0; i < count; ++i) p[i] = Shifted(p[i]);
  return p;
}

COLORREF zimShowPrintRender::Ink(const zimShowColor& color) const {
  const COLORREF c = ToColorRef(color);
  // Pick colours are entity ids and must pass unchanged: id 0xFFFFFE is drawn white, and turned to
  // black it would read as empty background. Outside a pick pass white becomes black, so that it
  // shows on white paper.
  if (pass == kPassPick) return c;
  if (Settings().colorModel != 0 || c == RGB(255, 255, 255)) return RGB(0, 0, 0);
  return c;
}

// ---- Passes and draw kinds ----------------------------------------------------------------

int zimShowPrintRender::BeginPass(short newPass) {
  pass = newPass;
  if (device == nullptr) return E_FAIL;
  if (pass == kPassPick) {
    // In a pick pass a black pixel means no entity, so the background is black for its span and
    // EndPass unpacks the saved colour again. Packing keeps the low byte of each component.
    pickBackground =
        RGB(printBackground[0] & 0xFF, printBackground[1] & 0xFF, printBackground[2] & 0xFF);
    printBackground[0] = printBackground[1] = printBackground[2] = 0;
    ClearBackground();
  }
  return 1;
}

void zimShowPrintRender::EndPass(int /*frameIndex*/) {
  if (pass != kPassPick) return;
  printBackground[0] = GetRValue(pickBackground);
  printBackground[1] = GetGValue(pickBackground);
  printBackground[2] = GetBValue(pickBackground);
}

int zimShowPrintRender::BeginDraw(short kind) {
  drawKind = kind;
  // Objects of a kind that was never ended are released, not forgotten, and
  // its queued texts dropped: their strings may be gone.
  ReleaseDrawObjects();
  DeleteHandle(pointBrush);
  textQueueCount = 0;
  HDC dc = Page();
  if (!ScreenDrawsKind(kind)) return E_FAIL;
  if (kind == kDrawScreenTexts) {
    // Read from the current page's DC, so that EndDraw can undo what SetTextColor and SetTextAlign
    // change.
    savedTextColor = GetTextColor(dc);
    savedTextAlign = textAlign = GetTextAlign(dc);
  }
  return 1;
}

void zimShowPrintRender::EndDraw() {
  HDC dc = Page();
  if (drawKind == kDrawScreenTexts) {
    // The queue goes out first, while the font, colour and alignment it needs are still set.
    FlushTexts();
    // Values that could not be read from the DC are not written back.
    if (savedTextColor != CLR_INVALID) ::SetTextColor(dc, savedTextColor);
    if (savedTextAlign != GDI_ERROR) ::SetTextAlign(dc, savedTextAlign);
  }
  ReleaseDrawObjects();
  DeleteHandle(pointBrush);
}

// ---- Pens and colours ---------------------------------------------------------------------

void zimShowPrintRender::ReplacePointBrush(COLORREF color) {
  DeleteHandle(pointBrush);
  pointBrush = CreateSolidBrush(color);
}

void zimShowPrintRender::SetColor(const zimShowColor* color) {
  // The switch is tested before the colour, so a null colour still yields a black brush; the pen
  // then stays as it is.
  if (ColorSwitchOn()) {
    ReplacePointBrush(0);
    return;
  }
  if (color == nullptr) return;
  COLORREF c = Ink(*color);
  ReplacePointBrush(c);
  SelectPen(CreatePen(PS_SOLID, 1, c));
}

int zimShowPrintRender::SetPointSize(float size) {
  int s = PointSquareSize(size, viewScale);
  if (s == 0) s = 1;
  pointSquare = RECT{0, 0, s, s};
  pointHalfX = pointHalfY = s - s / 2;
  return 1;
}

void zimShowPrintRender::SetScreenPen(const unsigned* dashes, int dashCount, int width,
                                      const zimShowColor* color, int /*patterned*/) {
  if (color == nullptr && !ColorSwitchOn()) return;
  // The width is kept because the polyline and circle figures choose their method by it. The brush
  // in the same colour serves their filled forms.
  penWidth = width;
  COLORREF c = ColorSwitchOn() ? 0 : Ink(*color);
  SelectBrush(CreateSolidBrush(c));
  SelectPen(CreateScreenPen(width, LOGBRUSH{BS_SOLID, c, 0}, dashes, dashCount));
}

void zimShowPrintRender::SetPen(unsigned /*pattern*/, float /*patternScale*/, const float* dashes,
                                int dashCount, float dashScale, float width,
                                const zimShowColor* color) {
  if (ColorSwitchOn() || color == nullptr) return;
  LONG w;
  // A negative width is in world units: -2 at view scale 3 gives 6 pixels. From 100 up it counts
  // hundredths of a pixel, so 250 gives 2. Widths between depend on the line-width display.
  if (width < 0) {
    w = CutToLong(-width * viewScale);
  } else if (width >= 100) {
    w = CutToLong(width / 100);
  } else {
    w = Settings().showLineWidth != 0 ? DisplayLineWidth(width) : 1;
  }
  if (w < 0) w = 0;
  penWidth = w;
  bool solidBreak = false;
  int n = dashCount >= 1 ? ScaleDashes(dashes, dashCount, viewScale, dashScale, &solidBreak) : 0;
  COLORREF c = Ink(*color);
  HPEN pen;
  // One negative dash longer than a pixel makes the whole pen solid: at scales of 1, the lengths
  // 5, -3 do so and 5, -0.2 do not.
  if (n > 0 && !solidBreak) {
    LOGBRUSH lb{BS_SOLID, c, 0};
    pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                       static_cast<DWORD>(w), &lb, static_cast<DWORD>(n), ScaledDashes());
  } else {
    pen = CreatePen(PS_SOLID, w, c);
  }
  SelectPen(pen);
}

void zimShowPrintRender::SetBackgroundColor(int /*ignored*/, USHORT r, USHORT g, USHORT b) {
  printBackground[0] = r;
  printBackground[1] = g;
  printBackground[2] = b;
}

void zimShowPrintRender::PlaceCoordAxis(float scale, float /*x*/, float /*y*/, float /*z*/) {
  viewScale = scale;
  if (device == nullptr) return;
  viewScale = static_cast<float>(device->camera.scale);
  width = device->camera.width;
  height = device->camera.height;
}

// ---- Texts --------------------------------------------------------------------------------

void zimShowPrintRender::SetFont(const zimShowFont* font, float height, float width,
                                 float escapement) {
  if (font == nullptr) return;
  std::memcpy(&fontRecord, font, sizeof fontRecord);  // the font block leads the record
  const float scale = Settings().textScale;
  // A negative height stays negative: a character height to GDI.
  fontRecord.lfHeight = CutToLong(viewScale * height * scale);
  fontRecord.lfWidth = CutToLong(viewScale * width * scale);
  fontRecord.lfEscapement = CutToLong(escapement);
  // The previous font stays selected, but the record already holds height 0, which is what
  // DrawText compares with minHeight.
  if (fontRecord.lfHeight == 0) return;
  SelectOwn(Page(), CreateRecordFont(fontRecord), SelectionSlot{&savedFont, &ownFont});
}

void zimShowPrintRender::SetTextColor(const zimShowColor* color) {
  if (ColorSwitchOn() || color == nullptr) return;
  COLORREF c = Ink(*color);
  ::SetTextColor(Page(), c);
  // The pen is for the box outlines DrawText puts in place of small texts.
  SelectPen(CreatePen(PS_SOLID, 1, c));
}

void zimShowPrintRender::SetTextAlign(unsigned align) {
  align = ScreenTextAlign(align);
  ::SetTextAlign(Page(), align);
  textAlign = align;
}

void zimShowPrintRender::DrawText(const char* text, int length, const POINT* position,
                                  int /*ignored*/, int minHeight, const POINT* box,
                                  const void* /*highlight*/) {
  int n = TextLength(text, length);
  if (n < 0) return;
  HDC dc = Page();
  if (fontRecord.lfHeight < minHeight) {
    if (box == nullptr) return;
    const POINT shifted[4] = {Shifted(box[0]), Shifted(box[1]), Shifted(box[2]), Shifted(box[3])};
    OutlineBox(dc, shifted);
    return;
  }
  if (position == nullptr) return;
  POINT at = Shifted(*position);
  POLYTEXTA t{};
  t.x = at.x;
  t.y = at.y;
  t.n = static_cast<UINT>(n);
  t.lpstr = text;
  t.uiFlags = 0;  // a page is not clipped to the view
  t.pdx = nullptr;
  // Only the string's pointer is queued, so the text must stay valid until FlushTexts or EndDraw.
  // Font, colour and alignment are those the DC has at the flush; a caller that changes them must
  // flush the earlier texts first.
  QueueText(textQueue, textQueueCount, t);
}

void zimShowPrintRender::FlushTexts() { FlushTextQueue(Page(), textQueue, textQueueCount); }

// ---- Points, lines, polylines -------------------------------------------------------------

void zimShowPrintRender::FillSquares(const POINT* points, int count, int half, int size) {
  HDC dc = Page();
  // BeginDraw deletes the brush, so no points appear until SetColor has made a new one.
  if (pointBrush == nullptr) return;
  for (int i = 0; i < count; ++i) {
    RECT r = GuardRect(PointSquareAt(Shifted(points[i]), half, half, size));
    FillRect(dc, &r, pointBrush);
  }
}

void zimShowPrintRender::DrawPointList(int start, int count, int /*screenCoords*/) {
  zimShowCustomVertex3dBuffer& v = buffers.PointsFor(drawKind);
  if (!ClipRange(v.count, start, count)) return;
  POINT* p = ScratchPoints(screenPoints, count);
  if (p == nullptr) return;
  // Projected without the shift, because FillSquares applies it; ProjectShifted would take the
  // offset off twice.
  WorldToScreen(p, reinterpret_cast<const float*>(v.data + start), count);
  FillSquares(p, count, 2, 4);
}

void zimShowPrintRender::DrawScreenPoints(const POINT* points, const zimShowVertex3d* /*vertices*/,
                                          int count) {
  if (points == nullptr || count <= 0) return;
  FillSquares(points, count, 4, 8);
}

void zimShowPrintRender::DrawSegments(const zimShowCustomVertex3dBuffer& vertices, int start,
                                      int count) {
  if (!ClipRange(vertices.count, start, count)) return;
  POINT* p = ProjectShifted(vertices.data + start, count);
  if (p == nullptr) return;
  // Pairs are counted from start, so an odd start would join the ends of neighbouring segments.
  DrawSegmentPairs(Page(), p, count);
}

void zimShowPrintRender::DrawWires(int start, int count, int /*screenCoords*/) {
  DrawSegments(buffers.wireVertices, start, count);
}

void zimShowPrintRender::DrawLineList(int startVertex, int vertexCount) {
  DrawSegments(buffers.LinesFor(drawKind), startVertex, vertexCount);
}

void zimShowPrintRender::DrawScreenPolyline(const POINT* points, const void* source, int count,
                                            int flags, int offset) {
  if (points == nullptr || source == nullptr || count <= 0) return;
  const auto* vertices = static_cast<const zimShowVertex3d*>(source);
  // The filled flag wins: a figure with both flags is drawn as a filled polyline through its
  // vertices.
  const bool circle = (flags & kPolylineFilled) == 0 && (flags & kPolylineCircle) != 0;
  if (circle && count < 2) return;
  if (!circle && (!std::isfinite(vertices[0].x) || !std::isfinite(vertices[0].y))) return;
  // The page has its own projection, shifted by the print offset; the
  // caller's screen points give directions and the thin circle's radius.
  POINT* s = ProjectShifted(vertices, circle ? 2 : count);
  if (s == nullptr) return;
  if (!circle) {
    DrawPolylineFigure(Page(), points, s, count, flags, offset, penWidth);
    return;
  }
  double radius = std::hypot(static_cast<double>(points[1].x) - points[0].x,
                             static_cast<double>(points[1].y) - points[0].y);
  // The world radius is measured in x and z and cut to whole units before scaling: 2.7 at view
  // scale 10 gives 20 pixels.
  double world = std::hypot(static_cast<double>(vertices[1].x) - vertices[0].x,
                            static_cast<double>(vertices[1].z) - vertices[0].z);
  DrawCircleFigure(Page(), s[0], radius, static_cast<double>(CutToLong(world)) * viewScale,
                   penWidth, offset);
}

// ---- Buffers ------------------------------------------------------------------------------

int zimShowPrintRender::LockPoints(void** out, int count) { return buffers.LockPoints(out, count); }

void zimShowPrintRender::CopyPoints(void* /*dst*/, const zimShowVertex3d* src, int count) {
  // The projection is made through this renderer; dst is ignored because the buffer appends at its
  // own count.
  buffers.CopyPoints(*this, src, count);
}

int zimShowPrintRender::LockWires(void** /*indexOut*/, void** vertexOut, int count) {
  return buffers.LockWires(vertexOut, count);
}

int zimShowPrintRender::LockTempPoints(void** out, int count) {
  return buffers.LockTempPoints(out, count);
}

void zimShowPrintRender::CopyTempPoints(void* /*dst*/, const zimShowVertex3d* src, int count) {
  buffers.CopyTempPoints(*this, src, count);
}

void zimShowPrintRender::EmptyBuffers() { buffers.Clear(); }

void zimShowPrintRender::ClearBufOfRender(int /*ignored*/) {
  EmptyBuffers();
  // Points need a new SetColor after this.
  DeleteHandle(pointBrush);
}

void zimShowPrintRender::ClearTempBuffers() { buffers.ClearTemp(); }

}  // namespace vorerar
