#include "Views/EventCaptureView.h"

#include "platform/Clock.h"

namespace {
constexpr double kIgnoreMouseUpsDuration = 0.5;
// Main thread only. A deadline on the clock that set it, rather than a flag
// cleared by a delayed block: a dropped block can never leave it set.
double s_ignoreMouseUpsUntil = 0;
const platform::Clock* s_ignoreMouseUpsClock = nullptr;

bool ignoringMouseUps() {
  return s_ignoreMouseUpsClock == &platform::clock() &&
         platform::clock().now() < s_ignoreMouseUpsUntil;
}
}  // namespace

EventCaptureView::EventCaptureView(platform::Rect frame) : View(frame) {}

// None of these hands the event on: what the flags do not choose is swallowed.
void EventCaptureView::scrollWheel(const platform::Event& event) {
  if (auto d = delegate(); d && (eventFlags_ & kEventCaptureScrollWheel))
    d->scrollWheel(event, *this);
}

void EventCaptureView::mouseDown(const platform::Event& event) {
  if (auto d = delegate(); d && (eventFlags_ & kEventCaptureMouseDown)) d->mouseDown(event, *this);
}

void EventCaptureView::mouseUp(const platform::Event& event) {
  if (ignoringMouseUps()) return;
  if (auto d = delegate(); d && (eventFlags_ & kEventCaptureMouseUp)) d->mouseUp(event, *this);
}

void EventCaptureView::rightMouseDown(const platform::Event& event) {
  if (auto d = delegate(); d && (eventFlags_ & kEventCaptureRightMouseDown))
    d->rightMouseDown(event, *this);
}

void EventCaptureView::rightMouseUp(const platform::Event& event) {
  if (auto d = delegate(); d && (eventFlags_ & kEventCaptureRightMouseUp))
    d->rightMouseUp(event, *this);
}

void EventCaptureView::keyDown(const platform::Event& event) {
  if (auto d = delegate(); d && (eventFlags_ & kEventCaptureKeyDown)) d->keyDown(event, *this);
}

void EventCaptureView::notePopUpMenuDidClose() {
  if (ignoringMouseUps()) return;
  s_ignoreMouseUpsClock = &platform::clock();
  s_ignoreMouseUpsUntil = platform::clock().now() + kIgnoreMouseUpsDuration;
}

bool EventCaptureView::ignoresMouseUps() {
  return ignoringMouseUps();
}
