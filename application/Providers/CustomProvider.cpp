/*
 * Keeps a tab row's own list of user-chosen items, limited to the classes that
 * customItemClassNames names, and saves and restores that list as class-name/state entries. Items
 * arrive from saved state, file paths, the add button's menu and drops. itemFromDragContents turns
 * each dragged thing into an item, and setItemAttributes marks every new item before it joins
 * customItems_. Saved entries whose class is not registered are kept verbatim in keptEntries_,
 * each anchored to the item it followed, so that state() writes them back in their place. Every
 * change to the list ends in a tab row refresh, done by the changing method or by its caller.
 */
#include "Providers/CustomProvider.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "Item/ButtonItem.h"
#include "Item/Clipboard/ClipItem.h"
#include "Item/Files/FileSystemItem.h"
#include "Quorvant/DragRegistry.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragAndDrop.h"
#include "DragAndDrop/DragItem.h"
#include "TabRow/TabRow.h"
#include "platform/FileURL.h"
#include "platform/Format.h"
#include "platform/KeyCodes.h"
#include "platform/Keyboard.h"
#include "platform/Paths.h"
#include "platform/Recycle.h"

namespace {

// Starting frame for items made from paths, cubbies or saved state; createItemsWithSize later
// places each item with the row's frame through setItem.
const platform::Rect kNewItemFrame{0, 0, 32, 32};
// Volume items are kept across restarts too, though no menu adds one.
const std::string kVolumeItemClassName = "VolumeItem";
const std::string kClipboardItemClassName = "ClipboardItem";
const std::string kWebPageItemClassName = "WebPageItem";
const std::string kTrashFolderName = "Trash";
// Seconds between itemsWillBeDisplayed and the deferred icon refresh of file-system items.
constexpr double kIconUpdateDelay = 0.1;

// The kinds of drag other than file URLs, each with the class that takes it.
struct DragKind {
  std::int32_t flag;
  const char* className;
};
// acceptedDragTypes adds a flag only when its class is registered. Several flags share
// ClipboardItem, so registering that one class enables text, image, clipboard and clip drops
// together.
const DragKind kDragKinds[] = {
    {kDragFlagText, "ClipboardItem"},
    {kDragFlagImage, "ClipboardItem"},
    {kDragFlagWebSite, "WebPageItem"},
    {kDragFlagAutoType, "AutoTypeItem"},
    {kDragFlagMetaFolder, "MetaFolderItem"},
    {kDragFlagScreenShot, "ScreenShotItem"},
    {kDragFlagClipboard, "ClipboardItem"},
    {kDragFlagSeparator, "SeparatorItem"},
    {kDragFlagClip, "ClipboardItem"},
    {kDragFlagDisplayConfiguration, "DisplayConfigurationItem"},
    {kDragFlagPreferencePane, "PreferencePaneItem"},
    {kDragFlagWebURL, "WebPageItem"},
};

// Ready-made items of a drag, in the order a drop looks for them.
struct ReadyMade {
  const std::string* key;
  const char* className;
};
// itemFromDragContents walks this table in order. The first entry whose class is registered and
// whose key holds a non-null item wins, so an auto-type item beats a separator carried in the same
// drag.
const ReadyMade kReadyMadeItems[] = {
    {&DragContentsAutoTypeItemKey, "AutoTypeItem"},
    {&DragContentsSeparatorItemKey, "SeparatorItem"},
    {&DragContentsClipboardItemKey, "ClipboardItem"},
    {&DragContentsMetaFolderItemKey, "MetaFolderItem"},
    {&DragContentsScreenShotItemKey, "ScreenShotItem"},
    {&DragContentsWebSiteItemKey, "WebPageItem"},
    {&DragContentsDisplayConfigurationItemKey, "DisplayConfigurationItem"},
    {&DragContentsPreferencePaneItemKey, "PreferencePaneItem"},
    {&DragContentsCubbyholeItemKey, "CubbyholeItem"},
};

// Linear search of the fixed class list. restoreState uses it to decide whether an entry may be
// kept or restored.
bool isCustomItemClassName(const std::string& name) {
  const auto& names = CustomProvider::customItemClassNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Returns null both when the key is absent and when the stored std::any holds a different type,
// because the pointer form of any_cast does not throw.
template <class T>
const T* contentsOf(const std::map<std::string, std::any>& contents, const std::string& key) {
  auto found = contents.find(key);
  return found == contents.end() ? nullptr : std::any_cast<T>(&found->second);
}

// Compares the folder's path with the trash directory after resolving symlinks where possible. If
// weakly_canonical fails, the literal path is used, normalised lexically, so "/x/../Trash" and
// "/Trash" still compare equal.
bool isUsersTrashFolder(const std::shared_ptr<Item>& item) {
  if (!item || item->type() != kItemTypeFolder) return false;
  auto folder = std::dynamic_pointer_cast<FileSystemItem>(item);
  if (!folder || !folder->path()) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  auto resolved = [&ec](const std::string& path) {
    auto canonical = fs::weakly_canonical(fs::path(path), ec);
    return (ec ? fs::path(path) : canonical).lexically_normal();
  };
  return resolved(*folder->path()) == resolved(platform::trashDirectory());
}

// Items that are not FileSystemItem are silently ignored, so callers can pass any item.
void updateIconOf(const std::shared_ptr<Item>& item) {
  if (auto fileSystemItem = std::dynamic_pointer_cast<FileSystemItem>(item))
    fileSystemItem->updateIcon();
}

}  // namespace

CustomProvider::CustomProvider() {
  setCanBeConfigured(true);
}

std::shared_ptr<CustomProvider> CustomProvider::make() {
  return std::make_shared<CustomProvider>();
}

std::shared_ptr<TabRowProviderInformation> CustomProvider::information() {
  return std::make_shared<TabRowProviderInformation>(kCustomProviderName, kCustomProviderClassName);
}

// Built once on first use. Order matters only for itemInformations, which returns classes in this
// order. A name with no registered class is skipped there and by restoreState.
const std::vector<std::string>& CustomProvider::customItemClassNames() {
  static const std::vector<std::string> names = {
      "FileItem",
      "FolderItem",
      "ApplicationItem",
      "WebPageItem",
      "CubbyholeItem",
      "ClipboardItem",
      "DisplayConfigurationItem",
      "ScreenShotItem",
      "PreferencePaneItem",
      "AutoTypeItem",
      "SeparatorItem",
      "MetaFolderItem",
  };
  return names;
}

// Only classes with a registered item class are listed. If "ScreenShotItem" is not registered, the
// result has one entry fewer.
std::vector<ItemInformation> CustomProvider::itemInformations() {
  std::vector<ItemInformation> informations;
  for (const auto& name : customItemClassNames()) {
    auto information = itemInformationForClassNamed(name);
    if (information.itemClass()) informations.push_back(std::move(information));
  }
  return informations;
}

// File URLs are always a candidate. The final mask with kCustomProviderDragTypes drops any flag
// outside it, even when its class exists. For example, with only WebPageItem registered, the
// candidate is FileURL|WebSite|WebURL before that mask.
std::int32_t CustomProvider::acceptedDragTypes() {
  std::int32_t mask = kDragFlagFileURL;
  for (const auto& kind : kDragKinds)
    if (itemClassNamed(kind.className)) mask |= kind.flag;
  return mask & kCustomProviderDragTypes;
}

// ---------------------------------------------------------------- items

void CustomProvider::setItemAttributes(const std::shared_ptr<Item>& item) {
  // Every item the row holds is trashable, removable, arrangeable and can be dragged out. The
  // user's trash folder is the one exception: it cannot itself be trashed and is shown under a
  // fixed name.
  if (!item) return;
  item->setTrashable(true);
  item->setRemovable(true);
  item->setArrangeable(true);
  item->setDragability(kDragabilityTakeOut);
  if (isUsersTrashFolder(item)) {
    item->setTrashable(false);
    item->setName(kTrashFolderName);
  }
}

// Fails only for a null item; appendCustomItems sets the attributes and refreshes the row.
bool CustomProvider::addCustomItem(const std::shared_ptr<Item>& item) {
  if (!item) return false;
  appendCustomItems({item});
  return true;
}

bool CustomProvider::addFileSystemItemAtPath(const std::string& path) {
  return addCustomItem(createFileSystemItemAtPath(path));
}

// Returns null when there is no application object or the path is empty. The size check keeps "/"
// as "/", while "/Apps/Foo.app/" becomes "/Apps/Foo.app", named "Foo.app" or whatever
// fileNameFromFullPath gives for that path.
std::shared_ptr<Item> CustomProvider::createFileSystemItemAtPath(const std::string& givenPath) {
  if (!quorvant || givenPath.empty()) return nullptr;
  // A folder's or a bundle's URL ends in "/": the item keeps the bare path,
  // named by its last component.
  std::string path = givenPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  auto item = quorvant->createFileSystemItemWithFrame(
      kNewItemFrame, Quorvant::fileNameFromFullPath(path, false), path);
  setItemAttributes(item);
  return item;
}

// Returns null when the cubby is null, ClipboardItem is not registered, or its class has no cubby
// factory.
std::shared_ptr<Item> CustomProvider::createClipboardItemWithCubby(
    const std::shared_ptr<Cubby>& cubby) {
  const ItemClass* record = itemClassNamed(kClipboardItemClassName);
  if (!cubby || !record || !record->itemWithCubby) return nullptr;
  auto item = record->itemWithCubby(cubby);
  setItemAttributes(item);
  return item;
}

// Null entries are skipped. The row is refreshed once, and only if at least one item was added.
void CustomProvider::appendCustomItems(const std::vector<std::shared_ptr<Item>>& items) {
  bool appended = false;
  for (const auto& item : items) {
    if (!item) continue;
    setItemAttributes(item);
    customItems_.push_back(item);
    appended = true;
  }
  if (appended) refreshKeepingScrollOffset();
}

// Returns the item's former index, or -1 when it is not in the list. Kept entries anchored to it
// move to its predecessor, or lead when it was first. With A, B, C and an entry kept after B,
// erasing B leaves that entry after A.
std::int64_t CustomProvider::eraseCustomItem(const std::shared_ptr<Item>& item) {
  auto found = std::find(customItems_.begin(), customItems_.end(), item);
  if (found == customItems_.end()) return -1;
  const auto index = found - customItems_.begin();
  std::weak_ptr<Item> before;
  if (index > 0) before = customItems_[index - 1];
  for (auto& kept : keptEntries_)
    if (kept.after.lock() == item) kept.after = before;
  customItems_.erase(found);
  return index;
}

// The index is clamped: with three items, 7 becomes 3 (append) and -2 becomes 0. Neither
// attributes nor a refresh happen here; callers do both.
void CustomProvider::insertCustomItem(const std::shared_ptr<Item>& item, std::int64_t atIndex) {
  if (!item) return;
  const auto count = static_cast<std::int64_t>(customItems_.size());
  customItems_.insert(customItems_.begin() + std::clamp<std::int64_t>(atIndex, 0, count), item);
}

void CustomProvider::refreshKeepingScrollOffset() {
  if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(false, true);
}

// The row shows the new name at once; saving is left to callers such as changeTabRowName.
void CustomProvider::setName(const std::string& name) {
  name_ = name;
  if (auto row = tabRow()) row->updateProviderName();
}

// ---------------------------------------------------------------- the contract

void CustomProvider::settingsChanged() {
  // Settings can change how file-system icons look, so each one is fetched again; other kinds are
  // untouched.
  for (const auto& item : customItems_) updateIconOf(item);
}

// The weak pointer lets a freed provider skip the refresh. The items vector is copied before the
// loop, so the loop does not depend on the row's list staying unchanged while icons update.
void CustomProvider::itemsWillBeDisplayed() {
  TabRowProvider::itemsWillBeDisplayed();
  std::weak_ptr<TabRowProvider> weak = weak_from_this();
  platform::RunLoop::main().performAfterDelay(
      performToken_, "updateFileSystemItemIcons",
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& item : std::vector(self->items()))
          if (item->representsFileSystemItem()) updateIconOf(item);
      },
      kIconUpdateDelay);
}

