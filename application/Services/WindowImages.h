#pragma once
// Pictures of other applications' windows for the window items and the
// switcher: captured at about the size they are drawn, never enlarged.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Geometry.h"
#include "platform/Image.h"

namespace platform {
class GraphicsContext;
}

// The maximum-size form of the window snapshot.
struct WindowImageMaximumSize {
  platform::Size size;
};

class WindowImages {
 public:
  // The window fitted within `size` (by height, then by width) and centred
  // on a canvas of that size, inset by `margin`; `shadow` sets the drawing's
  // shadow. None when the window has no usable image.
  static std::shared_ptr<platform::Image> centredImageOfWindow(
      std::uint32_t windowID, platform::Size size, double margin,
      const std::function<void(platform::GraphicsContext&)>& shadow);
  // The window fitted within `maximumSize` on a canvas of the fitted size.
  static std::shared_ptr<platform::Image> fittedImageOfWindow(std::uint32_t windowID,
                                                              platform::Size maximumSize,
                                                              double margin);
};
