/*
 * Tracks running applications, the front one and the recently used ones, keeps per-application
 * records that carry automation settings, and acts on other applications. The manager lives in a
 * shared_ptr (enable_shared_from_this) because its delayed steps capture a weak reference and do
 * nothing once it is gone. Callers queue callbacks with executeBlockOnMainThread. Each pass of
 * monitorPendingExecutionsWithEffectiveFrontApplicationIdenifier runs the queued callbacks whose
 * bundle identifier matches the effective front application. The delayed work for hiding and for
 * bringing windows forward shares performToken_, so cancelBringingForwardWindowsOfApplication can
 * drop the bring-forward request by name without touching a hide in progress.
 */
#pragma once
// Knows which applications run, which one is (effectively) in front, which
// ones were used recently and which carry automation settings; runs a tick
// once a second for the automation and the pending executions; acts on
// other applications (hide the front one, bring windows forward, launch,
// activate, quit).
#include "Services/ManagerServices.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ApplicationManager/Application.h"
#include "ApplicationManager/PendingExecution.h"
#include "ApplicationManager/RecentApplication.h"
#include "maker-common/Notifications.h"
#include "maker-common/OwnedTimer.h"
#include "platform/RunLoop.h"
#include "platform/Workspace.h"

namespace platform {
class Window;
class Image;
}  // namespace platform

using RunningApplicationList = std::vector<std::shared_ptr<platform::RunningApplication>>;
using ApplicationPointer = std::shared_ptr<platform::RunningApplication>;

inline const std::string kUnknownBundleIdentifier = "????";
// Looked up by ensureApplicationIsHidden, which makes the Finder active when an application stays
// visible after being hidden.
inline const std::string kFinderBundleIdentifier = "com.apple.finder";

class ApplicationManager : public std::enable_shared_from_this<ApplicationManager> {
 public:
  // Static factory; when no services are given, they default to a value-initialized
  // ManagerServices.
  static std::shared_ptr<ApplicationManager> applicationManager(ManagerServices services = {});
  ~ApplicationManager();

  ApplicationPointer frontApplication() const { return frontApplication_; }
  const RunningApplicationList& runningApplications() const { return runningApplications_; }
  const RecentApplicationList& recentApplications() const { return recentApplications_; }
  const std::vector<std::shared_ptr<Application>>& applications() const { return applications_; }

  // Panel notices from the host view.
  void windowWillBeDisplayed(const std::shared_ptr<platform::Window>& window,
                             const platform::PlistDictionary& environment,
                             std::int32_t applicationActivationMethod);
  void windowWillBeDismissed(const std::shared_ptr<platform::Window>& window);
  bool quorvantUIIsVisible() const { return quorvantUIIsVisible_; }

  // Records.
  std::shared_ptr<Application> applicationWithBundleIdentifier(const std::string& bundleIdentifier);
  std::shared_ptr<Application> applicationWithBundleIdentifier(const std::string& bundleIdentifier,
                                                               bool createIfNone);
  std::shared_ptr<Application> applicationWithProcessSerialNumber(
      const platform::ProcessSerialNumber& psn);
  bool applicationWithBundleIdentifierIsRunning(const std::string& bundleIdentifier);
  bool applicationWithBundleIdentifierCanBeConsideredFrontMost(
      const std::string& bundleIdentifier) const;
  std::shared_ptr<Application> mostRecentEffectiveFrontApplication();

  // Front application. Nullopt stands for no identifier.
  std::optional<std::string> getEffectiveFrontApplicationBundleIdentifier();
  void addMostRecentEffectiveFrontMostApplicationBundleIdentifier(
      const std::optional<std::string>& bundleIdentifier);
  void removeApplicationBundleIdentifierFromRecentEffectiveFrontMostApplications(
      const std::string& bundleIdentifier);
  const std::vector<std::string>& recentFrontMostApplicationBundleIdentifiers() const {
    return recentFrontMost_;
  }
  std::optional<std::string> bundleIdentifierFromProcessSerialNumber(
      const platform::ProcessSerialNumber& psn) const;
  bool runningApplicationIsUserFacingApplication(const ApplicationPointer& application);

  // Workspace handlers.
  void applicationDidLaunch();
  void runningApplicationsChanged();
  void frontmostApplicationChanged();

  // The tick and the recent applications.
  void idle();
  void updateRecentApplications();
  bool isFinderRunning();

