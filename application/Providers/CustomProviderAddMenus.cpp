// The custom row's add-item menus: the add button's menu, the same entries
// in the configure menu, and the folder, saved search and preference pane
// menus they open. Every menu is built afresh each time it is shown.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "DropboxManager/DropboxManager.h"
#include "ImageManager/ImageManager.h"
#include "Item/ButtonItem.h"
#include "Item/Custom/PreferencePaneItem.h"
#include "Item/Custom/SeparatorItem.h"
#include "Providers/CustomProvider.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowServices.h"
#include "platform/Dispatch.h"
#include "platform/FileURL.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

namespace {

using AddMenuAction = void (CustomProvider::*)(const std::shared_ptr<platform::MenuItem>&);

// Every item made here by class name starts with this 32 by 32 frame, before the row lays it out.
const platform::Rect kAddedItemFrame{0, 0, 32, 32};
const platform::Size kAddMenuImageSize{22, 22};
const platform::Size kSavedSearchImageSize{18, 18};
// Below the add button, and down from the row's top.
constexpr double kAddButtonMenuGap = 6;
constexpr double kConfigureMenuTop = 26;

const std::string kAddMenuTitle = "Quorvant";
const std::string kSubMenuTitle = "QuorvantSubMenu";
const std::string kConfigurePrefix = "Add ";
// This product's own preference pane, and the name its entry and item take.
const std::string kOwnPreferencePaneName = "QuorvantPrefrences";
const std::string kOwnPreferencePaneTitle = "Quorvant Settings";
// Set as the tag of the own pane's entry, which otherwise keeps tag 0, so preferencePaneSelected
// can tell it apart and rename the new item.
constexpr long kOwnPreferencePaneTag = 1;
const std::string kSavedSearchSuffix = "savedSearch";
const std::string kAboutSavedSearchesAddress = "https://www.velmora.com/quorvant/savedsearches/";
// The user default of the separator style last chosen.

// One entry of the add menu; entries of one group are set off from the
// next by a separator.
struct AddEntry {
  const char* title;
  AddMenuAction action;
  const char* image;  // empty: the separator class's own image
  const char* itemClass;
  // Entries of one group sit next to each other in the table, so a change of group between two
  // offered entries means one separator.
  int group;
};

// Table order is menu order, in both the add button's menu and the configure menu.
const AddEntry kAddEntries[] = {
    {"File...", &CustomProvider::addFileItem, "FileIcon", "FileItem", 0},
    {"Folder...", &CustomProvider::addFolderItem, "Folder", "FolderItem", 0},
    {"Application...", &CustomProvider::addApplicationItem, "ApplicationIcon", "ApplicationItem",
     0},
    {"System Preference...", &CustomProvider::addPreferencePane, "SystemPreferencesIcon",
     "PreferencePaneItem", 0},
    {"Saved Spotlight Search...", &CustomProvider::addSavedSearchItem, "SavedSearchFolder",
     "FileItem", 0},
    {"Web Site...", &CustomProvider::addWebPageItem, "QuorvantWebIcon", "WebPageItem", 1},
    {"Auto Type...", &CustomProvider::addAutoTypeItem, "AutoType", "AutoTypeItem", 1},
    {"Screen Shot...", &CustomProvider::addScreenShotItem, "Selection", "ScreenShotItem", 1},
    {"Meta-Folder", &CustomProvider::addMetaFolderItem, "MetaFolder", "MetaFolderItem", 2},
    {"Clipboard", &CustomProvider::addClipboardItem, "ClipboardIconEmpty", "ClipboardItem", 2},
    {"Display Configuration", &CustomProvider::addDisplayConfigurationItem,
     "DisplayConfigurationIcon", "DisplayConfigurationItem", 2},
    {"Separator", &CustomProvider::addSeparatorItem, "", "SeparatorItem", 3},
};

std::weak_ptr<CustomProvider> weakProvider(CustomProvider& provider) {
  // shared_from_this needs the provider to be owned by a shared_ptr already; the cast back to
  // CustomProvider holds because the argument has that type.
  return std::static_pointer_cast<CustomProvider>(provider.shared_from_this());
}

// An enabled entry that sends `action` to the provider.
std::shared_ptr<platform::MenuItem> entry(CustomProvider& provider, const std::string& title,
                                          AddMenuAction action) {
  auto weak = weakProvider(provider);
  auto item = platform::MenuItem::make(
      title, [weak, action](const std::shared_ptr<platform::MenuItem>& sender) {
        // When the provider is gone by the time the entry is chosen, the action is dropped.
        if (auto self = weak.lock()) ((*self).*action)(sender);
      });
  // The target is the provider itself, so the menu keeps a weak link and never keeps the row
  // alive.
  item->setTarget(std::weak_ptr<platform::MenuItemTarget>(weak.lock()));
  item->setEnabled(true);
  return item;
}

long sourceOf(const std::shared_ptr<platform::MenuItem>& sender) {
  // A missing sender counts as source 0, so a second-level menu then pops up below the add button.
  return sender ? sender->tag() : 0;
}

std::optional<std::string> pathOf(const std::shared_ptr<platform::MenuItem>& sender) {
  if (!sender) return std::nullopt;
  // The pointer form of any_cast yields null instead of throwing when the represented object is
  // not a string, so such entries give no path.
  if (const auto* path = std::any_cast<std::string>(&sender->representedObject())) return *path;
  return std::nullopt;
}

std::string withoutExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  // "Sound.prefPane" gives "Sound", "a.b.c" gives "a.b", and ".hidden" stays whole because a
  // leading dot is not taken as an extension.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::shared_ptr<platform::Image> menuIconOfPath(const std::string& path) {
  // Without the manager there is no icon, and the entry is shown with its title alone.
  auto images = quorvant ? quorvant->imageManager() : nullptr;
  return images ? images->menuImageForFileSystemItemAtPath(path) : nullptr;
}

