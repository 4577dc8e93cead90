/*
 * Implements what the renderers share: projecting points to pixels, choosing a colour that shows
 * against the background, building the highlight pattern and converting host matrices. The screen
 * conversions all go through Project, which uses the Direct3D device's current transforms when it
 * can and the camera otherwise; they differ in how they turn the result into whole pixels and in
 * which world matrix they pass. The colour helpers depend on the pass, the background and the
 * colour model setting at the time of the call. The remaining methods are defaults for renderers
 * without uploaded buffers and setters for state used by later calls.
 */
#include "render/render.h"

#include <algorithm>
#include <cmath>

#include "controller/devicerecord.h"
#include "controller/settings.h"

namespace vorerar {

namespace {

// A point transformed by a row-vector matrix (translation in the last row),
// as Direct3D applies a world matrix.
D3DXVECTOR3 Transformed(const D3DMATRIX& m, const float* p) {
  float x = p[0], y = p[1], z = p[2];
  float w = x * m._14 + y * m._24 + z * m._34 + m._44;
  // A w of exactly zero would make the divisions below fail, so the point is then left undivided.
  if (w == 0.0f) w = 1.0f;
  return D3DXVECTOR3((x * m._11 + y * m._21 + z * m._31 + m._41) / w,
                     (x * m._12 + y * m._22 + z * m._32 + m._42) / w,
                     (x * m._13 + y * m._23 + z * m._33 + m._43) / w);
}

}  // namespace

// The switch stays in force until the next call. Project reads these same transforms back from the
// device, so points projected while the screen view is on do not go through the camera's view.
void zimShowRender::UseScreenView(bool screen) {
  if (device == nullptr || device->device == nullptr) return;
  device->device->SetTransform(D3DTS_VIEW, screen ? &device->screenView : &device->view);
  device->device->SetTransform(D3DTS_PROJECTION,
                               screen ? &device->screenProjection : &device->projection);
}

LONG CutToLong(double v) {
  // Only NaN differs from itself. This and the range tests must come before the cast, which is
  // undefined for values a LONG cannot hold.
  if (v != v) return 0;
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<LONG>(v);
}

// For example, 99.99995 gives 100 but 99.9 gives 99. The cut is toward zero, so -0.5 gives 0.
LONG CutToPixel(double v) {
  const double whole = std::round(v);
  return CutToLong(std::fabs(v - whole) < 1e-4 ? whole : v);
}

zimShowRender::zimShowRender(zimShowDeviceRecord* deviceRecord) : device(deviceRecord) {
  shortLifeTransform = IdentityMatrix();
}

zimShowColor zimShowRender::Contrast(const zimShowColor& c) const {
  if (pass == kPassPick) return c;
  zimShowColor out = c;
  // Black is chosen before the background test, so on a black background the monochrome model
  // still ends up drawing white.
  if (Settings().colorModel != 0) out = zimShowColor{0, 0, 0};
  // Only an exact match is changed. On a grey background of 100 the same grey becomes 220; at 200
  // it becomes 420, whose low byte is 164.
  if (out.r == background[0] && out.g == background[1] && out.b == background[2]) {
    bool white = background[0] == 255 && background[1] == 255 && background[2] == 255;
    bool black = background[0] == 0 && background[1] == 0 && background[2] == 0;
    if (white) {
      out = zimShowColor{0, 0, 0};
    } else if (black) {
      out = zimShowColor{255, 255, 255};
    } else {
      // 16-bit arithmetic without clamping; only the low byte reaches a device.
      out = zimShowColor{static_cast<USHORT>(2 * out.r + 20), static_cast<USHORT>(2 * out.g + 20),
                         static_cast<USHORT>(2 * out.b + 20)};
    }
  }
  return out;
}

void zimShowRender::BuildPattern(const zimShowColor& c) {
  zimShowColor k = Contrast(c);
  // The cast to BYTE keeps a component above 255 from spilling into the neighbouring channel.
  DWORD set = 0xFF000000u | (DWORD{static_cast<BYTE>(k.r)} << 16) |
              (DWORD{static_cast<BYTE>(k.g)} << 8) | DWORD{static_cast<BYTE>(k.b)};
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      // Bit j of a row decides column j, so a row value of 5 would set columns 0 and 2. Clear bits
      // become opaque black.
      patternBits[i * 8 + j] = (patternRows[i] >> j) & 1u ? set : 0xFF000000u;
    }
  }
}

