/*
 * Turns passes and draw kinds into device render states, materials and transforms, and copies mesh
 * data into device buffers. BeginPass stores the pass that later calls consult, BeginDraw prepares
 * the device for one kind and EndDraw closes it, so draw calls belong between the two. Flat
 * colours and mesh materials go through a contrast rule that keeps them off the background, except
 * in the pick pass, where they must arrive unchanged. The buffers live in the default pool, so
 * OnLostDevice releases them before a reset.
 */
#include "render/element.h"

#include <algorithm>
#include <cmath>

#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "render/d3dutil.h"

namespace vorerar {

namespace {

D3DCOLORVALUE Value(float r, float g, float b, float a) { return D3DCOLORVALUE{r, g, b, a}; }

bool IsWhite(const USHORT* c) { return c[0] == 255 && c[1] == 255 && c[2] == 255; }
bool IsBlack(const USHORT* c) { return c[0] == 0 && c[1] == 0 && c[2] == 0; }

// A material that shows colour c through the ambient light alone.
D3DMATERIAL9 FlatMaterial(float r, float g, float b) {
  // Zero diffuse leaves the directional lights nothing to shade, and a diffuse alpha of 1 keeps
  // the surface opaque under blending.
  D3DMATERIAL9 m{};
  m.Diffuse = Value(0.0f, 0.0f, 0.0f, 1.0f);
  m.Ambient = Value(r, g, b, 1.0f);
  return m;
}

}  // namespace

// ---- zimRenderElement -----------------------------------------------------------

zimRenderElement::zimRenderElement(zimShowDeviceRecord* record) : device(record) {
  colorMaterial = FlatMaterial(0.0f, 0.0f, 0.0f);
}

zimRenderElement::~zimRenderElement() { ReleaseObject(axisVB); }

IDirect3DDevice9* zimRenderElement::Device() const { return DeviceOf(device); }

void zimRenderElement::SetState(D3DRENDERSTATETYPE state, DWORD value) const {
  if (IDirect3DDevice9* d = Device()) d->SetRenderState(state, value);
}

void zimRenderElement::SetWorld(const D3DMATRIX& m) const {
  if (IDirect3DDevice9* d = Device()) d->SetTransform(D3DTS_WORLD, &m);
}

void zimRenderElement::SetBackgroundColor(USHORT r, USHORT g, USHORT b) {
  background[0] = r;
  background[1] = g;
  background[2] = b;
}

zimShowColor zimRenderElement::Contrast(const zimShowColor& c) const {
  // In the pick pass a colour stands for an id, so not even the monochrome rule may touch it.
  if (pass == kPassPick) return c;
  zimShowColor out = c;
  if (Settings().colorModel != 0) out = zimShowColor{150, 150, 150};
  if (out.r == background[0] && out.g == background[1] && out.b == background[2]) {
    if (IsWhite(background)) {
      out = zimShowColor{0, 0, 0};
    } else if (IsBlack(background)) {
      out = zimShowColor{255, 255, 255};
    } else {
      // On a background that is neither white nor black each channel v becomes 2v + 20, so 100,
      // 100, 100 turns into 220, 220, 220. The fixed 20 also moves a channel of 0.
      out = zimShowColor{static_cast<USHORT>(2 * out.r + 20), static_cast<USHORT>(2 * out.g + 20),
                         static_cast<USHORT>(2 * out.b + 20)};
    }
  }
  return out;
}

D3DCOLORVALUE zimRenderElement::AxisColor(const D3DCOLORVALUE& c) const {
  // Each background channel must exceed 100, and red must lie within 0.1 of both green and blue:
  // on white, 0.9, 0.9, 0.9 becomes 0.1, 0.1, 0.1, while a pure red stays. Alpha is kept.
  bool light = background[0] > 100 && background[1] > 100 && background[2] > 100;
  bool grey = std::fabs(c.r - c.g) < 0.1f && std::fabs(c.r - c.b) < 0.1f;
  if (!light || !grey) return c;
  return Value(1.0f - c.r, 1.0f - c.g, 1.0f - c.b, c.a);
}

int zimRenderElement::ClearToBackground() {
  IDirect3DDevice9* d = Device();
  D3DCOLOR color = D3DCOLOR_XRGB(background[0], background[1], background[2]);
  if (d == nullptr ||
      FAILED(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0))) {
    // A failed clear, or a record without a device, is flagged as a loss in the record itself.
    if (device != nullptr) device->lost = 1;
    return E_FAIL;
  }
  return 1;
}

