// libFuzzer target for the line and point sections of a scene file.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/exercise_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorerar::fuzzing::ExerciseSections(data, size);
  return 0;
}
