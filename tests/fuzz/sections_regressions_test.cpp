// Inputs the section fuzzer found, kept as regression tests, and a few
// hostile sections made by hand: each loads, is set up, drawn, picked,
// projected and stored again without reaching outside a buffer, and the
// hand-made ones keep what the loader promises: every record the file
// holds, every index checked, the later sections in their own place, and a
// load report that names what was cut.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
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
using Bytes = std::vector<std::uint8_t>;

constexpr ULONG kPenMembers[6] = {0, 1, 0, 1, 99, 0xFFFFFFFFu};
constexpr ULONG kShapeMembers[4] = {0, 1, 1, 50};

// A line section: two vertices of huge coordinates, `polylineCount` named
// for two polylines, one naming vertices far beyond the two and one with
// its range reversed, and two pens listing both many times and naming
// polylines that do not exist; the first pen names `dashCount` dashes and
// holds two.
Bytes HostileLines(ULONG polylineCount = 2, LONG dashCount = 2) {
  Bytes line;
  Put<LONG>(line, 1);
  Put<ULONG>(line, 2);
  for (int i = 0; i < 6; ++i) Put<float>(line, 1.0e30f * (i % 2 == 0 ? 1 : -1));
  Put<ULONG>(line, polylineCount);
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
    Put<LONG>(line, p == 0 ? dashCount : 2);
    Put<float>(line, 1e-30f);
    Put<float>(line, 1e-30f);
    Put<float>(line, -1e-30f);
    Put<float>(line, 1.0f);
    Put<float>(line, -3.0f);
    for (int i = 0; i < 3; ++i) Put<USHORT>(line, 9);
    line.insert(line.end(), 68, 0);
    Put<ULONG>(line, 6);
    for (ULONG m : kPenMembers) Put<ULONG>(line, m);
  }
  return line;
}

// A point section: `vertexCount` vertices (one or none), two points, the
// second naming a vertex far beyond the store, and a shape of view filter
// 77 listing them and a point that does not exist, with a first vertex and
// a draw count of no buffer.
Bytes HostilePoints(ULONG vertexCount = 1) {
  Bytes pts;
  Put<LONG>(pts, 0);
  Put<ULONG>(pts, vertexCount);
  for (ULONG i = 0; i < 3 * vertexCount; ++i) Put<float>(pts, 2.0f);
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
  for (ULONG m : kShapeMembers) Put<ULONG>(pts, m);
  Put<LONG>(pts, -100);
  Put<LONG>(pts, 0x7FFFFFFF);
  return pts;
}

// The exercise's input: the mode byte, the window byte, then the sections.
Bytes Input(std::uint8_t mode, std::uint8_t window, std::initializer_list<Bytes> sections) {
  Bytes input = {mode, window};
  for (const Bytes& s : sections) input.insert(input.end(), s.begin(), s.end());
  return input;
}

// Whatever a load read, every index left names something or is one the
// host's operations leave too, and no list holds more records than the
// bytes given could.
void ExpectChecked(const zimShowLineBufferContainer& lines, const zimShowPointBufContainer& points,
                   std::size_t fileBytes) {
  EXPECT_LE(std::uint64_t{lines.vertices.count} * 12, fileBytes);
  EXPECT_LE(std::uint64_t{lines.polylines.count} * 32, fileBytes);
  for (ULONG i = 0; i < lines.polylines.count; ++i) {
    const zimShowPolylineData& p = lines.polylines.data[i];
    EXPECT_LE(p.startVertex, p.endVertex) << "polyline " << i;
    EXPECT_LE(p.endVertex, lines.vertices.count) << "polyline " << i;
  }
  for (const zimShowPen& pen : lines.pens) {
    EXPECT_LE(pen.DashesHeld(), pen.dashes.size());
    EXPECT_LE(pen.members.size() * 4, fileBytes);
  }
  EXPECT_LE(std::uint64_t{points.points.count} * 24, fileBytes);
  if (points.vertices.count == 0) {
    EXPECT_EQ(points.points.count, 0u);
  }
  for (ULONG i = 0; i < points.points.count; ++i) {
    EXPECT_LT(points.points.data[i].vertexIndex, points.vertices.count) << "point " << i;
  }
}

