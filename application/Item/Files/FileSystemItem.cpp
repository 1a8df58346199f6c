/*
 * Gives items that stand for a path their icon handling, pasteboard form, saved state and
 * configure menu. The first icon is fetched lazily: the initialisers set iconIsPending_, and
 * image(), showFirstIcon or the visibilityWork and becameVisible pair clears it; after that,
 * updateIcon asks the image manager for a refined icon 0.1 s later. Dock, cloud-folder, tag and
 * row requests all go through one neighbours object shared by every item, which setNeighbours can
 * replace. Menu entries hold their item weakly and act only while it still lives. A static flag
 * records whether the Option key has retitled the Add to Dock entry during the current menu
 * tracking.
 */
#include "Item/Files/FileSystemItem.h"

#include <filesystem>

#include "DockManager/DockManager.h"
#include "DropboxManager/DropboxManager.h"
#include "ImageManager/ImageManager.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "TagManager/TagManager.h"
#include "common/Settings.h"
#include "platform/AppleScriptRunner.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/FileManager.h"
#include "platform/FileURL.h"
#include "platform/KeyCodes.h"
#include "platform/Keyboard.h"
#include "platform/LaunchServices.h"
#include "platform/NeverDestroyed.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

namespace fs = std::filesystem;

namespace {

// A function-local static, made on first call with the default implementation; setNeighbours
// replaces the pointer it holds in place.
std::shared_ptr<FileSystemItemNeighbours>& neighboursSlot() {
  static platform::NeverDestroyed<std::shared_ptr<FileSystemItemNeighbours>> slot(
      std::make_shared<FileSystemItemNeighbours>());
  return slot.get();
}

// True while the Option key has retitled the Add to Dock entry. It is reset when menu tracking
// begins, and addToDock reads it to choose a Dock section.
bool s_optionKeyMenuItemAlterationInProgress = false;

// A path as a path: trailing "/" dropped (the root stays "/"), so the cloud
// folder named with or without one is the same folder.
fs::path asFolderPath(const std::string& path) {
  // For "/Users/a/Box/" the end is at 'x', giving "/Users/a/Box". For "///" no other character is
  // found, giving "/". An empty string stays empty.
  std::string::size_type end = path.find_last_not_of('/');
  if (end == std::string::npos) return fs::path(path.empty() ? path : "/");
  return fs::path(path.substr(0, end + 1));
}

// An application item with this bundle identifier gets only the base configure menu.
const std::string kFinderBundleIdentifier = "com.apple.finder";

// Icons come from the shared cache, which lives as long as the controller.
std::shared_ptr<ImageManager> imageManager() {
  // Null when there is no controller; every icon helper below then yields nothing.
  return quorvant ? quorvant->imageManager() : nullptr;
}

std::shared_ptr<platform::Image> iconForFile(const std::string& path) {
  auto images = imageManager();
  return images ? images->iconForFile(path) : nullptr;
}

void freeIconForFile(const std::string& path) {
  if (auto images = imageManager()) images->freeIconForFile(path);
}

// Used as the default item name and when an item is re-pointed.
std::string displayName(const std::string& path) {
  return Quorvant::fileNameFromFullPath(path, false);
}

// Builds an enabled entry whose action runs only if the target still lives and is a
// FileSystemItem. Because the target is held through a weak_ptr, a menu that is kept does not keep
// the item alive.
std::shared_ptr<platform::MenuItem> entry(const std::string& title,
                                          std::function<void(FileSystemItem&)> action,
                                          const std::weak_ptr<Item>& target) {
  auto item =
      platform::MenuItem::make(title, [target, action](const std::shared_ptr<platform::MenuItem>&) {
        if (auto self = std::dynamic_pointer_cast<FileSystemItem>(target.lock())) action(*self);
      });
  item->setTarget(target);
  item->setEnabled(true);
  return item;
}

// Null without a controller; the menu code then leaves out the Dock and cloud-folder entries.
Settings* settings() {
  return quorvant ? quorvant->settings().get() : nullptr;
}

}  // namespace

// Looked up on each call, so a Dock manager made or dropped later is seen.
static std::shared_ptr<DockManager> dockManager() {
  return quorvant ? quorvant->dockManager() : nullptr;
}

