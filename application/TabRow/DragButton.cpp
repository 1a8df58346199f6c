/*
 * Tracks one press at a time. mouseDown highlights the button, tells the target and starts a watch
 * timer; mouseUp, whether it comes from the system or from the watch, clears the press, tells the
 * target and stops the timer.
 */
#include "TabRow/DragButton.h"

#include "common/Timer.h"
#include "platform/Mouse.h"

DragButton::~DragButton() {
  if (timer_) timer_->done();
}

void DragButton::mouseDown(const platform::Event& event) {
  highlighted_ = true;
  setNeedsDisplay();
  mouseDownEvent_ = event;
  if (auto target = dragTarget()) target->mouseDownInButton(event);
  if (timer_) timer_->done();
  std::weak_ptr<View> weakSelf = weak_from_this();
  timer_ = Timer::timerWithName("Drag Button Timer", kWatchInterval, [weakSelf](const std::any&) {
    auto self = std::static_pointer_cast<DragButton>(weakSelf.lock());
    if (!self || !self->mouseDownEvent_) return;
    // No mouse button is held while a press is still recorded, so the release was missed; the
    // stored press event stands in for it.
    if (platform::pressedMouseButtons() == 0) self->mouseUp(*self->mouseDownEvent_);
  });
}

void DragButton::mouseUp(const platform::Event& event) {
  if (!mouseDownEvent_) return;
  mouseDownEvent_.reset();
  highlighted_ = false;
  setNeedsDisplay();
  if (auto target = dragTarget()) target->mouseUpForButton(event);
  if (timer_) timer_ = timer_->done();
}
