// libFuzzer target for the text section of a scene file.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/exercise_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorerar::fuzzing::ExerciseTextSection(data, size);
  return 0;
}
