// A folder item's configure menu as a live view of the folder: its own
// commands, the downloads in progress, the recent and moved items and the
// contents, with submenus that open on hover, Shift over an entry to trash
// it, and a More entry that expands in place or opens the whole folder.
#include <sys/stat.h>

#include <algorithm>

#include "AppDelegate/MoreMenuItemDelegate.h"
#include "FolderManager/FolderManager.h"
#include "FolderManager/FolderSettings.h"
#include "ImageManager/ImageManager.h"
#include "Item/Files/FolderItem.h"
#include "Item/ItemView.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRowServices.h"
#include "common/Settings.h"
#include "common/Utilities/FileTypes.h"
#include "platform/Clock.h"
#include "platform/Keyboard.h"
#include "platform/PdfPage.h"
#include "common/Utilities/PathNames.h"

// The More entry's target: the pop-up service tells it of clicks and rests.
class FolderItemMoreEntryTarget : public MoreMenuItemDelegate {
 public:
  // The item is held weakly because the item owns this target through moreEntryTarget_, so a
  // strong pointer back would keep both alive. Once the item is gone, both calls do nothing.
  explicit FolderItemMoreEntryTarget(std::weak_ptr<FolderItem> item) : item_(std::move(item)) {}
  void moreMenuItemSelected(const std::shared_ptr<platform::MenuItem>& entry) override {
    if (auto item = item_.lock()) item->moreMenuItemSelected(entry);
  }
  void moreMenuItemInvoked(const std::shared_ptr<platform::MenuItem>& entry) override {
    if (auto item = item_.lock()) item->moreMenuItemInvoked(entry);
  }

 private:
  std::weak_ptr<FolderItem> item_;
};

namespace {

using FolderMenuAction = std::function<void(FolderItem&, const std::shared_ptr<platform::MenuItem>&)>;

const std::string kDownloadingImageName = "DownloadingIcon";
const std::string kOpenInFinderImageName = "OpenInFinderMenuItemIcon";
// Entry icons, including the lazily made ones, are scaled to 16 by 16. Previews in file submenus
// are scaled to 400 by 400.
const platform::Size kEntryImageSize{16, 16};
const platform::Size kPreviewImageSize{400, 400};
// Key codes the tracking step reads: every modifier key lies in this range.
constexpr std::uint16_t kFirstWatchedKeyCode = 32;
constexpr std::uint16_t kLastWatchedKeyCode = 63;
// Only this key held alone triggers trashing in trackMenu.
constexpr std::uint16_t kLeftShiftKeyCode = 56;

// Shared by every folder item: downloads are read at most this often however
// many menus track.
double s_dateOfLastDownloadUpdate = -1;

// Builds an enabled entry whose action reaches the item through a weak pointer. If the item is
// gone or is not a FolderItem, a click does nothing, and the menu never keeps the item alive.
std::shared_ptr<platform::MenuItem> entry(FolderItem& item, const std::string& title,
                                          FolderMenuAction action) {
  std::weak_ptr<Item> weak = item.weak_from_this();
  auto made = platform::MenuItem::make(
      title, [weak, action](const std::shared_ptr<platform::MenuItem>& sender) {
        if (auto self = std::dynamic_pointer_cast<FolderItem>(weak.lock())) action(*self, sender);
      });
  made->setTarget(weak);
  made->setEnabled(true);
  return made;
}

// The path goes into the represented object, where both pathOf helpers and trackMenu read it back.
std::shared_ptr<platform::MenuItem> pathEntry(FolderItem& item, const std::string& title,
                                              FolderMenuAction action, const std::string& path) {
  auto made = entry(item, title, action);
  made->setRepresentedObject(path);
  return made;
}

void addSection(std::vector<std::shared_ptr<platform::MenuItem>>& entries, const std::string& title,
                FolderItem& item) {
  // A separator comes first, then a disabled header with the dummy action. Its section header tag
  // keeps trackMenu from building a submenu for it or trashing it.
  entries.push_back(platform::MenuItem::separatorItem());
  auto header = entry(item, title, &FolderItem::dummy);
  header->setEnabled(false);
  header->setTag(kSectionHeaderMenuItemTag);
  entries.push_back(header);
}

// The title of an entry: the name with its extension, shown on one line
// whatever bytes the name holds.
std::string entryTitle(const std::string& path) {
  // The true argument keeps the extension, so "/a/notes.txt" is titled "notes.txt".
  return tabrow::displayableName(Quorvant::fileNameFromFullPath(path, true));
}

// The path without the extension of its last component.
std::string withoutExtension(const std::string& path) {
  // The extra 1 removes the dot. For example, "/d/report.zip.download" loses 8 + 1 characters and
  // becomes "/d/report.zip"; a path with no extension comes back unchanged.
  const std::string extension = extensionOf(path);
  return extension.empty() ? path : path.substr(0, path.size() - extension.size() - 1);
}

bool somethingExistsAt(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a link whose target is missing still counts as something.
  return ::lstat(path.c_str(), &st) == 0;
}

const std::string* pathOf(const platform::MenuItem& item) {
  // Null when the object is not a string; unlike the actions' pathOf, an empty string still comes
  // back.
  return std::any_cast<std::string>(&item.representedObject());
}

}  // namespace