int zimRenderElement::SetFlatColor(const zimShowColor& color) {
  zimShowColor c = Contrast(color);
  // Stored before the device is asked, so colorMaterial holds the new colour even when E_FAIL is
  // returned.
  colorMaterial = FlatMaterial(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
  IDirect3DDevice9* d = Device();
  return d != nullptr && SUCCEEDED(d->SetMaterial(&colorMaterial)) ? 1 : E_FAIL;
}

// ---- zimRenderWireElement -------------------------------------------------------

zimRenderWireElement::~zimRenderWireElement() {
  ReleaseObject(font);
  ReleaseObject(axisIB);
}

int zimRenderWireElement::BeginPass(int newPass) {
  pass = newPass;
  // Flat colours come from the ambient term alone, so white ambient light shows them as given.
  SetState(D3DRS_AMBIENT, 0xFFFFFFFFu);
  SetState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
  return 1;
}

int zimRenderWireElement::BeginDraw(short kind) {
  if (kind == kDrawTriangles || kind == kDrawTransparentTriangles) return E_FAIL;
  if (kind == kDrawTextMeshes || kind == kDrawTempTextMeshes) {
    SetState(D3DRS_MULTISAMPLEANTIALIAS, Antialiasing());
  }
  return 1;
}

void zimRenderWireElement::EndDraw(short kind) {
  if (kind == kDrawTextMeshes || kind == kDrawTempTextMeshes) {
    SetState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
  }
}

int zimRenderWireElement::SetColor(short /*kind*/, const zimShowColor* color) {
  return color != nullptr ? SetFlatColor(*color) : E_FAIL;
}

void zimRenderWireElement::SetRenderStates() {
  if (device == nullptr) return;
  // Without a depth test, later primitives cover earlier ones, so the drawing order decides what
  // is seen.
  SetState(D3DRS_ZENABLE, FALSE);
  SetState(D3DRS_LIGHTING, TRUE);
  SetState(D3DRS_ALPHABLENDENABLE, FALSE);
  SetState(D3DRS_CULLMODE, D3DCULL_NONE);
  SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  SetState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void zimRenderWireElement::OnLostDevice() {
  // The font object is kept and only told of the loss, while default-pool buffers must be gone
  // before the device can be reset.
  if (font != nullptr) font->OnLostDevice();
  ReleaseObject(axisVB);
  ReleaseObject(axisIB);
}

int zimRenderWireElement::OnResetDevice() {
  if (font != nullptr) font->OnResetDevice();
  // RestoreObjects answers 1 or E_FAIL; 1 is a success code, so FAILED reads both correctly.
  if (FAILED(RestoreObjects())) return E_FAIL;
  SetRenderStates();
  return 1;
}

void zimRenderWireElement::ReleaseBuffers() {
  ReleaseObject(font);
  ReleaseObject(axisVB);
  ReleaseObject(axisIB);
}

// ---- zimRenderMeshElement -------------------------------------------------------

zimRenderMeshElement::~zimRenderMeshElement() {
  ReleaseObject(meshVB);
  ReleaseObject(meshIB);
}

void zimRenderMeshElement::SetBackgroundColor(USHORT r, USHORT g, USHORT b) {
  zimRenderElement::SetBackgroundColor(r, g, b);
  // The default mesh material has black diffuse, so under white ambient light its faces appear in
  // the background colour.
  meshMaterial.Ambient = Value(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

int zimRenderMeshElement::BeginPass(int newPass) {
  pass = newPass;
  IDirect3DDevice9* d = Device();
  if (d == nullptr) return 1;
  d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, Antialiasing());
  d->SetRenderState(D3DRS_AMBIENT, ambientLight);
  // All eight slots are written in each pass, so a light whose pointer has become null is switched
  // off instead of shining on.
  for (DWORD i = 0; i < 8; ++i) {
    if (lights[i] != nullptr) {
      d->SetLight(i, lights[i].get());
      d->LightEnable(i, TRUE);
    } else {
      d->LightEnable(i, FALSE);
    }
  }
  return 1;
}

int zimRenderMeshElement::BeginDraw(short kind) {
  IDirect3DDevice9* d = Device();
  switch (kind) {
    case kDrawWires:
      // Wires are not pickable: in the pick pass meshes give their faces.
      if (pass == kPassPick) return E_FAIL;
      if (d == nullptr) return 1;
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      d->SetMaterial(&wireMaterial);
      // The record's offset matrix replaces the world transform while wires are drawn. EndDraw
      // must follow, or later draws would be moved by it too.
      d->SetTransform(D3DTS_WORLD, &device->depthOffset);
      return 1;
    case kDrawTriangles:
    case kDrawTransparentTriangles:
      if (d == nullptr) return 1;
      // Transparent faces write no depth, so they do not hide what is drawn behind them
      // afterwards.
      d->SetRenderState(D3DRS_ZWRITEENABLE, kind == kDrawTriangles ? TRUE : FALSE);
      d->SetStreamSource(0, meshVB, 0, sizeof(zimShowVertexNormal));
      d->SetFVF(kFvfPositionNormal);
      d->SetIndices(meshIB);
      // This replaces the material on the device, so a SetMaterial meant for these faces has to
      // come after BeginDraw.
      d->SetMaterial(&meshMaterial);
      return 1;
    case kDrawPolylines:
      if (d == nullptr) return 1;
      d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      d->SetTransform(D3DTS_WORLD, &device->depthOffset);
      return 1;
    case kDrawTempTextMeshes:
    case kDrawTempPoints:
    case kDrawTempPolylines:
      SetState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
      SetState(D3DRS_ALPHABLENDENABLE, FALSE);
      return 1;
    default:
      return 1;
  }
}

void zimRenderMeshElement::EndDraw(short kind) {
  IDirect3DDevice9* d = Device();
  if (d == nullptr) return;
  switch (kind) {
    case kDrawWires:
      SetWorld(IdentityMatrix());
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      break;
    case kDrawTriangles:
      // The bias is set after the opaque faces, so it acts on what is drawn next. It stays on the
      // device until SetDepthBias or another write changes it.
      if (device->depthBiasCapable != 0) {
        d->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, FloatBits(device->depthBiasSlope));
        d->SetRenderState(D3DRS_DEPTHBIAS, FloatBits(device->depthBias));
      }
      break;
    case kDrawTransparentTriangles:
      d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      break;
    case kDrawPolylines:
      SetWorld(IdentityMatrix());
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, Antialiasing());
      break;
    case kDrawTempTextMeshes:
    case kDrawTempPoints:
    case kDrawTempPolylines:
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, Antialiasing());
      break;
    default:
      break;
  }
}

