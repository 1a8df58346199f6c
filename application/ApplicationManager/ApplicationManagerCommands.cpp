// Pending executions and the commands that act on other applications.
#include <algorithm>

#include "ApplicationManager/ApplicationManager.h"
#include "common/AppleScript/AppleScript.h"
#include "platform/Clock.h"
#include "platform/Keyboard.h"
#include "platform/ProcessManager.h"

namespace {
// Delay between hiding an application and checking that it is hidden, and again between activating
// the Finder and the second hide.
constexpr double kHideCheckDelay = 0.1;
// Delay before a requested bring-forward runs; a newer request inside this window replaces the
// older one.
constexpr double kBringForwardDelay = 0.2;
}  // namespace

// Queues first, then launches or activates, so the entry is already waiting when the application
// comes forward. cancelAfter is in seconds from now on the monotonic clock: at now 100.0 with
// cancelAfter 5, any monitor pass at 105.0 or later drops the entry unrun.
void ApplicationManager::executeBlockOnMainThread(
    std::function<void()> block, const std::string& onceApplicationWithBundleIdentiferIsInFront,
    double cancelAfter, std::int32_t flags) {
  PendingExecution entry;
  entry.flags = flags;
  entry.bundleIdentifier = onceApplicationWithBundleIdentiferIsInFront;
  entry.cancelByDate = platform::clock().now() + cancelAfter;
  entry.block = std::move(block);
  pendingExecutions_.push_back(std::move(entry));
  if (flags & kPendingExecutionLaunch)
    launchApplicationWithBundleIdentifier(onceApplicationWithBundleIdentiferIsInFront);
  if (flags & kPendingExecutionActivate)
    bringForwardApplicationWithBundleIdentifier(onceApplicationWithBundleIdentiferIsInFront);
}

void ApplicationManager::monitorPendingExecutionsWithEffectiveFrontApplicationIdenifier(
    const std::optional<std::string>& effectiveFront) {
  if (pendingExecutions_.empty()) return;
  const double now = platform::clock().now();
  const bool modifiersHeld = platform::currentModifierFlags() != 0;
  // Taken out first, so a callback may queue further entries for the next pass.
  auto entries = std::move(pendingExecutions_);
  pendingExecutions_.clear();
  std::vector<PendingExecution> kept;
  std::vector<std::function<void()>> due;
  // Walks newest first. Kept entries are inserted at the front, so kept ends up in queue order.
  // Due blocks are collected newest first and so run in reverse queue order: with A, B and C
  // queued and all due, C runs, then B, then A.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    // An expired entry is dropped even when its application is in front.
    if (now >= it->cancelByDate) continue;
    const bool modifiersAllow = !(it->flags & kPendingExecutionWaitForModifiers) || !modifiersHeld;
    // With no effective front identifier nothing is due; entries can only wait or expire.
    if (modifiersAllow && effectiveFront && *effectiveFront == it->bundleIdentifier) {
      due.push_back(std::move(it->block));
    } else {
      kept.insert(kept.begin(), std::move(*it));
    }
  }
  // Entries queued by the callbacks come after those still waiting.
  for (auto& block : due) {
    // An empty std::function is skipped rather than called.
    if (block) block();
  }
  kept.insert(kept.end(), std::make_move_iterator(pendingExecutions_.begin()),
              std::make_move_iterator(pendingExecutions_.end()));
  pendingExecutions_ = std::move(kept);
}

void ApplicationManager::launchApplicationWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  (void)platform::Workspace::shared().launchAppWithBundleIdentifier(
      bundleIdentifier, platform::kWorkspaceLaunchAsync);
}

void ApplicationManager::bringForwardApplicationWithBundleIdentifier(
    const std::string& bundleIdentifier) {
  // An empty identifier, or no running instance, does nothing; with several instances, the first
  // one listed is activated.
  if (bundleIdentifier.empty()) return;
  auto running =
      platform::RunningApplication::runningApplicationsWithBundleIdentifier(bundleIdentifier);
  if (running.empty()) return;
  (void)running.front()->activateWithOptions(0);
}

void ApplicationManager::quitApplicationWithBundleIdentifier(const std::string& bundleIdentifier) {
  if (auto record = applicationWithBundleIdentifier(bundleIdentifier)) record->quit();
}