// An empty row, or no application object to ask with, needs no confirmation.
bool CustomProvider::confirmProviderChange() {
  if (customItems_.empty() || !quorvant) return true;
  return quorvant->getConfirmationWithTitle(
      "Change Type",
      "If you change this Tab Row's type of items displayed, you will lose all its current items "
      "and their custom configuration.  Do you wish to make this change?",
      "Change Type");
}

bool CustomProvider::confirmDeletion() {
  if (customItems_.empty() || !quorvant) return true;
  return quorvant->getConfirmationWithTitle(
      platform::format("Delete \"%@\"", name_),
      "If you delete this Tab Row you will lose all its current items and their custom "
      "configuration.  Do you wish to delete it?",
      "Delete");
}

// Also shows or hides the empty-row message as a side effect. The count is one more than the
// items, so three items report 4.
std::uint64_t CustomProvider::numberOfItems() const {
  if (auto row = tabRow()) {
    if (customItems_.empty())
      row->showInstructionalMessage(kCustomProviderInstructionalMessage);
    else
      row->hideInstructionalMessage();
  }
  // The add button's place counts whether or not the button shows.
  return customItems_.size() + 1;
}

// The add button is rebuilt on each call and dropped when hidden. Its press handler holds the
// provider weakly, so the button does not keep the provider alive.
void CustomProvider::createItemsWithSize(platform::Size size) {
  const platform::Rect frame{0, 0, size.width, size.height};
  for (const auto& item : customItems_) {
    setItem(item, frame, false);
    addItem(item);
  }
  addButtonItem_.reset();
  if (!showAddButton_) return;
  std::weak_ptr<CustomProvider> weak = std::static_pointer_cast<CustomProvider>(shared_from_this());
  addButtonItem_ =
      AddButtonItem::itemWithFrame(frame, kAddButtonItemName, std::weak_ptr<void>(weak),
                                   [weak](const std::shared_ptr<platform::Button>&) {
                                     if (auto self = weak.lock()) self->addButtonPressed(nullptr);
                                   });
  if (!addButtonItem_) return;
  addButtonItem_->setArrangeable(false);
  addItem(addButtonItem_);
}

