#pragma once
// A named, ordered collection of paths and embedded items behind one menu.
// Invoking it pops up the menu of its elements (MetaFolderItemMenus.cpp);
// the element entries' submenus are built only once the user rests on them.
// Drops of files, web addresses and embeddable items add elements.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Item/Custom/CustomItem.h"
#include "Item/Custom/MetaFolderElement.h"
#include "DragAndDrop/DragAndDrop.h"
#include "platform/Color.h"
#include "platform/RunLoop.h"

inline const std::string kMetaFolderItemName = "Meta-Folder";
inline const std::string kMetaFolderElementsKey = "Elements";
// Older states listed paths only; read, never written.
inline const std::string kMetaFolderItemPathsKey = "ItemPaths";

// Tags of the meta folder's menu entries.
inline constexpr long kMetaFolderElementMenuItemTag = 2567;
inline constexpr long kMetaFolderContentMenuItemTag = 9876;
inline constexpr long kMetaFolderActionMenuItemTag = 2345;
inline constexpr long kMetaFolderMoveMenuItemTag = 8367;

// What an element entry of the menu stands for, as the list was when the
// menu was built.
struct MenuInfo {
  std::shared_ptr<MetaFolderElement> element;
  std::int64_t index = 0;
  std::int64_t itemCount = 0;
  std::int64_t canMoveUpBy = 0;
  std::int64_t canMoveDownBy = 0;
};

