// The registry of live items, the file system item factory, identifiers and
// the reaction to a changed decoration.
#include <algorithm>

#include "HostView/HostView.h"
#include "Item/ApplicationItem.h"
#include "Item/FileItem.h"
#include "Item/FolderItem.h"
#include "Item/Item.h"
#include "Item/VolumeItem.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "platform/LaunchServices.h"
#include "platform/UUID.h"

namespace {

bool sameOwner(const std::weak_ptr<Item>& a, const std::weak_ptr<Item>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

void Quorvant::registerItem(const std::shared_ptr<Item>& item) {
  if (!item) return;
  registeredItems_.addObject(item);
  registeredItemsByUniqueID_[item->uniqueID()].push_back(item);
}

void Quorvant::unregisterItem(const std::weak_ptr<Item>& item,
                              const std::optional<std::string>& uniqueID) {
  for (std::size_t i = registeredItems_.count(); i-- > 0;) {
    const auto& entry = *(registeredItems_.begin() + static_cast<std::ptrdiff_t>(i));
    if (entry.expired() || sameOwner(entry, item)) registeredItems_.removeObjectAtIndex(i);
  }
  auto leaves = [&](const std::weak_ptr<Item>& entry) {
    return entry.expired() || sameOwner(entry, item);
  };
  // The identifier it was registered under spares searching every list,
  // which made letting go of a whole row quadratic.
  if (uniqueID) {
    if (auto found = registeredItemsByUniqueID_.find(*uniqueID);
        found != registeredItemsByUniqueID_.end() &&
        std::any_of(found->second.begin(), found->second.end(),
                    [&](const std::weak_ptr<Item>& entry) { return sameOwner(entry, item); })) {
      std::erase_if(found->second, leaves);
      if (found->second.empty()) registeredItemsByUniqueID_.erase(found);
      return;
    }
  }
  // An item in teardown cannot lock itself, so without the identifier every
  // list is searched.
  for (auto it = registeredItemsByUniqueID_.begin(); it != registeredItemsByUniqueID_.end();) {
    std::erase_if(it->second, leaves);
    it = it->second.empty() ? registeredItemsByUniqueID_.erase(it) : std::next(it);
  }
}

std::shared_ptr<Item> Quorvant::registeredItemWithUniqueID(const std::string& uniqueID) const {
  auto found = registeredItemsByUniqueID_.find(uniqueID);
  if (found == registeredItemsByUniqueID_.end()) return nullptr;
  for (const auto& entry : found->second) {
    auto item = entry.lock();
    if (item && item->uniqueID() == uniqueID) return item;
  }
  return nullptr;
}

void Quorvant::registeredItemIdentifierChanged(const std::shared_ptr<Item>& item,
                                               const std::string& previousID) {
  if (!item) return;
  if (auto old = registeredItemsByUniqueID_.find(previousID);
      old != registeredItemsByUniqueID_.end()) {
    std::erase_if(old->second, [&](const std::weak_ptr<Item>& entry) {
      return entry.expired() || sameOwner(entry, item);
    });
    if (old->second.empty()) registeredItemsByUniqueID_.erase(old);
  }
  // The item keeps its place in registration order among those of its new identifier.
  std::vector<std::weak_ptr<Item>> list;
  for (const auto& entry : registeredItems_) {
    auto live = entry.lock();
    if (live && live->uniqueID() == item->uniqueID()) list.push_back(entry);
  }
  if (list.empty())
    registeredItemsByUniqueID_.erase(item->uniqueID());
  else
    registeredItemsByUniqueID_[item->uniqueID()] = std::move(list);
}

void Quorvant::invokeItemWithUniqueID(const std::string& uniqueID) {
  if (auto item = registeredItemWithUniqueID(uniqueID)) item->invoke();
}

std::vector<std::shared_ptr<Item>> Quorvant::registeredItemsOfType(int type) const {
  std::vector<std::shared_ptr<Item>> items;
  for (const auto& item : registeredItems_.allObjects())
    if (item->type() == type) items.push_back(item);
  return items;
}

int Quorvant::itemTypeForFileSystemObjectAtPath(const std::optional<std::string>& path) const {
  if (!path) return kItemTypeNone;
  platform::LSItemInfoFlags flags = platform::copyItemInfoForPath(*path).value_or(0);
  if (flags & platform::kLSItemInfoIsVolume) return kItemTypeVolume;
  if (flags & platform::kLSItemInfoIsApplication) return kItemTypeApplication;
  if (!(flags & platform::kLSItemInfoIsContainer) || (flags & platform::kLSItemInfoIsPackage))
    return kItemTypeFile;
  return kItemTypeFolder;
}

std::shared_ptr<Item> Quorvant::createFileSystemItemWithFrame(
    platform::Rect frame, const std::optional<std::string>& name,
    const std::optional<std::string>& atPath) {
  if (!atPath) return nullptr;
  switch (itemTypeForFileSystemObjectAtPath(atPath)) {
    case kItemTypeFile:
      return FileItem::itemWithFrame(frame, name, *atPath);
    case kItemTypeVolume:
      return VolumeItem::itemWithFrame(frame, name, *atPath);
    case kItemTypeFolder:
      return FolderItem::itemWithFrame(frame, name, *atPath);
    case kItemTypeApplication:
      return ApplicationItem::itemWithFrame(frame, name, *atPath);
    default:
      return nullptr;
  }
}

std::string Quorvant::generateUUID() const {
  return platform::generateUUIDString();
}

void Quorvant::itemDecorationChanged(const std::shared_ptr<Item>& item) {
  if (!item) return;
  item->setImage(item->getBaseIconImage());
  // Every row may show the item or another one of the same file.
  if (auto view = hostView())
    for (const auto& row : view->tabRows()) row->itemsHaveChangedWithMaintainSelection(false, true);
}

void Quorvant::dockStatusLabelsHaveChanged() {
  for (const auto& item : registeredItemsOfType(kItemTypeApplication))
    if (auto fileSystemItem = std::dynamic_pointer_cast<FileSystemItem>(item))
      fileSystemItem->updateIcon();
}
