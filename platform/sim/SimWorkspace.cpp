/*
 * Simulates the system workspace: a catalog of installed applications, the running applications
 * with their launch, activation, hide and quit state, the Dock process, and settings such as the
 * default browser and the info dictionary. All of it sits behind one mutex, and the private
 * helpers that search or change the running list take no lock themselves and run inside public
 * calls that hold it. The windows of other applications live in SimWindowServer, and windows_
 * records per pid the numbers added through addWindow so that hiding, showing, activating and
 * quitting reach them. State changes post workspace notifications unless they are suppressed, and
 * calls flagged byApplication also record an event in SimEvents.
 */
#include "platform/sim/SimWorkspace.h"
#include "platform/sim/SimRenderer.h"

#include "platform/sim/SimScreenCapture.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/Clock.h"
#include "platform/FileURL.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimRecentDocuments.h"

namespace platform::sim {

namespace {

using App = std::shared_ptr<RunningApplication>;

// The info dictionary of our own process, restored by reset; ensureOwnProcess reads its identifier
// and name from it.
PlistDictionary defaultInfo() {
  return PlistDictionary{{"CFBundleShortVersionString", PlistValue("1.0")},
                         {"CFBundleVersion", PlistValue("1.0")},
                         {"CFBundleIdentifier", PlistValue(kOwnBundleIdentifier)},
                         {"CFBundleName", PlistValue("Quorvant")},
                         {"NSHumanReadableCopyright",
                          PlistValue("Copyright \u00a9 2026 Velmora. All rights reserved.")}};
}

std::string infoString(const PlistDictionary& info, const std::string& key,
                       const std::string& fallback) {
  // The fallback is used when the key is missing, holds something other than a string, or holds an
  // empty string.
  const PlistValue* v = find(info, key);
  return v && v->string() && !v->string()->empty() ? *v->string() : fallback;
}

Error notRunning(const std::string& bundleIdentifier) {
  return makeError(kWorkspaceErrorDomain, kWorkspaceErrorApplicationNotFound,
                   "no running application " + bundleIdentifier);
}

}  // namespace

void SimWorkspace::post(const std::string& name, const App& app) {
  // While suppressed, notifications are dropped rather than held back, so turning them on again
  // replays none.
  if (!quiet_) Workspace::shared().notificationCenter().post(name, app);
}

void SimWorkspace::setNotificationsSuppressed(bool suppressed) {
  std::lock_guard lock(mutex_);
  quiet_ = suppressed;
}

SimWorkspace& SimWorkspace::shared() {
  // One instance for the process, created on the first call together with our own process.
  static NeverDestroyed<SimWorkspace> instance;
  return instance.get();
}

SimWorkspace::SimWorkspace()
    : osVersion_(kDefaultOperatingSystemVersionString), info_(defaultInfo()) {
  ensureOwnProcess();
}

void SimWorkspace::reset() {
  std::lock_guard lock(mutex_);
  // Each application is marked terminated and inactive before the list is dropped, so anyone still
  // holding one of these shared_ptrs sees it as gone. Its foreign windows leave the window server,
  // but our own windows stay there, since removeWindowsOfProcess skips them; no notifications are
  // posted.
  for (auto& app : running_) {
    stateOf(*app).terminated = true;
    stateOf(*app).active = false;
    SimWindowServer::shared().removeWindowsOfProcess(stateOf(*app).pid);
  }
  running_.clear();
  activationOrder_.clear();
  active_.reset();
  own_.reset();
  installed_.clear();
  preferencePanes_.clear();
  windows_.clear();
  dockItems_.clear();
  dock_.reset();
  nextDockPid_ = 90;
  trusted_ = true;
  accessibilityCalls_ = 0;
  recentApplications_.clear();
  quiet_ = false;
  osVersion_ = kDefaultOperatingSystemVersionString;
  defaultBrowser_.clear();
  applicationsFolder_ = "/Applications";
  info_ = defaultInfo();
  nextPid_ = 501;
  nextPSN_ = 0x1001;
  // own_ was cleared above, so a new own process is built from the restored info dictionary and
  // counters.
  ensureOwnProcess();
}

int SimWorkspace::allocatePid() {
  int pid = nextPid_++;
  // Simulated pids skip the real process id, which our own process carries, so no two running
  // applications share a pid.
  if (pid == static_cast<int>(getpid())) pid = nextPid_++;
  return pid;
}

void SimWorkspace::ensureOwnProcess() {
  // Nothing to do while our process is alive; otherwise it is rebuilt with a new serial number.
  if (own_ && !stateOf(*own_).terminated) return;
  auto state = std::make_shared<RunningApplication::State>();
  state->bundleIdentifier = infoString(info_, "CFBundleIdentifier", kOwnBundleIdentifier);
  state->localizedName = infoString(info_, "CFBundleName", "Quorvant");
  state->bundlePath = "/Applications/" + state->localizedName + ".app";
  state->pid = static_cast<int>(getpid());
  state->psn = {0, nextPSN_++};
  // Accessory policy keeps our process out of menuBarOwningApplication, which only picks Regular
  // applications.
  state->policy = ApplicationActivationPolicy::Accessory;
  state->launchDate = platform::clock().now();
  own_ = std::make_shared<RunningApplication>(state);
  // Put first in running_, ahead of every launched application.
  running_.insert(running_.begin(), own_);
  // Our windows are listed in the window server under this name.
  SimWindowServer::shared().setOwnProcessName(state->localizedName);
}

void SimWorkspace::addInstalledApplication(InstalledApplication app) {
  std::lock_guard lock(mutex_);
  if (app.bundlePath.empty()) app.bundlePath = "/Applications/" + app.name + ".app";
  // Initials are the first two letters or digits of the name: "3D Maker" gives "3D" and "my-app"
  // gives "my"; a name with only one such character gives one.
  if (app.iconInitials.empty()) {
    for (char c : app.name) {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        app.iconInitials += c;
        if (app.iconInitials.size() == 2) break;
      }
    }
  }
  auto same = [&](const InstalledApplication& a) {
    return a.bundleIdentifier == app.bundleIdentifier;
  };
  // An application with the same identifier is replaced in place and keeps its position in the
  // catalog.
  auto it = std::find_if(installed_.begin(), installed_.end(), same);
  if (it != installed_.end())
    *it = std::move(app);
  else
    installed_.push_back(std::move(app));
}

