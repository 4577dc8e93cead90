// A surface's pixels cost memory only once they are used: a device kept
// beside the GDI renderer, whose back buffer and depth nobody draws on,
// touches none of their pages. Used, a surface shows its first value (black,
// opaque) as if it had been written when it was made.
#include <unistd.h>

#include <fstream>

#include "tests/d3d9/fixture.h"

namespace d3d9test {
namespace {

// The process's resident memory in bytes.
std::size_t Resident() {
  std::size_t pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::uint32_t Raw(IDirect3DSurface9* s, int x, int y) {
  D3DLOCKED_RECT lr{};
  if (FAILED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return 0xDEADu;
  const std::uint32_t v = static_cast<const std::uint32_t*>(lr.pBits)[y * (lr.Pitch / 4) + x];
  s->UnlockRect();
  return v;
}

using SurfaceMemory = DeviceTest;

TEST_F(SurfaceMemory, AnUnusedSurfaceTakesNoPagesAndShowsItsFirstValueWhenRead) {
  constexpr UINT kSide = 4096;  // 64 MB of pixels
  [[maybe_unused]] const std::size_t before = Resident();
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* plain = nullptr;
  ASSERT_EQ(dev_->CreateRenderTarget(kSide, kSide, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                     &target, nullptr),
            D3D_OK);
  ASSERT_EQ(dev_->CreateOffscreenPlainSurface(kSide, kSide, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                              &plain, nullptr),
            D3D_OK);
#if !defined(__SANITIZE_ADDRESS__)
  // (AddressSanitizer keeps its own books on every heap block.)
  EXPECT_LT(Resident(), before + (16u << 20)) << "128 MB of surfaces made";
#endif
  for (IDirect3DSurface9* s : {target, plain}) {
    EXPECT_EQ(Raw(s, 0, 0), 0xFF000000u);
    EXPECT_EQ(Raw(s, kSide - 1, kSide - 1), 0xFF000000u);
  }
  target->Release();
  plain->Release();
}

TEST_F(SurfaceMemory, ACopyOfAnUnusedSurfaceKeepsTheFirstValueWhenTheSourceIsCleared) {
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(dev_->CreateRenderTarget(64, 48, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target,
                                     nullptr),
            D3D_OK);
  ASSERT_EQ(
      dev_->CreateOffscreenPlainSurface(64, 48, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
      D3D_OK);
  ASSERT_EQ(dev_->GetRenderTargetData(target, copy), D3D_OK);
  ASSERT_EQ(dev_->SetRenderTarget(0, target), D3D_OK);
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFC80000u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(Raw(target, 10, 10), 0xFFC80000u);
  EXPECT_EQ(Raw(copy, 10, 10), 0xFF000000u);
  // And the other way round: a write to the copy leaves a fresh source.
  IDirect3DSurface9* fresh = nullptr;
  ASSERT_EQ(dev_->CreateRenderTarget(64, 48, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &fresh,
                                     nullptr),
            D3D_OK);
  ASSERT_EQ(dev_->GetRenderTargetData(fresh, copy), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(copy->LockRect(&lr, nullptr, 0), D3D_OK);
  static_cast<std::uint32_t*>(lr.pBits)[0] = 0xFF00FF00u;
  copy->UnlockRect();
  EXPECT_EQ(Raw(copy, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(Raw(fresh, 0, 0), 0xFF000000u);
  EXPECT_EQ(Raw(fresh, 63, 47), 0xFF000000u);
  fresh->Release();
  copy->Release();
  target->Release();
}

}  // namespace
}  // namespace d3d9test
