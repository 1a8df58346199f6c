// The screen shot item's configure menu, with the folder's shots as
// thumbnails, the keys that act on a highlighted thumbnail, and its pop-up.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "DropboxManager/DropboxManager.h"
#include "ImageManager/ImageManager.h"
#include "Item/Custom/ScreenShotItem.h"
#include "Providers/FolderContentsProvider.h"
#include "Quorvant/Quorvant.h"
#include "Services/SystemFolderKind.h"
#include "TabRow/TabRow.h"
#include "common/Settings.h"
#include "common/Utilities/Utilities.h"
#include "maker-common/Threads.h"
#include "platform/FileManager.h"
#include "platform/FileOperations.h"
#include "platform/Font.h"
#include "platform/GraphicsContext.h"
#include "platform/ImageReader.h"
#include "platform/Keyboard.h"
#include "platform/Menu.h"
#include "platform/Recycle.h"
#include "platform/TextView.h"
#include "platform/Workspace.h"
#include "common/Utilities/PathNames.h"

namespace fs = std::filesystem;

namespace {

using MenuItemPtr = std::shared_ptr<platform::MenuItem>;
using MenuPtr = std::shared_ptr<platform::Menu>;

constexpr double kScreenShotPopUpDelay = 0.33;
constexpr double kThumbnailSide = 256;
constexpr double kThumbnailMinimumSide = 10;
constexpr double kThumbnailMargin = 10;
// Each tracking turn scans key codes 32 through 63 inclusive, and the two named keys below act
// only when exactly one key in that range is down.
constexpr std::uint16_t kFirstWatchedKeyCode = 32;
constexpr std::uint16_t kLastWatchedKeyCode = 63;
constexpr std::uint16_t kLeftShiftKeyCode = 56;
constexpr std::uint16_t kLeftOptionKeyCode = 58;
constexpr double kShortNotice = 0.66;
constexpr double kNotice = 1.0;
constexpr double kFailureNotice = 2.0;

// Gives a path only when the entry's represented object holds a non-empty std::string. The pointer
// form of any_cast returns null on a type mismatch instead of throwing, so entries that carry
// other objects are simply skipped.
std::optional<std::string> pathOf(const MenuItemPtr& entry) {
  if (!entry) return std::nullopt;
  const auto* path = std::any_cast<std::string>(&entry->representedObject());
  if (!path || path->empty()) return std::nullopt;
  return *path;
}

// Keeps everything before the last '/', so "/a/b.png" gives "/a", "/x.png" gives "", and a name
// with no slash gives "".
std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Does nothing when no quorvant exists, so the handlers can call it without checking first.
void notify(const std::string& text, double duration) {
  if (quorvant) quorvant->displayQuorvantNotification(text, duration);
}

void dismiss() {
  if (quorvant) quorvant->dismissQuorvant();
}

// The folder's entries, hidden ones included; none when it cannot be read.
std::optional<std::vector<std::string>> folderEntries(const std::string& folder) {
  // The error_code overloads keep this from throwing. An unreadable folder gives nullopt, and an
  // error partway through stops the walk but keeps the names already gathered. Only bare file
  // names are returned, in whatever order the iterator yields them.
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  for (fs::directory_iterator end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  return names;
}

// A shot's thumbnail: within 256 x 256, never enlarged, on a canvas 20
// points taller; none for what is no picture or one under 10 points.
std::shared_ptr<platform::Image> thumbnailOfFile(const std::string& path) {
  // A link is never followed.
  auto attributes = platform::itemAttributesAtPath(path, 0);
  // Directories, links and other non-regular items get no thumbnail.
  if (!attributes || attributes->kind != platform::FileKind::Regular) return nullptr;
  // The decoder is asked for at most 256 x 256; the scaling step below then fits the result within
  // that square.
  auto image = platform::readImageFile(path, platform::Size{kThumbnailSide, kThumbnailSide});
  if (!image) return nullptr;
  image = ImageManager::scaleImage(image, platform::Size{kThumbnailSide, kThumbnailSide}, 0);
  if (!image) return nullptr;
  const platform::Size size = image->size();
  // Drops slivers: for example, a 256 x 8 strip is rejected because its height is under 10.
  if (size.width < kThumbnailMinimumSide || size.height < kThumbnailMinimumSide) return nullptr;
  // The canvas is 20 points taller, and the picture is drawn 10 up from the bottom, leaving 10
  // points of margin above and below. A 256 x 144 shot gives a 256 x 164 canvas.
  auto canvas = platform::Image::make(platform::Size{size.width, size.height + 2 * kThumbnailMargin});
  canvas->draw([&](platform::GraphicsContext& gc) {
    gc.drawImage(*image, platform::Rect(0, kThumbnailMargin, size.width, size.height));
  });
  return canvas;
}

}  // namespace

// Wraps a member-function action into the closure form so that both overloads build their entries
// the same way.
MenuItemPtr ScreenShotItem::menuEntry(const std::string& title,
                                      void (ScreenShotItem::*action)(const MenuItemPtr&)) {
  return menuEntry(title, [action](ScreenShotItem& item, const MenuItemPtr& sender) {
    (item.*action)(sender);
  });
}

// The entry holds the item only weakly, so an open menu never keeps the item alive. If the item is
// gone when the entry is chosen, the action is skipped.
MenuItemPtr ScreenShotItem::menuEntry(const std::string& title, EntryAction action) {
  std::weak_ptr<ScreenShotItem> weak = weakSelf();
  auto made = platform::MenuItem::make(title, [weak, action](const MenuItemPtr& sender) {
    if (auto item = weak.lock()) action(*item, sender);
  });
  made->setTarget(std::weak_ptr<Item>(weak.lock()));
  made->setEnabled(true);
  return made;
}

// Builds the menu in this order: the Configure entry; then, only when the folder destination bit
// is set and a folder path exists, a separator and the Open Folder entry; then, only when the
// folder can be read and is not empty, the tab-row entry and the Screen Shots submenu; then a
// separator and the base class's entries.
std::vector<MenuItemPtr> ScreenShotItem::configureMenuItems() {
  std::vector<MenuItemPtr> entries;
  entries.push_back(menuEntry(platform::format("Configure %@...", name().value_or("")),
                              [](ScreenShotItem& item, const MenuItemPtr&) { item.configure(); }));
  const auto& folder = configuration_->folderPath();
  if ((configuration_->destinations() & kScreenShotDestinationFolder) && folder) {
    auto names = folderEntries(*folder);
    entries.push_back(platform::MenuItem::separatorItem());
    entries.push_back(menuEntry(
        platform::format("Open %@ Folder...", Quorvant::fileNameFromFullPath(*folder, false)),
        [](ScreenShotItem& item, const MenuItemPtr&) { item.openSaveFolder(); }));
    if (names && !names->empty()) {
      entries.push_back(menuEntry("Open Screen Shots in New Tab Row...",
                                  &ScreenShotItem::createNewTabRowSelected));
      entries.push_back(platform::MenuItem::separatorItem());
      auto shots = menuEntry("Screen Shots", [](ScreenShotItem& item, const MenuItemPtr&) {
        item.openSaveFolder();
      });
      shots->setTag(kScreenShotsMenuItemTag);
      auto submenu = platform::Menu::make("Screen Shots");
      // Auto-enabling is turned off so that the enabled state each entry sets by hand is kept,
      // such as a trashed shot's disabled entry.
      submenu->setAutoenablesItems(false);
      shots->setSubmenu(submenu);
      // Remembered so that menuTrackingIsContinuing can find the highlighted thumbnail.
      // menuTrackingDidFinish clears it.
      screenShotsMenuItem_ = shots;
      entries.push_back(shots);
      // The submenu is attached empty. Thumbnails arrive later from a background thread, so a
      // folder holding no pictures leaves it empty.
      fillScreenShotsMenu(submenu, *folder, *names);
    }
  }
  entries.push_back(platform::MenuItem::separatorItem());
  auto base = CustomItem::configureMenuItems();
  entries.insert(entries.end(), base.begin(), base.end());
  return entries;
}

void ScreenShotItem::fillScreenShotsMenu(const MenuPtr& submenu, const std::string& folder,
                                         const std::vector<std::string>& names) {
  // A new menu's thumbnails replace the last one's.
  if (thumbnailsCancelled_) *thumbnailsCancelled_ = true;
  // Each menu gets a fresh flag of its own, so the cancellation above cannot reach the new run's
  // work.
  thumbnailsCancelled_ = std::make_shared<std::atomic<bool>>(false);
  auto cancelled = thumbnailsCancelled_;
  std::weak_ptr<ScreenShotItem> weakItem = weakSelf();
  std::weak_ptr<platform::Menu> weakMenu = submenu;
  // Finished thumbnails wait here for the main thread, which takes all that
  // are ready in one turn: it only adds entries for pictures made already.
  struct Ready {
    std::mutex mutex;
    std::vector<ScreenShotThumbnail> thumbnails;
  };
  auto ready = std::make_shared<Ready>();
  // The folder and names are captured by value, so the background work does not depend on the
  // caller's strings.
  executeBlockInBackground([folder, names, cancelled, weakItem, weakMenu, ready] {
    std::vector<std::pair<double, std::string>> dated;
    for (const auto& name : names) {
      const std::string path = platform::format("%@/%@", folder, name);
      auto attributes = platform::itemAttributesAtPath(path, platform::kItemModificationDate);
      // An item whose attributes cannot be read counts as date 0, which puts it last once the list
      // is walked newest first.
      dated.emplace_back(attributes ? attributes->modificationDate.secondsSince1970 : 0, path);
    }
    // A stable sort keeps the folder's order among equal dates. Walking the list in reverse below
    // then makes thumbnails newest first.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = dated.rbegin(); it != dated.rend(); ++it) {
      // The cancel flag is checked before each file, so a closed or replaced menu stops the work
      // at the next picture.
      if (*cancelled) return;
      auto thumbnail = thumbnailOfFile(it->second);
      if (!thumbnail) continue;
      bool first = false;
      {
        std::lock_guard lock(ready->mutex);
        // Only a thumbnail that lands in an empty queue schedules a main-thread turn. For example,
        // if A, B and C are ready before that turn runs, one turn adds all three; D, arriving
        // after the swap, schedules a new turn.
        first = ready->thumbnails.empty();
        ready->thumbnails.emplace_back(it->second, std::move(thumbnail));
      }
      // One turn of the main thread takes what is waiting then.
      if (!first) continue;
      executeBlockOnMainThread(
          [ready, weakItem, weakMenu, cancelled] {
            std::vector<ScreenShotThumbnail> taken;
            {
              std::lock_guard lock(ready->mutex);
              // Swapping under the lock empties the queue, which lets the next thumbnail schedule
              // a turn of its own.
              taken.swap(ready->thumbnails);
            }
            auto item = weakItem.lock();
            auto menu = weakMenu.lock();
            // A batch is dropped when the item or the menu is gone or the run was cancelled.
            // Batches are appended in order, so the menu stays newest first.
            if (!item || !menu || *cancelled) return;
            item->addScreenShotThumbnails(menu, taken);
          },
          0);
    }
  });
}

