/*
 * Builds the cloud storage folder's row on top of the folder contents provider. Without a known
 * folder, the row shows a single button that asks the cloud folder manager to locate the folder;
 * with one, the folder item leads the folder's listing. make registers the provider as the
 * manager's delegate and takes the folder the manager already knows. The delegate calls then set
 * or clear the folder and refresh the row. Item menus gain a share link entry; its request runs
 * through the manager, and the answer goes to the clipboard and a notification.
 */
#include "Providers/DropboxContentsProvider.h"

#include <filesystem>

#include "DecorationManager/DecorationManager.h"
#include "Item/Item.h"
#include "Providers/DropBoxTabRowProviderInformation.h"
#include "Quorvant/Quorvant.h"
#include "platform/Format.h"
#include "platform/Pasteboard.h"

namespace {

// Seconds the "Creating Share Link" notice stays up.
constexpr double kCreatingShareLinkNoticeDuration = 2.0;

std::shared_ptr<DropboxManager> cloudManager() {
  return quorvant ? quorvant->dropboxManager() : nullptr;
}

}  // namespace

// Searches from the back, so the last matching entry goes; erasing through base() of the next
// reverse iterator names that same element. Null entries are passed over, and with no match the
// list is untouched.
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
    // false asks for no row refresh; setFolderPath still lists the folder and starts watching it.
    if (const auto& folder = manager->dropboxFolderPath()) provider->setFolderPath(*folder, false);
  }
  return provider;
}

std::shared_ptr<TabRowProviderInformation> DropboxContentsProvider::information() {
  return std::make_shared<DropBoxTabRowProviderInformation>(kDropboxContentsProviderName,
                                                            kDropboxContentsProviderClassName);
}

// With no folder, shows the given instructions and counts one, for the locate button.
std::uint64_t DropboxContentsProvider::numberOfItems() const {
  return numberOfItemsOrAskForFolder(
      "Quorvant cannot locate your Dropbox folder.\rPress the + button at left to specify your "
      "Dropbox folder.");
}

// Without a folder, the single button calls specifyDropboxFolderPressed; with one, the folder item
// with this fixed title leads the folder's own items.
void DropboxContentsProvider::createItemsWithSize(platform::Size size) {
  createItemsLedByFolder(
      size, "Specify Dropbox Folder...",
      [](FolderContentsProvider& provider) {
        // The cast holds because the button hands its callback the provider that built it.
        static_cast<DropboxContentsProvider&>(provider).specifyDropboxFolderPressed(nullptr);
      },
      "Dropbox");
}

void DropboxContentsProvider::specifyDropboxFolderPressed(const std::shared_ptr<void>&) {
  // Does nothing without a manager.
  if (auto manager = cloudManager()) manager->locateDropboxFolder();
}

void DropboxContentsProvider::removeItemConfigureEntries(const std::shared_ptr<Item>& item,
                                                         MenuItems& existingItems) {
  if (isFolderItem(item)) removeShowContainedItemsEntry(existingItems);
}

// The base entries come first; the share entry is added only for items that have a file system
// path other than the cloud folder itself.
MenuItems DropboxContentsProvider::menuItemsForItemConfigure(const std::shared_ptr<Item>& item,
                                                             const MenuItems& existingItems) {
  MenuItems entries = FolderContentsProvider::menuItemsForItemConfigure(item, existingItems);
  const auto path = fileSystemPathOfItem(item);
  if (!path) return entries;
  auto manager = cloudManager();
  // The folder item gets no share link; with no manager, every item with a path still gets the
  // entry.
  if (manager && isSamePath(path, manager->dropboxFolderPath())) return entries;
  std::weak_ptr<DropboxContentsProvider> weak =
      std::static_pointer_cast<DropboxContentsProvider>(shared_from_this());
  auto share = platform::MenuItem::make(
      "Create Share Link...", [weak](const std::shared_ptr<platform::MenuItem>& sender) {
        if (auto provider = weak.lock()) provider->createShareLinkSelected(sender);
      });
  share->setTarget(std::weak_ptr<platform::MenuItemTarget>(weak));
  share->setEnabled(true);
  // The item rides on the entry, so the handler can find it after the menu closes.
  share->setRepresentedObject(item);
  entries.push_back(share);
  return entries;
}

// Dismisses the panel first, then reads the item back from the entry; an entry without an item, or
// an item without a path, stops there with the panel already dismissed.
void DropboxContentsProvider::createShareLinkSelected(
    const std::shared_ptr<platform::MenuItem>& sender) {
  if (!quorvant || !sender) return;
  quorvant->dismissQuorvant();
  const auto* held = std::any_cast<std::shared_ptr<Item>>(&sender->representedObject());
  const auto item = held ? *held : nullptr;
  const auto path = fileSystemPathOfItem(item);
  if (!path) return;
  auto manager = cloudManager();
  if (!manager) return;
  quorvant->displayQuorvantNotification("Creating Share Link", kCreatingShareLinkNoticeDuration);
  // The callback keeps only the name, not the item.
  const std::string name = item->name().value_or("");
  // The row lists only the folder's top level: the last component is the
  // path within the folder.
  const std::string relative = std::filesystem::path(normalizedPath(*path)).filename().string();
  // For a path ending in /Cloud/Report.pdf the manager is asked for Report.pdf.
  manager->createShareLinkToFileInDropboxAtPath(
      relative, [name](const std::optional<std::string>& link,
                       const std::optional<platform::Error>& error) {
        // The controller is checked again when the answer comes.
        if (!quorvant) return;
        // A missing link counts as a failure even without an error.
        if (error || !link) {
          quorvant->displayMessage(
              platform::format("Quorvant was unable to generate a link to '%@'", name),
              "Unable to Generate Link");
          return;
        }
        // The clipboard is cleared before the link goes in, so it then holds just the link as a
        // string.
        auto board = platform::Pasteboard::general();
        board->clearContents();
        board->setString(*link, platform::kPasteboardTypeString);
        quorvant->displaySystemNotificationWithTitle(
            platform::format("Sharing '%@'", name),
            platform::format("A link to '%@' has been copied to your clipboard", name));
      });
}

// Each change of the manager's folder relists the folder and refreshes the row.
void DropboxContentsProvider::dropboxFolderHasBeenSpecified(const std::string& path) {
  setFolderPath(path, true);
}

void DropboxContentsProvider::dropboxFolderHasBecomeUnspecified() {
  setFolderPath(std::nullopt, true);
}

void registerDropboxContentsProvider() {
  // A class already registered under this name stays; later calls do nothing.
  if (tabRowProviderClassNamed(kDropboxContentsProviderClassName)) return;
  registerTabRowProviderClass({kDropboxContentsProviderClassName,
                               [] { return DropboxContentsProvider::make(); },
                               &DropboxContentsProvider::information});
}
