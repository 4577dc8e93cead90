// Draw calls: the checks of the entry points, the draw-call record, and
// handing it down the pipeline.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d9/assembly.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/fragment.h"
#include "platform/d3d9/threads.h"

namespace platform::d3d9 {

namespace {

// Turns each draw into a DrawCall in the current scene; pixels are made later, when the scene is
// flushed. The bound-buffer and UP entry points fill a DrawRequest, Draw has MakeDrawCall check
// its ranges, and Record attaches state and material and adds it to scene_. DrawScreen skips the
// request and hands Record a finished DrawCall. Buffer draws point into the buffers and leave
// marks on them, while caller memory is copied into the scene. State snapshots belong to one scene
// generation, so they are retaken when the generation moves on. Count checks rest on the vertex
// count per primitive type, which is 0 for an unknown type.
std::size_t VerticesFor(D3DPRIMITIVETYPE t, std::size_t prims) {
  switch (t) {
    case D3DPT_POINTLIST:
      return prims;
    case D3DPT_LINELIST:
      return 2 * prims;
    case D3DPT_LINESTRIP:
      return prims + 1;
    case D3DPT_TRIANGLELIST:
      return 3 * prims;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
      return prims + 2;
    default:
      return 0;
  }
}

template <typename Index>
void MinMax(const Index* v, std::size_t n, std::uint32_t* lo, std::uint32_t* hi) {
  // An empty list leaves the low end at UINT32_MAX and the high end at 0, so callers pass at least
  // one index.
  std::uint32_t mn = UINT32_MAX, mx = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // SSE2 has 16-bit minimum and maximum for signed values only. Flipping the top bit keeps the
  // unsigned order: 0 becomes -32768 and 0xFFFF becomes 32767. The same flip turns the results
  // back before they are stored.
  if constexpr (sizeof(Index) == 2) {
    // Eight 16-bit indices at a time (every draw of a glyph mesh reads its
    // indices here), compared as signed values offset by 0x8000.
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    __m128i vmin = _mm_set1_epi16(0x7FFF), vmax = _mm_set1_epi16(static_cast<short>(0x8000));
    for (; i + 8 <= n; i += 8) {
      const __m128i x =
          _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i)), flip);
      vmin = _mm_min_epi16(vmin, x);
      vmax = _mm_max_epi16(vmax, x);
    }
    alignas(16) std::uint16_t mins[8], maxs[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(mins), _mm_xor_si128(vmin, flip));
    _mm_store_si128(reinterpret_cast<__m128i*>(maxs), _mm_xor_si128(vmax, flip));
    if (i != 0) {
      for (int k = 0; k < 8; ++k) {
        mn = std::min<std::uint32_t>(mn, mins[k]);
        mx = std::max<std::uint32_t>(mx, maxs[k]);
      }
    }
  }
#endif
  // Takes the last n % 8 indices after the vector loop, or the whole list for 32-bit indices and
  // builds without SSE2.
  for (; i < n; ++i) {
    mn = std::min<std::uint32_t>(mn, v[i]);
    mx = std::max<std::uint32_t>(mx, v[i]);
  }
  *lo = mn;
  *hi = mx;
}

// The lowest and highest index a draw reads; large index lists are read on
// the worker threads.
void IndexRange(const DrawRequest& r, std::size_t count, std::int64_t* lo, std::int64_t* hi) {
  auto range = [&](std::size_t first, std::size_t n, std::uint32_t* l, std::uint32_t* h) {
    if (r.index32) {
      MinMax(static_cast<const std::uint32_t*>(r.indices) + first, n, l, h);
    } else {
      MinMax(static_cast<const std::uint16_t*>(r.indices) + first, n, l, h);
    }
  };
  // Pieces of 65536 indices: a count of 150000 makes three, the last of 18928. A single piece
  // leaves the vectors empty and is read directly.
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  const std::size_t pieces = (count + kPiece - 1) / kPiece;
  std::uint32_t l = 0, h = 0;
  std::vector<std::uint32_t> los, his;
  try {
    if (pieces > 1) {
      los.resize(pieces);
      his.resize(pieces);
    }
  } catch (const std::bad_alloc&) {
    // If only the second resize failed, los already has its size, so it is emptied to select the
    // single-threaded path below.
    los.clear();  // read on this thread
  }
  if (los.empty()) {
    range(r.startIndex, count, &l, &h);
  } else {
    // Each piece writes only its own slot of los and his, so the workers need no lock; the slots
    // are combined after the loop.
    ParallelFor(pieces, 1, [&](std::size_t b, std::size_t e) {
      for (std::size_t p = b; p < e; ++p)
        range(r.startIndex + p * kPiece, std::min(kPiece, count - p * kPiece), &los[p], &his[p]);
    });
    l = *std::min_element(los.begin(), los.end());
    h = *std::max_element(his.begin(), his.end());
  }
  *lo = l;
  *hi = h;
}

}  // namespace

