/*
 * Shared drawing steps on a GraphicsContext: centred text, a luminance contrast test that picks
 * ink for a filled tile, the paths of a page with a folded corner, and the faces of a dialog and
 * its buttons. The page helpers only build paths, leaving colour and painting to the caller.
 */
#include "platform/Drawing.h"

#include <algorithm>
#include <cmath>

#include "platform/Menu.h"

namespace platform {

void drawCentredText(GraphicsContext& gc, const std::string& text, Rect box, const Font& font,
                     Color color) {
  // The text rect spans the box's full width but only the measured height, placed so its middle is
  // the box's middle: a box from y 0 to 20 and text 12 high give a rect from 4 to 16.
  const Size size = measureText(text, font);
  gc.drawText(text, Rect(box.minX(), box.midY() - size.height / 2, box.width(), size.height), font,
              color, kTextAlignmentCenter);
}

namespace {
double relativeLuminance(Color c) {
  auto linear = [](double v) {
    v = std::clamp(v, 0.0, 1.0);
    // Channels are clamped to 0...1, then the sRGB curve turns them into linear light; the weights
    // sum to 1, so white scores 1 and black 0.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}
}  // namespace

double contrastRatio(Color a, Color b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  // The brighter luminance always goes on top, so the ratio is at least 1: white against black
  // gives (1 + 0.05) / (0 + 0.05) = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color inkOnFill(Color fill) {
  // A black fill scores 21 against white and gets white ink; a white fill scores 1 and gets the
  // near black.
  return contrastRatio(Color::white(), fill) >= 3 ? Color::white() : Color{0.15, 0.15, 0.17, 1};
}

void addPageOutline(GraphicsContext& gc, Rect page, double fold) {
  gc.beginPath();
  gc.moveTo({page.minX(), page.minY()});
  gc.lineTo({page.maxX() - fold, page.minY()});
  gc.lineTo({page.maxX(), page.minY() + fold});
  gc.lineTo({page.maxX(), page.maxY()});
  gc.lineTo({page.minX(), page.maxY()});
  gc.closePath();
}

void addPageFold(GraphicsContext& gc, Rect page, double fold) {
  gc.beginPath();
  // Left open: only the two inner edges of the fold, from the cut's top end down and across to the
  // right edge.
  gc.moveTo({page.maxX() - fold, page.minY()});
  gc.lineTo({page.maxX() - fold, page.minY() + fold});
  gc.lineTo({page.maxX(), page.minY() + fold});
}

void drawDialogBox(GraphicsContext& gc, Rect bounds) {
  // The half-point inset keeps the 1-wide edge wholly inside the bounds instead of half outside
  // them.
  const Rect box = bounds.insetBy(0.5, 0.5);
  gc.addRoundedRect(box, 10);
  gc.setColor({0.93, 0.93, 0.93, 1});
  gc.fillPath();
  gc.addRoundedRect(box, 10);
  gc.setColor({0, 0, 0, 0.25});
  gc.setLineWidth(1);
  gc.strokePath();
}

void drawPushButton(GraphicsContext& gc, Rect frame, const std::string& title, const Font& font,
                    bool isDefault) {
  gc.addRoundedRect(frame.insetBy(0.5, 0.5), 5);
  gc.setColor(isDefault ? selectedMenuItemColor() : Color::white());
  gc.fillPath();
  gc.addRoundedRect(frame.insetBy(0.5, 0.5), 5);
  gc.setColor({0, 0, 0, isDefault ? 0.35 : 0.25});
  gc.strokePath();
  drawCentredText(gc, title, frame, font, isDefault ? Color::white() : Color{0.1, 0.1, 0.1, 1});
}

}  // namespace platform
