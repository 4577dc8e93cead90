// Controller-wide data operations, orders and display settings.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "content/point.h"
#include "content/text.h"
#include "controller/renderfactory.h"
#include "controller/settings.h"
#include "host/dispatch.h"
#include "host/entries.h"
#include "render/render.h"
#include "store/container.h"
#include "store/line.h"
#include "store/mesh.h"

namespace vorerar::ops {

namespace {

// "三角面:%d,直线:%d,文字:%d,点:%d" in code page 936.
constexpr char kStatisticFormat[] =
    "\xc8\xfd\xbd\xc7\xc3\xe6:%d,\xd6\xb1\xcf\xdf:%d,\xce\xc4\xd7\xd6:%d,\xb5\xe3:%d";

// The dir addressed in each container by (mesh m, point p, line l, text t):
// mesh when m is not 0, the others when not -1; visited mesh, line, text,
// point.
template <typename F>
void ForAddressedDirs(zimShowController& c, LONG m, ULONG p, ULONG l, ULONG t, F f) {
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

void zimShowSetProgressCallBackFunc(zimShowProgressFunc fn) noexcept {
  OnController([&](zimShowController& c) { c.progress = fn; });
}

void zimShowCalStatistic(const char* buffer) noexcept {
  if (buffer == nullptr) return;
  OnController([&](zimShowController& c) {
    LONG counts[kContainerCount] = {0, 0, 0, 0};
    for (int i = 0; i < kContainerCount; ++i) {
      if (zimShowBufferContainer* x = c.Container(i)) counts[i] = x->statisticCount;
    }
    char text[128];
    // LONG is int on Linux and long on Windows, 32 bits on both.
    int n = std::snprintf(text, sizeof text, kStatisticFormat, static_cast<int>(counts[0]),
                          static_cast<int>(counts[1]), static_cast<int>(counts[2]),
                          static_cast<int>(counts[3]));
    // The caller's buffer is zeroed and large enough; no terminating zero.
    if (n > 0) std::memcpy(const_cast<char*>(buffer), text, static_cast<std::size_t>(n));
  });
}

void zimShowClearBufofData() noexcept {
  OnController([](zimShowController& c) { c.ClearData(); });
}

void zimShowClearDirs() noexcept {
  OnController([](zimShowController& c) {
    for (zimShowBufferContainer* x : c.containers) {
      if (x != nullptr) x->ClearDirs();
    }
  });
}

int zimShowDirEmpty() noexcept {
  return OnController<int>(0, [](zimShowController& c) {
    for (zimShowBufferContainer* x : c.containers) {
      if (x != nullptr && x->DirEmpty() == 0) return 0;
    }
    return 1;
  });
}

void zimShowClearDir(LONG m, ULONG p, ULONG l, ULONG t) noexcept {
  OnController([&](zimShowController& c) {
    ForAddressedDirs(c, m, p, l, t, [](zimShowBufferContainer& x, LONG dir) { x.ClearDir(dir); });
  });
}

void zimShowShowDir(LONG m, ULONG p, ULONG l, ULONG t, int show) noexcept {
  OnController([&](zimShowController& c) {
    ForAddressedDirs(c, m, p, l, t,
                     [show](zimShowBufferContainer& x, LONG dir) { x.ShowDir(dir, show); });
  });
}

void zimShowScreenCoordDir(LONG m, ULONG p, ULONG l, ULONG t, int flag) noexcept {
  OnController([&](zimShowController& c) {
    ForAddressedDirs(c, m, p, l, t,
                     [flag](zimShowBufferContainer& x, LONG dir) { x.ScreenCoordDir(dir, flag); });
  });
}

void zimShowSetColorofBackground(USHORT a, USHORT r, USHORT g, USHORT b) noexcept {
  USHORT* bg = Settings().background;
  bg[0] = r;
  bg[1] = g;
  bg[2] = b;
  // Every window draws on it: the Direct3D and GDI renderers of each
  // controller keep their own copies, and the print renderer's paper is not
  // told.
  for (const auto& entry : Registry().controllers) {
    zimShowController* c = entry.second;
    if (c == nullptr || c->renderFactory == nullptr) continue;
    for (ZimRenderMode mode : {ZIM_RENDER_DIRECT3D, ZIM_RENDER_GDI}) {
      if (zimShowRender* x = c->renderFactory->renders[mode]) x->SetBackgroundColor(a, r, g, b);
    }
  }
}

USHORT* zimShowcolorofBackground() noexcept { return Settings().background; }

void zimShowAllocBuffer(UINT c1, UINT c2, UINT c3, UINT c4, UINT c5, UINT c6, UINT c7,
                        UINT c8) noexcept {
  // Reserves room before a large load: c1 to c5 in the mesh container, c7
  // in the line container; c6 and c8 are not used (hosts pass anything
  // there, and points created one by one grow by the buffers' rule).
  (void)c6;
  (void)c8;
  OnController([&](zimShowController& c) {
    if (auto* meshes = dynamic_cast<zimShowMeshBufferContainer*>(c.Container(kMeshContainer))) {
      meshes->AllocBuffer(c1, c2, c3, c4, c5);
    }
    if (auto* lines = dynamic_cast<zimShowLineBufferContainer*>(c.Container(kLineContainer))) {
      lines->AllocBuffer(c7);  // c7 more vertices and c7 / 2 more polylines
    }
  });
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
  OnContainer<zimShowTextBufferContainer>([](zimShowTextBufferContainer& t) {
    if (t.renderer != nullptr) t.ApplyTextScaleToAll();
  });
}

void zimShowSetColorModel(USHORT model) noexcept { Settings().colorModel = model != 0 ? 1 : 0; }
USHORT zimShowcolorModel() noexcept { return static_cast<USHORT>(Settings().colorModel); }

void zimShowSetPrecisionofD3DText(SHORT precision) noexcept {
  OnController([&](zimShowController& c) {
    if (c.renderFactory == nullptr) return;
    SHORT p = precision == 0 ? SHORT{0} : std::clamp<SHORT>(precision, 1, 100);
    c.renderFactory->DeviceRecord()->textPrecision = p;
    if (auto* texts = dynamic_cast<zimShowTextBufferContainer*>(c.Container(kTextContainer))) {
      texts->RebuildTextMeshes();
    }
    c.Refresh();
  });
}

void zimShowSetShowOrder(int* order) noexcept {
  if (order == nullptr) return;
  OnController([&](zimShowController& c) { std::copy(order, order + 4, c.showOrder); });
}

int* zimShowGetShowOrder() noexcept {
  return OnController<int*>(nullptr, [](zimShowController& c) { return c.showOrder; });
}

void zimShowSetSelectOrder(int* order) noexcept {
  if (order == nullptr) return;
  OnController([&](zimShowController& c) { std::copy(order, order + 4, c.selectOrder); });
}

int* zimShowGetSelectOrder() noexcept {
  return OnController<int*>(nullptr, [](zimShowController& c) { return c.selectOrder; });
}

}  // namespace vorerar::ops