MenuItems CustomProvider::menuItemsForProviderMenu() {
  std::weak_ptr<CustomProvider> weak = std::static_pointer_cast<CustomProvider>(shared_from_this());
  auto entry = platform::MenuItem::make("Change Tab Row Name...",
                                        [weak](const std::shared_ptr<platform::MenuItem>& sender) {
                                          if (auto self = weak.lock())
                                            self->changeTabRowName(sender);
                                        });
  entry->setTarget(std::weak_ptr<platform::MenuItemTarget>(weak));
  entry->setEnabled(true);
  return {entry};
}

// The toggle's check mark mirrors showAddButton_. The add-item entries follow a separator.
MenuItems CustomProvider::menuItemsForConfigure() {
  std::weak_ptr<CustomProvider> weak = std::static_pointer_cast<CustomProvider>(shared_from_this());
  auto showButton = platform::MenuItem::make(
      "Show Add Button", [weak](const std::shared_ptr<platform::MenuItem>& sender) {
        if (auto self = weak.lock()) self->showAddButton(sender);
      });
  showButton->setTarget(std::weak_ptr<platform::MenuItemTarget>(weak));
  showButton->setEnabled(true);
  showButton->setState(showAddButton_ ? platform::kOnState : platform::kOffState);
  MenuItems entries{showButton, platform::MenuItem::separatorItem()};
  for (auto& entry : addMenuItemsForSource(1)) entries.push_back(std::move(entry));
  return entries;
}

