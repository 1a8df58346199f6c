// The row's deferred refresh, its voice phrases, and its show and dismiss
// steps, buttons and pointer tracking.
#include <algorithm>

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
  itemsHaveChangedWithMaintainSelection(maintainSelection, maintainScrollOffset, false);
}

void TabRow::itemsHaveChangedWithMaintainSelection(bool maintainSelection,
                                                   bool maintainScrollOffset,
                                                   bool ignoreDragOperation) {
  if (tabrow::dragOperationIsInProgress() && !ignoreDragOperation) {
    // Kept for the drag's end rather than lost: the first request's flags.
    if (!refreshDeferredByDrag_) refreshDeferredByDrag_ = {maintainSelection, maintainScrollOffset};
    return;
  }
  if (respondingToChangedItems_) {
    nestedChangeRecorded_ = true;
    if (ignoreDragOperation) nestedChangeIgnoresDrag_ = true;
    return;
  }
  respondingToChangedItems_ = true;
  auto weak = weakSelf();
  executeBlockOnMainThread(
      [weak, maintainSelection, maintainScrollOffset] {
        if (auto row = weak.lock()) row->rebuild(maintainSelection, maintainScrollOffset);
      },
      kRefreshDelay);
}

void TabRow::dragOperationDidEnd() {
  if (!refreshDeferredByDrag_) return;
  auto [selection, offset] = *refreshDeferredByDrag_;
  refreshDeferredByDrag_.reset();
  itemsHaveChangedWithMaintainSelection(selection, offset, true);
}

void TabRow::rebuild(bool maintainSelection, bool maintainScrollOffset) {
  auto keep = self();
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

void TabRow::reselect(std::int64_t index, std::optional<std::string> uniqueID,
                      std::optional<std::string> name, bool maintainSelection,
                      bool maintainScrollOffset) {
  if (!itemSelectionEnabled_) {
    // An animated layout holds selection for a moment: the refresh stays
    // open and re-selects when the lock ends.
    auto weak = weakSelf();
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
  if (!found && name) {
    for (const auto& item : items_)
      if (item->name() == name) found = item;
  }
  if (found)
    setSelectedItem(found, kSelectionMethodNone);
  else
    selectItemAtIndexOrNearest(index, 1, kSelectionMethodKeyboard);
  finishRefresh(maintainSelection, maintainScrollOffset);
}

void TabRow::finishRefresh(bool maintainSelection, bool maintainScrollOffset) {
  respondingToChangedItems_ = false;
  if (!nestedChangeRecorded_) return;
  nestedChangeRecorded_ = false;
  const bool ignoreDrag = nestedChangeIgnoresDrag_;
  nestedChangeIgnoresDrag_ = false;
  itemsHaveChangedWithMaintainSelection(maintainSelection, maintainScrollOffset, ignoreDrag);
}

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
  button->setImage(image);
  button->setImageScaling(platform::ImageScaling::AxesIndependently);
  button->setButtonType(platform::ButtonType::MomentaryChange);
  button->setImagePosition(platform::CellImagePosition::ImageOnly);
  button->setBordered(false);
  button->setHidden(true);
  button->setAlphaValue(0);
  return button;
}

void TabRow::createButtons() {
  auto weak = weakSelf();
  deleteButton_ =
      prepareHiddenButton(std::make_shared<platform::Button>(platform::Rect(0, 0, 24, 24)),
                          platform::Bundle::main().imageNamed("DeleteTabRowButton"));
  deleteButton_->setTarget(weak);
  deleteButton_->setAction([weak](const std::shared_ptr<platform::Button>&) {
    auto row = weak.lock();
    if (!row || (row->provider_ && !row->provider_->confirmDeletion())) return;
    for (const auto& b : {row->deleteButton_, row->addButton_,
                          std::static_pointer_cast<platform::Button>(row->dragButton_)})
      b->setAlphaValue(0);
    row->deleteButtonShown_ = row->addButtonShown_ = row->dragButtonShown_ = false;
    row->addButton_->setHidden(true);
    if (auto host = row->hostView()) host->deleteTabRow(row);
  });
  auto addImage = quorvant ? quorvant->imageNamed("AddTabRowButton")
                           : platform::Bundle::main().imageNamed("AddTabRowButton");
  addButton_ = prepareHiddenButton(std::make_shared<platform::Button>(platform::Rect(0, 0, 28, 28)),
                                   addImage);
  addButton_->setTarget(weak);
  addButton_->setAction([weak](const std::shared_ptr<platform::Button>&) {
    auto row = weak.lock();
    if (!row) return;
    for (const auto& b : {row->deleteButton_, row->addButton_,
                          std::static_pointer_cast<platform::Button>(row->dragButton_)})
      b->setAlphaValue(0);
    row->deleteButtonShown_ = row->addButtonShown_ = row->dragButtonShown_ = false;
    if (auto host = row->hostView()) host->addTabRowRelativeToTabRow(row, 1);
  });
  dragButton_ = std::make_shared<DragButton>(platform::Rect(0, 0, 24, 24));
  prepareHiddenButton(dragButton_, platform::Bundle::main().imageNamed("DragTabRowButton"));
  dragButton_->setDragTarget(self());
  for (const auto& b :
       {deleteButton_, addButton_, std::static_pointer_cast<platform::Button>(dragButton_)})
    addSubview(b);
  arrangeButtons();
}

void TabRow::arrangeButtons() {
  const double W = selfBounds_.width(), H = selfBounds_.height();
  if (deleteButton_) deleteButton_->setFrameOrigin({0, -1});
  if (addButton_) addButton_->setFrameOrigin({W / 2 - 14, H - 3 - 28});
  if (dragButton_) dragButton_->setFrameOrigin({W - 23, -1});
}

void TabRow::setCanBeDeleted(bool flag) {
  canBeDeleted_ = flag;
  deleteButton_->setHidden(!flag);
}

void TabRow::mouseDownInButton(const platform::Event& event) {
  exitMoreIndicatorHoverStates();
  if (auto host = hostView()) host->beginMovingTabRow(self(), event);
}

void TabRow::mouseUpForButton(const platform::Event& event) {
  if (auto host = hostView()) host->endMovingTabRow(self(), event);
}

void TabRow::mouseUpEventMonitored(const platform::Event&) {
  handlingMouseDownEvent_ = false;
  draggingSession_.reset();
}

// ------------------------------------------------------------ pointer

void TabRow::mouseMovedWithinViewFromLocation(platform::Point from, platform::Point to) {
  if (provider_ && provider_->mouseMovedFromLocation(from, to)) return;
  // The more indicators scroll while the pointer is on or near them.
  auto near = [&](const std::shared_ptr<platform::View>& view) {
    return view && view->frame().insetBy(-5, -5).contains(to);
  };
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
  for (const auto& item : items_) {
    auto view = item->view();
    if (!view) continue;
    const auto f = view->frame();
    bool isHit = platform::Rect(f.minX() - 4, f.minY(), f.width() + 16, f.height()).contains(to);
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
    if (hit->index() < indexOfLeftMostVisibleItem_ || hit->index() > indexOfRightMostVisibleItem_)
      return;
    setSelectedItem(hit, kSelectionMethodMouse);
  } else {
    setSelectedItem(nullptr, kSelectionMethodMouse);
  }
}

void TabRow::noteEnvironment(const platform::PlistDictionary& environment) {
  if (provider_) provider_->noteEnvironment(environment);
}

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
  setSelectedItem(nullptr, kSelectionMethodNone);
  releaseItems();
  if (provider_) provider_->owningTabRowWasDismissed();
}