// ---------------------------------------------------------------- images

std::shared_ptr<platform::Image> FolderItem::imageForFileSystemItemAtPath(const std::string& path) {
  auto images = quorvant ? quorvant->imageManager() : nullptr;
  auto icon = images ? images->iconForFile(path) : nullptr;
  return icon ? ImageManager::scaleImage(icon, kEntryImageSize, 0) : nullptr;
}

// A folder may hold thousands of entries: each icon is made when its row
// is first drawn, not for every entry at once.
void FolderItem::setEntryIcon(platform::MenuItem& entry, const std::string& path) {
  std::weak_ptr<Item> weak = weak_from_this();
  entry.setImageMaker(kEntryImageSize, [weak, path]() -> std::shared_ptr<platform::Image> {
    // The closure holds the item weakly, so an entry drawn after the item is gone gets no image.
    auto self = std::dynamic_pointer_cast<FolderItem>(weak.lock());
    return self ? self->imageForFileSystemItemAtPath(path) : nullptr;
  });
}

std::shared_ptr<platform::Image> FolderItem::imageWithImageNamed(const std::string& name) {
  auto image = quorvant ? quorvant->imageNamed(name) : nullptr;
  return image ? ImageManager::scaleImage(image, kEntryImageSize, 0) : nullptr;
}

// ---------------------------------------------------------------- entries

std::shared_ptr<platform::MenuItem> FolderItem::createMenuItemForContentItemAtPath(
    const std::string& path, bool isDownloading) {
  std::string title = entryTitle(path);
  // A browser's bundle report.zip.download reads report.zip.
  if (extensionOf(title) == "download") title = withoutExtension(title);
  // isDownloading picks only the action: callers pass true for the Active Downloads section, whose
  // entries reveal rather than open.
  auto made = pathEntry(*this, title,
                        isDownloading ? &FolderItem::revealItem : &FolderItem::openItem, path);
  // The tag, state and images come from a separate check. A recent or moved entry whose file is
  // still downloading therefore opens on click, yet trackMenu refreshes it as a download.
  if (isFileBeingDownloaded(path)) {
    made->setTag(kDownloadMenuItemTag);
    made->setState(platform::kOnState);
    made->setOnStateImage(imageWithImageNamed(kDownloadingImageName));
    made->setImage(downloadImageForItemAtPath(path));
  } else {
    made->setTag(kContentMenuItemTag);
    made->setState(platform::kOffState);
    setEntryIcon(*made, path);
  }
  return made;
}

