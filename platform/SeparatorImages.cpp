/*
 * Draws the nine separator styles in a 128-unit square, scaled by u = width / 128 so that each
 * drawing fits any square size. registerSeparatorImages pairs each drawing with "Separator" plus
 * its index, at 128 by 128. Most styles are translucent white marks built from the shared
 * verticalLine and dot helpers. The clock face is the one opaque style.
 */
#include "platform/SeparatorImages.h"

#include <cmath>

#include "platform/Color.h"
#include "platform/GraphicsContext.h"

namespace platform {

namespace {

// Marks are light, for the panel's dark backdrop.
const Color kMark{1, 1, 1, 0.35};

// x arrives already in points, since callers scale it themselves, while width is in units; the
// line spans units 20 to 108.
void verticalLine(GraphicsContext& gc, Size s, double x, double width) {
  const double u = s.width / 128;
  gc.fillRect(Rect(x - width * u / 2, 20 * u, width * u, 88 * u));
}

void dot(GraphicsContext& gc, Point centre, double radius) {
  gc.beginPath();
  gc.arc(centre, radius, 0, 2 * M_PI);
  gc.fillPath();
}

void drawLine(GraphicsContext& gc, Size s) {
  gc.setColor(kMark);
  verticalLine(gc, s, s.width / 2, 3);
}

void drawDottedLine(GraphicsContext& gc, Size s) {
  const double u = s.width / 128;
  gc.setColor(kMark);
  // There are eight dots, 12 units apart, at 22, 34 and so on up to 106.
  for (double y = 22; y <= 106; y += 12) dot(gc, {64 * u, y * u}, 2.5 * u);
}

void drawDoubleLine(GraphicsContext& gc, Size s) {
  const double u = s.width / 128;
  gc.setColor(kMark);
  verticalLine(gc, s, 59 * u, 2);
  verticalLine(gc, s, 69 * u, 2);
}

// Strongest in the middle, fading towards both ends.
void drawFadingLine(GraphicsContext& gc, Size s) {
  const double u = s.width / 128;
  const int steps = 22;
  for (int i = 0; i < steps; ++i) {
    // middle is 0 at the centre and 1 at the ends: with 22 steps the centre is 10.5, so step 0
    // gets alpha 0 and steps 10 and 11 get 1/21, alpha about 0.52.
    const double middle = std::abs(i - (steps - 1) / 2.0) / ((steps - 1) / 2.0);
    gc.setColor(Color{1, 1, 1, 0.55 * (1 - middle)});
    // Twenty-two blocks of 4 units stack without gaps from unit 20 to unit 108.
    gc.fillRect(Rect(62.5 * u, (20 + i * 4) * u, 3 * u, 4 * u));
  }
}

void drawThreeDots(GraphicsContext& gc, Size s) {
  const double u = s.width / 128;
  gc.setColor(Color{1, 1, 1, 0.45});
  for (double y : {44.0, 64.0, 84.0}) dot(gc, {64 * u, y * u}, 5 * u);
}

void drawDiamond(GraphicsContext& gc, Size s) {
  const double u = s.width / 128;
  gc.setColor(kMark);
  // The two stems leave a gap from 50 to 78 units, and the diamond sits in it from 54 to 74.
  gc.fillRect(Rect(63 * u, 20 * u, 2 * u, 30 * u));
  gc.fillRect(Rect(63 * u, 78 * u, 2 * u, 30 * u));
  gc.setColor(Color{1, 1, 1, 0.5});
  gc.beginPath();
  gc.moveTo({64 * u, 54 * u});
  gc.lineTo({74 * u, 64 * u});
  gc.lineTo({64 * u, 74 * u});
  gc.lineTo({54 * u, 64 * u});
  gc.closePath();
  gc.fillPath();
}

void drawBar(GraphicsContext& gc, Size s) {
  const double u = s.width / 128;
  gc.setColor(Color{1, 1, 1, 0.22});
  gc.addRoundedRect(Rect(58 * u, 18 * u, 12 * u, 92 * u), 6 * u);
  gc.fillPath();
}

void drawChevron(GraphicsContext& gc, Size s) {
  const double u = s.width / 128;
  gc.setColor(Color{1, 1, 1, 0.45});
  gc.setLineWidth(6 * u);
  gc.beginPath();
  gc.moveTo({52 * u, 40 * u});
  gc.lineTo({76 * u, 64 * u});
  gc.lineTo({52 * u, 88 * u});
  gc.strokePath();
}

// The clock's face without hands: the hands are drawn on a copy of it.
void drawClockFace(GraphicsContext& gc, Size s) {
  const double u = s.width / 128;
  const Point c{64 * u, 64 * u};
  gc.setColor(Color{0.97, 0.97, 0.96, 1});
  dot(gc, c, 58 * u);
  gc.setColor(Color{0.35, 0.35, 0.38, 1});
  gc.setLineWidth(4 * u);
  gc.beginPath();
  gc.arc(c, 58 * u, 0, 2 * M_PI);
  gc.strokePath();
  for (int hour = 0; hour < 12; ++hour) {
    const double a = hour * M_PI / 6;
    // Every third hour gets a longer tick, from 42 rather than 47 out to 52 units, and a thicker
    // one.
    const double inner = hour % 3 == 0 ? 42 : 47;
    gc.setLineWidth((hour % 3 == 0 ? 4 : 2) * u);
    gc.beginPath();
    // Angle 0 points up because y subtracts the cosine, so hour 3 lies to the right.
    gc.moveTo({c.x + std::sin(a) * inner * u, c.y - std::cos(a) * inner * u});
    gc.lineTo({c.x + std::sin(a) * 52 * u, c.y - std::cos(a) * 52 * u});
    gc.strokePath();
  }
  gc.setColor(Color::black());
  dot(gc, c, 3 * u);
}

}  // namespace

void registerSeparatorImages(const std::function<void(const std::string& name, Size size,
                                                      Bundle::ImageDrawing drawing)>& add) {
  const Bundle::ImageDrawing styles[kSeparatorStyleCount] = {
      drawLine,    drawDottedLine, drawDoubleLine, drawFadingLine, drawThreeDots,
      drawDiamond, drawBar,        drawChevron,    drawClockFace,
  };
  // The order of styles gives each name's index; for example, index 8 is drawClockFace, named
  // "Separator8".
  for (int style = 0; style < kSeparatorStyleCount; ++style)
    add("Separator" + std::to_string(style), Size{128, 128}, styles[style]);
}

}  // namespace platform
