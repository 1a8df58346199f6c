// The event tap: the session's keys and clicks, seen ahead of every
// application. It catches Command-Tab and Option-Shift-Tab, takes every key
// press while the panel is active, and turns clicks outside the panel into a
// dismissal.
#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "common/Settings.h"
#include "platform/KeyCodes.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"

namespace {
// Left and right mouse down, key down and up, scroll wheel.
constexpr platform::EventMask kTappedEventMask = 0x400C0A;
// The Tab tests' hot-key identifiers, handed on to the hot-key path.
constexpr int kTabHotKeyID = 1000;
constexpr int kShiftTabHotKeyID = 1001;
// The main display's menu bar, in display coordinates (y down).
constexpr double kMenuBarBottom = 22;
constexpr double kTabRowClickGrace = 0.1;

const std::string kDismissDueToMouseDown = "dismissDueToMouseDownInOtherApplication";
const std::string kProcessCommandTab = "processCommandTabWithHotKeyID";
const std::string kProcessOptionTab = "processOptionTabWithHotKeyID";
const std::string kKeyDown = "keyDown";

bool has(std::uint64_t flags, std::uint64_t bits) {
  return (flags & bits) == bits;
}
}  // namespace

// The tap's callback: a plain function that reaches the delegate through the
// process-wide weak reference.
std::optional<platform::Event> tappedEventOccured(platform::EventType type,
                                                  const platform::Event& event) {
  auto delegate = appDelegate.lock();
  if (!delegate) return event;
  switch (type) {
    case platform::kEventLeftMouseDown:
    case platform::kEventRightMouseDown:
      return delegate->processTappedMouseDownEvent(event);
    case platform::kEventKeyDown:
    case platform::kEventKeyUp:
      return delegate->processTappedKeyEvent(event, type);
    case platform::kEventScrollWheel:
      return delegate->processTappedScrollWheelEvent(event);
    default:
      // The disabled notices among them: the utility timer repairs the tap.
      return event;
  }
}

void AppDelegate::installEventTaps() {
  eventTap_ = platform::EventTap::create(
      platform::EventTapLocation::HID, platform::EventTapPlacement::HeadInsert,
      platform::EventTapOptions::Default, kTappedEventMask, tappedEventOccured);
  if (!eventTap_) return;
  eventTapSource_ = eventTap_->runLoopSource();
  eventTap_->setEnabled(true);
  auto& loop = platform::RunLoop::main();
  for (const auto& mode : runLoopModesToTap_) loop.addSource(eventTapSource_, mode);
}

void AppDelegate::removeEventTaps() {
  if (!eventTap_) return;
  eventTap_->setEnabled(false);
  auto& loop = platform::RunLoop::main();
  for (const auto& mode : runLoopModesToTap_) loop.removeSource(eventTapSource_, mode);
  eventTap_->invalidate();
  eventTapSource_.reset();
  eventTap_.reset();
}

