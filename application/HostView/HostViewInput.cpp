// Showing and dismissing the panel, the active row, the pointer poll, keys,
// actions and the scroll wheel.
#include <cmath>

#include "Services/PanelControl.h"
#include "ApplicationManager/ApplicationManager.h"
#include "DockManager/DockManager.h"
#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "QuorvantAction/QuorvantAction.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "common/Timer.h"
#include "maker-common/WeakBind.h"
#include "platform/Animation.h"
#include "platform/Mouse.h"
#include "platform/Window.h"

namespace {
// Period of the pointer poll timer started in windowWillBeDisplayed; each tick calls monitorMouse.
constexpr double kMousePollInterval = 0.05;
// Distance on either axis the pointer must travel before a move counts, used until the first
// significant move of a showing.
constexpr double kMouseThreshold = 20.0;
// Threshold used from the start after a mouse corner activation, and for the rest of a showing
// once a move has passed kMouseThreshold.
constexpr double kCornerMouseThreshold = 1.0;
// Accumulated vertical scroll past this in either direction fires one up or down action and
// restarts the sum.
constexpr double kVerticalScrollStep = 12;
// Horizontal scroll past this is only discarded; it fires no action.
constexpr double kHorizontalScrollStep = 10;
}  // namespace

// Prefers the window handed to windowWillBeDisplayed, held weakly, and falls back to the window
// the view sits in.
std::shared_ptr<platform::Window> HostView::hostWindow() const {
  if (auto w = window_.lock()) return w;
  return window();
}

bool HostView::mouseMonitorIsRunning() const {
  return mouseMonitorTimer_ && mouseMonitorTimer_->isRunning();
}

// Resets the per-showing state, starts the pointer poll, tells the managers and rows, then picks
// the active row: the matching default row, else the top row.
void HostView::windowWillBeDisplayed(const std::shared_ptr<platform::Window>& window,
                                     const platform::PlistDictionary& environment,
                                     int applicationActivationMethod) {
  window_ = window;
  environment_ = environment;
  activationMethod_ = applicationActivationMethod;
  // Scroll left over from an earlier showing must not fire an action in this one.
  accumulatedScrollAmount_ = platform::Point{0, 0};
  tabRowUnderMouse_.reset();
  // The previous showing's active row gives up its status without being recorded as
  // lastActiveTabRow_.
  if (activeTabRow_) {
    activeTabRow_->relinquishActiveStatus();
    activeTabRow_.reset();
  }
  // Baseline for the movement threshold, in window coordinates, so a pointer at rest where the
  // panel appears does not count as moved.
  lastMouseLocation_ = window ? window->convertPointFromScreen(platform::mouseLocation())
                              : platform::mouseLocation();
  // Any earlier poll timer is retired, keeping what done() returns, before the new timer replaces
  // it.
  if (mouseMonitorTimer_) mouseMonitorTimer_ = mouseMonitorTimer_->done();
  mouseMonitorTimer_ = Timer::timerWithName("Host View Mouse Poll", kMousePollInterval,
                                            weakBind(this, &HostView::monitorMouse));
  // After a mouse corner activation a 1-point move counts at once; otherwise the pointer must
  // first travel 20 points on one axis.
  mouseMovementThreshold_ = applicationActivationMethod == kActivationMethodMouseCorner
                                ? kCornerMouseThreshold
                                : kMouseThreshold;
  // While the panel shows, no application counts as actually in front.
  if (auto manager = quorvant ? quorvant->applicationManager() : nullptr)
    manager->windowWillBeDisplayed(window, environment, applicationActivationMethod);
  if (auto dock = quorvant ? quorvant->dockManager() : nullptr) dock->windowWillBeDisplayed(window);

  // Iterates a copy so a row callback that changes tabRows_ cannot invalidate the loop.
  const auto rows = tabRows_;
  // The content fades in a moment after these activations: what the rows
  // draw for it is drawn meanwhile, away from the main thread.
  const bool contentWaits = applicationActivationMethod == kActivationMethodCommandTab ||
                            applicationActivationMethod == kActivationMethodOptionTab;
  // The environment and the background-drawing flag are set before the layout pass below, which
  // already draws with them.
  for (const auto& row : rows) {
    row->noteEnvironment(environment);
    row->setDrawsNewlySeenItemsInBackground(contentWaits);
  }
  arrangeTabRowsAccordingToLargestNumberOfTabRowItemsWithAnimate(false);
  for (const auto& row : rows) {
    row->hostViewWillBeDisplayed();
    // Each matching default row is made active in turn, so when several rows match, the last one
    // in order ends up active.
    if ((applicationActivationMethod == kActivationMethodCommandTab &&
         row->isDefaultCommandTabRow()) ||
        (applicationActivationMethod == kActivationMethodOptionTab && row->isDefaultOptionTabRow()))
      setActiveTabRow(row, true);
  }
  // Falls back to the front row, index 0, when no default row matched or the activation was
  // neither Command-Tab nor Option-Tab.
  if (!activeTabRow_ && !tabRows_.empty()) setActiveTabRow(tabRows_.front(), true);
  // Only keyboard activations preselect an item; pointer activations leave selection to the
  // pointer.
  if (activeTabRow_ && (applicationActivationMethod == kActivationMethodCommandTab ||
                        applicationActivationMethod == kActivationMethodOptionTab))
    activeTabRow_->selectInitialItem();
  // Background drawing applies only to this setup, not to later redraws.
  for (const auto& row : rows) row->setDrawsNewlySeenItemsInBackground(false);
}

