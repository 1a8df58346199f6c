// The row's deferred refresh, its voice phrases, and its show and dismiss
// steps, buttons and pointer tracking.
#include <algorithm>
#include <cmath>

#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/ProviderSelector.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowServices.h"
#include "TabRowProvider/SpeechRecognitionDetails.h"
#include "TabRowProvider/TabRowProvider.h"
#include "common/Timer.h"
#include "maker-common/Threads.h"
#include "platform/Animation.h"
#include "platform/Bundle.h"

// ------------------------------------------------------------ refresh

void TabRow::itemsHaveChangedWithMaintainSelection(bool maintainSelection,
                                                   bool maintainScrollOffset) {
  // This form never bypasses a running drag.
  itemsHaveChangedWithMaintainSelection(maintainSelection, maintainScrollOffset, false);
}

// The refresh gate. While a drag runs, and the caller does not ignore it, only the first request's
// flags are kept for dragOperationDidEnd. While a refresh is already in flight, a request only
// marks that a change is pending. Otherwise the flags are stored and runScheduledRefresh is queued
// on the main thread after kRefreshDelay.
void TabRow::itemsHaveChangedWithMaintainSelection(bool maintainSelection,
                                                   bool maintainScrollOffset,
                                                   bool ignoreDragOperation) {
  if (tabrow::dragOperationIsInProgress() && !ignoreDragOperation) {
    // Kept for the drag's end rather than lost: the first request's flags.
    if (!refreshDeferredByDrag_) refreshDeferredByDrag_ = {maintainSelection, maintainScrollOffset};
    return;
  }
  // Any number of nested requests collapse into one rerun. Their own flags are dropped;
  // finishRefresh reruns with the flags of the refresh that is finishing.
  if (respondingToChangedItems_) {
    nestedChangeRecorded_ = true;
    // The mark is sticky: if even one nested request ignored the drag, the rerun ignores it too.
    if (ignoreDragOperation) nestedChangeIgnoresDrag_ = true;
    return;
  }
  // Set before anything is queued, so requests that arrive before the delayed block runs are
  // counted as nested and do not queue a second refresh.
  respondingToChangedItems_ = true;
  scheduledRefresh_ = {maintainSelection, maintainScrollOffset};
  auto weak = weakSelf();
  // The block holds the row weakly. If the row is gone before the delay ends, nothing runs.
  executeBlockOnMainThread(
      [weak] {
        if (auto row = weak.lock()) row->runScheduledRefresh();
      },
      kRefreshDelay);
}

void TabRow::runScheduledRefresh() {
  // The flags are taken and cleared before rebuilding, so a second run with nothing scheduled does
  // nothing.
  if (!scheduledRefresh_) return;
  auto [maintainSelection, maintainScrollOffset] = *scheduledRefresh_;
  scheduledRefresh_.reset();
  rebuild(maintainSelection, maintainScrollOffset);
}

// Replays the refresh that a drag deferred. Passing ignoreDragOperation as true keeps it from
// being deferred again while the drag flag still reads as set.
void TabRow::dragOperationDidEnd() {
  if (!refreshDeferredByDrag_) return;
  auto [selection, offset] = *refreshDeferredByDrag_;
  refreshDeferredByDrag_.reset();
  itemsHaveChangedWithMaintainSelection(selection, offset, true);
}

// The selection's index, uniqueID and name are captured before the items are released, because the
// selected item itself does not survive. The provider rebuilds its items, the host re-reads the
// row, and the items are laid out without animation. Reselection, when it is asked for, runs
// later, after kRefreshDelay; without it the refresh finishes at once.
void TabRow::rebuild(bool maintainSelection, bool maintainScrollOffset) {
  auto keep = self();
  // With no selection, index 0 is remembered, so a later reselection by index starts at the first
  // item.
  const std::int64_t index = selectedItem_ ? selectedItem_->index() : 0;
  std::optional<std::string> uniqueID, name;
  if (selectedItem_) {
    uniqueID = selectedItem_->uniqueID();
    name = selectedItem_->name();
  }
  if (provider_) provider_->itemsWillBeDismissed();
  setSelectedItem(nullptr, kSelectionMethodNone);
  releaseItems();
  haveProviderDeleteItems();
  haveProviderCreateItems();
  if (auto host = hostView()) host->tabRowItemsHaveChanged(keep);
  getItems();
  arrangeItemsWithMaintainScrollOffset(maintainScrollOffset, false);
  presentItemsAnimated(false);
  if (maintainSelection) {
    auto weak = weakSelf();
    executeBlockOnMainThread(
        [weak, index, uniqueID, name, maintainSelection, maintainScrollOffset] {
          if (auto row = weak.lock())
            row->reselect(index, uniqueID, name, maintainSelection, maintainScrollOffset);
        },
        kRefreshDelay);
  } else {
    finishRefresh(maintainSelection, maintainScrollOffset);
  }
}