D3DCOLORVALUE zimRenderMeshElement::MaterialContrast(const D3DCOLORVALUE& in) const {
  D3DCOLORVALUE c = in;
  if (Settings().colorModel != 0) {
    float r = c.r, g = c.g, b = c.b, grey;
    // The grey depends on which channels are equal. Pure red 1, 0, 0 has g == b and gives 0.55,
    // hence 0.5225, 0.55, 0.5775 below. Three different channels such as 0.2, 0.4, 0.6 give 0.33 *
    // 1.2 = 0.396. The comparisons are exact, so a nearly equal channel takes another branch.
    if (g == b) {
      grey = r == 0.5f ? 0.45f : 0.55f;
    } else if (b != r) {
      grey = g != r ? 0.33f * (r + g + b) : (b == 0.5f ? 0.55f : 0.45f);
    } else {
      grey = g == 0.5f ? 0.45f : 0.55f;
    }
    c.r = 0.95f * grey;
    c.g = grey;
    c.b = 1.05f * grey;
  }
  // A colour given as a fraction matches the background when it names the
  // same 0-255 value.
  auto level = [](float v) { return std::lround(v * 255.0f); };
  if (level(c.r) == background[0] && level(c.g) == background[1] && level(c.b) == background[2]) {
    if (IsWhite(background)) {
      c.r = c.g = c.b = 0.0f;
    } else if (IsBlack(background)) {
      c.r = c.g = c.b = 1.0f;
    } else {
      c.r = 2.0f * (c.r + 0.1f);
      c.g = 2.0f * (c.g + 0.1f);
      c.b = 2.0f * (c.b + 0.1f);
    }
  }
  return c;
}

