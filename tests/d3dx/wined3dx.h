// Wine's own D3DX (d3dx9_43.dll, loaded at run time as a Windows program
// would load Microsoft's redistributable), for comparing ours against it.
// Kept apart from d3dx9.h: the platform's D3DX headers declare the same
// names.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace wined3dx {

// True when d3dx9_43.dll can be loaded (Wine has it; a Windows without the
// redistributable does not).
bool Available();

struct MeshSummary {
  DWORD vertices = 0;
  DWORD faces = 0;
  DWORD fvf = 0;
  DWORD stride = 0;
  float min[3] = {0, 0, 0};
  float max[3] = {0, 0, 0};
  // Positions and normals, six floats per vertex, and the indices.
  std::vector<float> data;
  std::vector<WORD> indices;
};

// What a text mesh holds, ours or Wine's (both interfaces have these
// methods): counts, layout, positions and normals, indices and bounds.
// Each file gets its own copy: the two interfaces share the name ID3DXMesh
// and differ, so one shared instance would call the other's methods.
namespace {
template <class Mesh>
void Summarize(Mesh* mesh, MeshSummary* out) {
  *out = MeshSummary{};
  out->vertices = mesh->GetNumVertices();
  out->faces = mesh->GetNumFaces();
  out->fvf = mesh->GetFVF();
  out->stride = mesh->GetNumBytesPerVertex();
  void* v = nullptr;
  if (out->stride >= 24 && SUCCEEDED(mesh->LockVertexBuffer(0, &v))) {
    const auto* bytes = static_cast<const unsigned char*>(v);
    for (DWORD i = 0; i < out->vertices; ++i) {
      float p[6];
      std::memcpy(p, bytes + static_cast<std::size_t>(i) * out->stride, sizeof p);
      out->data.insert(out->data.end(), p, p + 6);
      for (int k = 0; k < 3; ++k) {
        out->min[k] = i == 0 ? p[k] : std::min(out->min[k], p[k]);
        out->max[k] = i == 0 ? p[k] : std::max(out->max[k], p[k]);
      }
    }
    mesh->UnlockVertexBuffer();
  }
  void* ix = nullptr;
  if (SUCCEEDED(mesh->LockIndexBuffer(0, &ix))) {
    const auto* w = static_cast<const WORD*>(ix);
    out->indices.assign(w, w + out->faces * 3);
    mesh->UnlockIndexBuffer();
  }
}
}  // namespace

// D3DXCreateTextW of d3dx9_43.dll; false when it fails.
bool CreateText(IDirect3DDevice9* device, HDC dc, const wchar_t* text, float deviation,
                float extrusion, MeshSummary* out);

// ID3DXFont::DrawTextA of d3dx9_43.dll with a font of D3DXCreateFontA;
// returns what DrawTextA returns, -1 when the font cannot be made.
int DrawText(IDirect3DDevice9* device, int height, const char* face, const char* text, RECT* rect,
             DWORD format, D3DCOLOR color);

// Whether ID3DXLine::Draw of d3dx9_43.dll draws: its result.
HRESULT LineDraw(IDirect3DDevice9* device);

}  // namespace wined3dx
