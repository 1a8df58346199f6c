/*
 * Keeps one application's settings in a property-list dictionary and runs its automation on each
 * pass of the manager's tick. The getters read `state_` and fall back to 0, false or an empty
 * string when a key is missing or holds another type. `runningApplication()` caches the running
 * instance and looks it up again once it has terminated; at that moment a quit made through
 * `quit()` turns into an exemption from relaunch. `idleWithIsEffectivelyInFront` is the central
 * step. While the application is down, it may schedule a delayed hidden launch, depending on the
 * keep-running setting and the local weekday and hour. While it runs, it counts background passes
 * and hides or quits it after the configured durations.
 */
#include "ApplicationManager/Application.h"

#include <ctime>

#include "ApplicationManager/ApplicationManager.h"
#include "Services/Notices.h"
#include "common/Settings.h"
#include "platform/Accessibility.h"
#include "platform/AppleScriptRunner.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Keyboard.h"
#include "platform/Log.h"
#include "platform/UserActivity.h"

using platform::PlistDictionary;
using platform::PlistValue;

// Every key is present: keep-running 0, -1 for both durations and the save frequency, and both
// flags false. With -1, `idleWithIsEffectivelyInFront` never hides or quits on its own.
std::shared_ptr<Application> Application::applicationWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  PlistDictionary state{{kBundleIdentifierKey, PlistValue(bundleIdentifier)},
                        {kEnsureRunningSettingKey, PlistValue(0)},
                        {kAutoHideDurationKey, PlistValue(-1)},
                        {kAutoQuitDurationKey, PlistValue(-1)},
                        {kAutoSaveFrequencyKey, PlistValue(-1)},
                        {kBringWindowsForwardTogetherKey, PlistValue(false)},
                        {kPreventSleepWhenInFrontKey, PlistValue(false)}};
  return std::make_shared<Application>(Key(), std::move(state));
}

// Only the identifier is stored, so the other getters read their defaults of 0 and false.
// `activateApplication` uses such a record only to look up a script.
std::shared_ptr<Application> Application::initWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  return std::make_shared<Application>(
      Key(), PlistDictionary{{kBundleIdentifierKey, PlistValue(bundleIdentifier)}});
}

// The dictionary is taken as given. `loadApplications` passes only dictionaries that hold a string
// identifier.
std::shared_ptr<Application> Application::initWithState(const PlistDictionary& state) {
  return std::make_shared<Application>(Key(), state);
}

Application::Application(Key, PlistDictionary state) : state_(std::move(state)) {}

// Because a missing or non-integer value reads as 0, a state without an auto-hide key behaves as a
// duration of 0, not -1.
std::int64_t Application::integerForKey(const std::string& key) const {
  const PlistValue* v = platform::find(state_, key);
  return v && v->isInteger() ? *v->integer() : 0;
}

bool Application::boolForKey(const std::string& key) const {
  const PlistValue* v = platform::find(state_, key);
  return v && v->isBoolean() && *v->boolean();
}

std::string Application::bundleIdentifier() const {
  const PlistValue* v = platform::find(state_, kBundleIdentifierKey);
  return v && v->isString() ? *v->string() : std::string();
}

std::string Application::name() {
  auto app = runningApplication();
  return app ? app->localizedName() : std::string();
}

// A terminated cached instance is dropped first. The quit flag then becomes the launch exemption
// and is cleared, so an application stopped by `quit()` is not relaunched by the next pass. The
// lookup takes the first instance with the identifier and remembers its process serial number,
// which `applicationWithProcessSerialNumber` matches against.
std::shared_ptr<platform::RunningApplication> Application::runningApplication() {
  if (runningApplication_ && runningApplication_->isTerminated()) {
    runningApplication_.reset();
    isExemptFromBeingLaunched_ = wasQuitWithinQuorvant_;
    wasQuitWithinQuorvant_ = false;
  }
  const std::string identifier = bundleIdentifier();
  if (!runningApplication_ && !identifier.empty()) {
    auto running =
        platform::RunningApplication::runningApplicationsWithBundleIdentifier(identifier);
    if (!running.empty()) {
      runningApplication_ = running.front();
      processSerialNumber_ = runningApplication_->processSerialNumber();
    }
  }
  return runningApplication_;
}

