// Fixed-function transform and lighting.
#include "platform/d3d9/vertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/assembly.h"
#include "platform/d3d9/drawcall.h"

namespace platform::d3d9 {

// Adds up the bytes of the vertex parts the format declares. Zero means the format is not handled:
// a position type other than XYZ or XYZRHW, or more than eight texture sets. For example, XYZ with
// normal, diffuse and one two-float texture set gives 12 + 12 + 4 + 8 = 28.
UINT FvfSize(DWORD fvf) {
  UINT size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
      size = 12;
      break;
    case D3DFVF_XYZRHW:
      size = 16;
      break;
    default:
      return 0;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  const UINT tex = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (tex > 8) return 0;
  for (UINT i = 0; i < tex; ++i) {
    // Each texture set has a two-bit size code from bit 16 up, and the codes are not in size
    // order: 0 is two floats, 1 three, 2 four and 3 a single float.
    static const UINT kTexBytes[4] = {8, 12, 16, 4};
    size += kTexBytes[(fvf >> (16 + 2 * i)) & 3];
  }
  return size;
}

// Walks the parts in the same order as FvfSize, so the two must change together. A part the format
// lacks keeps its default offset; ViewNormal and ProcessVertex take a negative offset as absent.
VertexLayout Layout(DWORD fvf) {
  VertexLayout l;
  l.rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  int off = l.rhw ? 16 : 12;
  if (fvf & D3DFVF_NORMAL) {
    l.normal = off;
    off += 12;
  }
  // Point size is not recorded, but it lies before the diffuse colour and has to be stepped over:
  // with XYZ, normal and point size, diffuse is at 12 + 12 + 4 = 28.
  if (fvf & D3DFVF_PSIZE) off += 4;
  if (fvf & D3DFVF_DIFFUSE) l.diffuse = off;
  return l;
}

Colour FromD3DColor(D3DCOLOR c) {
  return {static_cast<float>((c >> 16) & 0xFF) / 255.0f,
          static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f,
          static_cast<float>(c >> 24) / 255.0f};
}

// Moves a light into view space once, so that lighting a vertex needs no matrix work per light.
// The flag behind positional is only ever set here, never cleared, so the caller initialises it
// before going through its lights.
Light ViewLight(const D3DLIGHT9& in, const D3DMATRIX& view, bool* positional) {
  // Row vector times matrix; w = 0 leaves out the translation for directions, w = 1 applies it to
  // positions.
  auto toView = [&](const D3DVECTOR& v, float w, float out[3]) {
    out[0] = v.x * view._11 + v.y * view._21 + v.z * view._31 + w * view._41;
    out[1] = v.x * view._12 + v.y * view._22 + v.z * view._32 + w * view._42;
    out[2] = v.x * view._13 + v.y * view._23 + v.z * view._33 + w * view._43;
  };
  Light l{};
  l.type = in.Type;
  l.diffuse = FromValue(in.Diffuse);
  l.ambient = FromValue(in.Ambient);
  if (in.Type != D3DLIGHT_POINT) {
    float v[3];
    toView(in.Direction, 0.0f, v);
    // Directional lights keep the direction towards the light.
    const float sign = in.Type == D3DLIGHT_DIRECTIONAL ? -1.0f : 1.0f;
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero or non-finite direction cannot be normalised, so the light's direction then keeps its
    // initial value.
    if (len > 0.0f && std::isfinite(len)) {
      l.dx = sign * v[0] / len;
      l.dy = sign * v[1] / len;
      l.dz = sign * v[2] / len;
    }
  }
  if (in.Type != D3DLIGHT_DIRECTIONAL) {
    float v[3];
    toView(in.Position, 1.0f, v);
    l.px = v[0];
    l.py = v[1];
    l.pz = v[2];
    l.range = in.Range;
    l.a0 = in.Attenuation0;
    l.a1 = in.Attenuation1;
    l.a2 = in.Attenuation2;
    // The cone angles are full angles. Storing the cosines of their halves lets Towards compare
    // them with a dot product, without an inverse cosine per vertex.
    l.cosHalfTheta = std::cos(in.Theta / 2);
    l.cosHalfPhi = std::cos(in.Phi / 2);
    l.falloff = in.Falloff;
    *positional = true;
  }
  return l;
}

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The normal of a vertex in view space, normalised on request; zero
// without a normal.
void ViewNormal(const VertexProgram& p, const std::uint8_t* src, float n[3]) {
  n[0] = n[1] = n[2] = 0;
  if (p.layout.normal < 0) return;
  float on[3];
  std::memcpy(on, src + p.layout.normal, 12);
  for (int k = 0; k < 3; ++k) n[k] = on[0] * p.nm[0][k] + on[1] * p.nm[1][k] + on[2] * p.nm[2][k];
  if (p.normalize) {
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A zero normal stays zero instead of becoming NaN; its dot product with a light direction is
    // then 0, so it gets ambient light but no diffuse.
    if (len > 0.0f)
      for (int k = 0; k < 3; ++k) n[k] /= len;
  }
}

// The direction towards a light from view-space point vp and the light's
// attenuation there (cone included); false when it lights nothing there.
bool Towards(const Light& l, const float vp[3], float dir[3], float* att) {
  dir[0] = l.dx, dir[1] = l.dy, dir[2] = l.dz;
  *att = 1.0f;
  if (l.type == D3DLIGHT_DIRECTIONAL) return true;
  // Towards the light from the vertex; out of range lights nothing.
  float lx = l.px - vp[0], ly = l.py - vp[1], lz = l.pz - vp[2];
  const float d = std::sqrt(lx * lx + ly * ly + lz * lz);
  // Written as a negated comparison so that a NaN distance is rejected too.
  if (!(d <= l.range)) return false;
  // A vertex exactly at the light keeps a zero direction, which yields no diffuse term.
  if (d > 0.0f) lx /= d, ly /= d, lz /= d;
  dir[0] = lx, dir[1] = ly, dir[2] = lz;
  const float den = l.a0 + l.a1 * d + l.a2 * d * d;
  *att = den > 0.0f ? 1.0f / den : 1.0f;
  if (l.type == D3DLIGHT_SPOT) {
    // Cosine of the angle between the spot's axis and the ray from the light to the vertex;
    // negated because lx, ly, lz point the other way, towards the light.
    const float rho = -(lx * l.dx + ly * l.dy + lz * l.dz);
    if (rho <= l.cosHalfPhi) return false;
    if (rho < l.cosHalfTheta) {
      // Runs from 0 at the outer cone to 1 at the inner one. With cosines 0.5 outer and 0.9 inner,
      // rho = 0.7 gives f = 0.5, and a falloff of 2 makes that 0.25. The two tests above ensure
      // the divisor is positive.
      const float f = (rho - l.cosHalfPhi) / (l.cosHalfTheta - l.cosHalfPhi);
      *att *= l.falloff == 1.0f ? f : std::pow(f, l.falloff);
    }
  }
  return true;
}

// The lit colour of a vertex at object-space position pos; `vertex` is its
// own colour when it has one.
Colour Lit(const VertexProgram& p, const MaterialColors& mat, const float pos[3],
           const std::uint8_t* src, const Colour* vertex) {
  const Colour diff = p.diffuseSrc == D3DMCS_COLOR1 && vertex ? *vertex : mat.diffuse;
  const Colour amb = p.ambientSrc == D3DMCS_COLOR1 && vertex ? *vertex : mat.ambient;
  const Colour emi = p.emissiveSrc == D3DMCS_COLOR1 && vertex ? *vertex : mat.emissive;
  // Emission and global ambient do not depend on the lights, so they count even when there are
  // none.
  float r = emi.r + amb.r * p.globalAmbient.r;
  float g = emi.g + amb.g * p.globalAmbient.g;
  float b = emi.b + amb.b * p.globalAmbient.b;
  if (p.lightCount > 0) {
    float n[3];
    ViewNormal(p, src, n);
    float vp[3] = {0, 0, 0};
    // Only point and spot lights read the view-space position, so it is not computed for
    // directional lights alone.
    if (p.positional) {
      const D3DMATRIX& w = p.wv;
      vp[0] = pos[0] * w._11 + pos[1] * w._21 + pos[2] * w._31 + w._41;
      vp[1] = pos[0] * w._12 + pos[1] * w._22 + pos[2] * w._32 + w._42;
      vp[2] = pos[0] * w._13 + pos[1] * w._23 + pos[2] * w._33 + w._43;
    }
    for (int li = 0; li < p.lightCount; ++li) {
      const Light& l = p.lights[li];
      float dir[3], att;
      if (!Towards(l, vp, dir, &att)) continue;
      r += amb.r * l.ambient.r * att;
      g += amb.g * l.ambient.g * att;
      b += amb.b * l.ambient.b * att;
      // Attenuation is positive, so folding it in here scales the diffuse term without changing
      // the sign test below.
      const float ndl = (n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2]) * att;
      if (ndl > 0.0f) {
        r += diff.r * l.diffuse.r * ndl;
        g += diff.g * l.diffuse.g * ndl;
        b += diff.b * l.diffuse.b * ndl;
      }
    }
  }
  // Clamped only after all lights are summed. Alpha comes from the diffuse source alone; lights do
  // not affect it.
  return {Clamp01(r), Clamp01(g), Clamp01(b), Clamp01(diff.a)};
}