// Builds one entry per thumbnail and adds the whole batch in a single call.
void ScreenShotItem::addScreenShotThumbnails(const MenuPtr& submenu,
                                             const std::vector<ScreenShotThumbnail>& thumbnails) {
  if (!submenu || thumbnails.empty()) return;
  // The same for every shot of the batch, asked once.
  auto shownViewer = viewer();
  const std::string viewerName = shownViewer ? shownViewer->name : std::string();
  std::optional<bool> offerDropbox;
  std::vector<MenuItemPtr> entries;
  entries.reserve(thumbnails.size());
  for (const auto& [path, thumbnail] : thumbnails) {
    // Decided once per batch from the first shot's folder, since every shot in a batch comes from
    // the same folder.
    if (!offerDropbox) offerDropbox = dropboxOfferedForFolder(folderOf(path));
    // Clicking a thumbnail copies the shot. The shot's submenu holds the other actions, and its
    // path travels as the represented object.
    auto entry = menuEntry("", &ScreenShotItem::copyScreenShotToClipboardSelected);
    entry->setImage(thumbnail);
    entry->setRepresentedObject(path);
    entry->setSubmenu(menuForScreenShotAtPath(path, viewerName, *offerDropbox));
    entry->setTag(kScreenShotFolderContentsItemTag);
    entries.push_back(std::move(entry));
  }
  submenu->addItems(entries);
}

