// Scene files opened by the fuzz target's exercise: the seeds it starts from
// and the inputs it found, each cut at many places as well.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/exercise_scene.h"
#include "tests/fuzz/inputs.h"

namespace vorerar {
namespace {

namespace ops = vorerar::ops;

// Scenes as the tests save them, as fuzz inputs (header byte 0: version and
// controller section, zero thumbnail): lines with dashes and highlights,
// meshes with holes and copies, points, a camera that is not the default,
// texts (the last scene's in a font thousands of times wider than high,
// turned); each once more with small windows.
std::vector<std::vector<std::uint8_t>> SavedScenes() {
  const HWND w = fuzzing::SceneWindow();
  auto* c = static_cast<zimShowController*>(ops::zimShowSetCurrentController(w));
  std::vector<std::vector<std::uint8_t>> inputs;
  auto keep = [&](std::uint8_t mode) {
    DWORD window = 0;
    const std::uint8_t probe[] = {mode, 5, 0, 0, 0};
    const std::size_t header = fuzzing::SceneImage(probe, sizeof probe, window).size();
    const std::vector<unsigned char> file = fuzzing::StoredScene(*c, window);
    std::vector<std::uint8_t> input = {mode};
    input.insert(input.end(), file.begin(), file.begin() + 4);
    input.insert(input.end(), file.begin() + static_cast<std::ptrdiff_t>(header), file.end());
    inputs.push_back(std::move(input));
  };
  USHORT rgb[3] = {200, 40, 40};
  float dashes[] = {3, -1, 0.5f, -1};
  for (int scene = 0; scene < 4; ++scene) {
    ops::zimShowClearBufofData();
    ops::zimShowClearDirs();
    ops::zimShowCreatePen(nullptr, 0, 1.0f, 100, rgb, 0);
    ops::zimShowCreatePen(dashes, 4, 1.0f, 100 + 100 * scene, rgb, 0);
    for (int i = 0; i < 3 + 20 * scene; ++i) {
      double xyz[] = {-10.0 + i, -8, 0, 10, 8.0 - i, 0, 3, 3, 1};
      ops::zimShowAppendPolylines(ops::zimShowCreatePolylines(i, xyz, 3, scene == 1 ? 1 : 0));
    }
    ops::zimShowShowPolylines(1, -1);
    float hi[4] = {1, 1, 0, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 0.4f};
    ops::zimShowCreateMaterial(0, rgb, hi, hi, hi, hi, 0.0f, 0);
    ops::zimShowAppendMaterial(ops::zimShowCreateMaterial(0, rgb, grey, grey, grey, grey, 0.0f, 0));
    ULONG mesh = ops::zimShowCreateMesh(70);
    double plate[] = {-9, -9, 0, 9, -9, 0, 9, 9, 0, -9, 9, 0,
                      -3, -3, 1, 3, -3, 1, 3, 3, 1, -3, 3, 1};
    ops::zimShowAppendVertexs(plate, 8);
    ULONG outline[] = {0, 1, 2, 3}, hole[] = {4, 5, 6, 7}, wires[] = {0, 1, 1, 2, 4, 5};
    ops::zimShowAppendWires(wires, 6);
    ops::zimShowAppendHole(ops::zimShowAppendPolygon(outline, nullptr, 4, 0), hole, 4);
    ops::zimShowAppendMesh(mesh);
    double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 1, 0, 1};
    ops::zimShowAppendMesh(ops::zimShowCopyMesh(mesh, 71, shift));
    if (scene != 2) ops::zimShowTrianglize();
    ops::zimShowCreatePointShape(rgb, scene, 300, 0);
    for (int i = 0; i < 4; ++i) {
      double p[3] = {double(i), 2, 0};
      ops::zimShowAppendPoint(ops::zimShowCreatePoint(p, 100 + i), 1);
    }
    if (scene != 0) {
      ops::zimShowCreateTextColor(rgb, 0);
      ops::zimShowCreateTextColor(rgb, 0);
      LOGFONTA lf{};
      lf.lfHeight = 120;
      lf.lfWidth = scene == 3 ? 163840 : 0;
      lf.lfEscapement = scene >= 2 ? 450 : 0;
      std::strcpy(lf.lfFaceName, "Arial");
      ULONG font = ops::zimShowAppendFont(&lf, 12.0);
      for (int i = 0; i < 2 * scene; ++i) {
        double at[3] = {-5.0 + i, 4, 0};
        ops::zimShowAppendText(ops::zimShowCreateText(200 + i, i % 2 == 0 ? "A1" : "\xD6\xD0", at,
                                                      24, font, at, nullptr, 0));
      }
    }
    double eye[3] = {2, 1, 20000}, target[3] = {2, 1, 0}, up[3] = {0, 1, 0};
    double scale = 1.5 + scene % 3;
    ops::zimShowSetCameraData(eye, target, up, 0, 40000, 40, 30, scale, scene == 2 ? 9 : 0);
    ops::zimShowPresent();
    keep(0);
    keep(2 | (3 << 2));  // windows of 16,384 bytes
  }
  ops::zimShowClearBufofData();
  return inputs;
}

TEST(SceneFuzzSeeds, ScenesAsSavedOpenCleanly) {
  for (const auto& input : SavedScenes()) {
    fuzzing::ExerciseScene(input.data(), input.size());
    // The added 1 keeps the step above zero for inputs shorter than 60 bytes. An input of 6,000
    // bytes is cut every 101 bytes, 60 times in all.
    for (std::size_t cut = 1; cut < input.size(); cut += 1 + input.size() / 60) {
      fuzzing::ExerciseScene(input.data(), cut);
    }
  }
}

// Writes the seeds of the fuzz target (run by hand with
// --gtest_also_run_disabled_tests --gtest_filter=*WriteCorpus).
TEST(SceneFuzzSeeds, DISABLED_WriteCorpus) {
  const std::string dir = std::string(VORERAR_SOURCE_DIR) + "/tests/fuzz/corpus/scene/";
  int n = 0;
  for (const auto& input : SavedScenes()) {
    // Three scenes in two modes give saved-0 to saved-5, the even ones in mode 0. The folder must
    // exist, since fopen does not create it, and a file that cannot be opened is skipped silently.
    const std::string path = dir + "saved-" + std::to_string(n++);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(input.data(), 1, input.size(), f);
      std::fclose(f);
    }
  }
}

class SceneFuzzInputs : public ::testing::TestWithParam<const char*> {};

TEST_P(SceneFuzzInputs, OpenCleanly) {
  const auto files = fuzzing::KeptInputs(GetParam());
  // Without this check a missing or empty folder would pass with nothing run.
  ASSERT_FALSE(files.empty());
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const auto bytes = fuzzing::ReadInput(path);
    // ReadInput also returns no bytes for a file it cannot open, so that fails here too.
    ASSERT_FALSE(bytes.empty());
    fuzzing::ExerciseScene(bytes.data(), bytes.size());
    // Cut short: in the frame, in every section, in the middle of items.
    for (std::size_t cut = 1; cut < bytes.size(); cut += 1 + bytes.size() / 23) {
      fuzzing::ExerciseScene(bytes.data(), cut);
    }
  }
}

// The suffix is the first six characters of the folder, "corpus" or "regres". This drops the
// slash, which test names may not contain, and the two still differ.
INSTANTIATE_TEST_SUITE_P(Folders, SceneFuzzInputs,
                         ::testing::Values("corpus/scene", "regressions/scene"),
                         [](const auto& info) { return std::string(info.param).substr(0, 6); });

}  // namespace
}  // namespace vorerar