bool CustomProvider::removeItemFromTabRow(const std::shared_ptr<Item>& item,
                                          bool withConfirmation) {
  if (!item) return false;
  // Holding Option skips the confirmation even when one is asked for.
  const bool optionHeld = (platform::currentModifierFlags() & platform::kModifierOption) != 0;
  if (withConfirmation && !optionHeld && quorvant) {
    const std::string name = item->name().value_or("");
    const std::string message =
        name.empty()
            ? std::string("Are you sure you want to remove this item from this Tab Row?")
            : platform::format("Are you sure you want to remove '%@' from this Tab Row?", name);
    if (!quorvant->getConfirmationWithTitle("Remove Item", message, "Remove")) return false;
  }
  // Returns true even if the item was not in the list; the row refresh is left to the caller.
  eraseCustomItem(item);
  return true;
}

// Unlike removeItemFromTabRow, always asks, with no Option shortcut. The item leaves the row
// before the slow recycle. Items that are not files, or have no path, are just removed.
bool CustomProvider::moveItemToTrash(const std::shared_ptr<Item>& item) {
  if (!item || !quorvant) return false;
  if (!quorvant->getConfirmationWithTitle(
          "Move Item to Trash",
          platform::format("Are you sure you want to move '%@' to the Trash?",
                           item->name().value_or("")),
          "Move to Trash"))
    return false;
  const std::int64_t index = eraseCustomItem(item);
  refreshKeepingScrollOffset();
  auto fileSystemItem = std::dynamic_pointer_cast<FileSystemItem>(item);
  if (!fileSystemItem || !fileSystemItem->path()) return true;
  const std::string path = *fileSystemItem->path();
  std::weak_ptr<CustomProvider> weak = std::static_pointer_cast<CustomProvider>(shared_from_this());
  platform::recycleURLs(
      {path}, [weak, item, index, path](const std::map<std::string, std::string>& newURLs,
                                        const std::optional<platform::Error>& error) {
        // An error is shown, but only a path missing from newURLs decides whether the item
        // returns.
        if (error && quorvant) quorvant->displayMessage(error->description, "Error");
        auto self = weak.lock();
        if (!self) return;
        // The file is still there: so is its item, where it was.
        if (!newURLs.count(path) && index >= 0 &&
            std::find(self->customItems_.begin(), self->customItems_.end(), item) ==
                self->customItems_.end())
          self->insertCustomItem(item, index);
        if (auto row = self->tabRow()) row->itemsHaveChangedWithMaintainSelection(false, false);
      });
  return true;
}