// Looks the item up first by uniqueID, then by name, then by its old index or the nearest one to
// it. While item selection is disabled the attempt is stored and retried later. Until then
// respondingToChangedItems_ stays true, so further changes are only recorded as nested.
void TabRow::reselect(std::int64_t index, std::optional<std::string> uniqueID,
                      std::optional<std::string> name, bool maintainSelection,
                      bool maintainScrollOffset) {
  if (!itemSelectionEnabled_) {
    // An animated layout holds selection for a moment: the refresh stays
    // open and re-selects when the lock ends.
    auto weak = weakSelf();
    // A newer pending reselection replaces an older one, so only the latest retry runs.
    pendingReselection_ = [weak, index, uniqueID, name, maintainSelection, maintainScrollOffset] {
      if (auto row = weak.lock())
        row->reselect(index, uniqueID, name, maintainSelection, maintainScrollOffset);
    };
    return;
  }
  std::shared_ptr<Item> found;
  if (uniqueID) {
    // The registry spans every row: take its item only when this row shows it.
    auto item = tabrow::registeredItemWithUniqueID(*uniqueID);
    if (item && std::find(items_.begin(), items_.end(), item) != items_.end()) found = item;
  }
  // An empty name names nothing: unnamed items (day headers) are found by
  // their place, not taken for the last unnamed one.
  if (!found && name && !name->empty()) {
    // There is no break, so when names repeat the last matching item wins.
    for (const auto& item : items_)
      if (item->name() == name) found = item;
  }
  if (found)
    setSelectedItem(found, kSelectionMethodNone);
  else
    selectItemAtIndexOrNearest(index, 1, kSelectionMethodKeyboard);
  finishRefresh(maintainSelection, maintainScrollOffset);
}

// Closes the refresh that was in flight. If changes arrived while it ran, the refresh runs exactly
// once more with this refresh's flags and with the accumulated ignore-drag mark.
void TabRow::finishRefresh(bool maintainSelection, bool maintainScrollOffset) {
  respondingToChangedItems_ = false;
  if (!nestedChangeRecorded_) return;
  nestedChangeRecorded_ = false;
  const bool ignoreDrag = nestedChangeIgnoresDrag_;
  nestedChangeIgnoresDrag_ = false;
  itemsHaveChangedWithMaintainSelection(maintainSelection, maintainScrollOffset, ignoreDrag);
}

// Item details come first, in item order, and the provider's group comes last. Items or a provider
// that report no details add nothing.
std::vector<std::shared_ptr<SpeechRecognitionDetails>> TabRow::getSpeechRecognitionDetails() {
  std::vector<std::shared_ptr<SpeechRecognitionDetails>> groups;
  for (const auto& item : items_)
    if (auto details = item->speechRecognitionDetails()) groups.push_back(details);
  if (provider_)
    if (auto details = provider_->getSpeechRecognitionDetails()) groups.push_back(details);
  return groups;
}

// ------------------------------------------------------------ buttons

std::shared_ptr<platform::Button> TabRow::prepareHiddenButton(
    const std::shared_ptr<platform::Button>& button,
    const std::shared_ptr<platform::Image>& image) {
  // Makes the button borderless and image-only, starting both hidden and fully transparent, so
  // that later fades start from alpha 0. It returns the same button so the call can be chained.
  button->setImage(image);
  button->setImageScaling(platform::ImageScaling::AxesIndependently);
  button->setButtonType(platform::ButtonType::MomentaryChange);
  button->setImagePosition(platform::CellImagePosition::ImageOnly);
  button->setBordered(false);
  button->setHidden(true);
  button->setAlphaValue(0);
  return button;
}

