#include "Providers/SnagItCapturesProvider.h"

#include <filesystem>

#include "DecorationManager/DecorationManager.h"
#include "Item/ButtonItem.h"
#include "Item/FileSystemItem.h"
#include "Providers/DropboxContentsProvider.h"
#include "Providers/SnagItCapturesTabRowProviderInformation.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "platform/FileURL.h"

std::shared_ptr<SnagItCapturesProvider> SnagItCapturesProvider::make() {
  auto provider = std::make_shared<SnagItCapturesProvider>();
  if (snagItCapturesFolderExistsAtDefaultLocation())
    provider->setFolderPath(snagItCapturesDefaultFolderPath(), false);
  return provider;
}

std::shared_ptr<TabRowProviderInformation> SnagItCapturesProvider::information() {
  return std::make_shared<SnagItCapturesTabRowProviderInformation>(
      kSnagItCapturesProviderName, kSnagItCapturesProviderClassName);
}

bool SnagItCapturesProvider::snagItCapturesFolderExistsAtDefaultLocation() {
  return SnagItCapturesTabRowProviderInformation::snagItCapturesFolderExistsAtDefaultLocation();
}

std::string SnagItCapturesProvider::snagItCapturesDefaultFolderPath() {
  return SnagItCapturesTabRowProviderInformation::snagItCapturesDefaultFolderPath();
}

std::uint64_t SnagItCapturesProvider::numberOfItems() const {
  if (folderPath()) {
    const auto count = FolderContentsProvider::numberOfItems();
    if (auto row = tabRow()) row->hideInstructionalMessage();
    return count;
  }
  if (auto row = tabRow())
    row->showInstructionalMessage(
        "Quorvant cannot locate your Snagit Captures folder.\rPress the + button at left to "
        "specify the folder.");
  return 1;
}

void SnagItCapturesProvider::createItemsWithSize(platform::Size size) {
  const platform::Rect frame{0, 0, size.width, size.height};
  std::weak_ptr<SnagItCapturesProvider> weak =
      std::static_pointer_cast<SnagItCapturesProvider>(shared_from_this());
  if (!folderPath()) {
    auto button = AddButtonItem::itemWithFrame(
        frame, std::string("Specify Snagit Captures Folder..."), std::weak_ptr<void>(weak),
        [weak](const std::shared_ptr<platform::Button>& sender) {
          if (auto provider = weak.lock()) provider->specifyCapturesFolderPressed(sender);
        });
    button->setArrangeable(false);
    button->setRemovable(false);
    button->setTrashable(false);
    addItem(button);
    return;
  }
  if (auto item = quorvant ? quorvant->createFileSystemItemWithFrame(frame, "Snagit Captures",
                                                                     *folderPath())
                           : nullptr) {
    item->setRemovable(false);
    item->setTrashable(false);
    // Labelled at every build, whatever the folder is called.
    if (auto decorations = quorvant->decorationManager())
      decorations->setLabelForItem(std::string("Snagit Captures"), *item);
    addItem(item);
  }
  FolderContentsProvider::createItemsWithSize(size);
}

void SnagItCapturesProvider::removeItemConfigureEntries(const std::shared_ptr<Item>& item,
                                                        MenuItems& existingItems) {
  auto file = item && item->representsFileSystemItem()
                  ? std::dynamic_pointer_cast<FileSystemItem>(item)
                  : nullptr;
  if (!file || !file->path() || !folderPath()) return;
  auto normalized = [](const std::string& path) {
    std::string text = std::filesystem::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  };
  if (normalized(*file->path()) == normalized(*folderPath()))
    removeShowContainedItemsEntry(existingItems);
}

void SnagItCapturesProvider::specifyCapturesFolderPressed(const std::shared_ptr<void>&) {
  if (!quorvant) return;
  const auto chosen = quorvant->runOpenPanelWithAllowFiles(false, true, std::nullopt, std::nullopt);
  if (!chosen || chosen->empty()) return;
  if (auto path = platform::pathOfFileURL(chosen->front())) setFolderPath(*path, true);
}

void registerSnagItCapturesProvider() {
  if (tabRowProviderClassNamed(kSnagItCapturesProviderClassName)) return;
  registerTabRowProviderClass({kSnagItCapturesProviderClassName,
                               [] { return SnagItCapturesProvider::make(); },
                               &SnagItCapturesProvider::information});
}
