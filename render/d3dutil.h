// Small helpers shared by the Direct3D renderer and its render elements:
// device buffers created, filled and locked the one way every "Set" and
// "Lock" operation needs, and float render-state values.
#pragma once

#include <cstring>
#include <limits>

#include "controller/devicerecord.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"

namespace vorerar {

// Render states that take a float carry its bits.
inline DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

// The device of a record, or null.
inline IDirect3DDevice9* DeviceOf(const zimShowDeviceRecord* record) {
  return record != nullptr ? record->device : nullptr;
}

// Bytes of `count` elements of `size` bytes, or 0 when the count is not
// positive or the size does not fit a buffer length.
inline UINT BufferBytes(int count, UINT size) {
  if (count <= 0 ||
      static_cast<unsigned long long>(count) * size > std::numeric_limits<UINT>::max()) {
    return 0;
  }
  return static_cast<UINT>(count) * size;
}

// Releases `slot`, creates a write-only default-pool vertex buffer of
// `bytes` bytes there and locks it whole. E_FAIL leaves the slot empty.
inline HRESULT NewVertexBuffer(IDirect3DDevice9* device, IDirect3DVertexBuffer9*& slot, UINT bytes,
                               DWORD fvf, void** data) {
  ReleaseObject(slot);
  *data = nullptr;
  if (device == nullptr || bytes == 0) return E_FAIL;
  if (FAILED(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_DEFAULT, &slot,
                                        nullptr)) ||
      slot == nullptr) {
    slot = nullptr;
    return E_FAIL;
  }
  if (FAILED(slot->Lock(0, bytes, data, 0)) || *data == nullptr) {
    *data = nullptr;
    ReleaseObject(slot);
    return E_FAIL;
  }
  return S_OK;
}

inline HRESULT NewIndexBuffer(IDirect3DDevice9* device, IDirect3DIndexBuffer9*& slot, UINT bytes,
                              D3DFORMAT format, void** data) {
  ReleaseObject(slot);
  *data = nullptr;
  if (device == nullptr || bytes == 0) return E_FAIL;
  if (FAILED(device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, format, D3DPOOL_DEFAULT, &slot,
                                       nullptr)) ||
      slot == nullptr) {
    slot = nullptr;
    return E_FAIL;
  }
  if (FAILED(slot->Lock(0, bytes, data, 0)) || *data == nullptr) {
    *data = nullptr;
    ReleaseObject(slot);
    return E_FAIL;
  }
  return S_OK;
}

// A new buffer holding a copy of `src`.
inline HRESULT SetVertexBuffer(IDirect3DDevice9* device, IDirect3DVertexBuffer9*& slot,
                               const void* src, UINT bytes, DWORD fvf) {
  void* data = nullptr;
  if (src == nullptr || FAILED(NewVertexBuffer(device, slot, bytes, fvf, &data))) return E_FAIL;
  std::memcpy(data, src, bytes);
  slot->Unlock();
  return S_OK;
}

inline HRESULT SetIndexBuffer(IDirect3DDevice9* device, IDirect3DIndexBuffer9*& slot,
                              const void* src, UINT bytes, D3DFORMAT format) {
  void* data = nullptr;
  if (src == nullptr || FAILED(NewIndexBuffer(device, slot, bytes, format, &data))) return E_FAIL;
  std::memcpy(data, src, bytes);
  slot->Unlock();
  return S_OK;
}

// The result of a "Set" or "Lock" operation: 1 for a count of 0 (nothing
// changes), else 1 or E_FAIL by the outcome.
inline int UploadResult(HRESULT hr) { return SUCCEEDED(hr) ? 1 : E_FAIL; }

}  // namespace vorerar
