// The raster pictures that IMAGE entities show: the file an IMAGE names,
// found beside its drawing and never outside the drawing's folder tree, and
// its pixels when it is a PNG or JPEG picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/dxf/colors.h"

namespace dxf {

// Pixels as red, green, blue and alpha bytes, rows from the top.
struct Raster {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// The path of the picture file `name` (as the drawing spells it: absolute,
// relative, with either slash) names for a drawing in `folder`: its path
// relative to the folder, else its bare file name in the folder. Links are
// followed and the file they reach must lie in the folder's tree and be a
// regular file; empty when none does.
std::string PictureBeside(const std::string& folder, const std::string& name);

// Reads a PNG or JPEG picture (told apart by their signatures), at most
// `kMostPictureBytes` long and `kMostPicturePixels` large once decoded; a
// JPEG is decoded smaller (by a half, a quarter or an eighth) where it
// keeps at least `leastSide` pixels on each side (0: whole). False, with `out` empty,
// for anything else or a damaged file.
constexpr std::uint64_t kMostPictureBytes = 256u << 20;
constexpr std::uint64_t kMostPicturePixels = 1u << 25;
bool ReadPicture(const std::string& path, Raster& out, int leastSide = 0);

// A picture as the display library can show it without textures: a grid of
// at most `mostCells` cells (the picture's pixels averaged in blocks, its
// shape kept), each drawn in one of at most `mostColours` colours: the most
// frequent colours of the cells (on a grid of 32 levels per component, each
// the mean of its cells), every other cell in the nearest of them. A cell
// whose pixels are mostly transparent is -1.
struct PictureCells {
  int columns = 0, rows = 0;
  std::vector<int> cells;  // rows from the top, indices into `palette`
  std::vector<Rgb> palette;
  int At(int column, int row) const { return cells[static_cast<size_t>(row) * columns + column]; }
};
PictureCells Resample(const Raster& picture, long mostCells, int mostColours);

}  // namespace dxf