std::optional<InstalledApplication> SimWorkspace::installedApplication(
    const std::string& bundleIdentifier) const {
  std::lock_guard lock(mutex_);
  for (auto& a : installed_)
    if (a.bundleIdentifier == bundleIdentifier) return a;
  return std::nullopt;
}

std::vector<InstalledApplication> SimWorkspace::installedApplications() const {
  std::lock_guard lock(mutex_);
  return installed_;
}

void SimWorkspace::setPreferencePanes(std::vector<PreferencePaneBundle> panes) {
  std::lock_guard lock(mutex_);
  preferencePanes_ = std::move(panes);
}

std::vector<PreferencePaneBundle> SimWorkspace::preferencePanes() const {
  std::lock_guard lock(mutex_);
  return preferencePanes_;
}

std::optional<InstalledApplication> SimWorkspace::installedApplicationAtPath(
    const std::string& bundlePath) const {
  // Trailing slashes are dropped, except for a lone "/", so "/Applications/Foo.app/" matches
  // "/Applications/Foo.app".
  std::string path = bundlePath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::lock_guard lock(mutex_);
  for (auto& a : installed_)
    if (a.bundlePath == path) return a;
  return std::nullopt;
}

std::optional<InstalledApplication> SimWorkspace::installedApplicationNamed(
    const std::string& name) const {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  std::string wanted = lower(name);
  // Case does not matter and a trailing ".app" is ignored, so "Foo.App" finds an application named
  // "foo"; a name that is just ".app" is kept whole.
  if (wanted.size() > 4 && wanted.ends_with(".app")) wanted.resize(wanted.size() - 4);
  std::lock_guard lock(mutex_);
  for (auto& a : installed_)
    if (lower(a.name) == wanted) return a;
  return std::nullopt;
}

