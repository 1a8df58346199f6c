// The registry of live items, the file system item factory, identifiers and
// the reaction to a changed decoration.
#include "HostView/HostView.h"
#include "Item/Applications/ApplicationItem.h"
#include "Item/Files/FileItem.h"
#include "Item/Files/FolderItem.h"
#include "Item/Item.h"
#include "Item/Files/VolumeItem.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "platform/LaunchServices.h"
#include "platform/UUID.h"

// Indexes each item under its unique ID at the time it is added. A null item is ignored.
void Quorvant::registerItem(const std::shared_ptr<Item>& item) {
  if (item) registeredItems_.add(item, item->uniqueID());
}

void Quorvant::unregisterItem(const std::weak_ptr<Item>& item) {
  registeredItems_.remove(item);
}

// The index lookup may return several candidates. Only one whose current uniqueID equals the key
// is returned; with no match the result is null.
std::shared_ptr<Item> Quorvant::registeredItemWithUniqueID(const std::string& uniqueID) const {
  for (auto& item : registeredItems_.itemsWithUniqueID(uniqueID))
    if (item->uniqueID() == uniqueID) return item;
  return nullptr;
}

void Quorvant::registeredItemIdentifierChanged(const std::shared_ptr<Item>& item) {
  // Call this after an item's uniqueID changes, so the index files the item under its new key.
  if (item) registeredItems_.identifierChanged(item, item->uniqueID());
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

// A path with no readable info gets flags 0 and so counts as a file. The order of tests matters:
// volume, then application, win over the container test. A package counts as a file even though it
// is a container. For example, Container alone gives kItemTypeFolder, while Container plus Package
// gives kItemTypeFile.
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
  // A missing path, or a type outside the four file-system kinds, yields null.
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
  // Resets the image to the base icon before the rows reload their items, keeping no selection
  // flag and passing true as the second flag.
  item->setImage(item->getBaseIconImage());
  // Every row may show the item or another one of the same file.
  if (auto view = hostView())
    for (const auto& row : view->tabRows()) row->itemsHaveChangedWithMaintainSelection(false, true);
}

void Quorvant::dockStatusLabelsHaveChanged() {
  // Only application items that are also FileSystemItems have their icons refreshed.
  for (const auto& item : registeredItemsOfType(kItemTypeApplication))
    if (auto fileSystemItem = std::dynamic_pointer_cast<FileSystemItem>(item))
      fileSystemItem->updateIcon();
}
