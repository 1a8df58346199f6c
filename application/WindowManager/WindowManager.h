#pragma once
// The titled windows of all other running applications, found through
// accessibility, in the order the windows row shows them. Rescans in the
// background on application and window changes and when the window server's
// list changes; publishes on the main thread and broadcasts the new list.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WindowManager/Window.h"
#include "maker-common/Notifications.h"
#include "maker-common/OwnedTimer.h"
#include "platform/Workspace.h"

namespace platform {
class Window;
}

inline constexpr int kWindowsSortByApplication = 0;
inline constexpr int kWindowsSortByRecentUse = 1;
inline const std::string kWindowsSortTypeKey = "Sort Type";
inline constexpr std::size_t kMaximumWindowsPerApplication = 100;

class WindowManager
    : public NotificationReceiver,
      public WindowWasSelectedReceiver<std::shared_ptr<Window>>,
      public WindowIsClosingReceiver<std::shared_ptr<Window>>,
      public FrontApplicationChangedReceiver<std::shared_ptr<platform::RunningApplication>>,
      public std::enable_shared_from_this<WindowManager> {
 public:
  static std::shared_ptr<WindowManager> windowManagerWithQuorvantWindow(
      const std::shared_ptr<platform::Window>& quorvantWindow);
  ~WindowManager() override;

  // The published list (main thread).
  const WindowList& windows() const { return windows_; }
  // `forceUpdate` has no effect: the answer comes from the published list.
  WindowList windowsForApplicationWithBundleIdentifier(const std::string& bundleIdentifier,
                                                       bool forceUpdate) const;
  int windowsSortType() const { return windowsSortType_; }
  void setWindowsSortType(int sortType);
  // Any thread.
  void updateWindows();
  bool isExemptApplication(const std::string& bundleIdentifier) const;
  static std::string savedStatePath();
  void loadState();
  void saveState();
  void monitorSystemWindowListForChanges();
  void monitorFrontWindow();
  static std::shared_ptr<Window> matchingWindowForWindowReference(
      const platform::AXElement& element, const WindowList& windows);
  void setQuorvantWindow(const std::shared_ptr<platform::Window>& window);
  std::shared_ptr<Window> frontWindow() const { return frontWindow_.lock(); }
  // Hands the list to the broadcast's receivers on the main thread.
  void notifyThatWindowsHaveChanged(const WindowList& windows);

  // Broadcast receivers.
  void noteThatWindowWasSelected(const std::shared_ptr<Window>& window) override;
  void noteThatWindowIsClosing(const std::shared_ptr<Window>& window) override;
  void noteThatFrontApplicationChanged(
      const std::shared_ptr<platform::RunningApplication>& application) override;

  struct Key {
    explicit Key() = default;
  };
  explicit WindowManager(Key);

 private:
  void initWithQuorvantWindow(const std::shared_ptr<platform::Window>& window);
  // The scan's steps, on the background queue.
  void updateWorkWindows();
  void updateWindowsForRunningApplication(
      const std::shared_ptr<platform::RunningApplication>& application);
  std::shared_ptr<Window> createWindowWithWindowReference(
      const platform::AXElement& element, const std::string& title, bool minimized, bool hidden,
      const std::shared_ptr<platform::RunningApplication>& owningApplication);
  void sortWorkWindows();
  void scanAndPublish();
  void finishScan();

  OwnedTimer monitorTimer_;
  std::vector<std::string> exemptApplicationBundleIdentifiers_;
  WindowList windows_;
  WindowList workWindows_;
  // Weak: a closed front window's record goes with the lists that held it.
  std::weak_ptr<Window> frontWindow_;
  platform::AXElement frontApplicationElement_;
  std::atomic<long> quorvantWindowID_{0};
  // This process: none of its windows (panel, notices, alerts) is another
  // application's.
  int ownProcessIdentifier_ = 0;
  std::vector<long> windowIDs_;
  std::atomic<int> windowsSortType_{kWindowsSortByApplication};
  std::atomic_flag updatingWindows_;
  std::atomic_flag monitoringSystemWindowListForChanges_;
  std::atomic<bool> windowsHaveChanged_{false};
  std::atomic<bool> rescanRequested_{false};
  std::vector<long> workspaceObservers_;
};
