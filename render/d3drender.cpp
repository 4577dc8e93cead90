/*
 * Draws a frame as a series of passes on a Direct3D 9 device. BeginPass opens the scene, BeginDraw
 * chooses a kind of geometry and binds its buffers, the draw calls issue it, and EndDraw and
 * EndPass restore state and copy the picture to a surface for the passes that keep one. Triangles,
 * materials and axes go to the current element, a mesh or a wire one; wires, lines, points and
 * text are drawn here from the class's own buffers. `pass` and `drawKind` link the Begin calls to
 * the later ones, so the calls must nest in that order.
 */
#include "render/d3drender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "controller/devicerecord.h"
#include "controller/settings.h"
#include "render/d3dutil.h"

namespace vorerar {

namespace {

// These are D3DCOLOR values with alpha on top and blue in the lowest byte. A COLORREF from RGB()
// has red lowest, so the two kinds must not be mixed.
constexpr D3DCOLOR kGripBlue = 0xFF0000FFu;
constexpr D3DCOLOR kGripRed = 0xFFFF0000u;
constexpr D3DCOLOR kGripWhite = 0xFFFFFFFFu;

}  // namespace

// Starts in the wire state. `element` only points into one of the two owned elements, and members
// are initialised in the order of their declaration, so the class must declare wireElement before
// it.
zimShowD3DRender::zimShowD3DRender(zimShowDeviceRecord* record)
    : zimShowRender(record),
      meshElement(std::make_unique<zimRenderMeshElement>(record)),
      wireElement(std::make_unique<zimRenderWireElement>(record)),
      element(wireElement.get()) {
  CreateLine();
  D3DXMatrixIdentity(&textScaleMatrix);
  // A quarter turn about x takes y to z: text laid out flat in the xy plane stands upright, (0, 1,
  // 0) becoming (0, 0, 1).
  D3DXMatrixRotationX(&textRotation, D3DX_PI / 2);
}

// The two elements are members and outlive this body, so `element` can still be used in the call.
zimShowD3DRender::~zimShowD3DRender() { ClearBufOfRender(0); }

IDirect3DDevice9* zimShowD3DRender::Device() const { return DeviceOf(device); }

// The world matrix is device state and stays until the next call, which is why code that sets its
// own puts the identity back afterwards.
void zimShowD3DRender::SetWorld(const D3DMATRIX& m) const {
  if (IDirect3DDevice9* d = Device()) d->SetTransform(D3DTS_WORLD, &m);
}

// Does not check the device; the caller must have done so.
void zimShowD3DRender::BindVertices(IDirect3DVertexBuffer9* vb) const {
  IDirect3DDevice9* d = Device();
  d->SetStreamSource(0, vb, 0, sizeof(zimShowVertex3d));
  d->SetFVF(kFvfPosition);
}

// Triangles are not listed because their buffers belong to the element. Besides BeginDraw, the
// methods that draw straight from memory call this to put the bindings back.
void zimShowD3DRender::BindBuffers(short kind) const {
  IDirect3DDevice9* d = Device();
  if (d == nullptr) return;
  switch (kind) {
    case kDrawWires:
      BindVertices(wireVB);
      d->SetIndices(wireIB);
      break;
    case kDrawPoints:
      BindVertices(pointVB);
      break;
    case kDrawPolylines:
      BindVertices(lineVB);
      break;
    case kDrawTextMeshes:
      BindVertices(textVB);
      d->SetIndices(textIB);
      break;
    case kDrawTempTextMeshes:
      BindVertices(tempTextVB);
      d->SetIndices(tempTextIB);
      break;
    case kDrawTempPoints:
      BindVertices(tempPointVB);
      break;
    case kDrawTempPolylines:
      BindVertices(tempLineVB);
      break;
    default:
      break;
  }
}

void zimShowD3DRender::CreateLine() {
  // Releasing first lets this be called again, as RestoreObjects does, without leaking the old
  // line object.
  ReleaseObject(line);
  if (IDirect3DDevice9* d = Device()) {
    if (FAILED(D3DXCreateLine(d, &line))) line = nullptr;
  }
}

// ---- frame protocol ----------------------------------------------------------------

int zimShowD3DRender::ClearBackground() { return element->ClearBackground(); }

// Returns 1 with the scene open, or E_FAIL with no scene open; EndPass belongs only after a 1.
int zimShowD3DRender::BeginPass(short newPass) {
  if (device == nullptr) return E_FAIL;
  // Entity ids need 24-bit colour.
  if (newPass == kPassPick && device->displayFormat == D3DFMT_R5G6B5) return E_FAIL;
  IDirect3DDevice9* d = Device();
  // Makes up for a constructor that ran before there was a device, or for an earlier creation that
  // failed.
  if (line == nullptr && d != nullptr) CreateLine();
  pass = newPass;
  if (d == nullptr || FAILED(d->BeginScene())) return E_FAIL;
  // The element's pass states (ambient light, lights, anti-aliasing) come
  // first, so that the indicator drawn below is lit as the rest of the pass
  // also on the first pass after a device reset.
  element->BeginPass(pass);
  switch (pass) {
    case kPassPick:
      // The background is packed into one value so that EndDraw can give it back. The pass itself
      // clears to black, so that the user's background colour cannot be read as an entity id.
      pickBackground = RGB(element->background[0], element->background[1], element->background[2]);
      element->SetBackgroundColor(0, 0, 0);
      ClearBackground();
      break;
    case kPassSceneUnsaved:
    case kPassOverlay:
      if (frameCache == 0 && axisShown != 0) DrawCoordAxis();
      break;
    case kPassFrameRecord:
      if (device->traceSurface != nullptr) {
        IDirect3DSurface9* back = nullptr;
        // GetBackBuffer adds a reference, which must be released below; a back buffer still
        // referenced would make a later device reset fail. The trace picture becomes the ground on
        // which the recorded frame is drawn.
        if (SUCCEEDED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && back != nullptr) {
          D3DXLoadSurfaceFromSurface(back, nullptr, nullptr, device->traceSurface, nullptr, nullptr,
                                     D3DX_DEFAULT, 0);
        }
        ReleaseObject(back);
      }
      break;
    case kPassTransient:
      SetWorld(shortLifeTransform);
      break;
    default:
      break;
  }
  return 1;
}

void zimShowD3DRender::EndPass(int frameIndex) {
  IDirect3DDevice9* d = Device();
  if (d == nullptr) return;
  element->EndPass(pass);
  // The axes come after the geometry but before EndScene, because the device draws only inside an
  // open scene.
  if (pass == kPassScene) {
    if (axisShown != 0) DrawCoordAxis();
    if (ucsShown != 0) DrawUCSAxis();
  } else if (pass == kPassSceneUnsaved) {
    if (ucsShown != 0) DrawUCSAxis();
  }
  // The copies below come after this, so that they hold the finished picture with the axes in it.
  d->EndScene();
  switch (pass) {
    case kPassScene:
      SaveFrame();
      break;
    case kPassPick:
      if (device->displayFormat != D3DFMT_R5G6B5) {
        SaveCopy(device->pickSurface);
        // The pass cleared and drew only its viewport; what lies outside is
        // whatever the back buffer held before.
        D3DVIEWPORT9 vp{};
        // If the viewport cannot be read it is zeroed, which makes pickArea empty, so no point
        // lies in it.
        if (FAILED(d->GetViewport(&vp))) vp = D3DVIEWPORT9{};
        // Right and bottom are exclusive: X 10 and Width 100 give 10 to 110. The sums are made in
        // 64 bits and capped, so that they neither wrap nor turn negative as a LONG.
        device->pickArea = RECT{
            static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y),
            static_cast<LONG>(std::min<std::uint64_t>(std::uint64_t{vp.X} + vp.Width, INT32_MAX)),
            static_cast<LONG>(std::min<std::uint64_t>(std::uint64_t{vp.Y} + vp.Height, INT32_MAX))};
      }
      // Blended edge pixels would be colours that belong to no entity, so smoothing has no place
      // in a pick pass; it goes back on for the passes that follow.
      d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
      element->SetBackgroundColor(background[0], background[1], background[2]);
      break;
    case kPassFrameRecord:
      // An index outside the stored frames, such as -1, draws the pass but keeps no copy.
      if (frameIndex >= 0 && static_cast<std::size_t>(frameIndex) < device->frameSurfaces.size()) {
        SaveCopy(device->frameSurfaces.Slot(static_cast<std::size_t>(frameIndex)));
      }
      break;
    case kPassTransient:
      SetWorld(IdentityMatrix());
      break;
    case kPassTrace:
      SaveCopy(device->traceSurface);
      break;
    default:
      break;
  }
}

