// libFuzzer target for the text section of a scene file.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/exercise_text.h"

// fontconfig keeps what it parses from its configuration until FcFini at
// exit; the leak checks that run between inputs would take it for a leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorerar::fuzzing::ExerciseTextSection(data, size);
  return 0;
}
