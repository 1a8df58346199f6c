#pragma once
// The workspace: installed and running applications, the front application,
// launching, opening files and addresses, and the workspace's notifications
// about applications. Main thread, except the read-only queries, which any
// thread may make.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/NeverDestroyed.h"

namespace platform {

class Image;

class WorkspaceBackend;

// A process serial number: two 32-bit halves. {0, 0} is no process.
struct ProcessSerialNumber {
  std::uint32_t highLongOfPSN = 0;
  std::uint32_t lowLongOfPSN = 0;
  bool operator==(const ProcessSerialNumber&) const = default;
};

enum class ApplicationActivationPolicy { Regular = 0, Accessory = 1, Prohibited = 2 };

using ApplicationActivationOptions = unsigned;
inline constexpr ApplicationActivationOptions kApplicationActivateAllWindows = 1 << 0;
inline constexpr ApplicationActivationOptions kApplicationActivateIgnoringOtherApps = 1 << 1;

using WorkspaceLaunchOptions = unsigned;
inline constexpr WorkspaceLaunchOptions kWorkspaceLaunchDefault = 0;
inline constexpr WorkspaceLaunchOptions kWorkspaceLaunchWithoutActivation = 0x00000200;
// Returns at once; the application comes forward as it finishes launching.
inline constexpr WorkspaceLaunchOptions kWorkspaceLaunchAsync = 0x00010000;
inline constexpr WorkspaceLaunchOptions kWorkspaceLaunchAndHide = 0x00100000;

inline const std::string kWorkspaceErrorDomain = "Workspace";
inline constexpr long kWorkspaceErrorApplicationNotFound = -10814;
inline constexpr long kWorkspaceErrorFileNotFound = -43;
inline constexpr long kWorkspaceErrorCannotLaunch = -10810;

// A running application. The objects stay valid after the process ended
// (isTerminated() then answers true); the workspace hands out the same object
// for a process for as long as it runs.
class RunningApplication {
 public:
  // This program's own process.
  static std::shared_ptr<RunningApplication> currentApplication();
  static std::vector<std::shared_ptr<RunningApplication>> runningApplicationsWithBundleIdentifier(
      const std::string& bundleIdentifier);
  static std::shared_ptr<RunningApplication> runningApplicationWithProcessIdentifier(int pid);

  std::string bundleIdentifier() const;
  std::string localizedName() const;
  // "/Applications/Name.app"
  std::string bundlePath() const;
  int processIdentifier() const;
  ProcessSerialNumber processSerialNumber() const;
  ApplicationActivationPolicy activationPolicy() const;
  // No user interface at all (LSBackgroundOnly).
  bool isBackgroundOnly() const;
  // Windows but no Dock tile or menu bar (LSUIElement).
  bool isUIElement() const;
  bool isHidden() const;
  bool isActive() const;
  bool isTerminated() const;
  bool isFinishedLaunching() const;
  // Clock time of the launch.
  double launchDate() const;

  // Makes it the active (front) application; unhides it first. Fails for a
  // terminated or background-only application.
  bool activateWithOptions(ApplicationActivationOptions options);
  // Fails for terminated and background-only applications; hiding a hidden
  // application (or unhiding a visible one) does nothing and succeeds.
  bool hide();
  bool unhide();
  // Asks it to quit; fails for this program's own process.
  bool terminate();
  bool forceTerminate();

  // The application's icon (the workspace icon of its bundle).
  std::shared_ptr<Image> icon() const;

  struct State;
  explicit RunningApplication(std::shared_ptr<State> state);

 private:
  friend class WorkspaceBackend;
  std::shared_ptr<State> state_;
};

inline const std::string kWorkspaceDidLaunchApplicationNotification =
    "WorkspaceDidLaunchApplicationNotification";
inline const std::string kWorkspaceDidTerminateApplicationNotification =
    "WorkspaceDidTerminateApplicationNotification";
inline const std::string kWorkspaceDidActivateApplicationNotification =
    "WorkspaceDidActivateApplicationNotification";
inline const std::string kWorkspaceDidDeactivateApplicationNotification =
    "WorkspaceDidDeactivateApplicationNotification";
inline const std::string kWorkspaceDidHideApplicationNotification =
    "WorkspaceDidHideApplicationNotification";
inline const std::string kWorkspaceDidUnhideApplicationNotification =
    "WorkspaceDidUnhideApplicationNotification";

struct WorkspaceNotification {
  std::string name;
  std::shared_ptr<RunningApplication> application;
};

// The workspace's own notification centre. Observers run on the main thread,
// always later on the main queue, never inside the change that caused them.
class WorkspaceNotificationCenter {
 public:
  using Observer = std::function<void(const WorkspaceNotification&)>;
  // `name` empty: every notification. Returns a token for removeObserver.
  long addObserver(const std::string& name, Observer observer);
  void removeObserver(long token);
  // Queues delivery of a notification on the main queue.
  void post(const std::string& name, const std::shared_ptr<RunningApplication>& application);