// Reduces the request to the span of vertices it touches. With indices 10, 12, 11 and a base
// vertex of 100, the span is 110 to 112: vertices points at 110, vertexCount is 3 and indexOffset
// is 100 - 110 = -10, so index 10 reads entry 0.
HRESULT Device::MakeDrawCall(const DrawRequest& r, DrawCall* dc) const {
  const std::size_t need = VerticesFor(r.type, r.primCount);
  // A zero count with primitives to draw means an unknown primitive type.
  if (need == 0 && r.primCount != 0) return D3DERR_INVALIDCALL;
  const UINT fvfSize = FvfSize(fvf_);
  if (fvfSize == 0 || r.stride < fvfSize || r.vertices == nullptr) return D3DERR_INVALIDCALL;
  if (r.primCount == 0) return D3D_OK;
  // The last vertex needs only its format's bytes, not a whole stride. With 100 bytes, a format of
  // 20 and a stride of 32, that gives 80 / 32 + 1 = 3 vertices, the last ending at byte 84.
  const std::size_t available =
      r.vertexBytes < fvfSize ? 0 : (r.vertexBytes - fvfSize) / r.stride + 1;
  // The range of vertices the draw reads.
  std::int64_t lo, hi;
  if (r.indices != nullptr) {
    // Added in 64 bits, so a large start index cannot wrap round and pass the check.
    if (static_cast<std::uint64_t>(r.startIndex) + need > r.indexCount) return D3DERR_INVALIDCALL;
    IndexRange(r, need, &lo, &hi);
    lo += r.baseVertex;
    hi += r.baseVertex;
  } else {
    lo = r.startVertex;
    hi = static_cast<std::int64_t>(r.startVertex) + static_cast<std::int64_t>(need) - 1;
  }
  // A negative base vertex can push the low end below zero. The sums are signed 64-bit, so this is
  // seen here instead of wrapping to a large index.
  if (lo < 0 || hi >= static_cast<std::int64_t>(available)) return D3DERR_INVALIDCALL;
  dc->type = r.type;
  dc->primCount = r.primCount;
  dc->vertices = r.vertices + static_cast<std::size_t>(lo) * r.stride;
  dc->stride = r.stride;
  dc->vertexCount = static_cast<std::size_t>(hi - lo + 1);
  if (r.indices != nullptr) {
    dc->indices = r.indices;
    dc->index32 = r.index32;
    dc->firstIndex = r.startIndex;
    dc->indexOffset = r.baseVertex - lo;
  }
  return D3D_OK;
}

bool Device::Drawing() const {
  return !lost_ && type_ != D3DDEVTYPE_NULLREF && renderTarget_ != nullptr;
}

// The request is checked before Drawing() is asked, so a malformed call fails on a lost or null
// device too, while a valid one succeeds without recording anything.
HRESULT Device::Draw(const DrawRequest& r, bool callerMemory) {
  DrawCall dc;
  const HRESULT hr = MakeDrawCall(r, &dc);
  if (FAILED(hr) || dc.primCount == 0 || !Drawing()) return hr;
  return Record(dc, callerMemory);
}

const DrawState* Device::CurrentState() {
  // The snapshot lives in the scene, so one from another generation cannot be used even if no
  // state has changed. The dirty flag is cleared only after AddState returns; if that throws, the
  // next draw tries again.
  if (state_ == nullptr || stateDirty_ || stateGeneration_ != scene_.Generation()) {
    state_ = scene_.AddState(MakeDrawState());
    stateGeneration_ = scene_.Generation();
    stateDirty_ = false;
  }
  return state_;
}

// Copies the draw's vertices and indices into the scene, since the caller may reuse its memory as
// soon as the call returns.
void Device::KeepSources(DrawCall& dc) {
  // Only this much of the last vertex is read, because the caller's memory may end there. Three
  // vertices of 20 bytes at a stride of 32 read 84 bytes but take up 96.
  const std::size_t last = dc.pretransformed ? sizeof(PretransformedVertex) : FvfSize(fvf_);
  // Room for whole strides, so that the vertices of consecutive draws lie
  // one after the other and the draws may merge.
  dc.vertices =
      scene_.Keep(dc.vertices, (dc.vertexCount - 1) * dc.stride + last, dc.vertexCount * dc.stride);
  if (dc.indices != nullptr) {
    const std::size_t size = dc.index32 ? 4 : 2;
    const std::size_t count = VerticesFor(dc.type, dc.primCount);
    // Only the indices the draw uses are copied, so firstIndex restarts at 0. Their values are
    // unchanged and indexOffset still applies.
    dc.indices = scene_.Keep(static_cast<const std::uint8_t*>(dc.indices) + dc.firstIndex * size,
                             count * size, count * size);
    dc.firstIndex = 0;
  }
}

