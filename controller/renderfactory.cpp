/*
 * Creates, resets, re-creates and releases the Direct3D device that the three renderers share
 * through one device record, and switches between those renderers. Each creation or reset builds
 * fresh present parameters, then checks the display, then settles the multisample type, because
 * the multisample test uses the display format and device type found before it. Success is
 * returned as 1, so callers test with FAILED. Re-creation first keeps the existing Direct3D object
 * and falls back to building everything anew.
 */
#include "controller/renderfactory.h"

#include "controller/settings.h"
#include "platform/mfc/afxwin.h"
#include "platform/win/winuser.h"
#include "render/makers.h"

namespace vorerar {

// "显存不足，不能启动三维加速和扩展功能!"
const char kOutOfVideoMemoryMessage[] =
    "\xcf\xd4\xb4\xe6\xb2\xbb\xd7\xe3\xa3\xac\xb2\xbb\xc4\xdc\xc6\xf4\xb6\xaf\xc8\xfd\xce\xac"
    "\xbc\xd3\xcb\xd9\xba\xcd\xc0\xa9\xd5\xb9\xb9\xa6\xc4\xdc!";

namespace {

// Capabilities of the HAL device: device type, vertex processing, depth bias.
// False when they cannot be read.
bool ReadCaps(zimShowDeviceRecord& record, bool* hardwareTnL) {
  // The zeroed structure and the `ok` tests make a failed query report neither hardware vertex
  // processing nor depth bias.
  D3DCAPS9 caps{};
  bool ok = SUCCEEDED(record.direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps));
  *hardwareTnL = ok && (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
  record.depthBiasCapable = ok && (caps.RasterCaps & D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS) != 0 &&
                                    (caps.RasterCaps & D3DPRASTERCAPS_DEPTHBIAS) != 0
                                ? 1
                                : 0;
  return ok;
}

// Display mode and device check; fills the present parameters' format.
bool CheckDisplay(zimShowDeviceRecord& record, D3DPRESENT_PARAMETERS& pp, bool backBufferFromMode) {
  D3DDISPLAYMODE mode{};
  if (FAILED(record.direct3D->GetAdapterDisplayMode(0, &mode))) return false;
  record.displayFormat = mode.Format;
  // With D3DFMT_UNKNOWN a windowed device takes the format of the current display mode; a reset
  // names that format explicitly.
  pp.BackBufferFormat = backBufferFromMode ? mode.Format : D3DFMT_UNKNOWN;
  // A refused format still returns true: only the recorded display format changes, which later
  // multisample checks then use, while the back buffer format stays as set.
  if (FAILED(record.direct3D->CheckDeviceType(0, record.deviceType, mode.Format,
                                              pp.BackBufferFormat, TRUE))) {
    // The Direct3D renderer cannot pick on such a display.
    record.displayFormat = D3DFMT_R5G6B5;
  }
  return true;
}

// The back buffer size stays zero, so a windowed device takes it from the window's client area.
// Multisampling requires the discard swap effect.
D3DPRESENT_PARAMETERS PresentParameters() {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return pp;
}

// The multisample type the present parameters take: 0 when the device cannot
// give the requested one, so that the creation never fails for it.
void ChooseMultiSample(zimShowDeviceRecord& record, D3DPRESENT_PARAMETERS& pp) {
  // The first test is needed because MultiSampleTypeUsable accepts types above the maximum: with
  // 16 requested and a maximum of 4 it returns true, yet the type must become 0. The 0 is written
  // to the record too, so later creations start from it.
  if (record.multiSampleType > record.maxMultiSampleType ||
      !MultiSampleTypeUsable(record, record.multiSampleType)) {
    record.multiSampleType = 0;
  }
  pp.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(record.multiSampleType);
}

// The flag limits the message to one per run of failures; a successful creation sets it back to 1.
void NoteCreationFailure(zimShowDeviceRecord& record, HRESULT hr) {
  if (hr == D3DERR_OUTOFVIDEOMEMORY && record.deviceAvailable == 1) {
    record.deviceAvailable = 0;
    AfxMessageBox(kOutOfVideoMemoryMessage, MB_OK);
  }
}

}  // namespace

// Without a Direct3D object there is nothing to ask, so the type is accepted.
bool MultiSampleTypeUsable(const zimShowDeviceRecord& record, DWORD type) {
  if (type == 0 || type > record.maxMultiSampleType || record.direct3D == nullptr) return true;
  return SUCCEEDED(
      record.direct3D->CheckDeviceMultiSampleType(0, record.deviceType, record.displayFormat, TRUE,
                                                  static_cast<D3DMULTISAMPLE_TYPE>(type), nullptr));
}

// Reset fails while default-pool resources are held, so this runs before it. The frame list keeps
// its entry count, only its surfaces go.
void ReleaseFrameSurfaces(zimShowDeviceRecord& record, bool withTrace) {
  record.frameSurfaces.ReleaseSurfaces();
  ReleaseObject(record.pickSurface);
  ReleaseObject(record.savedFrame);
  if (withTrace) ReleaseObject(record.traceSurface);
  ReleaseObject(record.savedDepth);
  record.savedDepthFlag = 0;
}

HRESULT CreateDeviceFully(zimShowDeviceRecord& record, HWND window) {
  // The device goes before the Direct3D object that made it; both pointers are null afterwards, so
  // an early return leaves none dangling.
  ReleaseObject(record.device);
  ReleaseObject(record.direct3D);
  record.direct3D = Direct3DCreate9(0x80000020u);
  if (record.direct3D == nullptr) return E_FAIL;
  bool hardwareTnL = false;
  record.deviceType = ReadCaps(record, &hardwareTnL) ? D3DDEVTYPE_HAL : D3DDEVTYPE_NULLREF;
  record.behaviourFlags = hardwareTnL ? 0x42u : 0x22u;
  D3DPRESENT_PARAMETERS pp = PresentParameters();
  if (!CheckDisplay(record, pp, false)) return E_FAIL;
  if (record.deviceType == D3DDEVTYPE_NULLREF) {
    record.maxMultiSampleType = 0;
    record.multiSampleType = 0;
  } else {
    DWORD maximum = 16;
    // Halving tries 16, 8, 4, 2, 1 and ends at 0 if all are refused; if 16 and 8 fail and 4
    // passes, the maximum is 4.
    while (maximum != 0 && FAILED(record.direct3D->CheckDeviceMultiSampleType(
                               0, record.deviceType, record.displayFormat, TRUE,
                               static_cast<D3DMULTISAMPLE_TYPE>(maximum), nullptr))) {
      maximum /= 2;
    }
    record.maxMultiSampleType = maximum;
  }
  ChooseMultiSample(record, pp);
  HRESULT hr = record.direct3D->CreateDevice(0, record.deviceType, window, record.behaviourFlags,
                                             &pp, &record.device);
  if (FAILED(hr) || record.device == nullptr) {
    record.device = nullptr;
    NoteCreationFailure(record, hr);
    return E_FAIL;
  }
  record.window = window;
  record.lost = 0;
  record.deviceAvailable = 1;
  return 1;
}

HRESULT CreateDeviceWithExistingObject(zimShowDeviceRecord& record) {
  if (record.direct3D == nullptr) return E_FAIL;
  bool hardwareTnL = false;
  ReadCaps(record, &hardwareTnL);
  // Returning before anything is released leaves the old device and surfaces in place for the
  // caller's full re-creation.
  if (!hardwareTnL) return E_FAIL;
  record.behaviourFlags = 0x42;
  ReleaseFrameSurfaces(record, true);
  ReleaseObject(record.device);
  D3DPRESENT_PARAMETERS pp = PresentParameters();
  if (!CheckDisplay(record, pp, false)) return E_FAIL;
  ChooseMultiSample(record, pp);
  HRESULT hr = record.direct3D->CreateDevice(0, record.deviceType, record.window,
                                             record.behaviourFlags, &pp, &record.device);
  if (FAILED(hr) || record.device == nullptr) {
    record.device = nullptr;
    NoteCreationFailure(record, hr);
    return E_FAIL;
  }
  record.deviceAvailable = 1;
  // The new device stays in the record even when this test fails; the full re-creation that
  // follows in RecreateDevice releases it.
  if (record.device->TestCooperativeLevel() != D3D_OK) return E_FAIL;
  record.lost = 0;
  return 1;
}

HRESULT RecreateDeviceFully(zimShowDeviceRecord& record) {
  ReleaseFrameSurfaces(record, false);
  ReleaseObject(record.device);
  ReleaseObject(record.direct3D);
  if (!IsWindow(record.window)) AfxMessageBox("Isn't Window!", MB_OK);
  return CreateDeviceFully(record, record.window);
}

HRESULT ResetDeviceInPlace(zimShowDeviceRecord& record) {
  if (record.device == nullptr || record.direct3D == nullptr) return E_FAIL;
  ReleaseFrameSurfaces(record, true);
  if (record.device->TestCooperativeLevel() != D3D_OK) return E_FAIL;
  D3DPRESENT_PARAMETERS pp = PresentParameters();
  if (!CheckDisplay(record, pp, true)) return E_FAIL;
  ChooseMultiSample(record, pp);
  if (FAILED(record.device->Reset(&pp)) || record.device->TestCooperativeLevel() != D3D_OK) {
    return E_FAIL;
  }
  record.lost = 0;
  return 1;
}

zimShowRenderFactory::zimShowRenderFactory(HWND window, USHORT renderMode)
    : deviceRecord(std::make_unique<zimShowDeviceRecord>()) {
  deviceRecord->window = window;
  // The result is not checked: the renderers are made even when the record has no device.
  CreateDeviceFully(*deviceRecord, window);
  renders[ZIM_RENDER_DIRECT3D] = MakeD3DRender(deviceRecord.get());
  renders[ZIM_RENDER_GDI] = MakeGDIRender(deviceRecord.get());
  renders[ZIM_RENDER_PRINT] = MakePrintRender(deviceRecord.get());
  // The screen renderers draw on the process-wide background from the
  // start; the print renderer draws on paper and keeps its own rule.
  const USHORT* bg = Settings().background;
  for (zimShowRender* r : {renders[ZIM_RENDER_DIRECT3D], renders[ZIM_RENDER_GDI]}) {
    r->SetBackgroundColor(0, bg[0], bg[1], bg[2]);
  }
  SelectRender(renderMode);
}

zimShowRenderFactory::~zimShowRenderFactory() {
  // The renderers were given a pointer to the record, so they are deleted before its surfaces and
  // device are released.
  for (zimShowRender*& r : renders) {
    delete r;
    r = nullptr;
  }
  current = nullptr;
  zimShowDeviceRecord& d = *deviceRecord;
  Settings().defaultMultiSampleType = d.multiSampleType;
  ReleaseFrameSurfaces(d, true);
  // ReleaseFrameSurfaces left the entries in place; this sets the count to 0 as well.
  d.frameSurfaces.clear();
  ReleaseObject(d.device);
  ReleaseObject(d.direct3D);
}

void zimShowRenderFactory::SelectRender(USHORT mode) {
  // The mode is unsigned and print is the highest, so one comparison rejects every invalid index
  // into `renders`.
  if (mode > ZIM_RENDER_PRINT) return;
  if (mode == ZIM_RENDER_GDI) {
    // The saved frame, its depth and the pick surface belong to Direct3D frames.
    ReleaseObject(deviceRecord->pickSurface);
    ReleaseObject(deviceRecord->savedFrame);
    ReleaseObject(deviceRecord->savedDepth);
    deviceRecord->camera.changedMark = 1;
  }
  current = renders[mode];
}

HRESULT zimShowRenderFactory::ResetDevice() {
  if (deviceRecord == nullptr || FAILED(ResetDeviceInPlace(*deviceRecord))) return E_FAIL;
  // Only the current renderer is told of the reset; the other two are not called here.
  if (current != nullptr && FAILED(current->OnResetDevice())) return E_FAIL;
  return 1;
}

HRESULT zimShowRenderFactory::RecreateDevice() {
  zimShowDeviceRecord& record = *deviceRecord;
  // The second step runs only if the first fails, and copes with whatever the first had already
  // released.
  if (FAILED(CreateDeviceWithExistingObject(record)) && FAILED(RecreateDeviceFully(record))) {
    return E_FAIL;
  }
  if (record.device != nullptr) {
    BuildView(record);
    if (current != nullptr) current->RestoreObjects();
  }
  return 1;
}

}  // namespace vorerar
