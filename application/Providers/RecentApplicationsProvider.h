#pragma once
// The row of recently used applications, as the application manager keeps
// them, less the applications on the row's own Do Not Show list.
#include <memory>
#include <string>
#include <vector>

#include "ApplicationManager/RecentApplication.h"
#include "TabRowProvider/TabRowProvider.h"
#include "maker-common/Notifications.h"

inline const std::string kRecentApplicationsProviderName = "Recent Applications";
inline const std::string kRecentApplicationsExemptApplicationsKey = "ExemptApplicationsKey";

class RecentApplicationsProvider
    : public TabRowProvider,
      public NotificationReceiver,
      public RecentApplicationsHaveChangedReceiver<RecentApplicationList> {
 public:
  static std::shared_ptr<RecentApplicationsProvider> make();
  static std::shared_ptr<TabRowProviderInformation> information();

  void restoreState(const platform::PlistDictionary& state) override;
  // Always holds the Do Not Show list, also when it is empty.
  platform::PlistDictionary state() const override;
  std::string name() const override { return kRecentApplicationsProviderName; }
  // Records whose bundle is gone count, though they get no item.
  std::uint64_t numberOfItems() const override { return recentApplications_.size(); }
  void updateRecentApplications();
  bool recentApplicationIsExempt(const RecentApplication& application) const;
  void createItemsWithSize(platform::Size size) override;
  MenuItems menuItemsForItemConfigure(const std::shared_ptr<Item>& item,
                                      const MenuItems& existingItems) override;
  // Do Not Show: the item's bundle identifier joins the list.
  void excludeItem(const std::shared_ptr<Item>& item);
  MenuItems menuItemsForConfigure() override;
  void resetExemptionListSelected();
  void noteThatRecentApplicationsHaveChanged(const RecentApplicationList& applications) override;

  const RecentApplicationList& recentApplications() const { return recentApplications_; }
  const std::vector<std::string>& exemptApplicationBundleIdentifiers() const {
    return exemptApplicationBundleIdentifiers_;
  }

 private:
  void refresh();
  RecentApplicationList recentApplications_;
  std::vector<std::string> exemptApplicationBundleIdentifiers_;
};
