// Reading an ASCII DXF file (R12 to current) into a Drawing, with libdxflib.
//
// The file is split into group pairs here and each pair is handed to
// libdxflib's group processing, which calls back for every table entry and
// entity. Besides, the groups of the entity under way are kept, for what the
// library's callbacks do not carry (true colours, line weights, polyface
// faces, hatch styles). Groups that would make the library index outside its
// arrays (counts larger than the file can hold, a bulge before the first
// vertex, hatch seed points read as boundary vertices) are corrected on the
// way in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tools/dxf/drawing.h"

namespace dxf {

// Called now and then with the bytes read so far and the file's size.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Reads the file into `drawing`. On failure returns false with a one-line
// reason in `error` (the file cannot be read, is not DXF, is binary DXF, or
// is truncated); `drawing` then holds what was read before the fault.
bool ReadDxfFile(const std::string& path, Drawing& drawing, std::string& error,
                 const Progress& progress = {});
// The same from the file's text.
bool ReadDxfText(std::string_view text, Drawing& drawing, std::string& error,
                 const Progress& progress = {});
// The folder of the drawing read from `path`, where the pictures of its
// images are looked for (`Drawing::folder`): empty for standard input ("-").
std::string DrawingFolder(const std::string& path);

}  // namespace dxf
