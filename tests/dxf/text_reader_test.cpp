// Texts as the reader takes them from the groups: styles and what they give
// their texts, the generation flags and oblique angle, the direction of
// MTEXT beside an embedded object, and the runs of MTEXT's codes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "dxf_fixture.h"
#include "tools/dxf/reader.h"
#include "tools/dxf/text.h"

namespace {

// Wraps the given groups in a whole ASCII drawing. The pieces are joined with nothing between
// them, so each fragment must be complete pairs of a code line and a value line, with a newline
// after the last. Empty `tables` leaves the TABLES section out altogether.
std::string Dxf(const std::string& entities, const std::string& tables = "") {
  std::string s = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n";
  if (!tables.empty()) s += "0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n";
  return s + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// Copies the texts out in a fixed order, those of the drawing itself first and then those of each
// block in turn. The tests index the result, so they depend on this order.
std::vector<dxf::Text> Texts(const dxf::Drawing& d) {
  std::vector<dxf::Text> out;
  auto take = [&](const std::vector<dxf::Entity>& list) {
    for (const dxf::Entity& e : list) {
      if (const auto* t = std::get_if<dxf::Text>(&e.geometry)) out.push_back(*t);
    }
  };
  take(d.entities);
  for (const dxf::Block& b : d.blocks) take(b.entities);
  return out;
}

TEST(TextReader, StylesGiveTheirTextsWidthObliqueAndFlagsUnlessTheTextSays) {
  // The style is written in lower case and the texts name it in both cases. TT's face name stands
  // in its 1000 group after "1001 ACAD", apart from the font file in group 3.
  const std::string style =
      "0\nTABLE\n2\nSTYLE\n70\n1\n"
      "0\nSTYLE\n2\nleaning\n70\n0\n40\n0\n41\n0.8\n50\n15\n71\n2\n42\n2.5\n3\nromans.shx\n4\n\n"
      "0\nSTYLE\n2\nTT\n70\n0\n40\n0\n41\n1\n50\n0\n71\n0\n42\n2.5\n3\narial.ttf\n4\n\n"
      "1001\nACAD\n1000\nArial\n1071\n0\n"
      "0\nENDTAB\n";
  // The first text sets nothing of its own and takes all from the style; the second overrides the
  // width (41), the oblique angle (51) and the flags (71); the third names no style.
  const std::string texts =
      "0\nTEXT\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\nstyled\n7\nLEANING\n"
      "0\nTEXT\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\nown\n7\nleaning\n41\n1.5\n51\n-10\n71\n4\n"
      "0\nTEXT\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\nplain\n";
  dxf::Drawing d;
  std::string error;
  ASSERT_TRUE(dxf::ReadDxfText(Dxf(texts, style), d, error)) << error;
  // Style names are folded to upper case: "leaning" in the table is found as LEANING.
  ASSERT_EQ(d.textStyles.count("LEANING"), 1u);
  EXPECT_EQ(d.textStyles["LEANING"].font, "romans.shx");
  EXPECT_EQ(d.textStyles["TT"].family, "Arial");
  const std::vector<dxf::Text> t = Texts(d);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].style, "LEANING");
  EXPECT_DOUBLE_EQ(t[0].widthFactor, 0.8);
  // The file gives degrees and the reader radians: 15 becomes about 0.2618.
  EXPECT_NEAR(t[0].oblique, 15 * M_PI / 180, 1e-12);
  EXPECT_EQ(t[0].generation, 2);
  EXPECT_DOUBLE_EQ(t[1].widthFactor, 1.5);
  EXPECT_NEAR(t[1].oblique, -10 * M_PI / 180, 1e-12);
  EXPECT_EQ(t[1].generation, 4);
  EXPECT_EQ(t[2].style, "STANDARD");
  EXPECT_DOUBLE_EQ(t[2].widthFactor, 1);
  EXPECT_EQ(t[2].generation, 0);
}