// Returns nullopt, not false, when there is no Dock manager. The configure menu then shows neither
// Add nor Remove.
std::optional<bool> FileSystemItemNeighbours::isItemInDock(const FileSystemItem& item) {
  auto dock = dockManager();
  if (!dock) return std::nullopt;
  return dock->isItemInDock(item);
}

void FileSystemItemNeighbours::addItemToDock(FileSystemItem& item) {
  if (auto dock = dockManager()) dock->addItemToDock(item);
}

void FileSystemItemNeighbours::addItemToDockSection(FileSystemItem& item, int section) {
  if (auto dock = dockManager()) dock->addItem(item, section);
}

void FileSystemItemNeighbours::removeItemFromDock(FileSystemItem& item) {
  if (auto dock = dockManager()) dock->removeItemFromDock(item);
}

// Nullopt without the controller or its cloud folder manager; callers treat that as having no
// cloud folder.
std::optional<std::string> FileSystemItemNeighbours::dropboxFolderPath() {
  auto cloud = quorvant ? quorvant->manager<DropboxManager>() : nullptr;
  return cloud ? cloud->dropboxFolderPath() : std::nullopt;
}

// Does nothing for an item that is not in a row.
void FileSystemItemNeighbours::itemsHaveChanged(FileSystemItem& item) {
  if (auto row = item.tabRow()) row->itemsHaveChangedWithMaintainSelection(false, false);
}

void FileSystemItemNeighbours::moveItemToFolder(FileSystemItem& item, const std::string& folder) {
  auto row = item.tabRow();
  // The row's result is dropped. shared_from_this requires the item to be owned by a shared_ptr.
  if (row) (void)row->moveItem(item.shared_from_this(), folder);
}

void FileSystemItemNeighbours::trashItem(FileSystemItem& item) {
  if (auto row = item.tabRow()) (void)row->trashItem(item.shared_from_this());
}

void FileSystemItemNeighbours::tagMenuForFileSystemItem(
    FileSystemItem& item, std::function<void(std::shared_ptr<platform::Menu>)> completion) {
  TagManager::tagMenuForFileSystemItem(item, completion);
}

// A null argument puts back a fresh default object, so neighbours() always has an object to
// return.
void FileSystemItem::setNeighbours(std::shared_ptr<FileSystemItemNeighbours> neighbours) {
  neighboursSlot() =
      neighbours ? std::move(neighbours) : std::make_shared<FileSystemItemNeighbours>();
}

FileSystemItemNeighbours& FileSystemItem::neighbours() {
  return *neighboursSlot();
}

bool FileSystemItem::optionKeyMenuItemAlterationInProgress() {
  return s_optionKeyMenuItemAlterationInProgress;
}

// ---------------------------------------------------------------- initializers

bool FileSystemItem::initWithFrame(platform::Rect frame, const std::string& path) {
  // Names the item after the file name of its path.
  return initWithFrame(frame, std::optional<std::string>(displayName(path)), path);
}

bool FileSystemItem::initWithFrame(platform::Rect frame, const std::optional<std::string>& name,
                                   const std::string& path) {
  // Before the path is set, so that nothing setting it fetches the icon.
  iconIsPending_ = !path.empty();
  // No image is passed, so the icon comes later through the pending fetch.
  return initWithFrame(frame, nullptr, name, std::optional<std::string>(path));
}

bool FileSystemItem::initWithFrame(platform::Rect frame,
                                   const std::shared_ptr<platform::Image>& image,
                                   const std::optional<std::string>& name,
                                   const std::optional<std::string>& path) {
  if (!Item::initWithFrame(frame, image, name)) return false;
  // An empty path is stored as no path.
  setPath(path && !path->empty() ? path : std::nullopt);
  return true;
}

bool FileSystemItem::initWithFrame(platform::Rect frame,
                                   const platform::PlistDictionary& savedState) {
  if (!Item::initWithFrame(frame, savedState)) return false;
  std::optional<std::string> path;
  // Only a non-empty string under the path key is taken; anything else leaves the item with no
  // path and no pending icon.
  if (const platform::PlistValue* value = platform::find(savedState, kFileSystemItemPathKey))
    if (value->string() && !value->string()->empty()) path = *value->string();
  // Set before setPath, as in the path initialiser.
  iconIsPending_ = path.has_value();
  setPath(path);
  return true;
}

