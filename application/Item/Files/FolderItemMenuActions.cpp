// What the entries of a folder item's menus do with the path they carry, or
// with the folder itself. Results show as brief notices; the menu stays
// open unless the entry closed it.
#include "DropboxManager/DropboxManager.h"
#include "FolderManager/FolderManager.h"
#include "Item/Files/FolderItem.h"
#include "Quorvant/Quorvant.h"
#include "common/Utilities/FileTypes.h"
#include "platform/Clock.h"
#include "platform/FileOperations.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardWriters.h"
#include "platform/Paths.h"
#include "platform/Recycle.h"
#include "platform/Workspace.h"
#include "common/Utilities/PathNames.h"

namespace {

// Durations handed to displayQuorvantNotification for each kind of notice. The copy notices also
// pass kCopyNoticeDelay as a third argument, and kRevealDelay is added to the clock's now() before
// the run loop runs.
constexpr double kTrashNoticeDuration = 1.0;
constexpr double kDesktopNoticeDuration = 2.0;
constexpr double kApplicationsNoticeDuration = 1.0;
constexpr double kCopyNoticeDelay = 0.5;
constexpr double kCopiedNoticeDuration = 1.0;
constexpr double kCopyFailedNoticeDuration = 2.0;
// The panel goes before the moved items' folder comes forward.
constexpr double kRevealDelay = 0.1;

// Reads the path an entry carries as its represented object. A null sender, an object that is not
// a std::string, or an empty string all give nullopt, and every action below then does nothing.
// trashItem relies on this when it clears the object of the entries it has trashed.
std::optional<std::string> pathOf(const std::shared_ptr<platform::MenuItem>& sender) {
  if (!sender) return std::nullopt;
  const auto* path = std::any_cast<std::string>(&sender->representedObject());
  if (!path || path->empty()) return std::nullopt;
  return *path;
}

// Each helper here does nothing when the global quorvant is null, so the actions stay silent
// without it.
void notice(const std::string& text, double duration) {
  if (quorvant) quorvant->displayQuorvantNotification(text, duration);
}

void dismiss() {
  if (quorvant) quorvant->dismissQuorvant();
}

std::shared_ptr<FolderManager> folderManager() {
  return quorvant ? quorvant->manager<FolderManager>() : nullptr;
}

// Lets the run loop run a moment, as the dismissal needs, then reveals.
void revealAfterDismissal(const std::function<void()>& reveal) {
  // The dismissal is asked for first. The main run loop then runs in its current mode for
  // kRevealDelay so it can process it, and only then does reveal run, on the same call stack.
  dismiss();
  auto& loop = platform::RunLoop::main();
  loop.runUntil(platform::clock().now() + kRevealDelay, loop.currentMode());
  reveal();
}

}  // namespace

void FolderItem::openItem(const std::shared_ptr<platform::MenuItem>& sender) {
  const auto path = pathOf(sender);
  if (!path) return;
  dismiss();
  platform::Workspace::shared().openFile(*path);
  // Even a file that would not open was the user's choice.
  addToRecentlyAccessedItems(*path);
}

void FolderItem::revealItem(const std::shared_ptr<platform::MenuItem>& sender) {
  const auto path = pathOf(sender);
  if (!path) return;
  dismiss();
  platform::Workspace::shared().selectFile(*path, "");
}

void FolderItem::showInFinder(const std::shared_ptr<platform::MenuItem>& sender) {
  // The same action as revealItem under its own title; menuForFile wires this one.
  revealItem(sender);
}

void FolderItem::trashItem(const std::shared_ptr<platform::MenuItem>& sender) {
  const auto path = pathOf(sender);
  if (!path) return;
  // On failure only a notice shows, and the recent list and the menu are left as they were.
  if (!platform::recycleItemAtPath(*path)) {
    notice("Unable to Move to Trash", kTrashNoticeDuration);
    return;
  }
  notice("Successfully Moved to Trash", kTrashNoticeDuration);
  removeFromRecentlyAccessedItems(*path);
  // Every entry of this menu for the path stays, greyed, and can do nothing more.
  if (auto menu = sender->menu()) {
    // sender is non-null here because pathOf gave a path. Only the menu holding the sender is
    // swept, walking a copy of its item list. Clearing the object makes pathOf fail for these
    // entries, and the content tag stops trackMenu refreshing them as downloads.
    for (const auto& shown : std::vector(menu->items())) {
      const auto* shownPath = std::any_cast<std::string>(&shown->representedObject());
      if (!shownPath || *shownPath != *path) continue;
      shown->setEnabled(false);
      shown->setSubmenu(nullptr);
      shown->setRepresentedObject(std::any());
      shown->setTag(kContentMenuItemTag);
    }
  }
}

