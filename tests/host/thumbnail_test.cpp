// The thumbnail a save stores is the scene as the window shows it, whatever
// the renderer drew last: never the pick-id picture of a pick pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"
#include "tests/common/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 160, kH = 120;
constexpr std::size_t kThumbnailBytes = 256 * 256 * 4;

class Thumbnail : public vorerar::testing::HostWindowTest<::testing::TestWithParam<USHORT>> {
 protected:
  void SetUp() override {
    folder = vorerar::testing::MakeTempFolder("vorerar-thumb");
    ASSERT_FALSE(folder.empty());
    ASSERT_NO_FATAL_FAILURE(OpenWindow(kW, kH));
    USHORT highlight[3] = {255, 255, 0}, red[3] = {255, 0, 0};
    zimShowCreatePen(nullptr, 0, 1.0f, 100, highlight, 0);
    zimShowCreatePen(nullptr, 0, 1.0f, 100, red, 0);
    // A wide pen, so that the line survives the thumbnail's shrinking.
    zimShowCreatePen(nullptr, 0, 1.0f, 600, red, 0);
    for (int i = 0; i < 5; ++i) {
      double line[] = {-60, -40.0 + 20 * i, 0, 60, -40.0 + 20 * i, 0};
      zimShowAppendPolylines(zimShowCreatePolylines(100 + i, line, 2, 0));
    }
    zimShowSetRender(GetParam());
    ASSERT_EQ(zimShowGetCurRender(), GetParam());
    zimShowPresent();
    zimShowRendering(window);
  }
  void TearDown() override {
    HostWindowTest::TearDown();
    fs::remove_all(folder);
  }
  // Saves the scene and reads its thumbnail back; counts its red pixels and
  // those in the pick colours of the lines' ids (id + 1 in blue).
  void SaveAndCount(int* red, int* ids) const {
    const std::string path = (folder / "plan.kx").string();
    zimShowSave(path.c_str());
    std::vector<unsigned char> thumbnail(kThumbnailBytes, 0);
    zimShowGetThumbnails(path.c_str(), thumbnail.data());
    *red = *ids = 0;
    for (std::size_t i = 0; i < kThumbnailBytes; i += 4) {
      const unsigned b = thumbnail[i], g = thumbnail[i + 1], r = thumbnail[i + 2];
      *red += r > 128 && g < 64 && b < 64;
      *ids += r == 0 && g == 0 && b >= 101 && b <= 105;
    }
  }
  fs::path folder;
};

TEST_P(Thumbnail, IsTheSceneAfterAPickPass) {
  int red = 0, ids = 0;
  SaveAndCount(&red, &ids);
  EXPECT_GT(red, 200) << "after a paint";
  EXPECT_EQ(ids, 0);
  // A pick surface drawn on its own, as a host does before picking.
  zimShowUpdatePickSurface(0);
  SaveAndCount(&red, &ids);
  EXPECT_GT(red, 200) << "after a pick pass";
  EXPECT_EQ(ids, 0) << "no pick colour in the thumbnail";
}

INSTANTIATE_TEST_SUITE_P(GdiAndDirect3D, Thumbnail,
                         ::testing::Values(ZIM_RENDER_GDI, ZIM_RENDER_DIRECT3D),
                         [](const ::testing::TestParamInfo<USHORT>& info) {
                           return info.param == ZIM_RENDER_GDI ? std::string("Gdi")
                                                               : std::string("Direct3D");
                         });

}  // namespace
