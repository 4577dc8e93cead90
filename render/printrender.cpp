#include "render/printrender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "controller/devicerecord.h"
#include "controller/settings.h"

namespace vorerar {

namespace {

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
  SetBkMode(printerDC, TRANSPARENT);
}

HDC zimShowPrintRender::Page() {
  printerDC = Settings().printerDC;
  if (printerDC != objectsDC) {
    ReleaseDrawObjects();
    objectsDC = printerDC;
    // A page the host handed over since the last call is attached here too.
    SetBkMode(printerDC, TRANSPARENT);
  }
  return printerDC;
}

void zimShowPrintRender::ReleaseDrawObjects() {
  ReleaseOwn(objectsDC, SelectionSlot{&savedPen, &ownPen});
  ReleaseOwn(objectsDC, SelectionSlot{&savedBrush, &ownBrush});
  ReleaseOwn(objectsDC, SelectionSlot{&savedFont, &ownFont});
}

POINT zimShowPrintRender::PrintOffset() {
  const CRect& area = Settings().printArea[0];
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

// ---- Passes and draw kinds ----------------------------------------------------------------

int zimShowPrintRender::BeginPass(short newPass) {
  pass = newPass;
  if (device == nullptr) return E_FAIL;
  if (pass == kPassPick) {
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
  switch (kind) {
    case kDrawTriangles:
    case kDrawTransparentTriangles:
    case kDrawTextMeshes:
    case kDrawNothing:
      return E_FAIL;
    case kDrawScreenTexts:
      savedTextColor = GetTextColor(dc);
      savedTextAlign = textAlign = GetTextAlign(dc);
      return 1;
    default:
      return 1;
  }
}

void zimShowPrintRender::EndDraw() {
  HDC dc = Page();
  if (drawKind == kDrawScreenTexts) {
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
  if (ColorSwitchOn()) {
    ReplacePointBrush(0);
    return;
  }
  if (color == nullptr) return;
  COLORREF c = ToColorRef(Contrast(*color));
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
  penWidth = width;
  COLORREF c = ColorSwitchOn() ? 0 : ToColorRef(Contrast(*color));
  SelectBrush(CreateSolidBrush(c));
  bool dashed = dashes != nullptr && dashCount > 0;
  HPEN pen;
  if (width <= 1 && !dashed) {
    pen = CreatePen(PS_SOLID, width, c);
  } else {
    LOGBRUSH lb{BS_SOLID, c, 0};
    DWORD size = width > 0 ? static_cast<DWORD>(width) : 0;
    pen = dashed ? ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER, size,
                                &lb, static_cast<DWORD>(std::min(dashCount, kMaxPenDashes)), dashes)
                 : ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, size, &lb,
                                0, nullptr);
  }
  SelectPen(pen);
}

void zimShowPrintRender::SetPen(unsigned /*pattern*/, float /*patternScale*/, const float* dashes,
                                int dashCount, float dashScale, float width,
                                const zimShowColor* color) {
  if (ColorSwitchOn() || color == nullptr) return;
  LONG w;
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
  COLORREF c = ToColorRef(Contrast(*color));
  HPEN pen;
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
  if (fontRecord.lfHeight == 0) return;
  char face[LF_FACESIZE];
  std::memcpy(face, fontRecord.lfFaceName, sizeof face);
  face[LF_FACESIZE - 1] = '\0';
  const LOGFONTA& f = fontRecord;
  HFONT hf = CreateFontA(f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight,
                         f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                         f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily, face);
  SelectOwn(Page(), hf, SelectionSlot{&savedFont, &ownFont});
}

void zimShowPrintRender::SetTextColor(const zimShowColor* color) {
  if (ColorSwitchOn() || color == nullptr) return;
  COLORREF c = ToColorRef(Contrast(*color));
  ::SetTextColor(Page(), c);
  SelectPen(CreatePen(PS_SOLID, 1, c));
}

void zimShowPrintRender::SetTextAlign(unsigned align) {
  if ((align & 0x38u) == 0x38u) align &= 0xFu;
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
    POINT p = Shifted(box[0]);
    MoveToEx(dc, p.x, p.y, nullptr);
    for (int i : {1, 2, 3, 0}) {
      p = Shifted(box[i]);
      LineTo(dc, p.x, p.y);
    }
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
  QueueText(textQueue, textQueueCount, t);
}

void zimShowPrintRender::FlushTexts() { FlushTextQueue(Page(), textQueue, textQueueCount); }

// ---- Points, lines, polylines -------------------------------------------------------------

void zimShowPrintRender::FillSquares(const POINT* points, int count, int half, int size) {
  HDC dc = Page();
  if (pointBrush == nullptr) return;
  for (int i = 0; i < count; ++i) {
    POINT p = Shifted(points[i]);
    LONG x = AddPixels(p.x, -half), y = AddPixels(p.y, -half);
    RECT r{x, y, AddPixels(x, size), AddPixels(y, size)};
    FillRect(dc, &r, pointBrush);
  }
}

void zimShowPrintRender::DrawPointList(int start, int count, int /*screenCoords*/) {
  zimShowCustomVertex3dBuffer& v = drawKind == kDrawTempPoints ? tempPointVertices : pointVertices;
  if (!ClipRange(v.count, start, count)) return;
  POINT* p = ScratchPoints(screenPoints, count);
  if (p == nullptr) return;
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
  HDC dc = Page();
  for (int i = 0; i + 1 < count; i += 2) {
    MoveToEx(dc, p[i].x, p[i].y, nullptr);
    LineTo(dc, p[i + 1].x, p[i + 1].y);
  }
}

void zimShowPrintRender::DrawWires(int start, int count, int /*screenCoords*/) {
  DrawSegments(wireVertices, start, count);
}

void zimShowPrintRender::DrawLineList(int startVertex, int vertexCount) {
  DrawSegments(drawKind == kDrawTempPolylines ? tempLineVertices : lineVertices, startVertex,
               vertexCount);
}

void zimShowPrintRender::DrawScreenPolyline(const POINT* points, const void* source, int count,
                                            int flags, int offset) {
  if (points == nullptr || source == nullptr || count <= 0) return;
  const auto* vertices = static_cast<const zimShowVertex3d*>(source);
  const bool filled = (flags & kPolylineFilled) != 0;
  const bool circle = !filled && (flags & kPolylineCircle) != 0;
  if (circle && count < 2) return;
  if (!circle && (!std::isfinite(vertices[0].x) || !std::isfinite(vertices[0].y))) return;
  POINT* s = ProjectShifted(vertices, circle ? 2 : count);
  if (s == nullptr) return;
  HDC dc = Page();
  // An offset segment takes its direction from the caller's screen points.
  auto segment = [&](int i, int j) {
    POINT a = s[i], b = s[j];
    OffsetSegment(points[i], points[j], a, b, offset);
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
  };
  if (filled) BeginPath(dc);
  if (circle) {
    const POINT c0 = s[0], c1 = s[1];
    if (penWidth <= 2) {
      double d = std::hypot(static_cast<double>(points[1].x) - points[0].x,
                            static_cast<double>(points[1].y) - points[0].y);
      LONG r = CutToLong(offset + d);
      // A negative radius is no circle.
      if (r > 0) {
        MoveToEx(dc, c1.x, c1.y, nullptr);
        AngleArc(dc, c0.x, c0.y, static_cast<DWORD>(r), 0.0f, 360.0f);
      }
    } else {
      double world = std::hypot(static_cast<double>(vertices[1].x) - vertices[0].x,
                                static_cast<double>(vertices[1].z) - vertices[0].z);
      double a = static_cast<double>(CutToLong(world)) * viewScale;
      if (!(a >= 0.3)) return;
      long long b = CutToLong(std::max(a, 1.0));
      if (penWidth + 2LL < 2 * b) {
        BeginPath(dc);
        MoveToEx(dc, c1.x, c1.y, nullptr);
        AngleArc(dc, c0.x, c0.y, static_cast<DWORD>(b + 1), 0.0f, 360.0f);
        CloseFigure(dc);
        EndPath(dc);
        StrokePath(dc);
      } else {
        long long R = b + 1 + offset;
        Ellipse(dc, AddPixels(c0.x, -R), AddPixels(c0.y, -R), AddPixels(c0.x, R),
                AddPixels(c0.y, R));
      }
    }
    return;
  }
  if ((flags & kPolylineClosed) != 0 && offset == 0) {
    // Inside a filled figure the outline goes into the fill's own path.
    if (!filled) BeginPath(dc);
    if (count > 2) Polygon(dc, s, count - 1);
    if (!filled) {
      CloseFigure(dc);
      EndPath(dc);
      StrokePath(dc);
    }
  } else if ((flags & kPolylineClosed) != 0) {
    for (int i = 0; i + 1 < count; ++i) segment(i, i + 1);
    segment(count - 1, 0);
  } else if (offset == 0) {
    if (count < 10 && penWidth == 1) {
      MoveToEx(dc, s[0].x, s[0].y, nullptr);
      for (int i = 1; i < count; ++i) LineTo(dc, s[i].x, s[i].y);
    } else {
      Polyline(dc, s, count);
    }
  } else {
    for (int i = 0; i + 1 < count; ++i) segment(i, i + 1);
  }
  if (filled) {
    CloseFigure(dc);
    EndPath(dc);
    FillPath(dc);
  }
}

// ---- Buffers ------------------------------------------------------------------------------

int zimShowPrintRender::LockPoints(void** out, int count) {
  return LockPointBuffers(pointScreen, pointVertices, out, count);
}

void zimShowPrintRender::CopyPoints(void* /*dst*/, const zimShowVertex3d* src, int count) {
  CopyPointBuffers(*this, pointScreen, pointVertices, src, count);
}

int zimShowPrintRender::LockWires(void** /*indexOut*/, void** vertexOut, int count) {
  return LockWireBuffers(wireScreen, wireVertices, vertexOut, count);
}

int zimShowPrintRender::LockTempPoints(void** out, int count) {
  return LockPointBuffers(tempPointScreen, tempPointVertices, out, count);
}

void zimShowPrintRender::CopyTempPoints(void* /*dst*/, const zimShowVertex3d* src, int count) {
  CopyPointBuffers(*this, tempPointScreen, tempPointVertices, src, count);
}

void zimShowPrintRender::EmptyBuffers() {
  pointScreen.Reset();
  wireScreen.Reset();
  lineVertices.Reset();
  pointVertices.Reset();
  wireVertices.Reset();
  ClearTempBuffers();
}

void zimShowPrintRender::ClearBufOfRender(int /*ignored*/) {
  EmptyBuffers();
  DeleteHandle(pointBrush);
}

void zimShowPrintRender::ClearTempBuffers() {
  tempPointScreen.Reset();
  tempLineVertices.Reset();
  tempPointVertices.Reset();
}

}  // namespace vorerar
