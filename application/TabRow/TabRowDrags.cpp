// The row in drags. As a destination it registers every drag it meets with
// the controller's drag registry, which prepares all rows at once; a row
// whose provider can add dragged items keeps a placeholder where a drop
// would land, and a drop goes to the provider with that index. As a source
// it drags one of its items out, leaving a gap or a dimmed item, and puts
// the item back at the end unless a receiver keeps it.
#include <algorithm>

#include "Item/DragAndDropPlaceholderItem.h"
#include "Item/Item.h"
#include "Quorvant/DragRegistry.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragItem.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "common/Timer.h"
#include "platform/Animation.h"
#include "platform/Image.h"
#include "platform/Mouse.h"
#include "platform/Window.h"

namespace {

constexpr double kDragMonitorInterval = 0.1;
constexpr double kMouseWatchInterval = 0.005;
// Width of the strip left of each item view where the placeholder lands.
constexpr double kPlaceholderStripWidth = 10;
constexpr float kDimmedDraggedItemAlpha = 0.25f;
const platform::Rect kMonitorPlaceholderFrame(0, 0, 32, 1);
const platform::Rect kTakenOutPlaceholderFrame(0, 0, 32, 32);

bool isPlaceholder(const std::shared_ptr<Item>& item) {
  return item && item->type() == kItemTypeDragAndDropPlaceholder;
}

}  // namespace

// ------------------------------------------------------------ destination

platform::DragOperation TabRow::draggingEntered(platform::DraggingInfo& drag) {
  auto keep = self();
  const platform::DragOperation answer =
      quorvant ? quorvant->registerDragOperation(drag) : platform::kDragOperationEvery;
  const auto provider = provider_;
  const std::int32_t dragTypes = quorvant ? quorvant->getCurrentDragTypes() : 0;
  handlingCurrentDragOperation_ = provider && provider->canReceiveDragOperation(drag, dragTypes);
  bool hilite = false;
  if (handlingCurrentDragOperation_) {
    provider->dragDidEnterHostTabRow(drag);
    hilite = provider->shouldHiliteTabRowOnDragEnter();
  }
  // Entering a row that does not hilite still takes the hilite off the others.
  if (auto host = hostView()) host->hiliteTabRow(hilite ? keep : nullptr, true);
  return answer;
}

void TabRow::draggingExited(platform::DraggingInfo& drag) {
  if (!handlingCurrentDragOperation_) return;
  if (auto provider = provider_) provider->dragDidExitHostTabRow(drag);
  handlingCurrentDragOperation_ = false;
}

bool TabRow::performDragOperation(platform::DraggingInfo& drag) {
  if (handlingCurrentDragOperation_ && quorvant)
    receiveDragOperation(drag, quorvant->getDragItemsOfDragOperation(drag));
  // The system hears of a drop done, whatever the provider took.
  return true;
}

void TabRow::concludeDragOperation(platform::DraggingInfo&) {
  if (quorvant) quorvant->deregisterDragOperation();
}

void TabRow::draggingEnded(platform::DraggingInfo&) {
  if (quorvant) quorvant->deregisterDragOperation();
}

void TabRow::setupForDragOperation(platform::DraggingInfo& drag, std::int32_t dragTypes) {
  auto keep = self();
  setSelectedItem(nullptr, kSelectionMethodNone);
  for (const auto& button :
       {deleteButton_, addButton_, std::static_pointer_cast<platform::Button>(dragButton_)})
    if (button && button->alphaValue() != 0) platform::animator(button).setAlphaValue(0);
  deleteButtonShown_ = addButtonShown_ = dragButtonShown_ = false;
  const auto items = items_;
  for (const auto& item : items)
    if (item) item->setupForDragOperation(drag, dragTypes);
  const auto provider = provider_;
  if (provider && provider->canAddItemsToTabRowViaDragOperation(drag) && !dragMonitor_) {
    dragAndDropPlaceholderIndex_ = -1;
    auto weak = weakSelf();
    dragMonitor_ =
        Timer::timerWithName("Drag Monitor", kDragMonitorInterval, [weak](const std::any&) {
          if (auto row = weak.lock()) row->monitorDrag();
        });
  }
}

void TabRow::tearDownAfterDragOperation(platform::DraggingInfo& drag) {
  auto keep = self();
  removeDragPlaceholerItems();
  if (dragMonitor_) dragMonitor_ = dragMonitor_->done();
  handlingCurrentDragOperation_ = false;
  setHilited(false);
  const auto items = items_;
  for (const auto& item : items)
    if (item) item->tearDownAfterDragOperation(drag);
}

