// zimShowRender: the abstract renderer every part of the system draws through.
// The Direct3D, GDI and print renderers derive from it and keep the order of
// its operations. Callers choose the Direct3D path (buffers uploaded once,
// drawn by range) or the screen path (points projected to pixels) by
// IsDirect3D; operations that mean nothing to a renderer are empty there.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/win/windef.h"
#include "store/buffer.h"

namespace vorerar {

struct zimShowDeviceRecord;
struct zimShowFont;

// Drawing passes given to BeginPass.
enum : short {
  kPassScene = 0,         // full scene, saved as the saved frame
  kPassSceneUnsaved = 1,  // full scene straight to the window
  kPassPick = 2,          // entity ids onto the pick surface
  kPassFrameRecord = 3,   // recorded frame surface
  kPassOverlay = 4,       // overlay over the restored saved frame
  kPassTransient = 5,     // temporary and short-life overlay
  kPassTrace = 6,         // trace surface
};

// Draw kinds given to BeginDraw.
enum : short {
  kDrawWires = 0,
  kDrawTriangles = 1,
  kDrawTransparentTriangles = 2,
  kDrawPoints = 3,
  kDrawPolylines = 4,
  kDrawScreenTexts = 5,
  kDrawTextMeshes = 6,
  kDrawNothing = 7,  // no renderer draws it: BeginDraw fails
  kDrawNoBuffers = 8,
  kDrawTempTextMeshes = 9,
  kDrawTempPoints = 10,
  kDrawTempPolylines = 11,
};

// Colour record: red, green, blue, 0-255 each.
struct zimShowColor {
  USHORT r;
  USHORT g;
  USHORT b;
};
static_assert(sizeof(zimShowColor) == 6);

// Flags of DrawScreenPolyline.
constexpr int kPolylineCircle = 0x1;
constexpr int kPolylineClosed = 0x10;
constexpr int kPolylineFilled = 0x1000;

// A coordinate cut to a whole pixel, saturated to the 32-bit range; a value
// that is not a number gives 0.
LONG CutToLong(double v);
// A projected coordinate cut to its pixel; a value a rounding error (1e-4)
// below a whole pixel is that pixel, as the camera's own conversion takes it,
// so that both paths and zimShowW2S agree on where a point lands.
LONG CutToPixel(double v);

class zimShowRender {
 public:
  explicit zimShowRender(zimShowDeviceRecord* deviceRecord);
  zimShowRender(const zimShowRender&) = delete;
  zimShowRender& operator=(const zimShowRender&) = delete;

  // Identity, frame protocol and drawing state, in their fixed order.
  virtual int IsDirect3D() { return 0; }
  virtual int ClearBackground() = 0;
  virtual int BeginPass(short newPass) {
    pass = newPass;
    return 1;
  }
  virtual void EndPass(int /*frameIndex*/) {}
  virtual int GetFrameCache() { return frameCache; }
  virtual int RestoreFrame() = 0;
  virtual int RenderFrameSurface(int /*index*/) { return 0; }
  virtual int DrawCoordAxis() = 0;
  virtual int Present() { return 1; }
  virtual int BeginDraw(short kind) {
    drawKind = kind;
    return 1;
  }
  virtual void EndDraw() {}
  virtual void SetMaterial(const D3DMATERIAL9* /*material*/) {}
  virtual void SetColor(const zimShowColor* /*color*/) {}
  virtual void SetFont(const zimShowFont* /*font*/, float /*height*/, float /*width*/,
                       float /*escapement*/) {}
  virtual int SetPointSize(float /*size*/) { return 0; }
  virtual void SetScreenPen(const unsigned* /*dashes*/, int /*dashCount*/, int /*width*/,
                            const zimShowColor* /*color*/, int /*patterned*/) {}
  virtual void SetPen(unsigned /*pattern*/, float /*patternScale*/, const float* /*dashes*/,
                      int /*dashCount*/, float /*dashScale*/, float /*width*/,
                      const zimShowColor* /*color*/) {}

