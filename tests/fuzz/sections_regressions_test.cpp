// Inputs the section fuzzer found, kept as regression tests, and a few
// hostile sections made by hand: each loads, is set up, drawn, picked,
// projected and stored again without reaching outside a buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/exercise_sections.h"
#include "tests/fuzz/inputs.h"

namespace vorerar {
namespace {

TEST(SectionFuzzRegressions, KeptInputsRunCleanly) {
  auto files = fuzzing::KeptInputs("regressions/sections");
  ASSERT_FALSE(files.empty());
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    auto bytes = fuzzing::ReadInput(path);
    ASSERT_FALSE(bytes.empty());
    fuzzing::ExerciseSections(bytes.data(), bytes.size());
  }
}

using fuzzing::Put;

TEST(SectionFuzzRegressions, HandMadeHostileSections) {
  // Line section: two vertices, a polyline naming vertices far beyond them,
  // one with its range reversed, pens listing both many times and naming
  // polylines that do not exist; every mode byte and window.
  std::vector<std::uint8_t> line;
  Put<LONG>(line, 1);
  Put<ULONG>(line, 2);
  for (int i = 0; i < 6; ++i) Put<float>(line, 1.0e30f * (i % 2 == 0 ? 1 : -1));
  Put<ULONG>(line, 2);
  const ULONG ranges[2][2] = {{1, 0x7FFFFFFF}, {2, 0}};
  for (const auto& r : ranges) {
    Put<ULONG>(line, r[0]);
    Put<ULONG>(line, r[1]);
    Put<LONG>(line, -5);
    Put<LONG>(line, 0x7FFFFFFF);
    Put<LONG>(line, -1);
    Put<USHORT>(line, 0xFFFF);
    Put<LONG>(line, 3);
    for (int i = 0; i < 3; ++i) Put<USHORT>(line, 1);
  }
  Put<ULONG>(line, 2);
  for (int p = 0; p < 2; ++p) {
    Put<USHORT>(line, 0);
    for (int i = 0; i < 3; ++i) Put<LONG>(line, p);
    Put<ULONG>(line, 0xFFFFFFFFu);
    Put<float>(line, 1.0f);
    Put<LONG>(line, 2);
    Put<float>(line, 1e-30f);
    Put<float>(line, 1e-30f);
    Put<float>(line, -1e-30f);
    Put<float>(line, 1.0f);
    Put<float>(line, -3.0f);
    for (int i = 0; i < 3; ++i) Put<USHORT>(line, 9);
    line.insert(line.end(), 68, 0);
    Put<ULONG>(line, 6);
    const ULONG members[6] = {0, 1, 0, 1, 99, 0xFFFFFFFFu};
    for (ULONG m : members) Put<ULONG>(line, m);
  }
  for (std::uint8_t mode :
       {std::uint8_t{0x15}, std::uint8_t{0x35}, std::uint8_t{0x09}, std::uint8_t{0x17}}) {
    for (std::uint8_t window : {std::uint8_t{0}, std::uint8_t{5}, std::uint8_t{200}}) {
      std::vector<std::uint8_t> input = {mode, window};
      input.insert(input.end(), line.begin(), line.end());
      for (std::size_t cut = 2; cut <= input.size(); cut += 9) {
        fuzzing::ExerciseSections(input.data(), cut);
      }
      fuzzing::ExerciseSections(input.data(), input.size());
    }
  }

  // Point section: points whose vertex indices leave the vertex store, a
  // shape listing them and indices beyond the points.
  std::vector<std::uint8_t> pts = {0x16, 0};
  Put<LONG>(pts, 0);
  Put<ULONG>(pts, 1);
  for (int i = 0; i < 3; ++i) Put<float>(pts, 2.0f);
  Put<ULONG>(pts, 2);
  for (ULONG v : {ULONG{0}, ULONG{0xFFFFFFF0u}}) {
    Put<ULONG>(pts, v);
    Put<ULONG>(pts, 0xFFFFFFFFu);  // a buffer position of no buffer
    Put<std::uint8_t>(pts, 1);
    pts.insert(pts.end(), 3, 0);
    Put<LONG>(pts, 7);
    pts.insert(pts.end(), 8, 0);
  }
  Put<ULONG>(pts, 1);
  Put<USHORT>(pts, 77);
  Put<LONG>(pts, 1);
  Put<LONG>(pts, 0);
  Put<LONG>(pts, 0);
  Put<UINT>(pts, 0);
  Put<float>(pts, 1.0f);
  pts.insert(pts.end(), 6, 0);
  Put<ULONG>(pts, 4);
  for (ULONG m : {ULONG{0}, ULONG{1}, ULONG{1}, ULONG{50}}) Put<ULONG>(pts, m);
  Put<LONG>(pts, -100);
  Put<LONG>(pts, 0x7FFFFFFF);
  fuzzing::ExerciseSections(pts.data(), pts.size());
  SUCCEED();
}

}  // namespace
}  // namespace vorerar
