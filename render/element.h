// Render elements: the part of the Direct3D renderer that decides how the
// scene looks in one render state. The wire element (state 0) draws every
// primitive flat in its colour without depth test and no triangles; the
// mesh element (state 1) draws shaded meshes with two directional lights,
// depth test and blending. The renderer forwards a fixed set of its
// operations to the current element.
#pragma once

#include <memory>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/win/windef.h"
#include "render/render.h"
#include "store/buffer.h"

namespace vorerar {

struct zimShowDeviceRecord;

// A vertex with a normal, as the mesh buffers and the arrow indicator hold it.
struct zimShowVertexNormal {
  zimShowVertex3d position;
  zimShowVertex3d normal;
};
static_assert(sizeof(zimShowVertexNormal) == 24);

constexpr DWORD kFvfPosition = D3DFVF_XYZ;
constexpr DWORD kFvfPositionNormal = D3DFVF_XYZ | D3DFVF_NORMAL;

class zimRenderElement {
 public:
  explicit zimRenderElement(zimShowDeviceRecord* record);
  zimRenderElement(const zimRenderElement&) = delete;
  zimRenderElement& operator=(const zimRenderElement&) = delete;

  virtual void SetBackgroundColor(USHORT r, USHORT g, USHORT b);
  virtual int ClearBackground() = 0;
  virtual int BeginPass(int newPass) {
    pass = newPass;
    return 1;
  }
  virtual short EndPass(int pass) = 0;
  virtual void DrawCoordAxis() = 0;
  virtual int BeginDraw(short kind) = 0;
  virtual void EndDraw(short kind) = 0;
  virtual int SetMaterial(const D3DMATERIAL9* material) = 0;
  virtual int SetColor(short kind, const zimShowColor* color) = 0;
  virtual int DrawTriangles(int /*startIndex*/, int /*indexCount*/) { return 0; }
  virtual int DrawMeshPoints(int /*count*/) { return 0; }
  virtual void SetRenderStates() = 0;
  virtual void OnLostDevice() = 0;
  virtual int OnResetDevice() = 0;
  virtual void PlaceCoordAxis(float /*scale*/, float /*x*/, float /*y*/, float /*z*/) {}
  virtual void ReleaseBuffers() = 0;
  // Mesh data; an element without mesh buffers accepts them without keeping
  // anything and hands out no buffer.
  virtual int SetMeshVertices(const zimShowVertex3d* /*positions*/, int /*positionCount*/,
                              const zimShowVertex3d* /*normals*/, int /*normalCount*/,
                              const ULONG* /*pairs*/, int /*count*/) {
    return 1;
  }
  virtual int SetMeshNormals(const zimShowVertex3d* /*normals*/, int /*start*/, int /*count*/) {
    return 1;
  }
  virtual int LockMeshVertices(void** out, int /*count*/) { return NoBuffer(out); }
  virtual void UnlockMeshVertices() {}
  virtual int SetMeshIndices(const ULONG* /*src*/, int /*count*/) { return 1; }
  virtual int LockMeshIndices(void** out, int /*count*/) { return NoBuffer(out); }
  virtual void UnlockMeshIndices() {}
  virtual int RestoreObjects() = 0;
  virtual void SetDepthBias(float /*slopeScale*/, float /*bias*/) {}
  virtual int Reserved(int, int) { return 1; }
  virtual void DrawUCSAxis() = 0;
  virtual ~zimRenderElement();

  // The element contrast rule: the renderer's rule, except that the
  // monochrome colour model first turns the colour to a middle grey.
  zimShowColor Contrast(const zimShowColor& c) const;
  // Indicator colours are inverted on a light background when they are grey.
  D3DCOLORVALUE AxisColor(const D3DCOLORVALUE& c) const;

  int axisShown = 1;
  USHORT background[3] = {0, 0, 0};
  D3DMATERIAL9 colorMaterial{};
  IDirect3DVertexBuffer9* axisVB = nullptr;
  int pass = 0;
  zimShowDeviceRecord* device;

 protected:
  IDirect3DDevice9* Device() const;
  void SetState(D3DRENDERSTATETYPE state, DWORD value) const;
  // Antialiasing where a draw kind turns it back on: never in the pick
  // pass, whose samples would blend neighbouring ids into ids of nothing.
  DWORD Antialiasing() const { return pass != kPassPick ? TRUE : FALSE; }
  void SetWorld(const D3DMATRIX& m) const;
  // Clear of target and depth to the background colour; shared by both.
  int ClearToBackground();
  // colorMaterial from a colour, set on the device.
  int SetFlatColor(const zimShowColor& c);

 private:
  static int NoBuffer(void** out) {
    if (out != nullptr) *out = nullptr;
    return 1;
  }
};

class zimRenderWireElement : public zimRenderElement {
 public:
  explicit zimRenderWireElement(zimShowDeviceRecord* record);

