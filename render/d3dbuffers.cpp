// Buffer upload of the Direct3D renderer: every "Set" replaces its buffer by a
// new one holding a copy of the caller's array, every "Lock" by a new one
// handed out for the caller to fill. A count of 0 changes nothing.
#include <cstring>

#include "controller/devicerecord.h"
#include "platform/mfc/afxwin.h"
#include "render/d3drender.h"
#include "render/d3dutil.h"

namespace vorerar {

namespace {

// Must stay equal to the stride that BindVertices passes to the device, or the vertices would be
// read from wrong offsets.
constexpr UINT kVertexBytes = sizeof(zimShowVertex3d);

// Fills `slot` from `src` and returns 1 or E_FAIL. vertexCount may be null for buffers whose draw
// calls do not need the number of vertices.
int SetVertices(IDirect3DDevice9* d, IDirect3DVertexBuffer9*& slot, const zimShowVertex3d* src,
                int count, int* vertexCount) {
  if (count == 0) return 1;
  UINT bytes = BufferBytes(count, kVertexBytes);
  // A refused count or a null source stops here, before the old buffer and its count are touched.
  if (bytes == 0 || src == nullptr) return E_FAIL;
  // Cleared before the upload and set again only after it succeeds, so a failed upload cannot
  // leave the old count standing for a buffer that was replaced.
  if (vertexCount != nullptr) *vertexCount = 0;
  if (FAILED(SetVertexBuffer(d, slot, src, bytes, kFvfPosition))) return E_FAIL;
  if (vertexCount != nullptr) *vertexCount = count;
  return 1;
}

template <typename Index>
int SetIndices(IDirect3DDevice9* d, IDirect3DIndexBuffer9*& slot, const Index* src, int count) {
  if (count == 0) return 1;
  UINT bytes = BufferBytes(count, sizeof(Index));
  if (bytes == 0 || src == nullptr) return E_FAIL;
  // The element size picks the format: USHORT gives 16-bit indices and ULONG 32-bit ones.
  return UploadResult(
      SetIndexBuffer(d, slot, src, bytes, sizeof(Index) == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32));
}

// A locked new vertex buffer of `bytes` bytes in *out; `bytes` 0 stands for
// a count that cannot be a buffer.
HRESULT LockVertices(IDirect3DDevice9* d, IDirect3DVertexBuffer9*& slot, UINT bytes, void** out) {
  return NewVertexBuffer(d, slot, bytes, kFvfPosition, out);
}

// Points: 1 on success, 0 for a count of 0 or any failure.
int LockPointBuffer(IDirect3DDevice9* d, IDirect3DVertexBuffer9*& slot, void** out, int count) {
  // Failure is 0 here, not E_FAIL as in LockLineBuffer. Since 0 passes the SUCCEEDED test, callers
  // must compare the result with 1.
  if (out == nullptr) return 0;
  *out = nullptr;
  if (count == 0) return 0;
  return SUCCEEDED(LockVertices(d, slot, BufferBytes(count, kVertexBytes), out)) ? 1 : 0;
}

// Line lists of a polyline of `pointCount` points: two vertices a segment.
int LockLineBuffer(IDirect3DDevice9* d, IDirect3DVertexBuffer9*& slot, void** out, int pointCount) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  // This is success with *out still null, as for a single point below. The copy helpers accept a
  // null target, so a caller can go on without a special case.
  if (pointCount == 0) return 1;
  if (pointCount < 0) return E_FAIL;
  if (pointCount == 1) return 1;  // no segment: nothing to hold
  // Five points make four segments and so eight vertices. Passing the segment count with a unit of
  // two vertices avoids doubling the count as an int, which could overflow.
  return UploadResult(LockVertices(d, slot, BufferBytes(pointCount - 1, 2 * kVertexBytes), out));
}

void Unlock(IDirect3DVertexBuffer9* vb) {
  if (vb != nullptr) vb->Unlock();
}

// The count must not exceed the one given to the lock call, since the size of the target is not
// known here.
void CopyVertices(void* dst, const zimShowVertex3d* src, int count) {
  if (dst == nullptr || src == nullptr || count <= 0) return;
  std::memcpy(dst, src, static_cast<std::size_t>(count) * kVertexBytes);
}

// Every point but the first and the last twice, so that each segment of the
// polyline is one pair of the line list.
int PolylineAsLines(zimShowVertex3d* dst, const zimShowVertex3d* src, int count) {
  // dst needs room for 2 * (count - 1) vertices, which is what LockLineBuffer reserves for the
  // same count. It must not overlap src, as the writing runs ahead of the reading.
  if (dst == nullptr || src == nullptr || count < 2) return 0;
  int n = 0;
  dst[n++] = src[0];
  // Points a, b, c, d come out as a b, b c, c d: six vertices. With two points the loop does not
  // run and only the two ends are written.
  for (int i = 1; i + 1 < count; ++i) {
    dst[n++] = src[i];
    dst[n++] = src[i];
  }
  dst[n++] = src[count - 1];
  return n;
}

}  // namespace

// The order is LockPoints, CopyPoints, UnlockPoints, and only then drawing. The lock replaces the
// buffer, so the points of an earlier upload are gone even if nothing is copied.
int zimShowD3DRender::LockPoints(void** out, int count) {
  return LockPointBuffer(Device(), pointVB, out, count);
}

void zimShowD3DRender::CopyPoints(void* dst, const zimShowVertex3d* src, int count) {
  CopyVertices(dst, src, count);
}

void zimShowD3DRender::UnlockPoints() { Unlock(pointVB); }