std::optional<platform::Event> AppDelegate::processTappedKeyEvent(const platform::Event& event,
                                                                  platform::EventType type) {
  // A dialog of ours is open: it gets its keys untouched.
  if (userInteractionLevel() > 0) return event;
  const std::uint16_t keyCode = event.keyCode;
  const std::uint64_t flags = event.flags;

  bool monitorsSwallow = false;
  for (const auto& monitor : keyEventMonitors())
    if (monitor && monitor->monitorKeyEvent(event, type, keyCode, flags)) monitorsSwallow = true;

  auto& loop = platform::RunLoop::main();
  auto settings = quorvant->settings();
  if (keyCode == platform::kVK_Tab && settings) {
    const bool keyDown = type == platform::kEventKeyDown;
    if (settings->applicationActivatesOnOptionTab() &&
        has(flags, platform::kModifierOption | platform::kModifierShift) &&
        !(flags & kCGEventFlagsMaskNonAlternateShift)) {
      if (keyDown)
        loop.performAfterDelay(
            performToken_, kProcessOptionTab,
            weakBind(this, &AppDelegate::processOptionTabWithHotKeyID, kShiftTabHotKeyID), 0);
      return std::nullopt;
    }
    if (settings->applicationActivatesOnCommandTab() && (flags & platform::kModifierCommand)) {
      int hotKeyID = 0;
      if (!(flags & kCGEventFlagsMaskNonCommand))
        hotKeyID = kTabHotKeyID;
      else if ((flags & platform::kModifierShift) && !(flags & kCGEventFlagsMaskNonCommandShift))
        hotKeyID = kShiftTabHotKeyID;
      if (hotKeyID) {
        if (keyDown)
          loop.performAfterDelay(
              performToken_, kProcessCommandTab,
              weakBind(this, &AppDelegate::processCommandTabWithHotKeyID, hotKeyID), 0);
        return std::nullopt;
      }
    }
  }

  if (activationState_ == 1 && type == platform::kEventKeyDown) {
    // The front application gets no keys while the panel is up; our own key
    // handling gets a plain key event (codes and flags, no characters).
    auto keyEvent = platform::Event::keyEvent(platform::kEventKeyDown, platform::Point{}, flags, 0,
                                              0, "", "", false, keyCode);
    loop.performAfterDelay(performToken_, kKeyDown, weakBind(this, &AppDelegate::keyDown, keyEvent),
                           0);
    return std::nullopt;
  }
  if (monitorsSwallow) return std::nullopt;
  return event;
}

std::optional<platform::Event> AppDelegate::processTappedMouseDownEvent(
    const platform::Event& event) {
  for (const auto& monitor : mouseEventMonitors())
    if (monitor && monitor->monitorMouseEvent(event)) return std::nullopt;

  if (userInteractionLevel() > 0 || activationState_ != 1 || popUpMenuIsBeingDisplayed())
    return event;

  auto& loop = platform::RunLoop::main();
  auto dismissAfter = [&](double delay) {
    loop.performAfterDelay(performToken_, kDismissDueToMouseDown,
                           weakBind(this, &AppDelegate::dismissDueToMouseDownInOtherApplication),
                           delay);
  };
  const platform::Point p = event.location;
  if (activationScreen().contains(p) && p.y >= 0 && p.y <= kMenuBarBottom) {
    // A click in the menu bar ends the panel and opens no menu.
    dismissAfter(0);
    return std::nullopt;
  }
  if (hostView_ && hostView_->mouseDownEventIsWithinTabRow(event)) {
    // The click goes to the panel, which cancels this when it gets it.
    dismissAfter(kTabRowClickGrace);
    return event;
  }
  dismissAfter(0);
  return std::nullopt;
}

std::optional<platform::Event> AppDelegate::processTappedScrollWheelEvent(
    const platform::Event& event) {
  invokeMoreMenuItem();
  return event;
}

void AppDelegate::monitorMouseDown(const platform::Event& event) {
  platform::RunLoop::main().cancelPerformRequests(performToken_, kDismissDueToMouseDown);
  // The pointer watch catches up before the press is handled: a press that
  // comes before the watch's next look, or from a pointer that has not moved
  // since the panel came up, still meets the item under it selected, so the
  // row sees it and can grow it into the item's drag.
  if (!hostView_) return;
  auto window = hostView_->window();
  if (!window || !window->isVisible()) return;
  if (event.windowNumber == window->windowNumber())
    hostView_->mouseDownMonitoredAt(event.globalLocation());
  else
    hostView_->monitorMouse();
}

void AppDelegate::monitorMouseUp(const platform::Event& event) {
  if (hostView_) hostView_->mouseUpEventMonitored(event);
}

bool AppDelegate::scrollWheel(const platform::Event& event) {
  if (userInteractionLevel() > 0) return false;
  if (hostView_) hostView_->scrollWheel(event);
  return true;
}
