#pragma once
// A row of what the file manager's sidebar shows: the mounted local volumes,
// then the user's favourites. Read again each time the row counts its items;
// rebuilt each time the panel is shown. No settings, no saved state.
#include <memory>
#include <string>
#include <vector>

#include "TabRowProvider/TabRowProvider.h"

inline const std::string kFavoriteItemsProviderName = "Sidebar Items";
inline const std::string kFavoriteItemsProviderClassName = "FavoriteItemsProvider";
// The cloud documents favourite's own name, and what the row calls it.
inline const std::string kCloudDocsDisplayName = "com-apple-CloudDocs";
inline const std::string kCloudDocsName = "iCloud Drive";

class FavoriteItem {
 public:
  std::string name;
  std::string filePath;
};

class FavoriteItemsProvider : public TabRowProvider {
 public:
  static std::shared_ptr<FavoriteItemsProvider> make();
  static std::shared_ptr<TabRowProviderInformation> information();

  std::string name() const override { return kFavoriteItemsProviderName; }
  bool wantsInvocationTabEvent() const override { return false; }
  std::uint64_t numberOfItems() const override;
  void createItemsWithSize(platform::Size size) override;
  bool haveItemsChanged() override { return true; }

  // Volumes first, then favourites; nothing dropped as a duplicate.
  void updateFavoriteItems() const;
  const std::vector<FavoriteItem>& favoriteItems() const { return favoriteItems_; }

 private:
  // The last reading, made by counting.
  mutable std::vector<FavoriteItem> favoriteItems_;
};

void registerFavoriteItemsProvider();
