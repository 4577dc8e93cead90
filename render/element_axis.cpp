// The coordinate-axis and UCS indicators of the two render elements: the wire
// element's line strips with their "X", "Y", "Z" labels and the mesh
// element's shaded arrows. Sizes and colours are the process-wide indicator
// settings, read when an element is made.
#include <algorithm>
#include <cmath>

#include "controller/camera.h"
#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "platform/gdi/wingdi.h"
#include "render/d3dutil.h"
#include "render/element.h"
#include "render/render.h"

namespace vorerar {

namespace {

D3DCOLORVALUE FromSetting(const float* c) { return D3DCOLORVALUE{c[0], c[1], c[2], c[3]}; }

}  // namespace

// ---- wire element ---------------------------------------------------------------

zimRenderWireElement::zimRenderWireElement(zimShowDeviceRecord* record) : zimRenderElement(record) {
  const zimShowSettings& s = Settings();
  // The sizes are built into the template here, so a later change of the settings does not reach
  // an existing element.
  const float h = s.axisSize[0], L = s.axisSize[1], H = s.axisSize[2];
  // With h = 2, L = 40 and H = 10, the coordinate-axis arrows end at T = 50, and the UCS heads run
  // from t = 30 to e = 34.
  const float T = L + H, t = L - H, e = t + 2 * h;
  T_ = T;
  // Vertices of each polyline in drawing order; a closed figure goes back to
  // its first vertex by index, and the last UCS polyline shares the point
  // (0, 0, t) with the one before it.
  const zimShowVertex3d v[kAxisVertexCount] = {
      // coordinate-axis indicator: 22 vertices
      {L, 0, h / 2},
      {T, 0, 0},
      {L, 0, -h / 2},  // 1
      {h / 2, 0, L},
      {0, 0, T},
      {-h / 2, 0, L},  // 2
      {L, 0, h},
      {T, 0, 0},
      {L, 0, -h},  // 3 (closed)
      {-h, 0, 0},
      {L, 0, 0},  // 4
      {h, 0, L},
      {0, 0, T},
      {-h, 0, L},  // 5 (closed)
      {0, 0, -h},
      {0, 0, L},  // 6
      {0, 0, 0},
      {0, T, 0},  // 7
      {-h, 0, -h},
      {h, 0, -h},
      {h, 0, h},
      {-h, 0, h},  // 8 (closed)
      // UCS indicator: 22 vertices
      {t, 0, 2 * h},
      {e, 0, 0},
      {t, 0, -2 * h},
      {t, 0, -h},
      {-h, 0, -h},
      {-h, 0, h},
      {t, 0, h},  // 9 (closed)
      {t - h, 0, -h},
      {t + h, 0, h},  // 10
      {t + h, 0, -h},
      {t - h, 0, h},  // 11
      {2 * h, 0, t},
      {0, 0, e},
      {-2 * h, 0, t},
      {-h, 0, t},
      {-h, 0, -h},
      {h, 0, -h},
      {h, 0, t},  // 12 (closed)
      {h, 0, t + h},
      {0, 0, t},  // 13
      {-h, 0, t + h},
      {0, 0, t - h},  // 14: (-h, 0, t + h), (0, 0, t), (0, 0, t - h)
  };
  // Each row must be as long as its entry in axisCounts, since DrawPolylines finds a strip by
  // adding up those counts. Rows 1 to 8 take 25 indices and rows 9 to 14 the other 25.
  static const USHORT kIndices[kAxisIndexCount] = {
      0,  1,  2,                       // 1
      3,  4,  5,                       // 2
      6,  7,  8,  6,                   // 3
      9,  10,                          // 4
      11, 12, 13, 11,                  // 5
      14, 15,                          // 6
      16, 17,                          // 7
      18, 19, 20, 21, 18,              // 8
      22, 23, 24, 25, 26, 27, 28, 22,  // 9
      29, 30,                          // 10
      31, 32,                          // 11
      33, 34, 35, 36, 37, 38, 39, 33,  // 12
      40, 41,                          // 13
      42, 41, 43,                      // 14
  };
  for (int i = 0; i < kAxisVertexCount; ++i) axisVertices[i] = v[i];
  for (int i = 0; i < kAxisIndexCount; ++i) axisIndices[i] = kIndices[i];
  // The colour goes into ambient and diffuse stays black, so directional lights do not change the
  // lines.
  axisMaterial1.Ambient = FromSetting(s.axisColors0[0]);
  axisMaterial1.Diffuse = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
  axisMaterial2.Ambient = FromSetting(s.axisColors0[1]);
  axisMaterial2.Diffuse = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
}

int zimRenderWireElement::RestoreObjects() {
  IDirect3DDevice9* d = Device();
  // OnResetDevice arrives with the old font still held, so it is released before the pointer is
  // overwritten.
  ReleaseObject(font);
  if (d == nullptr) return E_FAIL;
  // A missing font is tolerated, and EndPass then draws no labels; a missing buffer fails the
  // whole call.
  if (FAILED(D3DXCreateFontA(d, 0, 0, 0, 0, FALSE, 0, 0, 0, 0, nullptr, &font))) font = nullptr;
  if (FAILED(SetVertexBuffer(d, axisVB, axisVertices, sizeof axisVertices, kFvfPosition)) ||
      FAILED(SetIndexBuffer(d, axisIB, axisIndices, sizeof axisIndices, D3DFMT_INDEX16))) {
    return E_FAIL;
  }
  return 1;
}

void zimRenderWireElement::PlaceCoordAxis(float scale, float x, float y, float z) {
  // Written as !(scale > 0) so that NaN is refused together with zero and negative values. The
  // record must exist because ProjectPoint needs it below.
  if (!(scale > 0.0f) || !std::isfinite(scale) || device == nullptr) return;
  if (axisVB == nullptr && FAILED(RestoreObjects())) return;
  const float k = 1.0f / scale;
  void* data = nullptr;
  if (FAILED(axisVB->Lock(0, sizeof axisVertices, &data, 0)) || data == nullptr) return;
  auto* out = static_cast<zimShowVertex3d*>(data);
  // The template's origin is (0, 0, 0).
  for (int i = 0; i < kAxisVertexCount / 2; ++i) {
    const zimShowVertex3d& t = axisVertices[i];
    out[i] = zimShowVertex3d{x + k * t.x, y + k * t.y, z + k * t.z};
  }
  // The UCS half stays around the origin at half size: with k = 0.25 the point at 40 goes to 5.
  for (int i = kAxisVertexCount / 2; i < kAxisVertexCount; ++i) {
    const zimShowVertex3d& t = axisVertices[i];
    out[i] = zimShowVertex3d{0.5f * k * t.x, 0.5f * k * t.y, 0.5f * k * t.z};
  }
  axisVB->Unlock();
  // Labels keep their sizes; their corners go to the same anchors the GDI
  // indicator uses.
  const D3DXVECTOR3 anchors[3] = {
      {x + T_ * k + 5 * k, y, z + 8 * k},
      {x - 4 * k, y, z + T_ * k + 17 * k},
      {x + 8 * k, y + T_ * k + 20 * k, z + 20.8f * k},
  };
  // Entry i belongs to label i of EndPass, so "X" lies along x, "Y" along z and "Z" along y.
  for (int i = 0; i < 3; ++i) {
    RECT& r = labelRects[i];
    POINT p = ProjectPoint(*device, anchors[i]);
    // A label projected far outside the surface is drawn nowhere; its corner
    // stays where the text's size can still be added to it.
    constexpr LONG kFar = 1 << 24;
    p.x = std::clamp<LONG>(p.x, -kFar, kFar);
    p.y = std::clamp<LONG>(p.y, -kFar, kFar);
    // The size is taken before the corner moves, and in double so that neither the difference nor
    // the sum overflows a LONG. It is zero until EndPass has measured the text.
    const double w = static_cast<double>(r.right) - r.left;
    const double ht = static_cast<double>(r.bottom) - r.top;
    r = RECT{p.x, p.y, CutToLong(p.x + w), CutToLong(p.y + ht)};
  }
}

void zimRenderWireElement::SetAxisMaterial(const D3DMATERIAL9& m) {
  D3DMATERIAL9 used = m;
  // The colour is adapted on each call, so a new background takes effect without touching the
  // stored material. Callers must have checked the device.
  used.Ambient = AxisColor(m.Ambient);
  Device()->SetMaterial(&used);
}

void zimRenderWireElement::DrawPolylines(int first, int last, int second) {
  IDirect3DDevice9* d = Device();
  d->SetStreamSource(0, axisVB, 0, sizeof(zimShowVertex3d));
  d->SetFVF(kFvfPosition);
  d->SetIndices(axisIB);
  SetAxisMaterial(axisMaterial1);
  UINT start = 0;
  // For first = 8 the start index is 3 + 3 + 4 + 2 + 4 + 2 + 2 + 5 = 25.
  for (int i = 0; i < first; ++i) start += axisCounts[i];
  for (int i = first; i < last; ++i) {
    if (i == second) SetAxisMaterial(axisMaterial2);
    // A strip of n indices has n - 1 lines, so the closed square with 5 indices draws 4.
    d->DrawIndexedPrimitive(D3DPT_LINESTRIP, 0, 0, kAxisVertexCount, start, axisCounts[i] - 1u);
    start += axisCounts[i];
  }
}

void zimRenderWireElement::DrawCoordAxis() {
  if (Device() == nullptr || axisVB == nullptr || axisIB == nullptr) return;
  // Strips 0 and 1 take the first material, strips 2 to 7 the second.
  DrawPolylines(0, 8, 2);
}

void zimRenderWireElement::DrawUCSAxis() {
  if (Device() == nullptr || axisVB == nullptr || axisIB == nullptr) return;
  // The switch index equals the end of the range and is never reached, so the UCS strips keep the
  // first material.
  DrawPolylines(8, kAxisPolylines, kAxisPolylines);
}

short zimRenderWireElement::EndPass(int endedPass) {
  // The overlay and transient passes draw over a frame that has its labels
  // already; blended again, their anti-aliased edges would thicken.
  if (endedPass == kPassPick || endedPass == kPassFrameRecord || endedPass == kPassOverlay ||
      endedPass == kPassTransient || font == nullptr || axisShown == 0) {
    return 1;
  }
  D3DCOLORVALUE c = AxisColor(axisMaterial2.Ambient);
  auto level = [](float v) {
    // Clamping comes first because D3DCOLOR_XRGB keeps only the low 8 bits: 1.2 would give 306,
    // stored as 50. The cast truncates, so 0.5 becomes 127.
    return static_cast<int>(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f);
  };
  D3DCOLOR color = D3DCOLOR_XRGB(level(c.r), level(c.g), level(c.b));
  static const char* const kLabels[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    // DT_CALCRECT draws nothing; it fits the rectangle to the text from its top left corner. The
    // second call draws there, and PlaceCoordAxis later carries the measured size along.
    font->DrawTextA(nullptr, kLabels[i], -1, &labelRects[i], DT_CALCRECT, color);
    font->DrawTextA(nullptr, kLabels[i], -1, &labelRects[i], DT_NOCLIP, color);
  }
  return 1;
}

// ---- mesh element ---------------------------------------------------------------

zimRenderMeshElement::zimRenderMeshElement(zimShowDeviceRecord* record)
    : zimRenderElement(record), arrowVertices(new zimShowVertexNormal[kArrowVertexCount]) {
  const zimShowSettings& s = Settings();
  auto light = [](float intensity, D3DXVECTOR3 direction) {
    auto l = std::make_unique<D3DLIGHT9>();
    *l = D3DLIGHT9{};
    l->Type = D3DLIGHT_DIRECTIONAL;
    l->Diffuse = D3DCOLORVALUE{intensity, intensity, intensity, 1.0f};
    D3DXVec3Normalize(&direction, &direction);
    l->Direction = direction;
    l->Range = 1e7f;
    return l;
  };
  // The directions are opposite, so faces turned away from the strong light still get a little
  // from the weak one. Slots 2 to 7 stay null, and BeginPass disables them.
  lights[0] = light(1.0f, D3DXVECTOR3(-1.5f, -2.5f, 2.0f));
  lights[1] = light(0.05f, D3DXVECTOR3(1.5f, 2.5f, -2.0f));

  meshMaterial.Ambient = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
  meshMaterial.Diffuse = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
  wireMaterial.Ambient = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
  wireMaterial.Diffuse = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    arrowMaterial[i].Diffuse = FromSetting(s.axisColors1[i]);
    arrowMaterial[i].Ambient = FromSetting(s.axisColors1[i]);
  }
  // The alpha of 0.2 shows only while blending is on, so DrawUCSAxis turns it on itself.
  planeMaterial.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.2f};
  planeMaterial.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.2f};

  // The arrow template: per arrow a shaft strip and a head strip of 20
  // facets each, the first pair repeated to close the strip.
  const float h = s.axisSize[0], L = s.axisSize[1], H = s.axisSize[2];
  // The head narrows from radius h to the shaft radius r over 0.8 * H, and tip is the extra length
  // it needs to reach radius 0. With h = 4, L = 40 and H = 10, r is 1, sh is 40 and tip is 0.8 *
  // 10 * 1 / 3 = 2.67, so the X head runs from 32 to 42.67.
  const float r = h / 4, sh = 0.8f * (L + H), tip = 0.8f * H * r / (h - r);
  zimShowVertexNormal* v = arrowVertices.get();
  // Coordinates of each arrow: (along, across1, across2) onto (x, y, z).
  struct Axis {
    int along, a1, a2;
    float ringAt, apexAt;
  };
  // The order x, z, y is shared by arrowMaterial and the line segments below, so one index selects
  // all three. The last head is shifted along its axis by 0.8 * H / 3.
  const Axis axes[3] = {
      {0, 1, 2, 0.8f * L, sh + tip},                                // X: across (sin, cos)
      {2, 0, 1, 0.8f * L, sh + tip},                                // third coordinate
      {1, 0, 2, 0.8f * L + 0.8f * H / 3, sh + 0.8f * H / 3 + tip},  // second coordinate
  };
  auto put = [](float* p, int i, float value) { p[i] = value; };
  int n = 0;
  for (int a = 0; a < 3; ++a) {
    const Axis& ax = axes[a];
    // The second-coordinate arrow takes (cos, sin) across, the others (sin, cos).
    auto across = [&](int i, float* c1, float* c2) {
      // The modulus makes step 20 repeat step 0 at 18 degrees exactly, so the strip closes without
      // a gap.
      float angle = static_cast<float>(i % 20 + 1) * D3DX_PI / 10.0f;
      *c1 = a == 2 ? std::cos(angle) : std::sin(angle);
      *c2 = a == 2 ? std::sin(angle) : std::cos(angle);
    };
    // 21 steps of 2 vertices make 42 per strip and 84 per arrow, and the draw calls count on these
    // offsets.
    for (int i = 0; i <= 20; ++i) {  // shaft
      float c1, c2;
      across(i, &c1, &c2);
      for (float at : {0.0f, sh}) {
        float p[3] = {0, 0, 0}, nn[3] = {0, 0, 0};
        put(p, ax.along, at);
        put(p, ax.a1, r * c1);
        put(p, ax.a2, r * c2);
        put(nn, ax.a1, c1);
        put(nn, ax.a2, c2);
        v[n++] = zimShowVertexNormal{{p[0], p[1], p[2]}, {nn[0], nn[1], nn[2]}};
      }
    }
    // Ring points alternate with a repeated apex, so every second strip triangle has two equal
    // corners and covers nothing; 20 facets remain.
    for (int i = 0; i <= 20; ++i) {  // head
      float c1, c2;
      across(i, &c1, &c2);
      float p[3] = {0, 0, 0}, nn[3] = {0, 0, 0}, apex[3] = {0, 0, 0}, an[3] = {0, 0, 0};
      put(p, ax.along, ax.ringAt);
      put(p, ax.a1, h * c1);
      put(p, ax.a2, h * c2);
      put(nn, ax.a1, c1);
      put(nn, ax.a2, c2);
      put(apex, ax.along, ax.apexAt);
      put(an, ax.along, 1.0f);
      v[n++] = zimShowVertexNormal{{p[0], p[1], p[2]}, {nn[0], nn[1], nn[2]}};
      v[n++] = zimShowVertexNormal{{apex[0], apex[1], apex[2]}, {an[0], an[1], an[2]}};
    }
  }
  const zimShowVertex3d up{0.0f, 1.0f, 0.0f};
  const float d = 0.66f * 0.8f * L;
  // The corners of the square are in strip order, so vertices 252 to 255 give its two triangles in
  // the plane y = 0.
  for (const zimShowVertex3d& p : {zimShowVertex3d{0, 0, 0}, zimShowVertex3d{d, 0, 0},
                                   zimShowVertex3d{0, 0, d}, zimShowVertex3d{d, 0, d}}) {
    v[n++] = zimShowVertexNormal{p, up};
  }
  // Segments from the origin to the shaft ends take vertices 256 to 261 and fill the array
  // exactly. n is not checked, so another figure needs a larger kArrowVertexCount.
  for (const zimShowVertex3d& p :
       {zimShowVertex3d{sh, 0, 0}, zimShowVertex3d{0, 0, sh}, zimShowVertex3d{0, sh, 0}}) {
    v[n++] = zimShowVertexNormal{{0, 0, 0}, up};
    v[n++] = zimShowVertexNormal{p, up};
  }
}