App SimWorkspace::runningWithIdentifier(const std::string& bundleIdentifier) const {
  // No lock, because callers hold it; the first running application with the identifier wins.
  for (auto& app : running_)
    if (stateOf(*app).bundleIdentifier == bundleIdentifier) return app;
  return nullptr;
}

std::vector<App> SimWorkspace::runningApplications() const {
  std::lock_guard lock(mutex_);
  return running_;
}

App SimWorkspace::frontmostApplication() const {
  std::lock_guard lock(mutex_);
  return active_;
}

App SimWorkspace::menuBarOwningApplication() const {
  std::lock_guard lock(mutex_);
  // activationOrder_ runs most recent first; expired, terminated, hidden and non-Regular
  // applications are passed over, so accessory and background applications never own the menu bar.
  for (auto& weak : activationOrder_) {
    App app = weak.lock();
    if (app && !stateOf(*app).terminated && !stateOf(*app).hidden &&
        stateOf(*app).policy == ApplicationActivationPolicy::Regular)
      return app;
  }
  return nullptr;
}

App SimWorkspace::currentApplication() {
  std::lock_guard lock(mutex_);
  ensureOwnProcess();
  return own_;
}

App SimWorkspace::startProcess(const InstalledApplication& installed, bool hidden) {
  auto state = std::make_shared<RunningApplication::State>();
  state->bundleIdentifier = installed.bundleIdentifier;
  state->localizedName = installed.name;
  state->bundlePath = installed.bundlePath;
  state->pid = allocatePid();
  state->psn = {0, nextPSN_++};
  // Background-only wins over UI element: an application flagged as both is Prohibited.
  state->policy = installed.backgroundOnly ? ApplicationActivationPolicy::Prohibited
                  : installed.uiElement    ? ApplicationActivationPolicy::Accessory
                                           : ApplicationActivationPolicy::Regular;
  // A background-only application is never marked hidden.
  state->hidden = hidden && !installed.backgroundOnly;
  state->launchDate = platform::clock().now();
  auto app = std::make_shared<RunningApplication>(state);
  running_.push_back(app);
  // The launch is announced before the caller activates the new application.
  post(kWorkspaceDidLaunchApplicationNotification, app);
  noteRecentlyLaunched(installed);
  return app;
}

namespace {

// The capture companion reads its command at each launch request, running or
// not, once the workspace's lock is released (declared before the lock, it
// ends after it).
struct CompanionLaunch {
  bool launched = false;
  ~CompanionLaunch() {
    if (launched) SimScreenCapture::shared().companionLaunched();
  }
};

}  // namespace

