// Where one-pixel lines start and end: the diamond-exit rule in both
// directions, and the last-pixel rule on top of it.
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "tests/d3d9/fixture.h"

namespace d3d9test {
namespace {

struct Rhw {
  float x, y, z, rhw;
  D3DCOLOR color;
};
constexpr DWORD kRhw = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

using PixelSet = std::set<std::pair<int, int>>;

class LineEnds : public DeviceTest {
 protected:
  void SetUp() override { Open(16, 16); }

  // The pixels one pre-transformed segment sets on a cleared target.
  PixelSet Draw(float x0, float y0, float x1, float y1, BOOL lastPixel) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev_->SetRenderState(D3DRS_LASTPIXEL, lastPixel);
    dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev_->SetFVF(kRhw);
    const Rhw v[2] = {{x0, y0, 0, 1, 0xFFFFFFFFu}, {x1, y1, 0, 1, 0xFFFFFFFFu}};
    EXPECT_EQ(dev_->BeginScene(), D3D_OK);
    EXPECT_EQ(dev_->DrawPrimitiveUP(D3DPT_LINELIST, 1, v, sizeof(Rhw)), D3D_OK);
    EXPECT_EQ(dev_->EndScene(), D3D_OK);
    const auto px = ReadBack();
    PixelSet set;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (Pixel(px, x, y) != 0) set.insert({x, y});
    return set;
  }
};

std::string Describe(const PixelSet& s) {
  std::string out;
  for (const auto& [x, y] : s) out += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
  return out.empty() ? "none" : out;
}

TEST_F(LineEnds, SegmentsFollowTheDiamondExitRuleInBothDirections) {
  struct Segment {
    const char* name;
    float x0, y0, x1, y1;
    const char* pixels;
  } cases[] = {
      // The rounded ends would give (5,4)..(5,9) one way and (5,3)..(5,8) the other.
      {"vertical, ends between diamonds", 5.4f, 8.85f, 5.4f, 2.85f,
       "(5,3)(5,4)(5,5)(5,6)(5,7)(5,8)"},
      // The rounded ends would give x = 3..9 one way and 4..10 the other.
      {"horizontal, ends between diamonds", 3.3f, 10.3f, 9.7f, 10.3f,
       "(4,10)(5,10)(6,10)(7,10)(8,10)(9,10)"},
      {"horizontal, starts before a centre", 2.6f, 7.3f, 6.75f, 7.3f, "(3,7)(4,7)(5,7)(6,7)"},
      {"vertical, ends past a centre", 12.35f, 1.7f, 12.35f, 6.4f,
       "(12,2)(12,3)(12,4)(12,5)(12,6)"},
      {"x-major, slope one half", 2.7f, 3.35f, 9.3f, 6.35f, "(3,3)(4,4)(5,4)(6,5)(7,5)(8,6)(9,6)"},
      {"y-major, steep", 1.8f, 13.6f, 6.3f, 2.2f,
       "(2,12)(2,13)(3,10)(3,11)(4,7)(4,8)(4,9)(5,5)(5,6)(6,3)(6,4)"},
      {"between four diamonds", 4.45f, 4.6f, 4.6f, 4.45f, "none"},
  };
  for (const Segment& c : cases) {
    EXPECT_EQ(Describe(Draw(c.x0, c.y0, c.x1, c.y1, FALSE)), c.pixels) << c.name;
    EXPECT_EQ(Describe(Draw(c.x1, c.y1, c.x0, c.y0, FALSE)), c.pixels) << c.name << ", reversed";
  }
}

TEST_F(LineEnds, AnEndInsideADiamondIsDrawnAtTheStartOnly) {
  // (2, 5) lies in the diamond of pixel (2, 5), (8.2, 5.1) in that of (8, 5).
  const PixelSet forward = Draw(2, 5, 8.2f, 5.1f, FALSE);
  const PixelSet backward = Draw(8.2f, 5.1f, 2, 5, FALSE);
  EXPECT_EQ(Describe(forward), "(2,5)(3,5)(4,5)(5,5)(6,5)(7,5)");
  EXPECT_EQ(Describe(backward), "(3,5)(4,5)(5,5)(6,5)(7,5)(8,5)");
}

TEST_F(LineEnds, TheLastPixelIsAddedWhereTheLineEnds) {
  struct Case {
    float x0, y0, x1, y1;
    const char* pixels;
  } cases[] = {
      // The diamond-exit run x = 4..9 plus the pixel of the end, x = 10.
      {3.3f, 10.3f, 9.7f, 10.3f, "(4,10)(5,10)(6,10)(7,10)(8,10)(9,10)(10,10)"},
      {9.7f, 10.3f, 3.3f, 10.3f, "(3,10)(4,10)(5,10)(6,10)(7,10)(8,10)(9,10)"},
      // A line that meets a diamond only where it ends still gets that pixel.
      {4.6f, 4.6f, 4.9f, 4.7f, "(5,5)"},
      {2, 5, 6, 5, "(2,5)(3,5)(4,5)(5,5)(6,5)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(Draw(c.x0, c.y0, c.x1, c.y1, TRUE)), c.pixels)
        << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
  }
}

// Whether the segment comes near a tie: an end on a diamond's edge or on a
// pixel boundary, or a column (row) where the line passes a diamond corner.
bool NearTie(double x0, double y0, double x1, double y1) {
  constexpr double eps = 1e-3;
  auto nearHalf = [&](double v) { return std::fabs(v - std::floor(v) - 0.5) < eps; };
  auto nearDiamond = [&](double x, double y) {
    const double d = std::fabs(x - std::round(x)) + std::fabs(y - std::round(y));
    return std::fabs(d - 0.5) < eps;
  };
  if (nearHalf(x0) || nearHalf(y0) || nearHalf(x1) || nearHalf(y1)) return true;
  if (nearDiamond(x0, y0) || nearDiamond(x1, y1)) return true;
  const bool xMajor = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
  const double a0 = xMajor ? x0 : y0, a1 = xMajor ? x1 : y1;
  const double b0 = xMajor ? y0 : x0, b1 = xMajor ? y1 : x1;
  for (double c = std::ceil(std::min(a0, a1)) - 1; c <= std::max(a0, a1) + 1; ++c) {
    if (nearHalf(b0 + (b1 - b0) * (c - a0) / (a1 - a0))) return true;
  }
  return std::fabs(std::fabs(x1 - x0) - std::fabs(y1 - y0)) < eps;  // a diagonal
}

TEST_F(LineEnds, ReversingALineChangesNoPixelButTheEndsInDiamonds) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(0.6f, 15.4f);
  int tested = 0, withEndsInside = 0;
  for (int i = 0; i < 400; ++i) {
    const float x0 = pos(rng), y0 = pos(rng), x1 = pos(rng), y1 = pos(rng);
    if (NearTie(x0, y0, x1, y1)) continue;
    ++tested;
    PixelSet forward = Draw(x0, y0, x1, y1, FALSE);
    PixelSet backward = Draw(x1, y1, x0, y0, FALSE);
    // A pixel whose diamond holds an end is drawn where the line starts,
    // never where it ends: the only difference reversing can make.
    const std::pair<int, int> start{static_cast<int>(std::lround(x0)),
                                    static_cast<int>(std::lround(y0))};
    const std::pair<int, int> end{static_cast<int>(std::lround(x1)),
                                  static_cast<int>(std::lround(y1))};
    const bool startInside = std::fabs(x0 - start.first) + std::fabs(y0 - start.second) < 0.5;
    const bool endInside = std::fabs(x1 - end.first) + std::fabs(y1 - end.second) < 0.5;
    withEndsInside += startInside || endInside;
    if (startInside) {
      EXPECT_EQ(forward.count(start), 1u) << x0 << "," << y0 << " to " << x1 << "," << y1;
      EXPECT_EQ(backward.count(start), 0u) << x0 << "," << y0 << " to " << x1 << "," << y1;
      forward.erase(start);
    }
    if (endInside) {
      EXPECT_EQ(backward.count(end), 1u) << x0 << "," << y0 << " to " << x1 << "," << y1;
      EXPECT_EQ(forward.count(end), 0u) << x0 << "," << y0 << " to " << x1 << "," << y1;
      backward.erase(end);
    }
    EXPECT_EQ(forward, backward) << x0 << "," << y0 << " to " << x1 << "," << y1 << ": "
                                 << Describe(forward) << " against " << Describe(backward);
  }
  EXPECT_GT(tested, 300);
  EXPECT_GT(withEndsInside, 50);
}

}  // namespace
}  // namespace d3d9test
