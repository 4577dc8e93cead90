// The AutoCAD Color Index: 255 colours by number.
#pragma once

#include <array>
#include <cstdint>

namespace dxf {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
  auto operator<=>(const Rgb&) const = default;
};

// ACI 1..255; 7 is white here (the caller picks black on light backgrounds),
// anything else gives white too.
Rgb AciColor(int index);

// A true colour of group 420: 0xRRGGBB.
inline Rgb TrueColor(int value) {
  return Rgb{static_cast<std::uint8_t>((value >> 16) & 0xFF),
             static_cast<std::uint8_t>((value >> 8) & 0xFF),
             static_cast<std::uint8_t>(value & 0xFF)};
}

}  // namespace dxf