// True only when the Dropbox options setting is on, a manager exists, its folder path is known,
// and this folder is not that folder. The comparison is on exact strings, so "/x/Dropbox/" and
// "/x/Dropbox" count as different folders.
bool ScreenShotItem::dropboxOfferedForFolder(const std::string& folder) const {
  auto dropbox = quorvant ? quorvant->manager<DropboxManager>() : nullptr;
  const bool offered = quorvant && quorvant->settings() &&
                       quorvant->settings()->includeDropBoxConfigureMenuOptions();
  return offered && dropbox && dropbox->dropboxFolderPath() &&
         folder != *dropbox->dropboxFolderPath();
}

// The single-path form looks up the viewer and the Dropbox choice on each call, where a batch asks
// only once.
MenuPtr ScreenShotItem::menuForScreenShotAtPath(const std::string& path) {
  auto shownViewer = viewer();
  return menuForScreenShotAtPath(path, shownViewer ? shownViewer->name : std::string(),
                                 dropboxOfferedForFolder(folderOf(path)));
}

MenuPtr ScreenShotItem::menuForScreenShotAtPath(const std::string& path,
                                                const std::string& viewerName,
                                                bool offerDropbox) {
  auto menu = platform::Menu::make("QuorvantSubMenu");
  // Every entry carries the path, which is how each handler finds its shot through pathOf.
  auto add = [&](const std::string& title, void (ScreenShotItem::*action)(const MenuItemPtr&)) {
    auto entry = menuEntry(title, action);
    entry->setRepresentedObject(path);
    menu->addItem(entry);
  };
  add("Copy to Clipboard...", &ScreenShotItem::copyScreenShotToClipboardSelected);
  add(platform::format("Open in %@...", viewerName), &ScreenShotItem::openScreenShotSelected);
  add("Move to Desktop...", &ScreenShotItem::moveScreenShotToDesktopSelected);
  add("Move to Trash...", &ScreenShotItem::moveScreenShotToTrashSelected);
  add("Show in Finder...", &ScreenShotItem::showScreenShotInFinderSelected);
  add("Share via Email...", &ScreenShotItem::shareScreenShotViaEmailSelected);
  // The Dropbox entry appears, after a separator, only when it is offered.
  if (offerDropbox) {
    menu->addItem(platform::MenuItem::separatorItem());
    add("Move to Dropbox", &ScreenShotItem::moveScreenShotToDropbox);
  }
  return menu;
}

