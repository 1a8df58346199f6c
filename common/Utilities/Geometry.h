#pragma once
#include "platform/Geometry.h"

class Geometry {
 public:
  // A rectangle of the inner one's size centred in the outer one (the inner
  // origin plays no part; a larger inner rectangle spills out evenly).
  static platform::Rect centeredRect(const platform::Rect& inner, const platform::Rect& outer) {
    return platform::Rect(outer.minX() + outer.width() / 2 - inner.width() / 2,
                          outer.minY() + outer.height() / 2 - inner.height() / 2, inner.width(),
                          inner.height());
  }
};
