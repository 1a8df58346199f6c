/*
 * Builds file items from a frame or saved state and keeps one class record for them. The item
 * labels itself with its name minus the extension, but only while the Overlay File Names setting
 * is on. A missing file can be found again through an open panel. The configure menu is the base
 * menu with saved-search entries after it.
 */
#include "Item/FileItem.h"

#include <filesystem>

#include "Quorvant/Quorvant.h"
#include "common/Settings.h"
#include "platform/OpenPanel.h"

std::shared_ptr<FileItem> FileItem::itemWithFrame(platform::Rect frame,
                                                  const std::optional<std::string>& name,
                                                  const std::string& path) {
  return makeWithFrame<FileItem>(frame, name, path);
}

std::shared_ptr<FileItem> FileItem::itemWithFrame(platform::Rect frame,
                                                  const platform::PlistDictionary& savedState) {
  return makeWithState<FileItem>(frame, savedState);
}

const ItemClass& FileItem::itemClass() {
  // A function-local static, so the record is made once, on first call.
  static const ItemClass record = itemClassRecord<FileItem>("FileItem", kFileItem);
  return record;
}

bool FileItem::mayUseInherentLabel() const {
  // False when there is no controller or no settings, so the label is then never used.
  return quorvant && quorvant->settings() && quorvant->settings()->overlayFileNames();
}

void FileItem::identifyMissingRepresentedItem() {
  if (!quorvant) return;
  // Held across the modal panel so representFileSystemObjectAtPath still has a live object.
  auto self = shared_from_this();  // the row may let go of the item while the panel is up
  const auto urls = quorvant->runOpenPanelWithAllowFiles(true, false, std::nullopt, std::nullopt);
  if (!urls || urls->empty()) return;
  // Only the first chosen URL counts; one that gives no file path changes nothing.
  if (auto path = platform::pathOfFileURL(urls->front())) representFileSystemObjectAtPath(*path);
}

std::vector<std::shared_ptr<platform::MenuItem>> FileItem::configureMenuItems() {
  auto menuItems = FileSystemItem::configureMenuItems();
  appendSavedSearchEntries(menuItems);
  return menuItems;
}

std::optional<std::string> FileItem::inherentLabel() const {
  if (!name()) return std::nullopt;
  // For example "Report.final.pdf" gives "Report.final".
  return std::filesystem::path(*name()).stem().string();
}
