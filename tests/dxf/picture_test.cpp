// The pictures of IMAGE entities: which file a drawing's image may show
// (never one outside the drawing's folder tree), reading PNG and JPEG
// pictures and refusing anything else, and the grid of cells they are drawn
// as.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/common/temp_folder.h"
#include "tools/dxf/raster.h"

namespace {

namespace fs = std::filesystem;

std::string Sample(const std::string& name) {
  return std::string(VORERAR_SOURCE_DIR) + "/tests/data/dxf/" + name;
}

class PictureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = vorerar::testing::MakeTempFolder("vorerar-picture");
    ASSERT_FALSE(top_.empty());
    root_ = top_ / "drawing";
    fs::create_directories(root_ / "sub");
    fs::copy_file(Sample("image_quadrants.png"), root_ / "sub" / "pic.png");
    fs::copy_file(Sample("image_quadrants.png"), root_ / "here.png");
    fs::copy_file(Sample("image_quadrants.png"), top_ / "outside.png");
    fs::create_symlink("../outside.png", root_ / "link.png");
    fs::create_symlink("sub/pic.png", root_ / "inner.png");
    ASSERT_EQ(mkfifo((root_ / "pipe.png").c_str(), 0600), 0);
  }
  void TearDown() override {
    std::error_code ec;
    if (!top_.empty()) fs::remove_all(top_, ec);
  }
  fs::path top_, root_;
};

TEST_F(PictureFiles, OnlyFilesInTheDrawingsFolderTreeAreFound) {
  const std::string sub = fs::canonical(root_ / "sub" / "pic.png").string();
  const std::string here = fs::canonical(root_ / "here.png").string();
  struct Case {
    std::string name, found;
  };
  const Case cases[] = {
      {"sub\\pic.png", sub},                  // relative, Windows slashes
      {"sub/pic.png", sub},                   // relative
      {"./sub/../sub/pic.png", sub},          // relative, roundabout
      {"C:\\photos\\here.png", here},         // another machine's path: the bare name
      {"/nowhere/here.png", here},            //   the same
      {"inner.png", sub},                     // a link within the tree
      {"../outside.png", ""},                 // outside, and not beside it either
      {(top_ / "outside.png").string(), ""},  // an absolute path outside
      {"link.png", ""},                       // a link that leads outside
      {"sub/../../outside.png", ""},          // climbing out
      {"sub", ""},                            // a folder
      {"pipe.png", ""},                       // not a regular file
      {"missing.png", ""},
      {"..", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dxf::PictureBeside(root_.string(), c.name), c.found) << c.name;
  }
  EXPECT_EQ(dxf::PictureBeside("", "here.png"), "") << "a drawing read from standard input";
}

TEST_F(PictureFiles, PngAndJpegAreReadAndAnythingElseRefused) {
  dxf::Raster png, jpeg;
  ASSERT_TRUE(dxf::ReadPicture(Sample("image_quadrants.png"), png));
  EXPECT_EQ(png.width, 8);
  EXPECT_EQ(png.height, 4);
  ASSERT_EQ(png.rgba.size(), 8u * 4 * 4);
  EXPECT_EQ(png.rgba[0], 255);                  // top left red
  EXPECT_EQ(png.rgba[(7 * 4) + 2], 255);        // top right blue
  EXPECT_EQ(png.rgba[(3 * 8 + 7) * 4 + 3], 0);  // bottom right transparent
  ASSERT_TRUE(dxf::ReadPicture(Sample("image_halves.jpg"), jpeg));
  EXPECT_EQ(jpeg.width, 16);
  EXPECT_NEAR(jpeg.rgba[0], 200, 8);
  EXPECT_NEAR(jpeg.rgba[15 * 4 + 2], 200, 8);
  EXPECT_EQ(jpeg.rgba[3], 255);
  // A JPEG decodes smaller while it keeps the sides asked for.
  ASSERT_TRUE(dxf::ReadPicture(Sample("image_halves.jpg"), jpeg, 4));
  EXPECT_EQ(jpeg.width, 4);
  EXPECT_EQ(jpeg.height, 4);

  const std::string whole = [] {
    std::ifstream in(Sample("image_quadrants.png"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const std::string jpegWhole = [] {
    std::ifstream in(Sample("image_halves.jpg"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  struct Bad {
    const char* name;
    std::string bytes;
  };
  const Bad bad[] = {
      {"text.png", "not a picture at all"},
      {"empty.png", ""},
      {"cut.png", whole.substr(0, whole.size() / 2)},
      {"damaged.png", whole.substr(0, 16) + std::string(whole.size(), '\x7f')},
      {"damaged.jpg", jpegWhole.substr(0, 4) + std::string(200, '\x01')},
      {"bitmap.bmp", "BM" + std::string(100, '\0')},
  };
  for (const Bad& b : bad) {
    const fs::path path = root_ / b.name;
    std::ofstream(path, std::ios::binary) << b.bytes;
    dxf::Raster r;
    EXPECT_FALSE(dxf::ReadPicture(path.string(), r)) << b.name;
    EXPECT_TRUE(r.rgba.empty()) << b.name;
  }
  dxf::Raster r;
  EXPECT_FALSE(dxf::ReadPicture((root_ / "pipe.png").string(), r)) << "a pipe is not waited on";
  EXPECT_FALSE(dxf::ReadPicture((root_ / "sub").string(), r));
}

// A picture of 400 x 100: red on the left, blue on the right, its top right
// corner transparent.
TEST(PictureCells, KeepTheShapeAndTheColoursWithinTheirLimits) {
  dxf::Raster picture;
  picture.width = 400;
  picture.height = 100;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 400; ++x) {
      const bool left = x < 200, clear = x >= 300 && y < 50;
      picture.rgba.insert(picture.rgba.end(),
                          {std::uint8_t(left ? 255 : 0), 0, std::uint8_t(left ? 0 : 255),
                           std::uint8_t(clear ? 0 : 255)});
    }
  }
  dxf::PictureCells cells = dxf::Resample(picture, 400, 16);
  EXPECT_EQ(cells.columns, 40);
  EXPECT_EQ(cells.rows, 10);
  ASSERT_EQ(cells.palette.size(), 2u);
  EXPECT_EQ(cells.palette[cells.At(0, 0)], (dxf::Rgb{255, 0, 0}));
  EXPECT_EQ(cells.palette[cells.At(25, 9)], (dxf::Rgb{0, 0, 255}));
  EXPECT_EQ(cells.At(39, 0), -1) << "transparent";
  EXPECT_NE(cells.At(39, 9), -1);
  // One colour allowed: every shown cell takes it.
  cells = dxf::Resample(picture, 400, 1);
  ASSERT_EQ(cells.palette.size(), 1u);
  EXPECT_EQ(cells.At(0, 0), 0);
  EXPECT_EQ(cells.At(25, 9), 0);
  // Few cells allowed: the blocks grow, the shape stays (within whole
  // blocks: 5 x 2 of 80 pixels).
  cells = dxf::Resample(picture, 10, 16);
  EXPECT_EQ(cells.columns, 5);
  EXPECT_EQ(cells.rows, 2);
  // Nothing to resample.
  EXPECT_TRUE(dxf::Resample(dxf::Raster{}, 400, 16).palette.empty());
}

}  // namespace
