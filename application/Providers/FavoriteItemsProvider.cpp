/*
 * Lists the mounted local volumes, then the sidebar favourites, as file system items. Counting
 * rereads both sources into favoriteItems_, and createItemsWithSize makes items from that last
 * reading, so a count has to come before a build.
 */
#include "Providers/FavoriteItemsProvider.h"

#include "Quorvant/Quorvant.h"
#include "platform/Sidebar.h"

std::shared_ptr<FavoriteItemsProvider> FavoriteItemsProvider::make() {
  return std::make_shared<FavoriteItemsProvider>();
}

std::shared_ptr<TabRowProviderInformation> FavoriteItemsProvider::information() {
  return std::make_shared<TabRowProviderInformation>(kFavoriteItemsProviderName,
                                                     kFavoriteItemsProviderClassName);
}

void FavoriteItemsProvider::updateFavoriteItems() const {
  // An entry with an empty path is left out.
  favoriteItems_.clear();
  auto append = [this](const std::string& name, const std::string& path) {
    if (!path.empty()) favoriteItems_.push_back({name, path});
  };
  for (const auto& volume : platform::mountedLocalVolumes()) append(volume.name, volume.path);
  for (const auto& favorite : platform::sidebarFavoriteItems())
    append(favorite.name == kCloudDocsDisplayName ? kCloudDocsName : favorite.name, favorite.path);
}

std::uint64_t FavoriteItemsProvider::numberOfItems() const {
  updateFavoriteItems();
  return favoriteItems_.size();
}

void FavoriteItemsProvider::createItemsWithSize(platform::Size size) {
  if (!quorvant) return;
  const platform::Rect frame(platform::Point{0, 0}, size);
  // An entry whose item cannot be made is skipped, so the row can hold fewer items than the count.
  for (const auto& entry : favoriteItems_)
    if (auto item = quorvant->createFileSystemItemWithFrame(frame, entry.name, entry.filePath))
      addItem(item);
}

void registerFavoriteItemsProvider() {
  if (tabRowProviderClassNamed(kFavoriteItemsProviderClassName)) return;
  registerTabRowProviderClass({kFavoriteItemsProviderClassName,
                               [] { return FavoriteItemsProvider::make(); },
                               &FavoriteItemsProvider::information});
}