  // Settings of the application item's menu.
  void setEnsureRunningSetting(int setting, const std::string& bundleIdentifier);
  void setAutoHideDuration(int seconds, const std::string& bundleIdentifier);
  void setAutoQuitDuration(int minutes, const std::string& bundleIdentifier);
  void setAutoSaveFrequency(int frequency, const std::string& bundleIdentifier);
  void setBringWindowsForwardTogether(bool value, const std::string& bundleIdentifier);
  void setPreventSleepWhenInFront(bool value, const std::string& bundleIdentifier);
  void toggleBringWindowsForwardTogetherForApplicationWithBundleIdentifier(
      const std::string& bundleIdentifier);
  void togglePreventsSleepWhenInFrontForApplicationWithBundleIdentifier(
      const std::string& bundleIdentifier);
  int getEnsureRunningSettingForApplicationWithBundleIdentifier(
      const std::string& bundleIdentifier);
  int getAutoHideDurationForApplicationWithBundleIdentifier(const std::string& bundleIdentifier);
  int getAutoQuitDurationForApplicationWithBundleIdentifier(const std::string& bundleIdentifier);
  int getAutoSaveFrequencyForApplicationWithBundleIdentifier(const std::string& bundleIdentifier);
  bool getBringWindowsForwardTogetherForApplicationWithBundleIdentifier(
      const std::string& bundleIdentifier);
  bool getPreventSleepWhenInFrontForApplicationWithBundleIdentifier(
      const std::string& bundleIdentifier);
  static std::string savedStatePath();
  void loadApplications();
  void saveApplications();

  // Pending executions and application commands.
  void executeBlockOnMainThread(std::function<void()> block,
                                const std::string& onceApplicationWithBundleIdentiferIsInFront,
                                double cancelAfter, std::int32_t flags);
  // Drops expired entries and runs those whose bundle identifier equals the argument; nullopt
  // matches no entry, so nothing runs, but expiry still applies.
  void monitorPendingExecutionsWithEffectiveFrontApplicationIdenifier(
      const std::optional<std::string>& effectiveFrontBundleIdentifier);
  std::size_t pendingExecutionCount() const { return pendingExecutions_.size(); }
  // The launch is asynchronous and the workspace result is ignored, so a failed launch goes
  // unreported.
  void launchApplicationWithBundleIdentifier(const std::string& bundleIdentifier);
  void bringForwardApplicationWithBundleIdentifier(const std::string& bundleIdentifier);
  void quitApplicationWithBundleIdentifier(const std::string& bundleIdentifier);
  // Starts a sequence: hide, check after 0.1 s, and if the application is still visible, activate
  // the Finder and hide again 0.1 s later. hidingFrontMostApplication() stays true until the
  // sequence ends or gives up.
  void hideFrontmostApplication();
  void ensureApplicationIsHidden(const ApplicationPointer& application);
  void hideRunningApplication(const ApplicationPointer& application);
  bool hidingFrontMostApplication() const { return hidingFrontMostApplication_; }
  // Brings the record's windows forward 0.2 s later; a newer request
  // replaces a pending one.
  static void bringForwardWindowsOfApplication(const std::shared_ptr<Application>& application);
  // Cancels only while a record is waiting; the record itself stays set until the next request or
  // run.
  void cancelBringingForwardWindowsOfApplication();
  // Runs the waiting request: it takes the record out, so a second call finds nothing, then runs
  // the record's script.
  void bringForwardWindowsOfApplication();
  // The script that brings the application's windows forward; empty when it
  // does not run.
  static std::string bringForwardScriptForApplication(Application& application);

  // Tag argument: Key has an explicit default constructor, so a caller must write Key() rather
  // than pass {}.
  struct Key {
    explicit Key() = default;
  };
  explicit ApplicationManager(Key);

 private:
  // A record made or read here takes the manager's services.
  std::shared_ptr<Application> adopted(std::shared_ptr<Application> application);
  ManagerServices services_;
  void init();
  void addApplicationObservers();
  void removeApplicationObservers();
  void notifyThatFrontApplicationChanged(const ApplicationPointer& application);
  void notifyThatRunningApplicationsChanged(const RunningApplicationList& applications);
  void notifyThatRecentApplicationsHaveChanged(const RecentApplicationList& applications);

  std::vector<std::shared_ptr<Application>> applications_;
  std::vector<std::string> userFacing_;
  std::vector<std::string> nonUserFacing_;
  std::vector<std::string> neverFrontMost_;
  std::vector<std::string> recentFrontMost_;
  RecentApplicationList recentApplications_;
  // Kept in queue order. Callbacks run only from the monitor pass, which takes the vector out
  // while it runs them.
  std::vector<PendingExecution> pendingExecutions_;
  OwnedTimer timer_;
  std::string finderBundlePath_;
  std::shared_ptr<platform::Image> finderIconImage_;
  bool quorvantUIIsVisible_ = false;
  bool hidingFrontMostApplication_ = false;
  long recentApplicationsObserver_ = 0;
  std::vector<long> workspaceObservers_;
  ApplicationPointer frontApplication_;
  RunningApplicationList runningApplications_;
  // Set by the static bringForwardWindowsOfApplication and moved out by the delayed call; non-null
  // means a request may be waiting.
  std::shared_ptr<Application> applicationWhoseWindowsToBringForward_;
  // Shared by every delayed call this manager schedules on the main run loop; cancellation picks
  // calls out by token and name.
  platform::PerformToken performToken_;

  // The tick's state, kept across calls.
  unsigned long lastNumberOfRunningApplications_ = 0;
  int idleDelayCount_ = 0;
  bool gated_ = false;
};

// The manager made last (the controller's), for the class-level operations.
std::shared_ptr<ApplicationManager> currentApplicationManager();
