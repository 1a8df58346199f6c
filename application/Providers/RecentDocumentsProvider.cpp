/*
 * Mirrors the document manager's recent documents into row items, with no filtering. The cached
 * list is read at make, on each change notification and after each successful move.
 * createItemsWithSize skips documents whose file no longer exists, so numberOfItems can count more
 * than the row shows.
 */
#include "Providers/RecentDocumentsProvider.h"

#include "Item/Files/FileItem.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "platform/FileManager.h"

std::shared_ptr<RecentDocumentsProvider> RecentDocumentsProvider::make() {
  auto provider = std::make_shared<RecentDocumentsProvider>();
  wantsNotifications(provider, true);
  provider->updateRecentDocuments();
  return provider;
}

std::shared_ptr<TabRowProviderInformation> RecentDocumentsProvider::information() {
  return std::make_shared<TabRowProviderInformation>(kRecentDocumentsProviderName,
                                                     "RecentDocumentsProvider");
}

bool RecentDocumentsProvider::moveItem(const std::shared_ptr<Item>& item,
                                       const std::string& toFolderAtPath) {
  // A failed base move leaves the cached list as it was.
  if (!TabRowProvider::moveItem(item, toFolderAtPath)) return false;
  updateRecentDocuments();
  return true;
}

void RecentDocumentsProvider::updateRecentDocuments() {
  auto manager = quorvant ? quorvant->documentManager() : nullptr;
  // With no quorvant or no document manager, the list becomes empty.
  recentDocuments_ = manager ? manager->recentDocuments() : RecentDocumentList{};
}

void RecentDocumentsProvider::createItemsWithSize(platform::Size size) {
  const platform::Rect frame(0, 0, size.width, size.height);
  for (const auto& document : recentDocuments_) {
    // Missing files are skipped while building but stay in the cached list.
    if (!platform::fileExistsAtPath(document.filePath)) continue;
    auto item = FileItem::itemWithFrame(frame, document.name, document.filePath);
    if (!item) continue;
    // Taken out of the row, with a placeholder, while dragged.
    item->setDragability(2);
    addItem(item);
  }
}

void RecentDocumentsProvider::noteThatRecentDocumentsHaveChanged(const RecentDocumentList&) {
  updateRecentDocuments();
  // Unlike a move, a notification also reloads the row. Without a row, only the cache is updated.
  if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(false, false);
}