void HostView::windowWasDisplayed(const std::shared_ptr<platform::Window>&) {
  // displayed_ decides whether setActiveTabRow animates the scroll that brings the row into view.
  displayed_ = true;
  const auto rows = tabRows_;
  for (const auto& row : rows) row->hostViewWasDisplayed();
}

void HostView::windowWillBeDismissed(const std::shared_ptr<platform::Window>& window) {
  // A row still being moved settles into its slot first.
  endMovingTabRow(tabRowBeingMoved_, platform::Event{});
  if (auto manager = quorvant ? quorvant->applicationManager() : nullptr)
    manager->windowWillBeDismissed(window);
  if (auto dock = quorvant ? quorvant->dockManager() : nullptr) dock->windowWillBeDismissed(window);
  const auto rows = tabRows_;
  for (const auto& row : rows) row->hostViewWillBeDismissed();
  // The poll stops here, so no pointer tracking runs while the panel fades out.
  if (mouseMonitorTimer_) mouseMonitorTimer_ = mouseMonitorTimer_->done();
}

void HostView::windowWasDismissed(const std::shared_ptr<platform::Window>&) {
  displayed_ = false;
  // A drag still registered ends with the panel, and no item's pop-up
  // outlives it.
  if (quorvant) {
    quorvant->deregisterDragOperation();
    quorvant->dismissPopUpViewsForAllItems();
  }
  const auto rows = tabRows_;
  for (const auto& row : rows) row->hostViewWasDismissed();
  // Cleared last; lastActiveTabRow_ keeps the row so a later key or action can restore it.
  setActiveTabRow(nullptr, false);
}

void HostView::idle() {
  const auto rows = tabRows_;
  for (const auto& row : rows) row->idle();
}

// The outgoing row relinquishes its status and is remembered even when the same row is set again,
// in which case it regains the status at once; a null row only clears.
void HostView::setActiveTabRow(const std::shared_ptr<TabRow>& row, bool asDefault) {
  if (activeTabRow_) {
    auto previous = activeTabRow_;
    previous->relinquishActiveStatus();
    lastActiveTabRow_ = previous;
  }
  activeTabRow_ = row;
  if (!row) return;
  // Rows that overflow the screen shift so the row the user is in shows whole.
  scrollTabRowIntoView(row, displayed_);
  row->gainActiveStatusAsDefault(asDefault);
}

// A poll tick is a pointer check with no press.
void HostView::monitorMouse() {
  trackPointerAt(platform::mouseLocation(), false);
}

// A press takes the same path but is processed even when the pointer has not moved past the
// threshold.
void HostView::mouseDownMonitoredAt(platform::Point global) {
  trackPointerAt(global, true);
}