void ApplicationManager::hideFrontmostApplication() {
  // Cancelled first so that a waiting bring-forward script does not run while the hide is under
  // way.
  cancelBringingForwardWindowsOfApplication();
  hidingFrontMostApplication_ = true;
  ApplicationPointer application;
  // Goes from front process to PID to running application. If any step fails, or the application
  // has ended, the flag is cleared and nothing is hidden.
  if (auto psn = platform::getFrontProcess())
    if (auto pid = platform::getProcessPID(*psn))
      application = platform::RunningApplication::runningApplicationWithProcessIdentifier(*pid);
  if (!application || application->isTerminated()) {
    hidingFrontMostApplication_ = false;
    return;
  }
  (void)application->hide();
  std::weak_ptr<ApplicationManager> weak = weak_from_this();
  // The check holds only a weak reference to the manager, so a destroyed manager skips it; the
  // application itself is held until the check runs.
  platform::RunLoop::main().performAfterDelay(
      performToken_, "ensureApplicationIsHidden",
      [weak, application] {
        if (auto self = weak.lock()) self->ensureApplicationIsHidden(application);
      },
      kHideCheckDelay);
}

// When the application is still visible after the first hide, unhiding and activating the Finder
// moves it out of front before the second hide. Without a running Finder, the sequence gives up.
void ApplicationManager::ensureApplicationIsHidden(const ApplicationPointer& application) {
  // Gone meanwhile: nothing left to hide.
  if (!application || application->isTerminated() || application->isHidden()) {
    hidingFrontMostApplication_ = false;
    return;
  }
  auto finders = platform::RunningApplication::runningApplicationsWithBundleIdentifier(
      kFinderBundleIdentifier);
  if (finders.empty()) {
    hidingFrontMostApplication_ = false;
    return;
  }
  (void)finders.front()->unhide();
  (void)finders.front()->activateWithOptions(0);
  std::weak_ptr<ApplicationManager> weak = weak_from_this();
  platform::RunLoop::main().performAfterDelay(
      performToken_, "hideRunningApplication",
      [weak, application] {
        if (auto self = weak.lock()) self->hideRunningApplication(application);
      },
      kHideCheckDelay);
}

// Last step of the sequence; clears the flag whether or not the hide took effect.
void ApplicationManager::hideRunningApplication(const ApplicationPointer& application) {
  if (application && !application->isTerminated()) (void)application->hide();
  hidingFrontMostApplication_ = false;
}

// Works on the current manager, not on an instance. Two requests 0.1 s apart leave only the
// second, which runs 0.2 s after it was made; with no current manager, nothing happens.
void ApplicationManager::bringForwardWindowsOfApplication(
    const std::shared_ptr<Application>& application) {
  auto manager = currentApplicationManager();
  if (!manager) return;
  manager->cancelBringingForwardWindowsOfApplication();
  manager->applicationWhoseWindowsToBringForward_ = application;
  std::weak_ptr<ApplicationManager> weak = manager;
  platform::RunLoop::main().performAfterDelay(
      manager->performToken_, "bringForwardWindowsOfApplication",
      [weak] {
        if (auto self = weak.lock()) self->bringForwardWindowsOfApplication();
      },
      kBringForwardDelay);
}

// Cancels only while a record waits; it does not clear the record.
void ApplicationManager::cancelBringingForwardWindowsOfApplication() {
  if (applicationWhoseWindowsToBringForward_)
    platform::RunLoop::main().cancelPerformRequests(performToken_,
                                                    "bringForwardWindowsOfApplication");
}

std::string ApplicationManager::bringForwardScriptForApplication(Application& application) {
  auto running = application.runningApplication();
  if (!running || running->isTerminated()) return {};
  // The name comes from another program: escaped so it stays one literal.
  return "tell application \"System Events\"\r"
         "set frontmost of process \"" +
         AppleScript::escapedString(running->localizedName()) +
         "\" to true\r"
         "set frontmost to true\r"
         "end tell";
}

void ApplicationManager::bringForwardWindowsOfApplication() {
  auto application = std::move(applicationWhoseWindowsToBringForward_);
  applicationWhoseWindowsToBringForward_.reset();
  if (!application) return;
  // Yields no script when the application has no running instance or that instance has ended.
  const std::string source = bringForwardScriptForApplication(*application);
  if (source.empty()) return;
  platform::AppleScriptRunner script(source);
  (void)script.execute();
}
