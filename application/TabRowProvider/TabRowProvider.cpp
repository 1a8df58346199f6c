/*
 * Default behaviour for a tab row's provider: it keeps an optional list of items, applies list
 * edits and per-item notifications to it, and places item views with or without animation. Once
 * prepareForDeallocation empties the optional, every list operation does nothing and items() falls
 * back to a shared empty list. Moving a file item resolves both paths and refuses moves that would
 * lose data. It asks before replacing, and it sets the replaced object aside until the move
 * succeeds.
 */
#include "TabRowProvider/TabRowProvider.h"

#include <algorithm>
#include <filesystem>

#include "Item/Files/FileSystemItem.h"
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "platform/Animation.h"
#include "platform/FileOperations.h"
#include "platform/Format.h"
#include "platform/Recycle.h"
#include "platform/UUID.h"

namespace fs = std::filesystem;

namespace {
// Shared empty list that items() returns after the items were dropped, so callers can always
// iterate.
const std::vector<std::shared_ptr<Item>> kNoItems;

// Item types that invokeAllItems runs.
bool invokedWithAll(std::int32_t type) {
  return (type >= kItemTypeFile && type <= kItemTypeApplication) ||
         (type >= kItemTypeWindow && type <= kItemTypeAutoType) ||
         (type >= kItemTypeCalendar && type <= kItemTypeDisplayConfiguration);
}

// True when `path` is `folder` or lies inside it.
bool isSameOrInside(const fs::path& path, const fs::path& folder) {
  auto rel = path.lexically_relative(folder);
  // lexically_relative gives "." for equal paths and a path starting with ".." for one outside; it
  // is empty when no relative path exists, which counts as outside. Example: folder /a with path
  // /a/b gives b, so true; path /c gives ../c, so false.
  return !rel.empty() && *rel.begin() != "..";
}

fs::path normalized(const std::string& path) {
  std::error_code ec;
  auto canonical = fs::weakly_canonical(fs::path(path), ec);
  // Resolves links in the existing part of the path; on any error the raw path is used, and either
  // way dot parts are removed lexically.
  return (ec ? fs::path(path) : canonical).lexically_normal();
}

}  // namespace

TabRowProvider::~TabRowProvider() = default;

void TabRowProvider::prepareForDeallocation() {
  items_.reset();
}

const std::vector<std::shared_ptr<Item>>& TabRowProvider::items() const {
  return items_ ? *items_ : kNoItems;
}

void TabRowProvider::forgetShownItem(const std::shared_ptr<Item>& item) {
  if (!items_ || !item) return;
  // Removes every copy of the item, not only the first.
  items_->erase(std::remove(items_->begin(), items_->end(), item), items_->end());
}

void TabRowProvider::idle() {
  for (const auto& item : items())
    if (item->wantsIdlesDuringActivation()) item->idle();
}

void TabRowProvider::setItem(const std::shared_ptr<Item>& item, platform::Rect viewFrame,
                             bool withAnimate) {
  if (!item) return;
  if (withAnimate) {
    platform::AnimationContext::beginGrouping();
    platform::AnimationContext::currentContext().setDuration(kItemPlacementDuration);
    item->setViewFrame(viewFrame, true);
    platform::AnimationContext::endGrouping();
  } else {
    item->setViewFrame(viewFrame, false);
  }
}

void TabRowProvider::deleteItems() {
  if (items_) items_->clear();
}

void TabRowProvider::invokeAllItems() {
  // A copy: invoking may change the provider's items.
  const auto items = this->items();
  for (const auto& item : items)
    if (invokedWithAll(item->type())) item->invoke();
}

std::shared_ptr<Item> TabRowProvider::itemForIndex(std::uint64_t index) {
  const auto& list = items();
  // Any index past the end, including every index into an empty or dropped list, yields null.
  return index < list.size() ? list[index] : nullptr;
}

void TabRowProvider::itemsWillBeDisplayed() {
  // The flag is set before the notifications, so an item asking during them already sees the new
  // state.
  itemsAreDisplayed_ = true;
  for (const auto& item : std::vector(items())) item->tabRowWillBeDisplayed();
}

void TabRowProvider::itemsWillBeDismissed() {
  itemsAreDisplayed_ = false;
  for (const auto& item : std::vector(items())) item->tabRowWillBeDismissed();
}

void TabRowProvider::assignTabRowToAllItems() {
  auto row = tabRow();
  for (const auto& item : items()) item->setTabRow(row);
}

void TabRowProvider::addItem(const std::shared_ptr<Item>& item) {
  if (item && items_) items_->push_back(item);
}

