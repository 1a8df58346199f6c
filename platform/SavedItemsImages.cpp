#include "platform/SavedItemsImages.h"

#include <algorithm>
#include <cmath>

#include "platform/GraphicsContext.h"

namespace platform {

namespace {

// A blue folder, its tab at the top left, with a clock face on its front:
// what lies inside was put aside because of its age.
void drawSavedItemsFolder(GraphicsContext& gc, Size s) {
  const double w = s.width, h = s.height;
  const double radius = std::min(w, h) * 0.05;
  gc.setColor(Color{0.33, 0.58, 0.85, 1.0});
  gc.beginPath();
  gc.addRoundedRect(Rect{w * 0.06, h * 0.14, w * 0.38, h * 0.16}, radius);
  gc.fillPath();
  gc.setColor(Color{0.45, 0.70, 0.93, 1.0});
  gc.beginPath();
  gc.addRoundedRect(Rect{w * 0.06, h * 0.22, w * 0.88, h * 0.64}, radius);
  gc.fillPath();

  const Point centre{w * 0.5, h * 0.55};
  const double face = std::min(w, h) * 0.2;
  gc.setColor(Color{1, 1, 1, 0.95});
  gc.beginPath();
  gc.arc(centre, face, 0, 2 * M_PI);
  gc.fillPath();
  gc.setColor(Color{0.20, 0.38, 0.62, 1.0});
  gc.setLineWidth(std::max(1.0, face * 0.14));
  gc.beginPath();
  gc.arc(centre, face, 0, 2 * M_PI);
  gc.strokePath();
  gc.beginPath();
  gc.moveTo(centre);
  gc.lineTo(Point{centre.x, centre.y - face * 0.7});
  gc.moveTo(centre);
  gc.lineTo(Point{centre.x + face * 0.5, centre.y});
  gc.strokePath();
}

}  // namespace

void registerSavedItemsImages(const NamedImageAdder& add) {
  add("SavedItemsFolderIcon", Size{128, 128}, drawSavedItemsFolder);
}

}  // namespace platform