void SetColour(const Colour& c, ClipVertex& out) {
  out.r = c.r * 255.0f;
  out.g = c.g * 255.0f;
  out.b = c.b * 255.0f;
  out.a = c.a * 255.0f;
}

}  // namespace

void ProcessVertex(const VertexProgram& p, const MaterialColors& mat, const std::uint8_t* src,
                   ClipVertex& out, std::uint16_t& oc) {
  float pos[4];
  std::memcpy(pos, src, p.layout.rhw ? 16 : 12);
  // Without a diffuse colour, an unlit vertex is opaque white.
  Colour vdiff{1, 1, 1, 1};
  const bool hasDiffuse = p.layout.diffuse >= 0;
  if (hasDiffuse) {
    D3DCOLOR c;
    std::memcpy(&c, src + p.layout.diffuse, 4);
    vdiff = FromD3DColor(c);
  }
  if (p.layout.rhw) {
    // Screen coordinates back to clip space with w = 1, so that clipping
    // and scan conversion treat them like transformed vertices.
    out.x = (pos[0] - p.vpX) / (p.vpW * 0.5f) - 1.0f;
    // Screen y grows downwards and clip y upwards, hence the flip: the viewport's top edge gives
    // 1, its bottom edge -1.
    out.y = 1.0f - (pos[1] - p.vpY) / (p.vpH * 0.5f);
    // Undoes the viewport's depth mapping; an empty depth range gives 0 rather than a division by
    // zero.
    out.z = p.maxZ > p.minZ ? (pos[2] - p.minZ) / (p.maxZ - p.minZ) : 0.0f;
    out.w = 1.0f;
  } else {
    const D3DMATRIX& m = p.wvp;
    out.x = pos[0] * m._11 + pos[1] * m._21 + pos[2] * m._31 + m._41;
    out.y = pos[0] * m._12 + pos[1] * m._22 + pos[2] * m._32 + m._42;
    out.z = pos[0] * m._13 + pos[1] * m._23 + pos[2] * m._33 + m._43;
    out.w = pos[0] * m._14 + pos[1] * m._24 + pos[2] * m._34 + m._44;
    // Pretransformed positions never get here, so they keep their own colour even with lighting
    // on.
    if (p.lighting) vdiff = Lit(p, mat, pos, src, hasDiffuse ? &vdiff : nullptr);
  }
  SetColour(vdiff, out);
  oc = Outcode(out, p.gx, p.gy);
}

