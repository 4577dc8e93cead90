// Controllers, focus, drawing cycle, render mode and multisampling.
#include "controller/settings.h"
#include "host/dispatch.h"
#include "host/entries.h"

namespace vorerar::ops {

// Goes through Guard rather than OnController because the first call comes when no controller
// exists yet. An exception gives null, which the host can test for.
void* zimShowAppendController(HWND h) noexcept {
  return Guard<void*>(nullptr, [&] { return AppendController(h); });
}

void* zimShowSetCurrentController(HWND h) noexcept {
  // The fallback is evaluated before the switch is tried, so if an exception ends the switch the
  // host gets back the controller that was current beforehand.
  return Guard<void*>(CurrentController(), [&] { return SetCurrentController(h); });
}

void zimShowKillCurrentControllerFocus() noexcept {
  OnController([](zimShowController& c) { c.KillFocus(); });
}

void zimShowRecoverCurrentControllerFocus() noexcept {
  OnController([](zimShowController& c) { c.RecoverFocus(); });
}

void zimShowDeleteController(HWND h) noexcept {
  Guard([&] { DeleteController(h); });
}

void zimShowuseDirectXShow(int use) noexcept {
  // Only a zero moves the current controller to GDI; a nonzero value leaves its renderer as it is.
  // The setting is written in both cases, even without a controller.
  if (use == 0) OnController([](zimShowController& c) { c.SetRender(ZIM_RENDER_GDI); });
  Settings().directXAllowed = use;
}

int zimShowisUseDirectXShow() noexcept { return Settings().directXAllowed; }

void zimShowClear() noexcept {
  Guard([] { ClearControllers(); });
}

// Works on the controller of window h, which need not be the current one; a window without a
// controller is ignored.
void zimShowOnSize(HWND h, int width, int height) noexcept {
  OnWindow(h, [&](zimShowController& c) { c.OnSize(width, height); });
}

void zimShowReSetup() noexcept {
  OnController([](zimShowController& c) { c.ReSetup(); });
}

void zimShowPresent() noexcept {
  OnController([](zimShowController& c) { c.PresentAll(); });
}

void zimShowRefreshScreen() noexcept {
  OnController([](zimShowController& c) { c.RefreshScreen(); });
}

void zimShowRendering(HWND h) noexcept {
  OnWindow(h, [](zimShowController& c) { c.Paint(); });
}

void zimShowClearBufofRender() noexcept {
  OnController([](zimShowController& c) { c.ClearBufOfRenderAll(0); });
}

void zimShowSetRender(USHORT mode) noexcept {
  OnController([&](zimShowController& c) { c.SetRender(mode); });
}

// Reports the mode held by the controller, without asking the renderer itself.
USHORT zimShowGetCurRender() noexcept {
  return OnController(nocontroller::zimShowGetCurRender,
                      [](zimShowController& c) { return c.renderMode; });
}

void zimShowSetState(USHORT state) noexcept {
  OnController([&](zimShowController& c) { c.SetState(state); });
}

USHORT zimShowGetCurState() noexcept {
  return OnController(nocontroller::zimShowGetCurState,
                      [](zimShowController& c) { return c.state; });
}

void zimShowUpdatePickSurface(USHORT mode) noexcept {
  OnController([&](zimShowController& c) { c.UpdatePickSurface(mode); });
}

ULONG zimShowd3dMultiSampleType() noexcept {
  // Without a controller: the type the next device asks for.
  return OnController(ULONG{Settings().defaultMultiSampleType},
                      [](zimShowController& c) -> ULONG { return c.MultiSampleType(); });
}

ULONG zimShowmaxd3dMultiSampleType() noexcept {
  return OnController(nocontroller::zimShowmaxd3dMultiSampleType,
                      [](zimShowController& c) -> ULONG { return c.MaxMultiSampleType(); });
}

void zimShowSetd3dMultiSampleType(ULONG type) noexcept {
  // A type the current device does not make is refused: nothing changes.
  bool taken = OnController(true, [&](zimShowController& c) { return c.SetMultiSampleType(type); });
  if (taken) Settings().defaultMultiSampleType = type;
}

}  // namespace vorerar::ops