bool Application::isRunning() {
  auto app = runningApplication();
  return app && !app->isTerminated();
}

int Application::ensureRunningSetting() const {
  return static_cast<int>(integerForKey(kEnsureRunningSettingKey));
}
// Clearing the quit flag means a later termination after this change gives no exemption from the
// new setting.
void Application::setEnsureRunningSetting(int setting) {
  state_[kEnsureRunningSettingKey] = PlistValue(setting);
  wasQuitWithinQuorvant_ = false;
}
int Application::autoHideDuration() const {
  return static_cast<int>(integerForKey(kAutoHideDurationKey));
}
void Application::setAutoHideDuration(int seconds) {
  state_[kAutoHideDurationKey] = PlistValue(seconds);
}
int Application::autoQuitDuration() const {
  return static_cast<int>(integerForKey(kAutoQuitDurationKey));
}
void Application::setAutoQuitDuration(int minutes) {
  state_[kAutoQuitDurationKey] = PlistValue(minutes);
}
int Application::autoSaveFrequency() const {
  return static_cast<int>(integerForKey(kAutoSaveFrequencyKey));
}
void Application::setAutoSaveFrequency(int frequency) {
  state_[kAutoSaveFrequencyKey] = PlistValue(frequency);
}
bool Application::bringsWindowsForwardTogether() const {
  return boolForKey(kBringWindowsForwardTogetherKey);
}
void Application::setBringsWindowsForwardTogether(bool value) {
  state_[kBringWindowsForwardTogetherKey] = PlistValue(value);
}
bool Application::preventsSleepWhenInFront() const {
  return boolForKey(kPreventSleepWhenInFrontKey);
}
void Application::setPreventsSleepWhenInFront(bool value) {
  state_[kPreventSleepWhenInFrontKey] = PlistValue(value);
}

// A delayed launch is scheduled only when there is no exemption, no timer is pending, the setting
// wants the application running now, and the workspace finds its bundle. The timer holds a weak
// pointer, so a destroyed record never launches.
void Application::idleWithIsEffectivelyInFront(bool effectivelyInFront, bool actuallyInFront) {
  if (!isRunning()) {
    accumulatedBackgroundSeconds_ = 0;
    (void)dayOfWeek();
    if (!isExemptFromBeingLaunched_ && !delayedLaunchTimer_.isRunning() &&
        shouldBeEnsuredToBeRunning() &&
        platform::Workspace::shared().absolutePathForAppBundleWithIdentifier(bundleIdentifier())) {
      std::weak_ptr<Application> weak = weak_from_this();
      delayedLaunchTimer_.start(kDelayedLaunchDelay, false, [weak] {
        if (auto self = weak.lock()) self->delayedLaunch();
      });
    }
    return;
  }
  // Running again ends any exemption and cancels a pending launch, so a launch does not fire for
  // an application already up.
  isExemptFromBeingLaunched_ = false;
  stopDelayedLaunchTimer();
  if (effectivelyInFront) {
    accumulatedBackgroundSeconds_ = 0;
    if (preventsSleepWhenInFront()) platform::updateSystemActivity();
    // Windows come forward only on the pass where the application becomes actually front, not on
    // every pass it stays there.
    if (actuallyInFront && !wasActuallyInFront_ && bringsWindowsForwardTogether())
      ApplicationManager::bringForwardWindowsOfApplication(shared_from_this());
  }
  wasActuallyInFront_ = actuallyInFront;
  if (effectivelyInFront) return;

  // One count per background pass; with the manager's one-second tick this approximates seconds.
  ++accumulatedBackgroundSeconds_;
  auto settings = services_.settings;
  // In hide-all mode the per-application duration is ignored.
  if (settings && settings->activeApplicationsProviderHidesAllBackgroundApplications()) {
    // A held key, Caps Lock included, puts the hide off to a later pass.
    if (platform::currentModifierFlags() == 0) hide();
  } else {
    const int d = autoHideDuration();
    // A duration of 0 hides on the first background pass, and 30 hides from the 30th pass on.
    // `hide()` itself skips an application that is already hidden.
    if (d == 0 || (d > 0 && accumulatedBackgroundSeconds_ >= d)) hide();
  }
  // The duration is in minutes and is widened before multiplying. For example, 5 quits once 300
  // background passes have accumulated, unless the keep-running setting currently wants the
  // application running.
  const int q = autoQuitDuration();
  if (q != -1 && accumulatedBackgroundSeconds_ >= std::int64_t{q} * 60 &&
      !shouldBeEnsuredToBeRunning())
    quit();
}

