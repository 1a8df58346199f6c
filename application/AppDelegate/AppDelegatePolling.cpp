// Input polling: the Command double tap, the screen corners and the release
// of Command or Option are no key presses a tap or a hot key can catch, so a
// timer reads the key map and the pointer. It runs only while there is
// something to watch: the panel up, the double tap or a corner on.
#include "AppDelegate/AppDelegate.h"
#include "Quorvant/Quorvant.h"
#include "common/Settings.h"
#include "platform/KeyCodes.h"
#include "platform/Mouse.h"
#include "platform/RunLoop.h"

namespace {
// Fast enough for a double tap; slower when only releases and corners count.
constexpr double kDoubleTapPollInterval = 0.05;
constexpr double kPollInterval = 0.25;
// A tap is a press of at most this long; taps count as double within it.
constexpr double kTapInterval = 0.5;
}  // namespace

void AppDelegate::installInputMonitor() {
  auto settings = quorvant->settings();
  const double interval = settings && settings->applicationActivatesOnCommandKeyDoubleTap()
                              ? kDoubleTapPollInterval
                              : kPollInterval;
  const bool watching = activationState_ == 1 ||
                        (settings && (settings->applicationActivatesOnCommandKeyDoubleTap() ||
                                      settings->applicationActivationViaCornerIsInPlay()));
  if (!watching) {
    // An idle program need not wake up to look at nothing.
    cancelInputMonitor();
    inputMonitorFrequency_ = interval;
    return;
  }
  if (inputMonitorIsRunning() && inputMonitorFrequency_ == interval) return;
  // Never two polls at once.
  if (inputMonitor_) inputMonitor_->invalidate();
  inputMonitor_ =
      platform::RunLoopTimer::make(interval, true, weakBind(this, &AppDelegate::monitorInput));
  platform::RunLoop::main().addTimer(inputMonitor_, platform::kDefaultRunLoopMode);
  inputMonitorFrequency_ = interval;
}

void AppDelegate::cancelInputMonitor() {
  if (inputMonitor_) inputMonitor_->invalidate();
  inputMonitor_.reset();
}

bool AppDelegate::inputMonitorIsRunning() const {
  return inputMonitor_ && inputMonitor_->isValid();
}

void AppDelegate::monitorInput() {
  platform::KeyMap keys;
  platform::getKeys(keys);
  if (activationState_ == 1) {
    const int mask = allowableDismissalMethods_;
    if ((mask & kDismissalMethodCommandTap) && monitorKeysForCommandTapKeyDismissal(keys))
      dismissApplicationWithInvocation(false, true);
    else if ((mask & kDismissalMethodOptionKeyLifted) && monitorKeysForOptionKeyDismissal(keys))
      dismissApplicationWithInvocation(true, false);
    else if ((mask & kDismissalMethodCommandKeyLifted) &&
             monitorKeysForCommandKeyLiftedDismissal(keys))
      dismissApplicationWithInvocation(true, false);
    else if ((mask & kDismissalMethodMouseCorner) && monitorMouseForCornerDismissal())
      dismissApplicationWithInvocation(false, true);
    return;
  }
  auto settings = quorvant->settings();
  if (!settings) return;
  if (settings->applicationActivatesOnCommandKeyDoubleTap() &&
      monitorKeysForCommandKeyDoubleTapActivation(keys)) {
    activateApplicationWithActivationMethod(kActivationMethodCommandDoubleTap);
    return;
  }
  if (settings->applicationActivationViaCornerIsInPlay() && monitorMouseForCornerActivation())
    activateApplicationWithActivationMethod(kActivationMethodMouseCorner);
}

bool AppDelegate::monitorKeysForCommandKeyDoubleTapActivation(const platform::KeyMap& keys) {
  const platform::Date now = platform::Date::now();
  if (lastTapCompletionTime_ && now.timeIntervalSince(*lastTapCompletionTime_) > kTapInterval)
    resetCommandKeyDoubleTapActivation();
  const int down = platform::keyMapHasKeyDown(keys, platform::kVK_Command) ? 1 : 0;
  if (down == activationKeyState_) return false;
  activationKeyState_ = down;
  if (down) {
    activationKeyStateDownStartTime_ = now;
    return false;
  }
  bool doubleTap = false;
  if (activationKeyStateDownStartTime_ &&
      now.timeIntervalSince(*activationKeyStateDownStartTime_) <= kTapInterval) {
    if (!lastTapCompletionTime_ || now.timeIntervalSince(*lastTapCompletionTime_) < kTapInterval) {
      if (++activationKeyTapCount_ >= 2) {
        doubleTap = true;
        activationKeyTapCount_ = 0;
      }
    }
    lastTapCompletionTime_ = now;
  } else {
    // A long press is no tap.
    resetCommandKeyDoubleTapActivation();
  }
  return doubleTap;
}

void AppDelegate::resetCommandKeyDoubleTapActivation() {
  activationKeyTapCount_ = 0;
  lastTapCompletionTime_.reset();
}

bool AppDelegate::monitorMouseForCornerActivation() {
  const platform::Point p = platform::mouseLocation();
  if (!deactivationCornerHasBeenExited_) {
    // After a dismissal the pointer must leave the last corner first.
    deactivationCornerHasBeenExited_ =
        locationIsAwayFromCornerOfScreenWithIndex(p, activationCorner_, activationScreenIndex_);
    return false;
  }
  auto settings = quorvant->settings();
  if (!settings) return false;
  activationCorner_ = 0;
  const bool wanted[4] = {settings->applicationActivatesViaTopLeftCorner(),
                          settings->applicationActivatesViaTopRightCorner(),
                          settings->applicationActivatesViaBottomLeftCorner(),
                          settings->applicationActivatesViaBottomRightCorner()};
  for (int corner = 1; corner <= 4; ++corner)
    if (wanted[corner - 1] && locationIsInAnyCorner(p, corner, activationScreenIndex_))
      activationCorner_ = corner;
  if (activationCorner_ == 0) return false;
  activationCornerHasBeenExited_ = false;
  return true;
}

bool AppDelegate::monitorMouseForCornerDismissal() {
  const platform::Point p = platform::mouseLocation();
  if (activationCornerHasBeenExited_) {
    if (!locationIsInCornerOfScreenWithIndex(p, activationCorner_, activationScreenIndex_))
      return false;
    deactivationCornerHasBeenExited_ = false;
    return true;
  }
  activationCornerHasBeenExited_ =
      locationIsAwayFromCornerOfScreenWithIndex(p, activationCorner_, activationScreenIndex_);
  return false;
}

bool AppDelegate::monitorKeysForOptionKeyDismissal(const platform::KeyMap& keys) const {
  return !platform::keyMapHasKeyDown(keys, platform::kVK_Option);
}

bool AppDelegate::monitorKeysForCommandKeyLiftedDismissal(const platform::KeyMap& keys) const {
  return !platform::keyMapHasKeyDown(keys, platform::kVK_Command);
}

bool AppDelegate::monitorKeysForCommandTapKeyDismissal(const platform::KeyMap& keys) {
  const bool down = platform::keyMapHasKeyDown(keys, platform::kVK_Command);
  // Command still held from Command-Tab is no new press.
  if (down && commandKeyMustBeLiftedBeforeItCanDismissQuorvant_) return false;
  commandKeyMustBeLiftedBeforeItCanDismissQuorvant_ = false;
  return down;
}
