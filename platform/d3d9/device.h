// The Direct3D object and the device (internal).
#pragma once

#include <cstring>
#include <vector>

#include "platform/d3d9/drawcall.h"
#include "platform/d3d9/objects.h"
#include "platform/d3d9/scene.h"
#include "platform/d3d9/vertex.h"

namespace platform::d3d9 {

constexpr UINT kMaxSurfaceSize = 16384;

// What the adapter offers.
int SampleCount(D3DMULTISAMPLE_TYPE t);  // 1 for types that are not made
bool MultiSampleSupported(D3DMULTISAMPLE_TYPE t);
inline bool ColorFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8; }
inline D3DFORMAT DisplayFormat() { return GetFaults().display16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8; }

inline float AsFloat(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

inline DWORD AsDword(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

inline D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

inline D3DMATRIX Mul(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
  return r;
}

void DefaultRenderStates(DWORD* rs, bool autoDepth);

class Direct3D final : public RefCounted<IDirect3D9> {
 public:
  UINT GetAdapterCount() override;
  HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
  HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                          D3DFORMAT BackBufferFormat, BOOL bWindowed) override;
  HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                     BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType,
                                     DWORD* pQualityLevels) override;
  HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
  HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                       D3DPRESENT_PARAMETERS* pPresentationParameters,
                       IDirect3DDevice9** ppReturnedDeviceInterface) override;

 private:
  void LastRelease() override;
};

void FillCaps(D3DDEVTYPE type, D3DCAPS9* caps);

// What a draw entry point hands on: the primitives, and the vertex and
// index bytes the caller gave.
struct DrawRequest {
  D3DPRIMITIVETYPE type = D3DPT_POINTLIST;
  UINT primCount = 0;
  const std::uint8_t* vertices = nullptr;
  std::size_t vertexBytes = 0;
  UINT stride = 0;
  const void* indices = nullptr;  // null: not indexed
  bool index32 = false;
  std::size_t indexCount = 0;
  UINT startIndex = 0;
  INT baseVertex = 0;
  UINT startVertex = 0;
};

struct LightSlot {
  bool set = false;
  bool enabled = false;
  D3DLIGHT9 light{};
};

class Device final : public RefCounted<IDirect3DDevice9> {
 public:
  Device(Direct3D* d3d, D3DDEVTYPE type, HWND window, DWORD behavior);