void Application::stopDelayedLaunchTimer() {
  delayedLaunchTimer_.stop();
}

// The timer is stopped first, so `hasPendingDelayedLaunch` turns false and a failed launch can be
// scheduled again by a later pass.
void Application::delayedLaunch() {
  stopDelayedLaunchTimer();
  // A launch that fails is tried again at a later pass, unannounced.
  if (!launchWithKeepHidden(true)) return;
  if (services_.notices)
    services_.notices->displaySystemNotificationWithTitle(
        "Quorvant", platform::format("Ensuring that %@ is running (%@).", name(),
                                     ensureRunningSettingQualifierText().value_or("")));
}

// A throwaway record supplies the identifier to the manager's script lookup. No script means
// nothing happens, and script errors are ignored.
void Application::activateApplication(
    const std::shared_ptr<platform::RunningApplication>& application) {
  if (!application) return;
  auto record = Application::initWithBundleIdentifier(application->bundleIdentifier());
  const std::string source = ApplicationManager::bringForwardScriptForApplication(*record);
  if (source.empty()) return;
  platform::AppleScriptRunner script(source);
  (void)script.execute();
}

// The element is made only while the application runs and is kept once made.
bool Application::createAccessibilityHook() {
  if (!accessibilityHook_) {
    auto app = runningApplication();
    if (app && !app->isTerminated())
      accessibilityHook_ = platform::axApplicationElement(app->processIdentifier());
  }
  return static_cast<bool>(accessibilityHook_);
}

// Asks for at most 100 windows starting at index 0 and raises them in reverse order. A window
// whose minimized attribute cannot be read, or is not a boolean, is skipped.
void Application::raiseAllWindows() {
  if (!createAccessibilityHook()) return;
  std::vector<platform::AXElement> windows;
  if (platform::axCopyAttributeValues(accessibilityHook_, platform::kAXWindowsAttribute, 0, 100,
                                      windows) != platform::AXError::Success)
    return;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    platform::AXValue minimized;
    if (platform::axCopyAttributeValue(*it, platform::kAXMinimizedAttribute, minimized) !=
        platform::AXError::Success)
      continue;
    const bool* flag = std::get_if<bool>(&minimized);
    if (flag && !*flag) (void)platform::axPerformAction(*it, platform::kAXRaiseAction);
  }
}

// Joins with ", " the names of the four attributes that answer with a value or with no value. For
// example, if only the first and third answer, it logs those two names.
int Application::getBadgeCount() {
  if (!createAccessibilityHook()) return 0;
  std::string names;
  for (const std::string* attribute :
       {&platform::kAXWindowsAttribute, &platform::kAXTitleAttribute,
        &platform::kAXMainWindowAttribute, &platform::kAXHiddenAttribute}) {
    platform::AXValue value;
    const auto error = platform::axCopyAttributeValue(accessibilityHook_, *attribute, value);
    if (error == platform::AXError::Success || error == platform::AXError::NoValue)
      names += (names.empty() ? "" : ", ") + *attribute;
  }
  platform::logFormat("Accessibility attributes of %@: %@", bundleIdentifier(), names);
  return 0;
}