 private:
  std::mutex mutex_;
  long nextToken_ = 1;
  std::map<long, std::pair<std::string, Observer>> observers_;
};

class Workspace {
 public:
  static Workspace& shared();

  // In launch order; this program's own process included.
  std::vector<std::shared_ptr<RunningApplication>> runningApplications() const;
  // The active application, or null when none is.
  std::shared_ptr<RunningApplication> frontmostApplication() const;
  // The regular application whose menus show in the menu bar: the front
  // application, or the last regular one in front while an agent is.
  std::shared_ptr<RunningApplication> menuBarOwningApplication() const;

  WorkspaceNotificationCenter& notificationCenter() { return notificationCenter_; }

  // Launches the installed application with that identifier, or, when it is
  // running, activates it (unless told not to). Launched hidden with
  // kWorkspaceLaunchAndHide, not brought forward with
  // kWorkspaceLaunchWithoutActivation.
  Result<std::shared_ptr<RunningApplication>> launchAppWithBundleIdentifier(
      const std::string& bundleIdentifier, WorkspaceLaunchOptions options);
  // The same for the application bundle at a path or file URL.
  Result<std::shared_ptr<RunningApplication>> launchApplicationAtURL(
      const std::string& url, WorkspaceLaunchOptions options);
  // Launches (or activates) the application with that name or full path.
  bool launchApplication(const std::string& name);

  // Bundle path of the installed application with that name ("Safari" or
  // "Safari.app"), or of a full path that names one.
  std::optional<std::string> fullPathForApplication(const std::string& name) const;
  std::optional<std::string> absolutePathForAppBundleWithIdentifier(
      const std::string& bundleIdentifier) const;

  // The installed applications that open a content type ("public.png") or
  // an address scheme ("http"), in the desktop's order, by identifier.
  std::vector<std::string> applicationIdentifiersOpening(const std::string& typeOrScheme) const;

  // Opens a file or folder with its default application; an application
  // bundle is launched. False when nothing exists at the path.
  bool openFile(const std::string& path);
  // Opens a file with the named application (launched or brought forward).
  bool openFile(const std::string& path, const std::string& withApplication);
  // Opens an address ("https://...", "mailto:...", "file://...").
  bool openURL(const std::string& url);
  // Opens absolute addresses with the installed application of that bundle
  // identifier (launched or brought forward); a browser shows each in a new
  // tab of its front window, else in a new window. False when there is no
  // such application or no address is absolute.
  bool openURLs(const std::vector<std::string>& urls, const std::string& withAppBundleIdentifier);
  // The bundle identifier of the browser that opens web addresses by default.
  std::optional<std::string> defaultBrowserIdentifier() const;
  // Shows the file selected in a Finder window; `rootedAtPath` is unused
  // when empty.
  bool selectFile(const std::string& path, const std::string& inFileViewerRootedAtPath);

  // Hides every application but this program.
  void hideOtherApplications();

  // A folder that shows as a single file: an application, bundle or package.
  bool isFilePackageAtPath(const std::string& path) const;

  // The main Applications folder, "/Applications", where applications are
  // moved to (a simulated desktop may keep it in the home).
  std::string applicationsFolderPath() const;

  // The icon the desktop shows for a path: an application's own icon, a
  // folder, or a document page marked with the file's extension. A fresh
  // 128 x 128 image on each call.
  std::shared_ptr<Image> iconForFile(const std::string& path) const;

 private:
  friend class NeverDestroyed<Workspace>;
  Workspace() = default;
  WorkspaceNotificationCenter notificationCenter_;
};

}  // namespace platform
