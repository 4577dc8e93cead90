// The real drawings of tests/data/dxf: each imports, its entities by kind
// are what the file holds, what the library got is what the importer says
// it made, and it shows on both screen renderers, where picks name the
// entities the importer made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tests/dxf/dxf_fixture.h"

namespace {

using dxftest::DxfWindow;

const char* const kSamples[] = {
    "3dface.dxf",
    "4_world.dxf",
    "Minimal_DXF_AC1009.dxf",
    "POLI-ALL210_12.DXF",
    "colors.dxf",
    "dimension_in_block.dxf",
    "hatches_1.dxf",
    "insert_bricscad_level_1.dxf",
    "text.dxf",
    "text_alignments.dxf",
    "usa.dxf",
    "valid_lineweights.dxf",
};

class Sample : public DxfWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(Sample, ReadsWhatTheFileHoldsAndMakesWhatItSays) {
  dxf::ImportReport report = Import(GetParam());
  EXPECT_EQ(report.read,
            dxftest::CountEntities(dxftest::ReadFile(dxftest::SamplePath(GetParam()))));
  for (const auto& [name, n] : report.unknown) {
    EXPECT_LE(n, report.read[name]) << name;
    EXPECT_NE(name, "LINE");
    EXPECT_NE(name, "LWPOLYLINE");
    EXPECT_NE(name, "HATCH");
  }
  EXPECT_EQ(PolylineCount(), report.polylines);
  EXPECT_EQ(MeshCount(), report.meshes);
  EXPECT_EQ(PointCount(), report.points);
}

TEST_P(Sample, ShowsOnBothRenderersAndPicksNameWhatWasMade) {
  dxf::ImportReport report = Import(GetParam());
  long made = report.polylines + report.meshes + report.points + report.texts;
  for (USHORT render : {ZIM_RENDER_GDI, ZIM_RENDER_DIRECT3D}) {
    Show(render);
    ASSERT_EQ(zimShowGetCurRender(), render);
    std::string name = GetParam();
    SavePicture(name.substr(0, name.find('.')) +
                (render == ZIM_RENDER_DIRECT3D ? "-d3d.png" : "-gdi.png"));
    long covered = CoveredPixels();
    if (made == 0) {
      EXPECT_EQ(covered, 0) << "render " << render;
      continue;
    }
    EXPECT_GT(covered, 0) << "render " << render;
    // Every id under the picture names something that was made.
    LONG* ids = nullptr;
    LONG n = zimShowRectPick(ids, 0, 0, -kWidth, kHeight);
    ASSERT_GE(n, 0);
    for (LONG i = 0; i < n; ++i) {
      int container = dxf::IdContainer(ids[i]);
      std::uint32_t handle = dxf::IdHandle(ids[i]);
      long count = container == 0   ? report.meshes
                   : container == 1 ? report.polylines
                   : container == 2 ? report.texts
                                    : report.points;
      EXPECT_LT(static_cast<long>(handle), count) << "id " << ids[i] << ", render " << render;
    }
  }
}

// Saved to a scene file and opened again in a new window, the drawing gives
// the same picks on both renderers.
TEST_P(Sample, SavesAndOpensWithTheSamePicks) {
  Import(GetParam());
  std::string scene = std::string(VORERAR_BUILD_DIR) + "/tests/" + GetParam() + ".scene";
  auto picks = [&] {
    std::vector<LONG> ids;
    for (USHORT render : {ZIM_RENDER_GDI, ZIM_RENDER_DIRECT3D}) {
      Show(render);
      for (int y = 5; y < kHeight; y += 37) {
        for (int x = 5; x < kWidth; x += 41) ids.push_back(zimShowPick(x, y));
      }
    }
    return ids;
  };
  std::vector<LONG> before = picks();
  view::Camera camera = view::CurrentCamera();
  zimShowSave(scene.c_str());
  // The scene opens in a new window of an emptied library.
  ASSERT_NO_FATAL_FAILURE(OpenWindow(kWidth, kHeight, vorerar::testing::HostView::kSize));
  zimShowOpenAxis(0);
  zimShowOpen(scene.c_str());
  view::ApplyCamera(camera, 0);
  std::vector<LONG> after = picks();
  EXPECT_EQ(after, before);
  long hits = std::count_if(before.begin(), before.end(), [](LONG id) { return id >= 0; });
  if (std::string(GetParam()) != "Minimal_DXF_AC1009.dxf") {
    EXPECT_GT(hits, 0) << "the probes must hit something to compare";
  }
  std::remove(scene.c_str());
}

INSTANTIATE_TEST_SUITE_P(Drawings, Sample, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace

namespace {

// Real drawings cut short or with values changed at random: each read ends
// with a one-line reason or with a drawing the library takes, and nothing
// reads or writes outside its memory (the sanitizer build checks that).
class Damaged : public DxfWindow {};

TEST_F(Damaged, CutSamplesAreTruncated) {
  for (const char* name : {"hatches_1.dxf", "POLI-ALL210_12.DXF", "3dface.dxf", "text.dxf"}) {
    std::string text = dxftest::ReadFile(dxftest::SamplePath(name));
    for (int k = 1; k < 8; ++k) {
      dxf::Drawing d;
      std::string error;
      EXPECT_FALSE(dxf::ReadDxfText(text.substr(0, text.size() * k / 8), d, error)) << name;
      EXPECT_NE(error.find("truncated"), std::string::npos)
          << name << " at " << k << "/8: " << error;
    }
  }
}

TEST_F(Damaged, ChangedValuesNeverBreakTheImport) {
  const char* const kValues[] = {"-1",  "0", "2147483647", "-2147483648",  "1e308", "-1e308", "nan",
                                 "inf", "",  "x",          "999999999999", "7"};
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (const char* name :
       {"hatches_1.dxf", "POLI-ALL210_12.DXF", "insert_bricscad_level_1.dxf", "colors.dxf"}) {
    std::string original = dxftest::ReadFile(dxftest::SamplePath(name));
    std::vector<size_t> lineStarts{0};
    for (size_t i = 0; i < original.size(); ++i) {
      if (original[i] == '\n') lineStarts.push_back(i + 1);
    }
    for (int round = 0; round < 25; ++round) {
      std::string text = original;
      // Change a few value lines (odd lines) to awkward numbers.
      for (int change = 0; change < 6; ++change) {
        size_t line = (next() % (lineStarts.size() / 2 - 1)) * 2 + 1;
        size_t a = lineStarts[line], b = text.find('\n', a);
        if (b == std::string::npos) continue;
        text.replace(a, b - a, kValues[next() % std::size(kValues)]);
        lineStarts.assign({0});
        for (size_t i = 0; i < text.size(); ++i) {
          if (text[i] == '\n') lineStarts.push_back(i + 1);
        }
      }
      dxf::Drawing d;
      std::string error;
      if (!dxf::ReadDxfText(text, d, error)) {
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        continue;
      }
      zimShowClearBufofData();
      zimShowClearDirs();
      dxf::ImportReport r = dxf::DrawInto(d);
      zimShowPresent();
      FitAll(r.extent);
    }
  }
}

}  // namespace
