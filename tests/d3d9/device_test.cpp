// Device creation, capabilities, faults, lost devices and Reset, surfaces,
// presentation and invalid calls.
#include <functional>

#include "platform/win/winuser.h"
#include "tests/d3d9/fixture.h"

namespace d3d9test {
namespace {

// Adds nothing to the fixture; it gives the tests below their suite name.
class Device : public DeviceTest {};

// The creation sequence a controller runs, returning the probed maximum
// multisample type.
int ProbeMaxMultiSample(IDirect3D9* d3d) {
  // Tries 16, 8, 4, 2 and 1 in turn and returns the first count accepted. If all are refused the
  // halving reaches 0, which ends the loop without being asked about.
  int maximum = 16;
  while (maximum != 0 && FAILED(d3d->CheckDeviceMultiSampleType(
                             0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                             static_cast<D3DMULTISAMPLE_TYPE>(maximum), nullptr)))
    maximum /= 2;
  return maximum;
}

TEST(Direct3D, ErrorCodesHaveTheirDocumentedValues) {
  // Facility 0x876 with the documented codes.
  EXPECT_EQ(static_cast<std::uint32_t>(D3DERR_INVALIDCALL), 0x8876086Cu);
  // The codes are negative HRESULTs, so they are cast to unsigned to compare with the hexadecimal
  // form. 0x88760868 is the failure bit, facility 0x876 and code 0x868.
  EXPECT_EQ(static_cast<std::uint32_t>(D3DERR_DEVICELOST), 0x88760868u);
  EXPECT_EQ(static_cast<std::uint32_t>(D3DERR_DEVICENOTRESET), 0x88760869u);
  EXPECT_EQ(static_cast<std::uint32_t>(D3DERR_NOTAVAILABLE), 0x8876086Au);
  EXPECT_EQ(static_cast<std::uint32_t>(D3DERR_OUTOFVIDEOMEMORY), 0x8876017Cu);
  EXPECT_TRUE(FAILED(D3DERR_INVALIDCALL));
  EXPECT_EQ(D3D_OK, 0);
}

TEST(Direct3D, CreationCapsAndDisplayMode) {
  // The version must match the 32 of D3D_SDK_VERSION, so 31 gives null. The next call passes 32
  // with the top bit set.
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  IDirect3D9* d3d = Direct3DCreate9(0x80000020u);  // the debug bit is accepted
  ASSERT_NE(d3d, nullptr);
  D3DCAPS9 caps{};
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS);
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_DEPTHBIAS);
  // Adapter 0 is the only one, so adapter 1 is an invalid argument rather than hardware that is
  // not available.
  EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr), D3DERR_INVALIDCALL);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, mode.Format, D3DFMT_UNKNOWN, TRUE), D3D_OK);
  // 2, 4 and 8 samples; 16 is refused, so the probe settles on 8.
  EXPECT_EQ(ProbeMaxMultiSample(d3d), 8);
  // Starts at 7 so that the 0 checked below proves the refused call wrote to it.
  DWORD quality = 7;
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                            D3DMULTISAMPLE_16_SAMPLES, &quality),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(quality, 0u);
  EXPECT_EQ(d3d->Release(), 0u);
  // A released object refuses further calls.
  EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->Release(), 0u);
}

struct FaultCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*set)();
  HRESULT create;  // result of CreateDevice with HAL and hardware vertex processing
};

TEST(Direct3D, InjectedFaultsReachEveryCreationFailure) {
  HWND w = zimHostCreateWindow(32, 32);
  const FaultCase cases[] = {
      {"none", [] {}, D3D_OK},
      {"out of video memory", [] { D3D9FaultOutOfVideoMemory(true); }, D3DERR_OUTOFVIDEOMEMORY},
      {"no hardware", [] { D3D9FaultCreateDeviceFails(true); }, D3DERR_NOTAVAILABLE},
      {"no T&L", [] { D3D9FaultNoHardwareTnL(true); }, D3DERR_INVALIDCALL},
      {"no HAL caps", [] { D3D9FaultNoHalCaps(true); }, D3DERR_NOTAVAILABLE},
  };
  for (const FaultCase& c : cases) {
    // The fault is switched on before the Direct3D object is made and cleared at the end of the
    // round, so no case sees the fault of the one before it.
    c.set();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // Built anew for each case, as the runtime may write the values it used back into the
    // structure.
    D3DPRESENT_PARAMETERS pp = DefaultParams();
    IDirect3DDevice9* dev = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, w, 0x42, &pp, &dev), c.create) << c.name;
    // The output pointer must be set exactly when the call succeeds; callers test it to know
    // whether there is something to release.
    EXPECT_EQ(dev != nullptr, c.create == D3D_OK) << c.name;
    if (dev != nullptr) dev->Release();
    d3d->Release();
    D3D9FaultsClear();
  }
  zimHostDestroyWindow(w);
}