bool ScreenShotItem::copyScreenShotAtPathToClipboard(const std::string& path) {
  const bool copied = copyScreenShotFileToClipboard(path);
  // A success notice shows for 0.66 seconds and a failure for 1 second.
  notify(copied ? "Copied to System Clipboard" : "Unable to Copy to Clipboard",
         copied ? kShortNotice : kNotice);
  return copied;
}

// The pop-up is dismissed even when the entry carries no path.
void ScreenShotItem::copyScreenShotToClipboardSelected(const MenuItemPtr& sender) {
  if (auto path = pathOf(sender)) copyScreenShotAtPathToClipboard(*path);
  dismiss();
}

void ScreenShotItem::openScreenShotSelected(const MenuItemPtr& sender) {
  dismiss();
  auto path = pathOf(sender);
  if (!path) return;
  auto shown = viewer();
  // Passes nullopt as the viewer name when no viewer is set.
  openScreenShot(*path, shown ? std::optional<std::string>(shown->name) : std::nullopt, false);
}

void ScreenShotItem::moveScreenShotToDesktopSelected(const MenuItemPtr& sender) {
  auto path = pathOf(sender);
  auto desktop = quorvant ? quorvant->filePathForSystemFolderWithID(kDesktopDirectory)
                          : std::optional<std::string>();
  if (path) {
    bool moved = false;
    // Succeeds only when the Desktop path is known, nothing exists yet at the target name, and
    // moveFileSystemObject returns a false value. Any other case shows the failure notice.
    if (desktop) {
      const std::string target = platform::format("%@/%@", *desktop, lastComponentOf(*path));
      // A file of that name on the Desktop stays.
      moved = !platform::itemAttributesAtPath(target, 0) &&
              !platform::moveFileSystemObject(*path, target);
    }
    if (!moved)
      notify(platform::format("%@ count not be moved to the Desktop", lastComponentOf(*path)),
             kFailureNotice);
  }
  dismiss();
}

