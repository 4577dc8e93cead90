// Scene files move between the Linux and the Windows builds: a scene saved
// by one opens in the other with the same picks, and saved again there it
// is the same file after its thumbnail (the thumbnail is a picture of the
// saving window, drawn by each platform's own GDI).
//
// VORERAR_EXCHANGE_DIR names the folder the two builds share (make
// test-windows sets it for both runs): each saves its scene there as
// PLATFORM.kx and checks the other's file when it is there. Without it the
// test exchanges with itself in a folder of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ZimGlobals.h"
#include "platform/win/winhost.h"
#include "tests/common/host_window.h"
#include "tests/common/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr int kW = 200, kH = 150;
constexpr std::size_t kHeader = 262148;  // version and thumbnail
#ifdef _WIN32
const char kPlatform[] = "windows";
const char kOther[] = "linux";
#else
const char kPlatform[] = "linux";
const char kOther[] = "windows";
#endif

Bytes ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// World points and the ids expected under them.
struct Probe {
  double x, y;
  LONG id;
};
const Probe kProbes[] = {{-60, 20, 11}, {30, -40, 22}, {10, 0, 33}, {70, 50, -1}};

class SceneExchange : public vorerar::testing::HostWindowTest<> {
 protected:
  void SetUp() override {
    const char* shared = std::getenv("VORERAR_EXCHANGE_DIR");
    own = shared == nullptr || *shared == 0;
    folder = own ? vorerar::testing::MakeTempFolder("vorerar-exchange") : fs::path(shared);
    ASSERT_FALSE(folder.empty());
    fs::create_directories(folder);
    ASSERT_NO_FATAL_FAILURE(OpenWindow(kW, kH));
  }
  void TearDown() override {
    HostWindowTest::TearDown();
    if (own) fs::remove_all(folder);
  }
  // A polyline, a point and a filled square, each under its own id.
  void Drawing() {
    USHORT yellow[3] = {255, 255, 0}, red[3] = {255, 0, 0}, green[3] = {0, 200, 0};
    zimShowCreatePen(nullptr, 0, 1.0f, 100, yellow, 0);
    zimShowCreatePen(nullptr, 0, 1.0f, 300, red, 0);
    double line[] = {-90, 20, 0, -30, 20, 0};
    zimShowAppendPolylines(zimShowCreatePolylines(11, line, 2, 0));
    zimShowCreatePointShape(green, 0, 500, 0);
    double p[3] = {30, -40, 0};
    zimShowAppendPoint(zimShowCreatePoint(p, 22), 1);
    double square[] = {-10, -10, 0, 10, -10, 0, 10, 10, 0, -10, 10, 0, -10, -10, 0};
    zimShowAppendPolylines(zimShowCreatePolylines(33, square, 5, 0));
  }
  std::vector<LONG> Picks() {
    zimShowPresent();
    zimShowRendering(window);
    std::vector<LONG> ids;
    for (const Probe& p : kProbes) {
      LONG x = 0, y = 0;
      zimShowW2S(x, y, p.x, p.y, 0);
      ids.push_back(zimShowPick(x, y));
    }
    return ids;
  }
  static std::vector<LONG> Expected() {
    std::vector<LONG> ids;
    for (const Probe& p : kProbes) ids.push_back(p.id);
    return ids;
  }

  fs::path folder;
  bool own = true;
};

TEST_F(SceneExchange, SavedHereOpensThereWithTheSamePicksAndSavesTheSameFile) {
  Drawing();
  ASSERT_EQ(Picks(), Expected());
  const fs::path mine = folder / (std::string(kPlatform) + ".kx");
  zimShowSave(mine.string().c_str());
  const Bytes saved = ReadAll(mine);
  ASSERT_GT(saved.size(), kHeader);

  // The other platform's file, or without a shared folder this one's.
  const fs::path theirs = own ? mine : folder / (std::string(kOther) + ".kx");
  if (!fs::exists(theirs)) GTEST_SKIP() << theirs.string() << " is not there yet";
  const Bytes original = ReadAll(theirs);
  ASSERT_GT(original.size(), kHeader);
  zimShowOpen(theirs.string().c_str());
  EXPECT_EQ(Picks(), Expected()) << "opening " << theirs.string();

  const fs::path again = folder / (std::string(kPlatform) + "-from-" + kOther + ".kx");
  zimShowSave(again.string().c_str());
  const Bytes resaved = ReadAll(again);
  ASSERT_EQ(resaved.size(), original.size());
  EXPECT_TRUE(std::equal(resaved.begin(), resaved.begin() + 4, original.begin())) << "the version";
  EXPECT_TRUE(std::equal(resaved.begin() + kHeader, resaved.end(), original.begin() + kHeader))
      << "the data and camera after the thumbnail";
  // The same data saved here and there is the same file after the thumbnail.
  EXPECT_TRUE(std::equal(saved.begin() + kHeader, saved.end(), original.begin() + kHeader));
}

}  // namespace
