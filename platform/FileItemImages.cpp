/*
 * Draws the two named images of file item menus, a web page and an envelope, on a 32-unit grid and
 * registers each under its name with a 32 by 32 size.
 */
#include "platform/FileItemImages.h"

#include <cmath>

#include "platform/GraphicsContext.h"

namespace platform {

namespace {

// A page with a globe in its upper half and lines of text below.
void drawWebPage(GraphicsContext& gc, Size s) {
  // Every coordinate is in units of a 32nd of the width, so the drawing scales with the size it is
  // given: at 64 wide one unit is 2 points.
  const double u = s.width / 32;
  gc.setColor(Color{1, 1, 1, 1});
  gc.addRoundedRect(Rect(5 * u, 2 * u, 22 * u, 28 * u), 2 * u);
  gc.fillPath();
  gc.setColor(Color{0.55, 0.58, 0.62, 1});
  gc.setLineWidth(1.2 * u);
  gc.addRoundedRect(Rect(5 * u, 2 * u, 22 * u, 28 * u), 2 * u);
  gc.strokePath();
  // With y growing downward, the centre and radius of 6 put the globe between y 5 and 17, above
  // the three grey text lines at 20, 23 and 26.
  const Point centre{16 * u, 11 * u};
  const double r = 6 * u;
  gc.setColor(Color{0.16, 0.47, 0.93, 1});
  gc.beginPath();
  gc.arc(centre, r, 0, 2 * M_PI);
  gc.closePath();
  gc.fillPath();
  gc.setColor(Color{1, 1, 1, 0.9});
  gc.setLineWidth(0.8 * u);
  // Two move-and-line pairs give the globe a horizontal and a vertical diameter in one stroke.
  gc.beginPath();
  gc.moveTo(Point{centre.x - r, centre.y});
  gc.lineTo(Point{centre.x + r, centre.y});
  gc.moveTo(Point{centre.x, centre.y - r});
  gc.lineTo(Point{centre.x, centre.y + r});
  gc.strokePath();
  gc.setColor(Color{0.7, 0.72, 0.75, 1});
  for (int line = 0; line < 3; ++line)
    gc.fillRect(Rect(9 * u, (20 + 3 * line) * u, 14 * u, 1.2 * u));
}

// An envelope: a light body with its flap drawn as a V.
void drawEmailIcon(GraphicsContext& gc, Size s) {
  const double u = s.width / 32;
  const Rect body(3 * u, 7 * u, 26 * u, 18 * u);
  gc.setColor(Color{0.96, 0.96, 0.94, 1});
  gc.addRoundedRect(body, 2 * u);
  gc.fillPath();
  gc.setColor(Color{0.33, 0.45, 0.7, 1});
  gc.setLineWidth(1.5 * u);
  gc.addRoundedRect(body, 2 * u);
  gc.strokePath();
  gc.beginPath();
  gc.moveTo(Point{body.minX() + u, body.minY() + u});
  // The flap's point sits one unit below the body's middle: at 32 wide the V runs from (4, 8) to
  // (16, 17) to (28, 8).
  gc.lineTo(Point{body.midX(), body.midY() + u});
  gc.lineTo(Point{body.maxX() - u, body.minY() + u});
  gc.strokePath();
}

}  // namespace

void registerFileItemImages(const NamedImageAdder& add) {
  add("WebPage", Size{32, 32}, drawWebPage);
  add("EmailIcon", Size{32, 32}, drawEmailIcon);
}

}  // namespace platform
