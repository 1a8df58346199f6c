#pragma once
// A colour in the calibrated RGB space: four components 0..1, kept exactly.

namespace platform {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static Color withCalibratedRGBA(double r, double g, double b, double a) { return {r, g, b, a}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color white() { return {1, 1, 1, 1}; }
  static Color clear() { return {0, 0, 0, 0}; }
  Color withAlpha(double a) const { return {red, green, blue, a}; }
  bool operator==(const Color&) const = default;
};

}  // namespace platform