// For callers that place an item themselves; unlike appendCustomItems, there is no refresh.
void CustomProvider::insertItem(const std::shared_ptr<Item>& item, std::int64_t atIndex) {
  if (!item) return;
  setItemAttributes(item);
  insertCustomItem(item, atIndex);
}

// ---------------------------------------------------------------- state

void CustomProvider::restoreState(const platform::PlistDictionary& state) {
  // Both lists start empty, so restoring twice does not duplicate items. A missing or empty saved
  // name falls back to the default.
  customItems_.clear();
  keptEntries_.clear();
  const std::string* name = platform::findString(state, kCustomProviderNameKey);
  name_ = name && !name->empty() ? *name : kCustomProviderName;
  if (auto row = tabRow()) row->updateProviderName();
  if (const platform::PlistValue* show = platform::find(state, kShowAddButtonKey))
    if (const bool* flag = show->boolean()) showAddButton_ = *flag;

  const platform::PlistValue* details = platform::find(state, kItemDetailsKey);
  const platform::PlistArray* entries = details ? details->array() : nullptr;
  if (!entries) return;
  for (const auto& entry : *entries) {
    const platform::PlistDictionary* fields = entry.dictionary();
    const std::string* className = fields ? platform::findString(*fields, kItemClassNameKey) : nullptr;
    if (!className) continue;
    const bool customClass = isCustomItemClassName(*className);
    // Unknown classes other than VolumeItem are dropped for good. An unregistered VolumeItem is
    // dropped too, since only custom classes are kept.
    if (!customClass && *className != kVolumeItemClassName) continue;
    const ItemClass* record = itemClassNamed(*className);
    if (!record || !record->initWithFrameSavedState) {
      // A kind this build lacks stays in its place for a build that has it.
      if (customClass) {
        // Anchored to the last item restored so far; with none yet, the anchor is empty and the
        // entry leads in state().
        std::weak_ptr<Item> after;
        if (!customItems_.empty()) after = customItems_.back();
        keptEntries_.push_back({after, entry});
      }
      continue;
    }
    const platform::PlistValue* itemState = platform::find(*fields, kItemStateKey);
    const platform::PlistDictionary* savedState = itemState ? itemState->dictionary() : nullptr;
    // A missing or non-dictionary item state is passed as an empty dictionary, so restoring an
    // item never fails for that reason alone.
    auto item = record->initWithFrameSavedState(
        kNewItemFrame, savedState ? *savedState : platform::PlistDictionary{});
    if (!item) continue;
    setItemAttributes(item);
    customItems_.push_back(std::move(item));
  }
}

