// The fragment stage against Direct3D's formulas: the depth comparison of a
// new depth z with the stored one d, and the blend of a source colour with
// the target: per channel (src * srcFactor + dst * dstFactor) / 255, rounded
// to nearest and saturated, on targets without alpha (destination alpha
// reads as one).
#include "platform/d3d9/fragment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace platform::d3d9 {
namespace {

struct DepthCase {
  CompareFunc func;
  const char* name;
  bool below, equal, above;  // passes for z < d, z == d, z > d
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class DepthComparison : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthComparison, PassesWhereTheFunctionSays) {
  const DepthCase& c = GetParam();
  const std::uint32_t d = 30000;
  EXPECT_EQ(DepthPass(c.func, d - 1, d), c.below);
  EXPECT_EQ(DepthPass(c.func, d, d), c.equal);
  EXPECT_EQ(DepthPass(c.func, d + 1, d), c.above);
  // The ends of the 16-bit range are ordinary values.
  EXPECT_EQ(DepthPass(c.func, 0, 65535), c.below);
  EXPECT_EQ(DepthPass(c.func, 65535, 0), c.above);
}

INSTANTIATE_TEST_SUITE_P(
    AllEight, DepthComparison,
    ::testing::Values(DepthCase{CompareFunc::Never, "Never", false, false, false},
                      DepthCase{CompareFunc::Less, "Less", true, false, false},
                      DepthCase{CompareFunc::Equal, "Equal", false, true, false},
                      DepthCase{CompareFunc::LessEqual, "LessEqual", true, true, false},
                      DepthCase{CompareFunc::Greater, "Greater", false, false, true},
                      DepthCase{CompareFunc::NotEqual, "NotEqual", true, false, true},
                      DepthCase{CompareFunc::GreaterEqual, "GreaterEqual", false, true, true},
                      DepthCase{CompareFunc::Always, "Always", true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct BlendCase {
  const char* name;
  std::uint32_t src, dst;
  BlendFactor srcFactor, dstFactor;
  std::uint32_t expected;
};

void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }

class BlendFactors : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendFactors, FollowTheBlendEquation) {
  const BlendCase& c = GetParam();
  EXPECT_EQ(Blend(c.src, c.dst, c.srcFactor, c.dstFactor), c.expected)
      << std::hex << "got 0x" << Blend(c.src, c.dst, c.srcFactor, c.dstFactor);
}

// Expected values worked out by hand from the equation: e.g. half-covering
// red over blue: red 255 * 128 / 255 = 128, blue 255 * 127 / 255 = 127.
INSTANTIATE_TEST_SUITE_P(
    Table, BlendFactors,
    ::testing::Values(BlendCase{"HalfAlphaOver", 0x80FF0000u, 0xFF0000FFu, BlendFactor::SrcAlpha,
                                BlendFactor::InvSrcAlpha, 0xFF80007Fu},
                      BlendCase{"ClearAlphaKeepsTheTarget", 0x00FFFFFFu, 0xFF123456u,
                                BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0xFF123456u},
                      BlendCase{"AddSaturates", 0xFF606060u, 0xFFC0C0C0u, BlendFactor::One,
                                BlendFactor::One, 0xFFFFFFFFu},
                      BlendCase{"ModulateByTheSource", 0xFF808080u, 0xFF40C0FFu, BlendFactor::Zero,
                                BlendFactor::SrcColor, 0xFF206080u},
                      BlendCase{"ModulateByTheTarget", 0xFF40C0FFu, 0xFF808080u,
                                BlendFactor::DestColor, BlendFactor::Zero, 0xFF206080u},
                      BlendCase{"DestinationAlphaIsOne", 0x40102030u, 0xFF405060u,
                                BlendFactor::DestAlpha, BlendFactor::InvDestAlpha, 0xFF102030u},
                      BlendCase{"InvertedColours", 0xFF204080u, 0xFF102030u,
                                BlendFactor::InvDestColor, BlendFactor::InvSrcColor, 0xFF2C5080u},
                      BlendCase{"OneZeroCopies", 0x12123456u, 0xFFABCDEFu, BlendFactor::One,
                                BlendFactor::Zero, 0xFF123456u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FragmentState, OneAndZeroFactorsWriteWithoutBlending) {
  RasterState rs;
  rs.blend = true;
  rs.srcBlend = BlendFactor::One;
  rs.dstBlend = BlendFactor::Zero;
  EXPECT_FALSE(MakeFragmentState(rs, false, 1).blend);
  rs.dstBlend = BlendFactor::One;
  EXPECT_TRUE(MakeFragmentState(rs, false, 1).blend);
  // Depth is tested only with a depth surface attached, written only when
  // tested.
  rs.zTest = rs.zWrite = true;
  EXPECT_FALSE(MakeFragmentState(rs, false, 1).depthWrite);
  EXPECT_TRUE(MakeFragmentState(rs, true, 1).depthWrite);
  rs.multisample = true;
  EXPECT_FALSE(MakeFragmentState(rs, true, 1).multisample);
  EXPECT_TRUE(MakeFragmentState(rs, true, 4).multisample);
}

TEST(Quantisation, DepthAndColourRoundToNearest) {
  EXPECT_EQ(QuantDepth(-0.5), 0u);
  EXPECT_EQ(QuantDepth(0.5), 32768u);  // 32767.5 rounds up
  EXPECT_EQ(QuantDepth(1.0), 65535u);
  EXPECT_EQ(QuantDepth(2.0), 65535u);
  const float c[4] = {127.5f, 0.4f, 300.0f, -3.0f};  // r, g, b, a
  EXPECT_EQ(PackColor(c), 0x008000FFu);              // a 0, r 128, g 0, b 255
}

}  // namespace
}  // namespace platform::d3d9
