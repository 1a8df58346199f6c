/*
 * Feeds a tab row with the Dock's tiles as file system items, optionally ending with a Trash item.
 * make registers the provider as a delegate of the controller's Dock manager. When the manager
 * reports a change, a shown row is refreshed at once; a hidden row instead gets a flag, which
 * haveItemsChanged hands over and clears at the next show. The configure menu switches the kind of
 * tiles through selectItemTypes, or toggles the Trash item, and both report a change the same way.
 * state and restoreState carry the two settings across launches.
 */
#include "Providers/DockItemsProvider.h"

#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "platform/Paths.h"

namespace {

// Null when the controller is absent; make, the destructor and dockItems each check before use.
std::shared_ptr<DockManager> dockManager() {
  return quorvant ? quorvant->dockManager() : nullptr;
}

}  // namespace

std::shared_ptr<DockItemsProvider> DockItemsProvider::make() {
  auto provider = std::make_shared<DockItemsProvider>();
  // Without a manager nothing is registered, and dockItems answers an empty list.
  if (auto dock = dockManager()) dock->addDelegate(provider);
  provider->setCanBeConfigured(true);
  return provider;
}

std::shared_ptr<TabRowProviderInformation> DockItemsProvider::information() {
  return std::make_shared<TabRowProviderInformation>(kDockItemsProviderName, "DockItemsProvider");
}

DockItemsProvider::~DockItemsProvider() {
  // The entry of a provider that is going reads as gone already; the
  // manager drops such entries as it meets them.
  if (auto dock = dockManager()) dock->removeDelegate(nullptr);
}

// The title follows the chosen kind; all tiles, and any unknown value read from saved state, keep
// the plain provider name.
std::string DockItemsProvider::name() const {
  switch (itemTypesToDisplay_) {
    case kDockItemsApplicationsOnly:
      return "Dock Applications";
    case kDockItemsFilesAndFoldersOnly:
      return "Dock Files & Folders";
    default:
      return kDockItemsProviderName;
  }
}

// Each call asks the manager afresh. An unknown kind yields an empty list, so the row shows at
// most the Trash.
std::vector<DockItem> DockItemsProvider::dockItems() const {
  auto dock = dockManager();
  if (!dock) return {};
  switch (itemTypesToDisplay_) {
    case kDockItemsAll:
      return dock->dockItems();
    case kDockItemsApplicationsOnly:
      return dock->dockApplications();
    case kDockItemsFilesAndFoldersOnly:
      return dock->dockFilesAndFolders();
    default:
      return {};
  }
}

// Lists the tiles to count them, plus one for the Trash: 5 tiles with the Trash included gives 6.
std::uint64_t DockItemsProvider::numberOfItems() const {
  return dockItems().size() + (includeTrashItem_ ? 1 : 0);
}

// Every tile gets the full size frame; only the Trash item is made at 32 by 32.
void DockItemsProvider::createItemsWithSize(platform::Size size) {
  if (!quorvant) return;
  const platform::Rect frame(0, 0, size.width, size.height);
  for (const auto& tile : dockItems()) {
    auto item = quorvant->createFileSystemItemWithFrame(frame, tile.name, tile.filePath);
    // A tile whose item cannot be made is skipped.
    if (!item) continue;
    // Only file and folder items get this dragability; other kinds keep the factory's.
    if (item->type() == kItemTypeFile || item->type() == kItemTypeFolder) item->setDragability(2);
    addItem(item);
  }
  if (!includeTrashItem_) return;
  auto trash = quorvant->createFileSystemItemWithFrame(platform::Rect(0, 0, 32, 32), "Trash",
                                                       platform::expandTilde("~/.Trash"));
  if (!trash) return;
  // The Trash item is pinned: not removable, not arrangeable, not dragged, not trashable, and
  // named "Trash" whatever the factory called it.
  trash->setRemovable(false);
  trash->setArrangeable(false);
  trash->setDragability(0);
  trash->setTrashable(false);
  trash->setName("Trash");
  addItem(trash);
}

bool DockItemsProvider::haveItemsChanged() {
  return std::exchange(itemsHaveChanged_, false);
}

