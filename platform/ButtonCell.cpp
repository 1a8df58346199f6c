/*
 * Draws one button bezel and its title into a graphics context, using only the cell's current
 * settings. A rounded path is filled in a colour that depends on style and state. The textured
 * style gets a lighter upper half. The path is then outlined, and the title is centred vertically,
 * clipped to the frame and coloured by state and enabled flag. The whole drawing sits between one
 * save and restore, so the caller's clip and colour come back unchanged.
 */
#include "platform/ButtonCell.h"

#include <algorithm>

#include "platform/Color.h"

namespace platform {

namespace {
// Room between a left- or right-aligned title and the bezel's end.
constexpr double kTitleInset = 7;

// RoundRect gives half the height, a pill shape. TexturedRounded gives 4, and Rounded gives 5.
double cornerRadius(BezelStyle style, Rect frame) {
  switch (style) {
    case BezelStyle::RoundRect:
      return frame.height() / 2;
    case BezelStyle::TexturedRounded:
      return 4;
    case BezelStyle::Rounded:
      break;
  }
  return 5;
}

// An on state always uses the same dark fill; off uses white, or light gray for the textured
// style.
Color bezelFill(BezelStyle style, bool on) {
  if (on) return {0.55, 0.55, 0.57, 1};
  return style == BezelStyle::TexturedRounded ? Color{0.86, 0.86, 0.87, 1} : Color::white();
}
}  // namespace

ButtonCell::ButtonCell() : font_(Font::systemFontOfSize(13)) {}

void ButtonCell::drawWithFrame(GraphicsContext& context, Rect frame) const {
  // A frame one point wide or high or less draws nothing.
  if (frame.width() <= 1 || frame.height() <= 1) return;
  const bool on = state_ == kCellStateOn;
  // Insetting by half a point keeps the one-point outline, which is centred on the path, inside
  // the frame.
  const Rect edge = frame.insetBy(0.5, 0.5);
  // The radius never exceeds half the inset height. Example: a Rounded bezel in a 6-point-high
  // frame has edge height 5, so its radius is min(5, 2.5) = 2.5.
  const double radius = std::min(cornerRadius(bezelStyle_, edge), edge.height() / 2);
  context.save();
  context.addRoundedRect(edge, radius);
  context.setColor(bezelFill(bezelStyle_, on));
  context.fillPath();
  if (bezelStyle_ == BezelStyle::TexturedRounded && !on) {
    // The textured look: a lighter upper half.
    context.save();
    context.clipToRect(Rect(edge.minX(), edge.minY(), edge.width(), edge.height() / 2));
    context.addRoundedRect(edge, radius);
    context.setColor({1, 1, 1, 0.45});
    context.fillPath();
    context.restore();
  }
  context.addRoundedRect(edge, radius);
  context.setColor({0, 0, 0, bezelStyle_ == BezelStyle::TexturedRounded ? 0.4 : 0.28});
  context.setLineWidth(1);
  context.strokePath();

  Color text = on ? Color::white() : Color{0.1, 0.1, 0.1, 1};
  if (!enabled_) text = on ? Color{0.85, 0.85, 0.85, 1} : Color{0.6, 0.6, 0.6, 1};
  const Size size = measureText(title_, font_);
  Rect box(frame.minX(), frame.midY() - size.height / 2, frame.width(), size.height);
  // Left and right titles are kept 7 points from each end, with the width floored at 0 for narrow
  // frames. Any other alignment value is drawn centred.
  if (alignment_ == kTextAlignmentLeft || alignment_ == kTextAlignmentRight)
    box = Rect(box.minX() + kTitleInset, box.minY(), std::max(0.0, box.width() - 2 * kTitleInset),
               box.height());
  const int alignment = alignment_ == kTextAlignmentLeft || alignment_ == kTextAlignmentRight
                            ? alignment_
                            : kTextAlignmentCenter;
  // The clip keeps a long title inside the frame; the restore below removes it.
  context.clipToRect(frame);
  context.drawText(title_, box, font_, text, alignment);
  context.restore();
}

}  // namespace platform