int zimRenderMeshElement::SetMaterial(const D3DMATERIAL9* material) {
  IDirect3DDevice9* d = Device();
  if (material == nullptr || d == nullptr) return E_FAIL;
  D3DMATERIAL9 m = *material;
  if (pass != kPassPick) {
    // Diffuse and ambient are judged separately, so one can be moved off the background while the
    // other stays. The remaining members pass through as given.
    m.Diffuse = MaterialContrast(m.Diffuse);
    m.Ambient = MaterialContrast(m.Ambient);
  }
  return SUCCEEDED(d->SetMaterial(&m)) ? 1 : E_FAIL;
}

int zimRenderMeshElement::SetColor(short kind, const zimShowColor* color) {
  if (color == nullptr) return E_FAIL;
  if (kind != kDrawWires) return SetFlatColor(*color);
  const zimShowSettings& s = Settings();
  // Wires skip the contrast rule and are scaled instead: with the factor 2, a channel of 64
  // becomes about 0.5. The result stays in wireMaterial, which the next BeginDraw for wires sets
  // again.
  float f = s.hideInvisible != 0 ? 1.0f : (s.colorModel != 0 ? 0.8f : 2.0f);
  wireMaterial.Ambient =
      Value(color->r / 255.0f * f, color->g / 255.0f * f, color->b / 255.0f * f, 1.0f);
  IDirect3DDevice9* d = Device();
  return d != nullptr && SUCCEEDED(d->SetMaterial(&wireMaterial)) ? 1 : E_FAIL;
}

int zimRenderMeshElement::DrawTriangles(int startIndex, int indexCount) {
  IDirect3DDevice9* d = Device();
  // BeginDraw must have bound the vertices and indices. An incomplete last triangle is dropped, so
  // 7 indices draw 2 triangles.
  if (d == nullptr || startIndex < 0 || indexCount < 3) return E_FAIL;
  return SUCCEEDED(d->DrawIndexedPrimitive(
             D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(meshVertexCount),
             static_cast<UINT>(startIndex), static_cast<UINT>(indexCount / 3)))
             ? 1
             : E_FAIL;
}

int zimRenderMeshElement::DrawMeshPoints(int count) {
  IDirect3DDevice9* d = Device();
  if (d == nullptr || count <= 0) return E_FAIL;
  return SUCCEEDED(d->DrawPrimitive(D3DPT_POINTLIST, 0, static_cast<UINT>(count))) ? 1 : E_FAIL;
}

