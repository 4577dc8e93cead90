// zimShowPrintRender: draws a controller's display data straight onto the
// printer device context the host handed over, at the camera's view. It
// follows the GDI renderer's screen path, with three differences: no
// off-screen pictures (no background, frame, pick image, indicators or
// grips), every position shifted by the print offset (the left and bottom
// edges of the first print-area rectangle), colours that contrast with
// white paper, and a print colour switch that makes its screen pens and
// point brushes black and leaves its line pens and text colour alone.
#pragma once

#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/win/windef.h"
#include "render/gdishared.h"
#include "render/render.h"
#include "store/buffer.h"

namespace vorerar {

class zimShowPrintRender : public zimShowRender {
 public:
  explicit zimShowPrintRender(zimShowDeviceRecord* record);

  // Takes the process-wide printer device context for the following
  // drawing and makes its text background transparent. Called when the
  // controller switches to printing and before each print.
  void AttachPrinter();

  int IsDirect3D() override { return 0; }
  int ClearBackground() override { return 1; }
  int BeginPass(short newPass) override;
  void EndPass(int frameIndex) override;
  int RestoreFrame() override { return 1; }
  int RenderFrameSurface(int /*index*/) override { return 0; }
  int DrawCoordAxis() override { return 1; }
  int Present() override { return 1; }
  int BeginDraw(short kind) override;
  void EndDraw() override;
  void SetMaterial(const D3DMATERIAL9* /*material*/) override {}
  void SetColor(const zimShowColor* color) override;
  void SetFont(const zimShowFont* font, float height, float width, float escapement) override;
  int SetPointSize(float size) override;
  void SetScreenPen(const unsigned* dashes, int dashCount, int width, const zimShowColor* color,
                    int patterned) override;
  void SetPen(unsigned pattern, float patternScale, const float* dashes, int dashCount,
              float dashScale, float width, const zimShowColor* color) override;
  void DrawWires(int start, int count, int screenCoords) override;
  void DrawTriangles(int /*startIndex*/, int /*indexCount*/) override {}
  void DrawMeshPoints(int /*count*/) override {}
  void DrawLineList(int startVertex, int vertexCount) override;
  void DrawScreenPolyline(const POINT* points, const void* source, int count, int flags,
                          int offset) override;
  void DrawScreenPoints(const POINT* points, const zimShowVertex3d* vertices, int count) override;
  void DrawPointList(int start, int count, int screenCoords) override;
  void DrawText(const char* text, int length, const POINT* position, int ignored, int minHeight,
                const POINT* box, const void* highlight) override;
  void FlushTexts() override;
  void SetTextColor(const zimShowColor* color) override;
  void SetTextAlign(unsigned align) override;
  int UpdateTextScale() override { return E_FAIL; }
  LONG Picks(LONG*& /*ids*/, int /*x*/, int /*y*/) override { return 0; }
  // Nothing can be picked on paper: no id, not even id 0.
  LONG Pick(int /*x*/, int /*y*/) override { return -1; }
  LONG RectPick(LONG*& /*ids*/, int, int, int, int) override { return 0; }
  void SetFrameCache(int /*on*/) override {}
  int SetState(short /*state*/) override { return 0; }
  void SetBackgroundColor(int ignored, USHORT r, USHORT g, USHORT b) override;
  void PlaceCoordAxis(float scale, float x, float y, float z) override;
  void OnLostDevice() override {}
  int OnResetDevice() override { return E_FAIL; }
  void SetRenderStates() override {}
  int RestoreObjects() override { return 1; }
  int LockPoints(void** out, int count) override;
  void CopyPoints(void* dst, const zimShowVertex3d* src, int count) override;
  int LockWires(void** indexOut, void** vertexOut, int count) override;
  void UnlockWires() override {}
  int LockLineVertices(void** out, int /*pointCount*/) override {
    if (out != nullptr) *out = nullptr;
    return E_FAIL;
  }
  int CopyPolylineAsLines(zimShowVertex3d*, const zimShowVertex3d*, int) override { return 0; }
  int LockTempPoints(void** out, int count) override;
  void CopyTempPoints(void* dst, const zimShowVertex3d* src, int count) override;
  int CopyTempPolylineAsLines(zimShowVertex3d*, const zimShowVertex3d*, int) override { return 0; }
  int UpdateMeshScreenCoord() override { return 1; }
  int UpdatePointScreenCoord() override { return 1; }
  int ReservedG() override { return E_FAIL; }
  int ReservedH() override { return 1; }
  void ClearBufOfRender(int ignored) override;
  void ClearTempBuffers() override;
  RECT* GetAxisLabelRects() override { return labelRects; }
  int DrawGrips(const float* /*points*/, int /*count*/) override { return 1; }
  int DrawSelectGrip(float /*x*/, float /*y*/) override { return 1; }
  int DrawOverGrip(float /*x*/, float /*y*/) override { return 1; }
  int CullsTextsByView() override { return 0; }
  void DrawUCSAxis() override {}
  ~zimShowPrintRender() override;
  // Empties every point and vertex buffer.
  virtual void EmptyBuffers();

  zimShowScreenBuffers buffers;
  HGDIOBJ savedPen = nullptr;
  HGDIOBJ savedFont = nullptr;
  HGDIOBJ savedBrush = nullptr;
  int penWidth = 1;
  USHORT printBackground[3] = {0, 0, 0};
  LOGFONTA fontRecord = {};
  HBRUSH pointBrush = nullptr;
  RECT pointSquare = {};
  int pointHalfX = 0;
  int pointHalfY = 0;
  COLORREF savedTextColor = 0xFFFFFF;
  UINT savedTextAlign = 0;
  UINT textAlign = 0;
  HDC printerDC = nullptr;
  std::vector<POLYTEXTA> textQueue;
  int textQueueCount = 0;
  std::vector<POINT> screenPoints;

 private:
  RECT labelRects[3] = {};
  // The renderer's own objects selected during a draw kind, and the DC
  // they are selected into.
  HGDIOBJ ownPen = nullptr;
  HGDIOBJ ownBrush = nullptr;
  HGDIOBJ ownFont = nullptr;
  HDC objectsDC = nullptr;

  // The printer DC for this call, taken anew from the process-wide one; the
  // objects selected into a previous one are released from it first, and a
  // new one is attached.
  HDC Page();
  void ReleaseDrawObjects();
  void SelectPen(HPEN pen) { SelectOwn(Page(), pen, SelectionSlot{&savedPen, &ownPen}); }
  void SelectBrush(HBRUSH brush) {
    SelectOwn(Page(), brush, SelectionSlot{&savedBrush, &ownBrush});
  }
  void ReplacePointBrush(COLORREF color);
  // The contrast rule on paper: white, the usual colour on a dark screen,
  // prints as ink like black; other colours print as they are, and with the
  // colour model switch on every colour prints black.
  COLORREF Ink(const zimShowColor& color) const;
  // The print offset: (left, bottom) of the first print-area rectangle.
  static POINT PrintOffset();
  static POINT Shifted(const POINT& p);
  // Projects `count` vertices into screenPoints, shifted by the print offset.
  POINT* ProjectShifted(const zimShowVertex3d* vertices, int count);
  void DrawSegments(const zimShowCustomVertex3dBuffer& vertices, int start, int count);
  void FillSquares(const POINT* points, int count, int half, int size);
};

}  // namespace vorerar
