#include "HostView/HostView.h"

#include "QuorvantAction/QuorvantAction.h"
#include "Quorvant/Quorvant.h"
#include "common/Timer.h"
#include "maker-common/WeakBind.h"
#include "platform/Mouse.h"

#include <cmath>

std::shared_ptr<HostView> HostView::initWithMaximumFrame(platform::Rect frame) {
  return std::make_shared<HostView>(frame);
}

void HostView::setMaximumFrame(platform::Rect frame) {
  setFrame(frame);
  setNeedsDisplay();
}

void HostView::windowWillBeDisplayed(const std::shared_ptr<platform::Window>&,
                                     const platform::PlistDictionary& environment,
                                     int applicationActivationMethod) {
  applicationActivationMethod_ = applicationActivationMethod;
  environment_ = environment;
  mouseReference_ = platform::mouseLocation();
  mouseThreshold_ = applicationActivationMethod == 3 ? 1 : 20;
  if (mouseMonitor_) mouseMonitor_ = mouseMonitor_->done();
  mouseMonitor_ =
      Timer::timerWithName("Host View Mouse Poll", 0.05, weakBind(this, &HostView::monitorMouse));
}

void HostView::monitorMouse() {
  platform::Point p = platform::mouseLocation();
  if (std::fabs(p.x - mouseReference_.x) < mouseThreshold_ &&
      std::fabs(p.y - mouseReference_.y) < mouseThreshold_)
    return;
  mouseReference_ = p;
  mouseThreshold_ = 1;
  quorvant->noteMouseHasMovedSignificatly();
}

void HostView::windowWasDisplayed(const std::shared_ptr<platform::Window>&) { displayed_ = true; }

void HostView::windowWillBeDismissed(const std::shared_ptr<platform::Window>&) {
  if (mouseMonitor_) mouseMonitor_ = mouseMonitor_->done();
}

void HostView::windowWasDismissed(const std::shared_ptr<platform::Window>&) { displayed_ = false; }

void HostView::handleAction(const std::shared_ptr<QuorvantAction>& action) {
  if (!action) return;
  handledActionCodes_.push_back(action->code());
  handledActions_.push_back(action);
}

void HostView::idle() {}

void HostView::keyDown(const platform::Event& event) { receivedKeyCodes_.push_back(event.keyCode); }

void HostView::scrollWheel(const platform::Event&) { ++scrollWheelEventCount_; }

void HostView::mouseUpEventMonitored(const platform::Event&) { ++mouseUpEventCount_; }

// No rows yet, so no click lies within one.
bool HostView::mouseDownEventIsWithinTabRow(const platform::Event&) const {
  return false;
}

void HostView::settingsChanged() { setNeedsDisplay(); }

// The panel state file belongs to the rows; with no rows there is nothing to write.
void HostView::saveState() {}

void HostView::saveStateCoallesced() {}
