#include "render/gdishared.h"

#include <cmath>
#include <cstring>
#include <new>

#include "controller/settings.h"

namespace vorerar {

DWORD* ScaledDashes() {
  static DWORD dashes[kMaxPenDashes];
  return dashes;
}

LONG AddPixels(LONG a, long long b) {
  return CutToLong(static_cast<double>(a) + static_cast<double>(b));
}

int ScaleDashes(const float* dashes, int count, float viewScale, float dashScale,
                bool* solidBreak) {
  if (solidBreak != nullptr) *solidBreak = false;
  if (dashes == nullptr || count <= 0) return 0;
  if (count > kMaxPenDashes) count = kMaxPenDashes;
  DWORD* out = ScaledDashes();
  for (int i = 0; i < count; ++i) {
    float scaled = std::fabs(dashes[i]) * viewScale * dashScale + 0.5f;
    LONG length = CutToLong(scaled);
    if (length < 1) length = 1;
    if (dashes[i] < 0 && length > 1 && solidBreak != nullptr) *solidBreak = true;
    out[i] = static_cast<DWORD>(length);
  }
  return count;
}

COLORREF ToColorRef(const zimShowColor& c) {
  return RGB(static_cast<BYTE>(c.r), static_cast<BYTE>(c.g), static_cast<BYTE>(c.b));
}

int DisplayLineWidth(float w) {
  LONG width = CutToLong(w * 1.8957f * static_cast<float>(Settings().lineWidthScale));
  if (width < 1) return 1;
  return width > 30 ? 30 : width;
}

int PointSquareSize(float size, float viewScale) {
  const zimShowSettings& s = Settings();
  if (s.showPointSize != 0) size = size * static_cast<float>(s.pointSizeScale) * viewScale;
  return CutToLong(size);
}

bool ClipRange(unsigned held, int& start, int& count) {
  if (start < 0 || count <= 0 || static_cast<unsigned>(start) >= held) return false;
  unsigned left = held - static_cast<unsigned>(start);
  if (static_cast<unsigned>(count) > left) count = static_cast<int>(left);
  return true;
}

int LockPointBuffers(zimShowScreenPointBuffer& screen, zimShowCustomVertex3dBuffer& vertices,
                     void** out, int count) {
  screen.count = 0;
  vertices.count = 0;
  if (out != nullptr) *out = nullptr;
  if (count <= 0 || !vertices.EnsureRoom(9)) return 0;
  if (out != nullptr) *out = vertices.data;
  return 1;
}

void CopyPointBuffers(zimShowRender& r, zimShowScreenPointBuffer& screen,
                      zimShowCustomVertex3dBuffer& vertices, const zimShowVertex3d* src,
                      int count) {
  if (src == nullptr || count <= 0) return;
  unsigned n = static_cast<unsigned>(count);
  if (!vertices.EnsureRoom(n) || !screen.EnsureRoom(n)) return;
  std::memcpy(static_cast<void*>(vertices.data + vertices.count), src, sizeof(zimShowVertex3d) * n);
  r.WorldToScreen(screen.data + screen.count, reinterpret_cast<const float*>(src), count);
  vertices.count += n;
  screen.count += n;
}

int LockWireBuffers(zimShowScreenPointBuffer& screen, zimShowCustomVertex3dBuffer& vertices,
                    void** vertexOut, int count) {
  screen.count = 0;
  vertices.count = 0;
  if (vertexOut != nullptr) *vertexOut = nullptr;
  if (count <= 0) return 1;
  unsigned n = static_cast<unsigned>(count);
  vertices.Reserve(n);
  screen.Reserve(n);
  if (vertices.capacity < n || screen.capacity < n) return E_FAIL;
  vertices.count = n;
  screen.count = n;
  if (vertexOut != nullptr) *vertexOut = vertices.data;
  return 1;
}

POINT* ScratchPoints(std::vector<POINT>& scratch, int count) {
  if (count <= 0) return nullptr;
  std::size_t need = static_cast<std::size_t>(count);
  if (scratch.size() < need) {
    try {
      scratch.resize(2 * need);
    } catch (const std::bad_alloc&) {
      try {
        scratch.resize(need);
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    }
  }
  return scratch.data();
}

void QueueText(std::vector<POLYTEXTA>& queue, int& queued, const POLYTEXTA& text) {
  if (static_cast<std::size_t>(queued) >= queue.size()) {
    try {
      queue.resize(queue.empty() ? 16 : 2 * queue.size());
    } catch (const std::bad_alloc&) {
      return;  // this text is not drawn; the queued ones still are
    }
  }
  queue[static_cast<std::size_t>(queued++)] = text;
}

void FlushTextQueue(HDC dc, std::vector<POLYTEXTA>& queue, int& queued) {
  if (queued <= 0) return;
  PolyTextOutA(dc, queue.data(), queued);
  std::memset(static_cast<void*>(queue.data()), 0,
              sizeof(POLYTEXTA) * static_cast<std::size_t>(queued));
  queued = 0;
}

int TextLength(const char* text, int length) {
  if (text == nullptr || length < 0) return -1;
  return static_cast<int>(strnlen(text, static_cast<std::size_t>(length)));
}

void SelectOwn(HDC dc, HGDIOBJ object, SelectionSlot slot) {
  if (object == nullptr) return;
  HGDIOBJ replaced = SelectObject(dc, object);
  if (replaced == nullptr) {
    DeleteObject(object);
    return;
  }
  if (replaced == object) return;
  if (*slot.own != nullptr && replaced == *slot.own) {
    DeleteObject(replaced);
  } else if (*slot.saved == nullptr) {
    *slot.saved = replaced;
  }
  *slot.own = object;
}

void ReleaseOwn(HDC dc, SelectionSlot slot) {
  if (*slot.saved != nullptr) SelectObject(dc, *slot.saved);
  DeleteHandle(*slot.own);
  *slot.saved = nullptr;
}

void OffsetSegment(const POINT& dirFrom, const POINT& dirTo, POINT& from, POINT& to, int offset) {
  long long dx = static_cast<long long>(dirTo.x) - dirFrom.x;
  long long dy = static_cast<long long>(dirTo.y) - dirFrom.y;
  if ((dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx)) {
    from.y = AddPixels(from.y, offset);
    to.y = AddPixels(to.y, offset);
  } else {
    from.x = AddPixels(from.x, offset);
    to.x = AddPixels(to.x, offset);
  }
}

}  // namespace vorerar
