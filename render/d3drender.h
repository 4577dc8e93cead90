// zimShowD3DRender: draws a controller's display data with Direct3D 9 into
// the device of the controller's device record. Containers upload vertex and
// index data once into the renderer's device buffers and draw ranges of
// them; polylines with a pen go through one ID3DXLine. How meshes, wires and
// the coordinate-axis indicator look is decided by the current render
// element (wire element in state 0, mesh element in state 1). At the end of
// a pass the back buffer is copied into the device record's saved frame,
// pick surface, trace surface or frame surfaces.
#pragma once

#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"
#include "render/element.h"
#include "render/render.h"

namespace vorerar {

class zimShowD3DRender : public zimShowRender {
 public:
  explicit zimShowD3DRender(zimShowDeviceRecord* record);

  int IsDirect3D() override { return 1; }
  int ClearBackground() override;
  int BeginPass(short newPass) override;
  void EndPass(int frameIndex) override;
  int RestoreFrame() override;
  int RenderFrameSurface(int index) override;
  int DrawCoordAxis() override;
  int Present() override;
  int BeginDraw(short kind) override;
  void EndDraw() override;
  void SetMaterial(const D3DMATERIAL9* material) override;
  void SetColor(const zimShowColor* color) override;
  int SetPointSize(float size) override;
  void SetPen(unsigned pattern, float patternScale, const float* dashes, int dashCount,
              float dashScale, float width, const zimShowColor* color) override;
  void DrawWires(int start, int count, int screenCoords) override;
  void DrawTriangles(int startIndex, int indexCount) override;
  void DrawMeshPoints(int count) override;
  void DrawLineList(int startVertex, int vertexCount) override;
  void DrawScreenPolyline(const POINT* points, const void* source, int count, int flags,
                          int offset) override;
  void DrawScreenPoints(const POINT* points, const zimShowVertex3d* vertices, int count) override;
  void DrawPointList(int start, int count, int screenCoords) override;
  void DrawTextMesh(int baseVertex, int startIndex, USHORT indexCount, D3DMATRIX matrix) override;
  void DrawTextMeshLines(int baseVertex, int startIndex, USHORT indexCount,
                         D3DMATRIX matrix) override;
  int UpdateTextScale() override;
  void DrawTextMeshUP(const zimShowVertex3d* vertices, int vertexCount, const USHORT* indices,
                      int indexCount, D3DMATRIX matrix) override;
  void ResetWorldTransform() override;
  LONG Picks(LONG*& ids, int x, int y) override;
  LONG Pick(int x, int y) override;
  LONG RectPick(LONG*& ids, int x, int y, int width, int height) override;
  int SetState(short state) override;
  void SetBackgroundColor(int ignored, USHORT r, USHORT g, USHORT b) override;
  void PlaceCoordAxis(float scale, float x, float y, float z) override;
  void OnLostDevice() override;
  int OnResetDevice() override;
  void SetRenderStates() override;
  int RestoreObjects() override;
  int LockPoints(void** out, int count) override;
  void CopyPoints(void* dst, const zimShowVertex3d* src, int count) override;
  void UnlockPoints() override;
  int SetWireVertices(const zimShowVertex3d* src, int count) override;
  int SetTextVertices(const zimShowVertex3d* src, int count) override;
  int SetTextIndices(const USHORT* src, int count) override;
  int SetTextLineIndices(const USHORT* src, int count) override;
  int SetWireIndices(const ULONG* src, int count) override;
  int LockWires(void** indexOut, void** vertexOut, int count) override;
  void UnlockWires() override;
  int SetMeshVertices(const zimShowVertex3d* positions, int positionCount,
                      const zimShowVertex3d* normals, int normalCount, const ULONG* pairs,
                      int count) override;
  int SetMeshNormals(const zimShowVertex3d* normals, int start, int count) override;
  int LockMeshVertices(void** out, int count) override;
  void UnlockMeshVertices() override;
  int SetMeshIndices(const ULONG* src, int count) override;
  int LockMeshIndices(void** out, int count) override;
  void UnlockMeshIndices() override;
  int SetLineVertices(const zimShowVertex3d* src, int count) override;
  int LockLineVertices(void** out, int pointCount) override;
  int CopyPolylineAsLines(zimShowVertex3d* dst, const zimShowVertex3d* src, int count) override;
  void UnlockLineVertices() override;
  int SetTempTextVertices(const zimShowVertex3d* src, int count) override;
  int LockTempPoints(void** out, int count) override;
  void CopyTempPoints(void* dst, const zimShowVertex3d* src, int count) override;
  void UnlockTempPoints() override;
  int SetTempTextIndices(const USHORT* src, int count) override;
  int SetTempLineVertices(const zimShowVertex3d* src, int count) override;
  int LockTempLineVertices(void** out, int pointCount) override;
  int CopyTempPolylineAsLines(zimShowVertex3d* dst, const zimShowVertex3d* src, int count) override;
  void UnlockTempLineVertices() override;
  int UpdateMeshScreenCoord() override { return E_FAIL; }
  int UpdatePointScreenCoord() override { return E_FAIL; }
  int ReservedG() override { return E_FAIL; }
  int ReservedH() override { return E_FAIL; }
  void ClearBufOfRender(int ignored) override;
  void ClearTempBuffers() override;
  void SetWorldTransform(const D3DMATRIX* matrix) override;
  RECT* GetAxisLabelRects() override { return wireElement->labelRects; }
  int DrawGrips(const float* points, int count) override;
  int DrawSelectGrip(float x, float y) override;
  int DrawOverGrip(float x, float y) override;
  void SetCountOfFrameSurfaces(unsigned count) override;
  void ClearFrameSurfaces() override;
  void SetDepthBias(float slopeScale, float bias) override;
  int GetDrawSurfaceData(unsigned char** buffer, int* pitch) override;
  int CullsTextsByView() override { return 0; }
  void SaveTraceSurface() override;
  void DrawUCSAxis() override;
  void OpenAxis(int show) override;
  ~zimShowD3DRender() override;