void ExpectLinesAsWritten(const zimShowLineBufferContainer& lines) {
  EXPECT_EQ(lines.vertices.count, 2u);
  ASSERT_EQ(lines.polylines.count, 2u);
  for (ULONG i = 0; i < 2; ++i) {
    // Both ranges name no vertices of the store: emptied.
    EXPECT_EQ(lines.polylines.data[i].startVertex, 0u);
    EXPECT_EQ(lines.polylines.data[i].endVertex, 0u);
    EXPECT_EQ(lines.polylines.data[i].id, 3);
  }
  ASSERT_EQ(lines.pens.size(), 2u);
  for (const zimShowPen& pen : lines.pens) {
    // Members of no polyline stay, as the host's own appends leave them.
    EXPECT_EQ(pen.members, std::vector<ULONG>(std::begin(kPenMembers), std::end(kPenMembers)));
    EXPECT_EQ(pen.dashCount, 2);
    EXPECT_EQ(pen.dashes.size(), 2u);
    EXPECT_EQ(pen.width, -3.0f);
  }
}

void ExpectPointsAsWritten(const zimShowPointBufContainer& points) {
  EXPECT_EQ(points.vertices.count, 1u);
  ASSERT_EQ(points.points.count, 2u);
  EXPECT_EQ(points.points.data[0].vertexIndex, 0u);
  EXPECT_EQ(points.points.data[1].vertexIndex, 0u);  // was far beyond the store
  EXPECT_EQ(points.points.data[1].id, 7);
  ASSERT_EQ(points.shapes.size(), 1u);
  EXPECT_EQ(points.shapes[0].viewFilter, 2);
  EXPECT_EQ(points.shapes[0].members,
            std::vector<ULONG>(std::begin(kShapeMembers), std::end(kShapeMembers)));
}

TEST(SectionFuzzRegressions, HandMadeHostileSections) {
  // Whole files of the current version: every record is kept, every index
  // that names nothing is brought to one that does or to an empty range,
  // and the section after the hostile one loads as written.
  struct Whole {
    const char* what;
    std::uint8_t mode;
    bool lines, points;
  };
  const Whole wholes[] = {{"lines", 0x15, true, false},
                          {"points", 0x16, false, true},
                          {"lines then points", 0x17, true, true}};
  for (const Whole& w : wholes) {
    SCOPED_TRACE(w.what);
    Bytes input = w.lines && w.points ? Input(w.mode, 0, {HostileLines(), HostilePoints()})
                  : w.lines           ? Input(w.mode, 0, {HostileLines()})
                                      : Input(w.mode, 0, {HostilePoints()});
    bool inspected = false;
    fuzzing::ExerciseSections(input.data(), input.size(),
                              [&](const auto& lines, const auto& points, const LoadReport& r) {
                                inspected = true;
                                EXPECT_TRUE(r.Whole());
                                EXPECT_EQ(r.itemsDropped, 0u);
                                EXPECT_EQ(r.countsCut, 0u);
                                EXPECT_EQ(r.bytesConsumed, input.size() - 2);
                                if (w.lines) ExpectLinesAsWritten(lines);
                                if (w.points) ExpectPointsAsWritten(points);
                              });
    EXPECT_TRUE(inspected);
  }

  // A point section without vertices keeps no point; its shape stays.
  Bytes bare = Input(0x16, 0, {HostilePoints(0)});
  fuzzing::ExerciseSections(bare.data(), bare.size(),
                            [](const auto&, const auto& points, const LoadReport& r) {
                              EXPECT_TRUE(r.Whole());
                              EXPECT_EQ(points.points.count, 0u);
                              ASSERT_EQ(points.shapes.size(), 1u);
                              EXPECT_EQ(points.shapes[0].members.size(), 4u);
                            });
}

TEST(SectionFuzzRegressions, HostileSectionsCutShort) {
  // Cut at every length: the report says the data runs past the end, what
  // was read is kept and checked, and once the line section is whole it is
  // all there.
  const Bytes lineSection = HostileLines();
  const Bytes input = Input(0x17, 0, {lineSection, HostilePoints()});
  for (std::size_t cut = 2; cut < input.size(); ++cut) {
    SCOPED_TRACE(cut);
    fuzzing::ExerciseSections(input.data(), cut,
                              [&](const auto& lines, const auto& points, const LoadReport& r) {
                                EXPECT_TRUE(r.RunsPastEnd());
                                EXPECT_FALSE(r.Whole());
                                EXPECT_EQ(r.itemsDropped, 0u);
                                EXPECT_LE(lines.polylines.count, 2u);
                                EXPECT_LE(lines.pens.size(), 2u);
                                EXPECT_LE(points.points.count, 2u);
                                ExpectChecked(lines, points, cut - 2);
                                if (cut - 2 >= lineSection.size()) ExpectLinesAsWritten(lines);
                              });
  }
}