TEST(TextReader, MTextTakesItsDirectionFromItsOwnGroupsOnly) {
  // The samples' MTEXT of R2018 files: positions after group 101 (the
  // embedded object) are no direction; these texts are level.
  for (const char* name : {"colors.dxf", "3dface.dxf"}) {
    // Declared inside the loop, so that each sample is read into an empty drawing.
    dxf::Drawing d;
    std::string error;
    ASSERT_TRUE(dxf::ReadDxfFile(dxftest::SamplePath(name), d, error)) << error;
    int mtexts = 0;
    for (const dxf::Text& t : Texts(d)) {
      if (!t.mtext) continue;
      ++mtexts;
      // The remainder is the distance to the nearest whole turn, so a rotation of 0 and one of 2
      // pi both count as level.
      EXPECT_NEAR(std::remainder(t.rotation, 2 * M_PI), 0, 1e-9) << name << ": " << t.value;
    }
    // Without this a sample that yields no MTEXT would pass with nothing compared.
    EXPECT_GT(mtexts, 0) << name;
  }
  // A direction of its own still turns it, and the column width is its own.
  dxf::Drawing d;
  std::string error;
  // The text's own direction (0, 1, 0) is a quarter turn and its width 30. The embedded object
  // repeats groups 11, 21 and 41 with (5, 9) and 0; had those won, the rotation would be about 61
  // degrees and the width 0.
  ASSERT_TRUE(dxf::ReadDxfText(
      Dxf("0\nMTEXT\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n41\n30\n71\n1\n1\nup\n11\n0\n21\n1\n31\n0\n"
          "101\nEmbedded Object\n70\n1\n10\n1\n20\n0\n30\n0\n11\n5\n21\n9\n31\n0\n40\n77\n41\n0\n"),
      d, error))
      << error;
  const std::vector<dxf::Text> t = Texts(d);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_NEAR(t[0].rotation, M_PI / 2, 1e-12);
  EXPECT_DOUBLE_EQ(t[0].columnWidth, 30);
}

// Group 50 of an MTEXT is its rotation before the column data and the
// heights of its columns after it, one a column or the count first.
TEST(TextReader, MTextColumnHeightsFollowTheColumnData) {
  struct Case {
    const char* groups;
    double rotation;
    std::vector<double> heights;
  };
  // In the first case the 50 before group 75 is the rotation and the three after it are heights.
  // In the second, three values follow for two columns, and the leading 2 is the count, not a
  // height. In the third, four heights follow for two columns and the last two are dropped.
  // Without any 50 after the column data the list stays empty.
  const Case cases[] = {
      {"50\n30\n75\n1\n76\n3\n48\n20\n49\n5\n50\n6\n50\n10\n50\n8\n", 30, {6, 10, 8}},
      {"75\n1\n76\n2\n48\n20\n49\n5\n50\n2\n50\n6\n50\n10\n", 0, {6, 10}},
      {"75\n1\n76\n2\n48\n20\n49\n5\n50\n6\n50\n10\n50\n12\n50\n14\n", 0, {6, 10}},
      {"75\n2\n76\n2\n48\n20\n49\n5\n46\n9\n", 0, {}},
      {"50\n45\n", 45, {}},
  };
  for (const Case& c : cases) {
    dxf::Drawing d;
    std::string error;
    ASSERT_TRUE(dxf::ReadDxfText(
        Dxf(std::string("0\nMTEXT\n8\n0\n10\n0\n20\n0\n30\n0\n40\n2\n41\n20\n71\n1\n1\nx\n") +
            c.groups),
        d, error))
        << error;
    const std::vector<dxf::Text> t = Texts(d);
    ASSERT_EQ(t.size(), 1u) << c.groups;
    EXPECT_NEAR(t[0].rotation, c.rotation * M_PI / 180, 1e-12) << c.groups;
    EXPECT_EQ(t[0].columnHeights, c.heights) << c.groups;
  }
}

struct RunCase {
  const char* value;
  const char* texts;  // the runs' texts, "|" between runs, "/" between paragraphs
  const char* check;  // what the case is about
};
// GoogleTest finds this by argument lookup and prints the case's subject for the parameter instead
// of its raw bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.check; }