Result<App> SimWorkspace::launchApplication(const std::string& bundleIdentifier,
                                            WorkspaceLaunchOptions options, bool byApplication) {
  CompanionLaunch companion;
  const bool isCompanion = bundleIdentifier == kCaptureCompanionBundleIdentifier;
  std::lock_guard lock(mutex_);
  const bool withoutActivation = options & kWorkspaceLaunchWithoutActivation;
  const bool hidden = options & kWorkspaceLaunchAndHide;
  // Already running: the options only decide whether it is activated, and asking to hide a running
  // application neither hides nor activates it.
  if (App existing = runningWithIdentifier(bundleIdentifier)) {
    if (!withoutActivation && !hidden)
      activateApplication(existing,
                          kApplicationActivateIgnoringOtherApps | kApplicationActivateAllWindows,
                          byApplication);
    // The companion is signalled on a repeat request too, but not when the launch ends in an error
    // before a process starts.
    companion.launched = isCompanion;
    return existing;
  }
  std::optional<InstalledApplication> installed;
  // The search does not stop at a match, but addInstalledApplication keeps identifiers unique, so
  // at most one matches.
  for (auto& a : installed_)
    if (a.bundleIdentifier == bundleIdentifier) installed = a;
  // The renderer is a real program of this build.
  const bool renderer = !installed && SimRenderer::isRendererIdentifier(bundleIdentifier);
  // The renderer's own catalog entry is used only when the catalog has none for that identifier.
  if (renderer) installed = SimRenderer::shared().installedApplication();
  if (!installed)
    return makeError(kWorkspaceErrorDomain, kWorkspaceErrorApplicationNotFound,
                     "no application with identifier \"" + bundleIdentifier + "\" is installed");
  App app = startProcess(*installed, hidden);
  companion.launched = isCompanion;
  if (renderer) {
    if (auto started = SimRenderer::shared().start(app); !started) {
      // A renderer that fails to start is quit again, so it leaves the running list and posts a
      // terminate notification after the launch one, and the error is returned.
      terminateApplication(app, false);
      return makeError(kWorkspaceErrorDomain, kWorkspaceErrorCannotLaunch,
                       started.error().description);
    }
  }
  // Only launches made by an application are recorded, noting a hidden start.
  if (byApplication)
    SimEvents::shared().record("launch",
                               bundleIdentifier + (stateOf(*app).hidden ? " (hidden)" : ""));
  // Hidden launches and launches without activation leave the current front application in place.
  if (!withoutActivation && !stateOf(*app).hidden)
    activateApplication(app, kApplicationActivateIgnoringOtherApps | kApplicationActivateAllWindows,
                        byApplication);
  return app;
}

void SimWorkspace::deactivateCurrent(const App& except) {
  // Nothing happens when no application is active or the active one is the one being activated.
  if (!active_ || active_ == except) return;
  App previous = active_;
  stateOf(*previous).active = false;
  active_.reset();
  post(kWorkspaceDidDeactivateApplicationNotification, previous);
}

bool SimWorkspace::activateApplication(const App& app, ApplicationActivationOptions options,
                                       bool byApplication) {
  (void)options;
  // The options are not used: every activation unhides, raises the application's windows and moves
  // it to the front of activationOrder_.
  std::lock_guard lock(mutex_);
  if (!app || stateOf(*app).terminated ||
      stateOf(*app).policy == ApplicationActivationPolicy::Prohibited)
    return false;
  if (stateOf(*app).hidden) {
    stateOf(*app).hidden = false;
    setWindowsVisible(app, true);
    post(kWorkspaceDidUnhideApplicationNotification, app);
  }
  if (byApplication) SimEvents::shared().record("activate", stateOf(*app).bundleIdentifier);
  raiseWindows(app);
  // Expired entries are pruned on the way, so the application appears only once, at the front.
  std::erase_if(activationOrder_, [&](const std::weak_ptr<RunningApplication>& w) {
    App a = w.lock();
    return !a || a == app;
  });
  activationOrder_.insert(activationOrder_.begin(), app);
  // Activating the front application again still raises its windows and reorders the list, but
  // posts nothing.
  if (active_ == app) return true;
  deactivateCurrent(app);
  active_ = app;
  stateOf(*app).active = true;
  post(kWorkspaceDidActivateApplicationNotification, app);
  return true;
}

// The system brings the next application forward when the front one hides
// or quits: the most recently active visible one, else the Finder.
void SimWorkspace::activateNextAfterLosing(const App& lost, bool byApplication) {
  (void)byApplication;
  // Only losing the active application moves focus; hiding or quitting one in the background
  // changes nothing here.
  if (active_ != lost) return;
  stateOf(*lost).active = false;
  active_.reset();
  post(kWorkspaceDidDeactivateApplicationNotification, lost);
  auto eligible = [&](const App& a) {
    return a && a != lost && !stateOf(*a).terminated && !stateOf(*a).hidden &&
           stateOf(*a).policy != ApplicationActivationPolicy::Prohibited;
  };
  App next;
  for (auto& weak : activationOrder_) {
    App a = weak.lock();
    if (eligible(a)) {
      next = a;
      break;
    }
  }
  if (!next) {
    // The Finder is tried even when it never appeared in activationOrder_, as long as it runs and
    // is eligible.
    App finder = runningWithIdentifier("com.apple.finder");
    if (eligible(finder)) next = finder;
  }
  // Activated with byApplication false, so no activate event is recorded for this hand-over.
  if (next) activateApplication(next, 0, false);
}