void HostView::trackPointerAt(platform::Point global, bool press) {
  auto window = hostWindow();
  const platform::Point p = window ? window->convertPointFromScreen(global) : global;
  // Measured per axis, not by distance: a move of 15 points on each axis with threshold 20 does
  // not count.
  const bool moved = std::fabs(lastMouseLocation_.x - p.x) >= mouseMovementThreshold_ ||
                     std::fabs(lastMouseLocation_.y - p.y) >= mouseMovementThreshold_;
  // A pointer that rests where the panel came up (or where a dialog left
  // it) is still over what it presses.
  if (!moved && !press) return;
  // Fires at most once per showing, since the threshold then drops to 1 point; never fires after a
  // corner activation.
  if (moved && mouseMovementThreshold_ == kMouseThreshold) {
    if (quorvant) quorvant->noteMouseHasMovedSignificatly();
    mouseMovementThreshold_ = kCornerMouseThreshold;
  }
  // While a row is moved the pointer moves it and nothing else: window y
  // grows upward, the view's downward.
  if (tabRowBeingMoved_) {
    // A press without a move does nothing while a row is being moved.
    if (!moved) return;
    // For example, the pointer going from window y 300 to 280 moves the row down by 20 in view
    // coordinates.
    moveTabRowBy(lastMouseLocation_.y - p.y);
    lastMouseLocation_ = p;
    return;
  }
  std::shared_ptr<TabRow> under;
  const auto rows = tabRows_;
  // The first row containing the point wins and receives the move in its own coordinates, old and
  // new points both converted.
  for (const auto& row : rows) {
    const platform::Point to = row->convertPointFromWindow(p);
    if (row->bounds().contains(to)) {
      under = row;
      row->mouseMovedWithinViewFromLocation(row->convertPointFromWindow(lastMouseLocation_), to);
      break;
    }
  }
  // A press short of the threshold leaves the measure of a significant move
  // where it was.
  if (moved) lastMouseLocation_ = p;
  // Exit is sent before enter, and the field is cleared before mouseExited so a reentrant call
  // sees no row under the pointer.
  if (under != tabRowUnderMouse_ && tabRowUnderMouse_) {
    auto exited = tabRowUnderMouse_;
    tabRowUnderMouse_.reset();
    exited->mouseExited(platform::Event{});
  }
  if (under && under != tabRowUnderMouse_) {
    tabRowUnderMouse_ = under;
    under->mouseEntered(platform::Event{});
  }
  // The active row follows the pointer: leaving all rows clears it, though lastActiveTabRow_ still
  // holds it.
  if (tabRowUnderMouse_ != activeTabRow_ && activeTabRow_) setActiveTabRow(nullptr, false);
  if (tabRowUnderMouse_ && tabRowUnderMouse_ != activeTabRow_)
    setActiveTabRow(tabRowUnderMouse_, false);
}

// Moves to the next non-empty row in the step's direction, wrapping, and keeps the selected
// column; the start row is examined last, and when every row is empty nothing changes.
void HostView::selectTabRowInDirection(int step) {
  if (tabRows_.empty()) return;
  auto start = activeTabRow_ ? activeTabRow_ : lastActiveTabRow_;
  std::int64_t column = 0;
  std::size_t from = 0;
  if (start) {
    // Absolute column, so rows scrolled by different amounts still line up.
    column = start->indexOfSelectedItem() + start->indexScrollOffset();
    from = static_cast<std::size_t>(start->index());
    // An index beyond the rows falls back to the first row.
    if (from >= tabRows_.size()) from = 0;
  }
  const std::size_t n = tabRows_.size();
  std::size_t i = from;
  for (std::size_t examined = 0; examined < n; ++examined) {
    // For example, with 4 rows starting at 3 and step 1, rows 0, 1, 2 and then 3 are examined.
    i = step > 0 ? (i + 1) % n : (i + n - 1) % n;
    auto row = tabRows_[i];
    if (row->numberOfItems() == 0) continue;
    setActiveTabRow(row, false);
    // The absolute column is turned back into this row's visible index; the row picks the nearest
    // item when it has fewer.
    row->selectItemAtIndexOrNearest(column - row->indexScrollOffset());
    return;
  }
}

void HostView::selectNextTabRow() {
  selectTabRowInDirection(1);
}

void HostView::selectPreviousTabRow() {
  selectTabRowInDirection(-1);
}

