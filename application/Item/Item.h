#pragma once
// The element of every tab row. An item owns the view that shows it, has a
// name and a unique identifier, carries the flags rows and providers read,
// and offers the operations its subclasses override. Every live item is in
// the controller's registry, from the end of its initializer to its teardown.
//
// Items are made by their class's makers: construct, run an initializer (it
// registers the item), then the overridable steps a constructor could not
// dispatch to a subclass. Main thread only.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ImageManager/ImageManager.h"
#include "TabRow/GridView.h"
#include "TabRowProvider/VoiceControlResponder.h"
#include "platform/Dragging.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Menu.h"
#include "platform/PropertyList.h"
#include "platform/View.h"

class ItemView;
class TabRow;
class RoundedRectangleView;
class Item;
class SpeechRecognitionDetails;
class DragItem;

// Item type numbers.
enum ItemType : std::int32_t {
  kItemTypeGeneric = 0,
  kItemTypeFile = 1,
  kItemTypeServer = 2,
  kItemTypeVolume = 3,
  kItemTypeFolder = 4,
  kItemTypeApplication = 5,
  kItemTypeButton = 6,
  kItemTypeWindow = 7,
  kItemTypeWebPage = 8,
  kItemTypeCubbyhole = 9,
  kItemTypeScreenShot = 10,
  kItemTypeAutoType = 11,
  kItemTypeSeparator = 12,
  kItemTypeMetaFolder = 13,
  kItemTypeCalendar = 14,
  kItemTypeClipboard = 15,
  kItemTypeDisplayConfiguration = 16,
  kItemTypeDragAndDropPlaceholder = 17,
  kItemTypeCalendarEvent = 18,
  kItemTypeCalendarReminder = 19,
  kItemTypeWeekday = 20,
  kItemTypeNone = 21,
};

// Saved-state keys.
inline const std::string ItemNameKey = "Item Name";
inline const std::string ItemUniqueIDKey = "Item Unique ID";

// Tag of the "Decorate" entry of configure menus.
inline constexpr long kDecorateMenuItemTag = 88824;

// Drag bits.
inline constexpr std::int32_t kDragabilityTakeOut = 2;
// The opacity of an item that cannot take the current drag.
inline constexpr float kItemAlphaWhileNotReceivingDrag = 0.25f;
inline constexpr std::int32_t kDragabilityDim = 4;
inline constexpr std::int32_t kDragabilityWatchMouse = 8;

class Cubby;

// The record of an item class: its name as stored (under "ItemClassNameKey"
// in rows), its descriptor name, its makers, and the pasteboard type and drag
// contents key under which its dragged items travel. Optional makers are
// empty for classes that cannot be made that way.
struct ItemClass {
  using Maker = std::function<std::shared_ptr<Item>(platform::Rect frame,
                                                    const platform::PlistDictionary& savedState)>;
  using FrameMaker = std::function<std::shared_ptr<Item>(platform::Rect frame)>;
  using TextMaker = std::function<std::shared_ptr<Item>(const std::string& text)>;
  using CubbyMaker = std::function<std::shared_ptr<Item>(const std::shared_ptr<Cubby>& cubby)>;
  std::string name;
  Maker initWithFrameSavedState;
  // The descriptor name (`information`), "File", "Separator", ...
  std::string informationName = {};
  // A fresh item (the add-item menus); empty for classes made only from a path.
  FrameMaker initWithFrame = nullptr;
  // The class's own pasteboard type and drag contents key; empty when its
  // items travel as file URLs.
  std::string pasteboardType = {};
  std::string dragContentsKey = {};
  TextMaker itemWithWebAddress = nullptr;
  TextMaker itemWithPanePath = nullptr;
  CubbyMaker itemWithCubby = nullptr;
};

// The record of class T, whose items come from T::itemWithFrame(frame, savedState).
template <class T>
ItemClass itemClassRecord(std::string name, std::string informationName = {}) {
  ItemClass record;
  record.name = std::move(name);
  record.informationName = std::move(informationName);
  record.initWithFrameSavedState = [](platform::Rect frame,
                                      const platform::PlistDictionary& state) {
    return std::shared_ptr<Item>(T::itemWithFrame(frame, state));
  };
  return record;
}

// The record answered by an item class's `information`.
class ItemInformation {
 public:
  ItemInformation() = default;
  ItemInformation(std::string name, const ItemClass* itemClass)
      : name_(std::move(name)), class_(itemClass) {}
  const std::string& name() const { return name_; }
  void setName(const std::string& name) { name_ = name; }
  // The described item class (never the record's own).
  const ItemClass* itemClass() const { return class_; }
  void setClass(const ItemClass* itemClass) { class_ = itemClass; }

