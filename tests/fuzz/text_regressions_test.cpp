// The text section under damage: the inputs the text fuzzer found, a whole
// section mutated at random in every version and window, and hostile
// records made by hand. Each loads, is set up, drawn, picked, edited and
// stored again without reaching outside a buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/exercise_text.h"
#include "tests/fuzz/inputs.h"

namespace vorerar {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A section with every kind of record behind the exercise's header byte
// (version 5, one large window, glyphs built).
Bytes Section() {
  SelectPool(nullptr);
  Bytes bytes;
  {
    zimShowTextBufferContainer c;
    testing::TextRecorder r(true);
    r.device = fuzzing::FuzzGlyphDevice();
    c.SetRender(&r);
    LOGFONTA lf{};
    lf.lfHeight = 200;
    std::strcpy(lf.lfFaceName, "Arial");
    c.AppendFont(&lf, 20.0);
    USHORT red[3] = {255, 0, 0};
    c.CreateTextColor(nullptr, 0);
    c.CreateTextColor(red, 1);
    double p[3] = {1, 2, 3};
    c.AppendText(c.CreateText(1, "AB\xD6\xD0\xCE\xC4", p, 6, 0, p, nullptr, 0));
    c.AppendText(c.CreateText(2, "screen", p, 8, 0, p, nullptr, 1));
    lf.lfEscapement = 450;
    c.AppendFont(&lf, 12.0);
    c.AppendText(c.CreateText(3, "CD", p, 24, 0, p, nullptr, 0));
    c.CopyText(4, 0, 90.0, 2.0, p, nullptr);
    c.lineIndices.Reserve(3);
    const USHORT line[3] = {0, 1, 2};
    c.lineIndices.Append(line, 3);
    c.SetupRenderData();
    c.SetRender(nullptr);
    zimShowSerializeFileSize counter(0, 1u << 24);
    c.Serialize(&counter);
    bytes.resize(1 + counter.CountedLength());
    bytes[0] = 0x45;
    zimShowSerializeFilter writer(0, bytes.data() + 1, counter.CountedLength(), nullptr, 1u << 24);
    c.Serialize(&writer);
  }
  ReleaseAllPools();
  return bytes;
}

using fuzzing::Put;

TEST(TextFuzzRegressions, KeptInputsRunCleanly) {
  auto files = fuzzing::KeptInputs("regressions/text");
  ASSERT_FALSE(files.empty());
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Bytes bytes = fuzzing::ReadInput(path);
    ASSERT_FALSE(bytes.empty());
    fuzzing::ExerciseTextSection(bytes.data(), bytes.size());
  }
}

TEST(TextFuzzRegressions, IntactSectionKeepsEveryRecord) {
  const Bytes bytes = Section();
  SelectPool(nullptr);
  {
    zimShowTextBufferContainer c;
    zimShowSerializeFilter reader(
        zimShowSerializeFilter::MemoryImage{bytes.data() + 1, static_cast<DWORD>(bytes.size() - 1)},
        1u << 24, 5);
    c.Serialize(&reader);
    EXPECT_EQ(c.TextCount(), 4u);
    EXPECT_EQ(c.figureRecords.size(), 2u);
    EXPECT_EQ(c.fontTable.fonts.count, 1u);
    EXPECT_EQ(c.lineIndices.count, 3u);
    EXPECT_GT(c.meshIndices.count, 0u);
  }
  ReleaseAllPools();
  fuzzing::ExerciseTextSection(bytes.data(), bytes.size());
}

TEST(TextFuzzRegressions, MutatedSectionsInEveryVersionAndWindow) {
  fuzzing::ExerciseMutations(Section(), 11, 300, fuzzing::ExerciseTextSection);
}

