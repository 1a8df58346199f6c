#include "Item/FolderItem.h"

#include "Quorvant/Quorvant.h"
#include "common/Settings.h"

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
  static const ItemClass record = itemClassRecord<FolderItem>("FolderItem");
  return record;
}

bool FolderItem::mayUseInherentLabel() const {
  return quorvant && quorvant->settings() && quorvant->settings()->overlayFolderNames();
}
