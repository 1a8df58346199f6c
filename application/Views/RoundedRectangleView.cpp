/*
 * Draws a rounded rectangle inset from the bounds: first a fill, then a stroke over it. Each is
 * drawn only when it is enabled and has a colour.
 */
#include "Views/RoundedRectangleView.h"

using platform::GraphicsContext;
using platform::Rect;

RoundedRectangleView::RoundedRectangleView(Rect frame) : View(frame) {}

void RoundedRectangleView::setRenderBackground(bool flag) {
  renderBackground_ = flag;
  // Redraws so the change shows at once.
  setNeedsDisplay(true);
}

void RoundedRectangleView::setRenderBorder(bool flag) {
  renderBorder_ = flag;
  setNeedsDisplay(true);
}

void RoundedRectangleView::drawRect(GraphicsContext& context, Rect) {
  const Rect r = bounds().insetBy(inset_.width, inset_.height);
  if (renderBackground_ && backgroundColor_) {
    generatePathInContext(context, r, cornerRadius_);
    context.setColor(*backgroundColor_);
    context.fillPath();
  }
  if (renderBorder_ && borderColor_) {
    // Insets the border by borderWidth - 2 from the fill rectangle. A width of 4 moves it in by 2
    // points; a width of 1 moves it out by 1.
    const Rect borderRect = r.insetBy(borderWidth_ - 2, borderWidth_ - 2);
    generatePathInContext(context, borderRect, cornerRadius_);
    context.setColor(*borderColor_);
    context.setLineWidth(borderWidth_);
    context.strokePath();
  }
}

void RoundedRectangleView::generatePathInContext(GraphicsContext& context, Rect withFrame,
                                                 double cornerRadius) {
  // Only adds the path; the caller sets the colour and fills or strokes it.
  context.addRoundedRect(withFrame, cornerRadius);
}