  std::unique_ptr<zimRenderMeshElement> meshElement;
  std::unique_ptr<zimRenderWireElement> wireElement;
  zimRenderElement* element;
  IDirect3DVertexBuffer9* wireVB = nullptr;
  IDirect3DVertexBuffer9* textVB = nullptr;
  IDirect3DVertexBuffer9* pointVB = nullptr;
  IDirect3DVertexBuffer9* lineVB = nullptr;
  IDirect3DIndexBuffer9* textIB = nullptr;
  IDirect3DIndexBuffer9* textLineIB = nullptr;
  IDirect3DIndexBuffer9* wireIB = nullptr;
  IDirect3DVertexBuffer9* tempTextVB = nullptr;
  IDirect3DVertexBuffer9* tempPointVB = nullptr;
  IDirect3DVertexBuffer9* tempLineVB = nullptr;
  IDirect3DIndexBuffer9* tempTextIB = nullptr;
  D3DCOLOR lineColor = 0xFF000000u;
  ID3DXLine* line = nullptr;
  int wireVertexCount = 0;
  int textVertexCount = 0;
  int tempTextVertexCount = 0;
  D3DXMATRIX textRotation;
  D3DXMATRIX textScaleMatrix;

 private:
  IDirect3DDevice9* Device() const;
  void SetWorld(const D3DMATRIX& m) const;
  void BindVertices(IDirect3DVertexBuffer9* vb) const;
  // Stream 0 and indices of a draw kind's buffers.
  void BindBuffers(short kind) const;
  void ReleaseDeviceBuffers();
  void CreateLine();
  // Square grips: a 10-pixel wide line 10 pixels long at each point.
  int DrawSquares(const float* points, int count, D3DCOLOR color);

  // Back-buffer copies into the device record's surfaces.
  IDirect3DSurface9* CopyOfBackBuffer() const;
  void SaveFrame();
  void SaveCopy(IDirect3DSurface9*& slot) const;

  // The pick surface locked for reading; `width` and `height` take its size.
  // The result is kLocked, or the reason nothing can be read (at (x, y)).
  // Pixels outside the area the pick pass wrote read as empty.
  struct PickImage {
    const DWORD* bits = nullptr;
    int pitch = 0;  // pixels per row
    int width = 0;
    int height = 0;
    RECT area{0, 0, 0, 0};
    DWORD At(int x, int y) const {
      if (x < area.left || y < area.top || x >= area.right || y >= area.bottom) return 0;
      return bits[static_cast<std::size_t>(y) * pitch + x] & 0xFFFFFF;
    }
  };
  static constexpr LONG kLocked = 0, kOutside = -1, kNoPickSurface = -2, kNotLocked = 1;
  LONG LockPickImage(PickImage* image, const POINT* at);
  void UnlockPickImage();
  LONG HandOut(LONG*& ids);

  std::vector<D3DXVECTOR2> scratch_;
};

}  // namespace vorerar
