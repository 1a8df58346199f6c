#include "Views/EventCaptureView.h"

#include "maker-common/Threads.h"

namespace {
constexpr double kIgnoreMouseUpsDuration = 0.5;
// Main thread only.
bool s_ignoreMouseUps = false;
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
  if (s_ignoreMouseUps) return;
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
  if (s_ignoreMouseUps) return;
  s_ignoreMouseUps = true;
  executeBlockOnMainThread([] { s_ignoreMouseUps = false; }, kIgnoreMouseUpsDuration);
}

bool EventCaptureView::ignoresMouseUps() {
  return s_ignoreMouseUps;
}
