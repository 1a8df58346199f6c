/*
 * Maintains the list of titled windows of other running applications, built off the main thread
 * and published to the main thread. A repeating one-second timer compares on-screen window numbers
 * on a background queue. A changed set triggers a full scan; an unchanged set checks only the
 * front application's main window on the main thread. Workspace launch, terminate, hide and unhide
 * notices, plus window selected and closing notices, also request scans. updateWindows lets only
 * one scan run at a time, folding requests made meanwhile into one more scan. A scan rebuilds
 * workWindows_ by mark and sweep, optionally sorts it, and publishes a copy to windows_ and
 * receivers only when windowsHaveChanged_ was set. The sort mode is stored in a property list.
 */
#include "WindowManager/WindowManager.h"

#include <algorithm>

#include "ApplicationManager/ApplicationManager.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/StoredFile.h"
#include "platform/Window.h"

namespace {
constexpr double kWindowListCheckInterval = 1.0;
// The check may wait this long to wake the program together with other work.
constexpr double kWindowListCheckTolerance = kWindowListCheckInterval / 10;
}  // namespace

// Two-phase construction: initWithQuorvantWindow uses weak_from_this and shared_from_this, which
// need the object already owned by a shared_ptr.
std::shared_ptr<WindowManager> WindowManager::windowManagerWithQuorvantWindow(
    const std::shared_ptr<platform::Window>& quorvantWindow) {
  auto manager = std::make_shared<WindowManager>(Key());
  manager->initWithQuorvantWindow(quorvantWindow);
  return manager;
}

WindowManager::WindowManager(Key) {}

WindowManager::~WindowManager() {
  auto& center = platform::Workspace::shared().notificationCenter();
  // Removes each workspace observer added in initWithQuorvantWindow by its token.
  for (long token : workspaceObservers_) center.removeObserver(token);
}

void WindowManager::initWithQuorvantWindow(const std::shared_ptr<platform::Window>& window) {
  setQuorvantWindow(window);
  // Kept so the window-list check skips this process's own windows.
  if (auto own = platform::RunningApplication::currentApplication())
    ownProcessIdentifier_ = own->processIdentifier();
  std::weak_ptr<WindowManager> weak = weak_from_this();
  // Repeating timer; the weak capture keeps the timer from holding the manager alive.
  monitorTimer_.start(kWindowListCheckInterval, true, [weak] {
    if (auto self = weak.lock()) self->monitorSystemWindowListForChanges();
  });
  monitorTimer_.setTolerance(kWindowListCheckTolerance);
  // Applications whose windows are never scanned; isExemptApplication also exempts empty
  // identifiers and WebKit helper processes.
  exemptApplicationBundleIdentifiers_ = {"com.apple.loginwindow",
                                         "com.apple.systemuiserver",
                                         "com.apple.dock",
                                         "com.getdropbox.dropbox.garcon",
                                         "com.apple.nbagent",
                                         "com.apple.AirPlayUIAgent",
                                         "com.apple.lateragent",
                                         "com.apple.ImageCaptureExtension2",
                                         "com.apple.cloudphotosd",
                                         "com.apple.dock.extra",
                                         "com.apple.notificationcenterui",
                                         "com.apple.FolderActionsDispatcher",
                                         "com.apple.accessibility.universalAccessAuthWarn",
                                         "com.apple.wifi.WiFiAgent",
                                         "velmora.Lumoscribe",
                                         "com.velmora.quorvant",
                                         "com.apple.EscrowSecurityAlert",
                                         "com.security.apple.Keychain-Circle-Notification",
                                         "com.apple.coreservices.uiagent",
                                         "com.apple.appkit.xpc.openAndSavePanelService"};
  auto& center = platform::Workspace::shared().notificationCenter();
  for (const auto& name : {platform::kWorkspaceDidTerminateApplicationNotification,
                           platform::kWorkspaceDidHideApplicationNotification,
                           platform::kWorkspaceDidUnhideApplicationNotification,
                           platform::kWorkspaceDidLaunchApplicationNotification}) {
    // Each of the four notices requests a scan; the weak capture lets the manager be destroyed
    // before the observers are removed.
    workspaceObservers_.push_back(center.addObserver(name, [weak](const auto&) {
      if (auto self = weak.lock()) self->updateWindows();
    }));
  }
  // The stored sort mode is read before the first scan, so that scan already sorts with it.
  loadState();
  updateWindows();
  // Registers the manager as a receiver; the noteThat methods below handle the front-application
  // change and the window selected and closing notices.
  wantsNotifications(shared_from_this(), true);
}

