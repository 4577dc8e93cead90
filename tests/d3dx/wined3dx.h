// Wine's own D3DX (d3dx9_43.dll, loaded at run time as a Windows program
// would load Microsoft's redistributable), for comparing ours against it.
// Kept apart from d3dx9.h: the platform's D3DX headers declare the same
// names.
#pragma once

#include <d3d9.h>
#include <windows.h>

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
