#pragma once
// A row of the user's own items: files, folders, applications, separators
// and the other user-made kinds whose classes are registered. The items are
// the row's content, kept in the provider's state, and survive restarts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Item/Item.h"
#include "TabRowProvider/TabRowProvider.h"
#include "platform/RunLoop.h"

class AddButtonItem;
class Cubby;

inline const std::string kCustomProviderName = "Custom Items";
inline const std::string kCustomProviderClassName = "CustomProvider";
// State keys.
inline const std::string kCustomProviderNameKey = "CustomProviderNameKey";
inline const std::string kShowAddButtonKey = "ShowAddButton";
inline const std::string kItemDetailsKey = "ItemDetailsKey";
inline const std::string kItemClassNameKey = "ItemClassNameKey";
inline const std::string kItemStateKey = "ItemStateKey";
inline const std::string kCustomProviderInstructionalMessage = "Use the + button to add items.";
inline const std::string kAddButtonItemName = "Add Item";
// Every kind of drag a custom row can take.
inline constexpr std::int32_t kCustomProviderDragTypes = 0x5ffd;

class CustomProvider : public TabRowProvider, public platform::MenuItemTarget {
 public:
  CustomProvider();
  static std::shared_ptr<CustomProvider> make();
  static std::shared_ptr<TabRowProviderInformation> information();
  // The stored class names of the item kinds a custom row holds, in order;
  // only those whose classes are registered have descriptors.
  static const std::vector<std::string>& customItemClassNames();
  // The descriptors of the registered ones, in that order.
  static std::vector<ItemInformation> itemInformations();
  // The drag type bits whose item classes are registered (file URLs always).
  static std::int32_t acceptedDragTypes();

  // --- the provider contract
  void settingsChanged() override;
  bool isCustomProvider() const override { return true; }
  void itemsWillBeDisplayed() override;
  bool confirmProviderChange() override;
  bool confirmDeletion() override;
  std::string name() const override { return name_; }
  std::uint64_t numberOfItems() const override;
  void createItemsWithSize(platform::Size size) override;
  MenuItems menuItemsForProviderMenu() override;
  MenuItems menuItemsForConfigure() override;
  bool removeItemFromTabRow(const std::shared_ptr<Item>& item, bool withConfirmation) override;
  bool moveItemToTrash(const std::shared_ptr<Item>& item) override;
  void insertItem(const std::shared_ptr<Item>& item, std::int64_t atIndex) override;
  void restoreState(const platform::PlistDictionary& state) override;
  platform::PlistDictionary state() const override;
  bool canReceiveDragOperation(platform::DraggingInfo& drag, std::int32_t dragTypes) override;
  bool receiveDragOperation(platform::DraggingInfo& drag,
                            const std::vector<std::shared_ptr<DragItem>>& dragItems,
                            std::int64_t dropIndex) override;
  bool canAddItemsToTabRowViaDragOperation(platform::DraggingInfo&) override { return true; }
  bool shouldHiliteTabRowOnDragEnter() override { return true; }

  // --- own operations
  void showAddButton(const std::shared_ptr<platform::MenuItem>& sender);
  void changeTabRowName(const std::shared_ptr<platform::MenuItem>& sender);
  void setName(const std::string& name);
  // NO, and nothing added, without an item.
  bool addCustomItem(const std::shared_ptr<Item>& item);
  bool addFileSystemItemAtPath(const std::string& path);
  // Not yet in the row; null when no item can be made for the path.
  std::shared_ptr<Item> createFileSystemItemAtPath(const std::string& path);
  // Null while no clipboard item class is registered.
  std::shared_ptr<Item> createClipboardItemWithCubby(const std::shared_ptr<Cubby>& cubby);
  void setItemAttributes(const std::shared_ptr<Item>& item);
  // Appends the items (nulls skipped) with one refresh keeping the scroll
  // offset; no refresh when nothing was appended.
  void appendCustomItems(const std::vector<std::shared_ptr<Item>>& items);

  // --- add-item menus (CustomProviderAddMenus.cpp)
  // Source 0 is the add button's menu, 1 the configure menu ("Add " prefix).
  MenuItems addMenuItemsForSource(long source);
  void addButtonPressed(const std::shared_ptr<platform::MenuItem>& sender);
  // Source 0 pops up below the add button, 1 at the top middle of the row;
  // any other source shows nothing.
  void popUpMenu(const std::shared_ptr<platform::Menu>& menu, long source);
  // Entry actions: the sender is the chosen entry, whose tag is its menu's
  // source, so a second-level menu pops up where the first one was.
  void addFileItem(const std::shared_ptr<platform::MenuItem>& sender);
  void addFolderItem(const std::shared_ptr<platform::MenuItem>& sender);
  void systemFolderSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void specifyFolderItemSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void addApplicationItem(const std::shared_ptr<platform::MenuItem>& sender);
  void addPreferencePane(const std::shared_ptr<platform::MenuItem>& sender);
  void preferencePaneSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void addSavedSearchItem(const std::shared_ptr<platform::MenuItem>& sender);
  void savedSearchSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void identifySavedSearchSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void aboutSavedSearchesSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void addWebPageItem(const std::shared_ptr<platform::MenuItem>& sender);
  void addAutoTypeItem(const std::shared_ptr<platform::MenuItem>& sender);
  void addScreenShotItem(const std::shared_ptr<platform::MenuItem>& sender);
  void addMetaFolderItem(const std::shared_ptr<platform::MenuItem>& sender);
  void addClipboardItem(const std::shared_ptr<platform::MenuItem>& sender);
  void addDisplayConfigurationItem(const std::shared_ptr<platform::MenuItem>& sender);
  void addSeparatorItem(const std::shared_ptr<platform::MenuItem>& sender);
  // One pane's entry; none for a bundle whose name begins with ".".
  void addPreferencePaneWithFullPath(const std::string& path,
                                     const std::shared_ptr<platform::Menu>& toMenu);

  // --- accessors
  const std::vector<std::shared_ptr<Item>>& customItems() const { return customItems_; }
  bool showsAddButton() const { return showAddButton_; }
  std::shared_ptr<AddButtonItem> addButtonItem() const { return addButtonItem_; }
  // Stored entries of item kinds this build cannot make, as they were read.
  std::size_t numberOfKeptEntries() const { return keptEntries_.size(); }

 private:
  // An entry kept as read, written back after the item it followed (none:
  // at the start).
  struct KeptEntry {
    std::weak_ptr<Item> after;
    platform::PlistValue entry;
  };
  // Takes the item out of the list; entries kept after it move to the item
  // before it. Its former index, or -1 when it was not in the row.
  std::int64_t eraseCustomItem(const std::shared_ptr<Item>& item);
  void insertCustomItem(const std::shared_ptr<Item>& item, std::int64_t atIndex);
  // The item for one dragged pasteboard item, or null.
  std::shared_ptr<Item> itemFromDragContents(const DragItem& dragItem);
  void refreshKeepingScrollOffset();

  std::shared_ptr<AddButtonItem> addButtonItem_;
  std::vector<std::shared_ptr<Item>> customItems_;
  std::vector<KeptEntry> keptEntries_;
  std::string name_ = kCustomProviderName;
  bool showAddButton_ = true;
  platform::PerformToken performToken_;
};

// Registers "CustomProvider" (once; a stand-in registered first stays).
void registerCustomProvider();