  // Drawing.
  virtual void DrawWires(int /*start*/, int /*count*/, int /*screenCoords*/) {}
  virtual void DrawTriangles(int /*startIndex*/, int /*indexCount*/) {}
  virtual void DrawMeshPoints(int /*count*/) {}
  virtual void DrawLineList(int /*startVertex*/, int /*vertexCount*/) {}
  virtual void DrawScreenPolyline(const POINT* /*points*/, const void* /*source*/, int /*count*/,
                                  int /*flags*/, int /*offset*/) {}
  virtual void DrawScreenPoints(const POINT* /*points*/, const zimShowVertex3d* /*vertices*/,
                                int /*count*/) {}
  virtual void DrawPointList(int /*start*/, int /*count*/, int /*screenCoords*/) {}
  virtual void DrawTextMesh(int /*baseVertex*/, int /*startIndex*/, USHORT /*indexCount*/,
                            D3DMATRIX /*matrix*/) {}
  virtual void DrawText(const char* /*text*/, int /*length*/, const POINT* /*position*/,
                        int /*ignored*/, int /*minHeight*/, const POINT* /*box*/,
                        const void* /*highlight*/) {}
  virtual void DrawTextMeshLines(int /*baseVertex*/, int /*startIndex*/, USHORT /*indexCount*/,
                                 D3DMATRIX /*matrix*/) {}
  virtual void FlushTexts() {}
  virtual void SetTextColor(const zimShowColor* /*color*/) {}
  virtual void SetTextAlign(unsigned /*align*/) {}
  virtual int UpdateTextScale() { return E_FAIL; }
  virtual void DrawTextMeshUP(const zimShowVertex3d* /*vertices*/, int /*vertexCount*/,
                              const USHORT* /*indices*/, int /*indexCount*/, D3DMATRIX /*matrix*/) {
  }
  virtual void ResetWorldTransform() {}
  virtual void ReservedA(int, int) {}
  virtual void ReservedB(int, int, int, int) {}

  // Picking.
  virtual LONG Picks(LONG*& /*ids*/, int /*x*/, int /*y*/) { return 0; }
  virtual LONG Pick(int /*x*/, int /*y*/) { return -1; }
  virtual LONG RectPick(LONG*& /*ids*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/) {
    return 0;
  }

  // Projection of (x, y, z) float triples to window pixels.
  virtual void WorldToScreenF(float* out, const float* points, int count);
  virtual void WorldToScreen(POINT* out, const float* points, int count);
  virtual void WorldToScreenRounded(POINT* out, const float* points, int count);
  virtual void WorldToScreenBounds(POINT* out, RECT* bounds, const float* points, int count);
  virtual void ShortLifeToScreen(POINT* out, const float* points, int count);

  virtual void SetFrameCache(int on);
  virtual int SetState(short /*state*/) { return 0; }
  virtual void SetBackgroundColor(int /*ignored*/, USHORT r, USHORT g, USHORT b) {
    background[0] = r;
    background[1] = g;
    background[2] = b;
  }
  virtual void PlaceCoordAxis(float scale, float x, float y, float z) = 0;
  virtual void SetDepthTest(int off);
  virtual void OnLostDevice() {}
  virtual int OnResetDevice() { return 1; }
  virtual void SetRenderStates() {}
  virtual void ReservedC(int) {}
  virtual int RestoreObjects() { return 1; }

  // Buffer upload. "Lock" hands out a fresh writable buffer for the caller to
  // fill before the matching "Unlock"; "Set" copies the caller's array. A
  // renderer without such buffers succeeds and hands out a null pointer (the
  // caller then has nothing to fill), and accepts every "Set" without
  // keeping it, so that setting up data it cannot draw does not fail.
  virtual int LockPoints(void** out, int count);
  virtual void CopyPoints(void* /*dst*/, const zimShowVertex3d* /*src*/, int /*count*/) {}
  virtual int ReservedD(int, int) { return 1; }
  virtual void UnlockPoints() {}
  virtual int SetWireVertices(const zimShowVertex3d* /*src*/, int /*count*/) { return 1; }
  virtual int ReservedE(int, int) { return 1; }
  virtual void ReservedF() {}
  virtual int SetTextVertices(const zimShowVertex3d* /*src*/, int /*count*/) { return 1; }
  virtual int SetTextIndices(const USHORT* /*src*/, int /*count*/) { return 1; }
  virtual int SetTextLineIndices(const USHORT* /*src*/, int /*count*/) { return 1; }
  virtual int SetWireIndices(const ULONG* /*src*/, int /*count*/) { return 1; }
  virtual int LockWires(void** indexOut, void** vertexOut, int count);
  virtual void UnlockWires() {}
  virtual int SetMeshVertices(const zimShowVertex3d* /*positions*/, int /*positionCount*/,
                              const zimShowVertex3d* /*normals*/, int /*normalCount*/,
                              const ULONG* /*pairs*/, int /*count*/) {
    return 1;
  }
  virtual int SetMeshNormals(const zimShowVertex3d* /*normals*/, int /*start*/, int /*count*/) {
    return 1;
  }
  virtual int LockMeshVertices(void** out, int count) { return NoBuffer(out, count); }
  virtual void UnlockMeshVertices() {}
  virtual int SetMeshIndices(const ULONG* /*src*/, int /*count*/) { return 1; }
  virtual int LockMeshIndices(void** out, int count) { return NoBuffer(out, count); }
  virtual void UnlockMeshIndices() {}
  virtual int SetLineVertices(const zimShowVertex3d* /*src*/, int /*count*/) { return 1; }
  virtual int LockLineVertices(void** out, int pointCount) { return NoBuffer(out, pointCount); }
  virtual int CopyPolylineAsLines(zimShowVertex3d* /*dst*/, const zimShowVertex3d* /*src*/,
                                  int /*count*/) {
    return 0;
  }
  virtual void UnlockLineVertices() {}
  virtual int SetTempTextVertices(const zimShowVertex3d* /*src*/, int /*count*/) { return 1; }
  virtual int LockTempPoints(void** out, int count);
  virtual void CopyTempPoints(void* /*dst*/, const zimShowVertex3d* /*src*/, int /*count*/) {}
  virtual void UnlockTempPoints() {}
  virtual int SetTempTextIndices(const USHORT* /*src*/, int /*count*/) { return 1; }
  virtual int SetTempLineVertices(const zimShowVertex3d* /*src*/, int /*count*/) { return 1; }
  virtual int LockTempLineVertices(void** out, int pointCount) { return NoBuffer(out, pointCount); }
  virtual int CopyTempPolylineAsLines(zimShowVertex3d* /*dst*/, const zimShowVertex3d* /*src*/,
                                      int /*count*/) {
    return 0;
  }
  virtual void UnlockTempLineVertices() {}

