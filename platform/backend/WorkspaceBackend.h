#pragma once
// The desktop's installed and running applications, the front application,
// the operating system's version and this program's bundle information.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Error.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"

namespace platform {

struct InstalledApplication {
  std::string bundleIdentifier;
  std::string name;
  // Empty: "/Applications/<name>.app".
  std::string bundlePath;
  Color iconColor{0.42, 0.48, 0.56, 1};
  // Empty: the first letters of the name.
  std::string iconInitials;
  bool backgroundOnly = false;
  bool uiElement = false;
  // What it opens: content types ("public.png") and address schemes ("http").
  std::vector<std::string> opens;
};

// A settings pane bundle the desktop keeps, whether or not the disk has it.
struct PreferencePaneBundle {
  std::string path;
  std::string bundleIdentifier;
};

// The state behind a RunningApplication; guarded by the backend's mutex.
struct RunningApplication::State {
  std::string bundleIdentifier;
  std::string localizedName;
  std::string bundlePath;
  int pid = 0;
  ProcessSerialNumber psn;
  ApplicationActivationPolicy policy = ApplicationActivationPolicy::Regular;
  bool hidden = false;
  bool active = false;
  bool terminated = false;
  double launchDate = 0;
};

// One entry of the system's recent applications list.
struct RecentApplicationItem {
  std::string displayName;
  std::string path;
};

// Backends call it when the recent applications list changed; observers of
// platform/RecentApplications.h hear of it later on the main queue.
void recentApplicationsDidChange();

class WorkspaceBackend {
 public:
  virtual ~WorkspaceBackend() = default;
  // Nullopt when the desktop keeps no such list.
  virtual std::optional<std::vector<RecentApplicationItem>> recentApplicationItems() const {
    return std::nullopt;
  }
  // `byApplication`: this program asked, rather than the user elsewhere.
  virtual Result<std::shared_ptr<RunningApplication>> launchApplication(
      const std::string& bundleIdentifier, WorkspaceLaunchOptions options, bool byApplication) = 0;
  virtual bool activateApplication(const std::shared_ptr<RunningApplication>& app,
                                   ApplicationActivationOptions options, bool byApplication) = 0;
  virtual bool hideApplication(const std::shared_ptr<RunningApplication>& app,
                               bool byApplication) = 0;
  virtual bool unhideApplication(const std::shared_ptr<RunningApplication>& app,
                                 bool byApplication) = 0;
  virtual bool terminateApplication(const std::shared_ptr<RunningApplication>& app,
                                    bool byApplication) = 0;
  virtual std::vector<std::shared_ptr<RunningApplication>> runningApplications() const = 0;
  virtual std::shared_ptr<RunningApplication> frontmostApplication() const = 0;
  virtual std::shared_ptr<RunningApplication> menuBarOwningApplication() const = 0;
  virtual std::shared_ptr<RunningApplication> currentApplication() = 0;

  virtual std::optional<InstalledApplication> installedApplication(
      const std::string& bundleIdentifier) const = 0;
  virtual std::optional<InstalledApplication> installedApplicationAtPath(
      const std::string& bundlePath) const = 0;
  virtual std::optional<InstalledApplication> installedApplicationNamed(
      const std::string& name) const = 0;
  // Every installed application, in the desktop's order.
  virtual std::vector<InstalledApplication> installedApplications() const { return {}; }
  // The settings pane bundles the desktop keeps, in its order.
  virtual std::vector<PreferencePaneBundle> preferencePanes() const { return {}; }

  virtual std::string operatingSystemVersionString() const = 0;
  virtual std::string applicationsFolderPath() const { return "/Applications"; }
  // A folder the desktop keeps for its applications whether or not the disk
  // has it: the applications folder and each folder holding a bundle it knows.
  virtual bool keepsApplicationsFolderAtPath(const std::string& /*path*/) const { return false; }
  // This program had the desktop open a file: a desktop that shows a kind of
  // document in a program of its own (a preference pane) opens it there.
  virtual void fileWasOpened(const std::string& /*path*/) {}
  // A program opened a document: desktops that keep a recent documents list
  // add it there.
  virtual void documentWasOpened(const std::string& /*path*/,
                                 const std::string& /*applicationName*/) {}
  // The application that opens http addresses by default; none when the
  // desktop names none.
  virtual std::optional<std::string> defaultBrowserIdentifier() const { return std::nullopt; }
  // A running application was asked to show an address.
  virtual void applicationOpenedURL(const std::string& /*bundleIdentifier*/,
                                    const std::string& /*url*/) {}
  // This program's Info.plist values.
  virtual PlistDictionary infoDictionary() const = 0;

  // Guards every application's state; readers on other threads take it.
  virtual std::recursive_mutex& mutex() const = 0;

 protected:
  static RunningApplication::State& stateOf(const RunningApplication& app) { return *app.state_; }
};

}  // namespace platform
