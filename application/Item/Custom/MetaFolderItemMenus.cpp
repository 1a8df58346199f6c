// The meta folder's menu: one entry per element, whose submenu is built only
// once the user rests on it (or holds a key), then the add, open-all and
// rename entries. Opening the menu reads nothing of an element but its name
// and icon.
#include <algorithm>

#include "ImageManager/ImageManager.h"
#include "Item/Files/FolderItem.h"
#include "Item/ItemView.h"
#include "Item/Custom/MetaFolderItem.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowServices.h"
#include "TabRowProvider/TabRowProvider.h"
#include "common/Utilities/FileTypes.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/FileManager.h"
#include "platform/Keyboard.h"
#include "platform/Mouse.h"
#include "platform/Workspace.h"
#include "common/Utilities/PathNames.h"

namespace {

using MenuItemPtr = MetaFolderItem::MenuItemPtr;
using MenuPtr = MetaFolderItem::MenuPtr;

// Every entry image is scaled to this size, and image makers are given it up front so a row can be
// laid out before its image exists.
const platform::Size kEntryImageSize{16, 16};
// Opaque orange that refreshMovePreview gives the slot a moving element would land in while a move
// entry is highlighted; black is used otherwise.
const platform::Color kPreviewColor = platform::Color::withCalibratedRGBA(1.0, 0.5, 0.0, 1.0);

// Automatic enabling is off in every menu built here, so the enabled flags set by entry() and
// addMoveOptionsToMenu stay as set. For example, Move Up stays disabled at index 0.
MenuPtr newMenu(const std::string& title) {
  auto menu = platform::Menu::make(title);
  menu->setAutoenablesItems(false);
  return menu;
}

// The invocation menu, the move menu and the preview all use this, so their titles for one element
// match even when it has no name.
std::string titleOf(const std::string& name) {
  return name.empty() ? std::string("Unnamed") : name;
}

// A shared image of the application at 16 x 16, loaded once.
std::shared_ptr<platform::Image> sharedEntryImage(const std::string& name) {
  // Cached by name for the life of the program. operator[] inserts an empty slot on first use, and
  // a name whose image failed to load is tried again on the next call because only a null image
  // triggers loading.
  static std::map<std::string, std::shared_ptr<platform::Image>> images;
  auto& image = images[name];
  if (!image) {
    auto named = platform::Bundle::main().imageNamed(name);
    if (named) image = ImageManager::scaleImage(named, kEntryImageSize, 0);
  }
  return image;
}

// True when any byte of the keyboard bitmap has a bit set, that is, when some key is held.
// Tracking uses it to open a submenu at once instead of waiting for kSubmenuDelay.
bool anyKeyIsDown() {
  platform::KeyMap keys{};
  platform::getKeys(keys);
  return std::any_of(keys.begin(), keys.end(), [](std::uint8_t bits) { return bits != 0; });
}

}  // namespace

// The action closure holds the item only weakly, so choosing an entry after the item is gone does
// nothing and the menu never keeps the item alive. The cast is needed because weak_from_this
// yields an Item.
MenuItemPtr MetaFolderItem::entry(const std::string& title,
                                  void (MetaFolderItem::*action)(const MenuItemPtr&)) {
  std::weak_ptr<Item> weak = weak_from_this();
  auto made = platform::MenuItem::make(title, [weak, action](const MenuItemPtr& sender) {
    if (auto self = std::dynamic_pointer_cast<MetaFolderItem>(weak.lock()))
      ((*self).*action)(sender);
  });
  made->setTarget(weak);
  made->setEnabled(true);
  return made;
}

// ---------------------------------------------------------------- images

std::shared_ptr<platform::Image> MetaFolderItem::imageForFileSystemItemAtPath(
    const std::string& path) {
  // Returns null when there is no global quorvant, no image manager or no icon for the path; the
  // entry then shows without an image.
  auto images = quorvant ? quorvant->imageManager() : nullptr;
  auto icon = images ? images->iconForFile(path) : nullptr;
  return icon ? ImageManager::scaleImage(icon, kEntryImageSize, 0) : nullptr;
}