int zimShowD3DRender::DrawCoordAxis() {
  element->DrawCoordAxis();
  return 1;
}

// Shows the back buffer. The lost flag in the shared record is set here and cleared by the next
// call that does not report a lost device.
int zimShowD3DRender::Present() {
  IDirect3DDevice9* d = Device();
  if (d == nullptr) return E_FAIL;
  if (d->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) {
    device->lost = 1;
    d->TestCooperativeLevel();
    return E_FAIL;
  }
  device->lost = 0;
  return 1;
}

int zimShowD3DRender::BeginDraw(short kind) {
  IDirect3DDevice9* d = Device();
  // Stored even when the kind is refused below. SetColor, SetPen and EndDraw read it later instead
  // of taking the kind again.
  drawKind = kind;
  // Kinds this renderer cannot draw are refused before the element changes
  // any state, since the caller skips EndDraw after a refusal.
  if (d == nullptr || kind < kDrawWires || kind > kDrawTempPolylines || kind == kDrawScreenTexts ||
      kind == kDrawNothing) {
    return E_FAIL;
  }
  // Both are gone after ClearTempBuffers or a device loss, and there is nothing to bind until they
  // are uploaded again.
  if (kind == kDrawTempTextMeshes && (tempTextVB == nullptr || tempTextIB == nullptr)) {
    return E_FAIL;
  }
  // The element goes first, so that the states and buffers set below override what it chose.
  if (FAILED(element->BeginDraw(kind))) return E_FAIL;
  if (kind == kDrawTriangles && pass == kPassPick) {
    // Ids come from the flat colour alone: no blending, no normals.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetFVF(kFvfPosition);
  }
  if (kind == kDrawTextMeshes || kind == kDrawTempTextMeshes) {
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  }
  BindBuffers(kind);
  // Done for each batch of text, so a changed text scale setting takes effect at the next
  // BeginDraw.
  if (kind == kDrawTextMeshes || kind == kDrawTempTextMeshes) UpdateTextScale();
  return 1;
}

