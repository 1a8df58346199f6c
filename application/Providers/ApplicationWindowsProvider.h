/*
 * Declares the windows provider together with the keys its settings are saved under and the two
 * window-scope values. A new provider shows all windows sorted by application (sort type 0), with
 * hidden windows included and separators off. Public accessors expose the current list and
 * settings read-only, and the methods ending in Selected are the configure menu's actions.
 */
#pragma once
// A row of other applications' windows: all of them, grouped by application
// or by recent use, or only the front application's.
#include <memory>
#include <string>

#include "TabRowProvider/TabRowProvider.h"
#include "WindowManager/Window.h"
#include "maker-common/Notifications.h"
#include "platform/Workspace.h"

inline const std::string kApplicationWindowsProviderName = "Application Windows";
inline const std::string kWindowSortTypeKey = "Window Sort Type";
inline const std::string kWindowScopeKey = "Window Scope";
inline const std::string kIncludeMinimizedWindowsKey = "Include Minimized Windows";
inline const std::string kIncludeApplicationSeparatorsKey = "Include Application Separators";
inline const std::string kIncludeHiddenWindowsKey = "Include Hidden Windows";
// Saved as the integer under kWindowScopeKey; restoreState turns any value other than
// kWindowScopeFrontApplication into kWindowScopeAll.
inline constexpr int kWindowScopeAll = 0;
inline constexpr int kWindowScopeFrontApplication = 1;

class ApplicationWindowsProvider : public TabRowProvider,
                                   public NotificationReceiver,
                                   public WindowsHaveChangedReceiver<WindowList> {
 public:
  static std::shared_ptr<ApplicationWindowsProvider> make();
  static std::shared_ptr<TabRowProviderInformation> information();

  void noteThatWindowsHaveChanged(const WindowList& windows) override;
  bool wantsInvocationTabEvent() const override { return true; }
  std::string name() const override;
  bool removeItemFromTabRow(const std::shared_ptr<Item>& item, bool withConfirmation) override;
  // Null when the front process, its pid or its running application cannot be found.
  std::shared_ptr<platform::RunningApplication> getFrontApplication() const;
  void createItemsWithSize(platform::Size size) override;
  bool haveItemsChanged() override;
  void openAccessibility();
  std::uint64_t numberOfItems() const override;
  std::string noOpenWindowsMessage() const;
  std::string bundleIdentifierOfWindowAtIndex(std::size_t index) const;
  void updateWindows();
  MenuItems menuItemsForConfigure() override;
  void allApplicationWindowsSelected();
  void frontApplicationWindowsSelected();
  void includeHiddenWindowsSelected();
  void includeSpearatorsSelected();
  void sortByApplicationSelected();
  void sortByRecentUseSelected();
  void restoreState(const platform::PlistDictionary& state) override;
  platform::PlistDictionary state() const override;

  // Returns a reference into windows_, which each updateWindows call replaces.
  const WindowList& windows() const { return windows_; }
  int windowsToDisplay() const { return windowsToDisplay_; }
  int windowsSortType() const { return windowsSortType_; }
  bool includeApplicationSeparators() const { return includeApplicationSeparators_; }
  bool includeHiddenWindows() const { return includeHiddenWindows_; }
  bool includeMinimizedWindows() const { return includeMinimizedWindows_; }

 private:
  void save();
  // The separators the current list gets, counted from the windows.
  std::int64_t separatorsForWindows() const;

  WindowList windows_;
  int windowsToDisplay_ = kWindowScopeAll;
  // 0 groups by application and allows separators, 1 sorts by recent use; the menu actions and
  // restoreState set no other value.
  int windowsSortType_ = 0;
  bool includeMinimizedWindows_ = false;
  bool includeApplicationSeparators_ = false;
  bool includeHiddenWindows_ = true;
  // Recounted on each createItemsWithSize call.
  std::int64_t numberOfSeparators_ = 0;
};