std::shared_ptr<platform::Image> MetaFolderItem::imageForElement(const MetaFolderElement& element) {
  // Path elements use their file's icon. Web sites use their item's own image, or the shared web
  // icon when it is missing or empty. Auto-type and screen shot use fixed bundle images, and any
  // other kind gets none.
  switch (element.type()) {
    case kMetaFolderElementTypePath:
      return element.filePath() ? imageForFileSystemItemAtPath(*element.filePath()) : nullptr;
    case kMetaFolderElementTypeWebSite: {
      auto item = element.quorvantItem();
      auto shown = item ? item->image() : nullptr;
      if (shown && shown->size().width > 0 && shown->size().height > 0)
        return ImageManager::scaleImage(shown, kEntryImageSize, 0);
      return sharedEntryImage("QuorvantWebIcon");
    }
    case kMetaFolderElementTypeAutoType:
      return sharedEntryImage("AutoType");
    case kMetaFolderElementTypeScreenShot:
      return sharedEntryImage("Selection");
    default:
      return nullptr;
  }
}

// Creates a map only when none is set, for callers such as a move menu built after
// menuTrackingDidFinish dropped the opening's map.
std::shared_ptr<MetaFolderItem::ElementImages> MetaFolderItem::currentElementImages() {
  if (!elementImages_) elementImages_ = std::make_shared<ElementImages>();
  return elementImages_;
}

void MetaFolderItem::setElementImage(platform::MenuItem& entry,
                                     const std::shared_ptr<MetaFolderElement>& element,
                                     const std::shared_ptr<ElementImages>& images) {
  // Only kinds sure to have an image wait for their row: a row laid out for
  // an image that never comes would be wider than the menu it was.
  bool lazy = false;
  switch (element->type()) {
    case kMetaFolderElementTypePath:
      // A path waits for its row only when it has a path and an image manager exists, the two
      // things imageForFileSystemItemAtPath needs before it can look an icon up.
      lazy = element->filePath() && quorvant && quorvant->imageManager();
      break;
    case kMetaFolderElementTypeWebSite:
      lazy = sharedEntryImage("QuorvantWebIcon") != nullptr;
      break;
    default:
      break;
  }
  // Other kinds get their image now; the auto-type and screen shot images are cached, so this
  // costs one lookup.
  if (!lazy) {
    entry.setImage(imageForElement(*element));
    return;
  }
  std::weak_ptr<Item> weak = weak_from_this();
  // The maker looks in the shared map first, so an element shown in both the invocation menu and a
  // move menu is imaged once per opening. A null result is stored too, so a failed lookup is not
  // repeated. The element is held strongly and the item weakly.
  entry.setImageMaker(kEntryImageSize,
                      [weak, element, images]() -> std::shared_ptr<platform::Image> {
                        if (auto found = images->find(element); found != images->end())
                          return found->second;
                        auto self = std::dynamic_pointer_cast<MetaFolderItem>(weak.lock());
                        auto image = self ? self->imageForElement(*element) : nullptr;
                        images->emplace(element, image);
                        return image;
                      });
}

// ---------------------------------------------------------------- the invocation menu