void zimShowD3DRender::EndDraw() {
  if (pass == kPassPick) {
    element->SetBackgroundColor(GetRValue(pickBackground), GetGValue(pickBackground),
                                GetBValue(pickBackground));
  }
  element->EndDraw(drawKind);
  // Text meshes leave their own world transform behind.
  if (drawKind == kDrawTextMeshes || drawKind == kDrawNothing || drawKind == kDrawTempTextMeshes) {
    SetWorld(IdentityMatrix());
  }
}

// ---- drawing state -------------------------------------------------------------------

void zimShowD3DRender::SetMaterial(const D3DMATERIAL9* material) { element->SetMaterial(material); }

// The element is told the current draw kind with the colour, so this must come after BeginDraw.
void zimShowD3DRender::SetColor(const zimShowColor* color) { element->SetColor(drawKind, color); }

int zimShowD3DRender::SetPointSize(float size) {
  IDirect3DDevice9* d = Device();
  if (d == nullptr) return E_FAIL;
  const zimShowSettings& s = Settings();
  float px = size;
  // With the setting on, the size follows the zoom: size 2, viewScale 1.5 and a scale of 2 give 6
  // pixels. A result of 0.5 is raised to the minimum of 3.
  if (s.showPointSize != 0) px = size * viewScale * static_cast<float>(s.pointSizeScale);
  if (!(px >= 3.0f)) px = 3.0f;  // also for a size that is not a number
  // The device reads this DWORD as the bits of a float, so 3.0f must go in as 0x40400000 and not
  // as the integer 3.
  d->SetRenderState(D3DRS_POINTSIZE, FloatBits(px));
  return 1;
}

