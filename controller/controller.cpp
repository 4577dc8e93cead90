#include "controller/controller.h"

#include <memory>

#include "content/grip.h"
#include "content/transientdata.h"
#include "controller/renderfactory.h"
#include "platform/win/winuser.h"
#include "render/render.h"
#include "store/container.h"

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

}  // namespace

zimShowController::zimShowController(HWND hwnd) : window(hwnd) {
  try {
    if (IsWindow(hwnd)) {
      gripContainer = new zimShowGripBufferContainer();
      tempData = new zimShowTransientData();
      shortLifeData = new zimShowTransientData();
      renderFactory = new zimShowRenderFactory(hwnd, 1);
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
  // The focus bitmap is created and deleted by the focus operations.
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
  PlaceAxisPoint(*renderFactory->DeviceRecord());
  const zimShowCamera& camera = renderFactory->DeviceRecord()->camera;
  r->viewMode = static_cast<short>(camera.viewMode);
  r->PlaceCoordAxis(static_cast<float>(camera.scale), camera.axisPoint.x, camera.axisPoint.y,
                    camera.axisPoint.z);
}

void zimShowController::DrawScene() {
  for (int index : showOrder) {
    if (zimShowBufferContainer* c = Container(index)) c->Render();
  }
  if (gripContainer != nullptr) gripContainer->Render();
}

void zimShowController::DrawPickIds() {
  for (int index : selectOrder) {
    if (zimShowBufferContainer* c = Container(index)) c->RenderPick();
  }
}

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
  renderFactory->DeviceRecord()->camera.changedMark = 1;
  r->SetFrameCache(1);
  return Refresh();
}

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
  ClearBufOfRenderAll(0);
  zimShowBufferContainer* meshes = Container(kMeshContainer);
  if (meshes != nullptr) meshes->SetupRenderData();
  if (SUCCEEDED(r->BeginPass(kPassPick))) {
    if (meshes != nullptr) meshes->RenderPick();
    r->EndPass(0);
  }
  if (FAILED(r->SetState(restoreState))) return 1;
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
  DrawPickSurface(static_cast<short>(state));
}

void zimShowController::SwitchToGdi() {
  if (renderFactory == nullptr || renderFactory->renders[1] == nullptr) return;
  renderFactory->current = 1;
  renderMode = 1;
  zimShowRender* r = CurrentRender();
  for (zimShowBufferContainer* c : containers) {
    if (c != nullptr) c->SetRender(r);
  }
  if (gripContainer != nullptr) gripContainer->SetRender(r);
  if (SUCCEEDED(Setup())) Paint();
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
      if (renderMode != 1) {
        SwitchToGdi();
        return;
      }
    } else if (FAILED(renderFactory->ResetDevice())) {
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
  if (FAILED(r->SetState(static_cast<short>(newState)))) return;
  ClearBufOfRenderAll(1);
  Setup();
  Paint();
  state = newState;
}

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
    renderFactory->ForEachRender([flag](zimShowRender& r) { r.ClearBufOfRender(flag); });
  }
}

void zimShowController::OnSize(int width, int height) {
  if (renderFactory == nullptr) return;
  zimShowDeviceRecord* dr = renderFactory->DeviceRecord();
  dr->camera.SetViewSize(width, height);
  dr->camera.RecomputeFrame();
  if (dr->deviceAvailable == 0) {
    if (renderMode != 1) SwitchToGdi();
  } else if (SUCCEEDED(renderFactory->ResetDevice())) {
    ViewRefresh(0, 1);
  }
}

void zimShowController::StopInteractionTimer() {
  if (renderFactory != nullptr) KillTimer(renderFactory->DeviceRecord()->window, kInteractionTimer);
}

LONG zimShowController::EndInteractionByPick(int x) {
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
    if (zimShowRender* r = CurrentRender()) r->SetFrameCache(0);
    Paint();
    interaction = 0;
  }
  return -1;
}

}  // namespace vorerar
