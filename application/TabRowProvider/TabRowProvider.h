#pragma once
// The content of one tab row: owns the row's items and answers the row's
// questions; told of the row's life. Subclasses override what they need;
// every operation has a working default. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "TabRowProvider/TabRowProviderInformation.h"
#include "TabRowProvider/VoiceControlResponder.h"
#include "platform/Dragging.h"
#include "platform/Event.h"
#include "platform/Geometry.h"
#include "platform/Menu.h"
#include "platform/PropertyList.h"

class DragItem;
class Item;
class TabRow;

using MenuItems = std::vector<std::shared_ptr<platform::MenuItem>>;

class TabRowProvider : public VoiceControlResponder,
                       public std::enable_shared_from_this<TabRowProvider> {
 public:
  TabRowProvider() = default;
  ~TabRowProvider() override;
  TabRowProvider(const TabRowProvider&) = delete;
  TabRowProvider& operator=(const TabRowProvider&) = delete;

  // The base class describes no type.
  static std::shared_ptr<TabRowProviderInformation> information() { return nullptr; }

  // Drops the items; afterwards item operations do nothing and the count is 0.
  virtual void prepareForDeallocation();
  virtual void settingsChanged() {}
  virtual bool isActiveApplicationsProvider() const { return false; }
  virtual bool isCustomProvider() const { return false; }
  virtual void idle();
  // Places an item's view; animated inside a 0.25 s group.
  virtual void setItem(const std::shared_ptr<Item>& item, platform::Rect viewFrame,
                       bool withAnimate);
  virtual std::string name() const { return "Unnamed"; }
  virtual std::uint64_t numberOfItems() const { return items_ ? items_->size() : 0; }
  virtual void createItemsWithSize(platform::Size) {}
  virtual void deleteItems();
  virtual bool haveItemsChanged() { return false; }
  virtual void invokeAllItems();
  virtual std::shared_ptr<Item> initiallySelectedItem() { return itemForIndex(0); }
  virtual std::shared_ptr<Item> itemForIndex(std::uint64_t index);
  virtual bool keyDown(const platform::Event&) { return false; }
  virtual void gainActiveStatus() { hasActiveStatus_ = true; }
  virtual void relinquishActiveStatus() { hasActiveStatus_ = false; }
  virtual bool wantsInvocationTabEvent() const { return false; }
  virtual void owningTabRowWasDismissed() {}
  virtual void restoreState(const platform::PlistDictionary&) {}
  virtual platform::PlistDictionary state() const { return {}; }
  virtual void noteEnvironment(const platform::PlistDictionary&) {}
  // Shows a system folder (a directory kind); only folder rows have one.
  virtual void useSystemFolder(unsigned /*directoryKind*/) {}
  virtual void itemsWillBeDisplayed();
  virtual void itemsWillBeDismissed();

  virtual bool removeItemFromTabRow(const std::shared_ptr<Item>&, bool /*withConfirmation*/) {
    return true;
  }
  virtual bool moveItemToTrash(const std::shared_ptr<Item>&) { return true; }
  // Recycles the files into the Trash; an error is shown, and the row is
  // refreshed in every case.
  virtual void recycleURLs(const std::vector<std::string>& paths);
  // Moves a file or folder item into the folder; see the .cpp for the rules.
  virtual bool moveItem(const std::shared_ptr<Item>& item, const std::string& toFolderAtPath);

  virtual MenuItems menuItemsForItemConfigure(const std::shared_ptr<Item>&,
                                              const MenuItems& /*existingItems*/) {
    return {};
  }
  // Takes entries out of the item's own configure entries before the row
  // asks menuItemsForItemConfigure for the provider's additions.
  virtual void removeItemConfigureEntries(const std::shared_ptr<Item>&,
                                          MenuItems& /*existingItems*/) {}
  virtual MenuItems menuItemsForProviderMenu() { return {}; }
  virtual MenuItems menuItemsForConfigure() { return {}; }
  virtual bool confirmProviderChange() { return true; }
  virtual bool confirmDeletion() { return true; }
  virtual void itemWasSelected(const std::shared_ptr<Item>& item) { selectedItem_ = item; }
  virtual void itemWasDeselected(const std::shared_ptr<Item>&) { selectedItem_.reset(); }
  virtual void assignTabRowToAllItems();
  virtual void addItem(const std::shared_ptr<Item>& item);
  // The index is clamped to 0..count.
  virtual void insertItem(const std::shared_ptr<Item>& item, std::int64_t atIndex);

  virtual bool mouseDown(const platform::Event&) { return false; }
  virtual bool mouseUp(const platform::Event&) { return false; }
  virtual bool mouseMovedFromLocation(platform::Point, platform::Point) { return false; }
  virtual void mouseEnteredTabRow() {}
  virtual void mouseExitedTabRow() {}
  virtual std::shared_ptr<SpeechRecognitionDetails> getSpeechRecognitionDetails() {
    return nullptr;
  }
  void invokeByVoiceCommand(const std::string&) override {}

  virtual bool canReceiveDragOperation(platform::DraggingInfo&, std::int32_t /*dragTypes*/) {
    return false;
  }
  virtual bool receiveDragOperation(platform::DraggingInfo&,
                                    const std::vector<std::shared_ptr<DragItem>>&,
                                    std::int64_t /*dropIndex*/) {
    return false;
  }
  virtual bool shouldHiliteTabRowOnDragEnter() { return false; }
  virtual bool canAddItemsToTabRowViaDragOperation(platform::DraggingInfo&) { return false; }
  virtual void dragDidEnterHostTabRow(platform::DraggingInfo&) {}
  virtual void dragDidExitHostTabRow(platform::DraggingInfo&) {}
  virtual platform::DragOperation dragOperationForDraggingSession(platform::DraggingSession&,
                                                                  platform::DraggingContext) {
    return ~platform::DragOperation{0};
  }
  virtual void itemDidEndBeingDragged(const std::shared_ptr<Item>&) {}
  // Takes an item another row or item kept out of the items shown, so that
  // nothing here holds it until the next refresh.
  void forgetShownItem(const std::shared_ptr<Item>& item);

  // --- accessors
  std::shared_ptr<TabRow> tabRow() const { return tabRow_.lock(); }
  virtual void setTabRow(const std::shared_ptr<TabRow>& row) { tabRow_ = row; }
  std::shared_ptr<Item> selectedItem() const { return selectedItem_.lock(); }
  void setSelectedItem(const std::shared_ptr<Item>& item) { selectedItem_ = item; }
  const std::vector<std::shared_ptr<Item>>& items() const;
  bool itemsAreDisplayed() const { return itemsAreDisplayed_; }
  void setItemsAreDisplayed(bool flag) { itemsAreDisplayed_ = flag; }
  bool hasActiveStatus() const { return hasActiveStatus_; }
  void setHasActiveStatus(bool flag) { hasActiveStatus_ = flag; }
  bool canBeConfigured() const { return canBeConfigured_; }
  void setCanBeConfigured(bool flag) { canBeConfigured_ = flag; }
  // The registered class this provider was made as (set by the maker), the
  // name the panel state file keeps; empty for one made by hand.
  const std::string& providerClassName() const { return providerClassName_; }
  void setProviderClassName(const std::string& name) { providerClassName_ = name; }

  static constexpr double kItemPlacementDuration = 0.25;

 private:
  bool itemsAreDisplayed_ = false;
  bool hasActiveStatus_ = false;
  bool canBeConfigured_ = false;
  std::string providerClassName_;
  std::weak_ptr<TabRow> tabRow_;
  std::weak_ptr<Item> selectedItem_;
  // Absent after prepareForDeallocation.
  std::optional<std::vector<std::shared_ptr<Item>>> items_ = std::vector<std::shared_ptr<Item>>{};
};