bool SimWorkspace::hideApplication(const App& app, bool byApplication) {
  std::lock_guard lock(mutex_);
  if (!app || stateOf(*app).terminated ||
      stateOf(*app).policy == ApplicationActivationPolicy::Prohibited)
    return false;
  // Hiding a hidden application succeeds again without events or notifications.
  if (stateOf(*app).hidden) return true;
  stateOf(*app).hidden = true;
  if (byApplication) SimEvents::shared().record("hide", stateOf(*app).bundleIdentifier);
  // Windows are hidden first, then the hide notification is posted, then focus moves on, so
  // observers of the deactivation already see the windows hidden.
  setWindowsVisible(app, false);
  post(kWorkspaceDidHideApplicationNotification, app);
  activateNextAfterLosing(app, byApplication);
  return true;
}

bool SimWorkspace::unhideApplication(const App& app, bool byApplication) {
  std::lock_guard lock(mutex_);
  if (!app || stateOf(*app).terminated ||
      stateOf(*app).policy == ApplicationActivationPolicy::Prohibited)
    return false;
  if (!stateOf(*app).hidden) return true;
  stateOf(*app).hidden = false;
  if (byApplication) SimEvents::shared().record("unhide", stateOf(*app).bundleIdentifier);
  // Unhiding does not activate the application; its windows are shown again, each brought to the
  // front of its level.
  setWindowsVisible(app, true);
  post(kWorkspaceDidUnhideApplicationNotification, app);
  return true;
}

bool SimWorkspace::terminateApplication(const App& app, bool byApplication) {
  std::lock_guard lock(mutex_);
  // Our own process cannot be quit, and quit reports that as an error.
  if (!app || stateOf(*app).terminated || app == own_) return false;
  if (byApplication) SimEvents::shared().record("quit", stateOf(*app).bundleIdentifier);
  stateOf(*app).terminated = true;
  if (SimRenderer::isRendererIdentifier(stateOf(*app).bundleIdentifier)) SimRenderer::shared().stop();
  // Cleared so a terminated application does not also read as hidden.
  stateOf(*app).hidden = false;
  std::erase(running_, app);
  SimWindowServer::shared().removeWindowsOfProcess(stateOf(*app).pid);
  windows_.erase(stateOf(*app).pid);
  post(kWorkspaceDidTerminateApplicationNotification, app);
  // Focus moves on before the application leaves activationOrder_; eligible already passes over
  // it.
  activateNextAfterLosing(app, byApplication);
  std::erase_if(activationOrder_, [&](const std::weak_ptr<RunningApplication>& w) {
    App a = w.lock();
    return !a || a == app;
  });
  return true;
}

void SimWorkspace::setWindowsVisible(const App& app, bool visible) {
  // Only windows added through this class's addWindow are in windows_; windows given to the window
  // server directly are not shown or hidden here.
  auto it = windows_.find(stateOf(*app).pid);
  if (it == windows_.end()) return;
  // Each window that was hidden is brought to the front of its level as it is shown, in the order
  // the numbers were added.
  for (long number : it->second) SimWindowServer::shared().setWindowVisible(number, visible);
}

void SimWorkspace::raiseWindows(const App& app) {
  auto it = windows_.find(stateOf(*app).pid);
  if (it == windows_.end() || it->second.empty()) return;
  // Keep the application's own stacking: raise its windows back to front.
  std::vector<long> frontToBack;
  // windowList runs front to back and leaves out hidden and minimized windows, so only visible
  // ones are raised. Example: front to back A, B, C are raised as C, B, A, which leaves A in
  // front, then B, then C, all above other applications' windows of the same level.
  for (const WindowInfo& info : SimWindowServer::shared().windowList())
    if (info.ownerPid == stateOf(*app).pid) frontToBack.push_back(info.windowNumber);
  for (auto w = frontToBack.rbegin(); w != frontToBack.rend(); ++w)
    SimWindowServer::shared().raiseWindow(*w);
}