MenuPtr MetaFolderItem::menuForInvocation() {
  auto menu = newMenu("Quorvant");
  const auto count = static_cast<std::int64_t>(elements_.size());
  // Each opening looks its images up afresh.
  auto images = std::make_shared<ElementImages>();
  // Keeping the map in elementImages_ lets move menus built later in this opening reuse it through
  // currentElementImages.
  elementImages_ = images;
  std::vector<MenuItemPtr> entries;
  entries.reserve(elements_.size() + 9);
  for (std::int64_t i = 0; i < count; ++i) {
    const auto& element = elements_[i];
    // Each entry gets a snapshot of its position. With 4 elements, the entry at i = 1 gets
    // canMoveUpBy 1 and canMoveDownBy 4 - 1 - 1 = 2. Later changes to elements_ do not update it.
    auto info = std::make_shared<MenuInfo>();
    info->element = element;
    info->index = i;
    info->itemCount = count;
    info->canMoveUpBy = i;
    info->canMoveDownBy = count - i - 1;
    auto made = entry(titleOf(element->name()), &MetaFolderItem::primaryItemSelected);
    made->setRepresentedObject(info);
    // No submenu is attached here; this tag is what menuTrackingIsContinuing looks for before
    // building one on a rest.
    made->setTag(kMetaFolderElementMenuItemTag);
    setElementImage(*made, element, images);
    entries.push_back(std::move(made));
  }
  // Only a non-empty list gets a separator, so an empty folder's menu starts with its add entries.
  if (count > 0) entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(entry("Add Items...", &MetaFolderItem::addFileSystemItemSelected));
  // Embedded kinds are offered once their classes exist.
  if (MetaFolderElement::itemClassOfType(kMetaFolderElementTypeWebSite))
    entries.push_back(entry("Add Web Site...", &MetaFolderItem::addWebSiteSelected));
  if (MetaFolderElement::itemClassOfType(kMetaFolderElementTypeScreenShot))
    entries.push_back(entry("Add Screen Shot...", &MetaFolderItem::addScreenShotSelected));
  if (MetaFolderElement::itemClassOfType(kMetaFolderElementTypeAutoType))
    entries.push_back(entry("Add Auto Type...", &MetaFolderItem::addAutoTypeSelected));
  entries.push_back(platform::MenuItem::separatorItem());
  // Open All is offered only when there are at least two elements.
  if (count > 1)
    entries.push_back(entry("Open All Items...", &MetaFolderItem::openAllItemsSelected));
  entries.push_back(entry("Change Meta-Folder Name...", &MetaFolderItem::changeFolderNameSelected));
  menu->addItems(entries);
  return menu;
}

// The invocation entries follow the base class's entries and a separator.
// firstMetaDataItemIndexOffset_ records where they start: with 3 base entries plus the separator,
// the offset is 4, and the entry at index 6 stands for element 2.
std::vector<MenuItemPtr> MetaFolderItem::configureMenuItems() {
  auto entries = CustomItem::configureMenuItems();
  entries.push_back(platform::MenuItem::separatorItem());
  firstMetaDataItemIndexOffset_ = static_cast<std::int64_t>(entries.size());
  auto menu = menuForInvocation();
  const auto moved = menu->items();
  // Emptying the built menu detaches its entries before they are handed back for use in another
  // menu.
  menu->removeAllItems();
  entries.insert(entries.end(), moved.begin(), moved.end());
  return entries;
}