// The delete and drag buttons are 24 by 24 and the add button 28 by 28. The add image comes from
// the controller when there is one. Actions capture the row weakly, so the buttons never keep the
// row alive. All three buttons become subviews before they are arranged.
void TabRow::createButtons() {
  auto weak = weakSelf();
  deleteButton_ =
      prepareHiddenButton(std::make_shared<platform::Button>(platform::Rect(0, 0, 24, 24)),
                          platform::Bundle::main().imageNamed("DeleteTabRowButton"));
  deleteButton_->setTarget(weak);
  deleteButton_->setAction([weak](const std::shared_ptr<platform::Button>&) {
    if (auto row = weak.lock()) row->deleteTabButtonPressed();
  });
  auto addImage = quorvant ? quorvant->imageNamed("AddTabRowButton")
                           : platform::Bundle::main().imageNamed("AddTabRowButton");
  addButton_ = prepareHiddenButton(std::make_shared<platform::Button>(platform::Rect(0, 0, 28, 28)),
                                   addImage);
  addButton_->setTarget(weak);
  addButton_->setAction([weak](const std::shared_ptr<platform::Button>&) {
    if (auto row = weak.lock()) row->addButtonPressed();
  });
  dragButton_ = std::make_shared<DragButton>(platform::Rect(0, 0, 24, 24));
  // The return value is not used because dragButton_ already holds this same button.
  prepareHiddenButton(dragButton_, platform::Bundle::main().imageNamed("DragTabRowButton"));
  dragButton_->setDragTarget(self());
  for (const auto& b :
       {deleteButton_, addButton_, std::static_pointer_cast<platform::Button>(dragButton_)})
    addSubview(b);
  arrangeButtons();
}

void TabRow::arrangeButtons() {
  // Uses the stored selfBounds_. Example: with W = 400 and H = 60, the add button sits at (186,
  // 29), centred because 186 + 14 = 200, and the drag button sits at (377, -1).
  const double W = selfBounds_.width(), H = selfBounds_.height();
  if (deleteButton_) deleteButton_->setFrameOrigin({0, -1});
  if (addButton_) addButton_->setFrameOrigin({W / 2 - 14, H - 3 - 28});
  if (dragButton_) dragButton_->setFrameOrigin({W - 23, -1});
}

void TabRow::setCanBeDeleted(bool flag) {
  canBeDeleted_ = flag;
  deleteButton_->setHidden(!flag);
}

namespace {

// One family: each works on its own button and its own shown flag.
void fadeRowButton(const std::shared_ptr<platform::Button>& button, bool& shown, bool show,
                   bool animate) {
  // Calls that ask for the state already shown do nothing, so a fade is never restarted. Showing
  // is refused during a drag; hiding is still allowed.
  if (!button || show == shown || (show && tabrow::dragOperationIsInProgress())) return;
  shown = show;
  // The button is unhidden even on a hide, so the fade to 0 can be seen. Afterwards it stays
  // unhidden at alpha 0.
  button->setHidden(false);
  const double alpha = show ? 1.0 : 0.0;
  if (!animate) {
    button->setAlphaValue(alpha);
    return;
  }
  platform::AnimationContext::runAnimationGroup([&](platform::AnimationContext& context) {
    context.setDuration(static_cast<double>(TabRow::kButtonFadeDuration));
    platform::animator(button).setAlphaValue(alpha);
  });
}

// Shared by every row: the pointer's consecutive moves near a row's bottom.
std::int64_t s_mouseWithinShownTerritoryCount = 0;

}  // namespace

void TabRow::showDeleteButton(bool show, bool animate) {
  fadeRowButton(deleteButton_, deleteButtonShown_, show, animate);
}

void TabRow::showDragButton(bool show, bool animate) {
  fadeRowButton(dragButton_, dragButtonShown_, show, animate);
}

void TabRow::showAddButton(bool show, bool animate) {
  fadeRowButton(addButton_, addButtonShown_, show, animate);
}

std::int64_t TabRow::mouseWithinShownTerritoryCount() {
  return s_mouseWithinShownTerritoryCount;
}

void TabRow::setMouseWithinShownTerritoryCount(std::int64_t count) {
  s_mouseWithinShownTerritoryCount = count;
}

// A second press is ignored, and the provider may veto the deletion. All three buttons vanish
// without animation, and the add button is also hidden outright, before the host removes the row.
void TabRow::deleteTabButtonPressed() {
  if (beingDeleted_) return;
  if (provider_ && !provider_->confirmDeletion()) return;
  beingDeleted_ = true;
  showDeleteButton(false, false);
  showAddButton(false, false);
  showDragButton(false, false);
  addButton_->setHidden(true);
  if (auto host = hostView()) host->deleteTabRow(self());
}