TEST(Direct3D, FaultsChangeWhatTheAdapterReports) {
  HWND w = zimHostCreateWindow(32, 32);
  // The faults are set together and must not hide one another: the HAL reports no caps at all,
  // while the NULLREF type still reports caps, without hardware transform and lighting.
  D3D9FaultNoHardwareTnL(true);
  D3D9FaultNoHalCaps(true);
  D3D9FaultDisplayMode16(true);
  D3D9FaultMultiSampleLimit(4);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DCAPS9 caps{};
  EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_NULLREF, &caps), D3D_OK);
  EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  D3DDISPLAYMODE mode{};
  d3d->GetAdapterDisplayMode(0, &mode);
  EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, mode.Format, D3DFMT_UNKNOWN, TRUE),
            D3DERR_NOTAVAILABLE);
  // 16 and 8 exceed the limit, so the probe stops at 4 where it would otherwise stop at 8.
  EXPECT_EQ(ProbeMaxMultiSample(d3d), 4);
  // A reference device with software vertex processing still comes up.
  D3DPRESENT_PARAMETERS pp = DefaultParams();
  IDirect3DDevice9* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_NULLREF, w, 0x22, &pp, &dev), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  dev->Release();
  // This affects new calls of Direct3DCreate9. The object made earlier stays valid and is released
  // below.
  D3D9FaultNoRuntime(true);
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
  D3D9FaultsClear();
  d3d->Release();
  zimHostDestroyWindow(w);
}

TEST_F(Device, InjectedFaultsFailTheCallsTheyName) {
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DSurface9* rt = nullptr;
  IDirect3DSurface9* bb = nullptr;
  // These resources are made before any fault is switched on, because the creation fault in the
  // table would stop them.
  ASSERT_EQ(dev_->CreateVertexBuffer(48, 0, D3DFVF_XYZ, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
  ASSERT_EQ(
      dev_->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &rt, nullptr),
      D3D_OK);
  dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  // Each row is called twice, first with its fault and then without. The second call shows that
  // the arguments were good and the failure came from the fault alone. undo then releases, unlocks
  // or ends what that successful call left open.
  struct Case {
    const char* name;
    void (*set)(bool);
    std::function<HRESULT()> call;
    HRESULT expected;
    std::function<void()> undo;  // after the successful call without the fault
  };
  D3DDISPLAYMODE mode{};
  void* p = nullptr;
  D3DLOCKED_RECT lr{};
  IDirect3DIndexBuffer9* ib = nullptr;
  IDirect3DSurface9* made = nullptr;
  // Matches the 8 x 8 render target, so the copies in the table take a corner of the back buffer
  // without scaling.
  const RECT small{0, 0, 8, 8};
  const Case cases[] = {
      {"display mode", D3D9FaultNoDisplayMode,
       [&] { return d3d_->GetAdapterDisplayMode(0, &mode); }, D3DERR_NOTAVAILABLE, [] {}},
      {"device display mode", D3D9FaultNoDisplayMode,
       [&] { return dev_->GetDisplayMode(0, &mode); }, D3DERR_NOTAVAILABLE, [] {}},
      {"index buffer", D3D9FaultResourceCreationFails,
       [&] { return dev_->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr); },
       D3DERR_OUTOFVIDEOMEMORY, [&] { ib->Release(); }},
      {"render target", D3D9FaultResourceCreationFails,
       [&] {
         return dev_->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &made,
                                         nullptr);
       },
       D3DERR_OUTOFVIDEOMEMORY, [&] { made->Release(); }},
      {"buffer lock", D3D9FaultLockFails, [&] { return vb->Lock(0, 0, &p, 0); }, D3DERR_INVALIDCALL,
       [&] { vb->Unlock(); }},
      {"surface lock", D3D9FaultLockFails, [&] { return rt->LockRect(&lr, nullptr, 0); },
       D3DERR_INVALIDCALL, [&] { rt->UnlockRect(); }},
      {"load surface", D3D9FaultSurfaceCopyFails,
       [&] {
         return D3DXLoadSurfaceFromSurface(rt, nullptr, nullptr, bb, nullptr, &small, D3DX_DEFAULT,
                                           0);
       },
       D3DERR_INVALIDCALL, [] {}},
      {"colour stretch", D3D9FaultSurfaceCopyFails,
       [&] { return dev_->StretchRect(bb, &small, rt, nullptr, D3DTEXF_NONE); }, D3DERR_INVALIDCALL,
       [] {}},
      {"begin scene", D3D9FaultSceneFails, [&] { return dev_->BeginScene(); }, D3DERR_INVALIDCALL,
       [&] { dev_->EndScene(); }},
      {"clear", D3D9FaultSceneFails,
       [&] { return dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0); }, D3DERR_INVALIDCALL,
       [] {}},
  };
  for (const Case& c : cases) {
    c.set(true);
    EXPECT_EQ(c.call(), c.expected) << c.name;
    c.set(false);
    // An ASSERT, because undo uses what this call made: after a failure it would release a null
    // pointer or unlock something that is not locked.
    ASSERT_EQ(c.call(), D3D_OK) << c.name << " without the fault";
    c.undo();
  }
  bb->Release();
  rt->Release();
  vb->Release();
}