void TabRowProvider::insertItem(const std::shared_ptr<Item>& item, std::int64_t atIndex) {
  if (!item || !items_) return;
  const auto count = static_cast<std::int64_t>(items_->size());
  // Example: with 3 items, -2 inserts at the front and 7 appends at index 3.
  atIndex = std::clamp<std::int64_t>(atIndex, 0, count);
  items_->insert(items_->begin() + atIndex, item);
}

void TabRowProvider::recycleURLs(const std::vector<std::string>& paths) {
  // The callback may run after the provider is gone; the weak pointer lets the error still show
  // while the row refresh is skipped.
  std::weak_ptr<TabRowProvider> weakSelf = weak_from_this();
  platform::recycleURLs(paths, [weakSelf](const std::map<std::string, std::string>&,
                                          const std::optional<platform::Error>& error) {
    if (error && quorvant) {
      quorvant->displayMessage(error->description, "Error");
    }
    auto self = weakSelf.lock();
    if (!self) return;
    if (auto row = self->tabRow()) row->itemsHaveChangedWithMaintainSelection(false, false);
  });
}

bool TabRowProvider::moveItem(const std::shared_ptr<Item>& item,
                              const std::string& toFolderAtPath) {
  // Only file and folder items are moved, and the cast below must then succeed for the move to go
  // on.
  if (!item || (item->type() != kItemTypeFile && item->type() != kItemTypeFolder)) return false;
  auto fileItem = std::dynamic_pointer_cast<FileSystemItem>(item);
  if (!fileItem || !fileItem->path() || fileItem->path()->empty() || toFolderAtPath.empty())
    return false;
  std::error_code ec;
  const fs::path source = fs::absolute(*fileItem->path(), ec).lexically_normal();
  // A source whose name part is empty, such as a root or a path ending in a separator, is refused.
  if (ec || source.filename().empty()) return false;
  // The object itself (a link is not followed) and the folder, as resolved,
  // decide the refusals: into its own folder (a no-op that "Replace" would
  // turn into a deletion), into itself or into a folder inside it.
  const fs::path sourceKey = normalized(source.parent_path().string()) / source.filename();
  const fs::path folder = normalized(toFolderAtPath);
  // Example: moving /u/x into /u is refused because the parent matches; moving it into /u/x/y is
  // refused because /u/x/y lies inside /u/x.
  if (sourceKey.parent_path() == folder || isSameOrInside(folder, sourceKey)) return false;
  const fs::path destination = folder / source.filename();

  fs::path setAside;
  // symlink_status treats a link at the destination itself, even a broken one, as an existing
  // object.
  if (fs::exists(fs::symlink_status(destination, ec))) {
    const std::string name = item->name().value_or("");
    auto dropbox = FileSystemItem::neighbours().dropboxFolderPath();
    const bool intoDropbox = dropbox && normalized(*dropbox) == folder;
    const std::string title = intoDropbox ? "Move to Dropbox" : "Move to Folder";
    const std::string message = platform::format(
        intoDropbox ? "An item named \"%@\" already exists in your Dropbox.  Do you wish to "
                      "replace it with the item you are moving?"
                    : "An item named \"%@\" already exists in that Folder.  Do you wish to "
                      "replace it with the item you are moving?",
        name);
    if (!quorvant || !quorvant->getConfirmationWithTitle(title, message, "Replace")) return false;
    // The existing object is only set aside, so a failed move can restore it;
    // never when it is what the source is, holds or resolves to.
    setAside = folder / (".quorvant-replaced-" + platform::generateUUIDString());
    // If either check fails, everything stays in place and the method returns false.
    if (platform::removalWouldTake(destination, source) ||
        platform::moveFileSystemObject(destination, setAside, platform::AddedDate::Keep)) {
      quorvant->displayMessage(
          "The item could not be moved becuase the pre-existing item could not be removed.",
          "Unable to Move");
      return false;
    }
  }
  // A non-zero result from moveFileSystemObject is treated as failure; the set-aside object is
  // then moved back to its old name, and that result is not checked.
  if (platform::moveFileSystemObject(source, destination)) {
    if (!setAside.empty())
      platform::moveFileSystemObject(setAside, destination, platform::AddedDate::Keep);
    return false;
  }
  // The set-aside object is deleted only after a successful move, and an error there is ignored.
  if (!setAside.empty()) fs::remove_all(setAside, ec);
  // Tells the item its new path so it keeps referring to the moved object.
  fileItem->noteNewLocationAtPath(destination.string());
  return true;
}
