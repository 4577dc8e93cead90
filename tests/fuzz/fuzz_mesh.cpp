// libFuzzer target for the mesh section of a scene file.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/exercise_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorerar::fuzzing::ExerciseMeshSection(data, size);
  return 0;
}