// ---- What the user does ----

Result<App> SimWorkspace::launch(const std::string& bundleIdentifier, bool activate, bool hidden) {
  WorkspaceLaunchOptions options = kWorkspaceLaunchDefault;
  // Launches made here have byApplication false and record no event.
  if (!activate) options |= kWorkspaceLaunchWithoutActivation;
  if (hidden) options |= kWorkspaceLaunchAndHide;
  return launchApplication(bundleIdentifier, options, false);
}

Result<void> SimWorkspace::quit(const std::string& bundleIdentifier) {
  std::lock_guard lock(mutex_);
  App app = runningWithIdentifier(bundleIdentifier);
  if (!app) return notRunning(bundleIdentifier);
  // Fails only for our own process, which terminateApplication refuses.
  if (!terminateApplication(app, false))
    return makeError(kWorkspaceErrorDomain, kWorkspaceErrorCannotLaunch,
                     bundleIdentifier + " cannot quit");
  return {};
}

Result<void> SimWorkspace::activate(const std::string& bundleIdentifier) {
  std::lock_guard lock(mutex_);
  App app = runningWithIdentifier(bundleIdentifier);
  if (!app) return notRunning(bundleIdentifier);
  // Refused for Prohibited applications, such as the Dock.
  if (!activateApplication(app, kApplicationActivateAllWindows, false))
    return makeError(kWorkspaceErrorDomain, kWorkspaceErrorCannotLaunch,
                     bundleIdentifier + " is a background application");
  return {};
}

Result<void> SimWorkspace::hide(const std::string& bundleIdentifier) {
  std::lock_guard lock(mutex_);
  App app = runningWithIdentifier(bundleIdentifier);
  if (!app) return notRunning(bundleIdentifier);
  if (!hideApplication(app, false))
    return makeError(kWorkspaceErrorDomain, kWorkspaceErrorCannotLaunch,
                     bundleIdentifier + " is a background application");
  return {};
}

Result<void> SimWorkspace::unhide(const std::string& bundleIdentifier) {
  std::lock_guard lock(mutex_);
  App app = runningWithIdentifier(bundleIdentifier);
  if (!app) return notRunning(bundleIdentifier);
  if (!unhideApplication(app, false))
    return makeError(kWorkspaceErrorDomain, kWorkspaceErrorCannotLaunch,
                     bundleIdentifier + " is a background application");
  return {};
}

Result<long> SimWorkspace::addWindow(const std::string& bundleIdentifier, const std::string& title,
                                     Rect frame, std::vector<std::string> tabs) {
  std::lock_guard lock(mutex_);
  App app = runningWithIdentifier(bundleIdentifier);
  if (!app) return notRunning(bundleIdentifier);
  ForeignWindow window;
  window.ownerPid = stateOf(*app).pid;
  window.ownerName = stateOf(*app).localizedName;
  window.title = title;
  window.frame = frame;
  // A window added to a hidden application starts hidden and shows when the application is
  // unhidden.
  window.visible = !stateOf(*app).hidden;
  window.tabs = std::move(tabs);
  for (auto& a : installed_)
    if (a.bundleIdentifier == bundleIdentifier) window.tint = a.iconColor;
  long number = SimWindowServer::shared().addWindow(window);
  // Recorded per pid so that hiding, activating and quitting reach the window.
  windows_[stateOf(*app).pid].push_back(number);
  return number;
}

void SimWorkspace::setDefaultBrowser(const std::string& bundleIdentifier) {
  std::lock_guard lock(mutex_);
  defaultBrowser_ = bundleIdentifier;
}

std::optional<std::string> SimWorkspace::defaultBrowserIdentifier() const {
  std::lock_guard lock(mutex_);
  // An empty identifier stands for no default browser.
  if (defaultBrowser_.empty()) return std::nullopt;
  return defaultBrowser_;
}