void HostView::handleAction(const std::shared_ptr<QuorvantAction>& action) {
  if (!action) return;
  // Both histories record every action, the row-selection ones included, before dispatch.
  appendToHistory(handledActionCodes_, action->code());
  appendToHistory(handledActions_, action);
  if (action->code() == kActionSelectNextTabRow) return selectNextTabRow();
  if (action->code() == kActionSelectPreviousTabRow) return selectPreviousTabRow();
  // A key or action arriving while the pointer is off all rows goes to the last active row,
  // restoring it first.
  if (!activeTabRow_ && lastActiveTabRow_) setActiveTabRow(lastActiveTabRow_, false);
  if (activeTabRow_) activeTabRow_->handleAction(action);
}

void HostView::keyDown(const platform::Event& event) {
  appendToHistory(receivedKeyCodes_, static_cast<int>(event.keyCode));
  if (!activeTabRow_ && lastActiveTabRow_) setActiveTabRow(lastActiveTabRow_, false);
  if (activeTabRow_) activeTabRow_->keyDown(event);
}

void HostView::mouseUpEventMonitored(const platform::Event& event) {
  ++mouseUpEventCount_;
  if (activeTabRow_) activeTabRow_->mouseUpEventMonitored(event);
}

// Converts the display location to screen, then window, then superview coordinates, the space
// hitTest takes; true only when a subview, not this view, is hit.
bool HostView::mouseDownEventIsWithinTabRow(const platform::Event& event) const {
  auto window = window_.lock();
  if (!window) window = this->window();
  platform::Point p = platform::globalPointFromDisplay(event.location);
  if (window) p = window->convertPointFromScreen(p);
  auto parent = superview();
  if (parent) p = parent->convertPointFromWindow(p);
  // hitTest is non-const, hence the cast.
  auto hit = const_cast<HostView*>(this)->hitTest(p);
  return hit && hit.get() != this;
}

void HostView::scrollWheel(const platform::Event& event) {
  ++scrollWheelEventCount_;
  accumulatedScrollAmount_.x += event.scrollDeltaX;
  accumulatedScrollAmount_.y += event.scrollDeltaY;
  // For example, deltas of -5, -5 and -5 sum to -15, fire upAction and restart at 0; a single
  // large delta still fires only one action.
  if (accumulatedScrollAmount_.y < -kVerticalScrollStep) {
    upAction();
    accumulatedScrollAmount_.y = 0;
  }
  if (accumulatedScrollAmount_.y > kVerticalScrollStep) {
    downAction();
    accumulatedScrollAmount_.y = 0;
  }
  // Horizontal scrolling only accumulates and is thrown away once past the step.
  if (accumulatedScrollAmount_.x < -kHorizontalScrollStep ||
      accumulatedScrollAmount_.x > kHorizontalScrollStep)
    accumulatedScrollAmount_.x = 0;
}

std::vector<std::shared_ptr<SpeechRecognitionDetails>>
HostView::getSpeechRecognitionDetailsWithEnvironment(const platform::PlistDictionary&) {
  // The controller's group first, then the rows' from the top.
  std::vector<std::shared_ptr<SpeechRecognitionDetails>> all;
  if (quorvant) all = quorvant->getSpeechRecognitionDetails();
  const auto rows = tabRows_;
  for (const auto& row : rows) {
    auto details = row->getSpeechRecognitionDetails();
    all.insert(all.end(), details.begin(), details.end());
  }
  return all;
}

void HostView::tabRowItemsHaveChanged(const std::shared_ptr<TabRow>& row) {
  // Items shifting beneath a pointer resting on the active row get a fresh move so hover state
  // matches what is now under it.
  if (row && row == tabRowUnderMouse_ && row == activeTabRow_) forceMouseMovedMessageToBeSent();
  platform::AnimationContext::runAnimationGroup([this](platform::AnimationContext&) {
    arrangeTabRowsAccordingToLargestNumberOfTabRowItemsWithAnimate(true);
  });
  // Every item change of a row is saved.
  saveState();
}

void HostView::settingsChanged() {
  const auto rows = tabRows_;
  for (const auto& row : rows) row->settingsChanged();
  // Relaid out unconditionally, unlike the item-count path, since settings may change the halo
  // sizes.
  arrangeTabRowsWithAnimate(false);
  // Settings may change how many rows fit, so the fit notice is rechecked.
  manageTabRowFitIssues();
}

void HostView::runScheduledRefreshes() {
  const auto rows = tabRows_;
  for (const auto& row : rows) row->runScheduledRefresh();
}
