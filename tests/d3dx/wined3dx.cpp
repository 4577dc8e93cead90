// Calls into d3dx9_43.dll through the platform's own D3DX declarations.
#include "tests/d3dx/wined3dx.h"

#include <d3dx9.h>

#include <algorithm>
#include <cstring>

namespace wined3dx {
namespace {

// Runs one mesh, font or line operation of d3dx9_43.dll on the caller's device and hands back
// plain results, releasing each D3DX object before returning. The DLL is loaded on first use and
// its handle kept in a static, so a failed load is remembered as null and not retried. Functions
// are then looked up by name, and a missing one becomes the caller's failure value.
HMODULE Module() {
  static HMODULE m = LoadLibraryW(L"d3dx9_43.dll");
  return m;
}

// F must match the export's exact signature, since the cast checks nothing; callers take it from
// the platform's declaration with decltype.
template <class F>
F Function(const char* name) {
  HMODULE m = Module();
  return m != nullptr ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)))
                      : nullptr;
}

}  // namespace

bool Available() { return Module() != nullptr; }

bool CreateText(IDirect3DDevice9* device, HDC dc, const wchar_t* text, float deviation,
                float extrusion, MeshSummary* out) {
  auto create = Function<decltype(&::D3DXCreateTextW)>("D3DXCreateTextW");
  if (create == nullptr) return false;
  ID3DXMesh* mesh = nullptr;
  if (FAILED(create(device, dc, text, deviation, extrusion, &mesh, nullptr, nullptr)) ||
      mesh == nullptr)
    return false;
  // Wine's meshes of short texts have 16-bit indices, as ours.
  if ((mesh->GetOptions() & D3DXMESH_32BIT) != 0) {
    mesh->Release();
    return false;
  }
  // Copies the mesh's contents into out, so the mesh can be released next; on the failure paths
  // above, out stays untouched.
  Summarize(mesh, out);
  mesh->Release();
  return true;
}

int DrawText(IDirect3DDevice9* device, int height, const char* face, const char* text, RECT* rect,
             DWORD format, D3DCOLOR color) {
  auto create = Function<decltype(&::D3DXCreateFontA)>("D3DXCreateFontA");
  if (create == nullptr) return -1;
  ID3DXFont* font = nullptr;
  if (FAILED(create(device, height, 0, 0, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    ANTIALIASED_QUALITY, DEFAULT_PITCH, face, &font)) ||
      font == nullptr)
    return -1;
  // The -1 length means the text is null-terminated.
  const int r = font->DrawTextA(nullptr, text, -1, rect, format, color);
  font->Release();
  return r;
}

HRESULT LineDraw(IDirect3DDevice9* device) {
  auto create = Function<decltype(&::D3DXCreateLine)>("D3DXCreateLine");
  if (create == nullptr) return E_FAIL;
  ID3DXLine* line = nullptr;
  if (FAILED(create(device, &line)) || line == nullptr) return E_FAIL;
  const D3DXVECTOR2 v[2] = {{1, 1}, {10, 10}};
  line->Begin();
  // Two points make one segment; the result is kept past End and Release.
  const HRESULT hr = line->Draw(v, 2, 0xFFFFFFFFu);
  line->End();
  line->Release();
  return hr;
}

}  // namespace wined3dx