// A fresh item of a registered class that can make one; null otherwise.
std::shared_ptr<Item> newItemOfClass(const std::string& name) {
  const ItemClass* record = itemClassNamed(name);
  // An unregistered class, or one with no frame constructor, gives null; the callers hand that to
  // appendCustomItems, which skips it, or stop.
  if (!record || !record->initWithFrame) return nullptr;
  return record->initWithFrame(kAddedItemFrame);
}

// Names in the folder, sorted as the desktop lists them; none when it
// cannot be read.
std::vector<std::string> namesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return names;
  // increment takes the error code so a failure mid-listing does not throw; any such failure drops
  // the names gathered so far.
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) return {};
    names.push_back(it->path().filename().string());
  }
  // std::sort on strings orders by character code, so "Zeta" comes before "alpha".
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

MenuItems CustomProvider::addMenuItemsForSource(long source) {
  // Only source 1 gets the prefix: "File..." becomes "Add File..." in the configure menu.
  const std::string prefix = source == 1 ? kConfigurePrefix : std::string();
  MenuItems items;
  int lastGroup = -1;
  for (const auto& added : kAddEntries) {
    // Kinds whose class this build lacks are not offered.
    if (!itemClassNamed(added.itemClass)) continue;
    // No separator before the first offered entry, and lastGroup tracks offered entries only, so
    // if groups 1 is unregistered, groups 0 and 2 are parted by one separator.
    if (lastGroup >= 0 && added.group != lastGroup)
      items.push_back(platform::MenuItem::separatorItem());
    lastGroup = added.group;
    auto item = entry(*this, prefix + added.title, added.action);
    item->setKeyEquivalent("");
    // The tag carries the source on to the entry's action, so its second-level menu opens where
    // this one did.
    item->setTag(source);
    const std::string imageName = added.image;
    // The separator entry has an empty image name and takes the separator class's own image; any
    // other name is looked up.
    auto image = imageName.empty() ? SeparatorItem::defaultImage() : quorvant->imageNamed(imageName);
    // A missing image leaves the entry without an icon; a found one is shrunk to 22 by 22.
    if (image) item->setImage(image->scaledToSize(kAddMenuImageSize));
    items.push_back(item);
  }
  return items;
}

void CustomProvider::addButtonPressed(const std::shared_ptr<platform::MenuItem>&) {
  auto menu = platform::Menu::make(kAddMenuTitle);
  for (const auto& item : addMenuItemsForSource(0)) menu->addItem(item);
  popUpMenu(menu, 0);
}