  HRESULT TestCooperativeLevel() override;
  HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
  HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
  HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                  const RGNDATA* pDirtyRegion) override;
  HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                        IDirect3DSurface9** ppBackBuffer) override;
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                             IDirect3DVertexBuffer9** ppVertexBuffer,
                             HANDLE* pSharedHandle) override;
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                            IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
  HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                             D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                             BOOL Lockable, IDirect3DSurface9** ppSurface,
                             HANDLE* pSharedHandle) override;
  HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                    D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                    BOOL Discard, IDirect3DSurface9** ppSurface,
                                    HANDLE* pSharedHandle) override;
  HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                      IDirect3DSurface9** ppSurface,
                                      HANDLE* pSharedHandle) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget,
                              IDirect3DSurface9* pDestSurface) override;
  HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                      IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                      D3DTEXTUREFILTERTYPE Filter) override;
  HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
  HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                DWORD Stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
  HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
  HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
  HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override;
  HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override;
  HRESULT LightEnable(DWORD Index, BOOL Enable) override;
  HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                        UINT PrimitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex,
                               UINT MinVertexIndex, UINT NumVertices, UINT startIndex,
                               UINT primCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                          const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex,
                                 UINT NumVertices, UINT PrimitiveCount, const void* pIndexData,
                                 D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData,
                                 UINT VertexStreamZeroStride) override;
  HRESULT SetFVF(DWORD FVF) override;
  HRESULT GetFVF(DWORD* pFVF) override;
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData,
                          UINT OffsetInBytes, UINT Stride) override;
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData,
                          UINT* pOffsetInBytes, UINT* pStride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override;

  // Internal.
  HRESULT CreateSwapChain(D3DPRESENT_PARAMETERS* pp);  // back buffer and auto depth
  void ResourceGone(Object* resource, D3DPOOL pool);
  bool InScene() const { return inScene_; }
  bool Lost() const { return lost_; }
  void SetLost(bool lost) { lost_ = lost; }
  Surface* CurrentTarget() const { return renderTarget_; }
  // Draws what the scene holds.
  void Flush();
  // Draws the scene if it draws into s, before s is read, written or freed.
  void FlushFor(const Surface* s);
  // Draws the scene that reads a buffer marked so (see Buffer).
  void FlushForBuffer(std::uint64_t mark, std::uint64_t deferredMark);
  // Defers the scene drawing into src to a copy of it in dst (see the
  // function DeferCopy); false when it cannot be deferred.
  bool DeferCopy(Surface* src, Surface* dst);
  // Draws pre-transformed coloured triangles or lines with the device's
  // current target and viewport, lighting and depth test off, blended by
  // their alpha when `blend` is set. Used by ID3DXLine.
  HRESULT DrawScreen(Prim prim, const PretransformedVertex* v, std::size_t vertexCount, bool blend);

 private:
  ~Device() override = default;
  void LastRelease() override;
  HRESULT NewSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                     DWORD usage, D3DPOOL pool, bool lockable, IDirect3DSurface9** out);
  void ResetState();
  // Records a draw in the scene; `callerMemory` when its vertices and
  // indices are the caller's, to be copied.
  HRESULT Draw(const DrawRequest& r, bool callerMemory);
  bool StreamRequest(D3DPRIMITIVETYPE type, UINT primCount, DrawRequest* r) const;
  // Checks a request (every index against the vertices) and fills in the
  // draw call it makes; a draw of no primitives is left empty.
  HRESULT MakeDrawCall(const DrawRequest& r, DrawCall* dc) const;
  HRESULT Record(DrawCall& dc, bool callerMemory);
  // Marks a vertex or index buffer as drawn from by the scene.
  template <typename B>
  void Mark(B* buffer) const;
  void KeepSources(DrawCall& dc);
  void KeepReferenced(DrawCall& dc);
  // The snapshot of the current state in the scene, taken when the state
  // has changed since the last one.
  const DrawState* CurrentState();
  const DrawState* HelperState(bool blend);
  // Binds the current targets to the scene when it is empty; `discard`
  // when the first command overwrites all of a surface. May throw
  // std::bad_alloc. The colour pixels are taken (and unshared) only when
  // the scene is drawn, so that Present can draw a scene over a shared
  // frame straight into the window's copy.
  void BindScene(bool discardColor = false, bool discardDepth = false);
  // Whether the depth surface fits the render target, so that draws test
  // and write it.
  bool DepthAttached() const;
  // Draws the deferred scene into its copy and gives the target and depth
  // surface it still owes their pixels.
  void Realize();
  // Realizes the deferred scene before s is read, written or freed.
  void RealizeFor(const Surface* s);
  void DiscardDeferred();
  bool ClearRect(LONG x0, LONG y0, LONG x1, LONG y1, ClearRec* r) const;
  void ClearDetachedDepth(const ClearRec& r);
  // Whether draws reach pixels: not on a lost or null device, nor without
  // a render target.
  bool Drawing() const;
  DrawState MakeDrawState() const;
  RasterState MakeRasterState() const;
  VertexProgram MakeVertexProgram(const RasterState& r) const;

  Direct3D* d3d_;
  D3DDEVTYPE type_;
  HWND window_;
  DWORD behavior_;
  bool lost_ = false;
  bool inScene_ = false;
  // The scene draws into the render target's colour pixels (taken when
  // it is drawn), those kept or not.
  bool sceneColor_ = false;
  bool sceneDiscardColor_ = false;
  D3DPRESENT_PARAMETERS pp_{};
  Surface* backBuffer_ = nullptr;
  Surface* autoDepth_ = nullptr;
  Surface* renderTarget_ = nullptr;
  Surface* depthStencil_ = nullptr;
  int liveDefault_ = 0;

  DWORD rs_[256] = {};
  D3DMATRIX world_{}, view_{}, proj_{};
  D3DVIEWPORT9 viewport_{};
  D3DMATERIAL9 material_{};
  std::vector<LightSlot> lights_;
  DWORD fvf_ = 0;
  VertexBuffer* stream_ = nullptr;
  UINT streamOffset_ = 0, streamStride_ = 0;
  IndexBuffer* indices_ = nullptr;

  Scene scene_;
  // A scene whose target was copied whole onto another surface before the
  // scene was drawn (the pick pass, copied onto the pick surface): it is
  // drawn into the copy only when the copy's pixels are needed, often
  // never. Until then the copy holds the target's pixels from before the
  // scene, and the deferred scene has depth of its own that starts as the
  // depth surface's. The target and its depth surface are owed the scene's
  // pixels too, until a clear of the whole surface replaces them; anything
  // else that reads, writes or frees them draws the deferred scene first,
  // and so does the lock or the release of a buffer it draws from.
  struct Deferred {
    Scene scene;
    Surface* copy = nullptr;  // null: no deferred scene
    bool discardColor = false;
    Surface* owedColor = nullptr;
    Surface* owedDepth = nullptr;
    Pixels<std::uint16_t> depth;
  };
  Deferred deferred_;
  const DrawState* state_ = nullptr;  // in the scene of generation stateGeneration_
  std::uint64_t stateGeneration_ = 0;
  bool stateDirty_ = true;  // the state changed since state_ was taken
  // The helpers' states (without and with blending), made from `base` in
  // the scene of `generation`.
  struct HelperSnapshot {
    const DrawState* base = nullptr;
    const DrawState* state = nullptr;
    std::uint64_t generation = 0;
  };
  HelperSnapshot helper_[2];
};

}  // namespace platform::d3d9