  // Hooks for the screen path.
  virtual int UpdateMeshScreenCoord() { return 1; }
  virtual int UpdatePointScreenCoord() { return 1; }
  virtual int ReservedG() { return 1; }
  virtual int ReservedH() { return 1; }

  virtual void ClearBufOfRender(int /*ignored*/) {}
  virtual void ClearTempBuffers() {}
  virtual void SetWorldTransform(const D3DMATRIX* /*matrix*/) {}
  // The three label rectangles (X, Y, Z) of the coordinate-axis indicator.
  virtual RECT* GetAxisLabelRects() = 0;
  virtual int DrawGrips(const float* points, int count) = 0;
  virtual int DrawSelectGrip(float x, float y) = 0;
  virtual int DrawOverGrip(float x, float y) = 0;
  virtual void SetCountOfFrameSurfaces(unsigned /*count*/) {}
  virtual void ClearFrameSurfaces() {}
  virtual void SetDepthBias(float /*slopeScale*/, float /*bias*/) {}
  virtual int GetDrawSurfaceData(unsigned char** buffer, int* pitch);
  virtual void SetShortLifeTransform(const double* m);
  virtual int CullsTextsByView() { return 0; }
  virtual void SaveTraceSurface() {}
  virtual void DrawUCSAxis() {}
  virtual void SetUCSAxis(const double* m);
  virtual void OpenAxis(int show) { axisShown = show; }
  virtual ~zimShowRender() = default;

  // Shared helpers.
  // The colour a renderer draws for `c`: the contrast rule against the
  // background and the monochrome colour model (the pick pass keeps colours).
  zimShowColor Contrast(const zimShowColor& c) const;
  // Fills patternBits with the highlight pattern in colour `c`.
  void BuildPattern(const zimShowColor& c);
  // Host 4x4 matrix (16 doubles, row order) to the internal float matrix:
  // second and third rows and columns exchanged.
  static D3DMATRIX ConvertHostMatrix(const double* m);
  // Switches the device between the screen-coordinate view (data given in
  // window pixels) and the camera's view and projection. Nothing without a
  // device; the world transform is the caller's.
  void UseScreenView(bool screen);

  short pass = 0;
  short drawKind = 0;
  int frameCache = 0;
  zimShowDeviceRecord* device;
  std::vector<LONG> pickResults;
  short viewMode = 0;
  COLORREF pickBackground = 0;
  float viewScale = 0.0f;
  int axisShown = 1;
  USHORT background[3] = {0, 0, 0};
  D3DMATRIX shortLifeTransform;
  USHORT patternRows[8] = {136, 85, 34, 85, 136, 85, 34, 85};
  DWORD patternBits[64] = {};
  int width = -1;
  int height = -1;
  int ucsShown = 0;

 private:
  static int NoBuffer(void** out, int /*count*/) {
    if (out != nullptr) *out = nullptr;
    return 1;
  }
  // Projects each point to pixels as floats, by the device's transforms when
  // there is a device and a usable scale, else by the camera; `world` is the
  // short-life transform or null for the device's world transform.
  void Project(float* out, const float* points, int count, const D3DMATRIX* world);
};

}  // namespace vorerar