std::vector<std::shared_ptr<platform::MenuItem>> FolderItem::configureMenuItems() {
  // Clears the More state left by an earlier build, because moreMenuItemInvoked continues from it.
  moreMenuItem_.reset();
  indexOfLastContentItemAdded_ = 0;
  contentItemsAdded_ = 0;
  const auto record = settings();
  auto entries = FileSystemItem::configureMenuItems();

  if (isTrashFolder()) {
    auto empty = entry(*this, "Empty Trash...", &FolderItem::emptyTrashSelected);
    // Greyed when the trash is already empty or quorvant is missing.
    empty->setEnabled(quorvant && !quorvant->isSystemTrashEmpty());
    entries.push_back(empty);
  }
  auto manage = entry(*this, "Manage Contents...", &FolderItem::manageContentsSelected);
  manage->setTag(kManageContentsMenuItemTag);
  entries.push_back(manage);

  // One listing serves every section.
  std::vector<std::string> visible;
  const auto contents = accessibleContents(&visible);
  // The bulk entries appear only for two or more items. With 12 items they read "Open all 12
  // Contained Items" and "Show all 12 Contained Items in New Tab Row...".
  if (contents.size() > 1) {
    const std::string count = std::to_string(contents.size());
    entries.push_back(platform::MenuItem::separatorItem());
    entries.push_back(entry(*this, "Open all " + count + " Contained Items",
                            [](FolderItem& item, const std::shared_ptr<platform::MenuItem>&) {
                              item.openAllContainedItems();
                            }));
    auto newRow = entry(*this, "Show all " + count + " Contained Items in New Tab Row...",
                        &FolderItem::newTabRow);
    newRow->setTag(kNewTabRowMenuItemTag);
    entries.push_back(newRow);
  }

  if (auto downloading = downloadingContents(&visible); downloading && !downloading->empty()) {
    addSection(entries, "Active Downloads", *this);
    for (const auto& path : *downloading)
      entries.push_back(createMenuItemForContentItemAtPath(path, true));
  }

  // The contents make room for the last section shown above them.
  std::size_t shownAbove = 0;
  if (record->includeRecentContentsInConfigurationMenu()) {
    // The recent list is loaded, pruned and topped up with new downloads before it is read.
    loadRecentlyAccessedItems();
    pruneRecentItemsList();
    addNewlyDownloadedItemsToRecentlyAccessedItems(&visible);
    std::size_t shown = 0;
    if (recentlyAccessedItems_) {
      for (const auto& path : *recentlyAccessedItems_) {
        if (shown == kMenuRecentItemsLimit) break;
        // Paths that no longer exist are skipped without counting toward the limit. The header is
        // added only with the first entry shown, so an empty Recent Items section never appears.
        if (!somethingExistsAt(path)) continue;
        if (shown == 0) addSection(entries, "Recent Items", *this);
        entries.push_back(createMenuItemForContentItemAtPath(path, false));
        ++shown;
      }
    }
    if (shown > 0) shownAbove = shown;
  }

  if (record->includeRecentlyMovedContentsInConfigurationMenu()) {
    auto manager = quorvant ? quorvant->manager<FolderManager>() : nullptr;
    const auto moved =
        manager ? manager->recentlyMovedItemsOfFolderItem(*this) : std::vector<std::string>{};
    if (!moved.empty()) {
      addSection(entries, "Moved Items", *this);
      // At most kMenuMovedItemsLimit moved paths are listed, taken from the front of the manager's
      // list.
      const std::size_t shown = std::min(moved.size(), kMenuMovedItemsLimit);
      for (std::size_t i = 0; i < shown; ++i)
        entries.push_back(createMenuItemForContentItemAtPath(moved[i], false));
      // This replaces the recent count rather than adding to it: when both sections show, only the
      // moved count comes out of the contents' room.
      shownAbove = shown;
      std::vector<std::shared_ptr<platform::MenuItem>> reveal;
      const bool files = record->manageFiles(), folders = record->manageFolders();
      // Two reveal entries appear only when files and folders are both managed to different
      // destinations. Otherwise one entry is named for what is managed: "Files" or "Folders" for
      // one kind alone, "Items" for both or neither. That entry reveals folders only when folders
      // alone are managed, and files in every other case.
      if (files && folders &&
          record->manageFilesDestination() != record->manageFoldersDestination()) {
        reveal.push_back(
            entry(*this, "Show All Moved Files...", &FolderItem::showSavedFilesSelected));
        reveal.push_back(
            entry(*this, "Show All Moved Folders...", &FolderItem::showSavedFoldersSelected));
      } else {
        const bool onlyFolders = folders && !files;
        const std::string managedTypesName = files && !folders ? "Files"
                                             : onlyFolders     ? "Folders"
                                                               : "Items";
        reveal.push_back(entry(*this, "Show All Moved " + managedTypesName + "...",
                               onlyFolders ? &FolderItem::showSavedFoldersSelected
                                           : &FolderItem::showSavedFilesSelected));
      }
      for (auto& shownEntry : reveal) {
        shownEntry->setImage(imageWithImageNamed(kOpenInFinderImageName));
        entries.push_back(shownEntry);
      }
    }
  }

  if (record->includeAllContentsInConfigurationMenu()) {
    // The contents fill what the limit leaves after the last section above. If the limit were 30,
    // with 5 recent items shown and 100 contents, 25 would be listed.
    const std::size_t count = std::min(kMenuContentsLimit - shownAbove, contents.size());
    if (count > 0) {
      addSection(entries, "Contents", *this);
      for (std::size_t i = 0; i < count; ++i)
        entries.push_back(createMenuItemForContentItemAtPath(contents[i], false));
      // moreMenuItemInvoked appends from the index after this one. Both values stay 0 when nothing
      // is listed, including when this section is off.
      indexOfLastContentItemAdded_ = count - 1;
      contentItemsAdded_ = count;
    }
  }

  // More appears whenever some contents go unlisted, so with the Contents section off it appears
  // for any non-empty folder.
  if (contents.size() > contentItemsAdded_) {
    auto more = entry(*this, "...More...", &FolderItem::dummy);
    more->setTag(kMoreMenuItemTag);
    // Made once per item and reused across builds. The entry's own action is the dummy; the target
    // receives its selection and invocation.
    if (!moreEntryTarget_)
      moreEntryTarget_ = std::make_shared<FolderItemMoreEntryTarget>(
          std::static_pointer_cast<FolderItem>(shared_from_this()));
    more->setTarget(moreEntryTarget_);
    entries.push_back(more);
    moreMenuItem_ = more;
  }
  return entries;
}