void zimShowD3DRender::SetPen(unsigned pattern, float patternScale, const float* /*dashes*/,
                              int /*dashCount*/, float /*dashScale*/, float width,
                              const zimShowColor* color) {
  const zimShowSettings& s = Settings();
  // A negative width counts as 1.
  float c = width < 0.0f ? 1.0f : width;
  float lw = 1.0f;
  if (s.showLineWidth != 0) {
    lw = c * 1.8957f * static_cast<float>(s.lineWidthScale);
    // Written as a negated test so that a width that is not a number also ends up as 1.
    if (!(lw >= 1.0f)) lw = 1.0f;
  }
  // From 100 up, the width is given in hundredths of a pixel: 250 means 2.5 pixels. This overrides
  // the line width setting and its scale, even when the setting is off.
  if (c >= 100.0f) lw = c / 100.0f;
  if (line != nullptr) {
    line->SetPattern(pattern);
    line->SetWidth(lw);
    line->SetPatternScale(patternScale);
  }
  // Without a colour the previous lineColor stays. Only the screen lines use the contrast-adjusted
  // colour; the element receives the one passed in.
  if (color != nullptr) {
    zimShowColor k = Contrast(*color);
    lineColor = D3DCOLOR_ARGB(255, k.r, k.g, k.b);
  }
  element->SetColor(drawKind, color);
}

// ---- drawing ---------------------------------------------------------------------------

void zimShowD3DRender::DrawWires(int start, int count, int /*screenCoords*/) {
  IDirect3DDevice9* d = Device();
  // start and count are numbers of indices, two to a line. An odd last index is dropped: count 5
  // draws two lines.
  if (d == nullptr || start < 0 || count < 2) return;
  d->DrawIndexedPrimitive(D3DPT_LINELIST, 0, 0, static_cast<UINT>(wireVertexCount),
                          static_cast<UINT>(start), static_cast<UINT>(count / 2));
}

void zimShowD3DRender::DrawTriangles(int startIndex, int indexCount) {
  element->DrawTriangles(startIndex, indexCount);
}

void zimShowD3DRender::DrawMeshPoints(int count) { element->DrawMeshPoints(count); }

void zimShowD3DRender::DrawLineList(int startVertex, int vertexCount) {
  IDirect3DDevice9* d = Device();
  // Here start and count are in vertices, as returned by CopyPolylineAsLines, and not in points of
  // the polyline.
  if (d == nullptr || startVertex < 0 || vertexCount < 2) return;
  d->DrawPrimitive(D3DPT_LINELIST, static_cast<UINT>(startVertex),
                   static_cast<UINT>(vertexCount / 2));
}