// The count kept here is the vertex range that DrawWires gives to the device, so it has to
// describe the buffer now in wireVB.
int zimShowD3DRender::SetWireVertices(const zimShowVertex3d* src, int count) {
  return SetVertices(Device(), wireVB, src, count, &wireVertexCount);
}

int zimShowD3DRender::SetTextVertices(const zimShowVertex3d* src, int count) {
  return SetVertices(Device(), textVB, src, count, &textVertexCount);
}

// With 16-bit indices one text can reach 65536 vertices; DrawTextMesh adds a base vertex, so the
// whole buffer may be larger.
int zimShowD3DRender::SetTextIndices(const USHORT* src, int count) {
  return SetIndices(Device(), textIB, src, count);
}

int zimShowD3DRender::SetTextLineIndices(const USHORT* src, int count) {
  return SetIndices(Device(), textLineIB, src, count);
}

int zimShowD3DRender::SetWireIndices(const ULONG* src, int count) {
  int result = SetIndices(Device(), wireIB, src, count);
  // A count of 0 returns 1 and so shows no message.
  if (FAILED(result)) AfxMessageBox("Err");
  return result;
}

int zimShowD3DRender::LockWires(void** indexOut, void** vertexOut, int count) {
  // Wire vertices come through SetWireVertices; only the indices are handed out.
  if (vertexOut != nullptr) *vertexOut = nullptr;
  if (indexOut == nullptr) return E_FAIL;
  *indexOut = nullptr;
  if (count == 0) return 1;
  // The caller writes ULONG indices, `count` of them, and must call UnlockWires before DrawWires
  // uses the buffer.
  return UploadResult(NewIndexBuffer(Device(), wireIB, BufferBytes(count, sizeof(ULONG)),
                                     D3DFMT_INDEX32, indexOut));
}

void zimShowD3DRender::UnlockWires() {
  if (wireIB != nullptr) wireIB->Unlock();
}

// Mesh data goes to the element in use at the time of the call. SetState releases the buffers of
// the element it leaves, so the mesh must be uploaded again after a switch.
int zimShowD3DRender::SetMeshVertices(const zimShowVertex3d* positions, int positionCount,
                                      const zimShowVertex3d* normals, int normalCount,
                                      const ULONG* pairs, int count) {
  return element->SetMeshVertices(positions, positionCount, normals, normalCount, pairs, count);
}

int zimShowD3DRender::SetMeshNormals(const zimShowVertex3d* normals, int start, int count) {
  return element->SetMeshNormals(normals, start, count);
}

// The unlock goes to whichever element is current, so SetState must not be called between the two.
int zimShowD3DRender::LockMeshVertices(void** out, int count) {
  return element->LockMeshVertices(out, count);
}

void zimShowD3DRender::UnlockMeshVertices() { element->UnlockMeshVertices(); }

int zimShowD3DRender::SetMeshIndices(const ULONG* src, int count) {
  return element->SetMeshIndices(src, count);
}

int zimShowD3DRender::LockMeshIndices(void** out, int count) {
  return element->LockMeshIndices(out, count);
}

void zimShowD3DRender::UnlockMeshIndices() { element->UnlockMeshIndices(); }

int zimShowD3DRender::SetLineVertices(const zimShowVertex3d* src, int count) {
  // No count is kept: DrawLineList gets its own from the caller, and a draw without indices needs
  // no vertex range.
  return SetVertices(Device(), lineVB, src, count, nullptr);
}

int zimShowD3DRender::LockLineVertices(void** out, int pointCount) {
  return LockLineBuffer(Device(), lineVB, out, pointCount);
}

// Returns the number of vertices written. That number, not the number of points, is what
// DrawLineList expects.
int zimShowD3DRender::CopyPolylineAsLines(zimShowVertex3d* dst, const zimShowVertex3d* src,
                                          int count) {
  return PolylineAsLines(dst, src, count);
}

void zimShowD3DRender::UnlockLineVertices() { Unlock(lineVB); }

// The temporary buffers mirror the lasting ones but can be dropped on their own by
// ClearTempBuffers, which leaves the main geometry in place.
int zimShowD3DRender::SetTempTextVertices(const zimShowVertex3d* src, int count) {
  return SetVertices(Device(), tempTextVB, src, count, &tempTextVertexCount);
}

int zimShowD3DRender::LockTempPoints(void** out, int count) {
  return LockPointBuffer(Device(), tempPointVB, out, count);
}

void zimShowD3DRender::CopyTempPoints(void* dst, const zimShowVertex3d* src, int count) {
  CopyVertices(dst, src, count);
}

void zimShowD3DRender::UnlockTempPoints() { Unlock(tempPointVB); }

// BeginDraw refuses temporary text until both this buffer and tempTextVB exist.
int zimShowD3DRender::SetTempTextIndices(const USHORT* src, int count) {
  return SetIndices(Device(), tempTextIB, src, count);
}

int zimShowD3DRender::SetTempLineVertices(const zimShowVertex3d* src, int count) {
  return SetVertices(Device(), tempLineVB, src, count, nullptr);
}

int zimShowD3DRender::LockTempLineVertices(void** out, int pointCount) {
  return LockLineBuffer(Device(), tempLineVB, out, pointCount);
}

int zimShowD3DRender::CopyTempPolylineAsLines(zimShowVertex3d* dst, const zimShowVertex3d* src,
                                              int count) {
  return PolylineAsLines(dst, src, count);
}

void zimShowD3DRender::UnlockTempLineVertices() { Unlock(tempLineVB); }

}  // namespace vorerar
