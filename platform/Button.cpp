/*
 * Places and draws a button's image and turns a press and release into its action. Each setter
 * stores its value and calls setNeedsDisplay so the next draw shows it. mouseDown only records a
 * press. mouseUp clears that record and calls sendAction (for PushButton, performClick) only when
 * the release falls inside the bounds. PushButton keeps its own pressed_ and enabled_ state, and
 * draws through drawPushButton unless it shows its image alone.
 */
#include "platform/Button.h"

#include <algorithm>

#include "platform/Drawing.h"
#include "platform/GraphicsContext.h"

namespace platform {

// A zero or negative image size gives an empty rect at the bounds' origin. AxesIndependently
// stretches to the bounds. None keeps factor 1, even for an image larger than the bounds. Example:
// a 100×50 image in 40×40 bounds gives factor min(0.4, 0.8) = 0.4, so a 40×20 rect centred 10
// points down.
Rect scaledImageRect(Size imageSize, Rect bounds, ImageScaling scaling) {
  if (imageSize.width <= 0 || imageSize.height <= 0) return Rect(bounds.origin, Size{0, 0});
  if (scaling == ImageScaling::AxesIndependently) return bounds;
  double factor = 1;
  if (scaling != ImageScaling::None) {
    factor = std::min(bounds.width() / imageSize.width, bounds.height() / imageSize.height);
    // ProportionallyDown never enlarges: a 10×10 image in 40×40 bounds would get factor 4, which
    // is cut back to 1.
    if (scaling == ImageScaling::ProportionallyDown) factor = std::min(factor, 1.0);
  }
  double w = imageSize.width * factor, h = imageSize.height * factor;
  return Rect(bounds.midX() - w / 2, bounds.midY() - h / 2, w, h);
}

void Button::setImage(std::shared_ptr<Image> image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void Button::setImagePosition(CellImagePosition position) {
  imagePosition_ = position;
  setNeedsDisplay();
}

void Button::setBordered(bool bordered) {
  bordered_ = bordered;
  setNeedsDisplay();
}

void Button::setImageScaling(ImageScaling scaling) {
  imageScaling_ = scaling;
  setNeedsDisplay();
}

// The target is checked only once one has been set; a button with no target sends its action
// whenever there is one. shared_from_this requires that the button be owned by a shared_ptr.
bool Button::sendAction() {
  if (!action_) return false;
  if (hasTarget_ && target_.expired()) return false;
  // The copy keeps the running function alive if the action calls setAction on this button.
  Action action = action_;  // the action may replace itself
  action(std::static_pointer_cast<Button>(shared_from_this()));
  return true;
}

void Button::mouseDown(const Event&) {
  pressed_ = true;
}

// The press is cleared before the test, so a release outside the button also ends the press. The
// window point is converted to this view's coordinates before it is compared with bounds.
void Button::mouseUp(const Event& event) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  if (wasPressed && bounds().contains(convertPointFromWindow(event.locationInWindow())))
    sendAction();
}

void Button::drawRect(GraphicsContext& context, Rect) {
  Rect box = bounds();
  if (bordered_) {
    context.setColor(Color{0.93, 0.93, 0.93, 1});
    context.fillRect(box);
    box = box.insetBy(4, 4);
  }
  // imagePosition_ starts as NoImage, so setImage alone draws nothing until a position is set.
  if (image_ && imagePosition_ != CellImagePosition::NoImage)
    context.drawImage(*image_, scaledImageRect(image_->size(), box, imageScaling_));
}

std::shared_ptr<PushButton> PushButton::buttonWithTitle(const std::string& title, Rect frame,
                                                        Action action) {
  auto button = std::make_shared<PushButton>(frame);
  button->setTitle(title);
  button->setAction(std::move(action));
  return button;
}

void PushButton::setTitle(const std::string& title) {
  title_ = title;
  setNeedsDisplay();
}

void PushButton::setKeyEquivalent(const std::string& key) {
  keyEquivalent_ = key;
  setNeedsDisplay();
}

void PushButton::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

bool PushButton::performClick() {
  return enabled_ && sendAction();
}

// A disabled button records no press, so its release sends nothing.
void PushButton::mouseDown(const Event&) {
  pressed_ = enabled_;
}

void PushButton::mouseUp(const Event& event) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  if (wasPressed && bounds().contains(convertPointFromWindow(event.locationInWindow())))
    performClick();
}

void PushButton::drawRect(GraphicsContext& context, Rect dirtyRect) {
  // An image-only button shows its image; the title stays its name.
  if (image() && imagePosition() == CellImagePosition::ImageOnly)
    return Button::drawRect(context, dirtyRect);
  drawPushButton(context, bounds(), title_, Font::systemFontOfSize(13),
                 enabled_ && keyEquivalent_ == "\r");
}

}  // namespace platform
