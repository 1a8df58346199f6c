#include "Providers/DropboxContentsProvider.h"

#include <filesystem>

#include "DecorationManager/DecorationManager.h"
#include "Item/ButtonItem.h"
#include "Item/FileSystemItem.h"
#include "Providers/DropBoxTabRowProviderInformation.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "platform/Format.h"
#include "platform/Pasteboard.h"

namespace {

constexpr double kCreatingShareLinkNoticeDuration = 2.0;

std::shared_ptr<DropboxManager> cloudManager() {
  return quorvant ? quorvant->dropboxManager() : nullptr;
}

std::string normalized(const std::string& path) {
  std::string text = std::filesystem::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::optional<std::string> fileSystemPathOf(const std::shared_ptr<Item>& item) {
  if (!item || !item->representsFileSystemItem()) return std::nullopt;
  auto file = std::dynamic_pointer_cast<FileSystemItem>(item);
  return file ? file->path() : std::nullopt;
}

bool samePath(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a && b && normalized(*a) == normalized(*b);
}

}  // namespace

void removeShowContainedItemsEntry(MenuItems& entries) {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (*it && (*it)->tag() == kShowContainedItemsMenuTag) {
      entries.erase(std::next(it).base());
      return;
    }
  }
}

DropboxContentsProvider::~DropboxContentsProvider() {
  if (auto manager = cloudManager()) manager->removeDelegate(this);
}

std::shared_ptr<DropboxContentsProvider> DropboxContentsProvider::make() {
  auto provider = std::make_shared<DropboxContentsProvider>();
  if (auto manager = cloudManager()) {
    manager->addDelegate(provider);
    if (const auto& folder = manager->dropboxFolderPath()) provider->setFolderPath(*folder, false);
  }
  return provider;
}

std::shared_ptr<TabRowProviderInformation> DropboxContentsProvider::information() {
  return std::make_shared<DropBoxTabRowProviderInformation>(kDropboxContentsProviderName,
                                                            kDropboxContentsProviderClassName);
}

std::uint64_t DropboxContentsProvider::numberOfItems() const {
  if (folderPath()) {
    const auto count = FolderContentsProvider::numberOfItems();
    if (auto row = tabRow()) row->hideInstructionalMessage();
    return count;
  }
  if (auto row = tabRow())
    row->showInstructionalMessage(
        "Quorvant cannot locate your Dropbox folder.\rPress the + button at left to specify your "
        "Dropbox folder.");
  return 1;
}

void DropboxContentsProvider::createItemsWithSize(platform::Size size) {
  const platform::Rect frame{0, 0, size.width, size.height};
  std::weak_ptr<DropboxContentsProvider> weak =
      std::static_pointer_cast<DropboxContentsProvider>(shared_from_this());
  if (!folderPath()) {
    auto button = AddButtonItem::itemWithFrame(
        frame, std::string("Specify Dropbox Folder..."), std::weak_ptr<void>(weak),
        [weak](const std::shared_ptr<platform::Button>& sender) {
          if (auto provider = weak.lock()) provider->specifyDropboxFolderPressed(sender);
        });
    button->setArrangeable(false);
    button->setRemovable(false);
    button->setTrashable(false);
    addItem(button);
    return;
  }
  if (auto item = quorvant ? quorvant->createFileSystemItemWithFrame(frame, "Dropbox", *folderPath())
                           : nullptr) {
    item->setRemovable(false);
    item->setTrashable(false);
    addItem(item);
  }
  FolderContentsProvider::createItemsWithSize(size);
}

void DropboxContentsProvider::specifyDropboxFolderPressed(const std::shared_ptr<void>&) {
  if (auto manager = cloudManager()) manager->locateDropboxFolder();
}

void DropboxContentsProvider::removeItemConfigureEntries(const std::shared_ptr<Item>& item,
                                                         MenuItems& existingItems) {
  if (samePath(fileSystemPathOf(item), folderPath())) removeShowContainedItemsEntry(existingItems);
}

MenuItems DropboxContentsProvider::menuItemsForItemConfigure(const std::shared_ptr<Item>& item,
                                                             const MenuItems& existingItems) {
  MenuItems entries = FolderContentsProvider::menuItemsForItemConfigure(item, existingItems);
  const auto path = fileSystemPathOf(item);
  if (!path) return entries;
  auto manager = cloudManager();
  if (manager && samePath(path, manager->dropboxFolderPath())) return entries;
  std::weak_ptr<DropboxContentsProvider> weak =
      std::static_pointer_cast<DropboxContentsProvider>(shared_from_this());
  auto share = platform::MenuItem::make(
      "Create Share Link...", [weak](const std::shared_ptr<platform::MenuItem>& sender) {
        if (auto provider = weak.lock()) provider->createShareLinkSelected(sender);
      });
  share->setTarget(std::weak_ptr<platform::MenuItemTarget>(weak));
  share->setEnabled(true);
  share->setRepresentedObject(item);
  entries.push_back(share);
  return entries;
}

void DropboxContentsProvider::createShareLinkSelected(
    const std::shared_ptr<platform::MenuItem>& sender) {
  if (!quorvant || !sender) return;
  quorvant->dismissQuorvant();
  const auto* held = std::any_cast<std::shared_ptr<Item>>(&sender->representedObject());
  const auto item = held ? *held : nullptr;
  const auto path = fileSystemPathOf(item);
  if (!path) return;
  auto manager = cloudManager();
  if (!manager) return;
  quorvant->displayQuorvantNotification("Creating Share Link", kCreatingShareLinkNoticeDuration);
  const std::string name = item->name().value_or("");
  // The row lists only the folder's top level: the last component is the
  // path within the folder.
  const std::string relative = std::filesystem::path(normalized(*path)).filename().string();
  manager->createShareLinkToFileInDropboxAtPath(
      relative, [name](const std::optional<std::string>& link,
                       const std::optional<platform::Error>& error) {
        if (!quorvant) return;
        if (error || !link) {
          quorvant->displayMessage(
              platform::format("Quorvant was unable to generate a link to '%@'", name),
              "Unable to Generate Link");
          return;
        }
        auto board = platform::Pasteboard::general();
        board->clearContents();
        board->setString(*link, platform::kPasteboardTypeString);
        quorvant->displaySystemNotificationWithTitle(
            platform::format("Sharing '%@'", name),
            platform::format("A link to '%@' has been copied to your clipboard", name));
      });
}

void DropboxContentsProvider::dropboxFolderHasBeenSpecified(const std::string& path) {
  setFolderPath(path, true);
}

void DropboxContentsProvider::dropboxFolderHasBecomeUnspecified() {
  setFolderPath(std::nullopt, true);
}

void registerDropboxContentsProvider() {
  if (tabRowProviderClassNamed(kDropboxContentsProviderClassName)) return;
  registerTabRowProviderClass({kDropboxContentsProviderClassName,
                               [] { return DropboxContentsProvider::make(); },
                               &DropboxContentsProvider::information});
}