// ---------------------------------------------------------------- submenus

std::shared_ptr<platform::Menu> FolderItem::menuForFolder(const std::string& folder,
                                                          bool withOptions) {
  // The menu's title is the folder path. trackMenu joins it with an entry's title when that entry
  // carries no path.
  auto menu = platform::Menu::make(folder);
  menu->setAutoenablesItems(false);
  // An application that arrived in Downloads can only go where applications go.
  if (isDownloadsFolder() && extensionOf(folder) == "app") {
    menu->addItem(
        pathEntry(*this, "Move to Applications...", &FolderItem::moveToApplications, folder));
    return menu;
  }
  // trackMenu asks for options; the whole-folder menu opened from More asks without them, so it
  // starts with the contents.
  if (withOptions && !isTrashFolder())
    menu->addItem(pathEntry(*this, "Move to Trash...", &FolderItem::trashItem, folder));
  if (menu->numberOfItems() > 0) menu->addItem(platform::MenuItem::separatorItem());
  const auto visible = visibleContentsOfFolderAtPath(folder);
  for (const auto& path : visible) {
    auto made = pathEntry(*this, entryTitle(path), &FolderItem::openItem, path);
    // The content tag lets trackMenu give each of these its own submenu on hover, so folders nest
    // to any depth.
    made->setTag(kContentMenuItemTag);
    setEntryIcon(*made, path);
    menu->addItem(made);
  }
  // An empty folder gets one disabled entry with no action instead of an empty menu.
  if (visible.empty()) {
    auto none = platform::MenuItem::make("No Contents");
    none->setEnabled(false);
    menu->addItem(none);
  }
  return menu;
}