void ScreenShotItem::moveScreenShotToTrashSelected(const MenuItemPtr& sender) {
  auto path = pathOf(sender);
  // Returns without dismissing when there is no path, no quorvant, or the user declines the
  // confirmation.
  if (!path || !quorvant) return;
  const std::string name = lastComponentOf(*path);
  if (!quorvant->getConfirmationWithTitle(
          "Move to Trash?",
          platform::format("Are you sure you wish to move %@ to the Trash?", name),
          "Move to Trash"))
    return;
  if (platform::recycleItemAtPath(*path))
    notify("Successfully Moved to Trash", kShortNotice);
  else
    notify(platform::format("%@ count not be moved to the Trash", name), kFailureNotice);
  dismiss();
}

void ScreenShotItem::showScreenShotInFinderSelected(const MenuItemPtr& sender) {
  dismiss();
  if (auto path = pathOf(sender)) (void)platform::Workspace::shared().selectFile(*path, "");
}

void ScreenShotItem::shareScreenShotViaEmailSelected(const MenuItemPtr& sender) {
  if (auto path = pathOf(sender); path && quorvant) quorvant->shareFileViaEmail(*path);
  dismiss();
}

void ScreenShotItem::moveScreenShotToDropbox(const MenuItemPtr& sender) {
  auto dropbox = quorvant ? quorvant->manager<DropboxManager>() : nullptr;
  if (auto path = pathOf(sender); path && dropbox) dropbox->moveFileToDropbox(*path);
  dismiss();
}

void ScreenShotItem::openSaveFolder() {
  // Makes sure the folder exists before revealing it.
  ensureDestinationFolderExists();
  if (const auto& folder = configuration_->folderPath())
    (void)platform::Workspace::shared().selectFile(*folder, "");
  dismiss();
}

void ScreenShotItem::createNewTabRowSelected(const MenuItemPtr&) {
  const auto& folder = configuration_->folderPath();
  if (!quorvant || !folder) return;
  auto provider = std::dynamic_pointer_cast<FolderContentsProvider>(
      makeTabRowProviderWithClassName(kFolderContentsProviderClassName));
  // The provider is created and checked before any row is added, so a failed cast adds no empty
  // row.
  if (!provider) return;
  // None when the screen holds no more rows; the user has been told.
  auto row = quorvant->addTabRowRelativeToTabRow(tabRow(), 1);
  if (!row) return;
  // The folder is set before the provider is attached to the row.
  provider->setFolderPath(*folder, false);
  row->setProvider(provider);
}

void ScreenShotItem::copyScreenShotOfMenuItemToClipboard(const MenuItemPtr& entry) {
  if (auto path = pathOf(entry)) copyScreenShotAtPathToClipboard(*path);
}

bool ScreenShotItem::trashScreenShotOfMenuItem(const MenuItemPtr& entry) {
  auto path = pathOf(entry);
  // On failure no tag is set and the entry stays as it was, so the shot can be tried again.
  if (!path || !platform::recycleItemAtPath(*path)) {
    notify("Unable to Move to Trash", kNotice);
    return false;
  }
  // A trashed entry is tagged, disabled and stripped of its submenu, so no action can reach the
  // missing file. The tag also keeps the held key from trashing it again.
  entry->setTag(entry->tag() | kScreenShotFolderContentsDeletedItemTag);
  entry->setEnabled(false);
  entry->setSubmenu(nullptr);
  notify("Successfully Moved to Trash", kNotice);
  return true;
}

void ScreenShotItem::menuTrackingWillBegin(const MenuPtr& menu) {
  CustomItem::menuTrackingWillBegin(menu);
}

void ScreenShotItem::menuTrackingIsContinuing(const MenuPtr& menu) {
  CustomItem::menuTrackingIsContinuing(menu);
  // Acts only while the Screen Shots submenu exists and one of its entries is highlighted.
  if (!screenShotsMenuItem_ || !screenShotsMenuItem_->submenu()) return;
  auto highlighted = screenShotsMenuItem_->submenu()->highlightedItem();
  if (!highlighted) return;
  platform::KeyMap keys{};
  // The keyboard is read directly on every tracking turn, since a key held during tracking does
  // not arrive as a menu event.
  platform::getKeys(keys);
  std::vector<std::uint16_t> down;
  for (std::uint16_t code = kFirstWatchedKeyCode; code <= kLastWatchedKeyCode; ++code)
    if (platform::keyMapHasKeyDown(keys, code)) down.push_back(code);
  // With two keys down, or none, nothing happens.
  if (down.size() != 1) return;
  // The shift action trashes at once, with no confirmation. The deleted tag makes a held key act
  // only once.
  if (down.front() == kLeftShiftKeyCode &&
      !(highlighted->tag() & kScreenShotFolderContentsDeletedItemTag)) {
    trashScreenShotOfMenuItem(highlighted);
  } else if (down.front() == kLeftOptionKeyCode &&
             !(highlighted->tag() & kScreenShotFolderContentsCopiedItemTag)) {
    // The copied tag is set before copying, so across later turns each entry is copied at most
    // once, even when the copy fails.
    highlighted->setTag(highlighted->tag() | kScreenShotFolderContentsCopiedItemTag);
    copyScreenShotOfMenuItemToClipboard(highlighted);
  }
}

