/*
 * Turns a preference pane bundle path into a row item and back. Both factories finish through make
 * with an init callback: one builds a new item from a path, the other restores one from saved
 * state. Either way the icon comes from iconOfPath, and state writes the same "Path" key back out.
 * itemClass registers a factory that builds 32 by 32 items from a dropped pane path.
 */
#include "Item/Custom/PreferencePaneItem.h"

#include "ImageManager/ImageManager.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragAndDrop.h"
#include "platform/ApplicationFolders.h"
#include "platform/Paths.h"

namespace {

// Gives null when no image manager exists; with no path it falls back to the missing-file icon.
std::shared_ptr<platform::Image> iconOfPath(const std::optional<std::string>& path) {
  auto images = ImageManager::imageManager();
  if (!images) return nullptr;
  return path ? images->iconForFile(*path) : images->iconForMissingFile();
}

const platform::Rect kPaneItemFrame(0, 0, 32, 32);

}  // namespace

std::shared_ptr<PreferencePaneItem> PreferencePaneItem::itemWithFrame(platform::Rect frame,
                                                                     const std::string& path) {
  // The callback runs on the new object; returning false makes the whole factory fail.
  return make<PreferencePaneItem>([&](PreferencePaneItem& item) {
    if (!item.initWithFrame(frame, iconOfPath(path), Quorvant::fileNameFromFullPath(path, false)))
      return false;
    item.path_ = path;
    return true;
  });
}

std::shared_ptr<PreferencePaneItem> PreferencePaneItem::itemWithFrame(
    platform::Rect frame, const platform::PlistDictionary& savedState) {
  return make<PreferencePaneItem>([&](PreferencePaneItem& item) {
    // The base init reads name and identifier first; a missing or non-string "Path" leaves path_
    // empty, and the icon then becomes the missing-file icon.
    if (!item.Item::initWithFrame(frame, savedState)) return false;
    if (const auto* value = platform::find(savedState, kPreferencePaneItemPathKey);
        value && value->string())
      item.path_ = *value->string();
    item.setImage(iconOfPath(item.path_));
    return true;
  });
}

void PreferencePaneItem::preferencePaneItemsPrimary(std::vector<std::string>* primary,
                                                    std::vector<std::string>* secondary) {
  // Each list is filled only when its pointer is given. The secondary list holds the local
  // folder's entries followed by the user's entries, so a pane in both appears twice.
  if (primary) *primary = platform::preferencePaneFolderEntries("/System/Library/PreferencePanes");
  if (!secondary) return;
  *secondary = platform::preferencePaneFolderEntries("/Library/PreferencePanes");
  for (auto& path :
       platform::preferencePaneFolderEntries(platform::expandTilde("~/Library/PreferencePanes")))
    secondary->push_back(std::move(path));
}

platform::PlistDictionary PreferencePaneItem::state() const {
  auto state = Item::state();
  // With no path the key is left out, so a restore gives an item that opens nothing.
  if (path_) state[kPreferencePaneItemPathKey] = *path_;
  return state;
}

std::shared_ptr<platform::Image> PreferencePaneItem::getBaseIconImage() {
  return iconOfPath(path_);
}

void PreferencePaneItem::invoke() {
  // Needs both a path and the application object; otherwise invoking does nothing.
  if (path_ && quorvant) quorvant->openPreferencePaneAtPath(*path_);
}

std::vector<std::string> PreferencePaneItem::writableTypesForPasteboard() const {
  return {DragTypePreferencePaneItem};
}

const ItemClass& PreferencePaneItem::itemClass() {
  // Built once on first call and shared by every item of this class.
  static const ItemClass record = [] {
    auto record =
        itemClassRecord<PreferencePaneItem>("PreferencePaneItem", kPreferencePaneItemName);
    record.pasteboardType = DragTypePreferencePaneItem;
    record.dragContentsKey = DragContentsPreferencePaneItemKey;
    record.itemWithPanePath = [](const std::string& path) {
      return std::shared_ptr<Item>(PreferencePaneItem::itemWithFrame(kPaneItemFrame, path));
    };
    return record;
  }();
  return record;
}