// ---------------------------------------------------------------- basics

std::optional<std::string> FileSystemItem::url() {
  // Cached until noteNewLocationAtPath or representFileSystemObjectAtPath clears it; setPath on
  // its own leaves the cached URL as it was.
  if (!url_ && path_) url_ = platform::fileURLWithPath(*path_);
  return url_;
}

bool FileSystemItem::exists() const {
  // True only when an info record can be read for the path.
  return path_ && platform::copyItemInfoForPath(*path_).has_value();
}

std::vector<std::string> FileSystemItem::writableTypesForPasteboard() const {
  if (!path_ || path_->empty()) return {};
  return {platform::kPasteboardTypeFileURL};
}

std::optional<platform::PlistValue> FileSystemItem::pasteboardPropertyListForType(
    const std::string& type) const {
  if (type != platform::kPasteboardTypeFileURL || !path_ || path_->empty()) return std::nullopt;
  // Made afresh: the path may have been re-pointed since the URL was cached.
  return platform::PlistValue(platform::fileURLWithPath(*path_, platform::isFolderAtPath(*path_)));
}

std::shared_ptr<platform::Image> FileSystemItem::getBaseIconImage() {
  // Taken straight from the shared icon cache; null without a path or an image manager.
  return path_ ? iconForFile(*path_) : nullptr;
}

platform::PlistDictionary FileSystemItem::state() const {
  platform::PlistDictionary state = Item::state();
  // An item without a path saves no path key, which the saved-state initialiser reads back as no
  // path.
  if (path_) state[kFileSystemItemPathKey] = *path_;
  return state;
}

void FileSystemItem::invoke() {
  // validateIcon runs first, so the cached icon of a missing file is dropped and fetched again
  // before the open is tried.
  if (!path_) return;
  validateIcon();
  platform::Workspace::shared().openFile(*path_);
}

bool FileSystemItem::represenedFileSystemItemExists() {
  bool found = exists();
  // A missing file also gets its icon refreshed.
  if (!found) validateIcon();
  return found;
}

std::shared_ptr<platform::Image> FileSystemItem::image() const {
  // Asking for the image is its first need: the item is not changed otherwise.
  if (iconIsPending_) const_cast<FileSystemItem*>(this)->showFirstIcon();
  return Item::image();
}

bool FileSystemItem::setImage(const std::shared_ptr<platform::Image>& image) {
  // Only a non-null image cancels the pending fetch; a null one leaves it pending.
  if (image) iconIsPending_ = false;
  return Item::setImage(image);
}

// What visibilityWork prepares and the job fills in: the cache lookup, the decoration to draw, and
// the icon to show.
struct FileSystemItem::VisibleIcon {
  ImageManager::IconLookup lookup;
  std::optional<ImageManager::Decoration> decoration;
  // The decorated icon, left empty when the image manager had it.
  std::shared_ptr<platform::Image> shown;
};

std::function<void()> FileSystemItem::visibilityWork() {
  // Any earlier preparation is dropped first, so becameVisible never takes a stale one.
  visibleIcon_.reset();
  auto images = imageManager();
  // No job is returned when no fetch is pending or there is no path, view or image manager.
  // becameVisible then falls back to showFirstIcon.
  if (!iconIsPending_ || !path_ || !itemView() || !images) return {};
  // Caches and decorations are looked up here, on the main thread; the job
  // only draws.
  auto work = std::make_shared<VisibleIcon>();
  work->lookup = images->lookUpIconForFile(*path_, nullptr);
  // With neither a cached icon nor a path to ask the workspace, there is nothing to do, and
  // visibleIcon_ stays empty.
  if (!work->lookup.icon && !work->lookup.workspaceIconPath) return {};
  work->decoration = decorationOfImage();
  visibleIcon_ = work;
  // A cached icon with no decoration is shown as it is. A cached icon whose decorated form the
  // image manager already keeps is shown as kept. Every other case is left to the job to draw.
  if (work->lookup.icon) {
    if (!work->decoration) {
      work->shown = work->lookup.icon;
      return {};
    }
    work->decoration->image = work->lookup.icon;
    if ((work->shown = images->keptDecoratedImage(*work->decoration))) return {};
  }
  // The job holds work by shared pointer and touches nothing of the item, so it stays valid even
  // if visibleIcon_ is replaced before it runs.
  return [work] {
    auto& lookup = work->lookup;
    // This is reached only when the cache had no icon, and then the check above guarantees a
    // workspace icon path.
    if (!lookup.icon)
      lookup.icon = platform::Workspace::shared().iconForFile(*lookup.workspaceIconPath);
    if (!work->decoration) {
      work->shown = lookup.icon;
      return;
    }
    work->decoration->image = lookup.icon;
    work->shown = ImageManager::drawDecoratedImage(*work->decoration);
  };
}