TEST_F(Device, DeviceThatStartsLostRecoversWithReset) {
  D3D9FaultDeviceStartsLost(true);
  D3DPRESENT_PARAMETERS pp = DefaultParams();
  IDirect3DDevice9* dev = nullptr;
  // Creation itself succeeds although the device is lost. Callers therefore cannot take D3D_OK
  // here as proof that they may present.
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, 0x42, &pp, &dev), D3D_OK);
  // The two calls answer differently for the same state: TestCooperativeLevel says that a Reset
  // can be tried now, while Present just reports the loss.
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  D3D9FaultDeviceStartsLost(false);
  // The fault is switched off first, and the Reset then brings the device back without creating a
  // new one.
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(dev->Release(), 0u);
}

TEST_F(Device, BackBufferHasTheWindowSizeAndAutoDepth) {
  IDirect3DSurface9* bb = nullptr;
  IDirect3DSurface9* ds = nullptr;
  ASSERT_EQ(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  ASSERT_EQ(dev_->GetDepthStencilSurface(&ds), D3D_OK);
  D3DSURFACE_DESC d{};
  bb->GetDesc(&d);
  // The fixture's window has a client area of 64 x 48, and the back buffer takes that size.
  EXPECT_EQ(d.Width, 64u);
  EXPECT_EQ(d.Height, 48u);
  EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);
  ds->GetDesc(&d);
  EXPECT_EQ(d.Format, D3DFMT_D16);
  // The swap chain's back buffer is not lockable.
  D3DLOCKED_RECT lr;
  EXPECT_EQ(bb->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(ds->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
  bb->Release();
  ds->Release();
  // There is one back buffer, with index 0. bb still holds the pointer released above, so the null
  // checked next proves that the failing call cleared it.
  EXPECT_EQ(dev_->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &bb), D3DERR_INVALIDCALL);
  EXPECT_EQ(bb, nullptr);
}

TEST_F(Device, PresentCopiesTheBackBufferIntoTheWindow) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0);
  // A right-angled triangle with legs of 10 pixels: (2, 2) lies inside it and (12, 2), read after
  // the resize, outside.
  const XyzColor t[3] = {{0, 0, 0, 0xFFFF0000u}, {10, 0, 0, 0xFFFF0000u}, {0, 10, 0, 0xFFFF0000u}};
  DrawUnlit(D3DPT_TRIANGLELIST, 1, t);
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  int w = 0, h = 0, pitch = 0;
  const std::uint32_t* px = zimHostWindowPixels(window_, &w, &h, &pitch);
  ASSERT_NE(px, nullptr);
  // Indexing with w instead of the pitch relies on window rows without padding.
  EXPECT_EQ(px[2 * w + 2] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px[40 * w + 50] & 0xFFFFFF, 0x204060u);
  // Bytes in memory are blue, green, red, x.
  const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(&px[40 * w + 50]);
  EXPECT_EQ(bytes[0], 0x60);
  EXPECT_EQ(bytes[2], 0x20);
  // A window resized since the last Reset gets the back buffer stretched.
  zimHostResizeWindow(window_, 128, 96);
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  px = zimHostWindowPixels(window_, &w, &h, &pitch);
  EXPECT_EQ(px[5 * w + 5] & 0xFFFFFF, 0xFF0000u);   // back buffer pixel (2, 2)
  EXPECT_EQ(px[5 * w + 25] & 0xFFFFFF, 0x204060u);  // (12, 2), right of the triangle
  // A 16-bit display keeps 5, 6 and 5 bits.
  D3D9FaultDisplayMode16(true);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123457u, 1.0f, 0);
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  px = zimHostWindowPixels(window_, &w, &h, &pitch);
  // 0x12 keeps its top 5 bits and becomes 0x10, 0x34 keeps 6 bits and stays 0x34, and 0x57 keeps 5
  // bits and becomes 0x50. The dropped bits come back as zeros.
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x103450u);
}