namespace {

// A vertex of the D3DX helpers: already on screen, to clip space with w = 1.
void ProcessPretransformed(const VertexProgram& p, const PretransformedVertex& v, ClipVertex& c,
                           std::uint16_t& oc) {
  c.x = (v.x - p.vpX) / (p.vpW * 0.5f) - 1.0f;
  c.y = 1.0f - (v.y - p.vpY) / (p.vpH * 0.5f);
  // Depth is clamped rather than mapped back from the viewport's range, so these vertices are
  // never outside in depth.
  c.z = std::clamp(v.z, 0.0f, 1.0f);
  c.w = 1.0f;
  SetColour(FromD3DColor(v.color), c);
  oc = Outcode(c, p.gx, p.gy);
}

}  // namespace

// Results go to the vertex's own index, not counted from begin, so calls over disjoint ranges fill
// separate parts of the same arrays.
void ProcessVertices(const DrawCall& dc, std::size_t begin, std::size_t end, ClipVertex* out,
                     std::uint16_t* oc) {
  const VertexProgram& p = dc.state->program;
  if (dc.pretransformed) {
    const auto* v = reinterpret_cast<const PretransformedVertex*>(dc.vertices);
    for (std::size_t i = begin; i < end; ++i) ProcessPretransformed(p, v[i], out[i], oc[i]);
    return;
  }
  for (std::size_t i = begin; i < end; ++i)
    ProcessVertex(p, dc.material, dc.vertices + i * dc.stride, out[i], oc[i]);
}

// Builds the inverse transpose of the upper 3x3, which keeps normals perpendicular to surfaces
// under uneven scaling. A scale of (2, 1, 1) has cofactors 1, 2, 2 and determinant 2, giving (0.5,
// 1, 1).
void NormalMatrix(const D3DMATRIX& m, float out[3][3]) {
  const double a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31,
               h = m._32, i = m._33;
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
  const double G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
  const double det = a * A + b * B + c * C;
  // A matrix that flattens space has no inverse; the identity then passes normals through
  // unchanged.
  if (det == 0.0 || !std::isfinite(det)) {
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) out[r][k] = r == k ? 1.0f : 0.0f;
    return;
  }
  // The inverse is the adjugate / det; its transpose is the cofactor matrix / det.
  const double cof[3][3] = {{A, B, C}, {D, E, F}, {G, H, I}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) out[r][k] = static_cast<float>(cof[r][k] / det);
}

}  // namespace platform::d3d9