void SimWorkspace::applicationOpenedURL(const std::string& bundleIdentifier,
                                        const std::string& url) {
  std::lock_guard lock(mutex_);
  App app = runningWithIdentifier(bundleIdentifier);
  if (!app) return;
  auto& server = SimWindowServer::shared();
  // The frontmost visible, unminimized window takes the URL as a new last tab, which becomes its
  // title, and is raised. Only when there is none does a new window open at a fixed frame with the
  // URL as its title and only tab; an application that is not running gets nothing.
  for (const auto& window : server.foreignWindowsOfProcessFrontToBack(stateOf(*app).pid)) {
    if (!window.visible || window.minimized) continue;
    auto tabs = window.tabs;
    tabs.push_back(url);
    server.setWindowTabs(window.windowNumber, std::move(tabs));
    server.raiseWindow(window.windowNumber);
    return;
  }
  (void)addWindow(bundleIdentifier, url, Rect(120, 120, 1024, 700), {url});
}

void SimWorkspace::setAccessibilityTrusted(bool trusted) {
  std::lock_guard lock(mutex_);
  trusted_ = trusted;
}

bool SimWorkspace::isAccessibilityTrusted() const {
  std::lock_guard lock(mutex_);
  return trusted_;
}

void SimWorkspace::setOperatingSystemVersionString(const std::string& version) {
  std::lock_guard lock(mutex_);
  osVersion_ = version;
}

std::string SimWorkspace::operatingSystemVersionString() const {
  std::lock_guard lock(mutex_);
  return osVersion_;
}

void SimWorkspace::setApplicationsFolderPath(const std::string& path) {
  std::lock_guard lock(mutex_);
  applicationsFolder_ = path;
}

std::string SimWorkspace::applicationsFolderPath() const {
  std::lock_guard lock(mutex_);
  return applicationsFolder_;
}

bool SimWorkspace::keepsApplicationsFolderAtPath(const std::string& path) const {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Trailing slashes are dropped, and an empty or relative path is never kept.
  if (folder.empty() || folder.front() != '/') return false;
  std::lock_guard lock(mutex_);
  if (folder == applicationsFolder_) return true;
  for (const auto& a : installed_) {
    const auto slash = a.bundlePath.rfind('/');
    // True when some installed bundle sits directly in the folder. Example:
    // "/Applications/Utilities/Foo.app" has its last slash at index 23, the length of
    // "/Applications/Utilities", so that folder is kept, while "/Applications" is not matched
    // through this bundle.
    if (slash != std::string::npos && slash > 0 && a.bundlePath.compare(0, slash, folder) == 0 &&
        slash == folder.size())
      return true;
  }
  return false;
}

void SimWorkspace::setInfoDictionaryValue(const std::string& key, const PlistValue& value) {
  std::lock_guard lock(mutex_);
  info_[key] = value;
}

PlistDictionary SimWorkspace::infoDictionary() const {
  std::lock_guard lock(mutex_);
  return info_;
}

void SimWorkspace::setDockItems(std::vector<DockItem> items) {
  std::lock_guard lock(mutex_);
  dockItems_ = std::move(items);
}

std::vector<DockItem> SimWorkspace::dockItems() const {
  std::lock_guard lock(mutex_);
  return dockItems_;
}

void SimWorkspace::reloadDockItemsFromPreferences() {
  auto items = dockItemsOfPreferences();
  // When the preferences give no dock items, the current items and the Dock process stay as they
  // are.
  if (!items) return;
  setDockItems(std::move(*items));
  // Each reload replaces the Dock process with a new one.
  startDock();
}