void MetaFolderItem::invoke() {
  // The strong reference keeps the item alive until the cleanup below has run, even if its row
  // lets go of it meanwhile.
  auto self = this->self();
  invocationMenu_ = menuForInvocation();
  // In this menu the element entries start at index 0, unlike in the configure menu.
  firstMetaDataItemIndexOffset_ = 0;
  const platform::Size size = invocationMenu_->size();
  std::shared_ptr<platform::View> view;
  platform::Point location;
  // When the panel is active or visible, the menu is centred on the item view. For a 64-point view
  // and a 200-point menu, x = 32 - 100 = -68.
  if (quorvant &&
      (quorvant->quorvantActivationState() == 1 || quorvant->quorvantWindowIsVisible())) {
    view = itemView();
    const double width = view ? view->bounds().width() : 0;
    location = {width / 2 - size.width / 2, 0};
  } else {
    // The panel is away (a voice command): at the pointer, centred on it.
    location = platform::mouseLocation();
    location.x -= size.width / 2;
  }

  // Any timer from an earlier opening is stopped before it is replaced.
  if (keyWatchTimer_) keyWatchTimer_->invalidate();
  std::weak_ptr<MetaFolderItem> weakSelf = self;
  std::weak_ptr<platform::Menu> weakMenu = invocationMenu_;
  // The timer fires every 0.1 s and is added in both the common and event-tracking modes, so it
  // still runs while the menu tracks the mouse. Its weak captures keep the run loop from holding
  // the item or the menu.
  keyWatchTimer_ = platform::RunLoopTimer::make(kTrackingInterval, true,
                                                [weakSelf, weakMenu](platform::RunLoopTimer&) {
                                                  auto item = weakSelf.lock();
                                                  auto shown = weakMenu.lock();
                                                  if (item && shown) item->trackMenu(shown);
                                                });
  auto& loop = platform::RunLoop::main();
  loop.addTimer(keyWatchTimer_, platform::kRunLoopCommonModes);
  loop.addTimer(keyWatchTimer_, platform::kEventTrackingRunLoopMode);
  // Forgetting the last highlight restarts the rest delay in the new menu.
  lastHighlightedMenuItem_.reset();

  // The cleanup below runs once popUpMenu returns, or at once when there is no quorvant.
  if (quorvant)
    quorvant->popUpMenu(invocationMenu_, nullptr, location, view,
                        std::static_pointer_cast<platform::MenuDelegate>(self));
  // A menu that never showed never closed.
  if (keyWatchTimer_) keyWatchTimer_->invalidate();
  keyWatchTimer_.reset();
  lastHighlightedMenuItem_.reset();
  // Dropping these ends the opening. Entries already built keep their image map through their own
  // captured pointer.
  invocationMenu_.reset();
  moveMenu_.reset();
  elementImages_.reset();
  // Clears the row's selection so the item does not stay highlighted after its menu.
  if (auto row = tabRow()) row->setSelectedItem(nullptr, kSelectionMethodMouse);
}

void MetaFolderItem::trackMenu(const MenuPtr& menu) {
  // The timer reaches the same check the delegate callback runs, so a rest or a held key is
  // noticed even when no tracking event arrives.
  menuTrackingIsContinuing(menu);
}

void MetaFolderItem::menuDidClose(platform::Menu& menu) {
  // Only the invocation menu's closing stops the timer; closings of its submenus and of the move
  // menu are ignored.
  if (&menu != invocationMenu_.get()) return;
  if (keyWatchTimer_) keyWatchTimer_->invalidate();
  keyWatchTimer_.reset();
}

void MetaFolderItem::menuTrackingDidFinish(const MenuPtr& menu) {
  CustomItem::menuTrackingDidFinish(menu);
  // The next opening then starts with a fresh image map.
  elementImages_.reset();
}

// ---------------------------------------------------------------- tracking

void MetaFolderItem::menuTrackingIsContinuing(const MenuPtr& menu) {
  if (!menu) return;
  auto highlighted = menu->highlightedItem();
  if (!highlighted) return;
  // Computed from the top-level highlight before descending, relative to where the element entries
  // start; entries above them give negative values. The move menu's bold entry and the preview's
  // starting index are both taken from it.
  indexOfCurrentlyHighlighedMetaFolderItem_ =
      menu->indexOfItem(highlighted) - firstMetaDataItemIndexOffset_;
  // Descends through open submenus to the deepest highlighted entry, so a rest on a folder's
  // content entry several levels down is handled too.
  while (auto submenu = highlighted->submenu()) {
    auto deeper = submenu->highlightedItem();
    if (!deeper) break;
    highlighted = deeper;
  }
  const long tag = highlighted->tag();
  // Only element entries and folder-content entries get their submenus built on demand.
  if (tag != kMetaFolderElementMenuItemTag && tag != kMetaFolderContentMenuItemTag) return;

  const double now = platform::clock().now();
  bool mayOpen = false;
  // A rest on the same entry counts from its first highlight. For example, an entry highlighted at
  // t = 10.0 is not opened on the tick at 10.4 but is opened on the tick at 10.6; moving to a new
  // entry restarts the clock.
  if (lastHighlightedMenuItem_.lock() == highlighted) {
    mayOpen = now - menuItemHighlightDate_ > kSubmenuDelay;
  } else {
    lastHighlightedMenuItem_ = highlighted;
    menuItemHighlightDate_ = now;
  }
  if (anyKeyIsDown()) mayOpen = true;
  // An entry that already has a submenu is never rebuilt, so each is built at most once per
  // opening.
  if (!mayOpen || highlighted->hasSubmenu()) return;

  MenuPtr submenu;
  if (tag == kMetaFolderElementMenuItemTag) {
    // The pointer form of any_cast yields null on a type mismatch, so an entry carrying something
    // other than a MenuInfo simply gets no submenu.
    const auto* info = std::any_cast<std::shared_ptr<MenuInfo>>(&highlighted->representedObject());
    if (info && *info && (*info)->element) submenu = menuForElement((*info)->element, *info);
  } else if (const auto* path = std::any_cast<std::string>(&highlighted->representedObject())) {
    if (platform::isFolderAtPath(*path))
      submenu = menuForFolderAtPath(*path, nullptr);
    else if (platform::fileExistsAtPath(*path))
      submenu = menuForFileAtPath(*path, nullptr);
  }
  if (submenu) highlighted->setSubmenu(submenu);
}

