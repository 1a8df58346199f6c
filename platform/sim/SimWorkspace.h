#pragma once
// The simulated desktop's applications: what is installed, what runs, which
// application is in front, the other applications' windows, accessibility
// trust, the Dock's tiles, the operating system version and this program's
// bundle information. Tests and the run command drive it; application code
// reaches it only through platform/Workspace.h and its neighbours.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Error.h"
#include "platform/Geometry.h"
#include "platform/NeverDestroyed.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"
#include "platform/backend/AccessibilityBackend.h"
#include "platform/backend/WorkspaceBackend.h"
#include "platform/sim/SimWindowServer.h"

namespace platform::sim {

using platform::InstalledApplication;

// A Dock tile as the desktop file gives it: an application or a path.
struct DockItem {
  std::string label;
  std::string path;
  std::string bundleIdentifier;  // empty for files and folders
  // The badge the Dock draws on the tile ("" for none).
  std::string badge;
};

inline const std::string kDockBundleIdentifier = "com.apple.dock";

inline const std::string kOwnBundleIdentifier = "com.velmora.quorvant";

class SimWorkspace : public WorkspaceBackend, public AccessibilityBackend {
 public:
  static SimWorkspace& shared();

  // Forgets every installed and running application and their windows, the
  // Dock tiles, and the own process; trust is granted again and the version
  // string and bundle information return to their defaults. This program's
  // own process runs again, with the main bundle's identifier and name.
  void reset();

  void addInstalledApplication(InstalledApplication app);
  std::optional<InstalledApplication> installedApplication(
      const std::string& bundleIdentifier) const override;
  std::vector<InstalledApplication> installedApplications() const override;
  // The settings pane bundles (none after a reset; a desktop file names them).
  void setPreferencePanes(std::vector<PreferencePaneBundle> panes);
  std::vector<PreferencePaneBundle> preferencePanes() const override;

  // What the user does outside this program. Nothing of it is recorded as
  // the application's doing.
  Result<std::shared_ptr<RunningApplication>> launch(const std::string& bundleIdentifier,
                                                     bool activate = true, bool hidden = false);
  Result<void> quit(const std::string& bundleIdentifier);
  Result<void> activate(const std::string& bundleIdentifier);
  Result<void> hide(const std::string& bundleIdentifier);
  Result<void> unhide(const std::string& bundleIdentifier);

  // A window of a running application, frame in global coordinates. It is
  // hidden while its application is hidden and goes when it quits.
  Result<long> addWindow(const std::string& bundleIdentifier, const std::string& title, Rect frame,
                         std::vector<std::string> tabs = {});
  // The browser that opens web addresses by default ("" for none named).
  void setDefaultBrowser(const std::string& bundleIdentifier);
  std::optional<std::string> defaultBrowserIdentifier() const override;
  // A browser shows the address in a new tab of its front window, else in
  // a new window.
  void applicationOpenedURL(const std::string& bundleIdentifier, const std::string& url) override;

  void setAccessibilityTrusted(bool trusted);
  bool isAccessibilityTrusted() const override;
  // The element tree of the other applications (SimAccessibility.cpp).
  AXError copyAttributeValue(const AXElement& element, const std::string& attribute,
                             AXValue& value) override;
  AXError performAction(const AXElement& element, const std::string& action) override;
  AXError windowNumber(const AXElement& element, std::uint32_t& windowNumber) override;
  // Accessibility calls made since the last reset.
  long accessibilityCallCount() const;

  // The system's recent applications, most recent first (at most 10);
  // every launch puts its application first.
  void setRecentApplications(const std::vector<std::string>& bundleIdentifiers);
  std::optional<std::vector<RecentApplicationItem>> recentApplicationItems() const override;

  void setOperatingSystemVersionString(const std::string& version);
  std::string operatingSystemVersionString() const override;
  // "/Applications" unless the desktop file puts it elsewhere.
  void setApplicationsFolderPath(const std::string& path);
  std::string applicationsFolderPath() const override;
  bool keepsApplicationsFolderAtPath(const std::string& path) const override;

  // This program's Info.plist values (CFBundleShortVersionString, ...).
  void setInfoDictionaryValue(const std::string& key, const PlistValue& value);
  PlistDictionary infoDictionary() const override;

  // While suppressed, changes post no workspace notifications (a desktop
  // being set up before the program starts).
  void setNotificationsSuppressed(bool suppressed);