void CustomProvider::popUpMenu(const std::shared_ptr<platform::Menu>& menu, long source) {
  if (!menu) return;
  // Held while the menu tracks: an entry's action may end the row.
  auto self = shared_from_this();
  // The width is read before placing, so the menu can be centred on its anchor.
  const double menuWidth = menu->size().width;
  std::shared_ptr<platform::View> view;
  platform::Point location;
  if (source == 0) {
    auto button = addButtonItem();
    view = button ? button->view() : nullptr;
    if (!view) return;
    // Centred under the button: a 32 wide, 32 high button and a 200 wide menu give x = 16 - 100 =
    // -84 and y = 32 + 6 = 38.
    location = {view->frame().width() / 2 - menuWidth / 2,
                view->frame().height() + kAddButtonMenuGap};
  } else if (source == 1) {
    auto row = tabRow();
    if (!row) return;
    view = row;
    // Centred across the row: an 800 wide row and a 200 wide menu give x = 400 - 100 = 300, at 26
    // down from the top.
    location = {row->frame().width() / 2 - menuWidth / 2, kConfigureMenuTop};
  } else {
    return;
  }
  tabrow::popUpMenu(menu, nullptr, location, view, nullptr);
}

// ------------------------------------------------------------ files and folders

namespace {

// The items of the paths chosen in an open panel; none when cancelled.
std::vector<std::shared_ptr<Item>> itemsFromOpenPanel(
    CustomProvider& provider, bool files, bool folders,
    const std::optional<std::vector<std::string>>& types,
    const std::optional<std::string>& startFolder) {
  std::vector<std::shared_ptr<Item>> items;
  if (!quorvant) return items;
  // An empty optional means the panel was cancelled and nothing is added.
  const auto urls = quorvant->runOpenPanelWithAllowFiles(files, folders, types, startFolder);
  if (!urls) return items;
  for (const auto& url : *urls) {
    const auto path = platform::pathOfFileURL(url);
    // URLs that yield no file path are skipped, as are paths no item can be made for.
    if (!path) continue;
    if (auto item = provider.createFileSystemItemAtPath(*path)) items.push_back(item);
  }
  return items;
}

}  // namespace

void CustomProvider::addFileItem(const std::shared_ptr<platform::MenuItem>&) {
  // Keeps the provider alive while the open panel runs and the items are appended.
  auto self = shared_from_this();
  appendCustomItems(itemsFromOpenPanel(*this, true, false, std::nullopt, std::nullopt));
}

void CustomProvider::addFolderItem(const std::shared_ptr<platform::MenuItem>& sender) {
  auto menu = platform::Menu::make(kSubMenuTitle);
  // Autoenabling is off, so each entry stays enabled as entry() made it.
  menu->setAutoenablesItems(false);
  std::vector<std::pair<std::string, std::optional<std::string>>> folders = {
      {"Home", platform::homeDirectory()},
      {"Applications", quorvant->filePathForSystemFolderWithID(kAllApplicationsDirectory)},
      {"Documents", quorvant->filePathForSystemFolderWithID(kDocumentDirectory)},
      {"Downloads", quorvant->filePathForSystemFolderWithID(kDownloadsDirectory)},
      {"Desktop", quorvant->filePathForSystemFolderWithID(kDesktopDirectory)},
      {"Movies", quorvant->filePathForSystemFolderWithID(kMoviesDirectory)},
      {"Music", quorvant->filePathForSystemFolderWithID(kMusicDirectory)},
      {"Pictures", quorvant->filePathForSystemFolderWithID(kPicturesDirectory)},
      {"Utilities", std::string("/Applications/Utilities")},
      {"Library", quorvant->filePathForSystemFolderWithID(kLibraryDirectory)},
  };
  // This folder is offered only when its manager exists and reports the software installed.
  if (auto dropbox = quorvant->manager<DropboxManager>(); dropbox && dropbox->isDropboxInstalled())
    folders.emplace_back("Dropbox", dropbox->dropboxFolderPath());
  folders.emplace_back("Trash", platform::trashDirectory());
  for (const auto& [title, path] : folders) {
    // A folder the system cannot name has nothing to add.
    if (!path || path->empty()) continue;
    auto item = entry(*this, title, &CustomProvider::systemFolderSelected);
    // pathOf reads this path back when the entry is chosen.
    item->setRepresentedObject(*path);
    item->setImage(menuIconOfPath(*path));
    menu->addItem(item);
  }
  menu->addItem(platform::MenuItem::separatorItem());
  menu->addItem(entry(*this, "Other...", &CustomProvider::specifyFolderItemSelected));
  popUpMenu(menu, sourceOf(sender));
}

