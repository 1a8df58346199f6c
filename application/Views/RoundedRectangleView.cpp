#include "Views/RoundedRectangleView.h"

#include <cmath>
#include <numbers>

static constexpr double kPi = std::numbers::pi;

using platform::GraphicsContext;
using platform::Rect;

RoundedRectangleView::RoundedRectangleView(Rect frame) : View(frame) {}

void RoundedRectangleView::setRenderBackground(bool flag) {
  renderBackground_ = flag;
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
    const Rect borderRect = r.insetBy(borderWidth_ - 2, borderWidth_ - 2);
    generatePathInContext(context, borderRect, cornerRadius_);
    context.setColor(*borderColor_);
    context.setLineWidth(borderWidth_);
    context.strokePath();
  }
}

void RoundedRectangleView::generatePathInContext(GraphicsContext& context, Rect withFrame,
                                                 double cornerRadius) {
  const double k = cornerRadius;
  const Rect& f = withFrame;
  context.beginPath();
  context.moveTo({f.minX() + k, f.minY()});
  context.arc({f.maxX() - k, f.minY() + k}, k, 3 * kPi / 2, 0);
  context.arc({f.maxX() - k, f.maxY() - k}, k, 0, kPi / 2);
  context.arc({f.minX() + k, f.maxY() - k}, k, kPi / 2, kPi);
  context.arc({f.minX() + k, f.minY() + k}, k, kPi, 3 * kPi / 2);
  context.closePath();
}
