/*
 * Implements the text field's setters, keyboard editing and drawing. Each setter stores its value
 * and marks the view for redrawing. Editing uses one all-or-nothing selection flag rather than a
 * caret, so a keystroke either replaces the whole text, when it is selected, or appends to it.
 * Drawing fills the background, strokes the bezel, paints the selection highlight behind the
 * measured text, and then draws the text inset by the cell margin.
 */
#include "platform/TextField.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// Horizontal inset on each side of the text, used by both sizeToFit and drawRect so that a fitted
// field shows its whole text.
constexpr double kCellMargin = 2;
}

TextField::TextField(Rect frame) : View(frame), font_(Font::systemFontOfSize(13)) {}

void TextField::setStringValue(const std::string& text) {
  text_ = text;
  // New text drops any selection, so the next keystroke appends instead of replacing.
  selected_ = false;
  setNeedsDisplay();
}

void TextField::selectText() {
  if (!editable_ && !selectable_) return;
  selected_ = true;
  setNeedsDisplay();
}

void TextField::insertText(const std::string& text) {
  if (!editable_) return;
  if (selected_) text_.clear();
  selected_ = false;
  text_ += text;
  setNeedsDisplay();
}

void TextField::deleteBackward() {
  if (!editable_) return;
  if (selected_) {
    text_.clear();
  } else if (!text_.empty()) {
    // One whole UTF-8 character.
    std::size_t end = text_.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
    text_.erase(end);
  }
  selected_ = false;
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
  // For example, text 40.3 wide and 15.2 high gives a frame 41 + 4 = 45 wide and 16 high.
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
  if (selected_ && editable_ && !text_.empty()) {
    const Size size = measureText(text_, font_);
    const double height = std::min(size.height, b.height());
    // In a flipped context y grows downward, so the highlight starts at the top edge; otherwise it
    // starts `height` below maxY.
    const double top = context.isFlipped() ? b.minY() : b.maxY() - height;
    context.setColor(Color{0.70, 0.84, 1.0, 1});
    context.fillRect(Rect(b.minX() + kCellMargin, top,
                          std::min(size.width, b.width() - 2 * kCellMargin), height));
  }
  context.drawText(text_, b.insetBy(kCellMargin, 0), font_, textColor_, alignment_);
}

}  // namespace platform