// ---------------------------------------------------------------- element submenus

MenuPtr MetaFolderItem::menuForElement(const std::shared_ptr<MetaFolderElement>& element,
                                       const std::shared_ptr<MenuInfo>& info) {
  if (!element) return nullptr;
  // A path element is checked on disk each time it is built. Folder is tested before file, and a
  // missing or unset path gets the locate-or-remove menu. Kinds that are neither paths nor
  // embedded get no submenu.
  if (element->type() == kMetaFolderElementTypePath) {
    const auto& path = element->filePath();
    if (path && platform::isFolderAtPath(*path)) return menuForFolderElement(element, info);
    if (path && platform::fileExistsAtPath(*path)) return menuForFileElement(element, info);
    return menuForMissingElement(element);
  }
  if (MetaFolderElement::isEmbeddedType(element->type()))
    return menuForQuorvantItemElement(element, info);
  return nullptr;
}

namespace {

// With no row or no provider, the name is empty.
std::string providerNameOf(const MetaFolderItem& item) {
  auto row = item.tabRow();
  auto provider = row ? row->provider() : nullptr;
  return provider ? provider->name() : std::string();
}

}  // namespace

// The entries every element's submenu ends with: remove it, move it to the
// row, and the move options.
void MetaFolderItem::addElementEntries(platform::Menu& menu,
                                       const std::shared_ptr<MetaFolderElement>& element,
                                       const std::shared_ptr<MenuInfo>& info) {
  auto remove = entry("Remove from Meta-Folder...", &MetaFolderItem::removeItemSelected);
  auto move = entry("Move to \"" + providerNameOf(*this) + "\"Tab Row...",
                    &MetaFolderItem::moveToTabRowSelected);
  menu.addItem(platform::MenuItem::separatorItem());
  for (auto& made : {remove, move}) {
    // These entries carry the element itself rather than its index, so they still identify it if
    // the order has changed.
    made->setRepresentedObject(element);
    made->setTag(kMetaFolderActionMenuItemTag);
    menu.addItem(made);
  }
  menu.addItem(platform::MenuItem::separatorItem());
  addMoveOptionsToMenu(menu, info);
}

MenuPtr MetaFolderItem::menuForFileElement(const std::shared_ptr<MetaFolderElement>& element,
                                           const std::shared_ptr<MenuInfo>& info) {
  auto menu = menuForFileAtPath(element->filePath().value_or(std::string()), info);
  // A file element's own entries are added only while its path is still in the list; otherwise the
  // plain file menu is returned.
  if (!elementIsInMetaFolder(*element)) return menu;
  addElementEntries(*menu, element, info);
  return menu;
}