void zimShowD3DRender::DrawScreenPolyline(const POINT* /*points*/, const void* source, int count,
                                          int /*flags*/, int offset) {
  if (line == nullptr || source == nullptr || count < 2) return;
  // `source` must hold 2 * count floats, x and y in turn, in screen coordinates; the POINT array
  // is not used.
  const float* xy = static_cast<const float*>(source);
  try {
    // The scratch array is a member, so its storage is reused from call to call. If it cannot
    // grow, the polyline is skipped instead of letting the exception out.
    scratch_.resize(static_cast<std::size_t>(count));
  } catch (...) {
    return;
  }
  for (int i = 0; i < count; ++i) scratch_[i] = D3DXVECTOR2(xy[2 * i], xy[2 * i + 1]);
  line->Begin();
  if (std::abs(offset) < 1) {
    line->Draw(scratch_.data(), static_cast<DWORD>(count), lineColor);
  } else {
    // Each segment moves by the offset across its main direction.
    const float o = static_cast<float>(offset);
    for (int i = 0; i + 1 < count; ++i) {
      D3DXVECTOR2 seg[2] = {scratch_[i], scratch_[i + 1]};
      // With offset 3 the flat segment (0, 0)-(10, 2) moves to (0, 3)-(10, 5), while a steep one
      // moves sideways. An exact diagonal counts as steep.
      if (std::fabs(seg[1].y - seg[0].y) < std::fabs(seg[1].x - seg[0].x)) {
        seg[0].y += o;
        seg[1].y += o;
      } else {
        seg[0].x += o;
        seg[1].x += o;
      }
      // Shifted neighbours may no longer share an end point, so they cannot be drawn as one strip.
      line->Draw(seg, 2, lineColor);
    }
  }
  line->End();
}

void zimShowD3DRender::DrawScreenPoints(const POINT* /*points*/, const zimShowVertex3d* vertices,
                                        int count) {
  IDirect3DDevice9* d = Device();
  if (d == nullptr || vertices == nullptr || count <= 0) return;
  // The points come from the caller's memory in the position-only format, so no buffer has to be
  // filled first.
  d->SetFVF(kFvfPosition);
  d->DrawPrimitiveUP(D3DPT_POINTLIST, static_cast<UINT>(count), vertices, sizeof(zimShowVertex3d));
  // Drawing from memory unbinds stream 0: the draw kind's buffers go back.
  BindBuffers(drawKind);
}

void zimShowD3DRender::DrawPointList(int start, int count, int /*screenCoords*/) {
  IDirect3DDevice9* d = Device();
  if (d == nullptr || start < 0 || count <= 0) return;
  d->DrawPrimitive(D3DPT_POINTLIST, static_cast<UINT>(start), static_cast<UINT>(count));
}

void zimShowD3DRender::DrawTextMesh(int baseVertex, int startIndex, USHORT indexCount,
                                    D3DMATRIX matrix) {
  IDirect3DDevice9* d = Device();
  if (d == nullptr || indexCount < 3 || startIndex < 0) return;
  // Vectors are rows here, so the left matrix acts first: the text is scaled and stood upright,
  // then `matrix` puts it in place.
  D3DXMATRIX world = textScaleMatrix * D3DXMATRIX(matrix);
  bool temp = drawKind == kDrawTempTextMeshes;
  // This world matrix replaces the one BeginPass set for the transient pass, so that transform has
  // to be multiplied in again.
  if (temp) world = world * D3DXMATRIX(shortLifeTransform);
  d->SetTransform(D3DTS_WORLD, &world);
  // baseVertex is added to each index, so the indices of a text can start from 0 wherever its
  // vertices lie in the shared buffer.
  d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, baseVertex, 0,
                          static_cast<UINT>(temp ? tempTextVertexCount : textVertexCount),
                          static_cast<UINT>(startIndex), indexCount / 3u);
}

void zimShowD3DRender::DrawTextMeshLines(int baseVertex, int startIndex, USHORT indexCount,
                                         D3DMATRIX matrix) {
  IDirect3DDevice9* d = Device();
  // Two indices make a line, so fewer than two draw nothing and an odd last one is dropped.
  if (d == nullptr || indexCount < 2 || startIndex < 0) return;
  D3DXMATRIX world = textRotation * D3DXMATRIX(matrix);
  d->SetTransform(D3DTS_WORLD, &world);
  d->DrawIndexedPrimitive(D3DPT_LINELIST, baseVertex, 0, static_cast<UINT>(textVertexCount),
                          static_cast<UINT>(startIndex), indexCount / 2u);
}