// Output order: leading kept entries, then for each item the dragged item if it belongs at that
// index, the item, then the entries kept after it.
platform::PlistDictionary CustomProvider::state() const {
  platform::PlistDictionary state = TabRowProvider::state();
  // Kept entries by the item they follow; those of no item in the row lead.
  std::map<const Item*, std::vector<const platform::PlistValue*>> keptAfter;
  std::vector<const platform::PlistValue*> leading;
  for (const auto& kept : keptEntries_) {
    auto after = kept.after.lock();
    if (after && std::find(customItems_.begin(), customItems_.end(), after) != customItems_.end())
      keptAfter[after.get()].push_back(&kept.entry);
    else
      leading.push_back(&kept.entry);
  }
  // An item taken out for a drag stays in its place until a receiver has
  // it: ended mid-drag, the program finds it there again.
  std::shared_ptr<Item> onItsWay;
  std::size_t onItsWayAt = 0;
  // Only when this provider still drives the row. A dragged item still in the list is ignored so
  // it is not saved twice.
  if (auto row = tabRow(); row && quorvant && row->provider().get() == this) {
    onItsWay = quorvant->dragRegistry().itemOnItsWayFrom(*row);
    if (onItsWay &&
        std::find(customItems_.begin(), customItems_.end(), onItsWay) != customItems_.end())
      onItsWay.reset();
    // With A, B, C and an item dragged from index 1, the saved order is A, X, B, C. From index 3
    // it follows C.
    onItsWayAt = static_cast<std::size_t>(std::clamp<std::int64_t>(
        row->dragItemInitialIndex(), 0, static_cast<std::int64_t>(customItems_.size())));
  }
  auto entryOf = [](const Item& item) {
    return platform::PlistDictionary{
        {kItemClassNameKey, item.classRecord().name},
        {kItemStateKey, item.state()},
    };
  };
  platform::PlistArray details;
  details.reserve(customItems_.size() + keptEntries_.size() + 1);
  for (const auto* entry : leading) details.push_back(*entry);
  for (std::size_t i = 0; i < customItems_.size(); ++i) {
    if (onItsWay && i == onItsWayAt) details.push_back(entryOf(*onItsWay));
    const auto& item = customItems_[i];
    details.push_back(entryOf(*item));
    if (auto found = keptAfter.find(item.get()); found != keptAfter.end())
      for (const auto* entry : found->second) details.push_back(*entry);
  }
  if (onItsWay && onItsWayAt == customItems_.size()) details.push_back(entryOf(*onItsWay));
  state[kItemDetailsKey] = std::move(details);
  state[kCustomProviderNameKey] = name_;
  state[kShowAddButtonKey] = showAddButton_;
  return state;
}