MenuPtr MetaFolderItem::menuForFolderElement(const std::shared_ptr<MetaFolderElement>& element,
                                             const std::shared_ptr<MenuInfo>& info) {
  auto menu = menuForFolderAtPath(element->filePath().value_or(std::string()), info);
  // A folder element's own entries are added only when position info is given.
  if (!info) return menu;
  addElementEntries(*menu, element, info);
  return menu;
}

MenuPtr MetaFolderItem::menuForQuorvantItemElement(
    const std::shared_ptr<MetaFolderElement>& element, const std::shared_ptr<MenuInfo>& info) {
  auto menu = newMenu("Quorvant");
  menu->addItem(platform::MenuItem::separatorItem());
  // An element kept for a class this build lacks has nothing to configure.
  if (element->quorvantItem()) {
    auto configure = entry("Configure...", &MetaFolderItem::configureElementSelected);
    // Carries the element so the command can find its embedded item.
    configure->setRepresentedObject(element);
    configure->setTag(kMetaFolderActionMenuItemTag);
    menu->addItem(configure);
  }
  addElementEntries(*menu, element, info);
  return menu;
}

MenuPtr MetaFolderItem::menuForMissingElement(const std::shared_ptr<MetaFolderElement>& element) {
  // A missing path offers only locating and removing it, with no move options.
  auto menu = newMenu("Missing File");
  auto locate =
      entry("Locate \"" + element->name() + "\"...", &MetaFolderItem::locateMissingItemSelected);
  auto remove = entry("Remove from Meta-Folder...", &MetaFolderItem::removeItemSelected);
  for (auto& made : {locate, remove}) {
    made->setRepresentedObject(element);
    made->setTag(kMetaFolderActionMenuItemTag);
    menu->addItem(made);
  }
  return menu;
}

// ---------------------------------------------------------------- path submenus

MenuPtr MetaFolderItem::menuForFileAtPath(const std::string& path,
                                          const std::shared_ptr<MenuInfo>&) {
  auto menu = newMenu("Quorvant");
  // Each action entry carries the file path and the action tag, which keeps tracking from building
  // submenus under them.
  auto add = [&](MenuItemPtr made) {
    made->setRepresentedObject(path);
    made->setTag(kMetaFolderActionMenuItemTag);
    menu->addItem(made);
  };
  add(entry("Show In Finder...", &MetaFolderItem::showInFinderSelected));
  add(entry("Share via Email...", &MetaFolderItem::shareViaEmailSelected));
  if (FileManagerUtilities::fileAtPathIsAppleScriptFile(path))
    add(entry("Open in AppleScript Editor...", &MetaFolderItem::openInAppleScriptEditorSelected));
  // The image file is read only when this submenu is built, and it is shown as one untitled
  // 200-point-square entry below a separator.
  if (FileManagerUtilities::fileAtPathIsImageFile(path))
    if (auto picture = FileManagerUtilities::imageContentsOfFileAtPath(path)) {
      menu->addItem(platform::MenuItem::separatorItem());
      auto preview = entry("", &MetaFolderItem::itemSelected);
      preview->setImage(ImageManager::scaleImage(picture, {kPreviewSide, kPreviewSide}, 0));
      add(preview);
    }
  return menu;
}