class MetaFolderItem : public CustomItem,
                       public DragAndDropReceiver,
                       public platform::MenuDelegate {
 public:
  using MenuItemPtr = std::shared_ptr<platform::MenuItem>;
  using MenuPtr = std::shared_ptr<platform::Menu>;

  // File URLs, web page, auto-type and screen shot items, web addresses.
  static constexpr std::int32_t kReceivedDragTypes = 0x40B1;
  static constexpr double kDropNoticeDuration = 1.0;
  static constexpr double kDroppedWebPageConfigureDelay = 0.1;
  static constexpr double kTrackingInterval = 0.1;
  // A rest on an entry longer than this builds its submenu.
  static constexpr double kSubmenuDelay = 0.5;
  static constexpr double kPreviewSide = 200;

  // A new, empty meta folder named "Meta-Folder".
  static std::shared_ptr<MetaFolderItem> itemWithFrame(platform::Rect frame);
  static std::shared_ptr<MetaFolderItem> itemWithFrame(platform::Rect frame,
                                                       const platform::PlistDictionary& savedState);
  static const ItemClass& itemClass();
  const ItemClass& classRecord() const override { return itemClass(); }
  static ItemInformation information() {
    return ItemInformation(kMetaFolderItemName, &itemClass());
  }

  // --- item answers
  std::int32_t type() const override { return kItemTypeMetaFolder; }
  std::string description() const override { return "Meta-Folder Item"; }
  bool decorateable() const override { return true; }
  std::int32_t labelDecorationStyle() const override { return 1; }
  bool mayUseInherentLabel() const override;
  std::optional<std::string> inherentLabel() const override { return name(); }
  bool shouldDismissQuorvantWhenInvoked() const override { return false; }
  bool configurable() const override { return true; }
  void configure() override { invoke(); }
  std::shared_ptr<platform::Image> getBaseIconImage() override;
  void updateIcon() override;
  platform::PlistDictionary state() const override;
  std::vector<std::string> writableTypesForPasteboard() const override;

  // --- the element list
  const std::vector<std::shared_ptr<MetaFolderElement>>& elements() const { return elements_; }
  void addFileSystemItem(const std::string& path);
  void addWebPage(const std::string& address, const std::string& title);
  // Appends without saving; nothing for null.
  void addElement(const std::shared_ptr<MetaFolderElement>& element);
  void removeElement(const std::shared_ptr<MetaFolderElement>& element);
  // The last element with exactly that path.
  void removeElementWithFilePath(const std::string& path);
  void invokeContainedItems() override;
  // Whether some element has the element's path.
  bool elementIsInMetaFolder(const MetaFolderElement& element) const;

  // --- menu commands
  void primaryItemSelected(const MenuItemPtr& sender);
  void itemSelected(const MenuItemPtr& sender);
  void openAllItemsSelected(const MenuItemPtr& sender);
  void changeFolderNameSelected(const MenuItemPtr& sender);
  void addFileSystemItemSelected(const MenuItemPtr& sender);
  void addWebSiteSelected(const MenuItemPtr& sender);
  void addScreenShotSelected(const MenuItemPtr& sender);
  void addAutoTypeSelected(const MenuItemPtr& sender);
  void configureElementSelected(const MenuItemPtr& sender);
  void showInFinderSelected(const MenuItemPtr& sender);
  void shareViaEmailSelected(const MenuItemPtr& sender);
  void openInAppleScriptEditorSelected(const MenuItemPtr& sender);
  void locateMissingItemSelected(const MenuItemPtr& sender);
  void removeItemSelected(const MenuItemPtr& sender);
  void moveToTabRowSelected(const MenuItemPtr& sender);
  void quitItemSelected(const MenuItemPtr& sender);
  void forceQuitItemSelected(const MenuItemPtr& sender);
  void showPackageContentsSelected(const MenuItemPtr& sender);
  void moveUpSelected(const MenuItemPtr& sender);
  void moveDownSelected(const MenuItemPtr& sender);
  void moveHereSelected(const MenuItemPtr& sender);
  void dummy(const MenuItemPtr&) {}

  // --- voice
  std::shared_ptr<SpeechRecognitionDetails> speechRecognitionDetails() override;
  void invokeByVoiceCommand(const std::string& phrase) override;

  // --- drops
  // The kinds whose classes exist; file URLs always.
  static std::int32_t receivedDragTypes();
  bool canReceiveDragOperation(platform::DraggingInfo& drag, std::int32_t dragTypes) override;
  bool receiveDragOperation(platform::DraggingInfo& drag,
                            const std::vector<std::shared_ptr<DragItem>>& dragItems) override;
  bool wantsOwnershipOfReceivedItem(const std::shared_ptr<Item>&) override {
    return incorporatedDraggedItem_;
  }

  // --- menus (MetaFolderItemMenus.cpp)
  MenuPtr menuForInvocation();
  void invoke() override;
  std::vector<MenuItemPtr> configureMenuItems() override;
  void menuTrackingIsContinuing(const MenuPtr& menu) override;
  void menuDidClose(platform::Menu& menu) override;
  void menuTrackingDidFinish(const MenuPtr& menu) override;
  void menuWillHighlightItem(platform::Menu& menu, const MenuItemPtr& item) override;
  MenuPtr menuForElement(const std::shared_ptr<MetaFolderElement>& element,
                         const std::shared_ptr<MenuInfo>& info);
  MenuPtr menuForFileElement(const std::shared_ptr<MetaFolderElement>& element,
                             const std::shared_ptr<MenuInfo>& info);
  MenuPtr menuForFolderElement(const std::shared_ptr<MetaFolderElement>& element,
                               const std::shared_ptr<MenuInfo>& info);
  MenuPtr menuForQuorvantItemElement(const std::shared_ptr<MetaFolderElement>& element,
                                     const std::shared_ptr<MenuInfo>& info);
  MenuPtr menuForMissingElement(const std::shared_ptr<MetaFolderElement>& element);
  MenuPtr menuForFileAtPath(const std::string& path, const std::shared_ptr<MenuInfo>& info);
  MenuPtr menuForFolderAtPath(const std::string& path, const std::shared_ptr<MenuInfo>& info);
  void addMoveOptionsToMenu(platform::Menu& menu, const std::shared_ptr<MenuInfo>& info);
  void addElementEntries(platform::Menu& menu, const std::shared_ptr<MetaFolderElement>& element,
                         const std::shared_ptr<MenuInfo>& info);
  void setBoldName(const std::string& name, const platform::Color& color,
                   platform::MenuItem& entry);
  std::shared_ptr<platform::Image> imageForElement(const MetaFolderElement& element);
  static std::shared_ptr<platform::Image> imageForFileSystemItemAtPath(const std::string& path);

  // --- menu state, for the row and tests
  const MenuPtr& invocationMenu() const { return invocationMenu_; }
  const MenuPtr& moveMenu() const { return moveMenu_; }
  std::int64_t indexOfCurrentlyHighlighedMetaFolderItem() const {
    return indexOfCurrentlyHighlighedMetaFolderItem_;
  }
  std::int64_t firstMetaDataItemIndexOffset() const { return firstMetaDataItemIndexOffset_; }
  bool incorporatedDraggedItem() const { return incorporatedDraggedItem_; }

 private:
  bool initEmpty(platform::Rect frame);
  bool initFromState(platform::Rect frame, const platform::PlistDictionary& savedState);
  void initialize();
  platform::Rect newElementFrame() const;
  std::shared_ptr<MetaFolderItem> self();
  void save();
  void addEmbeddedElementOfType(std::int32_t type);
  void refreshMovePreview(const MenuItemPtr& highlighted, const MenuPtr& menu);
  void trackMenu(const MenuPtr& menu);
  // An element's 16-point image, made when its row is first drawn and shared
  // by every entry of the same menu opening that shows the element.
  using ElementImages =
      std::unordered_map<std::shared_ptr<MetaFolderElement>, std::shared_ptr<platform::Image>>;
  std::shared_ptr<ElementImages> currentElementImages();
  void setElementImage(platform::MenuItem& entry, const std::shared_ptr<MetaFolderElement>& element,
                       const std::shared_ptr<ElementImages>& images);
  MenuItemPtr entry(const std::string& title, void (MetaFolderItem::*action)(const MenuItemPtr&));

  std::vector<std::shared_ptr<MetaFolderElement>> elements_;
  MenuPtr invocationMenu_;
  MenuPtr moveMenu_;
  // The current opening's images; entries keep theirs after it ends.
  std::shared_ptr<ElementImages> elementImages_;
  std::shared_ptr<platform::RunLoopTimer> keyWatchTimer_;
  std::weak_ptr<platform::MenuItem> lastHighlightedMenuItem_;
  double menuItemHighlightDate_ = 0;
  std::int64_t indexOfCurrentlyHighlighedMetaFolderItem_ = 0;
  std::int64_t firstMetaDataItemIndexOffset_ = 0;
  bool incorporatedDraggedItem_ = false;
};