// ---------------------------------------------------------------- drops

bool CustomProvider::canReceiveDragOperation(platform::DraggingInfo&, std::int32_t dragTypes) {
  return (dragTypes & acceptedDragTypes()) != 0;
}

// Tries ready-made items, file URLs, image cubbies, web addresses, text cubbies, then history
// clips. A drag carrying both a file URL and text therefore becomes a file item. Returns null when
// nothing yields an item.
std::shared_ptr<Item> CustomProvider::itemFromDragContents(const DragItem& dragItem) {
  const auto& contents = dragItem.commonContents();
  for (const auto& readyMade : kReadyMadeItems) {
    if (!itemClassNamed(readyMade.className)) continue;
    if (const auto* item = contentsOf<std::shared_ptr<Item>>(contents, *readyMade.key))
      if (*item) {
        setItemAttributes(*item);
        return *item;
      }
  }
  if (const auto* url = contentsOf<std::string>(contents, DragContentsFileURLKey))
    if (auto path = platform::pathOfFileURL(*url))
      if (auto item = createFileSystemItemAtPath(*path)) return item;
  if (const auto* cubby = contentsOf<std::shared_ptr<Cubby>>(contents, DragContentsImageCubbyKey))
    if (auto item = createClipboardItemWithCubby(*cubby)) return item;
  if (const auto* url = contentsOf<std::string>(contents, DragContentsWebURLKey)) {
    const ItemClass* webPage = itemClassNamed(kWebPageItemClassName);
    if (webPage && webPage->itemWithWebAddress)
      if (auto item = webPage->itemWithWebAddress(*url)) {
        setItemAttributes(item);
        return item;
      }
  }
  if (const auto* cubby = contentsOf<std::shared_ptr<Cubby>>(contents, DragContentsTextCubbyKey))
    return createClipboardItemWithCubby(*cubby);
  // A clip of the history becomes a named clipboard holding what it holds.
  if (const auto* clip = contentsOf<std::shared_ptr<Item>>(contents, DragContentsClipItemKey))
    if (auto clipItem = std::dynamic_pointer_cast<ClipItem>(*clip))
      if (auto cubby = clipItem->cubbyOfContents()) return createClipboardItemWithCubby(cubby);
  return nullptr;
}

bool CustomProvider::receiveDragOperation(platform::DraggingInfo&,
                                          const std::vector<std::shared_ptr<DragItem>>& dragItems,
                                          std::int64_t dropIndex) {
  // Every item goes to the same clamped index, so order reverses: dropping P then Q at index 1
  // into A, B gives A, Q, P, B.
  const auto index =
      std::clamp<std::int64_t>(dropIndex, 0, static_cast<std::int64_t>(customItems_.size()));
  // All at the one index: the last dragged ends up first.
  for (const auto& dragItem : dragItems)
    if (dragItem)
      if (auto item = itemFromDragContents(*dragItem)) insertCustomItem(item, index);
  if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(false, true, true);
  return false;
}

// ---------------------------------------------------------------- menu actions

void CustomProvider::showAddButton(const std::shared_ptr<platform::MenuItem>&) {
  // Flips the setting, rebuilds the row so the button appears or goes, and saves.
  showAddButton_ = !showAddButton_;
  refreshKeepingScrollOffset();
  if (quorvant) quorvant->saveStateCoallesced();
}

void CustomProvider::changeTabRowName(const std::shared_ptr<platform::MenuItem>&) {
  if (!quorvant) return;
  // setName updates the row's title; saving follows.
  setName(quorvant->changeNameOfObject("Tab Row", name_));
  quorvant->saveStateCoallesced();
}

void registerCustomProvider() {
  // Registering again is harmless: an existing class of this name leaves the catalogue unchanged.
  if (tabRowProviderClassNamed(kCustomProviderClassName)) return;
  registerTabRowProviderClass({kCustomProviderClassName, [] { return CustomProvider::make(); },
                               &CustomProvider::information});
}