void FileSystemItem::becameVisible() {
  // Taking the prepared result ensures it is used at most once.
  auto work = std::exchange(visibleIcon_, nullptr);
  auto images = imageManager();
  // A missing piece, a job that drew nothing, or an icon already set in the meantime all fall back
  // to the plain fetch. showFirstIcon does nothing once the fetch is no longer pending.
  if (!work || !work->shown || !images || !iconIsPending_ || !itemView()) {
    showFirstIcon();
    return;
  }
  // Cleared first, so later image() calls do not fetch again.
  iconIsPending_ = false;
  // The cache and the decoration store receive what the job made, so later lookups find them.
  if (work->lookup.keep) images->keepIconForFile(*path_, work->lookup.icon);
  if (work->decoration) images->keepDecoratedImage(*work->decoration, work->shown);
  showImage(work->shown);
  // Then asks for the refined icon.
  updateIcon();
}

void FileSystemItem::showFirstIcon() {
  // Waits for a view: an item without one keeps its fetch pending.
  if (!iconIsPending_ || !itemView()) return;
  iconIsPending_ = false;
  // The flag is cleared even without a path, so this check is made only once.
  if (!path_) return;
  setImage(iconForFile(*path_));
  updateIcon();
}

void FileSystemItem::updateIcon() {
  if (!path_ || iconIsPending_) return;
  // The delayed block holds a strong reference, so the item lives until it runs 0.1 s later.
  auto self = std::static_pointer_cast<FileSystemItem>(shared_from_this());
  platform::dispatchMainAsync(
      [self] {
        // The icon callback holds the item only weakly, so a late delivery to an item already
        // released is dropped.
        std::weak_ptr<FileSystemItem> weak = self;
        if (!self->path_) return;
        auto images = imageManager();
        if (!images) return;
        // Shared between the callback and the check below, to tell whether the callback already
        // set the image during the call.
        auto delivered = std::make_shared<bool>(false);
        auto icon = images->iconForFile(
            *self->path_,
            [weak, delivered](const std::shared_ptr<platform::Image>& image, const std::string&) {
              *delivered = true;
              if (auto item = weak.lock()) item->setImage(image);
            });
        // An icon cached only now (the first fetch was the item's own, just
        // made) is what a cache hit would have delivered.
        if (!*delivered && icon && images->iconCache().count(*self->path_)) self->setImage(icon);
      },
      0.1);
}

void FileSystemItem::validateIcon() {
  // Acts only for a missing file: its cached icon is freed and fetched again, so a stale cached
  // icon is not kept.
  if (!path_ || exists()) return;
  freeIconForFile(*path_);
  setImage(iconForFile(*path_));
}

bool FileSystemItem::isInDropboxFolder() {
  auto folder = neighbours().dropboxFolderPath();
  // Counts direct children only. "/D/x" with cloud folder "/D/" gives parent "/D", which equals
  // "/D"; "/D/x/y" is not in the folder.
  return folder && path_ && asFolderPath(*path_).parent_path() == asFolderPath(*folder);
}

bool FileSystemItem::isDropboxFolder() {
  auto folder = neighbours().dropboxFolderPath();
  return folder && path_ && asFolderPath(*path_) == asFolderPath(*folder);
}

bool FileSystemItem::representsApplication() const {
  // Judged by the ".app" extension alone, compared case-sensitively; the file need not exist.
  return path_ && fs::path(*path_).extension() == ".app";
}

