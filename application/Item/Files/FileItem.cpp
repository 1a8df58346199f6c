/*
 * Builds file items, tells their kinds apart by path and fills their configure menu with actions
 * that fit the kind. Each kind check asks the file-type utilities about the item's path and is
 * false without a path. The menu and the copy action both rest on these checks, so an image or
 * screenshot is copied as a picture and a text as its contents. Menu entries hold only a weak
 * reference to the item and reach it through a member pointer, so an entry whose item is gone does
 * nothing.
 */
#include "Item/Files/FileItem.h"

#include <filesystem>

#include "Quorvant/Quorvant.h"
#include "common/Settings.h"
#include "common/Utilities/FileTypes.h"
#include "platform/OpenPanel.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardWriters.h"
#include "platform/Workspace.h"

namespace {

const std::string kAppleScriptEditorName = "AppleScript Editor";
// The copy notices wait this long before showing; a failure notice stays twice as long as a
// success notice.
constexpr double kCopyNoticeDelay = 0.5;
constexpr double kCopiedNoticeDuration = 1.0;
constexpr double kCopyFailedNoticeDuration = 2.0;

// The entry's action locks the weak target and calls the member only when it is still a live
// FileItem.
std::shared_ptr<platform::MenuItem> fileEntry(const std::string& title, void (FileItem::*action)(),
                                              const std::weak_ptr<Item>& target) {
  auto entry =
      platform::MenuItem::make(title, [target, action](const std::shared_ptr<platform::MenuItem>&) {
        if (auto self = std::dynamic_pointer_cast<FileItem>(target.lock())) ((*self).*action)();
      });
  entry->setTarget(target);
  entry->setEnabled(true);
  return entry;
}

}  // namespace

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
  static const ItemClass record = itemClassRecord<FileItem>("FileItem", kFileItem);
  return record;
}

bool FileItem::mayUseInherentLabel() const {
  auto settings = quorvant ? quorvant->settings() : nullptr;
  if (!settings) return false;
  // A saved search follows its own overlay setting, any other file the file-name one.
  return isSavedSearch() ? settings->overlaySavedSearchNames() : settings->overlayFileNames();
}

void FileItem::identifyMissingRepresentedItem() {
  if (!quorvant) return;
  // Held across the modal panel so the item outlives a row that drops it meanwhile.
  auto self = shared_from_this();  // the row may let go of the item while the panel is up
  const auto urls = quorvant->runOpenPanelWithAllowFiles(true, false, std::nullopt, std::nullopt);
  if (!urls || urls->empty()) return;
  // Only the first chosen URL counts; one that gives no file path changes nothing.
  if (auto path = platform::pathOfFileURL(urls->front())) representFileSystemObjectAtPath(*path);
}

std::optional<std::string> FileItem::inherentLabel() const {
  if (!name()) return std::nullopt;
  // For example "Report.final.pdf" gives "Report.final", and ".bashrc" stays ".bashrc".
  return std::filesystem::path(*name()).stem().string();
}

bool FileItem::isImageFile() const {
  return path() && FileManagerUtilities::fileAtPathIsImageFile(*path());
}
bool FileItem::isSnagItScreenShot() const {
  return path() && FileManagerUtilities::fileAtPathIsSnagItScreenShot(*path());
}
bool FileItem::isTextFile() const {
  return path() && FileManagerUtilities::fileAtPathIsTextFile(*path());
}
bool FileItem::isVideoFile() const {
  return path() && FileManagerUtilities::fileAtPathIsVideoFile(*path());
}
bool FileItem::isAppleScriptFile() const {
  return path() && FileManagerUtilities::fileAtPathIsAppleScriptFile(*path());
}
bool FileItem::isPDFFile() const {
  return path() && FileManagerUtilities::fileAtPathIsPDFFile(*path());
}
bool FileItem::isSavedSearch() const {
  return path() && FileManagerUtilities::fileAtPathIsSavedSearch(*path());
}

std::vector<std::shared_ptr<platform::MenuItem>> FileItem::configureMenuItems() {
  auto entries = FileSystemItem::configureMenuItems();
  std::weak_ptr<Item> self = weak_from_this();
  // Entries go in this order: script editor, picture copy, text copy, email sharing, then
  // saved-search results.
  if (isAppleScriptFile())
    entries.push_back(
        fileEntry("Open in AppleScript Editor...", &FileItem::openAppleScriptSelected, self));
  if (isImageFile() || isSnagItScreenShot())
    entries.push_back(fileEntry("Copy to Clipboard...", &FileItem::copyToClipboardSelected, self));
  if (isTextFile())
    entries.push_back(
        fileEntry("Copy Contents to Clipboard...", &FileItem::copyToClipboardSelected, self));
  entries.push_back(fileEntry("Share via Email...", &FileItem::shareViaEmail, self));
  appendSavedSearchEntries(entries);
  return entries;
}

// Does nothing, and shows no notice, when there is no path, the file is neither picture nor text,
// or its contents cannot be read.
void FileItem::copyToClipboardSelected() {
  if (!path()) return;
  auto board = platform::Pasteboard::general();
  bool written = false;
  // The picture branch comes first, so a file that also counts as text is copied as a picture.
  if (isImageFile() || isSnagItScreenShot()) {
    auto image = FileManagerUtilities::imageContentsOfFileAtPath(*path());
    if (!image) return;
    // Cleared only after the read succeeded, so a failed read leaves the pasteboard as it was.
    board->clearContents();
    written = platform::writeImageToPasteboard(*board, *image);
  } else if (isTextFile()) {
    auto text = FileManagerUtilities::textContentsOfFileAtPath(*path());
    if (!text) return;
    board->clearContents();
    written = platform::writeAttributedStringToPasteboard(*board, *text);
  } else {
    return;
  }
  // Without a controller the copy still happens, but no notice shows.
  if (!quorvant) return;
  if (written)
    quorvant->displayQuorvantNotification("Copied to System Clipboard", kCopiedNoticeDuration,
                                          kCopyNoticeDelay);
  else
    quorvant->displayQuorvantNotification("Failed to Copy to System Clipboard",
                                          kCopyFailedNoticeDuration, kCopyNoticeDelay);
}

void FileItem::shareViaEmail() {
  if (quorvant && path()) quorvant->shareFileViaEmail(*path());
}

void FileItem::openAppleScriptSelected() {
  if (!path()) return;
  // The panel is dismissed before the editor opens.
  if (quorvant) quorvant->dismissQuorvant();
  platform::Workspace::shared().openFile(*path(), kAppleScriptEditorName);
}
