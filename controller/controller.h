// zimShowController: everything the library knows about one host window: its
// four containers, grips, overlay data sets, render factory and drawing state,
// and the drawing cycle (setup, refresh, paint, view refresh).
#pragma once

#include <optional>
#include <vector>

#include "ZimOperations.h"
#include "controller/camera.h"
#include "platform/win/windef.h"

namespace vorerar {

class zimShowBufferContainer;
class zimShowGripBufferContainer;
class zimShowTempData;
class zimShowShortLifeData;
class zimShowRenderFactory;
class zimShowRender;

// The timer a host may run while it drags the view; stopped when a drag ends.
constexpr UINT_PTR kInteractionTimer = 101;

class zimShowController {
 public:
  explicit zimShowController(HWND hwnd);
  ~zimShowController();
  zimShowController(const zimShowController&) = delete;
  zimShowController& operator=(const zimShowController&) = delete;

  // The drawing cycle.
  HRESULT Setup();
  HRESULT Refresh();
  void Paint();
  HRESULT ViewRefresh(int interactive, int rebuild);
  void DrawScene();
  void DrawPickIds();
  void SetState(USHORT newState);
  // Sets the pick mode and redraws the pick surface only.
  void UpdatePickSurface(USHORT mode);

  // Render selection and the Direct3D device.
  void SetRender(USHORT mode);
  HRESULT DeviceReset();
  void ReSetup();
  // False when the device does not make the type: it is refused and the
  // device keeps the type it has.
  bool SetMultiSampleType(DWORD type);
  void KillFocus();
  void RecoverFocus();

  // Output: a picture of the scene at another size, the frame surfaces, the
  // print scale.
  LONG GetBitmap(unsigned char* pixels, int pixelWidth, int pixelHeight);
  void DrawSceneInPass(short pass, int frameIndex);
  int RenderFrameSurface(ULONG index);
  double SetPrintViewScale(double scale);

  // The window-level operations.
  // Every container, the grips and both overlay sets lose their entities
  // (dirs stay); the window's pool goes back to the system.
  void ClearData();
  void PresentAll();     // drop every renderer buffer, then setup
  void RefreshScreen();  // refresh when there is a render factory
  void ClearBufOfRenderAll(int flag);
  void OnSize(int width, int height);
  // Ends a drag through picking; both return -1 to the host.
  LONG EndInteractionByPick(int x);
  LONG EndInteractionByPicks();

  // The host operations on the whole controller, each the logic of one
  // entry point once the entry has found its controller.
  // Camera and conversions. The view is written as the host passes it, in
  // the internal vector order; `code` holds the projection flag (8) and the
  // view mode (0-7).
  void SetCameraData(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up,
                     LONG nearDistance, LONG farDistance, LONG width, LONG height, double scale,
                     USHORT code);
  // The camera; null without a render factory.
  const zimShowCamera* Camera() const;
  // A world point to a window pixel and back; false without a render factory.
  bool WorldToScreen(const D3DXVECTOR3& world, POINT& pixel) const;
  bool ScreenToWorld(LONG x, LONG y, D3DXVECTOR3& world) const;
  void OpenAxis(int show);
  void SetModelToFit(int flag);
  // Dirs of every container, and the dirs addressed by (mesh m, point p,
  // line l, text t): the mesh dir when m is not 0, the others when not -1.
  void ClearDirs();
  int DirEmpty() const;
  void ClearDir(LONG m, ULONG p, ULONG l, ULONG t);
  void ShowDir(LONG m, ULONG p, ULONG l, ULONG t, int show);
  void ScreenCoordDir(LONG m, ULONG p, ULONG l, ULONG t, int flag);
  // The statistics text (triangles, lines, texts, points) in code page 936,
  // written into the caller's zeroed buffer without a terminating zero.
  void WriteStatistic(char* buffer) const;
  // Room before a large load: vertices, wires, normals, entries and
  // polygons in the mesh container, line vertices in the line container.
  void AllocBuffer(UINT meshVertices, UINT wires, UINT normals, UINT entries, UINT polygons,
                   UINT lineVertices);
  void Trianglize();
  // The screen renderers take the process-wide background colour; the print
  // renderer's paper keeps its own.
  void ApplyBackgroundColor(USHORT ignored, USHORT r, USHORT g, USHORT b);
  // The texts take the process-wide text scale.
  void ApplyTextScale();
  // The glyph precision of the Direct3D texts: 0, or clamped to 1-100; the
  // texts are built again and the view refreshed.
  void SetTextPrecision(SHORT precision);
  // Multisampling of the device: 0 without one.
  DWORD MultiSampleType() const;
  DWORD MaxMultiSampleType() const;
  // Picks on the current renderer; while the host drags, a pick ends the
  // drag instead (see EndInteractionByPick).
  LONG Pick(int x, int y);
  LONG Picks(LONG*& ids, int x, int y);
  LONG RectPick(LONG*& ids, int x, int y, int width, int height);
  // The overlay sets: the temporary set of a window cleared or handed to the
  // current renderer, the short-life set cleared with every renderer's
  // overlay buffers, or handed to the current renderer once it is built.
  void ClearTempData();
  void PresentTempData();
  void ClearShortLifeData();
  void EndShortLifeData();

  zimShowRender* CurrentRender() const;
  zimShowBufferContainer* Container(int index) const {
    return index >= 0 && index < static_cast<int>(containers.size()) ? containers[index] : nullptr;
  }
  // Places the coordinate-axis indicator for the current view.
  void PlaceCoordAxis();

  std::vector<zimShowBufferContainer*> containers;  // owned, fixed order
  zimShowGripBufferContainer* gripContainer = nullptr;
  zimShowTempData* tempData = nullptr;
  zimShowShortLifeData* shortLifeData = nullptr;
  zimShowRenderFactory* renderFactory = nullptr;
  HWND window;
  HBITMAP focusBitmap = nullptr;
  // The view while the focus is away: the recovered device starts from it.
  std::optional<zimShowCamera> focusCamera;
  // The window's scale while a print scale is set: it comes back when the
  // host leaves printing.
  std::optional<double> screenScale;
  USHORT renderMode = ZIM_RENDER_GDI;  // a ZimRenderMode
  USHORT state = 0;
  USHORT pickMode = 0;
  int skipPaint = 0;
  int interaction = 0;
  HRESULT lastRefresh = E_FAIL;
  int showOrder[4] = {1, 0, 2, 3};
  int selectOrder[4] = {1, 0, 2, 3};
  zimShowProgressFunc progress = nullptr;

 private:
  void DestroyMembers();
  void StopInteractionTimer();
  // Gives every container and the grip container the current renderer.
  void AttachRender();
  // The pick pass; with pick mode 1 in wire frame, meshes are drawn shaded
  // and the display state `restoreState` is set again afterwards. E_FAIL
  // when rebuilding the renderer data fails.
  HRESULT DrawPickSurface(short restoreState);
};

}  // namespace vorerar
