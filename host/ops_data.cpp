// Controller-wide data operations, orders and display settings.
#include <algorithm>

#include "controller/settings.h"
#include "host/dispatch.h"
#include "host/entries.h"

namespace vorerar::ops {

// The callback is kept in the current controller, not in the shared settings, so a controller made
// current later needs its own call.
void zimShowSetProgressCallBackFunc(zimShowProgressFunc fn) noexcept {
  OnController([&](zimShowController& c) { c.progress = fn; });
}

// The buffer receives output despite its const type: the cast passes it on as writable, so it must
// not be a string literal. A null buffer ends the call before a controller is looked up.
void zimShowCalStatistic(const char* buffer) noexcept {
  if (buffer == nullptr) return;
  // The caller's buffer is zeroed and large enough.
  OnController([&](zimShowController& c) { c.WriteStatistic(const_cast<char*>(buffer)); });
}

void zimShowClearBufofData() noexcept {
  OnController([](zimShowController& c) { c.ClearData(); });
}

void zimShowClearDirs() noexcept {
  OnController([](zimShowController& c) { c.ClearDirs(); });
}

int zimShowDirEmpty() noexcept {
  return OnController(nocontroller::zimShowDirEmpty,
                      [](zimShowController& c) { return c.DirEmpty(); });
}

void zimShowClearDir(LONG m, ULONG p, ULONG l, ULONG t) noexcept {
  OnController([&](zimShowController& c) { c.ClearDir(m, p, l, t); });
}

void zimShowShowDir(LONG m, ULONG p, ULONG l, ULONG t, int show) noexcept {
  OnController([&](zimShowController& c) { c.ShowDir(m, p, l, t, show); });
}

void zimShowScreenCoordDir(LONG m, ULONG p, ULONG l, ULONG t, int flag) noexcept {
  OnController([&](zimShowController& c) { c.ScreenCoordDir(m, p, l, t, flag); });
}

// The colour goes into the shared settings before the windows are told, so it is kept even when no
// controller is registered. The value a is not stored; it only reaches the controllers registered
// now. With a = 1, r = 10, g = 20, b = 30 the stored array becomes 10, 20, 30.
void zimShowSetColorofBackground(USHORT a, USHORT r, USHORT g, USHORT b) noexcept {
  USHORT* bg = Settings().background;
  bg[0] = r;
  bg[1] = g;
  bg[2] = b;
  // Every window draws on it.
  Guard([&] {
    // This loop reads the registry directly instead of going through OnController, so it needs its
    // own Guard: an exception leaving a noexcept function would end the process.
    for (const auto& entry : Registry().controllers) {
      if (zimShowController* c = entry.second) c->ApplyBackgroundColor(a, r, g, b);
    }
  });
}

// Returns the settings' own array in the order r, g, b, so a write through the pointer changes the
// setting without telling any window.
USHORT* zimShowcolorofBackground() noexcept { return Settings().background; }

void zimShowAllocBuffer(UINT c1, UINT c2, UINT c3, UINT c4, UINT c5, UINT c6, UINT c7,
                        UINT c8) noexcept {
  // Reserves room before a large load: c1 to c5 in the mesh container, c7
  // in the line container; c6 and c8 are not used (hosts pass anything
  // there, and points created one by one grow by the buffers' rule).
  (void)c6;
  (void)c8;
  // c7 moves up to the sixth place: arguments 1, 2, 3, 4, 5, 6, 7, 8 arrive as 1, 2, 3, 4, 5, 7.
  OnController([&](zimShowController& c) { c.AllocBuffer(c1, c2, c3, c4, c5, c7); });
}

void zimShowShowLineWidth(int on) noexcept { Settings().showLineWidth = on; }
int zimShowIsShowLineWidth() noexcept { return Settings().showLineWidth; }
void zimShowSetShowScaleofLineWidth(SHORT scale) noexcept { Settings().lineWidthScale = scale; }
SHORT zimShowGetShowScaleofLineWidth() noexcept { return Settings().lineWidthScale; }
void zimShowShowPointSize(int on) noexcept { Settings().showPointSize = on; }
int zimShowIsShowPointSize() noexcept { return Settings().showPointSize; }
void zimShowSetShowScaleofPointSize(SHORT scale) noexcept { Settings().pointSizeScale = scale; }
SHORT zimShowGetShowScaleofPointSize() noexcept { return Settings().pointSizeScale; }
void zimShowHideInVisible(int on) noexcept { Settings().hideInvisible = on; }

void zimShowSetTextScale(float scale) noexcept {
  Settings().textScale = scale;
  // ApplyTextScale is not given the scale, so the setting is stored first. Only the current
  // controller is told here.
  OnController([](zimShowController& c) { c.ApplyTextScale(); });
}

// Any nonzero model is stored as 1, so a host that sets 5 reads back 1.
void zimShowSetColorModel(USHORT model) noexcept { Settings().colorModel = model != 0 ? 1 : 0; }
USHORT zimShowcolorModel() noexcept { return static_cast<USHORT>(Settings().colorModel); }

void zimShowSetPrecisionofD3DText(SHORT precision) noexcept {
  OnController([&](zimShowController& c) { c.SetTextPrecision(precision); });
}

// Exactly four values are read, so the host's array must hold at least four. They are copied, and
// the host may reuse its array afterwards.
void zimShowSetShowOrder(int* order) noexcept {
  if (order == nullptr) return;
  OnController([&](zimShowController& c) { std::copy(order, order + 4, c.showOrder); });
}

// With a controller this is its own showOrder, not a copy: writing through the pointer changes the
// order directly.
int* zimShowGetShowOrder() noexcept {
  return OnController(nocontroller::zimShowGetShowOrder,
                      [](zimShowController& c) -> int* { return c.showOrder; });
}

void zimShowSetSelectOrder(int* order) noexcept {
  if (order == nullptr) return;
  OnController([&](zimShowController& c) { std::copy(order, order + 4, c.selectOrder); });
}

int* zimShowGetSelectOrder() noexcept {
  return OnController(nocontroller::zimShowGetSelectOrder,
                      [](zimShowController& c) -> int* { return c.selectOrder; });
}

}  // namespace vorerar::ops