// The host adds a row at relative placement 1. The new row it returns is not used here.
void TabRow::addButtonPressed() {
  if (beingDeleted_) return;
  showDeleteButton(false, false);
  showAddButton(false, false);
  showDragButton(false, false);
  if (auto host = hostView()) (void)host->addTabRowRelativeToTabRow(self(), 1);
}

// A press on the drag button starts moving the row through the host, and ends any more-indicator
// hover first. It is ignored while the row is being deleted.
void TabRow::mouseDownInButton(const platform::Event& event) {
  if (beingDeleted_) return;
  exitMoreIndicatorHoverStates();
  if (auto host = hostView()) host->beginMovingTabRow(self(), event);
}

void TabRow::mouseUpForButton(const platform::Event& event) {
  if (beingDeleted_) return;
  if (auto host = hostView()) host->endMovingTabRow(self(), event);
}

// A mouse-up seen anywhere ends the pending press, so no item drag can start from it.
void TabRow::mouseUpEventMonitored(const platform::Event&) {
  handlingMouseDownEvent_ = false;
  draggingSession_.reset();
}

// ------------------------------------------------------------ pointer

bool TabRow::mouseHasMovedFarEnoughToDragItem(platform::Point location) const {
  // With no recorded press there is no drag. One axis reaching kDragStartDistance is enough; a
  // diagonal move that falls short on both axes does not start a drag.
  if (!mouseDownEvent_) return false;
  const platform::Point down = convertPointFromWindow(mouseDownEvent_->locationInWindow());
  return std::fabs(location.x - down.x) >= kDragStartDistance ||
         std::fabs(location.y - down.y) >= kDragStartDistance;
}

// The delete and drag buttons follow the row's flags. The add button is not shown on entry; it
// appears only through the counting of moves near the row's bottom.
void TabRow::mouseEntered(const platform::Event&) {
  showDeleteButton(canBeDeleted_, true);
  showDragButton(canBeMoved_, true);
  if (provider_) provider_->mouseEnteredTabRow();
}

// Leaving the row also ends the pending press, so returning later cannot start a drag from the old
// press.
void TabRow::mouseExited(const platform::Event&) {
  showDeleteButton(false, true);
  showDragButton(false, true);
  showAddButton(false, true);
  exitMoreIndicatorHoverStates();
  if (mouseWithinProviderSelector_ && providerSelector_) providerSelector_->mouseExited();
  mouseWithinProviderSelector_ = false;
  handlingMouseDownEvent_ = false;
  draggingSession_.reset();
  if (provider_) provider_->mouseExitedTabRow();
}

// The provider gets the first claim on each move. A pending item press comes next, then the
// add-button territory, then the provider selector, then the more indicators, and last the hit
// test that selects an item.
void TabRow::mouseMovedWithinViewFromLocation(platform::Point from, platform::Point to) {
  if (provider_ && provider_->mouseMovedFromLocation(from, to)) return;
  if (itemUnderMouseDownEvent_ && itemUnderMouseDownEvent_->dragability() != 0 &&
      handlingMouseDownEvent_ && !draggingSession_) {
    // A press on an item either grows into its drag or waits: the move
    // does nothing else meanwhile.
    if (mouseHasMovedFarEnoughToDragItem(to)) dragItem(itemUnderMouseDownEvent_);
    return;
  }

  // The add button needs two moves in a row at or past its top edge: the first move makes the
  // count 1 (hidden) and the second makes it 2 (shown). Any move below resets the count to 0. The
  // counter is shared by every row.
  if (addButton_ && to.y >= addButton_->frame().minY())
    ++s_mouseWithinShownTerritoryCount;
  else
    s_mouseWithinShownTerritoryCount = 0;
  showAddButton(s_mouseWithinShownTerritoryCount > 1, true);

  if (providerSelector_) {
    const bool inside = providerSelector_->frame().contains(to);
    if (inside && !mouseWithinProviderSelector_)
      providerSelector_->mouseEntered();
    else if (!inside && mouseWithinProviderSelector_)
      providerSelector_->mouseExited();
    mouseWithinProviderSelector_ = inside;
  }

  // The more indicators scroll while the pointer is on or near them.
  auto near = [&](const std::shared_ptr<platform::View>& view) {
    return view && view->frame().insetBy(-5, -5).contains(to);
  };
  // The left indicator is checked first. While either indicator is hovered, the move changes no
  // item selection.
  if (leftMoreIndicatorIsVisible_ && near(leftMoreIndicatorView_)) {
    enterLeftMoreIndicatorHoverState();
    return;
  }
  exitLeftMoreIndicatorHoverState();
  if (rightMoreIndicatorIsVisible_ && near(rightMoreIndicatorView_)) {
    enterRightMoreIndicatorHoverState();
    return;
  }
  exitRightMoreIndicatorHoverState();

  std::shared_ptr<Item> hit;
  // Only placed items lie under the pointer.
  for (const auto& item : placedItems_) {
    auto view = item->view();
    if (!view) continue;
    const auto f = view->frame();
    // The hit area reaches 4 points left of the view and 12 points past its right edge. Example: a
    // view at x 100 with width 40 is hit from 96 to 152. With no break, a later item wins where
    // areas overlap.
    bool isHit = platform::Rect(f.minX() - 4, f.minY(), f.width() + 16, f.height()).contains(to);
    // The selected item's visible configure and remove buttons count as hits for that item, even
    // outside its widened frame.
    if (item == selectedItem_) {
      if (item->configurable() && !selectedItemConfigureButton_->isHidden() &&
          selectedItemConfigureButton_->frame().contains(to))
        isHit = true;
      if (item->removable() && !selectedItemRemoveButton_->isHidden() &&
          selectedItemRemoveButton_->frame().contains(to))
        isHit = true;
    }
    if (isHit) hit = item;
  }
  if (hit) {
    // An item outside the visible index range is never selected. The move returns and leaves the
    // current selection as it is.
    if (hit->index() < indexOfLeftMostVisibleItem_ || hit->index() > indexOfRightMostVisibleItem_)
      return;
    setSelectedItem(hit, kSelectionMethodMouse);
  } else {
    // A move over no item clears the selection.
    setSelectedItem(nullptr, kSelectionMethodMouse);
  }
}