void TabRow::monitorDrag() {
  auto keep = self();
  const auto drag = quorvant ? quorvant->currentDragOperation() : nullptr;
  if (!drag) {
    removeDragPlaceholerItems();
    return;
  }
  platform::Point location = drag->draggingLocation();
  auto window = this->window();
  auto content = window ? window->contentView() : nullptr;
  location = content ? convertPoint(location, content.get()) : convertPointFromWindow(location);
  if (!bounds().contains(location)) {
    removeDragPlaceholerItems();
    return;
  }
  const std::int64_t shown = dragAndDropPlaceholderIndex_;
  std::int64_t candidate = shown;
  if (items_.size() > 1) {
    // The strips lie in the row: only placed items border them.
    const auto end = std::min<std::size_t>(static_cast<std::size_t>(placedEnd_), items_.size());
    for (auto i = static_cast<std::size_t>(placedBegin_); i < end; ++i) {
      const auto& view = items_[i]->view();
      if (!view) continue;
      const double left = view->frame().minX();
      if (left - kPlaceholderStripWidth < location.x && location.x < left) {
        const auto index = static_cast<std::int64_t>(i);
        // The shown placeholder no longer counts once it moves.
        candidate = shown != -1 && shown < index ? index - 1 : index;
      }
    }
  }
  dragAndDropPlaceholderIndex_ = candidate;
  if (candidate == -1) {
    removeDragPlaceholerItems();
    return;
  }
  std::shared_ptr<Item> placeholder;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!isPlaceholder(items_[i])) continue;
    if (static_cast<std::int64_t>(i) == candidate) return;
    placeholder = items_[i];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  if (!placeholder) {
    placeholder = DragAndDropPlaceholderItem::itemWithFrame(kMonitorPlaceholderFrame);
    if (!placeholder) return;
    placeholder->setTabRow(keep);
    if (const auto& view = placeholder->view()) addSubview(view);
  }
  const auto at = std::clamp<std::int64_t>(candidate, 0, static_cast<std::int64_t>(items_.size()));
  items_.insert(items_.begin() + at, placeholder);
  arrangeItemsWithMaintainScrollOffset(true, true);
}

void TabRow::removeDragPlaceholerItems() {
  dragAndDropPlaceholderIndex_ = -1;
  bool removed = false;
  for (std::size_t i = items_.size(); i-- > 0;) {
    if (!isPlaceholder(items_[i])) continue;
    const auto placeholder = items_[i];
    if (const auto& view = placeholder->view()) view->removeFromSuperview();
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    removed = true;
  }
  if (removed) arrangeItemsWithMaintainScrollOffset(true, true);
}

bool TabRow::receiveDragOperation(platform::DraggingInfo& drag,
                                  const std::vector<std::shared_ptr<DragItem>>& dragItems) {
  auto keep = self();
  // Recorded first: whatever the provider does, an item dragged here from a
  // row is not put back into its source.
  if (quorvant) quorvant->setDragAndDropReceiver(keep);
  const std::int64_t count = numberOfItems();
  if (dragAndDropPlaceholderIndex_ < 0 || dragAndDropPlaceholderIndex_ >= count)
    dragAndDropPlaceholderIndex_ = count - 1;
  // An empty row would otherwise hand its provider -1.
  const std::int64_t dropIndex =
      std::clamp<std::int64_t>(dragAndDropPlaceholderIndex_, 0, std::max<std::int64_t>(count, 0));
  const auto provider = provider_;
  const std::int32_t dragTypes = quorvant ? quorvant->getCurrentDragTypes() : 0;
  if (provider && provider->canReceiveDragOperation(drag, dragTypes) &&
      provider->receiveDragOperation(drag, dragItems, dropIndex) && quorvant)
    quorvant->dismissQuorvant();
  return false;
}

// ------------------------------------------------------------ source

void TabRow::dragItem(const std::shared_ptr<Item>& item) {
  if (!item || draggingSession_) return;
  auto keep = self();
  itemUnderMouseDownEvent_ = item;
  const platform::Event event = mouseDownEvent_.value_or(platform::Event{});
  auto session = beginDraggingSession({item->draggingItem()}, event, keep);
  // No drag could start (another one runs, or it was cut short): the item
  // stays where it is rather than leave a row that nothing would put it
  // back into.
  if (!session || !session->isRunning()) return;
  draggingSession_ = session;
  dragItemInitialIndex_ = item->index();
  if (quorvant) quorvant->startDragWithItem(item, keep);
  const std::int32_t bits = item->dragability();
  if (bits & kDragabilityWatchMouse) {
    if (draggingSessionMouseWatchTimer_) draggingSessionMouseWatchTimer_->invalidate();
    auto weak = weakSelf();
    draggingSessionMouseWatchTimer_ =
        platform::RunLoopTimer::make(kMouseWatchInterval, true, [weak](platform::RunLoopTimer&) {
          if (auto row = weak.lock()) row->monitorMouseForDragging();
        });
    platform::RunLoop::main().addTimer(draggingSessionMouseWatchTimer_,
                                       platform::kRunLoopCommonModes);
    platform::RunLoop::main().addTimer(draggingSessionMouseWatchTimer_,
                                       platform::kEventTrackingRunLoopMode);
  }
  if (bits & kDragabilityDim)
    if (const auto& view = item->view()) view->setAlphaValue(kDimmedDraggedItemAlpha);
  if (bits & kDragabilityTakeOut) {
    if (const auto& view = item->view()) view->removeFromSuperview();
    if (auto provider = provider_) provider->removeItemFromTabRow(item, false);
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    // The gap is the row's own and never hears of the row.
    auto placeholder = DragAndDropPlaceholderItem::itemWithFrame(kTakenOutPlaceholderFrame);
    if (placeholder) {
      placeholder->setIndex(item->index());
      dragAndDropPlaceholderIndex_ = item->index();
      const auto at =
          std::clamp<std::int64_t>(item->index(), 0, static_cast<std::int64_t>(items_.size()));
      items_.insert(items_.begin() + at, placeholder);
      if (const auto& view = placeholder->view()) addSubview(view);
    }
    arrangeItemsWithMaintainScrollOffset(true, true);
  }
}

