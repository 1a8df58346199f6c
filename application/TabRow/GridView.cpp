/*
 * Lays out a grid's cells and turns pointer movement into a highlighted cell and a selection.
 * setContentItems places each item's view in its cell and adds a tracking area carrying that item.
 * mouseEntered and the menu tracking calls both go through highlightCell, and mouseUp reports the
 * highlighted cell to the delegate. highlightedItem_ is the state they share: mouseExited clears
 * it, so a release with nothing highlighted reports nothing.
 */
#include "TabRow/GridView.h"

#include "maker-common/Threads.h"

void GridView::setContentItems(const std::vector<std::shared_ptr<GridViewItem>>& items,
                               const std::shared_ptr<platform::View>& highlightView) {
  highlightView_ = highlightView;
  if (highlightView_) {
    highlightView_->setHidden(true);
    addSubview(highlightView_);
  }
  items_ = items;
  // A grid without rows or columns has no cells to show.
  if (geometry_.rowCount <= 0 || geometry_.columnCount <= 0) return;
  // Example: a width of 200 with leftMargin 20 and 3 columns gives 60 per cell, so column 2 starts
  // at 20 + 2 * 60 = 140.
  const float cellWidth =
      static_cast<float>((frame().width() - geometry_.leftMargin) / geometry_.columnCount);
  const float cellHeight =
      static_cast<float>((frame().height() - geometry_.topMargin) / geometry_.rowCount);
  auto self = std::static_pointer_cast<GridView>(shared_from_this());
  for (std::int64_t r = 0; r < geometry_.rowCount; ++r) {
    for (std::int64_t c = 0; c < geometry_.columnCount; ++c) {
      const auto index = static_cast<std::size_t>(r * geometry_.columnCount + c);
      // When the items run out before the grid does, the remaining cells stay empty.
      if (index >= items_.size()) return;
      const auto& item = items_[index];
      auto view = item ? item->view() : nullptr;
      // A null item or an item without a view leaves its cell empty but still takes its index.
      if (!view) continue;
      view->setFrameOrigin({geometry_.leftMargin + c * double(cellWidth),
                            geometry_.topMargin + r * double(cellHeight)});
      addSubview(view);
      // The tracking area carries the item as a shared_ptr in its userInfo, which mouseEntered
      // casts back.
      addTrackingArea(std::make_shared<platform::TrackingArea>(
          view->frame(), platform::kTrackingMouseEnteredAndExited | platform::kTrackingActiveAlways,
          self, std::any(item)));
    }
  }
}

void GridView::mouseEntered(const platform::Event& event) {
  if (!event.trackingArea) return;
  // The pointer form of any_cast gives null when the userInfo holds another type, so those events
  // are ignored.
  const auto* cell = std::any_cast<std::shared_ptr<GridViewItem>>(&event.trackingArea->userInfo());
  if (!cell || !*cell || !(*cell)->view()) return;
  highlightCell(*cell);
}

void GridView::highlightCell(const std::shared_ptr<GridViewItem>& cell) {
  if (highlightView_) {
    const auto origin = cell->view()->frame().origin;
    highlightView_->setFrameOrigin(
        {origin.x + geometry_.highlightViewOffset.x, origin.y + geometry_.highlightViewOffset.y});
    highlightView_->setHidden(false);
  }
  highlightedItem_ = cell;
  if (auto d = delegate()) d->itemWillBeHighlighted(highlightedItem_, *this);
}

void GridView::menuMouseMoved(platform::Point point) {
  std::shared_ptr<GridViewItem> under;
  for (const auto& cell : items_) {
    auto view = cell ? cell->view() : nullptr;
    // Only views still inside this grid count, and the first match in item order wins.
    if (view && view->superview().get() == this && view->frame().contains(point)) {
      under = cell;
      break;
    }
  }
  // Staying on the same cell, or staying outside every cell, changes nothing and does not call the
  // delegate again.
  if (under == highlightedItem_) return;
  if (under)
    highlightCell(under);
  else
    menuMouseExited();
}

void GridView::menuMouseExited() {
  mouseExited(platform::Event{});
}

void GridView::menuMouseUp(platform::Point point, bool) {
  // Moving first makes the release act on the cell under the point, even when no move came before
  // it.
  menuMouseMoved(point);
  mouseUp(platform::Event{});
}

void GridView::mouseExited(const platform::Event&) {
  if (highlightView_) highlightView_->setHidden(true);
  highlightedItem_.reset();
}

void GridView::mouseUp(const platform::Event&) {
  if (!highlightedItem_) return;
  if (auto d = delegate()) d->itemWasSelected(highlightedItem_, *this);
}

std::shared_ptr<platform::View> GridView::hitTest(platform::Point p) {
  return frame().contains(p) && !isHidden() ? shared_from_this() : nullptr;
}

void GridView::flashHighlightedItemWithCompletion(std::function<void()> completion) {
  auto highlight = highlightView_;
  if (highlight) highlight->setHidden(true);
  std::weak_ptr<platform::View> weakHighlight = highlight;
  // The steps hold the highlight view only weakly, so they do nothing once it is gone.
  executeBlockOnMainThread(
      [weakHighlight] {
        if (auto h = weakHighlight.lock()) h->setHidden(false);
      },
      kFlashStep * 1);
  executeBlockOnMainThread(
      [weakHighlight] {
        if (auto h = weakHighlight.lock()) h->setHidden(true);
      },
      kFlashStep * 2);
  if (completion) executeBlockOnMainThread(std::move(completion), kFlashStep * 3);
}
