#pragma once
// One horizontal strip of the panel: shows its provider's items in equal
// square cells, scrolls them behind more indicators, keeps one selection
// that keys and the pointer move, acts on it, and rebuilds when its
// provider's content changes. The row is flipped. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DragAndDrop/DragAndDrop.h"
#include "TabRow/DragButton.h"
#include "TabRow/TabRowHost.h"
#include "Views/EventCaptureView.h"
#include "Views/LabelView.h"
#include "Views/RoundedRectangleView.h"
#include "platform/Button.h"
#include "platform/Event.h"
#include "platform/Menu.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"

class DragItem;
class Item;
class ProviderSelector;
class QuorvantAction;
class SpeechRecognitionDetails;
class Timer;
class TabRowProvider;
class TabRowProviderInformation;

enum SelectionMethod : std::int32_t {
  kSelectionMethodNone = 0,
  kSelectionMethodKeyboard = 1,
  kSelectionMethodMouse = 2,
};

inline constexpr double kSelectedItemHaloMaximumBorderWidth = 3;
inline constexpr double kSelectedItemHaloMaximumCornerRadius = 10;

// The dragged types a row registers for, in order.
const std::vector<std::string>& tabRowDraggedTypes();

class TabRow : public RoundedRectangleView,
               public EventCaptureViewDelegate,
               public DragButtonTarget,
               public platform::MenuDelegate,
               public platform::DraggingSource,
               public DragAndDropSource,
               public DragAndDropReceiver {
 public:
  struct Key {
   private:
    friend class TabRow;
    Key() = default;
  };
  TabRow(Key, platform::Rect frame);
  ~TabRow() override;

  static std::shared_ptr<TabRow> initWithHostView(const std::shared_ptr<TabRowHost>& hostView,
                                                  platform::Rect frame,
                                                  const std::shared_ptr<TabRowProvider>& provider);

  bool isFlipped() const override { return true; }
  bool allowsVibrancy() const { return true; }

  // --- frame and items
  void setFrame(platform::Rect frame, platform::Size haloSize, bool withAnimate);
  using View::setFrame;
  platform::Size itemSize() const { return itemSize_; }
  platform::Size haloSize() const { return haloSize_; }
  std::int64_t numberOfItems();
  std::int64_t keptNumberOfItems() const { return numberOfItems_; }
  void haveProviderCreateItems();
  void haveProviderDeleteItems();
  void getItems();
  void releaseItems();
  void maintainItemViewOrdering();
  void arrangeItemsWithMaintainScrollOffset(bool maintainScrollOffset, bool animate);
  void adjustItemsVisibility();
  // While the panel's content waits to fade in, newly seen items draw their
  // images in the background and show them when drawn: no one sees them
  // before, and the show does not wait for them.
  void setDrawsNewlySeenItemsInBackground(bool inBackground) {
    drawsNewlySeenItemsInBackground_ = inBackground;
  }
  void presentItemsAnimated(bool animated);
  void scrollItemsBy(std::int64_t steps);
  std::int64_t indexScrollOffset() const { return indexScrollOffset_; }
  std::int64_t distanceBetweenItems() const { return distanceBetweenItems_; }
  std::int64_t indexOfLeftMostVisibleItem() const { return indexOfLeftMostVisibleItem_; }
  std::int64_t indexOfRightMostVisibleItem() const { return indexOfRightMostVisibleItem_; }
  bool itemsHaveBeenCreated() const { return itemsHaveBeenCreated_; }
  // The items whose views are in the row now: those on screen and a row's
  // width either side. The others' views wait outside the row, hidden.
  const std::vector<std::shared_ptr<Item>>& placedItems() const { return placedItems_; }

  // --- more indicators
  void showLeftMoreIndicator(bool show);
  void showRightMoreIndicator(bool show);
  bool leftMoreIndicatorIsVisible() const { return leftMoreIndicatorIsVisible_; }
  bool rightMoreIndicatorIsVisible() const { return rightMoreIndicatorIsVisible_; }
  void arrangeMoreIndicators();
  void enterLeftMoreIndicatorHoverState();
  void enterRightMoreIndicatorHoverState();
  void exitLeftMoreIndicatorHoverState();
  void exitRightMoreIndicatorHoverState();
  void exitMoreIndicatorHoverStates();
  void invokeLeftMoreIndicator();
  void invokeRightMoreIndicator();
  std::shared_ptr<platform::View> leftMoreIndicatorView() const { return leftMoreIndicatorView_; }
  std::shared_ptr<platform::View> rightMoreIndicatorView() const { return rightMoreIndicatorView_; }

  // --- provider
  void setProvider(const std::shared_ptr<TabRowProvider>& provider);
  std::shared_ptr<TabRowProvider> provider() const { return provider_; }
  void informProviderItsItemsWillBeDisplayed();
  void informProviderItsItemsWillBeDismissed();
  void createProviderSelector();
  void arrangeProviderSelector();
  void updateProviderName();
  std::shared_ptr<ProviderSelector> providerSelector() const { return providerSelector_; }
  void showInstructionalMessage(const std::string& message);
  void hideInstructionalMessage();
  std::shared_ptr<LabelView> instructionalMessageLabel() const {
    return instructionalMessageLabel_;
  }
  void setHilited(bool hilited);
  void settingsChanged();
  void idle();

  // --- selection and actions
  void createSelectionViews();
  void setSelectedItem(const std::shared_ptr<Item>& item, SelectionMethod method);
  // Stores the field only.
  void setSelectedItem(const std::shared_ptr<Item>& item) { selectedItem_ = item; }
  std::shared_ptr<Item> selectedItem() const { return selectedItem_; }
  void showButtonsForItem(const std::shared_ptr<Item>& item);
  void selectItemAtIndexOrNearest(std::int64_t index, int actionCode, SelectionMethod method);
  void selectItemAtIndexOrNearest(std::int64_t index);
  void selectInitialItem();
  std::int64_t indexOfSelectedItem() const;
  void gainActiveStatusAsDefault(bool asDefault);
  void relinquishActiveStatus();
  bool hasActiveStatus() const { return hasActiveStatus_; }
  bool handleAction(const std::shared_ptr<QuorvantAction>& action);
  void keyDown(const platform::Event& event) override;
  void invokeAllItems();
  bool removeItemFromTabRow(const std::shared_ptr<Item>& item, bool withConfirmation);
  bool trashItem(const std::shared_ptr<Item>& item);
  bool moveItem(const std::shared_ptr<Item>& item, const std::string& toFolderAtPath);
  bool itemSelectionEnabled() const { return itemSelectionEnabled_; }

  std::shared_ptr<RoundedRectangleView> selectedItemHalo() const { return selectedItemHalo_; }
  std::shared_ptr<LabelView> selectedItemLabel() const { return selectedItemLabel_; }
  std::shared_ptr<platform::Button> selectedItemRemoveButton() const {
    return selectedItemRemoveButton_;
  }
  std::shared_ptr<platform::Button> selectedItemConfigureButton() const {
    return selectedItemConfigureButton_;
  }
  std::shared_ptr<EventCaptureView> selectedItemEventCaptureView() const {
    return selectedItemEventCaptureView_;
  }

  // --- the selection's configure menu (TabRowMenus.cpp)
  void configureItemButtonPressed();
  // Method 0 hangs the menu under the configure button; any other from the
  // item's view.
  void configureSelectedItemWithMethod(int method);
  void identifyMissingFileSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void removeItemSelected(const std::shared_ptr<platform::MenuItem>& sender);
  void trackMenu(const std::shared_ptr<platform::Menu>& menu);
  void menuDidClose(platform::Menu& menu) override;
  void menuWillHighlightItem(platform::Menu& menu,
                             const std::shared_ptr<platform::MenuItem>& item) override;
  void rightMouseUp(const platform::Event& event, EventCaptureView& view) override;
  void mouseUp(const platform::Event& event, EventCaptureView& view) override;
  // The menu's key watch while the configure menu is open.
  std::shared_ptr<platform::RunLoopTimer> keyWatchTimer() const { return keyWatchTimer_; }

  // --- buttons, pointer and the panel's show and dismiss steps
  void createButtons();
  void arrangeButtons();
  std::shared_ptr<platform::Button> deleteButton() const { return deleteButton_; }
  std::shared_ptr<platform::Button> addButton() const { return addButton_; }
  std::shared_ptr<DragButton> dragButton() const { return dragButton_; }
  bool canBeDeleted() const { return canBeDeleted_; }
  void setCanBeDeleted(bool flag);
  bool canBeMoved() const { return canBeMoved_; }
  void setCanBeMoved(bool flag) { canBeMoved_ = flag; }
  // Fade the row button in or out; nothing fades in while a drag is registered.
  void showDeleteButton(bool show, bool animate);
  void showDragButton(bool show, bool animate);
  void showAddButton(bool show, bool animate);
  bool deleteButtonShown() const { return deleteButtonShown_; }
  bool addButtonShown() const { return addButtonShown_; }
  bool dragButtonShown() const { return dragButtonShown_; }
  void deleteTabButtonPressed();
  void addButtonPressed();
  // Once its deletion was confirmed the row's own buttons do nothing: the
  // host keeps it on screen a moment longer.
  bool isBeingDeleted() const { return beingDeleted_; }
  // The host kept the row after all (it became the last one): its buttons work again.
  void deletionWasAbandoned() { beingDeleted_ = false; }
  void mouseEntered(const platform::Event& event) override;
  void mouseExited(const platform::Event& event) override;
  void mouseMovedWithinViewFromLocation(platform::Point from, platform::Point to);
  // The pointer at `location` (row coordinates) is far enough from the
  // mouse-down on an item to start dragging it.
  bool mouseHasMovedFarEnoughToDragItem(platform::Point location) const;
  bool mouseWithinProviderSelector() const { return mouseWithinProviderSelector_; }
  bool handlingMouseDownEvent() const { return handlingMouseDownEvent_; }
  std::shared_ptr<Item> itemUnderMouseDownEvent() const { return itemUnderMouseDownEvent_; }
  const std::optional<platform::Event>& mouseDownEvent() const { return mouseDownEvent_; }
  std::shared_ptr<platform::DraggingSession> draggingSession() const { return draggingSession_; }
  void setDraggingSession(const std::shared_ptr<platform::DraggingSession>& session) {
    draggingSession_ = session;
  }
  // Consecutive pointer moves inside any row's add-button territory.
  static std::int64_t mouseWithinShownTerritoryCount();
  static void setMouseWithinShownTerritoryCount(std::int64_t count);
  // Clicks on the row outside the selection.
  void mouseUp(const platform::Event& event) override;
  void rightMouseUp(const platform::Event& event) override;
  using platform::View::mouseDown;
  void mouseDown(const platform::Event& event, EventCaptureView& view) override;

  // --- the provider menus (TabRowMenus.cpp)
  void popUpProviderSelectorMenuWithEvent(const platform::Event& event);
  void providerSelected(const std::shared_ptr<platform::MenuItem>& sender);
  std::vector<std::shared_ptr<TabRowProviderInformation>> tabRowProviderInformations() const;
  // The selector menu as it would pop up now (also what the pop-up shows).
  std::shared_ptr<platform::Menu> createProviderSelectorMenuWithEvent(const platform::Event& event);
  std::shared_ptr<platform::Menu> createProviderConfigureMenu();
  void popUpProviderConfigureMenu();
  void popUpProviderConfigureMenuAtLocation(platform::Point windowLocation);
  static constexpr long kProviderSelectorMenuItemTag = 92738;
  void noteEnvironment(const platform::PlistDictionary& environment);
  void hostViewWillBeDisplayed();
  void hostViewWasDisplayed();
  void hostViewWillBeDismissed();
  void hostViewWasDismissed();
  void mouseDownInButton(const platform::Event& event) override;
  void mouseUpForButton(const platform::Event& event) override;
  // A mouse-up the application's event monitor saw: no mouse-down is being
  // handled any more.
  void mouseUpEventMonitored(const platform::Event& event);

  // --- refresh and voice phrases
  void itemsHaveChangedWithMaintainSelection(bool maintainSelection, bool maintainScrollOffset);
  void itemsHaveChangedWithMaintainSelection(bool maintainSelection, bool maintainScrollOffset,
                                             bool ignoreDragOperation);
  // The drag registry calls this when a drag ends: a refresh asked during
  // the drag runs now.
  void dragOperationDidEnd();
  // A refresh still waiting for its delay runs now, so that the panel is
  // shown with it rather than redrawn a moment later.
  void runScheduledRefresh();

  // --- drag destination (TabRowDrags.cpp): every drag that enters is
  // registered with the controller, which prepares all rows at once
  platform::DragOperation draggingEntered(platform::DraggingInfo& drag) override;
  void draggingExited(platform::DraggingInfo& drag) override;
  bool prepareForDragOperation(platform::DraggingInfo&) override { return true; }
  bool performDragOperation(platform::DraggingInfo& drag) override;
  void concludeDragOperation(platform::DraggingInfo& drag) override;
  void draggingEnded(platform::DraggingInfo& drag) override;
  // Starts dragging one of the row's items (the pointer moved far enough
  // from a mouse-down on it): by its dragability the item is watched,
  // dimmed and/or taken out of the row, a gap standing in its place.
  void dragItem(const std::shared_ptr<Item>& item);
  // --- the row as the source of an item drag
  platform::DragOperation draggingSessionSourceOperationMaskForDraggingContext(
      platform::DraggingSession& session, platform::DraggingContext context) override;
  void draggingSessionWillBeginAtPoint(platform::DraggingSession&, platform::Point) override;
  void draggingSessionMovedToPoint(platform::DraggingSession&, platform::Point) override {}
  void draggingSessionEndedAtPoint(platform::DraggingSession& session, platform::Point point,
                                   platform::DragOperation operation) override;
  // The mouse-button watch of an item drag with dragability bit 8.
  void monitorMouseForDragging();
  // DragAndDropSource: the registry ended the drag; the item goes back to
  // where it was unless its receiver keeps it.
  void draggedItem(const std::shared_ptr<Item>& item,
                   const std::shared_ptr<DragAndDropReceiver>& wasReceived) override;
  // Asks the user whether the item stays in its row.
  void dragWasNotReceived(const std::shared_ptr<Item>& item) override;
  // DragAndDropReceiver: a row keeps every item dropped on it.
  bool wantsOwnershipOfReceivedItem(const std::shared_ptr<Item>&) override { return true; }
  // The placeholder monitor's tick: the placeholder follows the pointer
  // across the strips left of the item views.
  void monitorDrag();
  void removeDragPlaceholerItems();
  // The row watches the pointer itself while a drag is registered.
  bool wantsPeriodicDraggingUpdates() const override { return false; }
  void updateDraggingItemsForDrag(platform::DraggingInfo&) override {}
  bool isInterestedInDragOperation(platform::DraggingInfo&) const { return true; }
  // A new drag was registered: no selection, the row's buttons fade out and
  // every item learns whether it can take the drag.
  void setupForDragOperation(platform::DraggingInfo& drag, std::int32_t dragTypes);
  // The registered drag ended: no hilite, every item restored.
  void tearDownAfterDragOperation(platform::DraggingInfo& drag);
  // A drop on the row, or on an item that hands its drops to the row.
  bool receiveDragOperation(platform::DraggingInfo& drag,
                            const std::vector<std::shared_ptr<DragItem>>& dragItems);
  std::vector<std::shared_ptr<SpeechRecognitionDetails>> getSpeechRecognitionDetails();
  bool respondingToChangedItems() const { return respondingToChangedItems_; }
  void setRespondingToChangedItems(bool flag) { respondingToChangedItems_ = flag; }
  bool nestedChangeRecorded() const { return nestedChangeRecorded_; }
  void setNestedChangeRecorded(bool flag) { nestedChangeRecorded_ = flag; }
  bool isDefaultCommandTabRow() const { return isDefaultCommandTabRow_; }
  void setIsDefaultCommandTabRow(bool flag) { isDefaultCommandTabRow_ = flag; }
  bool isDefaultOptionTabRow() const { return isDefaultOptionTabRow_; }
  void setIsDefaultOptionTabRow(bool flag) { isDefaultOptionTabRow_ = flag; }
  // The state file's entry for a provider class this build lacks: written back
  // as it came while the row shows nothing else; any provider drops it.
  const std::optional<platform::PlistDictionary>& keptStateEntry() const { return keptStateEntry_; }
  void setKeptStateEntry(std::optional<platform::PlistDictionary> entry) {
    keptStateEntry_ = std::move(entry);
  }
  std::uint64_t index() const { return index_; }
  void setIndex(std::uint64_t index) { index_ = index; }
  bool handlingCurrentDragOperation() const { return handlingCurrentDragOperation_; }
  void setHandlingCurrentDragOperation(bool flag) { handlingCurrentDragOperation_ = flag; }
  std::int64_t dragAndDropPlaceholderIndex() const { return dragAndDropPlaceholderIndex_; }
  void setDragAndDropPlaceholderIndex(std::int64_t index) { dragAndDropPlaceholderIndex_ = index; }
  std::shared_ptr<Timer> dragMonitor() const { return dragMonitor_; }
  std::shared_ptr<platform::RunLoopTimer> draggingSessionMouseWatchTimer() const {
    return draggingSessionMouseWatchTimer_;
  }
  std::int64_t dragItemInitialIndex() const { return dragItemInitialIndex_; }

  void setDragMonitor(const std::shared_ptr<Timer>& timer) { dragMonitor_ = timer; }
  const std::vector<std::shared_ptr<Item>>& items() const { return items_; }
  void setItems(const std::vector<std::shared_ptr<Item>>& items) { items_ = items; }
  std::shared_ptr<TabRowHost> hostView() const { return hostView_.lock(); }
  void setHostView(const std::shared_ptr<TabRowHost>& host) { hostView_ = host; }

  static constexpr double kRefreshDelay = 0.025;
  static constexpr double kInvokeDelay = 0.001;
  static constexpr double kButtonRevealDelay = 0.5;
  static constexpr double kSelectionLockDuration = 0.25;
  static constexpr double kHoverScrollInterval = 0.1;
  static constexpr float kFadeInStep = 0.05f;
  static constexpr float kButtonFadeDuration = 0.1f;
  // How far the pointer moves from a mouse-down on an item before it drags.
  static constexpr double kDragStartDistance = 8;
  static constexpr int kLastFadedItem = 50;

  // The row's image buttons: image only, borderless, momentary, hidden and
  // clear until the row reveals them.
  static std::shared_ptr<platform::Button> prepareHiddenButton(
      const std::shared_ptr<platform::Button>& button,
      const std::shared_ptr<platform::Image>& image);

 private:
  std::shared_ptr<TabRow> self() { return std::static_pointer_cast<TabRow>(shared_from_this()); }
  std::weak_ptr<TabRow> weakSelf() { return self(); }
  void rebuild(bool maintainSelection, bool maintainScrollOffset);
  void reselect(std::int64_t index, std::optional<std::string> uniqueID,
                std::optional<std::string> name, bool maintainSelection, bool maintainScrollOffset);
  void finishRefresh(bool maintainSelection, bool maintainScrollOffset);
  void endSelectionLock();
  void invokeSelection(int code);
  bool finishRemoval(const std::shared_ptr<Item>& item, bool freeIcon, bool keepSelection);
  void showMoreIndicator(bool left, bool show);
  platform::Rect frameAtPosition(std::int64_t position) const;
  // Puts the views of the items near the row's visible part in the row and
  // frames them; the views of the others leave it.
  void placeItemViews(bool animate);
  // Where the row shows the item, placed or not.
  platform::Rect frameOfItem(const std::shared_ptr<Item>& item) const;

  std::shared_ptr<platform::Button> deleteButton_;
  std::shared_ptr<platform::Button> addButton_;
  std::shared_ptr<DragButton> dragButton_;
  bool deleteButtonShown_ = false, addButtonShown_ = false, dragButtonShown_ = false;
  bool itemsHaveBeenCreated_ = false;
  bool hasActiveStatus_ = false;
  bool handlingMouseDownEvent_ = false;
  bool mouseWithinProviderSelector_ = false;
  bool beingDeleted_ = false;
  bool itemSelectionEnabled_ = true;
  bool drawsNewlySeenItemsInBackground_ = false;
  bool leftMoreIndicatorIsVisible_ = false, rightMoreIndicatorIsVisible_ = false;
  std::int64_t numberOfItems_ = -1;
  std::int64_t indexOfLeftMostVisibleItem_ = -1, indexOfRightMostVisibleItem_ = -1;
  std::int64_t distanceBetweenItems_ = 0;
  std::int64_t indexScrollOffset_ = 0;
  std::int64_t dragItemInitialIndex_ = -1;
  // The item under the last mouse-down on the selection and that event; the
  // session of the item drag this row started.
  std::shared_ptr<Item> itemUnderMouseDownEvent_;
  std::optional<platform::Event> mouseDownEvent_;
  std::shared_ptr<platform::DraggingSession> draggingSession_;
  std::shared_ptr<platform::RunLoopTimer> draggingSessionMouseWatchTimer_;
  platform::Size itemSize_{0, 0};
  platform::Size haloSize_{0, 0};
  platform::Rect selfBounds_;
  std::shared_ptr<RoundedRectangleView> selectedItemHalo_;
  // Delayed performs of this row; dropping it cancels them.
  platform::PerformToken performToken_;
  std::shared_ptr<LabelView> selectedItemLabel_;
  std::shared_ptr<platform::Button> selectedItemRemoveButton_, selectedItemConfigureButton_;
  std::shared_ptr<EventCaptureView> selectedItemEventCaptureView_;
  std::shared_ptr<ProviderSelector> providerSelector_;
  std::shared_ptr<LabelView> instructionalMessageLabel_;
  std::shared_ptr<platform::View> leftMoreIndicatorView_, rightMoreIndicatorView_;
  std::shared_ptr<Timer> leftMoreIndicatorTimer_, rightMoreIndicatorTimer_;
  bool canBeDeleted_ = false, canBeMoved_ = false;
  bool isDefaultCommandTabRow_ = false, isDefaultOptionTabRow_ = false;
  std::optional<platform::PlistDictionary> keptStateEntry_;
  bool respondingToChangedItems_ = false, nestedChangeRecorded_ = false;
  bool nestedChangeIgnoresDrag_ = false;
  // The flags of the refresh waiting for its delay.
  std::optional<std::pair<bool, bool>> scheduledRefresh_;
  // The re-selection of a refresh that landed while selection was locked.
  std::function<void()> pendingReselection_;
  // A refresh asked while a drag was registered, kept for the drag's end.
  std::optional<std::pair<bool, bool>> refreshDeferredByDrag_;
  bool handlingCurrentDragOperation_ = false;
  std::shared_ptr<TabRowProvider> provider_;
  std::uint64_t index_ = 0;
  std::int64_t dragAndDropPlaceholderIndex_ = -1;
  std::shared_ptr<Item> selectedItem_;
  std::vector<std::shared_ptr<Item>> items_;
  // Positions [placedBegin_, placedEnd_) of items_, whose views are placed.
  std::vector<std::shared_ptr<Item>> placedItems_;
  std::int64_t placedBegin_ = 0, placedEnd_ = 0;
  std::weak_ptr<TabRowHost> hostView_;
  std::shared_ptr<Timer> dragMonitor_;
  bool hilited_ = false;
  std::shared_ptr<platform::RunLoopTimer> keyWatchTimer_;
};