platform::DragOperation TabRow::draggingSessionSourceOperationMaskForDraggingContext(
    platform::DraggingSession& session, platform::DraggingContext context) {
  const auto provider = provider_;
  return provider ? provider->dragOperationForDraggingSession(session, context)
                  : platform::kDragOperationNone;
}

void TabRow::draggingSessionWillBeginAtPoint(platform::DraggingSession&, platform::Point) {
  if (quorvant) quorvant->beginUserInteraction();
}

void TabRow::draggingSessionEndedAtPoint(platform::DraggingSession& session, platform::Point,
                                         platform::DragOperation) {
  auto keep = self();
  const auto item = itemUnderMouseDownEvent_;
  // The press that began the drag is over: an item a receiver took must not
  // live on here, listening and ticking unseen.
  itemUnderMouseDownEvent_.reset();
  if (item)
    if (const auto& view = item->view()) view->setAlphaValue(1.0);
  draggingSession_.reset();
  handlingMouseDownEvent_ = false;
  if (draggingSessionMouseWatchTimer_) {
    draggingSessionMouseWatchTimer_->invalidate();
    draggingSessionMouseWatchTimer_.reset();
  }
  if (auto provider = provider_; provider && item) provider->itemDidEndBeingDragged(item);
  if (quorvant) {
    quorvant->endUserInteraction();
    // Released where no view of the panel was under the pointer, the drag
    // heard no end from a destination: it ends here, so the item goes back
    // and the rows are restored now rather than at the next dismissal.
    if (quorvant->currentDragOperation().get() == &session)
      quorvant->deregisterDragOperation();
    else if (!quorvant->currentDragOperation())
      // No view of the panel takes the item's type (a cubbyhole): an item
      // taken out would otherwise be gone from its row for good.
      quorvant->dragRegistry().endDragNoViewRegistered(
          *this, item && (item->dragability() & kDragabilityTakeOut));
  }
}

void TabRow::monitorMouseForDragging() {
  if (!draggingSession_ || platform::pressedMouseButtons() != 0) return;
  for (const auto& dragging : draggingSession_->draggingItems())
    if (dragging)
      dragging->setDraggingFrame(platform::Rect(), platform::Image::make(platform::Size{0, 0}));
  if (draggingSessionMouseWatchTimer_) {
    draggingSessionMouseWatchTimer_->invalidate();
    draggingSessionMouseWatchTimer_.reset();
  }
}

void TabRow::draggedItem(const std::shared_ptr<Item>& item,
                         const std::shared_ptr<DragAndDropReceiver>& wasReceived) {
  auto keep = self();
  const bool kept = wasReceived && item && wasReceived->wantsOwnershipOfReceivedItem(item);
  if (auto provider = provider_; provider && item) {
    if (kept) {
      // An item taken out is gone from the row now, with its monitors and
      // timers: the receiver made its own item of it.
      if (item->dragability() & kDragabilityTakeOut) provider->forgetShownItem(item);
    } else {
      const auto count = static_cast<std::int64_t>(provider->numberOfItems());
      provider->insertItem(item, std::clamp<std::int64_t>(dragItemInitialIndex_, 0, count));
    }
  }
  itemsHaveChangedWithMaintainSelection(false, true);
}

void TabRow::dragWasNotReceived(const std::shared_ptr<Item>& item) {
  auto keep = self();
  const bool stays = quorvant && quorvant->getConfirmationWithTitle(
                                     "Remove Item", "Do you wish to keep this item in its Tab Row?",
                                     "Keep", "Remove");
  if (stays && item)
    if (auto provider = provider_) {
      const auto count = static_cast<std::int64_t>(provider->numberOfItems());
      provider->insertItem(item, std::clamp<std::int64_t>(dragItemInitialIndex_, 0, count));
    }
  itemsHaveChangedWithMaintainSelection(false, true);
}