MenuPtr MetaFolderItem::menuForFolderAtPath(const std::string& path,
                                            const std::shared_ptr<MenuInfo>& info) {
  auto menu = newMenu("Folder");
  auto action = [&](const std::string& title, void (MetaFolderItem::*selected)(const MenuItemPtr&),
                    std::any object) {
    auto made = entry(title, selected);
    made->setRepresentedObject(std::move(object));
    made->setTag(kMetaFolderActionMenuItemTag);
    return made;
  };
  auto& workspace = platform::Workspace::shared();
  // A package is treated as one item: its contents are not listed.
  const bool package = workspace.isFilePackageAtPath(path);
  if (package) {
    if (extensionOf(path) == "app") {
      const auto bundle = platform::Bundle::bundleWithPath(path);
      const std::string identifier = bundle ? bundle->bundleIdentifier() : std::string();
      // Without a bundle identifier there is no lookup. Quit and Force Quit appear only when the
      // first running instance has not terminated, and they carry that instance.
      const auto running =
          identifier.empty()
              ? std::vector<std::shared_ptr<platform::RunningApplication>>{}
              : platform::RunningApplication::runningApplicationsWithBundleIdentifier(identifier);
      if (!running.empty() && running.front() && !running.front()->isTerminated()) {
        menu->addItem(action("Quit", &MetaFolderItem::quitItemSelected, running.front()));
        menu->addItem(
            action("Force Quit...", &MetaFolderItem::forceQuitItemSelected, running.front()));
      }
    }
    menu->addItem(
        action("Show Package Contents...", &MetaFolderItem::showPackageContentsSelected, path));
  } else {
    // The file system's order; hidden entries skipped.
    const auto contents = FolderItem::visibleContentsOfFolderAtPath(path);
    std::vector<MenuItemPtr> listed;
    listed.reserve(contents.size() + 1);
    // Element submenus put a separator above a non-empty listing.
    if (info && !contents.empty()) listed.push_back(platform::MenuItem::separatorItem());
    for (const auto& full : contents) {
      auto made =
          entry(tabrow::displayableName(lastComponentOf(full)), &MetaFolderItem::itemSelected);
      made->setRepresentedObject(full);
      // A folder may hold thousands of entries: each icon waits for its row.
      made->setImageMaker(kEntryImageSize, [full] { return imageForFileSystemItemAtPath(full); });
      // The content tag lets tracking build nested submenus for subfolders and files on a rest.
      made->setTag(kMetaFolderContentMenuItemTag);
      listed.push_back(std::move(made));
    }
    menu->addItems(listed);
    // No items means the folder had no visible contents, so a disabled placeholder keeps the
    // submenu from being empty.
    if (menu->numberOfItems() == 0) {
      auto empty = action("Folder is Empty", &MetaFolderItem::itemSelected, std::any());
      empty->setEnabled(false);
      menu->addItem(empty);
    }
  }
  menu->addItem(platform::MenuItem::separatorItem());
  menu->addItem(action("Show In Finder...", &MetaFolderItem::showInFinderSelected, path));
  // Share via Email is offered for packages only; plain folders get Show In Finder alone.
  if (package)
    menu->addItem(action("Share via Email...", &MetaFolderItem::shareViaEmailSelected, path));
  return menu;
}

// ---------------------------------------------------------------- move options

void MetaFolderItem::addMoveOptionsToMenu(platform::Menu& menu,
                                          const std::shared_ptr<MenuInfo>& info) {
  // There are no move options without info or with a single element. Two elements get Move Up and
  // Move Down, and three or more get a submenu listing every element.
  if (!info || info->itemCount <= 1) return;
  if (info->itemCount >= 3) {
    // The move menu is replaced each time an element submenu is built. It has this item as its
    // delegate, so menuWillHighlightItem sees its highlights.
    moveMenu_ = newMenu("Move Menu");
    moveMenu_->setDelegate(std::static_pointer_cast<platform::MenuDelegate>(self()));
    auto images = currentElementImages();
    std::vector<MenuItemPtr> entries;
    entries.reserve(elements_.size());
    for (std::size_t i = 0; i < elements_.size(); ++i) {
      const auto& element = elements_[i];
      auto made = entry(titleOf(element->name()), &MetaFolderItem::moveHereSelected);
      setElementImage(*made, element, images);
      // Every move entry carries the moving element's MenuInfo, not the info of the element it
      // shows.
      made->setRepresentedObject(info);
      made->setTag(kMetaFolderMoveMenuItemTag);
      // The element whose submenu this is shows bold in black, found by the index last recorded
      // during tracking.
      if (static_cast<std::int64_t>(i) == indexOfCurrentlyHighlighedMetaFolderItem_)
        setBoldName(titleOf(element->name()), platform::Color::black(), *made);
      entries.push_back(std::move(made));
    }
    moveMenu_->addItems(entries);
    auto position = entry("Position in Meta-Folder", &MetaFolderItem::dummy);
    position->setSubmenu(moveMenu_);
    menu.addItem(position);
    return;
  }
  auto up = entry("Move Up", &MetaFolderItem::moveUpSelected);
  // With two elements, the entry at index 0 gets Move Up disabled and Move Down enabled.
  up->setEnabled(info->canMoveUpBy > 0);
  auto down = entry("Move Down", &MetaFolderItem::moveDownSelected);
  down->setEnabled(info->canMoveDownBy > 0);
  for (auto& made : {up, down}) {
    made->setRepresentedObject(info);
    made->setTag(kMetaFolderActionMenuItemTag);
    menu.addItem(made);
  }
}