TEST_F(Device, LostAtPresentUntilReset) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(
      dev_->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_DEFAULT, &vb, nullptr),
      D3D_OK);
  // The test does not switch this off, yet expects the Present after the Reset to succeed, so the
  // fault has to act once and not at each Present.
  D3D9FaultLoseDeviceAtNextPresent(true);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // Drawing on a lost device succeeds and does nothing.
  EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);
  // Reset needs every default-pool resource released first.
  D3DPRESENT_PARAMETERS pp = DefaultParams();
  // Refused because vb is in the default pool and still alive. The device stays lost, and the same
  // call can be tried again once the resources are gone.
  EXPECT_EQ(dev_->Reset(&pp), D3DERR_INVALIDCALL);
  vb->Release();
  IDirect3DSurface9* bb = nullptr;
  // GetBackBuffer adds a reference, and that alone is enough to block the next Reset although the
  // vertex buffer is gone.
  dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  EXPECT_EQ(dev_->Reset(&pp), D3DERR_INVALIDCALL);  // the back buffer is still held
  bb->Release();
  ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Reset restores the default state and a viewport of the new back buffer.
  DWORD v = 0;
  dev_->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_CCW));
  D3DVIEWPORT9 vp{};
  dev_->GetViewport(&vp);
  // The viewport covers the full width again, so code that uses a smaller viewport has to set it
  // once more after each Reset, as it must its render states.
  EXPECT_EQ(vp.Width, 64u);
}

TEST_F(Device, ResetFollowsAResizedWindow) {
  zimHostResizeWindow(window_, 100, 30);
  D3DPRESENT_PARAMETERS pp = DefaultParams();
  ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
  // Reset writes the size it settled on back into the parameters, here the window's new client
  // area.
  EXPECT_EQ(pp.BackBufferWidth, 100u);
  EXPECT_EQ(pp.BackBufferHeight, 30u);
  D3D9FaultOutOfVideoMemory(true);
  // Reset can also fail on a device that is not lost, when the new buffers do not fit.
  EXPECT_EQ(dev_->Reset(&pp), D3DERR_OUTOFVIDEOMEMORY);
}