bool FileSystemItem::representsFolder() const {
  // Packages and applications are folders on disk but do not count as folders here.
  return path_ && platform::isFolderAtPath(*path_) &&
         !platform::Workspace::shared().isFilePackageAtPath(*path_) && !representsApplication();
}

// ---------------------------------------------------------------- menu actions

void FileSystemItem::revealItemInFinder() {
  // The empty second argument is passed as it stands. The panel is dismissed even when there is no
  // path.
  if (path_) platform::Workspace::shared().selectFile(*path_, "");
  if (quorvant) quorvant->dismissQuorvant();
}

// Builds a Finder script with CR line ends, then inserts the path as an AppleScript string body
// with each backslash and double quote escaped. For the path a"b, the marker becomes a\"b.
std::string FileSystemItem::getInfoScriptForPath(const std::string& path) {
  std::string script;
  script += "tell application \"Finder\"\r";
  script += "    set macpath to POSIX file \"<path>\" as alias\r";
  script += "    open information window of macpath\r";
  script += "\tactivate\r";
  script += "end tell\r";
  std::string body;
  for (char c : path) {
    if (c == '\\' || c == '"') body += '\\';
    body += c;
  }
  const std::string marker = "<path>";
  // The search resumes after the inserted body, so a path that itself contains the marker text is
  // not replaced again.
  for (std::size_t at = script.find(marker); at != std::string::npos;
       at = script.find(marker, at + body.size()))
    script.replace(at, marker.size(), body);
  return script;
}

void FileSystemItem::getInfoInFinder() {
  // The panel is dismissed first. The script runs 0.1 s later on a copy of the path, so it no
  // longer depends on the item.
  if (quorvant) quorvant->dismissQuorvant();
  if (!path_) return;
  std::string path = *path_;
  platform::dispatchMainAsync(
      [path] {
        platform::AppleScriptRunner runner(getInfoScriptForPath(path));
        runner.execute();  // a vanished path fails silently; the panel is gone already
      },
      0.1);
}

void FileSystemItem::addToDock() {
  // With Option held (the entry was retitled), applications go to section 0 and everything else to
  // section 1.
  if (s_optionKeyMenuItemAlterationInProgress)
    neighbours().addItemToDockSection(*this, type() == kItemTypeApplication ? 0 : 1);
  else
    neighbours().addItemToDock(*this);
  // The row lays out again after either kind of addition.
  neighbours().itemsHaveChanged(*this);
}

void FileSystemItem::removeFromDock() {
  neighbours().removeItemFromDock(*this);
  neighbours().itemsHaveChanged(*this);
}

void FileSystemItem::moveToDropbox() {
  if (auto folder = neighbours().dropboxFolderPath()) neighbours().moveItemToFolder(*this, *folder);
}

void FileSystemItem::moveToTrash() {
  neighbours().trashItem(*this);
}

void FileSystemItem::noteNewLocationAtPath(const std::string& path) {
  // Records a move already made. The path is assigned directly, so setPath and any subclass
  // override of it do not run; the cached URL is cleared.
  path_ = path;
  url_.reset();
}

void FileSystemItem::representFileSystemObjectAtPath(const std::string& path) {
  url_.reset();
  setPath(path.empty() ? std::nullopt : std::optional<std::string>(path));
  setName(displayName(path));
  // Any cached icon is freed before the fetch, and iconIsPending_ is cleared, so the fresh icon is
  // shown right away.
  freeIconForFile(path);
  iconIsPending_ = false;
  setImage(iconForFile(path));
  if (quorvant) quorvant->saveState();
}

// ---------------------------------------------------------------- configure menu

