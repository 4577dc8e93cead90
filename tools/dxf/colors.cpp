/*
 * Turns a colour number into RGB by table lookup at both ends of the range and by a hue, shade and
 * saturation calculation for 10 to 249.
 */
#include "tools/dxf/colors.h"

#include <cmath>

namespace dxf {

Rgb AciColor(int index) {
  // Entry 0 is never returned; it lets the index be used without an offset.
  static const Rgb kFirst[10] = {{255, 255, 255}, {255, 0, 0},    {255, 255, 0}, {0, 255, 0},
                                 {0, 255, 255},   {0, 0, 255},    {255, 0, 255}, {255, 255, 255},
                                 {128, 128, 128}, {192, 192, 192}};
  static const Rgb kGreys[6] = {{51, 51, 51},    {80, 80, 80},    {105, 105, 105},
                                {130, 130, 130}, {190, 190, 190}, {255, 255, 255}};
  // Also catches 0 and 256, the by-block and by-layer values, so callers must resolve those first
  // or get white.
  if (index < 1 || index > 255) return kFirst[7];
  if (index < 10) return kFirst[index];
  if (index >= 250) return kGreys[index - 250];
  // 10..249: 24 hues 15 degrees apart, each in five shades, each shade full
  // and half saturated.
  int k = index - 10;
  double hue = (k / 10) * 15.0;
  static const double kValue[5] = {255, 204, 153, 127, 76};
  double v = kValue[(k % 10) / 2];
  double lo = (k % 2) ? v * 0.5 : 0;
  // Hue sextant with the channel that rises or falls in it.
  double h = hue / 60.0;
  // The hue is at most 345, so this gives 0 to 5, and 5 takes the default case.
  int sextant = static_cast<int>(h) % 6;
  double f = h - std::floor(h);
  double rise = lo + (v - lo) * f, fall = v - (v - lo) * f;
  double r = 0, g = 0, b = 0;
  switch (sextant) {
    case 0:
      r = v, g = rise, b = lo;
      break;
    case 1:
      r = fall, g = v, b = lo;
      break;
    case 2:
      r = lo, g = v, b = rise;
      break;
    case 3:
      r = lo, g = fall, b = v;
      break;
    case 4:
      r = rise, g = lo, b = v;
      break;
    default:
      r = v, g = lo, b = fall;
      break;
  }
  // The casts truncate: index 31 has hue 30, lo 127.5 and rise 191.25, giving (255, 191, 127).
  return Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
             static_cast<std::uint8_t>(b)};
}

}  // namespace dxf
