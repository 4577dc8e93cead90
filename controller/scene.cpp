#include "controller/scene.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "controller/controller.h"
#include "controller/renderfactory.h"
#include "persist/scenefile.h"
#include "persist/section.h"
#include "platform/gdi/wingdi.h"
#include "platform/win/winbase.h"
#include "render/render.h"
#include "store/container.h"
#include "store/mempool.h"

namespace vorerar {

namespace {

// The camera section's items, in the order zimShowCamera::Store lays them
// out: eye, target, up, axis point, near, far, spare value, scale, far per
// scale, spare value 2, projection flag, view mode.
constexpr unsigned kCameraItems[] = {12, 12, 12, 12, 4, 4, 8, 8, 8, 8, 2, 2};
constexpr unsigned CameraItemBytes() {
  unsigned total = 0;
  for (unsigned n : kCameraItems) total += n;
  return total;
}
static_assert(CameraItemBytes() == zimShowCamera::kSectionBytes,
              "the camera items are the camera's stored bytes");

constexpr int kDefaultOrder[4] = {1, 0, 2, 3};

// A camera section item by item. Loading starts from the camera's own
// values, so an item the file cannot supply keeps its value; the camera then
// checks what it got (non-finite values give the default view).
void SerializeCamera(zimShowSerializeFilter& f, zimShowCamera& camera) {
  unsigned char bytes[zimShowCamera::kSectionBytes];
  camera.Store(bytes);
  unsigned at = 0;
  for (unsigned n : kCameraItems) {
    f.Transfer(bytes + at, n);
    at += n;
  }
  if (f.IsLoading()) camera.Load(bytes);
}

// An order read from a file must name each container once; any other set
// of four values gives the default order.
void SerializeOrder(zimShowSerializeFilter& f, int (&order)[4]) {
  int values[4];
  std::copy(order, order + 4, values);
  if (f.Transfer(values, sizeof values) == 0 || !f.IsLoading()) return;
  bool seen[4] = {false, false, false, false};
  bool permutation = true;
  for (int v : values) {
    if (v < 0 || v > 3 || seen[v]) {
      permutation = false;
      break;
    }
    seen[v] = true;
  }
  std::copy(permutation ? values : kDefaultOrder, (permutation ? values : kDefaultOrder) + 4,
            order);
}

bool HoldsNothing(const zimShowController& c) {
  for (zimShowBufferContainer* x : c.containers) {
    if (x != nullptr && x->IsEmpty() == 0) return false;
  }
  return true;
}

// The render mode of a file. A file saved while printing does not switch
// the window to the print renderer, which would draw onto whatever printer
// device context was handed over last and leave the window blank.
void LoadRenderMode(zimShowController& c, USHORT mode) {
  if (mode == ZIM_RENDER_PRINT) return;
  c.SetRender(mode);
}

// Frees a GDI object and a memory DC at the end of a scope.
struct GdiScratch {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  bool Select(HBITMAP b) {
    bitmap = b;
    if (dc == nullptr || b == nullptr) return false;
    previous = SelectObject(dc, b);
    return previous != nullptr;
  }
  ~GdiScratch() {
    if (dc != nullptr && previous != nullptr) SelectObject(dc, previous);
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
  }
};

}  // namespace

bool MakeThumbnail(zimShowRender& r, unsigned char* out) {
  if (out == nullptr) return false;
  unsigned char* none = nullptr;
  int bitsPerPixel = 0;
  const int needed = r.GetDrawSurfaceData(&none, &bitsPerPixel);
  if (needed <= 0 || bitsPerPixel != 32) return false;
  std::vector<unsigned char> frame(static_cast<std::size_t>(needed));
  unsigned char* into = frame.data();
  int rowBytes = 0;
  const int rows = r.GetDrawSurfaceData(&into, &rowBytes);
  if (rows <= 0 || rowBytes <= 0 || std::int64_t{rows} * rowBytes > needed) return false;
  const int w = rowBytes * 8 / bitsPerPixel, h = rows;

  // Aspect kept, centred; the strip left over on either side stays zero.
  int x = 0, y = 0, width = kThumbnailSide, height = kThumbnailSide;
  if (w > h) {
    y = static_cast<int>((1.0 - static_cast<double>(h) / w) * 128.0);
    height = kThumbnailSide - 2 * y;
  } else {
    x = static_cast<int>((1.0 - static_cast<double>(w) / h) * 128.0);
    width = kThumbnailSide - 2 * x;
  }
  GdiScratch picture, thumbnail;
  if (!picture.Select(CreateBitmap(w, h, 1, 32, frame.data())) ||
      !thumbnail.Select(CreateBitmap(kThumbnailSide, kThumbnailSide, 1, 32, nullptr))) {
    return false;
  }
  SetStretchBltMode(thumbnail.dc, HALFTONE);
  if (!StretchBlt(thumbnail.dc, x, y, width, height, picture.dc, 0, 0, w, h, SRCCOPY)) {
    return false;
  }
  std::vector<unsigned char> pixels(kThumbnailBytes);
  if (GetBitmapBits(thumbnail.bitmap, static_cast<LONG>(kThumbnailBytes), pixels.data()) !=
      static_cast<LONG>(kThumbnailBytes)) {
    return false;
  }
  std::memcpy(out, pixels.data(), kThumbnailBytes);
  return true;
}

void SerializeControllerSection(zimShowController& c, zimShowSerializeFilter& f) {
  const bool loading = f.IsLoading() != 0;
  if (loading) {
    c.ClearData();
    c.ClearBufOfRenderAll(0);
    for (zimShowBufferContainer* x : c.containers) {
      if (x != nullptr) x->ClearDirs();
    }
  }

  // Each value read is applied through its own operation; one the file
  // cannot supply keeps what the controller has.
  USHORT mode = c.renderMode;
  if (f.Item(mode) != 0 && loading) LoadRenderMode(c, mode);
  USHORT state = c.state;
  if (f.Item(state) != 0 && loading) c.SetState(state);
  if (section::InFile(f, kRevisionOrders)) {
    SerializeOrder(f, c.showOrder);
    SerializeOrder(f, c.selectOrder);
  }

  for (zimShowBufferContainer* x : c.containers) {
    if (x != nullptr) x->Serialize(&f);
  }

  zimShowDeviceRecord* record =
      c.renderFactory != nullptr ? c.renderFactory->DeviceRecord() : nullptr;
  if (!loading) {
    // Without a device record the default view is stored.
    zimShowCamera standard;
    SerializeCamera(f, record != nullptr ? record->camera : standard);
    return;
  }
  if (record != nullptr) SerializeCamera(f, record->camera);
  if (c.renderFactory != nullptr) {
    c.Setup();
    c.ViewRefresh(0, 0);
  }
}

LoadReport LoadScene(zimShowController& c, zimShowSerializeFilter& f) {
  if (f.IsLoading() == 0) return LoadReport{};
  SerializeSceneFile(f, nullptr,
                     [&c](zimShowSerializeFilter& g) { SerializeControllerSection(c, g); });
  return f.Report();
}

void SaveScene(zimShowController& c, const char* path, DWORD windowSize) {
  if (path == nullptr || path[0] == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return;
  }
  if (HoldsNothing(c)) {
    // No file is the scene of an empty controller: one already gone is
    // what was asked for. Only a file that may be written is removed, never
    // a folder, a device or a read-only file.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_SUCCESS);
      return;
    }
    if ((attributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY)) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return;
    }
    // Windows leaves the last error alone when a call succeeds: a removal
    // that worked says so itself.
    if (DeleteFileA(path) != 0) SetLastError(ERROR_SUCCESS);
    return;
  }
  std::vector<unsigned char> thumbnail(kThumbnailBytes);
  zimShowRender* r = c.CurrentRender();
  const bool pictured = r != nullptr && MakeThumbnail(*r, thumbnail.data());
  StoreSceneFile(
      path, pictured ? thumbnail.data() : nullptr,
      [&c](zimShowSerializeFilter& f) { SerializeControllerSection(c, f); }, windowSize,
      c.progress);
}

LoadResult OpenScene(zimShowController& c, const char* path, DWORD windowSize, LoadReport* report) {
  // The data cleared for the file's gives its memory to the file's.
  HeapRecycling recycle;
  return LoadSceneFile(
      path, [&c](zimShowSerializeFilter& f) { SerializeControllerSection(c, f); }, windowSize,
      c.progress, report);
}

}  // namespace vorerar