int zimShowD3DRender::UpdateTextScale() {
  float s = Settings().textScale;
  if (s == 1.0f) {
    textScaleMatrix = textRotation;
  } else {
    D3DXMATRIX scaling;
    // Only width and height grow. With s = 2 the point (1, 1, 0) becomes (2, 2, 0) and, once
    // turned upright, (2, 0, 2).
    D3DXMatrixScaling(&scaling, s, s, 1.0f);
    textScaleMatrix = scaling * textRotation;
  }
  return 1;
}

// Draws text straight from memory and uses textScaleMatrix as it stands; only UpdateTextScale
// brings that up to date, which BeginDraw calls for the text kinds.
void zimShowD3DRender::DrawTextMeshUP(const zimShowVertex3d* vertices, int vertexCount,
                                      const USHORT* indices, int indexCount, D3DMATRIX matrix) {
  IDirect3DDevice9* d = Device();
  if (d == nullptr || vertices == nullptr || indices == nullptr || vertexCount <= 0 ||
      indexCount < 3) {
    return;
  }
  D3DXMATRIX world = textScaleMatrix * D3DXMATRIX(matrix);
  d->SetTransform(D3DTS_WORLD, &world);
  d->SetFVF(kFvfPosition);
  d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertexCount),
                            static_cast<UINT>(indexCount / 3), indices, D3DFMT_INDEX16, vertices,
                            sizeof(zimShowVertex3d));
  // The call above unbinds both stream 0 and the index buffer, so later draws of this kind would
  // have no data without this.
  BindBuffers(drawKind);
}

void zimShowD3DRender::ResetWorldTransform() { SetWorld(IdentityMatrix()); }

void zimShowD3DRender::SetWorldTransform(const D3DMATRIX* matrix) {
  SetWorld(matrix != nullptr ? *matrix : IdentityMatrix());
}

int zimShowD3DRender::DrawSquares(const float* points, int count, D3DCOLOR color) {
  if (line == nullptr) return E_FAIL;
  if (points == nullptr || count <= 0) return 1;
  // The width stays at 10 in the line object, so SetPen must be called before the next polyline.
  line->SetWidth(10.0f);
  line->Begin();
  for (int i = 0; i < count; ++i) {
    float x = points[2 * i], y = points[2 * i + 1];
    D3DXVECTOR2 v[2] = {{x, y - 5.0f}, {x, y + 5.0f}};
    line->Draw(v, 2, color);
  }
  line->End();
  return 1;
}

int zimShowD3DRender::DrawGrips(const float* points, int count) {
  return DrawSquares(points, count, kGripBlue);
}

int zimShowD3DRender::DrawSelectGrip(float x, float y) {
  const float p[2] = {x, y};
  return DrawSquares(p, 1, kGripRed);
}

int zimShowD3DRender::DrawOverGrip(float x, float y) {
  if (line == nullptr) return E_FAIL;
  line->SetWidth(1.0f);
  // Five points for four sides: the first is repeated to close the outline, which is 12 pixels on
  // each side.
  D3DXVECTOR2 v[5] = {
      {x - 6, y - 6}, {x - 6, y + 6}, {x + 6, y + 6}, {x + 6, y - 6}, {x - 6, y - 6}};
  line->Begin();
  line->Draw(v, 5, kGripWhite);
  line->End();
  return 1;
}

void zimShowD3DRender::DrawUCSAxis() {
  if (device == nullptr || Device() == nullptr) return;
  // The axis is drawn in its own coordinate system, and the identity goes back so that later
  // geometry is not moved with it.
  SetWorld(device->ucsAxis);
  element->DrawUCSAxis();
  SetWorld(IdentityMatrix());
}

// ---- state, elements and device life ----------------------------------------------------

