// Draw calls: validation, vertex processing, primitive assembly, and
// handing the primitives to the rasterizer.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/d3d9/bin.h"
#include "platform/d3d9/clip.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/threads.h"

namespace d3d9sw {

namespace {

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

}  // namespace

HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT primCount, const std::uint8_t* vdata,
                     std::size_t vbytes, UINT stride, const void* indices, bool index32,
                     std::size_t indexCount, UINT startIndex, INT baseVertex, UINT startVertex) {
  const std::size_t need = VerticesFor(type, primCount);
  if (need == 0 && primCount != 0) return D3DERR_INVALIDCALL;
  const UINT fvfSize = FvfSize(fvf_);
  if (fvfSize == 0 || stride < fvfSize || vdata == nullptr) return D3DERR_INVALIDCALL;
  if (primCount == 0) return D3D_OK;
  const std::size_t available = vbytes < fvfSize ? 0 : (vbytes - fvfSize) / stride + 1;

  // The range of vertices the draw reads.
  std::int64_t lo, hi;
  if (indices != nullptr) {
    if (static_cast<std::uint64_t>(startIndex) + need > indexCount) return D3DERR_INVALIDCALL;
    std::int64_t mn = INT64_MAX, mx = INT64_MIN;
    for (std::size_t i = 0; i < need; ++i) {
      const std::int64_t v = index32 ? static_cast<const std::uint32_t*>(indices)[startIndex + i]
                                     : static_cast<const std::uint16_t*>(indices)[startIndex + i];
      mn = std::min(mn, v);
      mx = std::max(mx, v);
    }
    lo = mn + baseVertex;
    hi = mx + baseVertex;
  } else {
    lo = startVertex;
    hi = static_cast<std::int64_t>(startVertex) + static_cast<std::int64_t>(need) - 1;
  }
  if (lo < 0 || hi >= static_cast<std::int64_t>(available)) return D3DERR_INVALIDCALL;
  if (lost_ || type_ == D3DDEVTYPE_NULLREF || renderTarget_ == nullptr) return D3D_OK;

  const RasterState rstate = MakeRasterState();
  if (rstate.clipX0 >= rstate.clipX1 || rstate.clipY0 >= rstate.clipY1) return D3D_OK;

  // Vertex program for this draw.
  VertexProgram p;
  const D3DMATRIX wv = Mul(world_, view_);
  p.wvp = Mul(wv, proj_);
  NormalMatrix(wv, p.nm);
  p.layout = Layout(fvf_);
  p.lighting = rs_[D3DRS_LIGHTING] != FALSE && !p.layout.rhw;
  p.normalize = rs_[D3DRS_NORMALIZENORMALS] != FALSE;
  p.vpX = rstate.vpX;
  p.vpY = rstate.vpY;
  p.vpW = rstate.vpW;
  p.vpH = rstate.vpH;
  p.minZ = rstate.minZ;
  p.maxZ = rstate.maxZ;
  p.matDiffuse = FromValue(material_.Diffuse);
  p.matAmbient = FromValue(material_.Ambient);
  p.matEmissive = FromValue(material_.Emissive);
  p.globalAmbient = FromD3DColor(rs_[D3DRS_AMBIENT]);
  const bool colorVertex = rs_[D3DRS_COLORVERTEX] != FALSE;
  p.diffuseSrc = colorVertex ? static_cast<int>(rs_[D3DRS_DIFFUSEMATERIALSOURCE]) : 0;
  p.ambientSrc = colorVertex ? static_cast<int>(rs_[D3DRS_AMBIENTMATERIALSOURCE]) : 0;
  p.emissiveSrc = colorVertex ? static_cast<int>(rs_[D3DRS_EMISSIVEMATERIALSOURCE]) : 0;
  p.gx = GuardFactor(rstate, true);
  p.gy = GuardFactor(rstate, false);
  if (p.lighting) {
    p.wv = wv;
    for (const LightSlot& s : lights_) {
      if (!s.enabled || p.lights.size() >= kMaxLights) continue;
      const Light l = ViewLight(s.light, view_, &p.positional);
      p.lights.push_back(l);
    }
  }

  // Transform and light the vertices.
  const std::size_t nv = static_cast<std::size_t>(hi - lo + 1);
  try {
    verts_.resize(nv);
    outcodes_.resize(nv);
    const std::size_t perPrim = type == D3DPT_POINTLIST ? 1 : (type <= D3DPT_LINESTRIP ? 2 : 3);
    std::size_t prims = primCount;
    prims_.resize(prims * perPrim);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  const std::uint8_t* first = vdata + static_cast<std::size_t>(lo) * stride;
  ClipVertex* out = verts_.data();
  std::uint16_t* oc = outcodes_.data();
  ParallelFor(nv, 8192, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) ProcessVertex(p, first + i * stride, out[i], oc[i]);
  });

  // Primitive lists, relative to the first vertex read.
  auto vertexOf = [&](std::size_t k) -> std::uint32_t {
    if (indices == nullptr) return static_cast<std::uint32_t>(startVertex + k - lo);
    const std::int64_t v = index32 ? static_cast<const std::uint32_t*>(indices)[startIndex + k]
                                   : static_cast<const std::uint16_t*>(indices)[startIndex + k];
    return static_cast<std::uint32_t>(v + baseVertex - lo);
  };
  std::uint32_t* pr = prims_.data();
  d3d9sw::Prim prim = d3d9sw::Prim::Triangles;
  ParallelFor(primCount, 65536, [&](std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      switch (type) {
        case D3DPT_POINTLIST:
          pr[i] = vertexOf(i);
          break;
        case D3DPT_LINELIST:
          pr[2 * i] = vertexOf(2 * i);
          pr[2 * i + 1] = vertexOf(2 * i + 1);
          break;
        case D3DPT_LINESTRIP:
          pr[2 * i] = vertexOf(i);
          pr[2 * i + 1] = vertexOf(i + 1);
          break;
        case D3DPT_TRIANGLELIST:
          pr[3 * i] = vertexOf(3 * i);
          pr[3 * i + 1] = vertexOf(3 * i + 1);
          pr[3 * i + 2] = vertexOf(3 * i + 2);
          break;
        case D3DPT_TRIANGLESTRIP:
          // Odd triangles are reversed so that all keep the strip's winding.
          pr[3 * i] = vertexOf(i);
          pr[3 * i + 1] = vertexOf(i % 2 == 0 ? i + 1 : i + 2);
          pr[3 * i + 2] = vertexOf(i % 2 == 0 ? i + 2 : i + 1);
          break;
        case D3DPT_TRIANGLEFAN:
          // The provoking vertex of a fan triangle is its second vertex.
          pr[3 * i] = vertexOf(i + 1);
          pr[3 * i + 1] = vertexOf(i + 2);
          pr[3 * i + 2] = vertexOf(0);
          break;
        default:
          break;
      }
    }
  });
  if (type == D3DPT_POINTLIST) prim = d3d9sw::Prim::Points;
  if (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) prim = d3d9sw::Prim::Lines;
  d3d9sw::Draw(CurrentTargets(), rstate, prim, verts_.data(), outcodes_.data(), prims_.data(),
               primCount);
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primCount) {
  if (dead_ || !inScene_) return D3DERR_INVALIDCALL;
  if (stream_ == nullptr || stream_->core.dead) return D3DERR_INVALIDCALL;
  const std::size_t size = stream_->data.size();
  if (streamOffset_ > size) return D3DERR_INVALIDCALL;
  return Draw(type, primCount, stream_->data.data() + streamOffset_, size - streamOffset_,
              streamStride_, nullptr, false, 0, 0, 0, startVertex);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT,
                                     UINT startIndex, UINT primCount) {
  if (dead_ || !inScene_) return D3DERR_INVALIDCALL;
  if (stream_ == nullptr || stream_->core.dead || indices_ == nullptr || indices_->core.dead)
    return D3DERR_INVALIDCALL;
  const std::size_t size = stream_->data.size();
  if (streamOffset_ > size) return D3DERR_INVALIDCALL;
  const bool i32 = indices_->format == D3DFMT_INDEX32;
  const std::size_t count = indices_->data.size() / (i32 ? 4 : 2);
  return Draw(type, primCount, stream_->data.data() + streamOffset_, size - streamOffset_,
              streamStride_, indices_->data.data(), i32, count, startIndex, baseVertex, 0);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primCount, const void* data,
                                UINT stride) {
  if (dead_ || !inScene_ || data == nullptr) return D3DERR_INVALIDCALL;
  const std::size_t n = VerticesFor(type, primCount);
  const HRESULT hr =
      Draw(type, primCount, static_cast<const std::uint8_t*>(data),
           n == 0 ? 0 : (n - 1) * stride + FvfSize(fvf_), stride, nullptr, false, 0, 0, 0, 0);
  // As documented, stream zero is unset afterwards.
  stream_ = nullptr;
  streamOffset_ = streamStride_ = 0;
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                       UINT primCount, const void* indexData, D3DFORMAT indexFormat,
                                       const void* data, UINT stride) {
  if (dead_ || !inScene_ || data == nullptr || indexData == nullptr) return D3DERR_INVALIDCALL;
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  const std::size_t n = VerticesFor(type, primCount);
  // The caller's vertices are those below minIndex + numVertices.
  const std::size_t vertexBytes =
      minIndex + numVertices == 0
          ? 0
          : (static_cast<std::size_t>(minIndex) + numVertices - 1) * stride + FvfSize(fvf_);
  const HRESULT hr = Draw(type, primCount, static_cast<const std::uint8_t*>(data), vertexBytes,
                          stride, indexData, indexFormat == D3DFMT_INDEX32, n, 0, 0, 0);
  stream_ = nullptr;
  streamOffset_ = streamStride_ = 0;
  indices_ = nullptr;
  return hr;
}

