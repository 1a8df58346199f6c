#pragma once
// One application's automation settings (its saved state) and run-time
// state, keyed by bundle identifier. The application manager owns them.
#include "Services/ManagerServices.h"
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "maker-common/OwnedTimer.h"
#include "platform/Accessibility.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"

inline const std::string kBundleIdentifierKey = "BundleIdentifierKey";
inline const std::string kEnsureRunningSettingKey = "EnsureRunningSettingKey";
inline const std::string kAutoHideDurationKey = "AutoHideDurationKey";
inline const std::string kAutoQuitDurationKey = "AutoQuitDurationKey";
inline const std::string kAutoSaveFrequencyKey = "AutoSaveFrequencyKey";
inline const std::string kBringWindowsForwardTogetherKey = "BringWindowsForwardTogetherKey";
inline const std::string kPreventSleepWhenInFrontKey = "PreventSleepWhenInFrontKey";

class Application : public std::enable_shared_from_this<Application> {
 public:
  // A record with every setting at the value of a new record.
  static std::shared_ptr<Application> applicationWithBundleIdentifier(
      const std::string& bundleIdentifier);
  // A record whose state holds only the identifier.
  static std::shared_ptr<Application> initWithBundleIdentifier(const std::string& bundleIdentifier);
  static std::shared_ptr<Application> initWithState(const platform::PlistDictionary& state);

  std::string bundleIdentifier() const;
  // The running instance's name; empty when it does not run.
  std::string name();
  // The running instance, looked up again once the stored one terminated.
  std::shared_ptr<platform::RunningApplication> runningApplication();
  bool isRunning();
  platform::ProcessSerialNumber getProcessSerialNumber() const { return processSerialNumber_; }
  const platform::PlistDictionary& state() const { return state_; }

  int ensureRunningSetting() const;
  void setEnsureRunningSetting(int setting);
  int autoHideDuration() const;
  void setAutoHideDuration(int seconds);
  int autoQuitDuration() const;
  void setAutoQuitDuration(int minutes);
  int autoSaveFrequency() const;
  void setAutoSaveFrequency(int frequency);
  bool bringsWindowsForwardTogether() const;
  void setBringsWindowsForwardTogether(bool value);
  bool preventsSleepWhenInFront() const;
  void setPreventsSleepWhenInFront(bool value);

  // The automation step of one pass of the manager's tick.
  void idleWithIsEffectivelyInFront(bool effectivelyInFront, bool actuallyInFront);

  bool shouldBeEnsuredToBeRunning();
  // The phrase of the keep-running setting; nullopt outside 0 to 5.
  std::optional<std::string> ensureRunningSettingQualifierText() const;
  std::string dayAtWhichNextEligibleToAutoRun();
  // 1 Sunday to 7 Saturday, local time; a change of day ends an exemption.
  int dayOfWeek();
  bool isWorkDay(int weekday) const;
  bool isWeekDay(int weekday) const;
  bool isWeekendDay(int weekday) const;
  bool isWeekDayEvening(int weekday) const;

  void hide();
  void quit();
  // Without activation; false when the launch failed.
  bool launchWithKeepHidden(bool keepHidden);
  void stopDelayedLaunchTimer();
  void delayedLaunch();
  bool hasPendingDelayedLaunch() const { return delayedLaunchTimer_.isRunning(); }
  std::int64_t accumulatedBackgroundSeconds() const { return accumulatedBackgroundSeconds_; }

  // Bring-forward of the given application at once.
  static void activateApplication(const std::shared_ptr<platform::RunningApplication>& application);
  // Raises the unminimized windows, last to first (at most 100).
  void raiseAllWindows();
  // Makes the accessibility element when missing; whether there is one.
  bool createAccessibilityHook();
  // Logs the application element's attribute names; always 0.
  int getBadgeCount();

  static constexpr double kDelayedLaunchDelay = 5.0;
  bool wasQuitWithinQuorvant() const { return wasQuitWithinQuorvant_; }
  bool isExemptFromBeingLaunched() const { return isExemptFromBeingLaunched_; }

  struct Key {
    explicit Key() = default;
  };
  Application(Key, platform::PlistDictionary state);

  // What the record asks of the program: its manager hands them over.
  void setServices(ManagerServices services) { services_ = std::move(services); }

 private:
  ManagerServices services_;
  std::int64_t integerForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;

  platform::PlistDictionary state_;
  OwnedTimer delayedLaunchTimer_;
  platform::AXElement accessibilityHook_;
  platform::ProcessSerialNumber processSerialNumber_;
  int previousDayOfWeek_ = -1;
  std::int64_t accumulatedBackgroundSeconds_ = 0;
  bool isExemptFromBeingLaunched_ = false;
  bool wasQuitWithinQuorvant_ = false;
  bool wasActuallyInFront_ = false;
  std::shared_ptr<platform::RunningApplication> runningApplication_;
};