int zimShowD3DRender::SetState(short state) {
  // The casts to the common base give both branches one type, which the conditional needs. A state
  // other than 0 or 1 gives null.
  zimRenderElement* chosen = state == 1   ? static_cast<zimRenderElement*>(meshElement.get())
                             : state == 0 ? static_cast<zimRenderElement*>(wireElement.get())
                                          : nullptr;
  // Asking for the element already in use is E_FAIL too, so that result means nothing changed and
  // its buffers are still there.
  if (chosen == nullptr || chosen == element) return E_FAIL;
  element->ReleaseBuffers();
  element = chosen;
  return 1;
}

void zimShowD3DRender::SetBackgroundColor(int ignored, USHORT r, USHORT g, USHORT b) {
  // Both elements get the colour, so that it still holds after SetState switches between them.
  meshElement->SetBackgroundColor(r, g, b);
  wireElement->SetBackgroundColor(r, g, b);
  zimShowRender::SetBackgroundColor(ignored, r, g, b);
}

void zimShowD3DRender::PlaceCoordAxis(float scale, float x, float y, float z) {
  // Kept here as well because SetPointSize multiplies by it; moving or scaling the axis therefore
  // also changes the point sizes set afterwards.
  viewScale = scale;
  element->PlaceCoordAxis(scale, x, y, z);
}

void zimShowD3DRender::ReleaseDeviceBuffers() {
  // The addresses are listed so that ReleaseObject works on the members themselves and not on
  // copies of the pointers.
  for (IDirect3DVertexBuffer9** vb :
       {&wireVB, &textVB, &pointVB, &lineVB, &tempTextVB, &tempPointVB, &tempLineVB}) {
    ReleaseObject(*vb);
  }
  for (IDirect3DIndexBuffer9** ib : {&textIB, &textLineIB, &wireIB, &tempTextIB}) {
    ReleaseObject(*ib);
  }
  // The counts go with the buffers, so that no draw call states a vertex range for a buffer that
  // is gone.
  wireVertexCount = textVertexCount = tempTextVertexCount = 0;
}

// Must run before the device is reset, since Direct3D 9 refuses a reset while default-pool
// resources are alive. The line object survives and only lets go of its own resources.
void zimShowD3DRender::OnLostDevice() {
  if (line != nullptr) line->OnLostDevice();
  ReleaseDeviceBuffers();
  element->OnLostDevice();
}

// Brings back the line and the element only. The vertex and index buffers stay empty until the Set
// or Lock methods fill them again.
int zimShowD3DRender::OnResetDevice() {
  if (line != nullptr) line->OnResetDevice();
  return element->OnResetDevice();
}

void zimShowD3DRender::SetRenderStates() {
  if (Device() != nullptr) element->SetRenderStates();
}

int zimShowD3DRender::RestoreObjects() {
  if (Device() == nullptr) return E_FAIL;
  // Replaces the line object with one made on the current device, where OnResetDevice keeps the
  // old one.
  CreateLine();
  return element->RestoreObjects();
}

void zimShowD3DRender::ClearBufOfRender(int /*ignored*/) {
  ReleaseObject(line);
  ReleaseDeviceBuffers();
  // Only the current element needs this; the other gave up its buffers when SetState left it.
  element->ReleaseBuffers();
}

void zimShowD3DRender::ClearTempBuffers() {
  ReleaseObject(tempTextVB);
  ReleaseObject(tempTextIB);
  ReleaseObject(tempLineVB);
  ReleaseObject(tempPointVB);
  // Temporary text is refused by BeginDraw from here on, until new vertices and indices arrive.
  tempTextVertexCount = 0;
}

void zimShowD3DRender::SetDepthBias(float slopeScale, float bias) {
  element->SetDepthBias(slopeScale, bias);
}

void zimShowD3DRender::OpenAxis(int show) {
  // Set on both elements so that a switch keeps it, and here because BeginPass and EndPass decide
  // by this copy whether to draw the axis.
  meshElement->axisShown = show;
  wireElement->axisShown = show;
  axisShown = show;
}

}  // namespace vorerar