 private:
  std::string name_;
  const ItemClass* class_ = nullptr;
};

// The registry of item classes. The classes built in this program are
// registered on first use; a test may add a stand-in. A second registration
// of a name replaces the first.
void registerItemClass(const ItemClass& itemClass);
void unregisterItemClass(const std::string& name);
// Takes a class out of the registry, built-in or not, as a program without it
// would be; unregisterItemClass gives a built-in class its place back.
void hideItemClass(const std::string& name);
// The registered class of exactly that stored name; null for any other name.
const ItemClass* itemClassNamed(const std::string& name);
// The registered class whose items travel under that pasteboard type.
const ItemClass* itemClassForPasteboardType(const std::string& type);
// Every registered class, in registration order.
std::vector<const ItemClass*> registeredItemClasses();
// The descriptor of a registered class; an empty one (no class) otherwise.
ItemInformation itemInformationForClassNamed(const std::string& name);

class Item : public std::enable_shared_from_this<Item>,
             public platform::MenuItemTarget,
             public VoiceControlResponder,
             public GridViewDelegate,
             public platform::PasteboardWriting {
 public:
  Item() = default;
  ~Item() override;
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;

  // --- makers: a registered item, or null
  static std::shared_ptr<Item> itemWithView(const std::shared_ptr<platform::View>& view,
                                            const std::optional<std::string>& name);
  static std::shared_ptr<Item> itemWithFrame(platform::Rect frame,
                                             const std::shared_ptr<platform::Image>& image,
                                             const std::optional<std::string>& name);
  static std::shared_ptr<Item> itemWithFrame(platform::Rect frame,
                                             const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();

  // --- initializers, run once by the makers on a fresh object
  // The designated one: stores the fields, ties an item view to the item and
  // registers it. An absent or empty identifier becomes a new UUID.
  bool initWithView(const std::shared_ptr<platform::View>& view,
                    const std::optional<std::string>& name,
                    const std::optional<std::string>& uniqueID);
  bool initWithView(const std::shared_ptr<platform::View>& view,
                    const std::optional<std::string>& name);
  bool initWithFrame(platform::Rect frame, const std::shared_ptr<platform::Image>& image,
                     const std::optional<std::string>& name);
  // Name and identifier from the state; an identifier that cannot name a
  // file is replaced by a new one. Sets no image.
  virtual bool initWithFrame(platform::Rect frame, const platform::PlistDictionary& savedState);

  // The class record of the item's own class.
  virtual const ItemClass& classRecord() const { return itemClass(); }

  // An item of the same class from this one's state, with a new identifier.
  virtual std::shared_ptr<Item> duplicate();
  virtual platform::PlistDictionary state() const;
  virtual std::string description() const { return "Generic Item"; }

  // --- fields
  bool selected() const { return selected_; }
  // From the moment a row schedules the item's `invoke` until it has run:
  // what the user chose for that invocation stays through the dismissal.
  bool invocationIsPending() const { return invocationIsPending_; }
  void setInvocationIsPending(bool flag) { invocationIsPending_ = flag; }
  bool removable() const { return removable_; }
  void setRemovable(bool flag) { removable_ = flag; }
  bool trashable() const { return trashable_; }
  void setTrashable(bool flag) { trashable_ = flag; }
  bool arrangeable() const { return arrangeable_; }
  void setArrangeable(bool flag) { arrangeable_ = flag; }
  bool invokable() const { return invokable_; }
  void setInvokable(bool flag) { invokable_ = flag; }
  bool wantsIdlesDuringActivation() const { return wantsIdlesDuringActivation_; }
  void setWantsIdlesDuringActivation(bool flag) { wantsIdlesDuringActivation_ = flag; }
  virtual bool mayUseInherentLabel() const { return mayUseInherentLabel_; }
  void setMayUseInherentLabel(bool flag) { mayUseInherentLabel_ = flag; }
  bool canReceiveCurrentDragOperation() const { return canReceiveCurrentDragOperation_; }
  virtual std::int32_t type() const { return kItemTypeGeneric; }
  std::int32_t dragability() const { return dragability_; }
  void setDragability(std::int32_t bits) { dragability_ = bits; }
  std::shared_ptr<TabRow> tabRow() const { return tabRow_.lock(); }
  void setTabRow(const std::shared_ptr<TabRow>& row) { tabRow_ = row; }
  const std::optional<std::string>& name() const { return name_; }
  void setName(const std::optional<std::string>& name) { name_ = name; }
  const std::string& uniqueID() const { return uniqueID_; }
  void setUniqueID(const std::string& uniqueID);
  const std::shared_ptr<platform::View>& view() const { return view_; }
  const std::any& representedObject() const { return representedObject_; }
  void setRepresentedObject(std::any object) { representedObject_ = std::move(object); }
  std::int64_t tag() const { return tag_; }
  void setTag(std::int64_t tag) { tag_ = tag; }
  std::int64_t index() const { return index_; }
  void setIndex(std::int64_t index) { index_ = index; }
  std::shared_ptr<RoundedRectangleView> popUpView() const { return popUpView_; }
  void setPopUpView(const std::shared_ptr<RoundedRectangleView>& view) { popUpView_ = view; }
  // The size the pop-up's contents asked for, before the panel fitted them.
  platform::Size popUpContentSize() const { return popUpContentSize_; }
  void setPopUpContentSize(platform::Size size) { popUpContentSize_ = size; }
  std::shared_ptr<ItemView> itemView() const { return itemView_.lock(); }
  void setItemView(const std::shared_ptr<ItemView>& view) { itemView_ = view; }

  // --- behaviour hooks
  virtual void idle() {}
  virtual float intrinsicAlphaValue() const { return 1.0f; }
  virtual std::optional<std::string> hotKeyIdentifier() const { return uniqueID_; }
  virtual bool shouldDismissQuorvantWhenInvoked() const { return true; }
  virtual bool supportsQuickRemoval() const { return false; }
  virtual void invoke() {}
  virtual void invokeContainedItems() {}
  void invokeByVoiceCommand(const std::string&) override { invoke(); }
  // The item's group: "Open NAME" and "Select NAME" for a named item voice
  // control may invoke, no phrases otherwise.
  virtual std::shared_ptr<SpeechRecognitionDetails> speechRecognitionDetails();
  virtual void performDataCycling() {}
  virtual bool performPasteboardCut() { return false; }
  virtual bool performPasteboardCopy() { return false; }
  virtual bool performPasteboardPaste() { return false; }
  virtual bool representsFileSystemItem() const { return false; }
  virtual bool represenedFileSystemItemExists() { return false; }
  virtual void setViewFrame(platform::Rect frame, bool animated);
  // The item view shows its image at the view's new size.
  virtual void noteViewFrameChanged();
  virtual void close() {}
  virtual bool canBeInvokedByVoiceControl() const { return true; }
  virtual bool previewable() const { return false; }
  virtual void preview() {}
  // Whether a pop-up preview is wanted once the item has stayed selected for
  // `delay` seconds (preset to 0.5; an item may change it).
  virtual bool shouldDisplayPopUpViewWithDelay(double& /*delay*/) const { return false; }
  virtual std::shared_ptr<platform::View> generatePopUpView() { return nullptr; }
  virtual void dismissPopUpView();
  virtual void wasSelected();
  virtual void wasDeselected();
  virtual void willBeRemovedFromTabBar() {}
  virtual void tabRowWillBeDisplayed() {}
  // The row shows the item's view: laid out or scrolled into the row. Told
  // again at every arrangement; items that make their images only once seen
  // make them here, before the row is drawn.
  virtual void becameVisible() {}
  // Asked on the main thread just before `becameVisible`: a job that draws
  // the item's images on any thread, touching only what it holds, so that a
  // row's newly seen items draw side by side. None when there is nothing to
  // draw; `becameVisible` then finds the results.
  virtual std::function<void()> visibilityWork() { return {}; }
  virtual void tabRowWillBeDismissed() {}

  // --- pasteboard: by default an item writes nothing; classes that go on
  // pasteboards as themselves name their type, with their state under it
  std::vector<std::string> writableTypesForPasteboard() const override { return {}; }
  // Written at once, never promised.
  virtual std::uint64_t writingOptionsForType(const std::string&) const { return 0; }
  std::optional<platform::PlistValue> pasteboardPropertyListForType(
      const std::string& type) const override;

  // --- drags
  // The item as the one thing a row drags: its view's frame and shown image.
  std::shared_ptr<platform::DraggingItem> draggingItem();
  // Every item hears these when a drag starts and ends; one that cannot take
  // the drag is dimmed meanwhile.
  virtual void setupForDragOperation(platform::DraggingInfo& drag, std::int32_t dragTypes);
  virtual void tearDownAfterDragOperation(platform::DraggingInfo& drag);
  virtual bool canReceiveDragOperation(platform::DraggingInfo&, std::int32_t /*dragTypes*/) {
    return false;
  }
  // A drop on the item; by default its row takes it.
  virtual bool receiveDragOperation(platform::DraggingInfo& drag,
                                    const std::vector<std::shared_ptr<DragItem>>& dragItems);

  // --- images and decorations
  virtual std::shared_ptr<platform::Image> getBaseIconImage() { return nullptr; }
  virtual std::shared_ptr<platform::Image> image() const;
  // Shows the image in the item view, decorated at 128 x 128 when the item
  // has any decoration; false without an item view. The image handed in is
  // never changed.
  virtual bool setImage(const std::shared_ptr<platform::Image>& image);
  // Main thread: the decorations `setImage` would draw over an image (the
  // image left empty), or none when it would draw none.
  std::optional<ImageManager::Decoration> decorationOfImage() const;
  // Puts an image, decorated already, in the item view; false without one.
  bool showImage(const std::shared_ptr<platform::Image>& shown);
  virtual bool decorateable() const { return false; }
  virtual std::optional<std::string> decorationKey() const;
  virtual std::int32_t labelDecorationStyle() const;
  virtual std::optional<std::string> inherentLabel() const { return std::nullopt; }

  // --- configure menu
  virtual bool configurable() const { return false; }
  virtual void configure() { dismissPopUpView(); }
  virtual std::vector<std::shared_ptr<platform::MenuItem>> configureMenuItems();
  virtual std::shared_ptr<platform::Menu> getDecorationMenu();
  // "Set Hot Key..." without a stored shortcut, else the "Hot Key" submenu
  // showing it; nothing for an item without a hot key identifier.
  void appendHotKeyMenuItems(std::vector<std::shared_ptr<platform::MenuItem>>& entries);
  // Asks for the item's hot key in the set-hot-key dialog, then binds all
  // item hot keys anew whatever the answer.
  void setHotKeySelected();
  void clearHotKey();
  // The Decorate submenu's headers get their label views here.
  virtual void menuTrackingWillBegin(const std::shared_ptr<platform::Menu>& menu);
  virtual void menuTrackingIsContinuing(const std::shared_ptr<platform::Menu>&) {}
  // Forgets the Decorate submenu of the menu that closed.
  virtual void menuTrackingDidFinish(const std::shared_ptr<platform::Menu>& menu);
  // A badge or tint cell was clicked: stores it, redraws, flashes the cell
  // and closes the menu.
  void itemWasSelected(const std::shared_ptr<GridViewItem>& cell, GridView& grid) override;
  void itemWillBeHighlighted(const std::shared_ptr<GridViewItem>&, GridView&) override {}

  // --- configure menu actions
  void decorate(const std::shared_ptr<platform::MenuItem>&) {}
  // Asks for the custom label; the icon is redrawn whatever the answer.
  void setCustomLabel(const std::shared_ptr<platform::MenuItem>& sender);
  void removeItemFromTabRowSelected(const std::shared_ptr<platform::MenuItem>& sender);

 protected:
  // Makes an item of class T and runs `init` on it; null when it fails.
  template <class T, class Init>
  static std::shared_ptr<T> make(Init&& init) {
    auto item = std::make_shared<T>();
    if (!init(*item)) return nullptr;
    return item;
  }

 private:
  bool selected_ = false;
  bool invocationIsPending_ = false;
  bool removable_ = false;
  bool trashable_ = false;
  bool arrangeable_ = false;
  bool invokable_ = true;
  bool wantsIdlesDuringActivation_ = false;
  bool mayUseInherentLabel_ = false;
  bool canReceiveCurrentDragOperation_ = false;
  std::int32_t dragability_ = 0;
  std::weak_ptr<TabRow> tabRow_;
  std::optional<std::string> name_;
  std::string uniqueID_;
  std::shared_ptr<platform::View> view_;
  std::any representedObject_;
  std::int64_t tag_ = 0;
  std::int64_t index_ = 0;
  std::shared_ptr<RoundedRectangleView> popUpView_;
  platform::Size popUpContentSize_;
  std::weak_ptr<ItemView> itemView_;
  bool registered_ = false;
};

// Whether an identifier from outside can key per-item files: not empty, at
// most 255 bytes, no "/" or NUL, not "." or "..".
bool isUsableUniqueID(const std::string& uniqueID);