void zimRenderMeshElement::SetRenderStates() {
  SetState(D3DRS_LIGHTING, TRUE);
  SetState(D3DRS_CULLMODE, D3DCULL_NONE);
  SetState(D3DRS_ZENABLE, TRUE);
  SetState(D3DRS_ALPHABLENDENABLE, TRUE);
  SetState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  SetState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

int zimRenderMeshElement::OnResetDevice() {
  // Only render states come back here. The mesh buffers stay empty until their data is set again,
  // and PlaceCoordAxis makes the axis buffer when it finds none.
  SetRenderStates();
  return 1;
}

void zimRenderMeshElement::ReleaseBuffers() {
  ReleaseObject(meshVB);
  ReleaseObject(meshIB);
  ReleaseObject(axisVB);
  meshVertexCount = 0;
}

int zimRenderMeshElement::SetMeshVertices(const zimShowVertex3d* positions, int positionCount,
                                          const zimShowVertex3d* normals, int normalCount,
                                          const ULONG* pairs, int count) {
  if (count == 0) return 1;
  UINT bytes = BufferBytes(count, sizeof(zimShowVertexNormal));
  if (bytes == 0 || pairs == nullptr) return E_FAIL;
  void* data = nullptr;
  // Zeroed before the old buffer is released, so a failed creation leaves no count for vertices
  // that are gone.
  meshVertexCount = 0;
  if (FAILED(NewVertexBuffer(Device(), meshVB, bytes, kFvfPositionNormal, &data))) return E_FAIL;
  auto* out = static_cast<zimShowVertexNormal*>(data);
  for (int i = 0; i < count; ++i) {
    // An index outside its array gives a zero vector rather than a read
    // outside the caller's data.
    ULONG p = pairs[2 * static_cast<std::size_t>(i)];
    ULONG n = pairs[2 * static_cast<std::size_t>(i) + 1];
    // Entries come in twos, position index then normal index: 4, 1, 5, 1 gives vertex 0 position 4
    // and vertex 1 position 5, both with normal 1. The array length is tested for > 0 before the
    // cast, because a negative one would become a huge unsigned limit.
    out[i].position =
        positions != nullptr && positionCount > 0 && p < static_cast<ULONG>(positionCount)
            ? positions[p]
            : zimShowVertex3d{};
    out[i].normal = normals != nullptr && normalCount > 0 && n < static_cast<ULONG>(normalCount)
                        ? normals[n]
                        : zimShowVertex3d{};
  }
  meshVB->Unlock();
  meshVertexCount = count;
  return 1;
}

int zimRenderMeshElement::SetMeshNormals(const zimShowVertex3d* normals, int start, int count) {
  if (count <= 0) return 1;
  if (normals == nullptr || meshVB == nullptr || start < 0) return E_FAIL;
  if (start >= meshVertexCount) return 1;
  // The range is clipped to the buffer: start 90 and count 20 in 100 vertices give n = 10. n is at
  // least 1 here, which matters because a Lock length of 0 means the whole buffer.
  int n = std::min(count, meshVertexCount - start);
  void* data = nullptr;
  if (FAILED(meshVB->Lock(static_cast<UINT>(start) * sizeof(zimShowVertexNormal),
                          static_cast<UINT>(n) * sizeof(zimShowVertexNormal), &data, 0)) ||
      data == nullptr) {
    return E_FAIL;
  }
  // The one caller gives a single normal for the whole range (the highlight
  // direction), so every vertex of the range takes the first entry.
  auto* out = static_cast<zimShowVertexNormal*>(data);
  for (int i = 0; i < n; ++i) out[i].normal = normals[0];
  meshVB->Unlock();
  return 1;
}

// The old buffer gives way to a new one with undefined content, so the caller must fill it and
// call UnlockMeshVertices before drawing. A count of 0 succeeds with a null pointer and keeps the
// old buffer.
int zimRenderMeshElement::LockMeshVertices(void** out, int count) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (count == 0) return 1;
  return UploadResult(NewVertexBuffer(
      Device(), meshVB, BufferBytes(count, sizeof(zimShowVertexNormal)), kFvfPositionNormal, out));
}

void zimRenderMeshElement::UnlockMeshVertices() {
  if (meshVB != nullptr) meshVB->Unlock();
}

int zimRenderMeshElement::SetMeshIndices(const ULONG* src, int count) {
  if (count == 0) return 1;
  // A null source fails before the old buffer is touched, while a negative count becomes 0 bytes
  // and fails after its release.
  return UploadResult(
      SetIndexBuffer(Device(), meshIB, src, BufferBytes(count, sizeof(ULONG)), D3DFMT_INDEX32));
}

int zimRenderMeshElement::LockMeshIndices(void** out, int count) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (count == 0) return 1;
  return UploadResult(
      NewIndexBuffer(Device(), meshIB, BufferBytes(count, sizeof(ULONG)), D3DFMT_INDEX32, out));
}

void zimRenderMeshElement::UnlockMeshIndices() {
  if (meshIB != nullptr) meshIB->Unlock();
}

void zimRenderMeshElement::SetDepthBias(float slopeScale, float bias) {
  // These states are passed as DWORDs: FloatBits turns 1.0 into 0x3F800000, where a plain cast
  // would pass 1.
  SetState(D3DRS_SLOPESCALEDEPTHBIAS, FloatBits(slopeScale));
  SetState(D3DRS_DEPTHBIAS, FloatBits(bias));
}

}  // namespace vorerar
