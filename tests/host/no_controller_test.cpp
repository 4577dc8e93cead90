// Every operation called through the host's pointers before any controller
// exists gives its no-controller result.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>

#include "ZimGlobals.h"

namespace {

// Tells Check what to do with an operation: for VALUE the result is compared, for the others the
// call only has to return. SPECIAL also lets zimShowAppendController be skipped.
enum Kind { VALUE, NONE, PROCESS, SPECIAL };

// Calls fn with value-initialised arguments; references bind to locals.
template <typename R, typename... A>
R CallWithDefaults(R (*fn)(A...)) {
  // References and const are stripped so that the tuple owns plain values: numbers are 0 and
  // pointers null. The tuple is passed as an lvalue, so reference parameters bind to its elements.
  std::tuple<std::remove_cv_t<std::remove_reference_t<A>>...> args{};
  return std::apply(fn, args);
}

// For a pointer only null can be expected. A number goes through long long first, so that an
// expected -1 becomes 0xFFFFFFFF for a ULONG; converting a negative floating value straight to
// unsigned is undefined.
template <typename R>
bool SameResult(R got, long double expected) {
  if constexpr (std::is_pointer_v<R>) {
    return expected == 0 && got == nullptr;
  } else {
    return got == static_cast<R>(static_cast<long long>(expected));
  }
}

template <typename R, typename... A>
void Check(int number, const char* name, R (*fn)(A...), Kind kind, long double expected) {
  ASSERT_NE(fn, nullptr) << name << " was not registered";
  // Calling this one would create a controller and spoil the rest of the sweep.
  if (kind == SPECIAL && std::string(name) == "zimShowAppendController") return;
  if constexpr (std::is_void_v<R>) {
    CallWithDefaults(fn);
  } else {
    R got = CallWithDefaults(fn);
    if (kind == VALUE) {
      EXPECT_TRUE(SameResult(got, expected)) << "#" << number << " " << name;
    }
  }
}

// Puts the process-wide settings a test changes back to their values at load,
// so that tests sharing a process do not see each other's settings.
struct RestoreSettings {
  // As a destructor this also runs when a failed ASSERT leaves the test early.
  ~RestoreSettings() {
    zimShowSetColorofBackground(0, 0, 0, 0);
    zimShowSetColorModel(0);
    zimShowShowLineWidth(0);
    zimShowSetShowScaleofLineWidth(1);
    zimShowShowPointSize(0);
    zimShowSetShowScaleofPointSize(1);
    zimShowHideInVisible(0);
    zimShowSetTextScale(1.0f);
    zimShowuseDirectXShow(1);
    zimShowSetd3dMultiSampleType(0);
    zimShowSetPrintInfo(nullptr, nullptr, 0, 0);
    zimShowSetPrintArea(CRect(), CRect());
    zimShowEndCreateShortLifeData();
  }
};

TEST(NoController, EveryOperationGivesItsNoControllerResult) {
  RestoreSettings restore;  // the sweep sets every setting to 0
  zimShowClear();
// The operation list expands to one Check per entry. R and ARGS go unused, since the signature is
// deduced from the pointer itself.
#define ZIM_CHECK(num, name, R, ARGS, kind, value) Check(num, #name, name, kind, value);
  ZIM_OPERATIONS(ZIM_CHECK)
#undef ZIM_CHECK
  // Nothing in the sweep created a controller.
  EXPECT_EQ(zimShowGetCurRender(), 0xFFFF);
  EXPECT_EQ(zimShowGetShowOrder(), nullptr);
}

TEST(NoController, TheResultsThatAreEasyToGetWrong) {
  EXPECT_EQ(zimShowGetCurRender(), 65535);
  EXPECT_EQ(zimShowGetCurState(), 65535);
  EXPECT_EQ(zimShowCreateMaterial(0, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, 0), -10000);
  EXPECT_EQ(zimShowGetBitmap(nullptr, 10, 10), 1);
  EXPECT_EQ(zimShowGetSurfaceHDC(), nullptr);
  EXPECT_EQ(zimShowCopyTextToTempData(0), 0xFFFFFFFFu);
  EXPECT_EQ(zimShowd3dMultiSampleType(), 0u);
  EXPECT_EQ(zimShowCreatePen(nullptr, 0, 0.0f, 0, nullptr, 0), 0xFFFFFFFFu);
}

// Sets nothing itself, so it relies on the other tests in the process restoring what they change.
TEST(NoController, ProcessSettingsStartAtTheirInitialValues) {
  EXPECT_EQ(zimShowisUseDirectXShow(), 1);
  EXPECT_EQ(zimShowIsShowLineWidth(), 0);
  EXPECT_EQ(zimShowGetShowScaleofLineWidth(), 1);
  EXPECT_EQ(zimShowIsShowPointSize(), 0);
  EXPECT_EQ(zimShowGetShowScaleofPointSize(), 1);
  EXPECT_EQ(zimShowcolorModel(), 0);
  const USHORT* bg = zimShowcolorofBackground();
  ASSERT_NE(bg, nullptr);
  // The OR is 0 only if all three components are 0.
  EXPECT_EQ(bg[0] | bg[1] | bg[2], 0);
}

TEST(NoController, ProcessSettingsWorkWithoutAController) {
  RestoreSettings restore;
  zimShowSetColorofBackground(9, 10, 20, 30);
  const USHORT* bg = zimShowcolorofBackground();
  // The colour read back is the last three arguments; the leading 9 is not part of it.
  EXPECT_EQ(bg[0], 10);
  EXPECT_EQ(bg[1], 20);
  EXPECT_EQ(bg[2], 30);
  zimShowSetColorModel(2);
  // The colour model 2 reads back as 1, while the point scale -4 and the line width setting 3
  // below are kept as given.
  EXPECT_EQ(zimShowcolorModel(), 1);
  zimShowSetShowScaleofPointSize(-4);
  EXPECT_EQ(zimShowGetShowScaleofPointSize(), -4);
  zimShowShowLineWidth(3);
  EXPECT_EQ(zimShowIsShowLineWidth(), 3);
  zimShowuseDirectXShow(0);
  EXPECT_EQ(zimShowisUseDirectXShow(), 0);
  zimShowSetd3dMultiSampleType(4);
  EXPECT_EQ(zimShowd3dMultiSampleType(), 4u);
}

TEST(NoController, TextOperationsThatDoNothingKeepDoingNothing) {
  double m[16] = {};
  zimShowTransformTextBy(0, 0, m);
  // Without a controller there is no text to look at, so the test checks that the call returns and
  // creates no controller.
  EXPECT_EQ(zimShowGetCurRender(), 0xFFFF);
}

}  // namespace