// An indexed draw that reads few of the vertices of its range gets a copy
// of just those, so that vertex processing does not process the others.
void Device::KeepReferenced(DrawCall& dc) {
  const std::size_t count = VerticesFor(dc.type, dc.primCount);
  std::vector<std::uint32_t> used(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t k = dc.firstIndex + i;
    const std::int64_t index = dc.index32 ? static_cast<const std::uint32_t*>(dc.indices)[k]
                                          : static_cast<const std::uint16_t*>(dc.indices)[k];
    // With the offset applied, the value counts from dc.vertices, which is why indexOffset becomes
    // 0 at the end.
    used[i] = static_cast<std::uint32_t>(index + dc.indexOffset);
  }
  // Keeps the draw order while the other list is sorted and stripped of duplicates. References
  // 500, 0, 500 leave the vertices 0 and 500, and the new indices are 1, 0, 1.
  std::vector<std::uint32_t> remapped(used);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  for (std::uint32_t& r : remapped)
    r = static_cast<std::uint32_t>(std::lower_bound(used.begin(), used.end(), r) - used.begin());
  const std::size_t size = FvfSize(fvf_);
  // Vertices are packed at the format's size, dropping any padding in the old stride, so dc.stride
  // must change with them.
  std::uint8_t* packed = scene_.Room(used.size() * size);
  for (std::size_t j = 0; j < used.size(); ++j)
    std::memcpy(packed + j * size, dc.vertices + used[j] * dc.stride, size);
  dc.vertices = packed;
  dc.stride = size;
  dc.vertexCount = used.size();
  dc.indices = scene_.Keep(remapped.data(), count * 4, count * 4);
  dc.index32 = true;
  dc.firstIndex = 0;
  dc.indexOffset = 0;
}

// A buffer can be read by the deferred scene and the current one at once. If the deferred
// generation is 7 and the current one 8, a sceneMark of 7 moves to deferredMark before 8 replaces
// it; otherwise the deferred scene's use of the buffer would be forgotten.
template <typename B>
void Device::Mark(B* buffer) const {
  const std::uint64_t deferred = deferred_.scene.Generation();
  if (buffer->sceneMark == deferred && scene_.Generation() != deferred)
    buffer->deferredMark = deferred;
  buffer->sceneMark = scene_.Generation();
}

