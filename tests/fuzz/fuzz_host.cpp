// libFuzzer target over sequences of host operations on two windows.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/exercise_host.h"

// fontconfig keeps what it parses from its configuration until FcFini at
// exit; the leak checks that run between inputs would take it for a leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorerar::fuzzing::ExerciseHost(data, size);
  return 0;
}
