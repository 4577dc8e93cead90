// The host-sequence fuzzer's seeds and every input it found, played as
// regression tests: each runs through without a sanitizer report.
#include <gtest/gtest.h>

#include <string>

#include "tests/fuzz/exercise_host.h"
#include "tests/fuzz/inputs.h"

namespace vorerar {
namespace {

void PlayAll(const std::string& folder) {
  auto files = fuzzing::KeptInputs(folder);
  ASSERT_FALSE(files.empty()) << folder;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    auto bytes = fuzzing::ReadInput(path);
    fuzzing::ExerciseHost(bytes.data(), bytes.size());
  }
}

TEST(HostFuzzRegressions, SeedsPlayCleanly) { PlayAll("corpus/host"); }

TEST(HostFuzzRegressions, FoundInputsPlayCleanly) { PlayAll("regressions/host"); }

}  // namespace
}  // namespace vorerar
