// Fault injection for the software Direct3D 9 device. Tests use these to
// reach the failure paths of device creation, reset and presentation.
// All settings are process-wide and start off; D3D9FaultsClear turns every
// one of them off again.
#pragma once

// The interface the library exports; the device's own code is hidden.
#pragma GCC visibility push(default)

// The next Present of any device reports D3DERR_DEVICELOST; that device then
// stays lost (TestCooperativeLevel gives D3DERR_DEVICENOTRESET, Present
// D3DERR_DEVICELOST, drawing does nothing) until a successful Reset.
void D3D9FaultLoseDeviceAtNextPresent(bool on);

// CreateDevice and Reset fail with D3DERR_OUTOFVIDEOMEMORY.
void D3D9FaultOutOfVideoMemory(bool on);

// CreateDevice fails with D3DERR_NOTAVAILABLE (no usable hardware).
void D3D9FaultCreateDeviceFails(bool on);

// Direct3DCreate9 returns null (no Direct3D runtime).
void D3D9FaultNoRuntime(bool on);

// The display runs in 16-bit colour: GetAdapterDisplayMode reports
// D3DFMT_R5G6B5 and CheckDeviceType refuses that adapter format. Devices are
// still created, with X8R8G8B8 back buffers converted when presented.
void D3D9FaultDisplayMode16(bool on);

// GetDeviceCaps for D3DDEVTYPE_HAL fails with D3DERR_NOTAVAILABLE.
void D3D9FaultNoHalCaps(bool on);

// The capabilities lack D3DDEVCAPS_HWTRANSFORMANDLIGHT, and CreateDevice
// refuses D3DCREATE_HARDWARE_VERTEXPROCESSING with D3DERR_INVALIDCALL.
void D3D9FaultNoHardwareTnL(bool on);

// Highest multisample type that CheckDeviceMultiSampleType accepts
// (normally 8; 2, 4 and 8 are the supported types). 0 refuses them all; a
// negative value restores the normal limit.
void D3D9FaultMultiSampleLimit(int maxType);

// StretchRect between depth-stencil surfaces fails with D3DERR_INVALIDCALL.
void D3D9FaultDepthStretchRectFails(bool on);

// GetAdapterDisplayMode (and the device's GetDisplayMode) fail with
// D3DERR_NOTAVAILABLE.
void D3D9FaultNoDisplayMode(bool on);

// Devices created (or reset) while this is on come up lost:
// TestCooperativeLevel reports D3DERR_DEVICENOTRESET until a later Reset.
void D3D9FaultDeviceStartsLost(bool on);

// CreateVertexBuffer, CreateIndexBuffer, CreateRenderTarget,
// CreateDepthStencilSurface and CreateOffscreenPlainSurface fail with
// D3DERR_OUTOFVIDEOMEMORY.
void D3D9FaultResourceCreationFails(bool on);

// Lock of vertex and index buffers and LockRect of surfaces fail with
// D3DERR_INVALIDCALL.
void D3D9FaultLockFails(bool on);

// Colour copies fail with D3DERR_INVALIDCALL: StretchRect between colour
// surfaces and D3DXLoadSurfaceFromSurface.
void D3D9FaultSurfaceCopyFails(bool on);

// BeginScene fails with D3DERR_INVALIDCALL, and so does Clear.
void D3D9FaultSceneFails(bool on);

// Turns every fault off.
void D3D9FaultsClear();

// Number of worker threads of the rasterizer; 1 draws on the calling thread
// only, 0 restores the automatic choice. Results do not depend on it.
void D3D9SetRasterThreads(int n);
// The number of worker threads in use. The automatic choice is the number
// of processors the process may run on (its affinity mask), at most 16.
int D3D9RasterThreads();

#pragma GCC visibility pop