  int ClearBackground() override { return ClearToBackground(); }
  int BeginPass(int newPass) override;
  short EndPass(int pass) override;
  void DrawCoordAxis() override;
  int BeginDraw(short kind) override;
  void EndDraw(short kind) override;
  int SetMaterial(const D3DMATERIAL9* /*material*/) override { return 1; }
  int SetColor(short kind, const zimShowColor* color) override;
  void SetRenderStates() override;
  void OnLostDevice() override;
  int OnResetDevice() override;
  void PlaceCoordAxis(float scale, float x, float y, float z) override;
  void ReleaseBuffers() override;
  int RestoreObjects() override;
  void DrawUCSAxis() override;
  ~zimRenderWireElement() override;

  static constexpr int kAxisVertexCount = 44;
  static constexpr int kAxisIndexCount = 50;
  static constexpr int kAxisPolylines = 14;

  ID3DXFont* font = nullptr;
  RECT labelRects[3] = {};
  IDirect3DIndexBuffer9* axisIB = nullptr;
  D3DMATERIAL9 axisMaterial1{};
  D3DMATERIAL9 axisMaterial2{};
  zimShowVertex3d axisVertices[kAxisVertexCount];
  USHORT axisIndices[kAxisIndexCount] = {};
  USHORT axisCounts[kAxisPolylines] = {3, 3, 4, 2, 4, 2, 2, 5, 8, 2, 2, 8, 2, 3};

 private:
  // Line strips of polylines [first, last) with materials switched at
  // `second` (a polyline index) from the first to the second material.
  void DrawPolylines(int first, int last, int second);
  void SetAxisMaterial(const D3DMATERIAL9& m);
  // Indicator size, read at construction.
  float T_ = 0.0f;
};

class zimRenderMeshElement : public zimRenderElement {
 public:
  explicit zimRenderMeshElement(zimShowDeviceRecord* record);

  void SetBackgroundColor(USHORT r, USHORT g, USHORT b) override;
  int ClearBackground() override { return ClearToBackground(); }
  int BeginPass(int newPass) override;
  short EndPass(int /*pass*/) override { return 1; }
  void DrawCoordAxis() override;
  int BeginDraw(short kind) override;
  void EndDraw(short kind) override;
  int SetMaterial(const D3DMATERIAL9* material) override;
  int SetColor(short kind, const zimShowColor* color) override;
  int DrawTriangles(int startIndex, int indexCount) override;
  int DrawMeshPoints(int count) override;
  void SetRenderStates() override;
  void OnLostDevice() override { ReleaseBuffers(); }
  int OnResetDevice() override;
  void PlaceCoordAxis(float scale, float x, float y, float z) override;
  void ReleaseBuffers() override;
  int SetMeshVertices(const zimShowVertex3d* positions, int positionCount,
                      const zimShowVertex3d* normals, int normalCount, const ULONG* pairs,
                      int count) override;
  int SetMeshNormals(const zimShowVertex3d* normals, int start, int count) override;
  int LockMeshVertices(void** out, int count) override;
  void UnlockMeshVertices() override;
  int SetMeshIndices(const ULONG* src, int count) override;
  int LockMeshIndices(void** out, int count) override;
  void UnlockMeshIndices() override;
  int RestoreObjects() override;
  void SetDepthBias(float slopeScale, float bias) override;
  void DrawUCSAxis() override;
  ~zimRenderMeshElement() override;

  // The float contrast rule of materials: the colour model's bluish grey,
  // then the background rule.
  D3DCOLORVALUE MaterialContrast(const D3DCOLORVALUE& c) const;

  static constexpr int kArrowVertexCount = 262;
  static constexpr int kArrowsDrawn = 252;  // the three arrows, without square and segments
  static constexpr int kAxisBufferVertices = kArrowsDrawn + kArrowVertexCount;

  IDirect3DVertexBuffer9* meshVB = nullptr;
  IDirect3DIndexBuffer9* meshIB = nullptr;
  std::unique_ptr<D3DLIGHT9> lights[8];
  D3DCOLOR ambientLight = 0xFFFFFFFFu;
  D3DMATERIAL9 meshMaterial{};
  D3DMATERIAL9 wireMaterial{};
  D3DMATERIAL9 arrowMaterial[3]{};
  D3DMATERIAL9 planeMaterial{};
  std::unique_ptr<zimShowVertexNormal[]> arrowVertices;
  int meshVertexCount = 0;

 private:
  // Writes the placed indicator into `out` (kAxisBufferVertices vertices).
  void PlaceArrows(zimShowVertexNormal* out, float k, float x, float y, float z) const;
};

}  // namespace vorerar