void WindowManager::setQuorvantWindow(const std::shared_ptr<platform::Window>& window) {
  // With no window the number is 0, which the window-list check compares against.
  quorvantWindowID_ = window ? window->windowNumber() : 0;
}

WindowList WindowManager::windowsForApplicationWithBundleIdentifier(
    const std::string& bundleIdentifier, bool) const {
  WindowList out;
  if (bundleIdentifier.empty()) return out;
  for (const auto& window : windows_) {
    auto owner = window->owningApplication();
    if (owner && owner->bundleIdentifier() == bundleIdentifier) out.push_back(window);
  }
  return out;
}

bool WindowManager::isExemptApplication(const std::string& bundleIdentifier) const {
  if (bundleIdentifier.empty() || bundleIdentifier.starts_with("com.apple.WebKit.")) return true;
  return std::find(exemptApplicationBundleIdentifiers_.begin(),
                   exemptApplicationBundleIdentifiers_.end(),
                   bundleIdentifier) != exemptApplicationBundleIdentifiers_.end();
}

// ---------------------------------------------------------------- scanning

void WindowManager::updateWindows() {
  // test_and_set returns the previous state: true means a scan or its publication is still
  // running.
  if (updatingWindows_.test_and_set()) {
    // Asked while a scan or its publication runs: once more afterwards.
    rescanRequested_ = true;
    return;
  }
  std::weak_ptr<WindowManager> weak = weak_from_this();
  platform::dispatchGlobalAsync([weak] {
    if (auto self = weak.lock()) self->scanAndPublish();
  });
}

void WindowManager::scanAndPublish() {
  // Cleared before scanning, so a request made during this scan still causes one more.
  rescanRequested_ = false;
  updateWorkWindows();
  sortWorkWindows();
  // exchange reads and resets the change flag together; with no change the list is not
  // republished.
  if (!windowsHaveChanged_.exchange(false)) {
    finishScan();
    return;
  }
  // Published as a copy: later scans keep editing workWindows_ on the background queue.
  WindowList published = workWindows_;
  std::weak_ptr<WindowManager> weak = weak_from_this();
  platform::dispatchMainAsync([weak, published] {
    auto self = weak.lock();
    if (!self) return;
    // The busy flag is cleared only after windows_ is replaced, so the next scan starts from a
    // published state.
    self->windows_ = published;
    self->finishScan();
    self->notifyThatWindowsHaveChanged(self->windows_);
  });
}

void WindowManager::finishScan() {
  updatingWindows_.clear();
  if (rescanRequested_.exchange(false)) updateWindows();
}

void WindowManager::updateWorkWindows() {
  // Mark and sweep: matched or newly created records are marked again, and unmarked ones are
  // removed below.
  for (auto& window : workWindows_) window->setAccountedFor(false);
  for (const auto& application : platform::Workspace::shared().runningApplications()) {
    if (application->isTerminated() || isExemptApplication(application->bundleIdentifier()))
      continue;
    updateWindowsForRunningApplication(application);
  }
  // Walks backwards so each erase shifts only indices already visited.
  for (auto i = workWindows_.size(); i-- > 0;) {
    if (!workWindows_[i]->accountedFor()) {
      workWindows_.erase(workWindows_.begin() + static_cast<long>(i));
      windowsHaveChanged_ = true;
    }
  }
  // Moves the front window to index 0. Only the first titled window of the active application is
  // marked, and the loop stops at the first mark found.
  for (auto i = workWindows_.size(); i-- > 0;) {
    if (!workWindows_[i]->isFrontWindowOfSystem()) continue;
    if (i != 0) {
      auto front = workWindows_[i];
      workWindows_.erase(workWindows_.begin() + static_cast<long>(i));
      workWindows_.insert(workWindows_.begin(), front);
      windowsHaveChanged_ = true;
    }
    break;
  }
}