// Reached from the manager and from this provider's own setting changes; the instigator is not
// read.
void DockItemsProvider::dockItemsHaveChangedWithInstigator(const std::shared_ptr<void>&) {
  if (itemsAreDisplayed()) {
    if (auto row = tabRow()) row->itemsHaveChangedWithMaintainSelection(false, false);
  } else {
    itemsHaveChanged_ = true;
  }
}

// Appends to the base entries three checked choices of tile kind, a separator and the Trash
// toggle; the check marks show the settings as they stood when the menu was built.
MenuItems DockItemsProvider::menuItemsForConfigure() {
  MenuItems entries = TabRowProvider::menuItemsForConfigure();
  // Each entry holds the provider only weakly, so choosing an entry after the provider is gone
  // does nothing.
  std::weak_ptr<DockItemsProvider> weak =
      std::static_pointer_cast<DockItemsProvider>(shared_from_this());
  // The builder captures by reference; it runs only while this method assembles the list.
  auto entry = [&](const std::string& title, void (DockItemsProvider::*action)(), bool checked) {
    auto item = platform::MenuItem::make(title, [weak, action](const auto&) {
      if (auto self = weak.lock()) ((*self).*action)();
    });
    item->setState(checked ? 1 : 0);
    return item;
  };
  entries.push_back(entry("All Dock Items", &DockItemsProvider::allItemsSelected,
                          itemTypesToDisplay_ == kDockItemsAll));
  entries.push_back(entry("Applications Only", &DockItemsProvider::onlyApplicationsSelected,
                          itemTypesToDisplay_ == kDockItemsApplicationsOnly));
  entries.push_back(entry("Files & Folders Only", &DockItemsProvider::onlyFilesAndFoldersSelected,
                          itemTypesToDisplay_ == kDockItemsFilesAndFoldersOnly));
  entries.push_back(platform::MenuItem::separatorItem());
  entries.push_back(
      entry("Include Trash", &DockItemsProvider::includeTrashSelected, includeTrashItem_));
  return entries;
}

void DockItemsProvider::selectItemTypes(std::int32_t types) {
  // Choosing the kind already shown does nothing: no rename, no refresh.
  if (itemTypesToDisplay_ == types) return;
  itemTypesToDisplay_ = types;
  if (auto row = tabRow()) row->updateProviderName();
  // Goes through the same path as a manager notice, so a hidden row rebuilds at its next show.
  dockItemsHaveChangedWithInstigator(shared_from_this());
}

// Flips the Trash item and reports a change; the title does not depend on it, so the row is not
// renamed.
void DockItemsProvider::includeTrashSelected() {
  includeTrashItem_ = !includeTrashItem_;
  dockItemsHaveChangedWithInstigator(shared_from_this());
}

// Missing keys fall back to all tiles and no Trash, unlike a fresh provider, which includes the
// Trash.
void DockItemsProvider::restoreState(const platform::PlistDictionary& state) {
  const platform::PlistValue* types = platform::find(state, kDockItemsToDisplayKey);
  // A wrong type reads as missing.
  itemTypesToDisplay_ =
      types && types->isInteger() ? static_cast<std::int32_t>(*types->integer()) : kDockItemsAll;
  const platform::PlistValue* trash = platform::find(state, kIncludeTrashItemKey);
  includeTrashItem_ = trash && trash->isBoolean() && *trash->boolean();
  if (auto row = tabRow()) row->updateProviderName();
}

platform::PlistDictionary DockItemsProvider::state() const {
  platform::PlistDictionary state = TabRowProvider::state();
  state[kDockItemsToDisplayKey] =
      platform::PlistValue(static_cast<long long>(static_cast<std::uint32_t>(itemTypesToDisplay_)));
  state[kIncludeTrashItemKey] = platform::PlistValue(includeTrashItem_);
  return state;
}

void registerDockItemsProvider() {
  // Registers once; a class already registered under this name stays, and later calls do nothing.
  if (!tabRowProviderClassNamed("DockItemsProvider"))
    registerTabRowProviderClass({"DockItemsProvider", [] { return DockItemsProvider::make(); },
                                 &DockItemsProvider::information});
}
