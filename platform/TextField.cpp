#include "platform/TextField.h"

#include <cmath>

namespace platform {

namespace {
constexpr double kCellMargin = 2;
}

TextField::TextField(Rect frame) : View(frame), font_(Font::systemFontOfSize(13)) {}

void TextField::setStringValue(const std::string& text) {
  text_ = text;
  setNeedsDisplay();
}

void TextField::setFont(const Font& font) {
  font_ = font;
  setNeedsDisplay();
}

void TextField::setTextColor(Color color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextField::setAlignment(int alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void TextField::sizeToFit() {
  Size text = measureText(text_, font_);
  setFrameSize(Size{std::ceil(text.width) + 2 * kCellMargin, std::ceil(text.height)});
}

void TextField::drawRect(GraphicsContext& context, Rect) {
  Rect b = bounds();
  if (drawsBackground_) {
    context.setColor(backgroundColor_);
    context.fillRect(b);
  }
  if (bezeled_) {
    context.setColor(Color{0.6, 0.6, 0.6, 1});
    context.setLineWidth(1);
    context.strokeRect(b.insetBy(0.5, 0.5));
  }
  context.drawText(text_, b.insetBy(kCellMargin, 0), font_, textColor_, alignment_);
}

}  // namespace platform