void WindowManager::updateWindowsForRunningApplication(
    const std::shared_ptr<platform::RunningApplication>& application) {
  // An application without an accessibility element contributes no windows, and its old records
  // are swept.
  auto element = platform::axApplicationElement(application->processIdentifier());
  if (!element) return;
  std::vector<platform::AXElement> elements;
  if (platform::axCopyAttributeValues(element, platform::kAXWindowsAttribute, 0,
                                      kMaximumWindowsPerApplication,
                                      elements) != platform::AXError::Success)
    return;
  // Identifiers group windows by process: pid 512's element at index 2 gets 51202. The front
  // window gets 0, so it sorts first. Index i also counts skipped elements.
  const std::int64_t base = static_cast<std::int64_t>(application->processIdentifier()) * 100;
  const bool active = application->isActive();
  bool first = true;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const auto& windowElement = elements[i];
    if (!windowElement) continue;
    platform::AXValue value;
    if (platform::axCopyAttributeValue(windowElement, platform::kAXTitleAttribute, value) !=
        platform::AXError::Success)
      continue;
    auto* title = std::get_if<std::string>(&value);
    // Elements whose title is missing, not a string or empty are not listed.
    if (!title || title->empty()) continue;
    // A failed read or a value that is not a bool counts as false.
    auto readFlag = [&](const std::string& attribute) {
      platform::AXValue flag;
      if (platform::axCopyAttributeValue(windowElement, attribute, flag) !=
          platform::AXError::Success)
        return false;
      auto* b = std::get_if<bool>(&flag);
      return b && *b;
    };
    const bool minimized = readFlag(platform::kAXMinimizedAttribute);
    const bool hidden = readFlag(platform::kAXHiddenAttribute);
    // Records are matched by accessibility element equality, so a window keeps its record across
    // scans.
    auto record = matchingWindowForWindowReference(windowElement, workWindows_);
    if (record) {
      if (record->title() != *title) {
        record->setTitle(*title);
        windowsHaveChanged_ = true;
      }
      if (record->minimized() != minimized) {
        record->setMinimized(minimized);
        windowsHaveChanged_ = true;
      }
      // Kept current: the row reads it to tell a hidden application's windows.
      if (record->hidden() != hidden) {
        record->setHidden(hidden);
        windowsHaveChanged_ = true;
      }
      record->setAccountedFor(true);
    } else {
      record =
          createWindowWithWindowReference(windowElement, *title, minimized, hidden, application);
      workWindows_.push_back(record);
      windowsHaveChanged_ = true;
    }
    // Only the first titled window of the active application is marked as front. Front flags and
    // identifiers change without setting windowsHaveChanged_; the sort still picks up the new
    // identifiers.
    const bool front = first && active;
    record->setIsFrontWindowOfSystem(front);
    record->setWindowManagerID(front ? 0 : base + static_cast<std::int64_t>(i));
    first = false;
  }
}

std::shared_ptr<Window> WindowManager::createWindowWithWindowReference(
    const platform::AXElement& element, const std::string& title, bool minimized, bool hidden,
    const std::shared_ptr<platform::RunningApplication>& owningApplication) {
  auto window = Window::window();
  window->setWindowReference(element);
  window->setTitle(title);
  window->setMinimized(minimized);
  window->setHidden(hidden);
  window->setOwningApplication(owningApplication);
  // Marked so the sweep in this scan keeps the new record.
  window->setAccountedFor(true);
  return window;
}

void WindowManager::sortWorkWindows() {
  // Only the by-application mode sorts; any other mode, including unknown stored ones, keeps scan
  // order.
  if (windowsSortType_ != kWindowsSortByApplication) return;
  auto sorted = workWindows_;
  // Stable, so records with equal identifiers keep their scan order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a->windowManagerID() < b->windowManagerID();
  });
  // Vector equality compares the pointers element by element, so only a real reorder counts as a
  // change.
  if (sorted != workWindows_) {
    workWindows_ = std::move(sorted);
    windowsHaveChanged_ = true;
  }
}

std::shared_ptr<Window> WindowManager::matchingWindowForWindowReference(
    const platform::AXElement& element, const WindowList& windows) {
  for (const auto& window : windows)
    if (window->windowReference() == element) return window;
  return nullptr;
}

void WindowManager::notifyThatWindowsHaveChanged(const WindowList& windows) {
  // The lambda owns a copy of the list, so it can run later on the main thread.
  auto send = [windows] {
    forReceiversThatRespondTo<WindowsHaveChangedReceiver<WindowList>>(
        [windows](auto& receiver) { receiver.noteThatWindowsHaveChanged(windows); });
  };
  if (platform::isMainThread())
    send();
  else
    platform::dispatchMainAsync(send);
}

// ---------------------------------------------------------------- checks