// Expects 16 doubles. The translation's second component, m[13], lands in out.m[3][2], and m[14]
// in out.m[3][1].
D3DMATRIX zimShowRender::ConvertHostMatrix(const double* m) {
  static const int p[4] = {0, 2, 1, 3};
  D3DMATRIX out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out.m[r][c] = static_cast<float>(m[p[r] * 4 + p[c]]);
  }
  return out;
}

void zimShowRender::Project(float* out, const float* points, int count, const D3DMATRIX* world) {
  if (out == nullptr || points == nullptr || count <= 0 || device == nullptr) return;
  const zimShowDeviceRecord& record = *device;
  if (UsesDeviceProjection(record)) {
    IDirect3DDevice9* d = record.device;
    D3DVIEWPORT9 viewport{};
    D3DXMATRIX projection, view, deviceWorld;
    // If any of these queries fails, control falls through to the camera loop below.
    if (SUCCEEDED(d->GetViewport(&viewport)) &&
        SUCCEEDED(d->GetTransform(D3DTS_PROJECTION, &projection)) &&
        SUCCEEDED(d->GetTransform(D3DTS_VIEW, &view)) &&
        SUCCEEDED(d->GetTransform(D3DTS_WORLD, &deviceWorld))) {
      // D3DXVec3Project point by point, with world * view * projection
      // multiplied once for all points instead of once for each.
      D3DXMATRIX m = world != nullptr ? D3DXMATRIX(*world) : deviceWorld;
      // Points are row vectors, so the order must stay world, view, projection.
      D3DXMatrixMultiply(&m, &m, &view);
      D3DXMatrixMultiply(&m, &m, &projection);
      const float x0 = static_cast<float>(viewport.X), y0 = static_cast<float>(viewport.Y);
      const float w = static_cast<float>(viewport.Width), h = static_cast<float>(viewport.Height);
      constexpr int kChunk = 256;
      D3DXVECTOR3 s[kChunk];
      // The work array holds 256 points, so 600 points are handled as 256, 256 and 88.
      for (int first = 0; first < count; first += kChunk) {
        const int n = std::min(kChunk, count - first);
        D3DXVec3TransformCoordArray(s, sizeof(D3DXVECTOR3),
                                    reinterpret_cast<const D3DXVECTOR3*>(points + 3 * first),
                                    3 * sizeof(float), &m, static_cast<UINT>(n));
        for (int k = 0; k < n; ++k) {
          const int i = first + k;
          // Maps -1 to 1 onto the viewport, with y flipped because pixel rows grow downward. In an
          // 800 by 600 viewport at the origin, (0.5, 0.5) lands at (600, 150).
          out[2 * i] = x0 + (1.0f + s[k].x) * w / 2.0f;
          out[2 * i + 1] = y0 + (1.0f - s[k].y) * h / 2.0f;
        }
      }
      return;
    }
  }
  // Without a world matrix the points go to the camera as they are; the device's world transform
  // plays no part here. Results are already whole pixels.
  for (int i = 0; i < count; ++i) {
    D3DXVECTOR3 p = world != nullptr
                        ? Transformed(*world, points + 3 * i)
                        : D3DXVECTOR3(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
    POINT s = record.camera.SoftwareProject(p);
    out[2 * i] = static_cast<float>(s.x);
    out[2 * i + 1] = static_cast<float>(s.y);
  }
}

void zimShowRender::WorldToScreenF(float* out, const float* points, int count) {
  Project(out, points, count, nullptr);
}

// With null points or no device, Project leaves the zero-filled buffer alone and every output is
// (0, 0).
void zimShowRender::WorldToScreen(POINT* out, const float* points, int count) {
  if (out == nullptr || count <= 0) return;
  std::vector<float> xy(2 * static_cast<std::size_t>(count));
  Project(xy.data(), points, count, nullptr);
  for (int i = 0; i < count; ++i) out[i] = POINT{CutToPixel(xy[2 * i]), CutToPixel(xy[2 * i + 1])};
}

// Rounds where WorldToScreen cuts: 10.6 gives 11 here and 10 there. The coordinate exchange is the
// one ConvertHostMatrix applies to matrices.
void zimShowRender::WorldToScreenRounded(POINT* out, const float* points, int count) {
  if (out == nullptr || points == nullptr || count <= 0) return;
  // Reads each point with its second and third coordinates exchanged.
  std::vector<float> swapped(3 * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    swapped[3 * i] = points[3 * i];
    swapped[3 * i + 1] = points[3 * i + 2];
    swapped[3 * i + 2] = points[3 * i + 1];
  }
  std::vector<float> xy(2 * static_cast<std::size_t>(count));
  Project(xy.data(), swapped.data(), count, nullptr);
  for (int i = 0; i < count; ++i) {
    out[i] = POINT{CutToLong(xy[2 * i] + 0.5f), CutToLong(xy[2 * i + 1] + 0.5f)};
  }
}

void zimShowRender::WorldToScreenBounds(POINT* out, RECT* bounds, const float* points, int count) {
  if (out == nullptr || count <= 0) return;
  WorldToScreen(out, points, count);
  if (bounds == nullptr) return;
  *bounds = RECT{out[0].x, out[0].y, out[0].x, out[0].y};
  // The bounds start at the first point, not at zero, so they never stretch to the origin. The
  // right and bottom edges lie on the outermost points, and a single point gives an empty
  // rectangle.
  for (int i = 1; i < count; ++i) {
    bounds->left = std::min(bounds->left, out[i].x);
    bounds->top = std::min(bounds->top, out[i].y);
    bounds->right = std::max(bounds->right, out[i].x);
    bounds->bottom = std::max(bounds->bottom, out[i].y);
  }
}

// The short-life matrix replaces the device's world transform and is not combined with it.
void zimShowRender::ShortLifeToScreen(POINT* out, const float* points, int count) {
  if (out == nullptr || count <= 0) return;
  std::vector<float> xy(2 * static_cast<std::size_t>(count));
  Project(xy.data(), points, count, &shortLifeTransform);
  for (int i = 0; i < count; ++i) out[i] = POINT{CutToPixel(xy[2 * i]), CutToPixel(xy[2 * i + 1])};
}

void zimShowRender::SetFrameCache(int on) {
  // Tests the old value, so frameCache must be assigned last. Surfaces are released only on a
  // change from 1 to 0.
  if (frameCache == 1 && on == 0 && device != nullptr) {
    ReleaseObject(device->pickSurface);
    ReleaseObject(device->savedFrame);
    ReleaseObject(device->savedDepth);
  }
  frameCache = on;
}

// The argument is inverted: zero turns depth testing on.
void zimShowRender::SetDepthTest(int off) {
  if (device != nullptr && device->device != nullptr) {
    device->device->SetRenderState(D3DRS_ZENABLE, off == 0 ? TRUE : FALSE);
  }
}

int zimShowRender::LockPoints(void** out, int /*count*/) {
  if (out != nullptr) *out = nullptr;
  return 0;
}

int zimShowRender::LockTempPoints(void** out, int /*count*/) {
  if (out != nullptr) *out = nullptr;
  return 0;
}

int zimShowRender::LockWires(void** indexOut, void** vertexOut, int /*count*/) {
  if (indexOut != nullptr) *indexOut = nullptr;
  if (vertexOut != nullptr) *vertexOut = nullptr;
  return 1;
}

// Gives the camera height, or 0 without a device. The buffer and pitch are left unwritten, so a
// caller must set them beforehand.
int zimShowRender::GetDrawSurfaceData(unsigned char** /*buffer*/, int* /*pitch*/) {
  return device != nullptr ? device->camera.height : 0;
}

// Null resets to identity, whereas null given to SetUCSAxis keeps the previous axis.
void zimShowRender::SetShortLifeTransform(const double* m) {
  shortLifeTransform = m != nullptr ? ConvertHostMatrix(m) : IdentityMatrix();
}

void zimShowRender::SetUCSAxis(const double* m) {
  if (device != nullptr && m != nullptr) device->ucsAxis = ConvertHostMatrix(m);
}

}  // namespace vorerar
