// What the tools take as input: a file, or standard input for "-", read
// whole; and whether it is a DXF drawing, told by its content (a drawing
// read from a pipe or /dev/stdin has no name to go by) or by its name.
#pragma once

#include <string>
#include <string_view>

namespace tools {

struct Input {
  std::string name;   // as given; "-" is standard input
  std::string bytes;  // the whole file
  bool drawing = false;
};

// Whether text begins the way an ASCII DXF file does (its first group is a
// 0 group opening a SECTION, or a 999 comment), or is a binary DXF file.
bool LooksLikeDxf(std::string_view head);
// Whether a path ends in ".dxf", in any case.
bool HasDxfName(const std::string& path);

// Reads `path` ("-": standard input) whole. False with a one-line reason
// (naming the file) when it cannot be read, is a folder or a device, is
// empty, or is 4 GiB or longer (more than a scene file can be).
bool ReadInput(const std::string& path, Input& input, std::string& error);

// The name to show for an input in messages.
inline std::string DisplayName(const std::string& path) {
  return path == "-" ? "standard input" : path;
}

}  // namespace tools