TEST(SectionFuzzRegressions, HostileCountsEndTheFile) {
  // A polyline count far beyond the file is cut to the records the rest of
  // the file could hold, and the report names that cut first (the rest of
  // the file is read as polylines, so the counts after it are cut too); a
  // dash count the file cannot hold ends the file there. Either way no
  // member list or point is read from another record's bytes.
  struct Case {
    const char* list;
    Bytes lines;
    ULONG named;
  };
  const Case cases[] = {{"polylines", HostileLines(0xFFFFFFFFu), 0xFFFFFFFFu},
                        {"pen dashes", HostileLines(2, 0x7FFFFFFF), 0x7FFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const Bytes input = Input(0x17, 0, {c.lines, HostilePoints()});
    const std::size_t fileBytes = input.size() - 2;
    auto inspect = [&](const auto& lines, const auto& points, const LoadReport& r) {
      EXPECT_TRUE(r.RunsPastEnd());
      EXPECT_EQ(r.itemsDropped, 0u);
      ASSERT_GE(r.cutCount, 1);
      EXPECT_STREQ(r.cuts[0].list, c.list);
      EXPECT_EQ(r.cuts[0].count, c.named);
      EXPECT_FALSE(r.cuts[0].noMemory);
      EXPECT_EQ(lines.vertices.count, 2u);
      if (std::string(c.list) == "polylines") {
        // The records after the count's place: the rest of the file in
        // records of 32 bytes.
        const std::size_t rest = fileBytes - (4 + 4 + 24 + 4);
        EXPECT_EQ(r.cuts[0].kept, rest / 32);
        EXPECT_EQ(lines.polylines.count, rest / 32);
        EXPECT_GE(r.countsCut, 1u);
        EXPECT_TRUE(lines.pens.empty());
      } else {
        // The dashes the rest of the file could hold, after the two pens'
        // place and the first pen's items before its dashes.
        constexpr std::size_t kPenBytes = 2 + 7 * 4 + 2 * 4 + 2 * 4 + 6 + 68 + 4 + 6 * 4;
        const std::size_t pensAt = c.lines.size() - 2 * kPenBytes;
        EXPECT_EQ(r.cuts[0].kept, (fileBytes - pensAt - (2 + 7 * 4)) / 4);
        EXPECT_EQ(r.countsCut, 1u);
        EXPECT_EQ(lines.polylines.count, 2u);
        ASSERT_EQ(lines.pens.size(), 2u);
        EXPECT_EQ(lines.pens[0].dashCount, 0);
        EXPECT_TRUE(lines.pens[0].dashes.empty());
        EXPECT_TRUE(lines.pens[0].members.empty());
        EXPECT_TRUE(lines.pens[1].members.empty());
      }
      EXPECT_EQ(points.points.count, 0u);
      EXPECT_TRUE(points.shapes.empty());
      ExpectChecked(lines, points, fileBytes);
    };
    fuzzing::ExerciseSections(input.data(), input.size(), inspect);
  }
}

TEST(SectionFuzzRegressions, HostileSectionsMisread) {
  // Read as an older version or through small windows the records come from
  // other places; every mode, window and cut still leaves only checked
  // indices.
  const Bytes lines = HostileLines();
  for (std::uint8_t mode : {std::uint8_t{0x15}, std::uint8_t{0x35}, std::uint8_t{0x09},
                            std::uint8_t{0x17}, std::uint8_t{0x0B}, std::uint8_t{0x37}}) {
    for (std::uint8_t window : {std::uint8_t{0}, std::uint8_t{5}, std::uint8_t{200}}) {
      const Bytes input = Input(mode, window, {lines, HostilePoints()});
      for (std::size_t cut = 2; cut <= input.size(); cut += 9) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << int{mode} << " window " << int{window} << " cut " << cut);
        fuzzing::ExerciseSections(
            input.data(), cut,
            [&](const auto& l, const auto& p, const LoadReport&) { ExpectChecked(l, p, cut - 2); });
      }
    }
  }
  // Version 2 has neither the screen-coordinate flags nor the dash length:
  // the first pen's dash count is read from the bytes of a float and the
  // file ends there.
  const Bytes v2 = Input(0x09, 0, {lines});
  fuzzing::ExerciseSections(v2.data(), v2.size(),
                            [](const auto& l, const auto&, const LoadReport& r) {
                              EXPECT_TRUE(r.RunsPastEnd());
                              EXPECT_EQ(l.vertices.count, 2u);
                              EXPECT_EQ(l.polylines.count, 2u);
                            });
}

}  // namespace
}  // namespace vorerar
