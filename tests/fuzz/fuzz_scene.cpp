// libFuzzer target for whole scene files: the frame, every section and the
// camera, opened into a controller with a window.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/exercise_scene.h"

// fontconfig keeps what it parses from its configuration until FcFini at
// exit; the leak checks that run between inputs would take it for a leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorerar::fuzzing::ExerciseScene(data, size);
  return 0;
}
