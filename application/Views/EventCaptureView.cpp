#include "Views/EventCaptureView.h"

#include "maker-common/Threads.h"

namespace {
constexpr double kIgnoreMouseUpsDuration = 0.5;
// Main thread only.
bool s_ignoreMouseUps = false;
}  // namespace

EventCaptureView::EventCaptureView(platform::Rect frame) : View(frame) {}

void EventCaptureView::notePopUpMenuDidClose() {
  s_ignoreMouseUps = true;
  executeBlockOnMainThread([] { s_ignoreMouseUps = false; }, kIgnoreMouseUpsDuration);
}

bool EventCaptureView::ignoresMouseUps() {
  return s_ignoreMouseUps;
}
