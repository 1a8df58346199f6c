/*
 * Draws the tag selector button's picture on a 64-unit grid scaled to the requested size, and
 * registers it as "TagSelectorButton" at 64 by 64.
 */
#include "platform/TagImages.h"

#include <cmath>

#include "platform/FileTags.h"
#include "platform/GraphicsContext.h"

namespace platform {

namespace {

void drawTagSelectorButton(GraphicsContext& gc, Size s) {
  // One unit is a sixty-fourth of the width, so u is 1 at 64 points and 0.5 at 32; the height is
  // not consulted.
  const double u = s.width / 64;
  // The tag: a rounded body pointing left, with its eyelet.
  gc.beginPath();
  gc.moveTo({6 * u, 32 * u});
  gc.lineTo({20 * u, 14 * u});
  gc.lineTo({56 * u, 14 * u});
  gc.lineTo({56 * u, 50 * u});
  gc.lineTo({20 * u, 50 * u});
  gc.closePath();
  gc.setColor(Color{0.80, 0.80, 0.82, 1});
  gc.fillPath();
  gc.beginPath();
  gc.moveTo({6 * u, 32 * u});
  gc.lineTo({20 * u, 14 * u});
  gc.lineTo({56 * u, 14 * u});
  gc.lineTo({56 * u, 50 * u});
  gc.lineTo({20 * u, 50 * u});
  gc.closePath();
  gc.setColor(Color{0.45, 0.45, 0.48, 1});
  gc.setLineWidth(2 * u);
  gc.strokePath();
  gc.beginPath();
  gc.arc({18 * u, 32 * u}, 4 * u, 0, 2 * M_PI);
  gc.setColor(Color{0.25, 0.25, 0.28, 1});
  gc.fillPath();
  // Three label colours in a row.
  const int labels[] = {6, 5, 4};
  for (int i = 0; i < 3; ++i) {
    gc.beginPath();
    gc.arc({(30 + 9 * i) * u, 32 * u}, 4 * u, 0, 2 * M_PI);
    gc.setColor(fileLabels()[static_cast<std::size_t>(labels[i])].color);
    gc.fillPath();
  }
}

}  // namespace

void registerTagImages(const std::function<void(const std::string& name, Size size,
                                                Bundle::ImageDrawing drawing)>& add) {
  add("TagSelectorButton", Size{64, 64}, drawTagSelectorButton);
}

}  // namespace platform