TEST(TextFuzzRegressions, HandMadeHostileRecords) {
  // One text whose position names vertices beyond the store, whose string
  // is longer than a text and whose figure and font do not exist; a figure
  // whose glyphs lie beyond the glyph buffers and whose string has no
  // terminator; a colour listing texts that do not exist; a font listing
  // texts and figures that do not exist, some of them again and again.
  Bytes s = {0x05};
  Put<LONG>(s, 1);   // statistic count
  Put<ULONG>(s, 1);  // one vertex
  for (int i = 0; i < 3; ++i) Put<float>(s, 1.0e30f);
  Put<ULONG>(s, 3);  // glyph vertices
  for (int i = 0; i < 9; ++i) Put<float>(s, 0.5f);
  Put<ULONG>(s, 3);  // glyph indices
  for (USHORT i : {USHORT{0}, USHORT{1}, USHORT{40000}}) Put<USHORT>(s, i);
  Put<ULONG>(s, 0);  // line indices
  Put<ULONG>(s, 1);  // one text
  Put<LONG>(s, 0x7FFFFFF0);
  Put<LONG>(s, -5);
  for (int i = 0; i < 16; ++i) Put<float>(s, i % 5 == 0 ? 1.0f : 0.0f);
  Put<LONG>(s, 600);
  s.insert(s.end(), 600, 0xD6);
  s.insert(s.end(), 6, 0);
  Put<LONG>(s, 3);
  s.insert(s.end(), 6, 0);
  Put<LONG>(s, 1);
  Put<LONG>(s, 0xFFFF);
  Put<LONG>(s, 100);
  Put<LONG>(s, 0);
  Put<LONG>(s, 77);  // font
  Put<USHORT>(s, 0);
  Put<USHORT>(s, 0);
  Put<LONG>(s, 0);
  Put<LONG>(s, 0);
  Put<LONG>(s, 9);  // figure
  Put<LONG>(s, 0);  // position again
  for (int i = 0; i < 3; ++i) Put<float>(s, 20.0f);
  Put<LONG>(s, 1);   // pending
  Put<ULONG>(s, 1);  // one figure
  Put<LONG>(s, 2);
  Put<USHORT>(s, u'A');
  Put<USHORT>(s, u'B');
  Put<LONG>(s, 1);
  Put<USHORT>(s, 3);
  Put<LONG>(s, 0);
  Put<USHORT>(s, 3);
  Put<USHORT>(s, 0);
  Put<ULONG>(s, 1);  // one colour
  Put<USHORT>(s, 0);
  for (int i = 0; i < 4; ++i) Put<LONG>(s, i == 1 ? 1 : 0);
  Put<USHORT>(s, 0);
  s.insert(s.end(), 6 + 68, 0);
  Put<ULONG>(s, 4);
  for (ULONG m : {ULONG{0}, ULONG{5}, ULONG{0}, ULONG{0xFFFFFFFFu}}) Put<ULONG>(s, m);
  Put<SHORT>(s, -1);
  s.insert(s.end(), 16, 0);
  Put<ULONG>(s, 1);  // one font
  s.insert(s.end(), 60, 0);
  Put<ULONG>(s, 1);
  Put<float>(s, 0.0f);
  Put<ULONG>(s, 1);
  Put<float>(s, 0.0f);
  Put<ULONG>(s, 1);
  Put<float>(s, 20.0f);
  Put<ULONG>(s, 3);
  for (ULONG t : {ULONG{0}, ULONG{0}, ULONG{8}}) Put<ULONG>(s, t);
  Put<ULONG>(s, 3);
  for (ULONG f : {ULONG{0}, ULONG{0}, ULONG{4}}) Put<ULONG>(s, f);
  s.insert(s.end(), 6, 0);
  for (std::uint8_t mode : {std::uint8_t{0x05}, std::uint8_t{0x45}, std::uint8_t{0xC5},
                            std::uint8_t{0x0D}, std::uint8_t{0x04}}) {
    s[0] = mode;
    for (std::size_t cut = 1; cut <= s.size(); cut += 37)
      fuzzing::ExerciseTextSection(s.data(), cut);
    fuzzing::ExerciseTextSection(s.data(), s.size());
  }
  SelectPool(nullptr);
  {
    s[0] = 0x05;
    zimShowTextBufferContainer c;
    zimShowSerializeFilter reader(
        zimShowSerializeFilter::MemoryImage{s.data() + 1, static_cast<DWORD>(s.size() - 1)},
        1u << 24, 5);
    c.Serialize(&reader);
    ASSERT_EQ(c.TextCount(), 1u);
    EXPECT_EQ(c.Text(0)->font, -1);
    EXPECT_EQ(c.Text(0)->figure, -1);
    EXPECT_EQ(c.Text(0)->length, 510) << "whole two-byte characters within 511 bytes";
    EXPECT_EQ(c.Text(0)->align, 62);
    EXPECT_EQ(c.figureRecords[0].indexCount, 0) << "glyphs outside the buffers are dropped";
    EXPECT_EQ(c.figureRecords[0].wideChars.back(), 0);
    EXPECT_EQ(c.fontTable.fonts.data[0].figures.count, 1u)
        << "listed once, figure 4 does not exist";
    const HeightElement& leaf =
        c.fontTable.fonts.data[0].angles.data[0].widths.data[0].heights.data[0];
    EXPECT_EQ(leaf.texts.count, 1u) << "text 0 is listed once, text 8 does not exist";
    // Repeated members go; members beyond the texts are skipped where used.
    EXPECT_EQ(c.textColors[0].members.size(), 3u);
  }
  ReleaseAllPools();
}

}  // namespace
}  // namespace vorerar