namespace {
// Converts the platform clock's seconds since 1970 to local calendar time.
std::tm localNow() {
  std::time_t t = static_cast<std::time_t>(platform::clock().secondsSince1970());
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
}  // namespace

// `tm_wday` 0 (Sunday) maps to 1 and 6 (Saturday) to 7. `previousDayOfWeek_` starts at -1, so the
// first call always counts as a change of day.
int Application::dayOfWeek() {
  int day = localNow().tm_wday + 1;
  if (day != previousDayOfWeek_) {
    previousDayOfWeek_ = day;
    isExemptFromBeingLaunched_ = false;
  }
  return day;
}

// Monday to Friday, hours 8 through 17: 17:45 counts and 18:00 does not.
bool Application::isWorkDay(int weekday) const {
  if (weekday == 1 || weekday == 7) return false;
  int hour = localNow().tm_hour;
  return hour >= 8 && hour <= 17;
}
// From 18:00 until midnight, Monday to Friday.
bool Application::isWeekDayEvening(int weekday) const {
  if (weekday == 1 || weekday == 7) return false;
  return localNow().tm_hour >= 18;
}
bool Application::isWeekDay(int weekday) const {
  return weekday >= 2 && weekday <= 6;
}
// This is the complement of `isWeekDay`, so any value outside 2 to 6 also counts as a weekend day.
bool Application::isWeekendDay(int weekday) const {
  return !isWeekDay(weekday);
}

// Settings 2 to 5 are evaluated against the current local day and hour; any value outside 1 to 5
// never keeps the application running.
bool Application::shouldBeEnsuredToBeRunning() {
  switch (ensureRunningSetting()) {
    case 1:
      return true;
    case 2:
      return isWorkDay(dayOfWeek());
    case 3:
      return isWeekDay(dayOfWeek());
    case 4:
      return isWeekendDay(dayOfWeek());
    case 5:
      return isWeekDayEvening(dayOfWeek());
    default:
      return false;
  }
}

std::optional<std::string> Application::ensureRunningSettingQualifierText() const {
  switch (ensureRunningSetting()) {
    case 0:
      return "never";
    case 1:
      return "at all times";
    case 2:
      return "during work days (8 to 6)";
    case 3:
      return "on week days";
    case 4:
      return "on weekend days";
    case 5:
      return "on work day evenings";
    default:
      return std::nullopt;
  }
}

// A `dayOfWeek()` of 6 or 7 means Friday or Saturday. For example, setting 3 on a Friday gives
// "Monday", and setting 4 on a Wednesday gives "Saturday".
std::string Application::dayAtWhichNextEligibleToAutoRun() {
  const bool fridayOrSaturday = dayOfWeek() >= 6;
  switch (ensureRunningSetting()) {
    case 0:
      return "never";
    case 1:
      return "tomorrow";
    case 2:
    case 3:
    case 5:
      return fridayOrSaturday ? "Monday" : "tomorrow";
    case 4:
      return fridayOrSaturday ? "tomorrow" : "Saturday";
    default:
      return "Never";
  }
}

void Application::hide() {
  auto app = runningApplication();
  if (app && !app->isTerminated() && !app->isHidden()) (void)app->hide();
}

// The flag is set even when nothing was running; it takes effect only at the next detected
// termination.
void Application::quit() {
  auto app = runningApplication();
  if (app && !app->isTerminated()) (void)app->terminate();
  wasQuitWithinQuorvant_ = true;
}

// Never activates the application. With `keepHidden` it also asks for a hidden launch, and the
// result reports only whether the launch request succeeded.
bool Application::launchWithKeepHidden(bool keepHidden) {
  platform::WorkspaceLaunchOptions options = platform::kWorkspaceLaunchWithoutActivation;
  if (keepHidden) options |= platform::kWorkspaceLaunchAndHide;
  return platform::Workspace::shared()
      .launchAppWithBundleIdentifier(bundleIdentifier(), options)
      .ok();
}