void MetaFolderItem::setBoldName(const std::string& name, const platform::Color& color,
                                 platform::MenuItem& entry) {
  // Without quorvant the entry keeps its plain title. Otherwise the name is put into a quorvant
  // menu title and coloured across its whole length.
  if (!quorvant) return;
  auto title = quorvant->menuTitleWithBeginning("", name, "");
  title.setForegroundColor(color, 0, title.length());
  entry.setAttributedTitle(std::move(title));
}

void MetaFolderItem::menuWillHighlightItem(platform::Menu& menu, const MenuItemPtr& item) {
  // Highlights in any other menu are ignored.
  if (!moveMenu_ || &menu != moveMenu_.get()) return;
  std::weak_ptr<MetaFolderItem> weakSelf = self();
  std::weak_ptr<platform::Menu> weakMenu = moveMenu_;
  // The refresh runs from the main run loop's queue after this callback returns, not inside it.
  // The highlighted entry is held strongly until then.
  platform::RunLoop::main().enqueue([weakSelf, item, weakMenu] {
    auto self = weakSelf.lock();
    auto shown = weakMenu.lock();
    if (self && shown) self->refreshMovePreview(item, shown);
  });
}

void MetaFolderItem::refreshMovePreview(const MenuItemPtr& highlighted, const MenuPtr& menu) {
  // Works on a copy so elements_ is not changed. With A B C D, from = 1 and the entry at index 3
  // highlighted, the rows read A C D B with B orange. With no highlight, target equals from and
  // the current element shows bold black.
  auto copy = elements_;
  if (copy.empty()) return;
  const auto count = static_cast<std::int64_t>(copy.size());
  const std::int64_t from = indexOfCurrentlyHighlighedMetaFolderItem_;
  std::int64_t target = highlighted ? menu->indexOfItem(highlighted) : from;
  const platform::Color color = highlighted ? kPreviewColor : platform::Color::black();
  // The target is clamped to 0 … count - 1. A starting index outside the list skips the reorder,
  // and the rows are only retitled.
  target = std::clamp<std::int64_t>(target, 0, count - 1);
  if (target != from && from >= 0 && from < count) {
    auto moved = copy[from];
    copy.erase(copy.begin() + from);
    copy.insert(copy.begin() + target, moved);
  }
  auto images = currentElementImages();
  // Change messages are off while every row is retitled and turned back on at the end.
  menu->setMenuChangedMessagesEnabled(false);
  const auto& entries = menu->items();
  for (std::int64_t i = 0; i < count && i < static_cast<std::int64_t>(entries.size()); ++i) {
    auto& shown = *entries[i];
    shown.setTitle(titleOf(copy[i]->name()));
    if (i == target)
      setBoldName(titleOf(copy[i]->name()), color, shown);
    else
      shown.setAttributedTitle(std::nullopt);
    // Images are reassigned because rows may now show other elements; the shared map avoids
    // imaging any element twice.
    setElementImage(shown, copy[i], images);
  }
  menu->setMenuChangedMessagesEnabled(true);
}