void SimWorkspace::startDock() {
  std::lock_guard lock(mutex_);
  // The previous Dock is marked terminated and removed from the running list without any
  // notification.
  if (dock_) {
    stateOf(*dock_).terminated = true;
    std::erase(running_, dock_);
  }
  auto state = std::make_shared<RunningApplication::State>();
  state->bundleIdentifier = kDockBundleIdentifier;
  state->localizedName = "Dock";
  state->bundlePath = "/System/Library/CoreServices/Dock.app";
  int pid = nextDockPid_++;
  // The Dock's pid comes from a counter of its own and skips the real process id, as allocatePid
  // does.
  if (pid == static_cast<int>(getpid())) pid = nextDockPid_++;
  state->pid = pid;
  // Numbered apart from the applications so theirs stay as they were.
  state->psn = {1, static_cast<std::uint32_t>(pid)};
  // Prohibited, so it can never be activated, hidden or unhidden.
  state->policy = ApplicationActivationPolicy::Prohibited;
  state->launchDate = platform::clock().now();
  dock_ = std::make_shared<RunningApplication>(state);
  running_.push_back(dock_);
}

void SimWorkspace::documentWasOpened(const std::string& path, const std::string& applicationName) {
  // A failure to note a recent document is only logged; the caller sees nothing.
  if (auto noted = noteRecentDocumentOpened(path, applicationName); !noted)
    systemLog(LogLevel::Error, noted.error().description);
}

void SimWorkspace::setPreferencePaneOpener(std::function<void(const std::string&)> opener) {
  std::lock_guard lock(mutex_);
  preferencePaneOpener_ = std::move(opener);
}

void SimWorkspace::fileWasOpened(const std::string& path) {
  // The opener is copied under the lock and called after the lock is released, so the opener may
  // call back into the workspace.
  std::function<void(const std::string&)> opener;
  {
    std::lock_guard lock(mutex_);
    opener = preferencePaneOpener_;
  }
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::string suffix = ".prefpane";
  // Without an opener nothing happens. The path must be longer than the suffix: "/x/Foo.PrefPane/"
  // passes "/x/Foo.PrefPane" with its case kept, while ".prefpane" alone is ignored.
  if (!opener || trimmed.size() <= suffix.size()) return;
  std::string ending = trimmed.substr(trimmed.size() - suffix.size());
  for (auto& ch : ending) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (ending == suffix) opener(trimmed);
}

App SimWorkspace::dockProcess() const {
  std::lock_guard lock(mutex_);
  // A Dock that was replaced or never started reads as none.
  return dock_ && !stateOf(*dock_).terminated ? dock_ : nullptr;
}

bool SimWorkspace::setDockBadge(const std::string& bundleIdentifierOrPath,
                                const std::string& text) {
  std::lock_guard lock(mutex_);
  std::string path = bundleIdentifierOrPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  bool found = false;
  // Every matching item gets the badge. The identifier is compared as given and the path with its
  // trailing slashes dropped, and an empty item identifier never matches by identifier.
  for (auto& item : dockItems_)
    if ((!item.bundleIdentifier.empty() && item.bundleIdentifier == bundleIdentifierOrPath) ||
        item.path == path) {
      item.badge = text;
      found = true;
    }
  return found;
}

DesktopAppearance SimWorkspace::desktopAppearance() const {
  std::lock_guard lock(mutex_);
  DesktopAppearance appearance;
  // The menu bar shows the most recently active visible Regular application; when there is none,
  // the name stays empty.
  if (App owner = menuBarOwningApplication())
    appearance.frontApplicationName = stateOf(*owner).localizedName;
  for (auto& item : dockItems_) {
    DockTile tile;
    tile.label = item.label;
    if (!item.bundleIdentifier.empty()) {
      // Items whose identifier has no catalog entry keep the tile's default color and get no
      // initials.
      for (auto& a : installed_)
        if (a.bundleIdentifier == item.bundleIdentifier) {
          tile.color = a.iconColor;
          tile.initials = a.iconInitials;
        }
      // A tile shows as running while some entry in the running list has its identifier.
      tile.running = runningWithIdentifier(item.bundleIdentifier) != nullptr;
    } else {
      // Items without an identifier all get one fixed color and never show as running.
      tile.color = Color{0.36, 0.62, 0.88, 1};
    }
    appearance.dockTiles.push_back(tile);
  }
  return appearance;
}

}  // namespace platform::sim
