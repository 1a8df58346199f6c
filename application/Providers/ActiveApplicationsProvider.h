/*
 * Declares the provider behind the running-applications row. It receives three kinds of change
 * notice (front application, running application list and windows) and keeps what it needs in
 * processes_, windows_ and frontProcessNumber_. Its settings are a list of exempt applications
 * held as strings, plus three flags: dim hidden applications, include the front application's
 * windows, and include recent applications. Each setting has a string key declared beside it. The
 * menu, voice and key actions are public methods, so menu items and key handlers can call them
 * directly.
 */
#pragma once
// The row of running applications: the front one first, then the ones that
// were in front before it, most recent first; optionally the front
// application's windows and the recent applications after them.
#include <memory>
#include <string>
#include <vector>

#include "ApplicationManager/ApplicationManager.h"
#include "TabRowProvider/TabRowProvider.h"
#include "WindowManager/Window.h"
#include "maker-common/Notifications.h"
#include "platform/Workspace.h"

// Returned unchanged by name(), so the provider's shown name never depends on its settings.
inline const std::string kActiveApplicationsProviderName = "Active Applications";
inline const std::string kExemptApplicationsKey = "Exempt Applications";
inline const std::string kDimHiddenApplicationsKey = "Dim Hidden Applications";
inline const std::string kIncludeFrontApplicationWindowsKey = "Include Front Application Windows";
inline const std::string kIncludeRecentApplicationsKey = "Include Recent Applications";
inline constexpr long kMenuHeadingTag = 94688;
inline constexpr long kQuitKeyCode = 12;
inline constexpr long kHideKeyCode = 4;

// One listed running application, made when its process is first seen.
struct Process {
  platform::ProcessSerialNumber processNumber;
  bool running = false;
  std::string name;
  std::string bundlePath;
  std::string bundleIdentifier;
  std::shared_ptr<platform::RunningApplication> runningApplication;
};

class ActiveApplicationsProvider
    : public TabRowProvider,
      public NotificationReceiver,
      public FrontApplicationChangedReceiver<ApplicationPointer>,
      public RunningApplicationsChangedReceiver<RunningApplicationList>,
      public WindowsHaveChangedReceiver<WindowList> {
 public:
  static std::shared_ptr<ActiveApplicationsProvider> make();
  static std::shared_ptr<TabRowProviderInformation> information();
  ~ActiveApplicationsProvider() override;

  void noteThatFrontApplicationChanged(const ApplicationPointer& application) override;
  void noteThatRunningApplicationsChanged(const RunningApplicationList& applications) override;
  void noteThatWindowsHaveChanged(const WindowList& windows) override;
  void restoreState(const platform::PlistDictionary& state) override;
  platform::PlistDictionary state() const override;
  bool isActiveApplicationsProvider() const override { return true; }
  bool wantsInvocationTabEvent() const override { return true; }
  void noteEnvironment(const platform::PlistDictionary& environment) override;
  std::string name() const override { return kActiveApplicationsProviderName; }
  MenuItems menuItemsForConfigure() override;
  MenuItems menuItemsForItemConfigure(const std::shared_ptr<Item>& item,
                                      const MenuItems& existingItems) override;
  void doNotShowItem(const std::shared_ptr<Item>& item);
  void clearDoNotShowList();
  void hideBackgroundApplications();
  void quitAllApplications();
  void includeRecentApplicationsSelected();
  void includeFrontApplicationWindowsSelected();
  void dimHiddenApplicationsSelected();
  void hideAllApplications();
  std::shared_ptr<SpeechRecognitionDetails> getSpeechRecognitionDetails() override;
  void invokeByVoiceCommand(const std::string& command) override;
  void resetProcesses();
  void updateProcesses();
  void gainActiveStatus() override;
  void relinquishActiveStatus() override;
  void quitKeyPressed();
  void hideKeyPressed();
  void createItemsWithSize(platform::Size size) override;
  // Always false, so a caller that polls for changes never sees one from this provider.
  bool haveItemsChanged() override { return false; }
  std::uint64_t numberOfItems() const override;
  // Every session and context gets the same fixed operation, and itemDidEndBeingDragged below
  // ignores the end of the drag.
  platform::DragOperation dragOperationForDraggingSession(platform::DraggingSession&,
                                                          platform::DraggingContext) override {
    return platform::DragOperation{8};
  }
  void itemDidEndBeingDragged(const std::shared_ptr<Item>&) override {}

  // Returns a reference into processes_, which becomes invalid when that vector is rebuilt or
  // grows.
  const std::vector<Process>& processes() const { return processes_; }
  const std::vector<std::string>& exemptApplications() const { return exemptApplications_; }
  bool dimHiddenApplications() const { return dimHiddenApplications_; }
  bool includeFrontApplicationWindows() const { return includeFrontApplicationWindows_; }
  bool includeRecentApplications() const { return includeRecentApplications_; }
  platform::ProcessSerialNumber frontProcessNumber() const { return frontProcessNumber_; }
  // Only stores the flag; nothing here refreshes the row or saves the state.
  void setIncludeFrontApplicationWindows(bool flag) { includeFrontApplicationWindows_ = flag; }
  void setIncludeRecentApplications(bool flag) { includeRecentApplications_ = flag; }

 private:
  void refresh(bool maintain);
  std::vector<std::shared_ptr<RecentApplication>> shownRecentApplications() const;

  std::vector<Process> processes_;
  WindowList windows_;
  std::vector<std::string> exemptApplications_;
  // Read through frontProcessNumber(); it stays default-constructed until something assigns it.
  platform::ProcessSerialNumber frontProcessNumber_;
  // All three options start off, so a provider with no restored state lists only running
  // applications.
  bool dimHiddenApplications_ = false;
  bool includeFrontApplicationWindows_ = false;
  bool includeRecentApplications_ = false;
};

// Registers both switcher providers with the provider registry.
void registerApplicationProviders();