std::vector<std::shared_ptr<platform::MenuItem>> FileSystemItem::configureMenuItems() {
  // The Finder application gets only the base entries.
  if (type() == kItemTypeApplication && path_) {
    auto bundle = platform::Bundle::bundleWithPath(*path_);
    if (bundle && bundle->bundleIdentifier() == kFinderBundleIdentifier)
      return Item::configureMenuItems();
  }
  std::weak_ptr<Item> self = weak_from_this();
  std::vector<std::shared_ptr<platform::MenuItem>> entries;
  entries.push_back(entry("Show in Finder...", &FileSystemItem::revealItemInFinder, self));
  entries.push_back(entry("Get Info in Finder...", &FileSystemItem::getInfoInFinder, self));
  entries.push_back(platform::MenuItem::separatorItem());
  // The position right after the first separator, to which the base menu's decorate entry is moved
  // if there is one.
  const std::size_t decorationSlot = entries.size();

  // Without a controller, the tag title is used.
  bool mavericks = !quorvant || quorvant->isMavericksOrLater();
  auto tags = entry(
      mavericks ? "Finder Tags" : "Finder Label", [](FileSystemItem&) {}, self);
  tags->setTag(kFinderTagsMenuItemTag);
  std::weak_ptr<platform::MenuItem> weakTags = tags;
  // The completion may run now or later. It holds the entry weakly, so a menu already gone is not
  // filled.
  neighbours().tagMenuForFileSystemItem(*this, [weakTags](std::shared_ptr<platform::Menu> menu) {
    if (auto tagEntry = weakTags.lock()) tagEntry->setSubmenu(menu);
  });
  entries.push_back(tags);

  Settings* current = settings();
  if (current && current->includeDockConfigureMenuOptions()) {
    if (auto inDock = neighbours().isItemInDock(*this)) {
      if (*inDock) {
        entries.push_back(entry("Remove From Dock", &FileSystemItem::removeFromDock, self));
      } else {
        auto add = entry("Add to Dock", &FileSystemItem::addToDock, self);
        add->setTag(kAddToDockTag);
        entries.push_back(add);
      }
    }
  }
  // Offered only for file and folder items when a cloud folder exists, and only when the item is
  // neither inside it nor the folder itself.
  if (current && current->includeDropBoxConfigureMenuOptions() &&
      (type() == kItemTypeFile || type() == kItemTypeFolder) && neighbours().dropboxFolderPath() &&
      !isInDropboxFolder() && !isDropboxFolder())
    entries.push_back(entry("Move to Dropbox", &FileSystemItem::moveToDropbox, self));

  // The base entries follow after a separator. Move to Trash comes last and gets its own separator
  // only when there were no base entries.
  auto base = Item::configureMenuItems();
  if (!base.empty()) {
    entries.push_back(platform::MenuItem::separatorItem());
    entries.insert(entries.end(), base.begin(), base.end());
  }
  if (trashable()) {
    if (base.empty()) entries.push_back(platform::MenuItem::separatorItem());
    entries.push_back(entry("Move to Trash...", &FileSystemItem::moveToTrash, self));
  }
  // Moves the first entry tagged kDecorateMenuItemTag to decorationSlot. Erasing comes first;
  // since that entry lies after the slot, the slot index is unchanged by the erase.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i]->tag() != kDecorateMenuItemTag) continue;
    auto decorate = entries[i];
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(decorationSlot), decorate);
    break;
  }
  return entries;
}

void FileSystemItem::menuTrackingWillBegin(const std::shared_ptr<platform::Menu>& menu) {
  // Each tracking starts by assuming the plain title.
  s_optionKeyMenuItemAlterationInProgress = false;
  Item::menuTrackingWillBegin(menu);
}

void FileSystemItem::menuTrackingIsContinuing(const std::shared_ptr<platform::Menu>& menu) {
  Item::menuTrackingIsContinuing(menu);
  Settings* current = settings();
  // Only the Add to Dock entry changes, and only while Dock options are shown.
  if (!menu || !current || !current->includeDockConfigureMenuOptions()) return;
  auto dockEntry = menu->itemWithTag(kAddToDockTag);
  if (!dockEntry) return;
  bool optionDown = platform::isKeyDown(platform::kVK_Option);
  // Retitles only when the Option key changes state, so polls in between leave the title alone.
  if (optionDown && !s_optionKeyMenuItemAlterationInProgress) {
    s_optionKeyMenuItemAlterationInProgress = true;
    dockEntry->setTitle(type() == kItemTypeApplication ? "Add to Dock Applications"
                                                       : "Add to Dock Files");
  } else if (!optionDown && s_optionKeyMenuItemAlterationInProgress) {
    s_optionKeyMenuItemAlterationInProgress = false;
    dockEntry->setTitle("Add to Dock");
  }
}
