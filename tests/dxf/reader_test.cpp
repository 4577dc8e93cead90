// Reading DXF text into a drawing: what is not DXF or is cut short, groups
// that would make the reader index outside its arrays, and the entities whose
// data the reader takes from the groups themselves.
#include "tools/dxf/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/dxf/flatten.h"
#include "tools/dxf/text.h"

namespace {

// A file with the given entities (group lines, "code\nvalue\n"...) and
// optional tables and blocks.
std::string Dxf(const std::string& entities, const std::string& blocks = "",
                const std::string& header = "", const std::string& tables = "") {
  // Sections come out in the order header, tables, blocks, entities, and an empty one is left out,
  // except ENTITIES, which is written every time. Each argument must end in a newline, because the
  // next group code is appended straight after it.
  std::string s;
  if (!header.empty()) s += "0\nSECTION\n2\nHEADER\n" + header + "0\nENDSEC\n";
  if (!tables.empty()) s += "0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n";
  if (!blocks.empty()) s += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
  s += "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
  return s;
}

// The text is a std::string rather than a C string because the binary sample holds NUL bytes.
struct Faulty {
  const char* name;
  std::string text;
  const char* reason;  // a word of the one-line error
};
// GoogleTest finds this by argument-dependent lookup and shows a case by its name instead of
// dumping the bytes of the struct.
void PrintTo(const Faulty& f, std::ostream* os) { *os << f.name; }

class FaultyFile : public ::testing::TestWithParam<Faulty> {};

TEST_P(FaultyFile, GivesOneLineReason) {
  dxf::Drawing d;
  std::string error;
  EXPECT_FALSE(dxf::ReadDxfText(GetParam().text, d, error));
  // The reason is looked for as a substring, so the message may be reworded as long as that word
  // stays in it.
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// One line from (0,0) to (1,1) on layer 0. It ends in a newline, so further groups can follow
// directly.
const std::string kLine = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n";

INSTANTIATE_TEST_SUITE_P(
    Reader, FaultyFile,
    ::testing::Values(
        Faulty{"empty", "", "not a DXF file"}, Faulty{"prose", "Dear reader,\n", "not a DXF file"},
        Faulty{"csv", "0,1,2\n3,4,5\n", "not a DXF file"},
        Faulty{"other_start", "0\nLINE\n0\nEOF\n", "not a DXF file"},
        Faulty{"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0", 24), "binary"},
        Faulty{"cut_inside_group", Dxf(kLine).substr(0, 40), "truncated"},
        Faulty{"cut_after_group", "0\nSECTION\n2\nENTITIES\n" + kLine, "truncated"},
        Faulty{"no_eof", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n", "truncated"},
        Faulty{"bad_code", "0\nSECTION\n2\nENTITIES\nten\n0\n0\nENDSEC\n0\nEOF\n", "line 5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reader, MinimalFilesAndCommentsAreFine) {
  dxf::Drawing d;
  std::string error;
  EXPECT_TRUE(
      dxf::ReadDxfText("999\nmade by hand\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", d, error))
      << error;
  EXPECT_TRUE(d.entities.empty());
  // Windows line ends and spaces around the group codes.
  EXPECT_TRUE(
      dxf::ReadDxfText("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nPOINT\r\n 10\r\n1.5\r\n"
                       " 20\r\n2\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n",
                       d, error))
      << error;
  // Both reads use the same drawing. The first left it empty, so this one point comes from the
  // second text.
  ASSERT_EQ(d.entities.size(), 1u);
  EXPECT_EQ(std::get<dxf::Point>(d.entities[0].geometry).at.x, 1.5);
}

// A vertex count far beyond what the file holds and a bulge before the first
// vertex: the reader must not index outside its arrays (the sanitizer build
// catches it) and keeps the vertices that are there.
TEST(Reader, HostileLwpolylineCountsAreBounded) {
  // Code 90 claims two billion vertices and only three follow. The first 42 comes before any
  // vertex, the second after (4,0).
  std::string poly =
      "0\nLWPOLYLINE\n8\n0\n90\n2000000000\n70\n1\n42\n0.5\n"
      "10\n0\n20\n0\n10\n4\n20\n0\n42\n1\n10\n4\n20\n3\n";
  dxf::Drawing d;
  std::string error;
  ASSERT_TRUE(dxf::ReadDxfText(Dxf(poly), d, error)) << error;
  ASSERT_EQ(d.entities.size(), 1u);
  const auto& path = std::get<dxf::Path>(d.entities[0].geometry);
  ASSERT_EQ(path.points.size(), 3u);
  EXPECT_TRUE(path.closed);
  EXPECT_EQ(path.points[2].y, 3);
  // A bulge belongs to the vertex read last before it, so the 1 lands at index 1.
  EXPECT_EQ(path.bulges[1], 1);
}

TEST(Reader, SplineCountsBeyondTheFileAreBounded) {
  // Codes 72 and 73 claim 999999999 knots and control points. The groups hold eight knots and four
  // points, which is a complete cubic: 4 + 3 + 1 = 8.
  std::string spline =
      "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n999999999\n73\n999999999\n74\n0\n"
      "40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n40\n1\n"
      "10\n0\n20\n0\n10\n1\n20\n2\n10\n3\n20\n2\n10\n4\n20\n0\n";
  dxf::Drawing d;
  std::string error;
  ASSERT_TRUE(dxf::ReadDxfText(Dxf(spline), d, error)) << error;
  ASSERT_EQ(d.entities.size(), 1u);
  const auto& s = std::get<dxf::Spline>(d.entities[0].geometry);
  // The counts the file named are cut to what it can hold; the points read
  // are the file's.
  ASSERT_GE(s.control.size(), 4u);
  EXPECT_EQ(s.control[1].y, 2);
}

TEST(Reader, PolyfaceMeshTakesItsFacesFromTheGroups) {
  // Flag 64 marks a polyface mesh. Below, vertices flagged 192 (128 + 64) carry positions, while
  // those flagged 128 alone are face records whose codes 71 to 73 name corners, counted from 1.
  std::string mesh = "0\nPOLYLINE\n8\n0\n66\n1\n70\n64\n71\n4\n72\n2\n";
  const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : corners) {
    mesh += "0\nVERTEX\n8\n0\n10\n" + std::to_string(c[0]) + "\n20\n" + std::to_string(c[1]) +
            "\n30\n0\n70\n192\n";
  }
  mesh += "0\nVERTEX\n8\n0\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n2\n73\n-3\n";
  mesh += "0\nVERTEX\n8\n0\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n3\n73\n4\n";
  mesh += "0\nVERTEX\n8\n0\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n9\n73\n4\n";  // no vertex 9
  mesh += "0\nSEQEND\n8\n0\n";
  dxf::Drawing d;
  std::string error;
  ASSERT_TRUE(dxf::ReadDxfText(Dxf(mesh), d, error)) << error;
  ASSERT_EQ(d.entities.size(), 1u);
  const auto& m = std::get<dxf::Mesh>(d.entities[0].geometry);
  EXPECT_EQ(m.vertices.size(), 4u);
  ASSERT_EQ(m.faces.size(), 2u);
  EXPECT_EQ(m.faces[0].corners, (std::vector<int>{0, 1, 2}));
  // The sign sits on the third corner, so bit 2 is set: 1 << 2 = 4. The corner itself is still
  // stored as index 2.
  EXPECT_EQ(m.faces[0].hiddenEdges, 4) << "the edge from the negative index is hidden";
  EXPECT_EQ(m.faces[1].corners, (std::vector<int>{0, 2, 3}));
  // The vertices and the SEQEND belong to the polyline and do not add to its count.
  EXPECT_EQ(d.read["POLYLINE"], 1);
}

TEST(Reader, PolygonMeshBecomesQuadrilaterals) {
  // Flag 16 marks a polygon mesh of 2 by 3 vertices, written row by row, so vertex (i, j) has
  // index i * 3 + j.
  std::string mesh = "0\nPOLYLINE\n8\n0\n66\n1\n70\n16\n71\n2\n72\n3\n";
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 3; ++j) {
      mesh += "0\nVERTEX\n8\n0\n10\n" + std::to_string(j) + "\n20\n" + std::to_string(i) +
              "\n30\n0\n70\n64\n";
    }
  }
  mesh += "0\nSEQEND\n";
  dxf::Drawing d;
  std::string error;
  ASSERT_TRUE(dxf::ReadDxfText(Dxf(mesh), d, error)) << error;
  ASSERT_EQ(d.entities.size(), 1u);
  const auto& m = std::get<dxf::Mesh>(d.entities[0].geometry);
  // An open grid gives (2 - 1) * (3 - 1) = 2 faces. The second starts at column 1 and runs round
  // through 1, 2, 5 and 4, not in index order, which would cross its sides.
  ASSERT_EQ(m.faces.size(), 2u);
  EXPECT_EQ(m.faces[1].corners, (std::vector<int>{1, 2, 5, 4}));
}

// Seed points after code 98 are not boundary vertices, and islands keep
// their own loops.
TEST(Reader, HatchLoopsWithoutSeedPoints) {
  // The outer loop, type 7, has the polyline bit 2 set and lists four vertices of a 10 by 10
  // square. The inner one, type 16, lacks that bit and lists four line edges around the square
  // from (2,2) to (8,8). The seed points after 98 reuse codes 10 and 20.
  std::string hatch =
      "0\nHATCH\n8\n0\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n2\n"
      "92\n7\n72\n0\n73\n1\n93\n4\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n97\n"
      "0\n"
      "92\n16\n93\n4\n72\n1\n10\n2\n20\n2\n11\n8\n21\n2\n72\n1\n10\n8\n20\n2\n11\n8\n21\n8\n"
      "72\n1\n10\n8\n20\n8\n11\n2\n21\n8\n72\n1\n10\n2\n20\n8\n11\n2\n21\n2\n97\n0\n"
      "75\n1\n76\n1\n98\n2\n10\n5\n20\n5\n10\n1\n20\n1\n";
  dxf::Drawing d;
  std::string error;
  ASSERT_TRUE(dxf::ReadDxfText(Dxf(hatch), d, error)) << error;
  ASSERT_EQ(d.entities.size(), 1u);
  const auto& h = std::get<dxf::Hatch>(d.entities[0].geometry);
  EXPECT_TRUE(h.solid);
  EXPECT_EQ(h.style, 1);
  ASSERT_EQ(h.loops.size(), 2u);
  EXPECT_EQ(dxf::FlattenLoop(h.loops[0], 0.01).size(), 4u);
  // The four edges name eight end points, but neighbours share theirs and the closing point is not
  // repeated, which leaves four.
  EXPECT_EQ(dxf::FlattenLoop(h.loops[1], 0.01).size(), 4u);
}

TEST(Reader, UnknownKindsAndLayoutsAreCountedNotDrawn) {
  // Only the first solid has a handle (code 5), and the second LINE is put in paper space by code
  // 67.
  std::string entities = kLine + "0\n3DSOLID\n5\n1F\n8\n0\n1\nACIS\n" + "0\n3DSOLID\n8\n0\n" +
                         "0\nLINE\n67\n1\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n";
  dxf::Drawing d;
  std::string error;
  ASSERT_TRUE(dxf::ReadDxfText(Dxf(entities), d, error)) << error;
  EXPECT_EQ(d.read["LINE"], 2);
  EXPECT_EQ(d.read["3DSOLID"], 2);
  EXPECT_EQ(d.unknown["3DSOLID"], 2);
  EXPECT_EQ(d.unknownHandles["3DSOLID"], std::vector<std::string>({"1F"}));
  // Asked with count, since operator[] would add the missing key and could not tell an absent
  // entry from a zero one.
  EXPECT_EQ(d.unknown.count("LINE"), 0u);
  EXPECT_EQ(d.paperSpace, 1);
  EXPECT_EQ(d.paperSpaceKinds["LINE"], 1);
  // Both lines were counted as read, yet only the one in model space is kept as an entity.
  EXPECT_EQ(d.entities.size(), 1u);
}

TEST(Reader, StylesComeFromTheGroups) {
  std::string tables =
      "0\nTABLE\n2\nLTYPE\n0\nLTYPE\n2\nDASHED\n70\n0\n73\n2\n40\n0.75\n49\n0.5\n49\n-0.25\n"
      "0\nENDTAB\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nWalls\n70\n0\n62\n-3\n6\nDASHED\n370\n50\n"
      "0\nENDTAB\n";
  // The true colour 16744448 is 0xFF8000, given beside the colour index 5; both are kept. The
  // entity's linetype scale of 2 and the header's 3 are likewise stored apart, not multiplied.
  std::string line =
      "0\nLINE\n8\nwalls\n62\n5\n420\n16744448\n370\n35\n6\nBYLAYER\n48\n2\n"
      "10\n0\n20\n0\n11\n1\n21\n1\n";
  dxf::Drawing d;
  std::string error;
  ASSERT_TRUE(dxf::ReadDxfText(Dxf(line, "", "9\n$LTSCALE\n40\n3\n", tables), d, error)) << error;
  ASSERT_EQ(d.entities.size(), 1u);
  const dxf::Style& s = d.entities[0].style;
  const dxf::Layer& layer = d.layers[s.layer];
  EXPECT_EQ(layer.name, "Walls") << "layer names match whatever their case";
  EXPECT_TRUE(layer.hidden) << "a negative colour turns the layer off";
  EXPECT_EQ(layer.color, 3);
  EXPECT_EQ(layer.lineweight, 50);
  // The layer refers to its linetype by index into the drawing's list, so this must hold before
  // that entry is looked at.
  ASSERT_EQ(layer.linetype, 0);
  EXPECT_EQ(d.linetypes[0].dashes, (std::vector<double>{0.5, -0.25}));
  EXPECT_EQ(s.color, 5);
  EXPECT_EQ(s.trueColor, 0xFF8000);
  EXPECT_EQ(s.lineweight, 35);
  EXPECT_EQ(s.linetype, dxf::kLinetypeByLayer);
  EXPECT_EQ(s.linetypeScale, 2);
  EXPECT_EQ(d.linetypeScale, 3);
}

TEST(Reader, TextsOfOldFilesAreDecodedFromTheirCodePage) {
  // The byte E9 is an e with acute accent in code page 1252 and not valid UTF-8 here. %%d stands
  // for the degree sign and %%% for a single percent sign.
  std::string text =
      "0\nTEXT\n8\n0\n10\n1\n20\n2\n40\n2.5\n1\ncaf\xe9 %%d 50%%%\n72\n2\n11\n5\n21\n"
      "2\n";
  dxf::Drawing d;
  std::string error;
  ASSERT_TRUE(dxf::ReadDxfText(
      Dxf(text, "", "9\n$ACADVER\n1\nAC1009\n9\n$DWGCODEPAGE\n3\nANSI_1252\n"), d, error))
      << error;
  ASSERT_EQ(d.entities.size(), 1u);
  const auto& t = std::get<dxf::Text>(d.entities[0].geometry);
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0], "caf\xc3\xa9 \xc2\xb0 50%");
  EXPECT_EQ(t.horizontal, 2);
  EXPECT_EQ(t.at.x, 5) << "a right-aligned text is placed by its alignment point";
}