void TabRow::noteEnvironment(const platform::PlistDictionary& environment) {
  if (provider_) provider_->noteEnvironment(environment);
}

// Re-enables selection, hides every button and resets the scroll offset. Items are created on the
// first display, and recreated on later displays only when the provider reports a change. After
// that the items are fetched, laid out and presented without animation.
void TabRow::hostViewWillBeDisplayed() {
  itemSelectionEnabled_ = true;
  for (const auto& b :
       {deleteButton_, addButton_, std::static_pointer_cast<platform::Button>(dragButton_),
        selectedItemRemoveButton_, selectedItemConfigureButton_})
    b->setHidden(true);
  selectedItemRemoveButton_->setAlphaValue(0);
  selectedItemConfigureButton_->setAlphaValue(0);
  indexScrollOffset_ = 0;
  if (providerSelector_) providerSelector_->owningTabRowWillBeDisplayed();
  if (itemsHaveBeenCreated_) {
    if (provider_ && provider_->haveItemsChanged()) {
      haveProviderDeleteItems();
      haveProviderCreateItems();
    }
  } else {
    haveProviderCreateItems();
  }
  getItems();
  arrangeItemsWithMaintainScrollOffset(false, false);
  presentItemsAnimated(false);
}

// The buttons are unhidden but left at alpha 0, with their shown flags set to false, so that the
// next show call fades them in instead of being skipped.
void TabRow::hostViewWasDisplayed() {
  if (providerSelector_) providerSelector_->owningTabRowWasDisplayed();
  deleteButton_->setHidden(!canBeDeleted_);
  addButton_->setHidden(false);
  dragButton_->setHidden(false);
  for (const auto& b :
       {deleteButton_, addButton_, std::static_pointer_cast<platform::Button>(dragButton_)})
    b->setAlphaValue(0);
  deleteButtonShown_ = addButtonShown_ = dragButtonShown_ = false;
}

// Takes the row's hilite off, hides every button, tells the provider its items are about to go,
// and ends any more-indicator hover before the selector hears of the dismissal.
void TabRow::hostViewWillBeDismissed() {
  setHilited(false);
  for (const auto& b :
       {deleteButton_, addButton_, std::static_pointer_cast<platform::Button>(dragButton_),
        selectedItemRemoveButton_, selectedItemConfigureButton_})
    b->setHidden(true);
  if (provider_) provider_->itemsWillBeDismissed();
  exitMoreIndicatorHoverStates();
  if (providerSelector_) providerSelector_->owningTabRowWillBeDismissed();
}

void TabRow::hostViewWasDismissed() {
  // The selection is cleared before the items it points into are released.
  setSelectedItem(nullptr, kSelectionMethodNone);
  releaseItems();
  if (provider_) provider_->owningTabRowWasDismissed();
}