HRESULT Device::Record(DrawCall& dc, bool callerMemory) {
  try {
    BindScene();
    // DrawScreen has already set its helper state; other draws take the device's.
    if (dc.state == nullptr) dc.state = CurrentState();
    const RasterState& rs = dc.state->raster;
    // An empty clip rectangle can reach no pixel, so the draw succeeds before any vertex is copied
    // or buffer marked.
    if (rs.clipX0 >= rs.clipX1 || rs.clipY0 >= rs.clipY1) return D3D_OK;
    dc.material = {FromValue(material_.Diffuse), FromValue(material_.Ambient),
                   FromValue(material_.Emissive)};
    // One triangle takes this path when its range exceeds 4 * 3 + 256 = 268 vertices. The copy
    // holds both vertices and indices, so the draw no longer depends on the buffers or the
    // caller's memory and needs neither branch below.
    if (dc.indices != nullptr && !dc.pretransformed &&
        dc.vertexCount > 4 * VerticesFor(dc.type, dc.primCount) + 256) {
      KeepReferenced(dc);
    } else if (callerMemory) {
      KeepSources(dc);
    } else {
      // The draw keeps pointers into the buffers' data. The marks let a buffer have the scene
      // drawn before those bytes change or go away.
      Mark(stream_);
      if (dc.indices != nullptr) Mark(indices_);
    }
    scene_.AddDraw(dc);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  if (scene_.Full()) Flush();
  return D3D_OK;
}

// A draw from the bound vertex buffer, at the stream's offset and stride;
// false when no live buffer is bound or the offset lies beyond it.
bool Device::StreamRequest(D3DPRIMITIVETYPE type, UINT primCount, DrawRequest* r) const {
  if (Dead() || !inScene_ || stream_ == nullptr || stream_->Dead()) return false;
  const std::size_t size = stream_->data.size();
  // An offset equal to the size passes with zero bytes left; MakeDrawCall then refuses any draw
  // that has primitives.
  if (streamOffset_ > size) return false;
  r->type = type;
  r->primCount = primCount;
  r->vertices = stream_->data.data() + streamOffset_;
  r->vertexBytes = size - streamOffset_;
  r->stride = streamStride_;
  return true;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primCount) {
  DrawRequest r;
  if (!StreamRequest(type, primCount, &r)) return D3DERR_INVALIDCALL;
  r.startVertex = startVertex;
  return Draw(r, false);
}

// The two unnamed parameters, the caller's stated vertex range, are ignored: MakeDrawCall finds
// the real range by reading the indices.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT,
                                     UINT startIndex, UINT primCount) {
  DrawRequest r;
  if (indices_ == nullptr || indices_->Dead() || !StreamRequest(type, primCount, &r))
    return D3DERR_INVALIDCALL;
  r.indices = indices_->data.data();
  r.index32 = indices_->format == D3DFMT_INDEX32;
  r.indexCount = indices_->data.size() / (r.index32 ? 4 : 2);
  r.startIndex = startIndex;
  r.baseVertex = baseVertex;
  return Draw(r, false);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primCount, const void* data,
                                UINT stride) {
  if (Dead() || !inScene_ || data == nullptr) return D3DERR_INVALIDCALL;
  const std::size_t n = VerticesFor(type, primCount);
  DrawRequest r;
  r.type = type;
  r.primCount = primCount;
  r.vertices = static_cast<const std::uint8_t*>(data);
  // The caller gives no size, so the memory is taken to hold exactly the vertices the draw needs.
  // Only the last one is counted without its padding.
  r.vertexBytes = n == 0 ? 0 : (n - 1) * stride + FvfSize(fvf_);
  r.stride = stride;
  const HRESULT hr = Draw(r, true);
  // As documented, stream zero is unset afterwards.
  stream_ = nullptr;
  streamOffset_ = streamStride_ = 0;
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                       UINT primCount, const void* indexData, D3DFORMAT indexFormat,
                                       const void* data, UINT stride) {
  if (Dead() || !inScene_ || data == nullptr || indexData == nullptr) return D3DERR_INVALIDCALL;
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  const std::size_t n = VerticesFor(type, primCount);
  // The caller's vertices are those below minIndex + numVertices.
  const std::size_t vertexBytes =
      minIndex + numVertices == 0
          ? 0
          : (static_cast<std::size_t>(minIndex) + numVertices - 1) * stride + FvfSize(fvf_);
  DrawRequest r;
  r.type = type;
  r.primCount = primCount;
  r.vertices = static_cast<const std::uint8_t*>(data);
  r.vertexBytes = vertexBytes;
  r.stride = stride;
  r.indices = indexData;
  r.index32 = indexFormat == D3DFMT_INDEX32;
  r.indexCount = n;
  const HRESULT hr = Draw(r, true);
  stream_ = nullptr;
  streamOffset_ = streamStride_ = 0;
  // The index buffer is unset along with the stream, so a later indexed draw from buffers must
  // bind both again.
  indices_ = nullptr;
  return hr;
}

// The state of the D3DX helpers' draws: the device's, with lighting, depth,
// culling and bias off, blended by alpha on request. Taken again only when
// the device's state changes.
const DrawState* Device::HelperState(bool blend) {
  const DrawState* base = CurrentState();
  HelperSnapshot& h = helper_[blend ? 1 : 0];
  // The base pointer alone is not enough, since a later scene could place another state at the
  // same address; the generation tells them apart.
  if (h.state != nullptr && h.base == base && h.generation == scene_.Generation()) return h.state;
  DrawState state = *base;
  RasterState& r = state.raster;
  r.zTest = false;
  r.cull = CullMode::None;
  r.flatShade = false;
  r.lastPixel = true;
  r.blend = blend;
  r.srcBlend = BlendFactor::SrcAlpha;
  r.dstBlend = BlendFactor::InvSrcAlpha;
  r.depthBias = r.slopeBias = 0;
  // Built from the raster state, so it must follow the changes above. renderTarget_ is not null
  // here because DrawScreen has checked Drawing().
  state.fragment = MakeFragmentState(r, false, renderTarget_->samples);
  h.state = scene_.AddState(state);
  h.base = base;
  h.generation = scene_.Generation();
  return h.state;
}

HRESULT Device::DrawScreen(Prim prim, const PretransformedVertex* v, std::size_t n, bool blend) {
  if (Dead() || v == nullptr) return D3DERR_INVALIDCALL;
  if (!Drawing() || n == 0) return D3D_OK;
  DrawCall dc;
  try {
    BindScene();
    dc.state = HelperState(blend);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  dc.type = prim == Prim::Triangles ? D3DPT_TRIANGLELIST
                                    : (prim == Prim::Lines ? D3DPT_LINELIST : D3DPT_POINTLIST);
  // Vertices that do not complete a primitive are not drawn: seven for triangles make two. With no
  // whole primitive, nothing is recorded.
  dc.primCount = n / VerticesPerPrim(prim);
  dc.vertices = reinterpret_cast<const std::uint8_t*>(v);
  dc.stride = sizeof(PretransformedVertex);
  dc.vertexCount = n;
  dc.pretransformed = true;
  if (dc.primCount == 0) return D3D_OK;
  return Record(dc, true);
}

}  // namespace platform::d3d9