TEST(Text, MTextFormattingGoes) {
  // \P starts a new line, the stacked 1^2 becomes 1/2 and \~ an ordinary space. Font and height
  // codes vanish up to their semicolon, and the grouping braces go too.
  EXPECT_EQ(dxf::PlainMText("{\\fArial|b1|i0;Hello}\\PWorld \\S1^2; \\H2.5x;big\\~end"),
            (std::vector<std::string>{"Hello", "World 1/2 big end"}));
  // Escaped backslashes and braces are text and stay, and \U+00E9 turns into its two UTF-8 bytes.
  EXPECT_EQ(dxf::PlainMText("a\\\\b\\{c\\}\\U+00E9"),
            (std::vector<std::string>{"a\\b{c}\xc3\xa9"}));
  // Code page 936 as it stands, four bytes for what it lacks.
  EXPECT_EQ(dxf::Utf8ToGb18030("\xe4\xb8\xad"), "\xd6\xd0");
  // ASCII letters pass through as single bytes. U+00E4 and U+2300 take four each, and the second
  // and fourth of these are in the range of ASCII digits.
  EXPECT_EQ(dxf::Utf8ToGb18030("a\xc3\xa4\xe2\x8c\x80z"), "a\x81\x30\x8a\x31\x81\x36\xe7\x35z");
}

}  // namespace