void zimRenderMeshElement::PlaceArrows(zimShowVertexNormal* out, float k, float x, float y,
                                       float z) const {
  const zimShowVertexNormal* t = arrowVertices.get();
  for (int i = 0; i < kArrowsDrawn; ++i) {
    const zimShowVertex3d& p = t[i].position;
    // Normals are copied as they are, since a shift and a uniform scale do not turn them.
    out[i] = zimShowVertexNormal{{x + k * p.x, y + k * p.y, z + k * p.z}, t[i].normal};
  }
  // The second copy starts at vertex 252 and includes the square and the segments, which makes 514
  // vertices in all.
  for (int i = 0; i < kArrowVertexCount; ++i) {
    const zimShowVertex3d& p = t[i].position;
    out[kArrowsDrawn + i] =
        zimShowVertexNormal{{0.5f * k * p.x, 0.5f * k * p.y, 0.5f * k * p.z}, t[i].normal};
  }
}

int zimRenderMeshElement::RestoreObjects() {
  void* data = nullptr;
  // The buffer comes back locked, so Unlock must follow the copying before anything is drawn from
  // it.
  if (FAILED(NewVertexBuffer(Device(), axisVB, kAxisBufferVertices * sizeof(zimShowVertexNormal),
                             kFvfPositionNormal, &data))) {
    return E_FAIL;
  }
  // The template as it stands: the indicator at the origin, the UCS copy at
  // full size, until the first placement.
  auto* out = static_cast<zimShowVertexNormal*>(data);
  for (int i = 0; i < kArrowsDrawn; ++i) out[i] = arrowVertices[i];
  for (int i = 0; i < kArrowVertexCount; ++i) out[kArrowsDrawn + i] = arrowVertices[i];
  axisVB->Unlock();
  return 1;
}