void FolderItem::moveToDesktop(const std::shared_ptr<platform::MenuItem>& sender) {
  const auto path = pathOf(sender);
  if (!path || !quorvant) return;
  const auto desktop = quorvant->filePathForSystemFolderWithID(kDesktopDirectory);
  bool moved = false;
  if (desktop) {
    const std::string name = lastComponentOf(*path);
    // A dot at index 0 is not an extension: ".profile" keeps base ".profile" and no extension,
    // while "report.final.pdf" splits into "report.final" and "pdf".
    const auto dot = name.rfind('.');
    const bool dotted = dot != std::string::npos && dot > 0;
    const std::string base = dotted ? name.substr(0, dot) : name;
    const std::string extension = dotted ? name.substr(dot + 1) : std::string();
    const std::string target =
        quorvant->availableFileNameInFolder(*desktop, base, extension, false);
    // moveFileSystemObject returns zero on success, hence the negation. A missing desktop folder
    // or child path leaves moved false and brings the failure notice. Success shows nothing and
    // leaves the menu open.
    if (auto destination = platform::childPath(*desktop, target))
      moved = !platform::moveFileSystemObject(*path, *destination);
  }
  if (!moved) notice("Unable to Move to Desktop", kDesktopNoticeDuration);
}

void FolderItem::moveToApplications(const std::shared_ptr<platform::MenuItem>& sender) {
  const auto path = pathOf(sender);
  if (!path) return;
  const std::string folder = platform::Workspace::shared().applicationsFolderPath();
  // An application of that name already there stays: the move fails instead.
  const auto destination = platform::childPath(folder, Quorvant::fileNameFromFullPath(*path, true));
  // The name keeps its extension, so "Tool.app" arrives as "Tool.app". A missing child path or a
  // nonzero move result both count as failure.
  if (!destination || platform::moveFileSystemObject(*path, *destination)) {
    notice("Unable to Move to Applications", kApplicationsNoticeDuration);
    return;
  }
  // Only a successful move closes the menu, and it does so before the notice shows.
  dismiss();
  notice("Successfully Moved to Applications Folder", kApplicationsNoticeDuration);
}

void FolderItem::shareViaEmail(const std::shared_ptr<platform::MenuItem>& sender) {
  if (const auto path = pathOf(sender); path && quorvant) quorvant->shareFileViaEmail(*path);
}

void FolderItem::moveToDropbox(const std::shared_ptr<platform::MenuItem>& sender) {
  const auto path = pathOf(sender);
  // The result of moveFileToDropbox is discarded, and nothing here shows a notice.
  auto cloud = quorvant ? quorvant->dropboxManager() : nullptr;
  // The cloud folder's own move asks before replacing and reports how it went.
  if (path && cloud) (void)cloud->moveFileToDropbox(*path);
}

void FolderItem::copyToClipboard(const std::shared_ptr<platform::MenuItem>& sender) {
  const auto path = pathOf(sender);
  if (!path) return;
  bool written = false;
  // Image files are tried before text files. Any other type writes nothing and gets the failure
  // notice.
  if (FileManagerUtilities::fileAtPathIsImageFile(*path)) {
    if (auto image = FileManagerUtilities::imageContentsOfFileAtPath(*path)) {
      auto board = platform::Pasteboard::general();
      // The clipboard is cleared only after the file's contents were read, so a file that cannot
      // be read leaves the clipboard as it was.
      board->clearContents();
      written = platform::writeImageToPasteboard(*board, *image);
    }
  } else if (FileManagerUtilities::fileAtPathIsTextFile(*path)) {
    if (auto text = FileManagerUtilities::textContentsOfFileAtPath(*path)) {
      auto board = platform::Pasteboard::general();
      board->clearContents();
      written = platform::writeAttributedStringToPasteboard(*board, *text);
    }
  }
  // Without quorvant the clipboard may still have been written; only the notice is skipped.
  if (!quorvant) return;
  if (written)
    quorvant->displayQuorvantNotification("Copied to System Clipboard", kCopiedNoticeDuration,
                                          kCopyNoticeDelay);
  else
    quorvant->displayQuorvantNotification("Unable to Copy to System Clipboard",
                                          kCopyFailedNoticeDuration, kCopyNoticeDelay);
}

// shared_from_this requires the item to be owned by a std::shared_ptr.
void FolderItem::manageContentsSelected(const std::shared_ptr<platform::MenuItem>&) {
  if (auto manager = folderManager())
    manager->manageSettingsOfFolderItem(std::static_pointer_cast<FolderItem>(shared_from_this()));
}

void FolderItem::emptyTrashSelected(const std::shared_ptr<platform::MenuItem>&) {
  if (quorvant) quorvant->emptySystemTrash();
}

void FolderItem::showSavedFilesSelected(const std::shared_ptr<platform::MenuItem>&) {
  // The strong pointer in the closure keeps the item alive while the run loop spins. The manager
  // is looked up only after the delay, so if it is gone by then nothing is revealed.
  auto self = std::static_pointer_cast<FolderItem>(shared_from_this());
  revealAfterDismissal([self] {
    if (auto manager = folderManager()) manager->revealSavedFilesOfFolderItem(*self);
  });
}

void FolderItem::showSavedFoldersSelected(const std::shared_ptr<platform::MenuItem>&) {
  // As showSavedFilesSelected, but the manager reveals the moved folders.
  auto self = std::static_pointer_cast<FolderItem>(shared_from_this());
  revealAfterDismissal([self] {
    if (auto manager = folderManager()) manager->revealSavedFoldersOfFolderItem(*self);
  });
}