  void setDockItems(std::vector<DockItem> items);
  std::vector<DockItem> dockItems() const;
  // The Dock restarts: its tiles become those of
  // ~/Library/Preferences/com.apple.dock.plist (a Finder tile in front stays);
  // a file that cannot be read leaves them as they are.
  void reloadDockItemsFromPreferences();
  // The Dock's own process (com.apple.dock, background only): started with
  // a desktop, and a new process, with a new process identifier, each time
  // the Dock restarts. Its accessibility tree: the application's
  // "AXChildren" holds one list whose "AXChildren" are the tiles in Dock
  // order, each with "AXTitle", "AXURL" and, when badged, "AXStatusLabel".
  // Starting it again restarts it. Nothing of it is recorded or notified.
  void startDock();
  // The user edits the Dock (SimDock.cpp): a tile for an application (by
  // bundle identifier, with `path` empty) or a file or folder (by absolute
  // path) is added to the end of its section, or every tile of the
  // application or path is removed. The Dock writes its preferences file
  // (made when missing) and shows the new tiles; it does not restart.
  Result<void> addDockTile(const std::string& bundleIdentifier, const std::string& path);
  Result<void> removeDockTile(const std::string& bundleIdentifier, const std::string& path);
  std::shared_ptr<RunningApplication> dockProcess() const;
  // Sets (or, with "", removes) the badge of the tiles of an application
  // (by bundle identifier) or a path; false when no tile matches.
  bool setDockBadge(const std::string& bundleIdentifierOrPath, const std::string& text);
  // Another program opened a document: it goes first in the recent
  // documents list (SimRecentDocuments.h).
  void documentWasOpened(const std::string& path, const std::string& applicationName) override;
  // A ".prefPane" bundle opened by this program goes to the opener (the run
  // command shows it in its preferences host); without one it is only opened.
  void setPreferencePaneOpener(std::function<void(const std::string& path)> opener);
  void fileWasOpened(const std::string& path) override;
  // The Dock tiles, menu bar title and front application for a picture of
  // the screen.
  DesktopAppearance desktopAppearance() const;

  // ---- Used by the platform API ----
  Result<std::shared_ptr<RunningApplication>> launchApplication(const std::string& bundleIdentifier,
                                                                WorkspaceLaunchOptions options,
                                                                bool byApplication) override;
  bool activateApplication(const std::shared_ptr<RunningApplication>& app,
                           ApplicationActivationOptions options, bool byApplication) override;
  bool hideApplication(const std::shared_ptr<RunningApplication>& app, bool byApplication) override;
  bool unhideApplication(const std::shared_ptr<RunningApplication>& app,
                         bool byApplication) override;
  bool terminateApplication(const std::shared_ptr<RunningApplication>& app,
                            bool byApplication) override;
  std::vector<std::shared_ptr<RunningApplication>> runningApplications() const override;
  std::shared_ptr<RunningApplication> frontmostApplication() const override;
  std::shared_ptr<RunningApplication> menuBarOwningApplication() const override;
  std::shared_ptr<RunningApplication> currentApplication() override;
  std::optional<InstalledApplication> installedApplicationAtPath(
      const std::string& bundlePath) const override;
  std::optional<InstalledApplication> installedApplicationNamed(
      const std::string& name) const override;

  // Guards every application's state; readers on other threads take it.
  std::recursive_mutex& mutex() const override { return mutex_; }

 private:
  friend class NeverDestroyed<SimWorkspace>;
  SimWorkspace();
  std::shared_ptr<RunningApplication> startProcess(const InstalledApplication& app, bool hidden);
  std::shared_ptr<RunningApplication> runningWithIdentifier(
      const std::string& bundleIdentifier) const;
  void deactivateCurrent(const std::shared_ptr<RunningApplication>& except);
  void activateNextAfterLosing(const std::shared_ptr<RunningApplication>& lost, bool byApplication);
  void setWindowsVisible(const std::shared_ptr<RunningApplication>& app, bool visible);
  void raiseWindows(const std::shared_ptr<RunningApplication>& app);
  void ensureOwnProcess();
  int allocatePid();
  void post(const std::string& name, const std::shared_ptr<RunningApplication>& app);
  void noteRecentlyLaunched(const InstalledApplication& app);
  std::shared_ptr<RunningApplication> runningWithPid(int pid) const;
  bool closeForeignWindow(long windowNumber);
  // The tiles of the Dock's preferences file, the Finder's first.
  std::optional<std::vector<DockItem>> dockItemsOfPreferences() const;
  AXError copyDockAttributeValue(const AXElement& element, const std::string& attribute,
                                 AXValue& value);

  mutable std::recursive_mutex mutex_;
  std::vector<InstalledApplication> installed_;
  std::vector<PreferencePaneBundle> preferencePanes_;
  std::function<void(const std::string&)> preferencePaneOpener_;
  std::vector<std::shared_ptr<RunningApplication>> running_;        // launch order
  std::vector<std::weak_ptr<RunningApplication>> activationOrder_;  // most recent first
  std::shared_ptr<RunningApplication> active_;
  std::shared_ptr<RunningApplication> own_;
  std::map<int, std::vector<long>> windows_;  // pid -> window numbers, oldest first
  std::vector<DockItem> dockItems_;
  std::shared_ptr<RunningApplication> dock_;
  int nextDockPid_ = 90;
  bool trusted_ = true;
  long accessibilityCalls_ = 0;
  std::vector<InstalledApplication> recentApplications_;  // most recent first
  bool quiet_ = false;
  std::string osVersion_;
  std::string defaultBrowser_;
  std::string applicationsFolder_ = "/Applications";
  PlistDictionary info_;
  int nextPid_ = 501;
  std::uint32_t nextPSN_ = 0x1001;
};

// The defaults that reset() restores.
inline const std::string kDefaultOperatingSystemVersionString = "Version 10.12.6 (Build 16G29)";

}  // namespace platform::sim
