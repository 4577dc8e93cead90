// ID3DXLine: widths, patterns, grips and clipping of long lines.
#include <cmath>

#include "tests/d3d9/fixture.h"

namespace d3d9test {
namespace {

// Keeps a scene open from SetUp until Finish, so a test can draw at once and read the result a
// single time.
class Line : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(D3DXCreateLine(dev_, &line_), D3D_OK);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  }
  void TearDown() override {
    // The line is released before the base teardown, which expects the device's own count to reach
    // zero.
    if (line_ != nullptr) {
      EXPECT_EQ(line_->Release(), 0u);
    }
    DeviceTest::TearDown();
  }
  std::vector<std::uint32_t> Finish() {
    dev_->EndScene();
    return ReadBack();
  }
  ID3DXLine* line_ = nullptr;
};

TEST_F(Line, GripSquareIsTenByTen) {
  // The grip: width 10, from (x, y - 5) to (x, y + 5).
  line_->SetWidth(10);
  // A width of 10 reaches 5 to each side of x = 20, so columns 15..24 and rows 15..24 are lit, 100
  // pixels. Column 25 is the first one outside.
  const D3DXVECTOR2 v[2] = {{20, 15}, {20, 25}};
  ASSERT_EQ(line_->Begin(), D3D_OK);
  ASSERT_EQ(line_->Draw(v, 2, 0xFF0000FFu), D3D_OK);
  ASSERT_EQ(line_->End(), D3D_OK);
  auto px = Finish();
  EXPECT_EQ(Count(px, 0x0000FF), 100);
  EXPECT_EQ(Pixel(px, 15, 15), 0x0000FFu);
  EXPECT_EQ(Pixel(px, 24, 24), 0x0000FFu);
  EXPECT_EQ(Pixel(px, 25, 20), 0u);
}

// Bits are used from the lowest up, each covering scale pixels. 0x0000FFFF at scale 1 gives 16 on
// and 16 off, so x = 20 is dark and x = 40 (bit 8 of the second repetition) is lit; at scale 2 the
// change comes at x = 32. An offX of -1 marks the solid pattern, which has no dark pixel to check.
TEST_F(Line, PatternBitsCoverPatternScalePixels) {
  struct Case {
    DWORD pattern;
    float scale;
    int onX, offX;
    int count;  // pixels of the 2-pixel-wide line
  } cases[] = {
      {0xFFFFFFFFu, 1, 63, -1, 2 * 64},
      {0x0000FFFFu, 1, 40, 20, 2 * 32},
      {0x0000FFFFu, 2, 31, 32, 2 * 32},
      {0x55555555u, 1, 2, 3, 2 * 32},
  };
  for (const Case& c : cases) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    line_->SetWidth(2);
    line_->SetPattern(c.pattern);
    line_->SetPatternScale(c.scale);
    const D3DXVECTOR2 v[2] = {{0, 10}, {64, 10}};
    line_->Draw(v, 2, 0xFFFFFFFFu);
    // The scene is closed for the readback and opened again so that the next case can draw.
    dev_->EndScene();
    auto px = ReadBack();
    dev_->BeginScene();
    EXPECT_EQ(Count(px, 0xFFFFFF), c.count) << std::hex << c.pattern;
    EXPECT_EQ(Pixel(px, c.onX, 10), 0xFFFFFFu) << std::hex << c.pattern;
    if (c.offX >= 0) {
      EXPECT_EQ(Pixel(px, c.offX, 9), 0u) << std::hex << c.pattern;
    }
  }
}

TEST_F(Line, PatternContinuesAcrossVertices) {
  line_->SetWidth(2);
  line_->SetPattern(0x000000FFu);  // 8 on, 24 off
  // Pixels 9 and 33 prove the continuation: if the pattern restarted at x = 4, they would fall on
  // bits 5 (lit) and 29 (dark), the reverse of what is expected.
  const D3DXVECTOR2 v[3] = {{0, 10}, {4, 10}, {40, 10}};
  line_->Draw(v, 3, 0xFFFFFFFFu);
  auto px = Finish();
  EXPECT_EQ(Pixel(px, 6, 10), 0xFFFFFFu);  // bit 6, on the second segment
  EXPECT_EQ(Pixel(px, 9, 10), 0u);
  EXPECT_EQ(Pixel(px, 33, 10), 0xFFFFFFu);  // bit 1 of the second repetition
}

TEST_F(Line, ThinLinesAndTheOverGripOutline) {
  line_->SetWidth(1);
  // Each side is 12 long and the corners count once, so the outline has 4 * 12 = 48 pixels.
  const D3DXVECTOR2 box[5] = {{14, 14}, {14, 26}, {26, 26}, {26, 14}, {14, 14}};
  line_->Draw(box, 5, 0xFFFFFFFFu);
  auto px = Finish();
  EXPECT_EQ(Pixel(px, 14, 20), 0xFFFFFFu);
  EXPECT_EQ(Pixel(px, 26, 20), 0xFFFFFFu);
  EXPECT_EQ(Pixel(px, 20, 26), 0xFFFFFFu);
  EXPECT_EQ(Pixel(px, 20, 20), 0u);
  EXPECT_EQ(Count(px, 0xFFFFFF), 48);
}

TEST_F(Line, HugeAndBrokenInputIsCheap) {
  line_->SetWidth(3);
  line_->SetPattern(0x0F0F0F0Fu);
  // The pattern repeats every 8 pixels with 4 lit, so the 64 visible columns hold 32 lit ones at
  // whatever phase the far-off start gives.
  const D3DXVECTOR2 v[2] = {{-1e9f, 20}, {1e9f, 20}};
  ASSERT_EQ(line_->Draw(v, 2, 0xFF00FF00u), D3D_OK);
  // A NaN vertex is accepted but must add no green pixel, which the exact count below confirms.
  const D3DXVECTOR2 bad[2] = {{std::nanf(""), 1}, {5, 5}};
  EXPECT_EQ(line_->Draw(bad, 2, 0xFF00FF00u), D3D_OK);
  EXPECT_EQ(line_->Draw(v, 1, 0xFF00FF00u), D3DERR_INVALIDCALL);
  EXPECT_EQ(line_->Draw(nullptr, 2, 0xFF00FF00u), D3DERR_INVALIDCALL);
  auto px = Finish();
  EXPECT_EQ(Count(px, 0x00FF00), 3 * 32);  // half of the 64 columns, 3 rows
  EXPECT_EQ(D3DXCreateLine(nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Line, TranslucentColoursBlend) {
  line_->SetWidth(4);
  const D3DXVECTOR2 v[2] = {{0, 10}, {30, 10}};
  // The target was cleared to black, so only the source term is left and each channel equals the
  // alpha, 0x80.
  line_->Draw(v, 2, 0x80FFFFFFu);
  auto px = Finish();
  EXPECT_EQ(Pixel(px, 10, 10), 0x808080u);  // (255 * 128 + 127) / 255 = 128
}

}  // namespace
}  // namespace d3d9test