void zimRenderMeshElement::PlaceCoordAxis(float scale, float x, float y, float z) {
  // A zero, negative, infinite or NaN scale leaves the last placement in the buffer.
  if (!(scale > 0.0f) || !std::isfinite(scale)) return;
  if (axisVB == nullptr && FAILED(RestoreObjects())) return;
  void* data = nullptr;
  if (FAILED(axisVB->Lock(0, kAxisBufferVertices * sizeof(zimShowVertexNormal), &data, 0)) ||
      data == nullptr) {
    return;
  }
  PlaceArrows(static_cast<zimShowVertexNormal*>(data), 1.0f / scale, x, y, z);
  axisVB->Unlock();
}

void zimRenderMeshElement::DrawCoordAxis() {
  IDirect3DDevice9* d = Device();
  if (d == nullptr || axisVB == nullptr) return;
  // DrawUCSAxis returns with depth writing off, so it is turned on here explicitly.
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetStreamSource(0, axisVB, 0, sizeof(zimShowVertexNormal));
  d->SetFVF(kFvfPositionNormal);
  for (int a = 0; a < 3; ++a) {
    d->SetMaterial(&arrowMaterial[a]);
    // For a = 1 the shaft starts at vertex 84 and the head at 126; 42 strip vertices make 40
    // triangles.
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 84u * a, 40);
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 84u * a + 42u, 40);
  }
}

