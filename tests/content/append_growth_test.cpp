// Lists that the appends a host makes one at a time add to: the members of a
// point shape, of a temporary point shape and of a temporary text colour, and
// the glyph figures of distinct texts made without a device. Each moves a
// logarithmic number of times (a move copies the whole list, so that bounds
// the cost of an append); a list that moved at every append would make
// building a drawing one entity at a time quadratic.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "content/point.h"
#include "content/text.h"
#include "content/transientdata.h"
#include "store/mempool.h"

namespace vorerar {
namespace {

struct Containers {
  zimShowPointBufContainer points;
  zimShowTempData temp;
  zimShowTextBufferContainer texts;
};

struct GrowthCase {
  std::string name;
  int appends;
  std::function<void(Containers&)> setUp;
  // Appends entity i.
  std::function<void(Containers&, int)> append;
  // Where the list keeps its elements now.
  std::function<const void*(Containers&)> list;
};

void PrintTo(const GrowthCase& c, std::ostream* os) { *os << c.name; }

LOGFONTA Arial() {
  LOGFONTA lf{};
  lf.lfHeight = 200;
  std::strcpy(lf.lfFaceName, "Arial");
  return lf;
}

const GrowthCase kCases[] = {
    {"pointShapeMembers", 100000,
     [](Containers& c) {
       USHORT red[3] = {200, 0, 0};
       c.points.CreatePointShape(red, 0, 300, 0);
     },
     [](Containers& c, int i) {
       double p[3] = {double(i), 1, 2};
       c.points.AppendPoint(c.points.CreatePoint(p, i), 1);
     },
     [](Containers& c) -> const void* { return c.points.shapes[0].members.data(); }},
    {"temporaryShapeMembers", 100000,
     [](Containers& c) {
       USHORT red[3] = {200, 0, 0};
       c.temp.SetTempPointShape(300, red);
     },
     [](Containers& c, int i) {
       double p[3] = {double(i), 1, 2};
       c.temp.AppendTempPoints(p, 1);
     },
     [](Containers& c) -> const void* { return c.temp.shapes[0].members.data(); }},
    {"temporaryTextColourMembers", 20000,
     [](Containers& c) {
       const LOGFONTA lf = Arial();
       c.temp.AppendTempFont(&lf, 20.0);
       USHORT red[3] = {200, 0, 0};
       c.temp.SetColorofTempTexts(red, 0);
     },
     [](Containers& c, int i) {
       double p[3] = {double(i), 1, 2};
       c.temp.AppendTempText(i, "A", p, 0, 0, p, nullptr, 1);
     },
     [](Containers& c) -> const void* { return c.temp.textColors[0].members.data(); }},
    {"figuresOfDistinctTexts", 20000,
     [](Containers& c) {
       const LOGFONTA lf = Arial();
       c.texts.AppendFont(&lf, 20.0);
     },
     [](Containers& c, int i) {
       double p[3] = {double(i), 1, 2};
       const std::string s = std::to_string(i);
       c.texts.CreateText(i, s.c_str(), p, 0, 0, p, nullptr, 0);
     },
     [](Containers& c) -> const void* { return c.texts.figureRecords.data(); }},
};

class AppendGrowth : public ::testing::TestWithParam<GrowthCase> {
 protected:
  void SetUp() override {
    SelectPool(nullptr);
    containers = std::make_unique<Containers>();
  }
  void TearDown() override {
    containers.reset();
    ReleaseAllPools();
  }
  std::unique_ptr<Containers> containers;
};

TEST_P(AppendGrowth, ListsMoveALogarithmicNumberOfTimes) {
  const GrowthCase& c = GetParam();
  Containers& k = *containers;
  c.setUp(k);
  c.append(k, 0);
  const void* at = c.list(k);
  ASSERT_NE(at, nullptr) << "the first append lists its entity";
  int moves = 0;
  for (int i = 1; i < c.appends; ++i) {
    c.append(k, i);
    const void* now = c.list(k);
    if (now != at) ++moves;
    at = now;
  }
  // Doubling from one element to a hundred thousand is 17 moves; moving at
  // every append would be one per entity.
  EXPECT_LE(moves, 40);
}

INSTANTIATE_TEST_SUITE_P(Lists, AppendGrowth, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GrowthCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace vorerar
