#include "controller/controller.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "content/grip.h"
#include "content/text.h"
#include "content/transientdata.h"
#include "controller/renderfactory.h"
#include "controller/settings.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/winuser.h"
#include "render/render.h"
#include "store/container.h"
#include "store/line.h"
#include "store/mempool.h"
#include "store/mesh.h"

namespace vorerar {

namespace {

// The container of each fixed index; an index whose container is not part
// of the library stays null and every operation on it does nothing.
zimShowBufferContainer* MakeContainer(int index) {
  switch (index) {
    case kMeshContainer:
      return MakeMeshContainer();
    case kLineContainer:
      return MakeLineContainer();
    case kTextContainer:
      return MakeTextContainer();
    case kPointContainer:
      return MakePointContainer();
    default:
      return nullptr;
  }
}

// "三角面:%d,直线:%d,文字:%d,点:%d" in code page 936.
constexpr char kStatisticFormat[] =
    "\xc8\xfd\xbd\xc7\xc3\xe6:%d,\xd6\xb1\xcf\xdf:%d,\xce\xc4\xd7\xd6:%d,\xb5\xe3:%d";

// The dir addressed in each container by (mesh m, point p, line l, text t):
// mesh when m is not 0, the others when not -1; visited mesh, line, text,
// point.
template <typename F>
void ForAddressedDirs(const zimShowController& c, LONG m, ULONG p, ULONG l, ULONG t, F f) {
  const ULONG none = 0xFFFFFFFFu;
  if (m != 0) {
    if (zimShowBufferContainer* x = c.Container(kMeshContainer)) f(*x, m);
  }
  if (l != none) {
    if (zimShowBufferContainer* x = c.Container(kLineContainer)) f(*x, static_cast<LONG>(l));
  }
  if (t != none) {
    if (zimShowBufferContainer* x = c.Container(kTextContainer)) f(*x, static_cast<LONG>(t));
  }
  if (p != none) {
    if (zimShowBufferContainer* x = c.Container(kPointContainer)) f(*x, static_cast<LONG>(p));
  }
}

}  // namespace

zimShowController::zimShowController(HWND hwnd) : window(hwnd) {
  try {
    if (IsWindow(hwnd)) {
      gripContainer = new zimShowGripBufferContainer();
      tempData = new zimShowTempData();
      shortLifeData = new zimShowShortLifeData();
      renderFactory = new zimShowRenderFactory(hwnd, ZIM_RENDER_GDI);
      gripContainer->SetRender(renderFactory->CurrentRender());
    }
    containers.reserve(kContainerCount);
    for (int i = 0; i < kContainerCount; ++i) {
      std::unique_ptr<zimShowBufferContainer> c(MakeContainer(i));
      if (c != nullptr) c->SetRender(CurrentRender());
      containers.push_back(c.release());
    }
  } catch (...) {
    DestroyMembers();
    throw;
  }
  if (renderFactory != nullptr) Setup();
}

zimShowController::~zimShowController() { DestroyMembers(); }

void zimShowController::DestroyMembers() {
  if (focusBitmap != nullptr) DeleteObject(focusBitmap);
  focusBitmap = nullptr;
  delete gripContainer;
  gripContainer = nullptr;
  delete tempData;
  tempData = nullptr;
  delete shortLifeData;
  shortLifeData = nullptr;
  delete renderFactory;
  renderFactory = nullptr;
  for (zimShowBufferContainer*& c : containers) {
    delete c;
    c = nullptr;
  }
  containers.clear();
}

zimShowRender* zimShowController::CurrentRender() const {
  return renderFactory != nullptr ? renderFactory->CurrentRender() : nullptr;
}

void zimShowController::PlaceCoordAxis() {
  zimShowRender* r = CurrentRender();
  if (r == nullptr) return;
  // This writes the camera's axis point, so it must run before the point is read below; the camera
  // is a reference into the same record.
  PlaceAxisPoint(*renderFactory->DeviceRecord());
  const zimShowCamera& camera = renderFactory->DeviceRecord()->camera;
  r->viewMode = static_cast<short>(camera.viewMode);
  r->PlaceCoordAxis(static_cast<float>(camera.scale), camera.axisPoint.x, camera.axisPoint.y,
                    camera.axisPoint.z);
}

void zimShowController::DrawScene() {
  // The order comes from showOrder, by default 1, 0, 2, 3, so container 1 is drawn before
  // container 0. Grips come last, after all containers.
  for (int index : showOrder) {
    if (zimShowBufferContainer* c = Container(index)) c->Render();
  }
  if (gripContainer != nullptr) gripContainer->Render();
}

// Walks selectOrder, which is separate from the display order, and leaves the grips out.
void zimShowController::DrawPickIds() {
  for (int index : selectOrder) {
    if (zimShowBufferContainer* c = Container(index)) c->RenderPick();
  }
}

// The first step that fails ends the setup with E_FAIL, before the change mark is set and before
// anything is refreshed.
HRESULT zimShowController::Setup() {
  zimShowRender* r = CurrentRender();
  if (r == nullptr) return E_FAIL;
  r->SetRenderStates();
  if (FAILED(r->RestoreObjects())) return E_FAIL;
  PlaceCoordAxis();
  for (zimShowBufferContainer* c : containers) {
    if (c != nullptr && FAILED(c->SetupRenderData())) return E_FAIL;
  }
  if (tempData != nullptr) tempData->PrepareTempData(r);
  if (shortLifeData != nullptr) shortLifeData->HandShortLifeData(r);
  if (gripContainer != nullptr && FAILED(gripContainer->SetupRenderData())) return E_FAIL;
  // Makes the next ViewRefresh of a renderer without Direct3D re-project all containers by force.
  // When ViewRefresh itself calls Setup, that happens later in the same call.
  renderFactory->DeviceRecord()->camera.changedMark = 1;
  r->SetFrameCache(1);
  return Refresh();
}

// The result is also kept in lastRefresh, from which Paint learns whether the saved frame can be
// used. Success is 1, a positive HRESULT that passes SUCCEEDED. A scene pass that does not begin
// still counts as success.
HRESULT zimShowController::Refresh() {
  zimShowRender* r = CurrentRender();
  if (r == nullptr || FAILED(r->ClearBackground())) {
    lastRefresh = E_FAIL;
    return E_FAIL;
  }
  if (FAILED(DrawPickSurface(0))) {
    lastRefresh = E_FAIL;
    return E_FAIL;
  }
  // Cleared once more because the pick drawing ran since the first clear.
  r->ClearBackground();
  if (SUCCEEDED(r->BeginPass(kPassScene))) {
    DrawScene();
    r->EndPass(0);
  }
  lastRefresh = 1;
  return 1;
}

HRESULT zimShowController::DrawPickSurface(short restoreState) {
  zimShowRender* r = CurrentRender();
  if (r == nullptr) return E_FAIL;
  // The plain case: ids are drawn from the renderer data as they are. Only pick mode 1 in a state
  // other than 1 needs the detour through state 1 below.
  if (pickMode != 1 || state == 1) {
    if (SUCCEEDED(r->BeginPass(kPassPick))) {
      DrawPickIds();
      r->EndPass(0);
    }
    return 1;
  }
  // Meshes go into the pick surface as shaded faces, and only their ids do;
  // then the renderer data are rebuilt for the display state.
  if (FAILED(r->SetState(1))) return 1;
  // The buffers belong to the old state, so they are dropped before the meshes are set up for
  // state 1. Only meshes are rebuilt, as nothing else is drawn in this pass.
  ClearBufOfRenderAll(0);
  zimShowBufferContainer* meshes = Container(kMeshContainer);
  if (meshes != nullptr) meshes->SetupRenderData();
  if (SUCCEEDED(r->BeginPass(kPassPick))) {
    if (meshes != nullptr) meshes->RenderPick();
    r->EndPass(0);
  }
  if (FAILED(r->SetState(restoreState))) return 1;
  // The buffers now hold the meshes of state 1 only. Dropping them means every container and the
  // grips must be set up again, not just the meshes.
  ClearBufOfRenderAll(0);
  r->RestoreObjects();
  for (zimShowBufferContainer* c : containers) {
    if (c != nullptr && FAILED(c->SetupRenderData())) return E_FAIL;
  }
  if (gripContainer != nullptr) gripContainer->SetupRenderData();
  r->SetRenderStates();
  PlaceCoordAxis();
  return 1;
}

void zimShowController::UpdatePickSurface(USHORT mode) {
  if (renderFactory == nullptr) return;
  pickMode = mode;
  // Passes the current display state, so the detour for pick mode 1 ends in the state it started
  // from.
  DrawPickSurface(static_cast<short>(state));
}

void zimShowController::AttachRender() {
  zimShowRender* r = CurrentRender();
  for (zimShowBufferContainer* c : containers) {
    if (c != nullptr) c->SetRender(r);
  }
  if (gripContainer != nullptr) gripContainer->SetRender(r);
}

void zimShowController::SetRender(USHORT mode) {
  if (renderFactory == nullptr) return;
  zimShowDeviceRecord* record = renderFactory->DeviceRecord();
  if (mode == ZIM_RENDER_DIRECT3D &&
      (Settings().directXAllowed == 0 || record->deviceAvailable != 1)) {
    return;
  }
  if (mode == renderMode) {
    if (mode != ZIM_RENDER_PRINT) return;
    // Printing again (onto the page the host has handed over since): one
    // scene pass at the print scale.
    if (zimShowRender* r = CurrentRender()) {
      r->ClearBackground();
      PlaceCoordAxis();
      if (SUCCEEDED(r->BeginPass(kPassScene))) {
        DrawScene();
        r->EndPass(0);
      }
    }
    return;
  }
  if (mode <= ZIM_RENDER_PRINT) {
    // A renderer that could not be created is never selected.
    if (renderFactory->renders[mode] == nullptr) return;
    renderFactory->SelectRender(mode);
    // The page is drawn at the camera's scale: the print scale when the
    // host has set one, else the window's own.
    if (mode == ZIM_RENDER_PRINT) ViewRefresh(1, 0);
  }
  zimShowRender* r = CurrentRender();
  if (r == nullptr) return;
  const bool backFromPrint =
      renderMode == ZIM_RENDER_PRINT && r != renderFactory->renders[ZIM_RENDER_PRINT];
  // The mode is stored before the paint: a paint that finds no device falls
  // back to GDI when another mode is stored, and would otherwise switch
  // again from inside this switch, without end.
  renderMode = mode;
  PlaceCoordAxis();
  AttachRender();
  r->SetState(static_cast<short>(state));
  ClearBufOfRenderAll(1);
  if (!backFromPrint) {
    Setup();
    Paint();
    return;
  }
  // Back on the screen: the window's own scale again, and no interaction
  // left running (picks would end it instead of picking).
  if (screenScale.has_value()) {
    zimShowCamera& camera = record->camera;
    camera.scale = *screenScale;
    camera.farPerScale = camera.scale != 0.0 ? camera.farDistance / camera.scale : 0.0;
    camera.RecomputeFrame();
    camera.changedMark = 1;
    screenScale.reset();
  }
  ViewRefresh(0, 1);
}

HRESULT zimShowController::DeviceReset() {
  if (renderFactory == nullptr) return E_FAIL;
  StopInteractionTimer();
  // Direct3D 9 refuses to reset a device while default-pool resources are still held, so every
  // renderer is told first, not only the current one. Recreating the device is the fallback when
  // the reset fails.
  renderFactory->ForEachRender([](zimShowRender& r) { r.OnLostDevice(); });
  if (FAILED(renderFactory->ResetDevice()) && FAILED(renderFactory->RecreateDevice())) {
    return E_FAIL;
  }
  return FAILED(ViewRefresh(0, 1)) ? E_FAIL : 1;
}

// Like DeviceReset, but goes straight to a new device without trying a reset.
void zimShowController::ReSetup() {
  if (renderFactory == nullptr) return;
  StopInteractionTimer();
  renderFactory->ForEachRender([](zimShowRender& r) { r.OnLostDevice(); });
  if (FAILED(renderFactory->RecreateDevice())) return;
  ViewRefresh(0, 1);
}

bool zimShowController::SetMultiSampleType(DWORD type) {
  if (renderFactory == nullptr) return true;
  if (!MultiSampleTypeUsable(*renderFactory->DeviceRecord(), type)) return false;
  // RecreateDevice takes no arguments, so the type has to be in the record before the call.
  renderFactory->DeviceRecord()->multiSampleType = type;
  renderFactory->RecreateDevice();
  Setup();
  ViewRefresh(0, 0);
  Refresh();
  return true;
}

void zimShowController::KillFocus() {
  zimShowRender* r = CurrentRender();
  RECT client{};
  if (r == nullptr || !IsWindow(window) || !GetClientRect(window, &client)) return;
  int w = client.right - client.left, h = client.bottom - client.top;
  if (focusBitmap != nullptr) DeleteObject(focusBitmap);
  focusBitmap = nullptr;
  if (HDC dc = GetDC(window)) {
    focusBitmap = CreateCompatibleBitmap(dc, w, h);
    ReleaseDC(window, dc);
  }
  if (focusBitmap != nullptr) {
    std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    // The saved frame may be larger than the client area: ask first. A
    // renderer without a frame (the print renderer) answers with the view's
    // height, not a size, and gives no bits per pixel: nothing to make room for.
    unsigned char* none = nullptr;
    int pitch = 0;
    int needed = r->GetDrawSurfaceData(&none, &pitch);
    if (pitch <= 0) needed = 0;
    std::vector<unsigned char> pixels(std::max<std::size_t>(bytes, needed > 0 ? needed : 0));
    unsigned char* out = pixels.data();
    r->GetDrawSurfaceData(&out, &pitch);
    SetBitmapBits(focusBitmap, static_cast<DWORD>(bytes), pixels.data());
  }
  ClearBufOfRenderAll(0);
  focusCamera = renderFactory->DeviceRecord()->camera;
  delete renderFactory;
  renderFactory = nullptr;
  // Nothing may keep pointing at the renderers that are gone.
  AttachRender();
  if (tempData != nullptr) tempData->renderer = nullptr;
  if (shortLifeData != nullptr) shortLifeData->renderer = nullptr;
}

void zimShowController::RecoverFocus() {
  if (renderFactory != nullptr || !IsWindow(window)) return;
  renderFactory = new zimShowRenderFactory(window, renderMode);
  if (focusCamera.has_value()) {
    zimShowCamera& camera = renderFactory->DeviceRecord()->camera;
    camera = *focusCamera;
    camera.changedMark = 1;
    // The window may have been resized while the focus was away, when
    // nothing could be told of it.
    RECT client{};
    if (GetClientRect(window, &client) && client.right > client.left &&
        client.bottom > client.top) {
      camera.SetViewSize(client.right - client.left, client.bottom - client.top);
    }
    camera.RecomputeFrame();
  }
  focusCamera.reset();
  PlaceCoordAxis();
  AttachRender();
  // The new renderers start in wire frame; a renderer that is already in
  // the controller's state refuses the change, and everything is set up
  // and drawn anyway, so the window shows its view and picks at once.
  if (zimShowRender* r = CurrentRender()) r->SetState(static_cast<short>(state));
  ClearBufOfRenderAll(1);
  ViewRefresh(0, 1);
}

void zimShowController::DrawSceneInPass(short passNumber, int frameIndex) {
  zimShowRender* r = CurrentRender();
  if (r == nullptr) return;
  r->ClearBackground();
  if (SUCCEEDED(r->BeginPass(passNumber))) {
    DrawScene();
    r->EndPass(frameIndex);
  }
}

// Returns 0 when the picture was drawn and 1 without a renderer, unlike the HRESULT methods here,
// where 1 means success.
LONG zimShowController::GetBitmap(unsigned char* pixels, int pixelWidth, int pixelHeight) {
  zimShowRender* r = CurrentRender();
  if (r == nullptr) return 1;
  if (tempData != nullptr) tempData->ClearTransientSet();
  zimShowCamera& camera = renderFactory->DeviceRecord()->camera;
  // A full copy, so that the size and everything else derived for the picture can be undone in one
  // assignment at the end.
  zimShowCamera kept = camera;
  camera.SetViewSize(pixelWidth, pixelHeight);
  ViewRefresh(1, 0);
  // The interactive ViewRefresh just above switched the frame cache off; it is switched on again
  // before the scene pass whose frame is read back below.
  r->SetFrameCache(1);
  DrawSceneInPass(kPassScene, 0);
  if (pixels != nullptr && pixelWidth > 0 && pixelHeight > 0) {
    // Never more than the caller's width x height x 4 bytes, whatever size
    // the saved frame has.
    std::size_t room =
        static_cast<std::size_t>(pixelWidth) * static_cast<std::size_t>(pixelHeight) * 4;
    unsigned char* none = nullptr;
    int pitch = 0;
    int needed = r->GetDrawSurfaceData(&none, &pitch);
    // A 640 x 480 request has room for 1228800 bytes. A frame of that size or less is written
    // straight to the caller; a larger one goes through a temporary buffer and only its first
    // 1228800 bytes are copied.
    if (needed > 0 && static_cast<std::size_t>(needed) <= room) {
      r->GetDrawSurfaceData(&pixels, &pitch);
    } else if (needed > 0) {
      std::vector<unsigned char> frame(static_cast<std::size_t>(needed));
      unsigned char* out = frame.data();
      r->GetDrawSurfaceData(&out, &pitch);
      std::memcpy(pixels, frame.data(), room);
    }
  }
  camera = kept;
  ViewRefresh(0, 0);
  return 0;
}

int zimShowController::RenderFrameSurface(ULONG index) {
  zimShowRender* r = CurrentRender();
  if (r == nullptr || r->RenderFrameSurface(static_cast<int>(index)) == 0) return 0;
  if (FAILED(r->Present()) && FAILED(DeviceReset())) return 0;
  // Makes the next Paint return at once, so the recorded frame stays on screen instead of being
  // replaced by the live scene.
  skipPaint = 1;
  return 1;
}

double zimShowController::SetPrintViewScale(double scale) {
  if (renderFactory == nullptr) return 0.0;
  zimShowDeviceRecord& record = *renderFactory->DeviceRecord();
  zimShowCamera& camera = record.camera;
  zimShowSettings& s = Settings();
  double previous = camera.scale;
  // A page at a scale of 0 (or one that is not finite) would show nothing
  // and convert every pixel to NaN: refused, nothing changes.
  if (!UsableScale(scale)) return previous;
  // The window comes back to its own scale when printing ends.
  if (!screenScale.has_value()) screenScale = previous;
  CRect& a = s.printArea[0];
  CRect& b = s.printArea[1];
  LONG* corners[4][2] = {
      {&a.left, &a.top}, {&a.right, &a.bottom}, {&b.left, &b.top}, {&b.right, &b.bottom}};
  D3DXVECTOR3 world[4];
  for (int i = 0; i < 4; ++i) world[i] = UnprojectPoint(record, *corners[i][0], *corners[i][1]);
  camera.scale = scale;
  camera.farPerScale = scale != 0.0 ? camera.farDistance / scale : 0.0;
  camera.RecomputeFrame();
  ViewRefresh(1, 0);
  // The print area keeps covering the same part of the world.
  for (int i = 0; i < 4; ++i) {
    POINT p = ProjectPoint(record, world[i]);
    *corners[i][0] = p.x;
    *corners[i][1] = p.y;
  }
  // Corners far outside the window saturate; so does their distance.
  s.printAreaHeight = static_cast<LONG>(
      std::clamp<long long>(static_cast<long long>(b.bottom) - b.top, INT32_MIN, INT32_MAX));
  return previous;
}

void zimShowController::Paint() {
  if (skipPaint != 0) {
    skipPaint = 0;
    return;
  }
  zimShowRender* r = CurrentRender();
  if (r == nullptr) return;
  // The device record is shared by all three renderers, so a missing or
  // lost device stops the GDI and print renderers too.
  zimShowDeviceRecord* dr = r->device;
  if (dr == nullptr || dr->device == nullptr || dr->lost != 0) {
    zimShowDeviceRecord* own = renderFactory->DeviceRecord();
    if (own != nullptr && own->deviceAvailable == 0) {
      if (renderMode != ZIM_RENDER_GDI) {
        SetRender(ZIM_RENDER_GDI);  // the switch paints
        return;
      }
    } else if (FAILED(DeviceReset())) {
      return;
    }
    r = CurrentRender();
    if (r == nullptr) return;
  }
  if (r->GetFrameCache() != 0 && (SUCCEEDED(lastRefresh) || SUCCEEDED(Refresh()))) {
    r->RestoreFrame();
    if (SUCCEEDED(r->BeginPass(kPassOverlay))) {
      if (tempData != nullptr) tempData->DrawTempData(r, Container(kMeshContainer));
      if (gripContainer != nullptr) gripContainer->DrawOverGripMarker();
      r->EndPass(0);
    }
  } else {
    if (FAILED(r->ClearBackground())) return;
    if (SUCCEEDED(r->BeginPass(kPassSceneUnsaved))) {
      DrawScene();
      r->EndPass(0);
    }
  }
  if (SUCCEEDED(r->BeginPass(kPassTransient))) {
    if (shortLifeData != nullptr && shortLifeData->renderer != nullptr) {
      shortLifeData->DrawShortLifeData();
    }
    r->EndPass(0);
  }
  r->Present();
}

HRESULT zimShowController::ViewRefresh(int interactive, int rebuild) {
  interaction = interactive;
  if (renderFactory == nullptr) return E_FAIL;
  zimShowDeviceRecord* record = renderFactory->DeviceRecord();
  if (record->device != nullptr) BuildView(*record);
  if (rebuild != 0 && FAILED(Setup())) return E_FAIL;
  zimShowRender* r = CurrentRender();
  if (r == nullptr) return E_FAIL;
  PlaceCoordAxis();
  if (r->IsDirect3D() == 0) {
    zimShowCamera& camera = record->camera;
    int force = camera.changedMark != 0 ? 1 : 0;
    if (force != 0) {
      camera.lastScale = camera.scale;
      camera.lastTarget = camera.target;
    }
    for (zimShowBufferContainer* c : containers) {
      if (c != nullptr) c->UpdateScreenCoord(force);
    }
    if (shortLifeData != nullptr) shortLifeData->ProjectShortLifeData();
    camera.changedMark = 0;
  }
  if (gripContainer != nullptr) gripContainer->UpdateScreenCoord(0);
  if (interactive == 0 && r->IsDirect3D() != 0) {
    // A settled view that shows texts larger than their glyphs were
    // flattened for.
    if (auto* texts = dynamic_cast<zimShowTextBufferContainer*>(Container(kTextContainer))) {
      texts->RefineGlyphs();
    }
  }
  r->SetFrameCache(interactive == 0 ? 1 : 0);
  if (interactive == 0) {
    StopInteractionTimer();
    if (SUCCEEDED(Refresh())) Paint();
  }
  return 1;
}

void zimShowController::SetState(USHORT newState) {
  zimShowRender* r = CurrentRender();
  if (r == nullptr) return;
  // A state the renderer refuses is not stored, and nothing is rebuilt or painted.
  if (FAILED(r->SetState(static_cast<short>(newState)))) return;
  ClearBufOfRenderAll(1);
  Setup();
  Paint();
  state = newState;
}

void zimShowController::ClearData() {
  // The renderers keep screen buffers in the window's pool too: they go
  // first, so nothing points into the pool released below.
  ClearBufOfRenderAll(0);
  for (zimShowBufferContainer* c : containers) {
    if (c != nullptr) c->ClearBufofData();
  }
  if (gripContainer != nullptr) gripContainer->ClearBufofData();
  if (tempData != nullptr) tempData->ReleaseTransientSet();
  if (shortLifeData != nullptr) shortLifeData->ReleaseTransientSet();
  // Containers keep no pool memory past ClearBufofData, so the whole pool
  // can go back to the system in one step; unless the data is about to be
  // filled again (an open), which its free blocks then serve.
  if (!HeapRecycling::Active()) {
    ReleasePool(window);
    SelectPool(window);
  }
}

// Setup ends in Refresh and not in Paint, so this does not reach the Present call there.
void zimShowController::PresentAll() {
  if (renderFactory == nullptr) return;
  ClearBufOfRenderAll(0);
  Setup();
}

void zimShowController::RefreshScreen() {
  if (renderFactory != nullptr) Refresh();
}

void zimShowController::ClearBufOfRenderAll(int flag) {
  if (renderFactory != nullptr) {
    // Goes to every renderer, as those not selected now can hold buffers from earlier use.
    renderFactory->ForEachRender([flag](zimShowRender& r) { r.ClearBufOfRender(flag); });
  }
}

void zimShowController::OnSize(int width, int height) {
  if (renderFactory == nullptr) return;
  zimShowDeviceRecord* dr = renderFactory->DeviceRecord();
  dr->camera.SetViewSize(width, height);
  dr->camera.RecomputeFrame();
  if (dr->deviceAvailable == 0) {
    if (renderMode != ZIM_RENDER_GDI) SetRender(ZIM_RENDER_GDI);
  } else {
    DeviceReset();
  }
}

void zimShowController::StopInteractionTimer() {
  if (renderFactory != nullptr) KillTimer(renderFactory->DeviceRecord()->window, kInteractionTimer);
}

LONG zimShowController::EndInteractionByPick(int x) {
  // Only the value -1000 ends the drag; any other x changes nothing. The result is -1 either way.
  if (x == -1000) {
    StopInteractionTimer();
    interaction = 0;
    if (zimShowRender* r = CurrentRender()) {
      r->SetFrameCache(1);
      if (SUCCEEDED(Refresh())) Paint();
    }
  }
  return -1;
}

LONG zimShowController::EndInteractionByPicks() {
  if (SUCCEEDED(Refresh())) {
    // Switched off after the refresh, so the Paint below draws the scene directly instead of
    // restoring the saved frame. The drag is marked as ended only if the refresh succeeded.
    if (zimShowRender* r = CurrentRender()) r->SetFrameCache(0);
    Paint();
    interaction = 0;
  }
  return -1;
}

void zimShowController::SetCameraData(const D3DXVECTOR3& eye, const D3DXVECTOR3& target,
                                      const D3DXVECTOR3& up, LONG nearDistance, LONG farDistance,
                                      LONG width, LONG height, double scale, USHORT code) {
  if (renderFactory == nullptr) return;
  zimShowCamera& cam = renderFactory->DeviceRecord()->camera;
  cam.eye = eye;
  cam.target = target;
  cam.up = up;
  cam.nearDistance = nearDistance;
  cam.farDistance = farDistance;
  cam.farPerScale = cam.scale != 0.0 ? farDistance / cam.scale : 0.0;
  cam.SetViewSize(width, height);
  // A scale the camera cannot take leaves it at the one it has, so that the
  // conversions keep giving world points.
  if (UsableScale(scale)) {
    cam.scale = scale;
    cam.farPerScale = farDistance / scale;
  }
  if (cam.viewMode > 5) cam.changedMark = 1;
  cam.projectionFlag = static_cast<USHORT>(code & 8);
  cam.viewMode = static_cast<USHORT>(code & 7);
  cam.RecomputeFrame();
  // On the screen the host's scale is the window's own from now on, the
  // one it comes back to after printing.
  if (renderMode != ZIM_RENDER_PRINT) screenScale.reset();
}

const zimShowCamera* zimShowController::Camera() const {
  return renderFactory != nullptr ? &renderFactory->DeviceRecord()->camera : nullptr;
}

bool zimShowController::WorldToScreen(const D3DXVECTOR3& world, POINT& pixel) const {
  if (renderFactory == nullptr) return false;
  pixel = ProjectPoint(*renderFactory->DeviceRecord(), world);
  return true;
}

bool zimShowController::ScreenToWorld(LONG x, LONG y, D3DXVECTOR3& world) const {
  if (renderFactory == nullptr) return false;
  world = UnprojectPoint(*renderFactory->DeviceRecord(), x, y);
  return true;
}

void zimShowController::OpenAxis(int show) {
  if (renderFactory != nullptr) {
    renderFactory->ForEachRender([show](zimShowRender& r) { r.OpenAxis(show); });
  }
}

void zimShowController::SetModelToFit(int flag) {
  for (zimShowBufferContainer* c : containers) {
    if (c != nullptr) c->modelToFit = flag;
  }
}

void zimShowController::ClearDirs() {
  for (zimShowBufferContainer* c : containers) {
    if (c != nullptr) c->ClearDirs();
  }
}

int zimShowController::DirEmpty() const {
  for (zimShowBufferContainer* c : containers) {
    if (c != nullptr && c->DirEmpty() == 0) return 0;
  }
  return 1;
}

void zimShowController::ClearDir(LONG m, ULONG p, ULONG l, ULONG t) {
  ForAddressedDirs(*this, m, p, l, t, [](zimShowBufferContainer& x, LONG dir) { x.ClearDir(dir); });
}

void zimShowController::ShowDir(LONG m, ULONG p, ULONG l, ULONG t, int show) {
  ForAddressedDirs(*this, m, p, l, t,
                   [show](zimShowBufferContainer& x, LONG dir) { x.ShowDir(dir, show); });
}

void zimShowController::ScreenCoordDir(LONG m, ULONG p, ULONG l, ULONG t, int flag) {
  ForAddressedDirs(*this, m, p, l, t,
                   [flag](zimShowBufferContainer& x, LONG dir) { x.ScreenCoordDir(dir, flag); });
}

void zimShowController::WriteStatistic(char* buffer) const {
  LONG counts[kContainerCount] = {0, 0, 0, 0};
  for (int i = 0; i < kContainerCount; ++i) {
    if (zimShowBufferContainer* c = Container(i)) counts[i] = c->statisticCount;
  }
  char text[128];
  // LONG is int on Linux and long on Windows, 32 bits on both.
  int n = std::snprintf(text, sizeof text, kStatisticFormat, static_cast<int>(counts[0]),
                        static_cast<int>(counts[1]), static_cast<int>(counts[2]),
                        static_cast<int>(counts[3]));
  if (n > 0) std::memcpy(buffer, text, static_cast<std::size_t>(n));
}

void zimShowController::AllocBuffer(UINT meshVertices, UINT wires, UINT normals, UINT entries,
                                    UINT polygons, UINT lineVertices) {
  if (auto* meshes = dynamic_cast<zimShowMeshBufferContainer*>(Container(kMeshContainer))) {
    meshes->AllocBuffer(meshVertices, wires, normals, entries, polygons);
  }
  if (auto* lines = dynamic_cast<zimShowLineBufferContainer*>(Container(kLineContainer))) {
    lines->AllocBuffer(lineVertices);  // and half as many more polylines
  }
}

void zimShowController::Trianglize() {
  if (auto* meshes = dynamic_cast<zimShowMeshBufferContainer*>(Container(kMeshContainer))) {
    meshes->Trianglize(progress);
  }
}

void zimShowController::ApplyBackgroundColor(USHORT ignored, USHORT r, USHORT g, USHORT b) {
  if (renderFactory == nullptr) return;
  for (ZimRenderMode mode : {ZIM_RENDER_DIRECT3D, ZIM_RENDER_GDI}) {
    if (zimShowRender* x = renderFactory->renders[mode]) x->SetBackgroundColor(ignored, r, g, b);
  }
}

void zimShowController::ApplyTextScale() {
  auto* texts = dynamic_cast<zimShowTextBufferContainer*>(Container(kTextContainer));
  if (texts != nullptr && texts->renderer != nullptr) texts->ApplyTextScaleToAll();
}

void zimShowController::SetTextPrecision(SHORT precision) {
  if (renderFactory == nullptr) return;
  SHORT p = precision == 0 ? SHORT{0} : std::clamp<SHORT>(precision, 1, 100);
  renderFactory->DeviceRecord()->textPrecision = p;
  if (auto* texts = dynamic_cast<zimShowTextBufferContainer*>(Container(kTextContainer))) {
    texts->RebuildTextMeshes();
  }
  Refresh();
}

DWORD zimShowController::MultiSampleType() const {
  // A controller that draws nothing (its handle is no window) has no device.
  if (renderFactory == nullptr || renderFactory->DeviceRecord() == nullptr) return 0;
  return renderFactory->DeviceRecord()->multiSampleType;
}

DWORD zimShowController::MaxMultiSampleType() const {
  return renderFactory != nullptr ? renderFactory->DeviceRecord()->maxMultiSampleType : 0;
}

LONG zimShowController::Pick(int x, int y) {
  // While the host drags, x = -1000 ends the drag; no pick is made.
  if (interaction != 0) return EndInteractionByPick(x);
  zimShowRender* r = CurrentRender();
  return r != nullptr ? r->Pick(x, y) : -1;
}

LONG zimShowController::Picks(LONG*& ids, int x, int y) {
  if (interaction != 0) return EndInteractionByPicks();
  zimShowRender* r = CurrentRender();
  return r != nullptr ? r->Picks(ids, x, y) : 0;
}

LONG zimShowController::RectPick(LONG*& ids, int x, int y, int width, int height) {
  zimShowRender* r = CurrentRender();
  return r != nullptr ? r->RectPick(ids, x, y, width, height) : 0;
}

void zimShowController::ClearTempData() {
  if (tempData != nullptr && IsWindow(window)) tempData->ClearTransientSet();
}

void zimShowController::PresentTempData() {
  zimShowRender* r = CurrentRender();
  if (r != nullptr && tempData != nullptr && IsWindow(window)) tempData->PrepareTempData(r);
}

void zimShowController::ClearShortLifeData() {
  if (renderFactory == nullptr || shortLifeData == nullptr) return;
  renderFactory->ForEachRender([](zimShowRender& r) { r.ClearTempBuffers(); });
  shortLifeData->ClearTransientSet();
}

void zimShowController::EndShortLifeData() {
  zimShowRender* r = CurrentRender();
  if (r == nullptr || shortLifeData == nullptr) return;
  renderFactory->ForEachRender([](zimShowRender& x) { x.ClearTempBuffers(); });
  shortLifeData->HandShortLifeData(r);
}

}  // namespace vorerar
