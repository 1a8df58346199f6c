#include "Views/EventCaptureView.h"

#include "platform/Clock.h"

namespace {
constexpr double kIgnoreMouseUpsDuration = 0.5;
// Main thread only. A window of clock time rather than a flag cleared by a
// delayed block: the window closes by itself even when pending blocks are
// dropped, and a window opened on another clock never applies.
std::weak_ptr<platform::Clock> s_ignoreClock;
double s_ignoreUntil = 0;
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
  if (ignoresMouseUps()) return;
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
  // A second close within the window does not extend it.
  if (ignoresMouseUps()) return;
  s_ignoreClock = platform::currentClock();
  s_ignoreUntil = platform::clock().now() + kIgnoreMouseUpsDuration;
}

bool EventCaptureView::ignoresMouseUps() {
  auto clock = s_ignoreClock.lock();
  return clock && clock == platform::currentClock() && clock->now() < s_ignoreUntil;
}
