/*
 * Writes points, sizes and rectangles as brace-wrapped text, e.g. "{{0, 0}, {10, 20}}".
 */
#include "platform/Geometry.h"

#include <cstdio>

namespace platform {

// %g keeps six significant digits: 1234567 gives 1.23457e+06.
static std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string toString(const Point& p) { return "{" + num(p.x) + ", " + num(p.y) + "}"; }
std::string toString(const Size& s) { return "{" + num(s.width) + ", " + num(s.height) + "}"; }
std::string toString(const Rect& r) {
  return "{" + toString(r.origin) + ", " + toString(r.size) + "}";
}

}  // namespace platform
