/*
 * Gives the folders row a name and a descriptor but no content: numberOfItems returns zero and
 * updateRecentFolders does nothing.
 */
#pragma once
// The row of recent folders: nothing keeps such a list, so it stays empty.
#include <memory>
#include <string>

#include "TabRowProvider/TabRowProvider.h"

inline const std::string kRecentFoldersProviderName = "Recent Folders";

class RecentFoldersProvider : public TabRowProvider {
 public:
  static std::shared_ptr<RecentFoldersProvider> make() {
    return std::make_shared<RecentFoldersProvider>();
  }
  static std::shared_ptr<TabRowProviderInformation> information() {
    return std::make_shared<TabRowProviderInformation>(kRecentFoldersProviderName,
                                                       "RecentFoldersProvider");
  }
  std::string name() const override { return kRecentFoldersProviderName; }
  std::uint64_t numberOfItems() const override { return 0; }
  // A no-op; no field exists for it to fill.
  void updateRecentFolders() {}
};