void CustomProvider::systemFolderSelected(const std::shared_ptr<platform::MenuItem>& sender) {
  // An unusable path gives a null item, which appendCustomItems skips without refreshing.
  if (auto path = pathOf(sender)) appendCustomItems({createFileSystemItemAtPath(*path)});
}

void CustomProvider::specifyFolderItemSelected(const std::shared_ptr<platform::MenuItem>&) {
  auto self = shared_from_this();
  appendCustomItems(itemsFromOpenPanel(*this, false, true, std::nullopt, std::nullopt));
}

void CustomProvider::addApplicationItem(const std::shared_ptr<platform::MenuItem>&) {
  auto self = shared_from_this();
  // Both files and folders can be chosen, filtered to the "app" type, with the panel starting in
  // /Applications.
  appendCustomItems(itemsFromOpenPanel(*this, true, true, std::vector<std::string>{"app"},
                                       std::string("/Applications")));
}

// ------------------------------------------------------------ preference panes

void CustomProvider::addPreferencePane(const std::shared_ptr<platform::MenuItem>& sender) {
  auto menu = platform::Menu::make(kSubMenuTitle);
  std::vector<std::string> primary, secondary;
  // Fills both lists through the pointers: the primary panes are listed first, then the secondary
  // ones after a separator.
  PreferencePaneItem::preferencePaneItemsPrimary(&primary, &secondary);
  for (const auto& path : primary) addPreferencePaneWithFullPath(path, menu);
  if (!secondary.empty()) {
    // Set off from the system's panes; nothing to set off from without them.
    if (menu->numberOfItems() > 0) menu->addItem(platform::MenuItem::separatorItem());
    for (const auto& path : secondary) addPreferencePaneWithFullPath(path, menu);
  }
  popUpMenu(menu, sourceOf(sender));
}

void CustomProvider::addPreferencePaneWithFullPath(const std::string& path,
                                                   const std::shared_ptr<platform::Menu>& toMenu) {
  if (!toMenu) return;
  const std::string fileName = std::filesystem::path(path).filename().string();
  // A path ending in a slash has an empty file name and is skipped along with hidden bundles.
  if (fileName.empty() || fileName.front() == '.') return;
  std::string title = withoutExtension(fileName);
  long tag = 0;
  // The match is made on the bare bundle name, before displayableName changes the title.
  if (title == kOwnPreferencePaneName) {
    title = kOwnPreferencePaneTitle;
    tag = kOwnPreferencePaneTag;
  }
  auto item = entry(*this, tabrow::displayableName(title), &CustomProvider::preferencePaneSelected);
  item->setTag(tag);
  item->setRepresentedObject(path);
  item->setImage(menuIconOfPath(path));
  toMenu->addItem(item);
}

void CustomProvider::preferencePaneSelected(const std::shared_ptr<platform::MenuItem>& sender) {
  const auto path = pathOf(sender);
  const ItemClass* record = itemClassNamed("PreferencePaneItem");
  if (!path || !record || !record->itemWithPanePath) return;
  auto item = record->itemWithPanePath(*path);
  if (!item) return;
  // The own pane's item takes the same name its menu entry showed.
  if (sender->tag() == kOwnPreferencePaneTag) item->setName(kOwnPreferencePaneTitle);
  appendCustomItems({item});
}

// ------------------------------------------------------------ saved searches