void WindowManager::monitorSystemWindowListForChanges() {
  // Skips this tick while the previous check is still running on the background queue.
  if (monitoringSystemWindowListForChanges_.test_and_set()) return;
  std::weak_ptr<WindowManager> weak = weak_from_this();
  platform::dispatchGlobalAsync([weak] {
    auto self = weak.lock();
    if (!self) return;
    std::vector<long> numbers;
    const long own = self->quorvantWindowID_;
    const int ownProcess = self->ownProcessIdentifier_;
    for (const auto& info : platform::onScreenWindowList()) {
      // Untitled windows, the given window and every window of this process are left out of the
      // comparison.
      if (info.title.empty() || info.windowNumber == own || info.ownerPid == ownProcess) continue;
      numbers.push_back(info.windowNumber);
    }
    // A change is a different count or any number absent from the previous set: {10, 11} then {10,
    // 12} is a change, and {11, 10} then {10, 11} is not.
    bool changed = numbers.size() != self->windowIDs_.size();
    for (long n : numbers)
      if (!changed &&
          std::find(self->windowIDs_.begin(), self->windowIDs_.end(), n) == self->windowIDs_.end())
        changed = true;
    if (changed) {
      self->windowIDs_ = std::move(numbers);
      self->windowsHaveChanged_ = true;
      self->updateWindows();
    } else {
      // With an unchanged list only the front window is checked; it hops to the main thread
      // itself.
      self->monitorFrontWindow();
    }
    // Cleared only after the comparison and any scan request, so checks never overlap.
    self->monitoringSystemWindowListForChanges_.clear();
  });
}

void WindowManager::monitorFrontWindow() {
  // Re-posts itself to the main thread, where frontApplicationElement_, frontWindow_ and windows_
  // are read.
  if (!platform::isMainThread()) {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    platform::dispatchMainAsync([weak] {
      if (auto self = weak.lock()) self->monitorFrontWindow();
    });
    return;
  }
  // The front application's element is cached until noteThatFrontApplicationChanged clears it.
  if (!frontApplicationElement_) {
    auto manager = currentApplicationManager();
    auto front = manager ? manager->frontApplication() : nullptr;
    if (front && !front->isTerminated())
      frontApplicationElement_ = platform::axApplicationElement(front->processIdentifier());
  }
  if (!frontApplicationElement_) return;
  platform::AXValue main;
  if (platform::axCopyAttributeValue(frontApplicationElement_, platform::kAXMainWindowAttribute,
                                     main) != platform::AXError::Success)
    return;
  auto* element = std::get_if<platform::AXElement>(&main);
  auto record = element ? matchingWindowForWindowReference(*element, windows_) : nullptr;
  // The weak pointer locks to null once its record is released, so a released front window also
  // counts as a change.
  if (record != frontWindow_.lock()) {
    frontWindow_ = record;
    windowsHaveChanged_ = true;
  }
  // Also scans when the flag was set elsewhere; the scan resets it.
  if (windowsHaveChanged_) updateWindows();
}

void WindowManager::noteThatFrontApplicationChanged(
    const std::shared_ptr<platform::RunningApplication>&) {
  // Forgets the old application's element and forces a rescan even if the main window lookup finds
  // the same record.
  frontApplicationElement_ = {};
  windowsHaveChanged_ = true;
  monitorFrontWindow();
}

void WindowManager::noteThatWindowWasSelected(const std::shared_ptr<Window>&) {
  updateWindows();
}

void WindowManager::noteThatWindowIsClosing(const std::shared_ptr<Window>&) {
  updateWindows();
}

// ---------------------------------------------------------------- state

void WindowManager::setWindowsSortType(int sortType) {
  // Setting the current mode again neither saves nor rescans.
  if (sortType == windowsSortType_) return;
  windowsSortType_ = sortType;
  windowsHaveChanged_ = true;
  saveState();
  updateWindows();
}

namespace {
const std::string kWindowsStoreName = "window sort";
}  // namespace

std::string WindowManager::savedStatePath() {
  return platform::expandTilde("~/Library/Preferences/com.velmora.quorvant.windows");
}

void WindowManager::loadState() {
  auto root = platform::readStoredDictionary(savedStatePath(), kWindowsStoreName);
  if (!root) return;
  const platform::PlistValue* value = platform::find(*root, kWindowsSortTypeKey);
  // Read by type: anything but an integer is 0. An unknown mode is kept and
  // leaves the list unsorted, as the recent-use mode does.
  const std::int64_t mode = value && value->isInteger() ? *value->integer() : 0;
  // The stored value may be outside int; the cast narrows it.
  windowsSortType_ = static_cast<int>(mode);
}

void WindowManager::saveState() {
  // The mode passes through a 32-bit unsigned value before being widened, so small non-negative
  // modes such as 2 are stored as 2.
  platform::PlistDictionary root{
      {kWindowsSortTypeKey,
       platform::PlistValue(static_cast<long long>(static_cast<std::uint32_t>(windowsSortType_)))}};
  (void)platform::writeStoredPlist(savedStatePath(), kWindowsStoreName, platform::PlistValue(root));
}