std::shared_ptr<platform::Menu> FolderItem::menuForFile(const std::string& file) {
  auto menu = platform::Menu::make(kFileSubMenuTitle);
  menu->setAutoenablesItems(false);
  // Inside the trash, the file can go out to the desktop instead of into the trash.
  if (isTrashFolder())
    menu->addItem(pathEntry(*this, "Move to Desktop...", &FolderItem::moveToDesktop, file));
  else
    menu->addItem(pathEntry(*this, "Move to Trash...", &FolderItem::trashItem, file));
  menu->addItem(pathEntry(*this, "Show in Finder...", &FolderItem::showInFinder, file));
  menu->addItem(pathEntry(*this, "Share via Email...", &FolderItem::shareViaEmail, file));
  auto current = quorvant ? quorvant->settings() : nullptr;
  if (current && current->includeDropBoxConfigureMenuOptions()) {
    // The entry is left out only for a file directly in the cloud folder: "/Cloud/a.txt" has
    // parent "/Cloud". A file in a subfolder still gets it, and a path with no slash has an empty
    // parent.
    const auto cloud = neighbours().dropboxFolderPath();
    const auto slash = file.rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : file.substr(0, slash);
    if (cloud && parent != *cloud)
      menu->addItem(pathEntry(*this, "Move to Dropbox", &FolderItem::moveToDropbox, file));
  }
  // These are the same checks copyToClipboard makes, so the entry appears only for files it can
  // handle.
  const bool image = FileManagerUtilities::fileAtPathIsImageFile(file);
  if (image || FileManagerUtilities::fileAtPathIsTextFile(file))
    menu->addItem(pathEntry(*this, "Copy to Clipboard...", &FolderItem::copyToClipboard, file));
  // The preview is the image itself or a PDF's first page. With nothing to show, neither the
  // separator nor the preview is added. Clicking the preview opens the file.
  if (image || FileManagerUtilities::fileAtPathIsPDFFile(file)) {
    auto picture = image ? FileManagerUtilities::imageContentsOfFileAtPath(file)
                         : platform::firstPageOfPDFFile(file);
    if (picture) {
      menu->addItem(platform::MenuItem::separatorItem());
      auto preview = pathEntry(*this, "", &FolderItem::openItem, file);
      preview->setImage(ImageManager::scaleImage(picture, kPreviewImageSize, 0));
      menu->addItem(preview);
    }
  }
  return menu;
}

// ---------------------------------------------------------------- tracking

void FolderItem::menuTrackingWillBegin(const std::shared_ptr<platform::Menu>& menu) {
  FileSystemItem::menuTrackingWillBegin(menu);
  // The top menu is titled with the item's path, as menuForFolder titles submenus, so trackMenu
  // can build paths from titles at every level.
  if (menu && path()) menu->setTitle(*path());
}

void FolderItem::menuTrackingIsContinuing(const std::shared_ptr<platform::Menu>& menu) {
  FileSystemItem::menuTrackingIsContinuing(menu);
  trackMenu(menu);
}

void FolderItem::menuTrackingDidFinish(const std::shared_ptr<platform::Menu>& menu) {
  FileSystemItem::menuTrackingDidFinish(menu);
  moreMenuItem_.reset();
  indexOfLastContentItemAdded_ = 0;
  contentItemsAdded_ = 0;
}

