// ID3DXFont and D3DXCreateTextW on the font engine.
#include "platform/d3d9/d3dx9.h"
#include "platform/d3d9/device.h"

HRESULT D3DXCreateFontA(IDirect3DDevice9*, INT, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD,
                        DWORD, LPCSTR, ID3DXFont** out) {
  if (out != nullptr) *out = nullptr;
  return E_FAIL;
}

HRESULT D3DXCreateTextW(IDirect3DDevice9*, HDC, LPCWSTR, FLOAT, FLOAT, ID3DXMesh** out,
                        ID3DXBuffer** adjacency, LPGLYPHMETRICSFLOAT) {
  if (out != nullptr) *out = nullptr;
  if (adjacency != nullptr) *adjacency = nullptr;
  return E_FAIL;
}