TEST_F(Device, RenderTargetRoundTripsThroughLockRect) {
  IDirect3DSurface9* rt = nullptr;
  ASSERT_EQ(
      dev_->CreateRenderTarget(8, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &rt, nullptr),
      D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(rt->LockRect(&lr, nullptr, 0), D3D_OK);
  // 8 pixels of 4 bytes each, with no padding. The loop below relies on this when it fills all 4
  // rows as one run of 32 pixels.
  EXPECT_EQ(lr.Pitch, 32);
  // Pixel i gets 0x010203 * i, so a value read back tells which pixel it came from.
  for (int i = 0; i < 32; ++i) static_cast<std::uint32_t*>(lr.pBits)[i] = 0x010203u * i;
  EXPECT_EQ(rt->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  ASSERT_EQ(rt->UnlockRect(), D3D_OK);
  EXPECT_EQ(rt->UnlockRect(), D3DERR_INVALIDCALL);
  // A sub-rectangle lock points at its first pixel.
  RECT r{2, 1, 5, 3};
  ASSERT_EQ(rt->LockRect(&lr, &r, D3DLOCK_READONLY), D3D_OK);
  // The rectangle starts at column 2 of row 1, which is pixel 1*8 + 2 = 10.
  EXPECT_EQ(static_cast<std::uint32_t*>(lr.pBits)[0], 0x010203u * 10);
  rt->UnlockRect();
  // The right edge of 9 lies beyond the width of 8, so the lock is refused rather than cut to fit.
  RECT bad{6, 0, 9, 1};
  EXPECT_EQ(rt->LockRect(&lr, &bad, 0), D3DERR_INVALIDCALL);
  // Copy into the back buffer and back out through StretchRect.
  IDirect3DSurface9* bb = nullptr;
  dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  // 8 x 4 pixels, the size of the source, so nothing is scaled. Source pixel (3, 2) is number 2*8
  // + 3 = 19 and lands at (13, 12).
  RECT dst{10, 10, 18, 14};
  ASSERT_EQ(dev_->StretchRect(rt, nullptr, bb, &dst, D3DTEXF_NONE), D3D_OK);
  auto px = ReadBack();
  EXPECT_EQ(Pixel(px, 10 + 3, 10 + 2), (0x010203u * 19) & 0xFFFFFF);
  // Doubling the size with point filtering repeats pixels.
  RECT big{0, 0, 16, 8};
  ASSERT_EQ(dev_->StretchRect(rt, nullptr, bb, &big, D3DTEXF_POINT), D3D_OK);
  px = ReadBack();
  // Target pixel (7, 5) halves to source pixel (3, 2), which is number 19 again.
  EXPECT_EQ(Pixel(px, 7, 5), (0x010203u * (2 * 8 + 3)) & 0xFFFFFF);
  // A surface cannot be both source and target of the same call.
  EXPECT_EQ(dev_->StretchRect(rt, nullptr, rt, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
  bb->Release();
  EXPECT_EQ(rt->Release(), 0u);
  // A released surface is refused, not touched.
  EXPECT_EQ(rt->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(rt->GetDesc(nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Device, DepthCopiesThroughStretchRect) {
  IDirect3DSurface9* ds = nullptr;
  IDirect3DSurface9* saved = nullptr;
  dev_->GetDepthStencilSurface(&ds);
  ASSERT_EQ(dev_->CreateDepthStencilSurface(64, 48, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE,
                                            &saved, nullptr),
            D3D_OK);
  // Depth 0.25 everywhere, saved, then cleared to 1 and restored.
  dev_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
  ASSERT_EQ(dev_->StretchRect(ds, nullptr, saved, nullptr, D3DTEXF_NONE), D3D_OK);
  dev_->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_TARGET, 0, 1.0f, 0);
  ASSERT_EQ(dev_->StretchRect(saved, nullptr, ds, nullptr, D3DTEXF_NONE), D3D_OK);
  // A quad at depth 0.5 is now hidden.
  const XyzColor q[3] = {
      {0, 0, 0.5f, 0xFFFF0000u}, {30, 0, 0.5f, 0xFFFF0000u}, {0, 30, 0.5f, 0xFFFF0000u}};
  DrawUnlit(D3DPT_TRIANGLELIST, 1, q);
  // The saved 0.25 rejects the triangle at 0.5 and the cleared 0 remains. Had the restore done
  // nothing, depth would still be 1 and the pixel red.
  EXPECT_EQ(Pixel(ReadBack(), 3, 3), 0u);
  // Depth and colour do not mix, rectangles are refused, and the fault fails it.
  IDirect3DSurface9* bb = nullptr;
  dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  EXPECT_EQ(dev_->StretchRect(ds, nullptr, bb, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
  RECT r{0, 0, 4, 4};
  // Both surfaces hold depth and the rectangles are equal, so it is the use of rectangles that is
  // refused: depth is copied whole or not at all.
  EXPECT_EQ(dev_->StretchRect(ds, &r, saved, &r, D3DTEXF_NONE), D3DERR_INVALIDCALL);
  // A separate fault from the one for colour copies, so a test can make the saving of depth fail
  // while colour copies go on working.
  D3D9FaultDepthStretchRectFails(true);
  EXPECT_EQ(dev_->StretchRect(ds, nullptr, saved, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
  bb->Release();
  saved->Release();
  ds->Release();
}

TEST_F(Device, InvalidCallsFailCleanly) {
  EXPECT_EQ(dev_->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  IDirect3DVertexBuffer9* vb = nullptr;
  // The length of 0 is what is wrong here; the call above also lacked the output pointer.
  EXPECT_EQ(dev_->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb, nullptr);
  IDirect3DIndexBuffer9* ib = nullptr;
  // An index buffer takes an index format, so a colour format is refused even though the length is
  // fine.
  EXPECT_EQ(dev_->CreateIndexBuffer(8, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &ib, nullptr),
            D3DERR_INVALIDCALL);
  // Drawing outside a scene, without buffers, or with a null pointer.
  EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  // From here the scene is open, so the draws below fail for their own reasons: no stream source,
  // no index buffer, null vertices.
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  EXPECT_EQ(dev_->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, 12), D3DERR_INVALIDCALL);
  dev_->SetFVF(D3DFVF_XYZ);
  const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  EXPECT_EQ(dev_->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(9), 1, v, 12), D3DERR_INVALIDCALL);
  // D3DFVF_XYZ needs 12 bytes for a vertex, and a stride of 8 would make neighbouring vertices
  // overlap.
  EXPECT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 8), D3DERR_INVALIDCALL);  // stride
  // The call announces 3 vertices, so index 7 would read beyond the array v.
  const std::uint16_t idx[3] = {0, 1, 7};
  EXPECT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, idx, D3DFMT_INDEX16, v, 12),
            D3DERR_INVALIDCALL);
  // Still between BeginScene and EndScene, where presenting is not allowed. The same call succeeds
  // in other tests once the scene has ended.
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);  // in scene
  ASSERT_EQ(dev_->EndScene(), D3D_OK);
  EXPECT_EQ(dev_->EndScene(), D3DERR_INVALIDCALL);
  // State and resource calls with bad arguments.
  EXPECT_EQ(dev_->SetTransform(D3DTS_VIEW, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 0), D3DERR_INVALIDCALL);
  // x = 60 plus a width of 10 ends at 70, while the back buffer is 64 wide.
  D3DVIEWPORT9 vp{60, 0, 10, 10, 0, 1};
  EXPECT_EQ(dev_->SetViewport(&vp), D3DERR_INVALIDCALL);  // beyond the back buffer
  // All fields are zero, and light types start at 1, so the type is invalid.
  D3DLIGHT9 l{};
  EXPECT_EQ(dev_->SetLight(0, &l), D3DERR_INVALIDCALL);  // no light type
  // Light 5 was never set, so there is nothing to return.
  EXPECT_EQ(dev_->GetLight(5, &l), D3DERR_INVALIDCALL);
  // One rectangle is announced but the pointer is null.
  EXPECT_EQ(dev_->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  // The depth buffer is D3DFMT_D16, which has no stencil bits to clear.
  EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->StretchRect(nullptr, nullptr, nullptr, nullptr, D3DTEXF_NONE),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXLoadSurfaceFromSurface(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       D3DX_DEFAULT, 0),
            D3DERR_INVALIDCALL);
  // Buffers: ranges, unbalanced unlocks, released objects.
  ASSERT_EQ(dev_->CreateVertexBuffer(48, 0, D3DFVF_XYZ, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
  void* p = nullptr;
  // Offset 40 plus 16 bytes is 56, beyond the 48 of the buffer. The pointer is set to null, so a
  // caller that ignores the result does not write through an old address.
  EXPECT_EQ(vb->Lock(40, 16, &p, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(p, nullptr);
  // The failed Lock does not count as a lock, so there is nothing to undo.
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Release(), 0u);
  // vb has been released for good, and the device must recognise that rather than keep a dead
  // buffer as its stream.
  EXPECT_EQ(dev_->SetStreamSource(0, vb, 0, 12), D3DERR_INVALIDCALL);
  // A device on something that is not a window.
  D3DPRESENT_PARAMETERS pp = DefaultParams();
  IDirect3DDevice9* other = nullptr;
  // The window handle is null. The call after it has a proper window but no parameters, and
  // neither may write a device into other.
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x42, &pp, &other), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, 0x42, nullptr, &other),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(other, nullptr);
}

// Every index of a 16-bit list is checked against the vertices, wherever
// it lies in the list and however large it is.
TEST_F(Device, EveryIndexOfALongListIsChecked) {
  dev_->SetFVF(D3DFVF_XYZ);
  const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  // These give lists of 3, 9, 24 and 33 indices. Should the check work through the list in blocks
  // of 8, the lengths cover whole blocks as well as a remainder.
  for (UINT prims : {1u, 3u, 8u, 11u}) {
    std::vector<std::uint16_t> idx(prims * 3);
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<std::uint16_t>(i % 3);
    // The unchanged list must be accepted first, so that the failures below can come only from the
    // one index that was replaced.
    EXPECT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, prims, idx.data(),
                                           D3DFMT_INDEX16, v, 12),
              D3D_OK);
    for (std::size_t k = 0; k < idx.size(); ++k) {
      // 3 is the first index past the three vertices. 0x8000 and 0xFFFF are negative when read as
      // signed 16-bit numbers, so a signed comparison against 3 would let them through.
      for (std::uint16_t bad : {std::uint16_t{3}, std::uint16_t{0x8000}, std::uint16_t{0xFFFF}}) {
        std::vector<std::uint16_t> wrong = idx;
        // Only one position is wrong at a time, in a copy of the list, so a check that skips
        // position k shows up by its number in the message.
        wrong[k] = bad;
        EXPECT_EQ(dev_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, prims, wrong.data(),
                                               D3DFMT_INDEX16, v, 12),
                  D3DERR_INVALIDCALL)
            << prims << " triangles, index " << k << " = " << bad;
      }
    }
  }
  ASSERT_EQ(dev_->EndScene(), D3D_OK);
}

TEST_F(Device, ResourcesKeepTheDeviceAlive) {
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(dev_->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr), D3D_OK);
  EXPECT_EQ(dev_->AddRef(), 3u);  // ours, the buffer's, this one
  EXPECT_EQ(dev_->Release(), 2u);
  IDirect3DDevice9* owner = nullptr;
  // GetDevice adds a reference of its own, which is why owner is released although it is the same
  // pointer as dev_.
  ASSERT_EQ(ib->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, dev_);
  owner->Release();
  EXPECT_EQ(ib->Release(), 0u);
}

class MultiSample : public DeviceTest {
 protected:
  // Opens the device with four samples in place of the plain setup; the inherited TearDown still
  // closes it.
  void SetUp() override { Open(64, 48, D3DMULTISAMPLE_4_SAMPLES); }
};

TEST_F(MultiSample, EdgesAreResolvedAndInteriorsExact) {
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  // A diagonal edge: pixels it crosses get some of the four samples.
  const D3DCOLOR c = 0xFF00C8FFu;
  // The corners lie off whole coordinates, so the edges cut through pixels instead of running
  // along their borders.
  const XyzColor t[3] = {{0.3f, 0.2f, 0, c}, {40.7f, 0.2f, 0, c}, {0.3f, 30.9f, 0, c}};
  DrawUnlit(D3DPT_TRIANGLELIST, 1, t);
  auto px = ReadBack();
  EXPECT_EQ(Pixel(px, 5, 5), 0x00C8FFu);
  int partial = 0;
  for (std::uint32_t p : px) {
    const std::uint32_t b = p & 0xFF;
    // The colour has blue 0xFF on a ground of 0, so a pixel with some of its samples covered
    // averages to something in between. Each such pixel adds 1 to the count.
    partial += b != 0 && b != 0xFF;
  }
  // The slanted edge alone crosses about 40 columns and 30 rows, so 20 is a low bound that does
  // not depend on where the samples sit.
  EXPECT_GT(partial, 20);
  // With multisample anti-aliasing off, coverage is decided at the centre.
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  // All four samples of a pixel now get the same answer, so blue is either 0 or 0xFF after
  // averaging and the count must be exactly 0.
  dev_->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
  DrawUnlit(D3DPT_TRIANGLELIST, 1, t);
  px = ReadBack();
  partial = 0;
  for (std::uint32_t p : px) {
    const std::uint32_t b = p & 0xFF;
    partial += b != 0 && b != 0xFF;
  }
  EXPECT_EQ(partial, 0);
  // Multisampled surfaces cannot be locked or made lockable.
  IDirect3DSurface9* rt = nullptr;
  // The same size and format succeed without multisampling in other tests, so the refusal comes
  // from asking for four samples and a lockable surface together.
  EXPECT_EQ(dev_->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, TRUE, &rt,
                                     nullptr),
            D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9test
