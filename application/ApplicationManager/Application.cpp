#include "ApplicationManager/Application.h"

#include <ctime>

#include "platform/Clock.h"

using platform::PlistDictionary;
using platform::PlistValue;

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

std::shared_ptr<Application> Application::initWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  return std::make_shared<Application>(
      Key(), PlistDictionary{{kBundleIdentifierKey, PlistValue(bundleIdentifier)}});
}

std::shared_ptr<Application> Application::initWithState(const PlistDictionary& state) {
  return std::make_shared<Application>(Key(), state);
}

Application::Application(Key, PlistDictionary state) : state_(std::move(state)) {}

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

void Application::idleWithIsEffectivelyInFront(bool effectivelyInFront, bool actuallyInFront) {
  // The automation itself arrives with the per-application settings menu.
  (void)effectivelyInFront;
  (void)actuallyInFront;
}

namespace {
std::tm localNow() {
  std::time_t t = static_cast<std::time_t>(platform::clock().secondsSince1970());
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
}  // namespace

int Application::dayOfWeek() {
  int day = localNow().tm_wday + 1;
  if (day != previousDayOfWeek_) {
    previousDayOfWeek_ = day;
    isExemptFromBeingLaunched_ = false;
  }
  return day;
}

bool Application::isWorkDay(int weekday) const {
  if (weekday == 1 || weekday == 7) return false;
  int hour = localNow().tm_hour;
  return hour >= 8 && hour <= 17;
}
bool Application::isWeekDayEvening(int weekday) const {
  if (weekday == 1 || weekday == 7) return false;
  return localNow().tm_hour >= 18;
}
bool Application::isWeekDay(int weekday) const {
  return weekday >= 2 && weekday <= 6;
}
bool Application::isWeekendDay(int weekday) const {
  return !isWeekDay(weekday);
}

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

void Application::quit() {
  auto app = runningApplication();
  if (app && !app->isTerminated()) (void)app->terminate();
  wasQuitWithinQuorvant_ = true;
}

void Application::launchWithKeepHidden(bool keepHidden) {
  platform::WorkspaceLaunchOptions options = platform::kWorkspaceLaunchWithoutActivation;
  if (keepHidden) options |= platform::kWorkspaceLaunchAndHide;
  (void)platform::Workspace::shared().launchAppWithBundleIdentifier(bundleIdentifier(), options);
}