void ScreenShotItem::menuTrackingDidFinish(const MenuPtr& menu) {
  screenShotsMenuItem_.reset();
  // Thumbnails for a closed menu are no longer made.
  if (thumbnailsCancelled_) *thumbnailsCancelled_ = true;
  CustomItem::menuTrackingDidFinish(menu);
}

bool ScreenShotItem::shouldDisplayPopUpViewWithDelay(double& delay) const {
  // The pop-up is always offered, after 0.33 seconds.
  delay = kScreenShotPopUpDelay;
  return true;
}

std::shared_ptr<platform::View> ScreenShotItem::generatePopUpView() {
  // This font is used only to measure widths for the view, not to set the look of the text.
  const auto measuring = platform::Font::fontWithName("HelveticaNeue-Light", 16);
  const platform::Color white{1, 1, 1, 1};
  const platform::Color methodColor{0.5, 0.8, 0.0, 1};
  // These components work out to about 0.18, 0.648 and 0.996.
  const platform::Color destinationColor{0.15 * 1.2, 0.54 * 1.2, 0.83 * 1.2, 1};
  // The carriage return starts each destination on a new line after an indented bullet.
  const std::string separator = "\r     \u2022 ";
  const double bulletWidth = measuring.sizeOfString("\u2022").width;

  platform::AttributedString text = attributedString();
  appendString(text, std::string("Save "), white);
  appendString(text, methodName(), methodColor);
  appendString(text, std::string(" to:"), white);
  // For example, a header 120 points wide gives a starting width of 130.
  double width = 10 + measuring.sizeOfString("Save " + methodName() + " to:").width;
  const std::int32_t destinations = configuration_->destinations();
  auto line = [&](const std::string& shown, bool widens) {
    appendString(text, separator, white);
    appendString(text, shown, destinationColor);
    // Only the folder and viewer lines can widen the view. For example, a bullet of 6 plus a name
    // of 150 needs 156, which exceeds 130, so the width becomes 166.
    if (widens) {
      const double needed = bulletWidth + measuring.sizeOfString(shown).width;
      if (needed > width) width = needed + 10;
    }
  };
  if (destinations & kScreenShotDestinationClipboard) line("Clipboard", false);
  if (destinations & kScreenShotDestinationDesktop) line("Desktop", false);
  if (destinations & kScreenShotDestinationFolder)
    line("Folder \"" +
             Quorvant::fileNameFromFullPath(configuration_->folderPath().value_or(""), false) +
             "\"",
         true);
  if (destinations & kScreenShotDestinationEmail) line("Email", false);
  if (destinations & kScreenShotDestinationViewer) {
    auto shown = viewer();
    line(shown ? shown->name : std::string(), true);
  }
  addShadowWithColor(text, platform::Color{0, 0, 0, 1});

  auto view = std::make_shared<platform::View>(platform::Rect(0, 0, 100, 100));
  auto textView = std::make_shared<platform::TextView>(platform::Rect(0, 0, 100, 100));
  textView->setTextStorage(std::move(text));
  // The placeholder height of 100 lets the text lay out at the final width before its natural
  // height is measured. Both frames are then set to that height.
  view->setFrame(platform::Rect(0, 0, width, 100));
  textView->setFrame(platform::Rect(0, 0, width, 100));
  const double height = naturalHeight(*textView);
  view->setFrame(platform::Rect(0, 0, width, height));
  textView->setFrame(platform::Rect(0, 0, width, height));
  view->addSubview(textView);
  return view;
}