void CustomProvider::addSavedSearchItem(const std::shared_ptr<platform::MenuItem>& sender) {
  auto menu = platform::Menu::make(kAddMenuTitle);
  const std::string folder = platform::savedSearchesDirectory();
  auto images = quorvant ? quorvant->imageManager() : nullptr;
  bool listed = false;
  for (const auto& name : namesInFolder(folder)) {
    // Only names ending in the suffix are listed: "Recent.savedSearch" is offered as "Recent".
    if (!name.ends_with(kSavedSearchSuffix)) continue;
    auto item = entry(*this, tabrow::displayableName(withoutExtension(name)),
                      &CustomProvider::savedSearchSelected);
    const std::string path = folder + "/" + name;
    item->setRepresentedObject(path);
    if (auto icon = images ? images->iconForFile(path) : nullptr)
      item->setImage(icon->scaledToSize(kSavedSearchImageSize));
    menu->addItem(item);
    listed = true;
  }
  // The separator goes in only when a search was listed, so an empty folder leaves the two fixed
  // entries at the top.
  if (listed) menu->addItem(platform::MenuItem::separatorItem());
  menu->addItem(
      entry(*this, "Locate Saved Search...", &CustomProvider::identifySavedSearchSelected));
  menu->addItem(platform::MenuItem::separatorItem());
  menu->addItem(
      entry(*this, "About Saved Searches...", &CustomProvider::aboutSavedSearchesSelected));
  popUpMenu(menu, sourceOf(sender));
}

void CustomProvider::savedSearchSelected(const std::shared_ptr<platform::MenuItem>& sender) {
  if (auto path = pathOf(sender)) appendCustomItems({createFileSystemItemAtPath(*path)});
}

void CustomProvider::identifySavedSearchSelected(const std::shared_ptr<platform::MenuItem>&) {
  auto self = shared_from_this();
  // Lets the user pick a saved search anywhere, filtered to the suffix as a file type.
  appendCustomItems(itemsFromOpenPanel(*this, true, false,
                                       std::vector<std::string>{kSavedSearchSuffix}, std::nullopt));
}

void CustomProvider::aboutSavedSearchesSelected(const std::shared_ptr<platform::MenuItem>&) {
  // The row is dismissed before the page opens; the result of opening is ignored.
  if (quorvant) quorvant->dismissQuorvant();
  (void)platform::Workspace::shared().openURL(kAboutSavedSearchesAddress);
}

// ------------------------------------------------------------ items made here

void CustomProvider::addWebPageItem(const std::shared_ptr<platform::MenuItem>&) {
  auto item = newItemOfClass("WebPageItem");
  // With the class unregistered nothing is added and no editor runs.
  if (!item) return;
  appendCustomItems({item});
  // The editor runs on the item already in the row; a cancel keeps it.
  item->configure();
}

void CustomProvider::addAutoTypeItem(const std::shared_ptr<platform::MenuItem>&) {
  auto item = newItemOfClass("AutoTypeItem");
  if (!item) return;
  appendCustomItems({item});
  // Same order as the web page item: appended first, then configured in place.
  item->configure();
}

void CustomProvider::addScreenShotItem(const std::shared_ptr<platform::MenuItem>&) {
  auto item = newItemOfClass("ScreenShotItem");
  if (!item) return;
  std::weak_ptr<Item> weakItem = item;
  // configure is put off to the main queue so it runs after the item is in the row and this menu
  // action has returned; the weak link skips it if the item is gone by then.
  platform::dispatchMainAsync([weakItem] {
    if (auto shot = weakItem.lock()) shot->configure();
  });
  appendCustomItems({item});
}

void CustomProvider::addMetaFolderItem(const std::shared_ptr<platform::MenuItem>&) {
  // A null item from an unregistered class is skipped by appendCustomItems, so nothing is appended
  // and no refresh is made.
  appendCustomItems({newItemOfClass("MetaFolderItem")});
}

void CustomProvider::addClipboardItem(const std::shared_ptr<platform::MenuItem>&) {
  appendCustomItems({newItemOfClass("ClipboardItem")});
}

void CustomProvider::addDisplayConfigurationItem(const std::shared_ptr<platform::MenuItem>&) {
  appendCustomItems({newItemOfClass("DisplayConfigurationItem")});
}

void CustomProvider::addSeparatorItem(const std::shared_ptr<platform::MenuItem>&) {
  appendCustomItems({newItemOfClass("SeparatorItem")});
}