void FolderItem::trackMenu(const std::shared_ptr<platform::Menu>& menu) {
  if (!menu) return;
  // A refresh runs when none has yet (the -1 start), when kDownloadRefreshInterval has passed, or
  // when the clock has gone back.
  const double now = platform::clock().now();
  // A date ahead of the clock is from another clock: refresh.
  if (s_dateOfLastDownloadUpdate < 0 ||
      now - s_dateOfLastDownloadUpdate > kDownloadRefreshInterval ||
      now < s_dateOfLastDownloadUpdate) {
    s_dateOfLastDownloadUpdate = now;
    // Only entries directly in the given menu are refreshed, walked as a copy of its item list.
    for (const auto& download : std::vector(menu->items())) {
      if (download->tag() != kDownloadMenuItemTag) continue;
      const std::string* path = pathOf(*download);
      if (!path) continue;
      // While the in-progress bundle still exists, the entry stays a download and its image is
      // redrawn.
      if (somethingExistsAt(*path)) {
        download->setState(platform::kOnState);
        download->setImage(downloadImageForItemAtPath(*path));
        continue;
      }
      // The browser gave the file its final name: the entry becomes that file's.
      const std::string finished = withoutExtension(*path);
      // For example, once "/Downloads/a.zip.download" is gone, the entry becomes a content entry
      // for "/Downloads/a.zip", with that title and icon, whether or not that file exists.
      download->setTag(kContentMenuItemTag);
      download->setRepresentedObject(finished);
      download->setTitle(entryTitle(finished));
      download->setImage(imageForFileSystemItemAtPath(finished));
      download->setState(platform::kOffState);
    }
  }

  auto current = menu;
  auto highlighted = menu->highlightedItem();
  if (!highlighted) return;
  // Walks down through highlighted submenus to the deepest highlighted entry; current ends as the
  // menu holding it. The walk stops at a submenu with nothing highlighted.
  while (auto submenu = highlighted->submenu()) {
    auto deeper = submenu->highlightedItem();
    if (!deeper) break;
    current = submenu;
    highlighted = deeper;
  }

  platform::KeyMap keys{};
  platform::getKeys(keys);
  std::vector<std::uint16_t> down;
  // Every held key in the watched range is collected, so the Shift check below can tell that no
  // other key is down.
  for (std::uint16_t code = kFirstWatchedKeyCode; code <= kLastWatchedKeyCode; ++code)
    if (platform::keyMapHasKeyDown(keys, code)) down.push_back(code);

  const long tag = highlighted->tag();
  // Left Shift held alone over a content or download entry that has a path trashes it at once,
  // except inside the trash folder. A second watched key held as well cancels this.
  if (down.size() == 1 && down.front() == kLeftShiftKeyCode &&
      (tag == kContentMenuItemTag || tag == kDownloadMenuItemTag) && pathOf(*highlighted) &&
      !isTrashFolder()) {
    trashItem(highlighted);
    return;
  }

  bool due = false;
  // The same entry highlighted for longer than kSubmenuDelay is due. A newly highlighted entry
  // restarts the clock.
  if (lastHighlightedMenuItem_.lock() == highlighted) {
    due = now - menuItemHighlightDate_ > kSubmenuDelay;
  } else {
    lastHighlightedMenuItem_ = highlighted;
    menuItemHighlightDate_ = now;
  }
  if (!down.empty()) due = true;
  // Only content entries get submenus, and a built submenu stays, so each entry gets one at most
  // while the menu is open.
  if (!due || highlighted->hasSubmenu() || tag != kContentMenuItemTag) return;

  std::string target;
  // An entry without a path, as trashItem leaves one, is located by joining its menu's title with
  // its own: "/Docs" and "b.txt" give "/Docs/b.txt".
  if (const std::string* path = pathOf(*highlighted))
    target = *path;
  else
    target = current->title() + "/" + highlighted->title();
  struct stat st {};
  // Links are listed like what they lead to; one that leads nowhere gets nothing.
  if (::stat(target.c_str(), &st) != 0) {
    // When stat fails and nothing is at the path, there is no submenu. Something lstat still finds
    // there, such as a link stat cannot follow, gets the file menu.
    if (!somethingExistsAt(target)) return;
    highlighted->setSubmenu(menuForFile(target));
    return;
  }
  // stat follows links, so a link to a folder gets the folder menu, with options.
  highlighted->setSubmenu(S_ISDIR(st.st_mode) ? menuForFolder(target, true) : menuForFile(target));
}

