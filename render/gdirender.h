// zimShowGDIRender: draws a controller's display data into its window with
// GDI. Containers project their vertices to screen points and hand them over;
// everything is drawn into a client-sized off-screen bitmap, which the end of
// a pass copies to the window, into the saved frame, or reads back as the
// pick buffer of entity ids. Meshes are not drawn by this renderer.
#pragma once

#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/win/windef.h"
#include "render/gdishared.h"
#include "render/render.h"
#include "store/buffer.h"

namespace vorerar {

class zimShowGDIRender : public zimShowRender {
 public:
  explicit zimShowGDIRender(zimShowDeviceRecord* record);

  int IsDirect3D() override { return 0; }
  int ClearBackground() override;
  int BeginPass(short newPass) override;
  void EndPass(int frameIndex) override;
  int RestoreFrame() override;
  int RenderFrameSurface(int /*index*/) override { return 0; }
  int DrawCoordAxis() override;
  int Present() override;
  int BeginDraw(short kind) override;
  void EndDraw() override;
  void SetColor(const zimShowColor* color) override;
  void SetFont(const zimShowFont* font, float height, float width, float escapement) override;
  int SetPointSize(float size) override;
  void SetScreenPen(const unsigned* dashes, int dashCount, int width, const zimShowColor* color,
                    int patterned) override;
  void SetPen(unsigned pattern, float patternScale, const float* dashes, int dashCount,
              float dashScale, float width, const zimShowColor* color) override;
  void DrawWires(int start, int count, int screenCoords) override;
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
  LONG Picks(LONG*& ids, int x, int y) override;
  LONG Pick(int x, int y) override;
  LONG RectPick(LONG*& ids, int x, int y, int width, int height) override;
  void SetFrameCache(int on) override;
  void PlaceCoordAxis(float scale, float x, float y, float z) override;
  int RestoreObjects() override;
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
  int ReservedG() override { return 1; }
  int ReservedH() override { return 1; }
  void ClearBufOfRender(int ignored) override;
  void ClearTempBuffers() override;
  RECT* GetAxisLabelRects() override { return labelRects; }
  int DrawGrips(const float* points, int count) override;
  int DrawSelectGrip(float x, float y) override;
  int DrawOverGrip(float x, float y) override;
  int GetDrawSurfaceData(unsigned char** buffer, int* pitch) override;
  int CullsTextsByView() override { return 1; }
  void DrawUCSAxis() override;
  void SetUCSAxis(const double* m) override;
  ~zimShowGDIRender() override;

  zimShowScreenBuffers buffers;
  HWND window = nullptr;
  HDC windowDC = nullptr;
  HGDIOBJ savedPen = nullptr;
  HGDIOBJ savedFont = nullptr;
  HGDIOBJ savedBrush = nullptr;
  int penWidth = 1;
  HDC backDC = nullptr;
  HBITMAP backBitmap = nullptr;
  HDC textDC = nullptr;
  HBITMAP textBitmap = nullptr;
  HBITMAP savedFrameBitmap = nullptr;
  // The back and text bitmaps hold nothing the next pass may show: it
  // clears or remakes them first.
  bool drawingBitmapsDropped = false;
  // All three bitmaps are black and nothing has drawn into them since.
  bool bitmapsBlank = false;
  std::vector<DWORD> pickBuffer;
  int pickBufferSize = 0;
  int pickBase = 0;
  RECT labelRects[3] = {};
  USHORT axisColor1[3] = {204, 204, 204};
  USHORT axisColor2[3] = {255, 255, 255};
  POINT axisScreen[25] = {};
  POINT ucsScreen[25] = {};
  zimShowVertex3d axisPoints[25];
  zimShowVertex3d ucsPoints[25];
  zimShowVertex3d axisTemplate[25];
  zimShowVertex3d ucsTemplate[25];
  int axisCounts[14] = {3, 3, 4, 2, 4, 2, 2, 5, 8, 2, 2, 8, 2, 3};
  LOGFONTA fontRecord = {};
  HBRUSH pointBrush = nullptr;
  RECT pointSquare = {};
  int pointHalfX = 0;
  int pointHalfY = 0;
  COLORREF savedTextColor = 0;
  UINT savedTextAlign = 0;
  UINT textAlign = 0;
  HBRUSH patternBrush = nullptr;
  std::vector<POLYTEXTA> textQueue;
  int textQueueCount = 0;
  HBITMAP patternBitmap = nullptr;
  std::vector<POINT> screenPoints;

 private:
  // The image in pickBuffer: its size in pixels (0 when none was read).
  int pickWidth = 0;
  int pickHeight = 0;
  // The renderer's own objects selected during a draw kind, and the text
  // DC's own font.
  HGDIOBJ ownPen = nullptr;
  HGDIOBJ ownBrush = nullptr;
  HGDIOBJ ownFont = nullptr;
  HGDIOBJ savedTextFont = nullptr;
  // The bitmaps the two memory DCs held before the pass selected ours.
  HGDIOBJ backDCBitmap = nullptr;
  HGDIOBJ textDCBitmap = nullptr;

  SelectionSlot PenSlot() { return SelectionSlot{&savedPen, &ownPen}; }
  SelectionSlot BrushSlot() { return SelectionSlot{&savedBrush, &ownBrush}; }
  // Gives the memory DCs their own pen, brush and font back and deletes the
  // renderer's, the point brush included.
  void ReleaseDrawObjects();
  // Ends the pass's DCs: own objects released, bitmaps deselected, DCs deleted.
  void ClosePassDCs();
  void SelectPen(HPEN pen) { SelectOwn(backDC, pen, PenSlot()); }
  void SelectBrush(HBRUSH brush) { SelectOwn(backDC, brush, BrushSlot()); }
  // Selects a solid 1-pixel pen of `color`.
  void SelectSolidPen(COLORREF color);
  // Rebuilds patternBitmap in the colour (the contrast rule applies).
  void RebuildPatternBitmap(const zimShowColor& color);
  bool ClientRect(RECT* rect) const;
  // The client-sized bitmaps: all of them new, or (replace false) only those
  // that are missing; and a pick buffer that holds the client area.
  void MakeBitmaps(bool replace);
  // Makes the bitmaps that are missing (after ClearBufOfRender).
  void EnsureBitmaps();
  // Copies between the client-sized bitmaps, each through the pass's DC
  // when it is selected there, else through a temporary memory DC.
  bool CopyBitmap(HBITMAP from, HBITMAP to);
  // The window DC for the span of one copy; false when the window is gone.
  bool CopyToWindow();
  // An overlay pass ended without its picture on the window yet.
  bool windowPending = false;
  void ReadPickBuffer();
  // Screen positions of `count` stored vertices into screenPoints: projected,
  // or taken as screen coordinates (x, height - third coordinate).
  POINT* Positions(const zimShowVertex3d* vertices, int count, int screenCoords);
  void FillSquare(int x, int y, COLORREF color, int size);
  // The colour an indicator is drawn in: inverted grey on a light background.
  COLORREF IndicatorColor(const USHORT* color) const;
  void BuildIndicatorTemplates();
  // Id value of a pick-buffer pixel in screen coordinates (inside).
  DWORD PickValue(int x, int y) const;
  // The part of the surface that the pick image covers.
  int PickWidth() const;
  int PickHeight() const;
  LONG StorePickResults(const std::vector<LONG>& found, LONG*& ids);
};

}  // namespace vorerar
