/*
 * Keeps a label's text, font and colours in step with the cached attribute sets and measured text
 * size that drawing uses. It draws the text vertically centred over the rounded rectangle.
 */
#include "Views/LabelView.h"

using platform::Color;
using platform::Font;
using platform::GraphicsContext;
using platform::Rect;

LabelView::LabelView(Rect frame) : RoundedRectangleView(frame) {
  textColor_ = Color::white();
  shadowColor_ = Color::black();
  horizontalAlignment_ = platform::kTextAlignmentCenter;
  // setFont runs last, so the attributes are built from the colours and centring set above and the
  // text is measured.
  setFont(Font::systemFontOfSize(14));
}

void LabelView::setText(const std::string& text) {
  text_ = text;
  determineTextSize();
}

void LabelView::setFont(const Font& font) {
  font_ = font;
  updateTextAttributes();
  determineTextSize();
}

void LabelView::setTextColor(Color color) {
  textColor_ = color;
  updateTextAttributes();
}

void LabelView::setShadowColor(Color color) {
  shadowColor_ = color;
  updateTextAttributes();
}

// Both sets share alignment and font and differ only in colour. Alignment is read only here, so a
// changed alignment shows after the next font or colour change.
void LabelView::updateTextAttributes() {
  const int alignment = static_cast<int>(horizontalAlignment_);
  textAttributes_ = TextAttributes{alignment, font_, textColor_};
  shadowAttributes_ = TextAttributes{alignment, font_, shadowColor_};
}

void LabelView::determineTextSize() {
  // Measures with the attributes' font, which setFont rebuilds just before this.
  textSize_ = platform::measureText(text_, textAttributes_.font);
}

void LabelView::drawRect(GraphicsContext& context, Rect dirtyRect) {
  RoundedRectangleView::drawRect(context, dirtyRect);
  const Rect b = bounds();
  // Centres a box one point taller than the text. For example, with a height of 30 and a text
  // height of 17, d = (30 - 18) / 2 = 6.
  const double d = (b.height() - (1 + textHeight())) / 2;
  const Rect textRect(b.minX(), b.minY() + d, b.width(), b.height() - d);
  if (shadowed_) {
    // The shadow is drawn first, one point right and down, so the text lands on top of it.
    context.drawText(text_, textRect.offsetBy(1, 1), shadowAttributes_.font,
                     shadowAttributes_.foregroundColor, shadowAttributes_.alignment);
  }
  context.drawText(text_, textRect, textAttributes_.font, textAttributes_.foregroundColor,
                   textAttributes_.alignment);
}