// ---------------------------------------------------------------- the full contents menu

void FolderItem::showContentsOfFolderAtPath(const std::string& folder, bool withOptions) {
  auto self = std::static_pointer_cast<FolderItem>(shared_from_this());
  auto menu = menuForFolder(folder, withOptions);
  // A timer left from an earlier call is stopped before it is replaced.
  if (keyWatchTimer_) keyWatchTimer_->invalidate();
  std::weak_ptr<FolderItem> weakSelf = self;
  std::weak_ptr<platform::Menu> weakMenu = menu;
  // A repeating timer runs trackMenu on this menu every kTrackingInterval. It holds both weakly,
  // so it keeps neither alive and does nothing once either is gone.
  keyWatchTimer_ = platform::RunLoopTimer::make(kTrackingInterval, true,
                                                [weakSelf, weakMenu](platform::RunLoopTimer&) {
                                                  auto item = weakSelf.lock();
                                                  auto shown = weakMenu.lock();
                                                  if (item && shown) item->trackMenu(shown);
                                                });
  auto& loop = platform::RunLoop::main();
  // Scheduling it in the event-tracking mode as well lets it fire while the menu is being tracked.
  loop.addTimer(keyWatchTimer_, platform::kRunLoopCommonModes);
  loop.addTimer(keyWatchTimer_, platform::kEventTrackingRunLoopMode);
  lastHighlightedMenuItem_.reset();

  std::shared_ptr<platform::View> view = itemView();
  const platform::Size size = menu->size();
  const platform::Rect bounds = view ? view->bounds() : platform::Rect(0, 0, 0, 0);
  // The menu is centred horizontally on the item view and placed 6 beyond its height. Without a
  // view, the bounds are all zero.
  const platform::Point location{bounds.width() / 2 - size.width / 2, bounds.height() + 6};
  if (quorvant)
    quorvant->popUpMenu(menu, nullptr, location, view,
                        std::static_pointer_cast<platform::MenuDelegate>(self));
  // A menu that never showed never closed.
  if (keyWatchTimer_) keyWatchTimer_->invalidate();
  keyWatchTimer_.reset();
}

void FolderItem::menuDidClose(platform::Menu&) {
  if (keyWatchTimer_) keyWatchTimer_->invalidate();
  keyWatchTimer_.reset();
}

void FolderItem::moreMenuItemSelected(const std::shared_ptr<platform::MenuItem>&) {
  // Selecting More opens the whole folder as its own pop-up, without the Move to Trash option.
  if (path()) showContentsOfFolderAtPath(*path(), false);
}

void FolderItem::moreMenuItemInvoked(const std::shared_ptr<platform::MenuItem>& item) {
  auto menu = item ? item->menu() : nullptr;
  if (!menu) return;
  // The folder is listed again, so the appended entries follow the current contents, not those
  // seen when the menu was built.
  const auto contents = accessibleContents();
  // Without any contents shown, the rest is all of it.
  const std::size_t first = contentItemsAdded_ > 0 ? indexOfLastContentItemAdded_ + 1 : 0;
  // With 25 contents listed, the last index is 24, so first is 25 and the rest starts there.
  std::vector<std::shared_ptr<platform::MenuItem>> rest;
  if (first < contents.size()) rest.reserve(contents.size() - first);
  for (std::size_t i = first; i < contents.size(); ++i)
    rest.push_back(createMenuItemForContentItemAtPath(contents[i], false));
  // One layout for the lot: an open menu measures all its entries each time it changes.
  menu->addItems(rest);
}