HRESULT Device::DrawScreen(d3d9sw::Prim prim, const ScreenVertex* v, std::size_t n, bool blend) {
  if (dead_ || v == nullptr) return D3DERR_INVALIDCALL;
  if (lost_ || type_ == D3DDEVTYPE_NULLREF || renderTarget_ == nullptr || n == 0) return D3D_OK;
  RasterState r = MakeRasterState();
  r.zTest = false;
  r.cull = D3DCULL_NONE;
  r.flatShade = false;
  r.lastPixel = true;
  r.blend = blend;
  r.srcBlend = D3DBLEND_SRCALPHA;
  r.dstBlend = D3DBLEND_INVSRCALPHA;
  r.depthBias = r.slopeBias = 0;
  try {
    verts_.resize(n);
    outcodes_.resize(n);
    prims_.resize(n);
  } catch (const std::bad_alloc&) {
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  const float gx = GuardFactor(r, true), gy = GuardFactor(r, false);
  for (std::size_t i = 0; i < n; ++i) {
    ClipVertex& c = verts_[i];
    c.x = (v[i].x - r.vpX) / (r.vpW * 0.5f) - 1.0f;
    c.y = 1.0f - (v[i].y - r.vpY) / (r.vpH * 0.5f);
    c.z = std::clamp(v[i].z, 0.0f, 1.0f);
    c.w = 1.0f;
    const Colour col = FromD3DColor(v[i].color);
    c.r = col.r * 255.0f;
    c.g = col.g * 255.0f;
    c.b = col.b * 255.0f;
    c.a = col.a * 255.0f;
    outcodes_[i] = Outcode(c, gx, gy);
    prims_[i] = static_cast<std::uint32_t>(i);
  }
  const std::size_t per =
      prim == d3d9sw::Prim::Triangles ? 3 : (prim == d3d9sw::Prim::Lines ? 2 : 1);
  d3d9sw::Draw(CurrentTargets(), r, prim, verts_.data(), outcodes_.data(), prims_.data(), n / per);
  return D3D_OK;
}

}  // namespace d3d9sw