// The instantiation below prefixes this suite with "Codes/", so the plain TEST of the same name
// needs no parameter and does not clash with it.
class MTextRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(MTextRuns, SplitWhereTheFormatChanges) {
  std::string joined;
  bool first = true;
  // Flattens the result to one string to compare. A slash may also come from a run itself: the
  // stacked fraction's "1/2" is a single run, not two paragraphs.
  for (const dxf::TextParagraph& p : dxf::ParseMText(GetParam().value)) {
    if (!first) joined += '/';
    first = false;
    for (size_t i = 0; i < p.runs.size(); ++i) joined += (i > 0 ? "|" : "") + p.runs[i].text;
  }
  EXPECT_EQ(joined, GetParam().texts);
}

// The expected signs are UTF-8 bytes. Their literals are split before "50" and "1" because a hex
// escape takes in all hex digits that follow it.
INSTANTIATE_TEST_SUITE_P(
    Codes, MTextRuns,
    ::testing::Values(RunCase{"one\\Ptwo^Jthree", "one/two/three", "paragraphs"},
                      RunCase{"a\\C1;b{\\C3;c}d", "a|b|c|d", "colours and braces"},
                      RunCase{"x{\\H2x;y}z", "x|y|z", "relative height"},
                      RunCase{"1 \\S1^2; in", "1 |1/2| in", "stacked fraction on the line"},
                      RunCase{"\\Lunder\\l over", "under| over", "underline"},
                      RunCase{"%%c50 %%d %%p1",
                              "\xc3\x98"
                              "50 \xc2\xb0 \xc2\xb1"
                              "1",
                              "percent codes"},
                      RunCase{"a^Ib^ c", "a b^c", "carets"},
                      RunCase{"\\fTimes New Roman|b1|i0;T\\Fromans.shx;R", "T|R", "fonts"}));

TEST(MTextRuns, FormatsOfTheRuns) {
  std::vector<dxf::TextParagraph> p =
      dxf::ParseMText("\\C1;r\\c255;t{\\H3.5;abs\\W0.8;\\Q15;n}\\Lu\\l\\Oo\\o\\S3#4;\\Ncol");
  // These counts are asserted, not just expected, since the indexing below would otherwise run
  // past the vectors.
  ASSERT_EQ(p.size(), 2u);
  const auto& runs = p[0].runs;
  ASSERT_EQ(runs.size(), 7u);
  EXPECT_EQ(runs[0].color, 1);
  EXPECT_EQ(runs[1].trueColor, 0xFF0000) << "\\c is blue, green, red";
  EXPECT_DOUBLE_EQ(runs[2].height, -3.5) << "an absolute height, in drawing units";
  // The sign tells the two kinds of height apart: negative is absolute, positive a factor of the
  // text's own height, as the 1 after the brace shows.
  EXPECT_DOUBLE_EQ(runs[3].height, -3.5);
  EXPECT_DOUBLE_EQ(runs[3].width, 0.8);
  EXPECT_DOUBLE_EQ(runs[3].oblique, 15);
  EXPECT_DOUBLE_EQ(runs[4].height, 1) << "the brace ended";
  EXPECT_TRUE(runs[4].underline);
  EXPECT_TRUE(runs[5].overline);
  EXPECT_FALSE(runs[5].underline);
  EXPECT_TRUE(runs[6].stacked);
  EXPECT_EQ(runs[6].text, "3/4");
  EXPECT_TRUE(p[1].column) << "\\N begins a column";
  EXPECT_EQ(p[1].runs[0].text, "col");
  // The run is copied, so it outlives the temporary vector that ParseMText returns.
  const auto bold = dxf::ParseMText("\\fArial|b1|i1;x")[0].runs[0];
  EXPECT_EQ(bold.font, "Arial");
  EXPECT_TRUE(bold.bold);
  EXPECT_TRUE(bold.italic);
}

}  // namespace