void zimRenderMeshElement::DrawUCSAxis() {
  IDirect3DDevice9* d = Device();
  if (d == nullptr || axisVB == nullptr) return;
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // The UCS shafts are single lines drawn without antialiasing, which returns before the heads
  // except in the pick pass.
  d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
  d->SetStreamSource(0, axisVB, 0, sizeof(zimShowVertexNormal));
  d->SetFVF(kFvfPositionNormal);
  const UINT ucs = kArrowsDrawn;
  for (int a = 0; a < 3; ++a) {
    d->SetMaterial(&arrowMaterial[a]);
    // For a = 2 the segment is at 252 + 256 + 4 = 512 and 513, the last vertices of the buffer.
    d->DrawPrimitive(D3DPT_LINELIST, ucs + 256u + 2u * a, 1);
  }
  d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, Antialiasing());
  for (int a = 0; a < 3; ++a) {
    d->SetMaterial(&arrowMaterial[a]);
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, ucs + 84u * a + 42u, 40);
  }
  // The translucent square comes last so that it blends over the arrows, and it writes no depth,
  // so it cannot hide later drawing. Depth writing stays off on return.
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetMaterial(&planeMaterial);
  d->DrawPrimitive(D3DPT_TRIANGLESTRIP, ucs + 252u, 2);
}

}  // namespace vorerar
