/*
 * Makers, the class record and two overrides for folder items. identifyMissingRepresentedItem asks
 * the user to pick a replacement folder in an open panel and points the item at the chosen path.
 * mayUseInherentLabel ties the overlaid-name label to a user setting.
 */
#include "Item/FolderItem.h"

#include "Quorvant/Quorvant.h"
#include "common/Settings.h"
#include "platform/OpenPanel.h"

std::shared_ptr<FolderItem> FolderItem::itemWithFrame(platform::Rect frame,
                                                      const std::optional<std::string>& name,
                                                      const std::string& path) {
  return makeWithFrame<FolderItem>(frame, name, path);
}

std::shared_ptr<FolderItem> FolderItem::itemWithFrame(platform::Rect frame,
                                                      const platform::PlistDictionary& savedState) {
  return makeWithState<FolderItem>(frame, savedState);
}

const ItemClass& FolderItem::itemClass() {
  static const ItemClass record = itemClassRecord<FolderItem>("FolderItem", FolderItemName);
  return record;
}

void FolderItem::identifyMissingRepresentedItem() {
  if (!quorvant) return;
  auto self = shared_from_this();  // the row may let go of the item while the panel is up
  const auto urls = quorvant->runOpenPanelWithAllowFiles(false, true, std::nullopt, std::nullopt);
  // A cancelled panel (no result) or an empty selection leaves the item unchanged. Only the first
  // URL is used, and a URL with no file path is ignored.
  if (!urls || urls->empty()) return;
  if (auto path = platform::pathOfFileURL(urls->front())) representFileSystemObjectAtPath(*path);
}

bool FolderItem::mayUseInherentLabel() const {
  // Returns false when there is no controller or no settings object, so folder names are not
  // overlaid in that case.
  return quorvant && quorvant->settings() && quorvant->settings()->overlayFolderNames();
}
