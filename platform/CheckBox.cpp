/*
 * Implements the check box as a Button in switch mode that keeps its own title, state, enabled
 * flag and press flag, and repaints after each change. A click counts only when mouseDown found
 * the box enabled and mouseUp then lands inside its bounds. performClick flips the state before
 * sending the action, so the action's handler already reads the new state.
 */
#include "platform/CheckBox.h"

#include <algorithm>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Menu.h"

namespace platform {

namespace {
constexpr double kBoxSize = 14;
constexpr double kTitleGap = 6;
}  // namespace

CheckBox::CheckBox(Rect frame) : Button(frame) {
  setButtonType(ButtonType::Switch);
}

std::shared_ptr<CheckBox> CheckBox::checkBoxWithTitle(const std::string& title, Rect frame,
                                                      Action action) {
  auto box = std::make_shared<CheckBox>(frame);
  box->setTitle(title);
  box->setAction(std::move(action));
  return box;
}

void CheckBox::setTitle(const std::string& title) {
  title_ = title;
  setNeedsDisplay();
}

void CheckBox::setState(int state) {
  // Any value other than kCellStateOn is stored as off, so the box only ever holds the two states.
  state_ = state == kCellStateOn ? kCellStateOn : kCellStateOff;
  setNeedsDisplay();
}

void CheckBox::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

bool CheckBox::performClick() {
  // A disabled box neither changes nor sends its action, and reports false.
  if (!enabled_) return false;
  setState(isOn() ? kCellStateOff : kCellStateOn);
  sendAction();
  return true;
}

void CheckBox::mouseDown(const Event&) {
  pressed_ = enabled_;
}

void CheckBox::mouseUp(const Event& event) {
  const bool wasPressed = pressed_;
  // The press is cleared before the test, so a later mouseUp without a fresh mouseDown does
  // nothing.
  pressed_ = false;
  if (wasPressed && bounds().contains(convertPointFromWindow(event.locationInWindow())))
    performClick();
}

void CheckBox::drawRect(GraphicsContext& context, Rect) {
  const Rect frame = bounds();
  // The box is 13 by 13, offset half a point so its 1-point outline sits on pixel boundaries, and
  // centred vertically on the frame like the title.
  const Rect box(frame.minX() + 1.5, frame.midY() - kBoxSize / 2 + 0.5, kBoxSize - 1, kBoxSize - 1);
  context.save();
  context.addRoundedRect(box, 3);
  context.setColor(isOn() && enabled_ ? selectedMenuItemColor() : Color::white());
  context.fillPath();
  context.addRoundedRect(box, 3);
  context.setColor({0, 0, 0, isOn() && enabled_ ? 0.35 : 0.3});
  context.setLineWidth(1);
  context.strokePath();
  // The tick is drawn even when the box is disabled, in grey instead of white, so a disabled box
  // still shows its state.
  if (isOn()) {
    context.setColor(enabled_ ? Color::white() : Color{0.45, 0.45, 0.45, 1});
    context.setLineWidth(2);
    context.beginPath();
    context.moveTo({box.minX() + 3, box.midY()});
    context.lineTo({box.minX() + 5.5, box.maxY() - 3});
    context.lineTo({box.maxX() - 3, box.minY() + 3});
    context.strokePath();
  }
  const Font font = Font::systemFontOfSize(13);
  const Size size = measureText(title_, font);
  // The title starts 20 points in, after the box and the gap; its width is clamped to zero when
  // the frame is narrower than that.
  const double left = frame.minX() + kBoxSize + kTitleGap;
  context.drawText(
      title_,
      Rect(left, frame.midY() - size.height / 2, std::max(0.0, frame.maxX() - left), size.height),
      font, enabled_ ? Color{0.1, 0.1, 0.1, 1} : Color{0.6, 0.6, 0.6, 1}, kTextAlignmentLeft);
  context.restore();
}

}  // namespace platform
