/*
 * Registers the download images with a bundle's named-image registry: registerDownloadImages hands
 * the adder one 16-by-16 "Spinner" whose drawing callback strokes twelve grey spokes.
 */
#include "platform/DownloadImages.h"

#include <cmath>

#include "platform/GraphicsContext.h"

namespace platform {

namespace {

// Twelve spokes round the centre, fading clockwise from twelve o'clock.
void drawSpinner(GraphicsContext& gc, Size s) {
  const Point centre{s.width / 2, s.height / 2};
  // For 16 by 16 this gives outer 7.5, inner 3.375 and line width 1.875; the fourth colour
  // component falls from 1.0 at spoke 0 to 0.23 at spoke 11.
  const double outer = std::min(s.width, s.height) / 2 - 0.5;
  const double inner = outer * 0.45;
  gc.setLineWidth(std::max(1.0, outer / 4));
  for (int spoke = 0; spoke < 12; ++spoke) {
    const double angle = M_PI / 2 - spoke * (2 * M_PI / 12);
    gc.setColor(Color{0.25, 0.25, 0.25, 1.0 - spoke * 0.07});
    gc.beginPath();
    gc.moveTo({centre.x + inner * std::cos(angle), centre.y + inner * std::sin(angle)});
    gc.lineTo({centre.x + outer * std::cos(angle), centre.y + outer * std::sin(angle)});
    gc.strokePath();
  }
}

}  // namespace

void registerDownloadImages(const NamedImageAdder& add) {
  add("Spinner", Size{16, 16}, drawSpinner);
}

}  // namespace platform
