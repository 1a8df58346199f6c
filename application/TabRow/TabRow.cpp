/*
 * Lays out a horizontal row of items supplied by a provider, together with the selection views,
 * buttons, provider selector, instructional message and left and right "more" indicators that
 * share the row. initWithHostView builds all of them. setFrame derives item size and spacing from
 * the halo size and lays everything out again. setProvider tears down the old provider's items,
 * then has the new one create, fetch, place and fade in its own. Only item views near the visible
 * area (placedBegin_ to placedEnd_) are attached; adjustItemsVisibility then hides clipped ones,
 * starts drawing for newly seen items and toggles the indicators, whose hover timers scroll the
 * row one step per tick through indexScrollOffset_.
 */
#include "TabRow/TabRow.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <utility>

#include "Item/Item.h"
#include "TabRow/ProviderSelector.h"
#include "TabRow/TabRowServices.h"
#include "TabRowProvider/TabRowProvider.h"
#include "common/Timer.h"
#include "maker-common/Threads.h"
#include "platform/Animation.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/ImageView.h"

namespace {

constexpr double kRowCornerRadius = 25;
constexpr double kRowBorderWidth = 3;
constexpr double kIndicatorInset = 2;
constexpr double kRightIndicatorOffset = 14;
constexpr double kIndicatorHoverMargin = 5;

// The smallest rectangle with whole-number edges containing `r`.
bool containsRect(const platform::Rect& outer, const platform::Rect& inner) {
  // True when inner lies wholly inside outer, edges included; a partly clipped item therefore
  // counts as hidden.
  return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() &&
         inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

constexpr double kMessagePointSize = 14;
constexpr double kMessageMinimumPointSize = 9;

// The instructional message stays centred on the row while it clears the
// row's items; else it stands in the room right of them (a message about a
// button sits beside it), smaller when it needs to be to fit there.
void placeMessage(LabelView& label, const platform::Rect& bounds,
                  std::optional<platform::Rect> lastItem) {
  label.setFont(platform::Font::systemFontOfSize(kMessagePointSize));
  // The margin is a fifth of the row height, truncated: a 60-high row gives 12.
  const double margin = std::trunc(0.2 * bounds.height());
  const double left =
      lastItem ? std::clamp(lastItem->maxX() + margin, bounds.minX(), bounds.maxX()) : 0;
  // The message stays centred when its text, centred on the row, begins right of the free room's
  // start. In a 600-wide row, 200-wide text begins at 200, so items ending by 188 (200 minus a 12
  // margin) leave it centred.
  if (!lastItem || bounds.midX() - label.textWidth() / 2 >= left) {
    label.setFrame(bounds);
  } else {
    const platform::Rect room(left, bounds.minY(), std::max(0.0, bounds.maxX() - margin - left),
                              bounds.height());
    // The font shrinks a point at a time, from 13 down to 9, until the text fits the room; at 9 it
    // stops even if the text is still too wide.
    for (double size = kMessagePointSize - 1;
         label.textWidth() > room.width() && size >= kMessageMinimumPointSize; --size)
      label.setFont(platform::Font::systemFontOfSize(size));
    label.setFrame(room);
  }
  label.setNeedsDisplay();
}

}  // namespace

// The list is built on the first call and shared; every row registers it for drag and drop.
const std::vector<std::string>& tabRowDraggedTypes() {
  static const std::vector<std::string> types = {"NSTIFFPboardType",
                                                 "NSFilenamesPboardType",
                                                 "NSStringPboardType",
                                                 "NSURLPboardType",
                                                 "NSHTMLPboardType",
                                                 "NSURLPboardType",
                                                 "NSPDFPboardType",
                                                 "NSRTFPboardType",
                                                 "NSTabularTextPboardType",
                                                 "NSRTFDPboardType",
                                                 "com.velmora.quorvant.separator",
                                                 "com.velmora.quorvant.autotype",
                                                 "com.velmora.quorvant.clipboard",
                                                 "com.velmora.quorvant.clip",
                                                 "com.velmora.quorvant.metafolder",
                                                 "com.velmora.quorvant.screenshot",
                                                 "com.velmora.quorvant.website",
                                                 "com.velmora.quorvant.displayconfiguration",
                                                 "com.velmora.quorvant.preferencepane"};
  return types;
}

TabRow::TabRow(Key, platform::Rect frame) : RoundedRectangleView(frame) {}

std::shared_ptr<TabRow> TabRow::initWithHostView(const std::shared_ptr<TabRowHost>& hostView,
                                                 platform::Rect frame,
                                                 const std::shared_ptr<TabRowProvider>& provider) {
  auto row = std::make_shared<TabRow>(Key(), frame);
  row->hostView_ = hostView;
  row->provider_ = provider;
  // This stays -1 until numberOfItems() refreshes it; getItems loops up to this cached count, so
  // at -1 it fetches no items.
  row->numberOfItems_ = -1;
  // The provider learns its row here; setProvider does the same for later providers.
  if (provider) provider->setTabRow(row);
  row->itemSelectionEnabled_ = true;
  row->setCornerRadius(kRowCornerRadius);
  row->setBackgroundColor(tabrow::tabRowColor());
  row->setRenderBorder(false);
  row->setBorderWidth(kRowBorderWidth);
  row->setBorderColor(platform::Color{1, 1, 1, 1});
  row->dragAndDropPlaceholderIndex_ = -1;
  // The selection views come first, because item views are later ordered below the event capture
  // view.
  row->createSelectionViews();
  row->createButtons();
  row->createProviderSelector();
  row->registerForDraggedTypes(tabRowDraggedTypes());
  return row;
}

TabRow::~TabRow() {
  unregisterDraggedTypes();
  // The selector and the provider are told first, before the timers end.
  if (providerSelector_) providerSelector_->prepareForDeallocation();
  if (provider_) provider_->prepareForDeallocation();
  // Each Timer is ended through done(), whose result is stored back.
  for (auto* timer : {&leftMoreIndicatorTimer_, &rightMoreIndicatorTimer_, &dragMonitor_})
    if (*timer) *timer = (*timer)->done();
  if (draggingSessionMouseWatchTimer_) draggingSessionMouseWatchTimer_->invalidate();
  // The views go with the row; nothing else holds them.
}

// ------------------------------------------------------------ frame and items

void TabRow::setFrame(platform::Rect frame, platform::Size haloSize, bool withAnimate) {
  // The old bounds are kept to tell a resize from a mere move.
  const platform::Rect oldBounds = selfBounds_;
  if (withAnimate)
    platform::animator(shared_from_this()).setFrame(frame);
  else
    View::setFrame(frame);
  selfBounds_ = platform::Rect(0, 0, frame.width(), frame.height());
  // Only a change of size lays things out again; a move at the same size stops here and keeps the
  // earlier halo size too.
  if (selfBounds_ == oldBounds) return;
  haloSize_ = haloSize;
  const double h = haloSize.height;
  // Halo border and corner follow three bands of halo height: above 50, above 40, and the rest; a
  // height of 45 gets 2.67 and 9.
  if (h > 50) {
    selectedItemHalo_->setBorderWidth(kSelectedItemHaloMaximumBorderWidth);
    selectedItemHalo_->setCornerRadius(kSelectedItemHaloMaximumCornerRadius);
  } else if (h > 40) {
    selectedItemHalo_->setBorderWidth(2.67);
    selectedItemHalo_->setCornerRadius(9);
  } else {
    selectedItemHalo_->setBorderWidth(2.34);
    selectedItemHalo_->setCornerRadius(7);
  }
  // Items are 8 points smaller than the halo each way and step by the halo's whole-number width: a
  // 64.7 by 64 halo gives 56.7 by 56 items, 64 apart.
  itemSize_ = platform::Size{haloSize.width - 8, haloSize.height - 8};
  distanceBetweenItems_ = static_cast<std::int64_t>(std::trunc(haloSize.width));
  arrangeItemsWithMaintainScrollOffset(false, withAnimate);
  arrangeButtons();
  arrangeProviderSelector();
  arrangeMoreIndicators();
}

std::int64_t TabRow::numberOfItems() {
  // Refreshes the cached count from the provider; without one the count is 0.
  numberOfItems_ = provider_ ? static_cast<std::int64_t>(provider_->numberOfItems()) : 0;
  return numberOfItems_;
}

void TabRow::haveProviderCreateItems() {
  // The old items are deleted first, so only one set exists at a time.
  haveProviderDeleteItems();
  if (!provider_) return;
  provider_->createItemsWithSize(itemSize_);
  provider_->assignTabRowToAllItems();
  itemsHaveBeenCreated_ = true;
}

void TabRow::haveProviderDeleteItems() {
  // Deletion only follows a creation, so repeated calls reach the provider once.
  if (!itemsHaveBeenCreated_) return;
  if (provider_) provider_->deleteItems();
  itemsHaveBeenCreated_ = false;
}

void TabRow::getItems() {
  // Rebuilds items_ from the cached numberOfItems_. A null item is skipped, so items_ can be
  // shorter than the count while each item keeps the provider's index.
  releaseItems();
  if (provider_) {
    for (std::int64_t i = 0; i < numberOfItems_; ++i) {
      auto item = provider_->itemForIndex(static_cast<std::uint64_t>(i));
      if (!item) continue;
      item->setIndex(i);
      // Placed in the row by the arrangement that follows, near the screen
      // only; out of the row it is out of sight.
      if (const auto& view = item->view()) {
        view->setAlphaValue(0);
        view->setHidden(true);
      }
      items_.push_back(item);
    }
  }
  // The selection views are added again after the items change, to lie above the items as
  // placeItemViews expects.
  maintainItemViewOrdering();
}

void TabRow::releaseItems() {
  // Only the placed views are in the row; one pass takes them all out.
  std::vector<std::shared_ptr<platform::View>> views;
  views.reserve(placedItems_.size());
  for (const auto& item : placedItems_)
    if (auto view = item->view()) views.push_back(std::move(view));
  // All placed views go out in one call; the placed range is then emptied, so
  // adjustItemsVisibility sees nothing placed.
  removeSubviews(views);
  placedItems_.clear();
  placedBegin_ = placedEnd_ = 0;
  items_.clear();
}

void TabRow::maintainItemViewOrdering() {
  addSubview(selectedItemEventCaptureView_);
  addSubview(selectedItemRemoveButton_);
  addSubview(selectedItemConfigureButton_);
}

void TabRow::arrangeItemsWithMaintainScrollOffset(bool maintainScrollOffset, bool animate) {
  // An animated layout clears the selection and locks it for kSelectionLockDuration;
  // endSelectionLock then re-enables it.
  if (animate) {
    setSelectedItem(nullptr, kSelectionMethodNone);
    itemSelectionEnabled_ = false;
    auto weak = weakSelf();
    executeBlockOnMainThread(
        [weak] {
          if (auto row = weak.lock()) row->endSelectionLock();
        },
        kSelectionLockDuration);
  }
  const double width = selfBounds_.width();
  const double height = selfBounds_.height();
  // The start is a fifth of the row height, truncated: the left margin of item 0.
  const auto start = static_cast<std::int64_t>(std::trunc(0.2 * height));
  if (!maintainScrollOffset) {
    // A stale offset would shift a later arrangement that keeps the offset.
    indexScrollOffset_ = 0;
  } else if (indexScrollOffset_ < 0 && !items_.empty()) {
    // Never leave the last item short of the row's end after the items shrank.
    const std::int64_t count = static_cast<std::int64_t>(items_.size());
    // Example: a row 600 wide, start 12, step 64, items 56 wide, three items at offset -2.
    // lastRight = 12 + 0*64 + 56 = 68, room = floor(532/64) = 8, and the offset becomes min(0, 6)
    // = 0.
    const double lastRight =
        start + (count - 1 + indexScrollOffset_) * distanceBetweenItems_ + itemSize_.width;
    if (distanceBetweenItems_ > 0 && lastRight < width) {
      const auto room =
          static_cast<std::int64_t>(std::floor((width - lastRight) / distanceBetweenItems_));
      indexScrollOffset_ = std::min<std::int64_t>(0, indexScrollOffset_ + room);
    }
  }
  // Views are placed first, so visibility is judged from their new frames.
  placeItemViews(animate);
  adjustItemsVisibility();
  if (instructionalMessageLabel_) {
    std::optional<platform::Rect> last;
    // The message is placed against the last item's computed frame, whether or not that item is
    // attached.
    if (!items_.empty()) last = frameAtPosition(static_cast<std::int64_t>(items_.size()) - 1);
    placeMessage(*instructionalMessageLabel_, selfBounds_, last);
  }
}

platform::Rect TabRow::frameAtPosition(std::int64_t position) const {
  // Whole-number steps from a whole-number start: the same frame as laying
  // every item out one after the other.
  const auto start = static_cast<std::int64_t>(std::trunc(0.2 * selfBounds_.height()));
  // Example: height 60 gives start 12; with offset -1, position 3 and step 64, x = 12 + 2*64 =
  // 140.
  const double x =
      static_cast<double>(start + (indexScrollOffset_ + position) * distanceBetweenItems_);
  const double y = selfBounds_.height() / 2 - itemSize_.height / 2;
  return integral(platform::Rect(x, y, itemSize_.width, itemSize_.height));
}

platform::Rect TabRow::frameOfItem(const std::shared_ptr<Item>& item) const {
  const auto& view = item ? item->view() : nullptr;
  if (!view) return platform::Rect();
  // A view already in the row reports its own frame, and an item in items_ gets one computed from
  // its position. Any other item falls back to its view's frame.
  if (view->superview().get() == this) return view->frame();
  const auto at = std::find(items_.begin(), items_.end(), item);
  return at == items_.end() ? view->frame() : frameAtPosition(at - items_.begin());
}

void TabRow::placeItemViews(bool animate) {
  const auto count = static_cast<std::int64_t>(items_.size());
  const double width = selfBounds_.width();
  const auto step = static_cast<double>(distanceBetweenItems_);
  std::int64_t begin = 0, end = count;
  // With no step or no width, every item is placed.
  if (step > 0 && width > 0) {
    // Frames reaching into the row or a row's width either side of it.
    const double first = frameAtPosition(0).minX();
    // This keeps the positions whose frames fall within a row's width either side of the row. With
    // width 600, first 12, step 64 and items 56 wide: begin = floor(-668/64) + 1 = -10, clamped to
    // 0; end = ceil(1188/64) = 19.
    begin = static_cast<std::int64_t>(std::floor((-width - itemSize_.width - first) / step)) + 1;
    end = static_cast<std::int64_t>(std::ceil((2 * width - first) / step));
    begin = std::clamp<std::int64_t>(begin, 0, count);
    end = std::clamp<std::int64_t>(end, begin, count);
  }
  std::vector<std::shared_ptr<Item>> placed(items_.begin() + begin, items_.begin() + end);
  std::unordered_set<const platform::View*> wanted;
  for (const auto& item : placed)
    if (const auto& view = item->view()) wanted.insert(view.get());
  std::vector<std::shared_ptr<platform::View>> leaving;
  for (const auto& item : placedItems_) {
    const auto& view = item->view();
    // Only views that are still attached here and no longer wanted are hidden and removed.
    if (!view || wanted.contains(view.get()) || view->superview().get() != this) continue;
    // Out of the row counts as out of sight, as before.
    view->setHidden(true);
    leaving.push_back(view);
  }
  removeSubviews(leaving);
  // Anchoring applies only while the capture view is in this row; otherwise new views simply go on
  // top.
  const bool anchored =
      selectedItemEventCaptureView_ && selectedItemEventCaptureView_->superview().get() == this;
  for (std::int64_t k = begin; k < end; ++k) {
    const std::shared_ptr<Item> item = items_[static_cast<std::size_t>(k)];
    const auto& view = item->view();
    bool arriving = false;
    if (view && view->superview().get() != this) {
      arriving = true;
      // Under the selection's views, where the items always lie.
      if (anchored)
        addSubview(view, platform::View::Ordering::Below, selectedItemEventCaptureView_);
      else
        addSubview(view);
    }
    const platform::Rect rect = frameAtPosition(k);
    // A view that was just added jumps straight to its frame; only views already present animate.
    if (provider_)
      provider_->setItem(item, rect, animate && !arriving);
    else
      item->setViewFrame(rect, animate && !arriving);
  }
  // The placed range is recorded for adjustItemsVisibility and releaseItems.
  placedItems_ = std::move(placed);
  placedBegin_ = begin;
  placedEnd_ = end;
}

void TabRow::endSelectionLock() {
  // Selection is enabled again before the deferred reselection runs; the exchange has already
  // cleared that slot.
  itemSelectionEnabled_ = true;
  // A re-selection that fell inside the lock runs now rather than being lost.
  if (auto reselection = std::exchange(pendingReselection_, nullptr)) reselection();
}

void TabRow::adjustItemsVisibility() {
  indexOfLeftMostVisibleItem_ = -1;
  indexOfRightMostVisibleItem_ = -1;
  bool cutLeft = false, cutRight = false;
  const auto count = static_cast<std::int64_t>(items_.size());
  // The placed range is clipped to the current count in case items_ shrank since placement.
  const std::int64_t begin = std::min(placedBegin_, count), end = std::min(placedEnd_, count);
  // The unplaced items lie wholly beyond one edge or the other.
  auto anyView = [&](std::int64_t from, std::int64_t to) {
    for (std::int64_t k = from; k < to; ++k)
      if (items_[static_cast<std::size_t>(k)]->view()) return true;
    return false;
  };
  // Any unplaced item with a view lies off one edge, so it turns on that edge's indicator.
  cutLeft = anyView(0, begin);
  cutRight = anyView(end, count);
  std::int64_t i = begin;
  std::vector<std::shared_ptr<Item>> visibleItems;
  for (std::int64_t k = begin; k < end; ++k) {
    const auto& item = items_[static_cast<std::size_t>(k)];
    const auto& view = item->view();
    const platform::Rect f = view ? view->frame() : platform::Rect();
    // Only a wholly contained view counts as visible; one clipped by either edge is hidden and
    // marks that edge.
    const bool visible = view && containsRect(selfBounds_, f);
    if (view) view->setHidden(!visible);
    if (visible) {
      visibleItems.push_back(item);
      if (indexOfLeftMostVisibleItem_ == -1) indexOfLeftMostVisibleItem_ = i;
      indexOfRightMostVisibleItem_ = i;
    } else if (view) {
      // Example: in a 600-wide row, an item at x = -20 sets cutLeft and one ending at 610 sets
      // cutRight.
      if (0 >= f.minX()) cutLeft = true;
      if (f.maxX() >= selfBounds_.width()) cutRight = true;
    }
    ++i;
  }
  // The newly seen items draw their images side by side, then show them.
  std::vector<std::function<void()>> work;
  std::vector<std::weak_ptr<Item>> drawing;
  for (const auto& item : visibleItems) {
    // Items with drawing work are gathered. In background mode, items without work are told at
    // once; in foreground mode the last loop tells every visible item.
    if (auto job = item->visibilityWork()) {
      work.push_back(std::move(job));
      drawing.push_back(item);
    } else if (drawsNewlySeenItemsInBackground_) {
      item->becameVisible();
    }
  }
  if (drawsNewlySeenItemsInBackground_ && !work.empty()) {
    // Background: the work runs concurrently off the main thread, then becameVisible is sent on
    // the main queue to items still alive.
    platform::dispatchGlobalAsync([work = std::move(work), drawing = std::move(drawing)] {
      platform::dispatchApply(work.size(), [&](std::size_t k) { work[k](); });
      platform::dispatchMainAsync([drawing] {
        for (const auto& weak : drawing)
          if (auto item = weak.lock()) item->becameVisible();
      });
    });
  } else if (!drawsNewlySeenItemsInBackground_) {
    // Foreground: dispatchApply runs the work concurrently but returns only when all of it is
    // done, so becameVisible follows on this thread.
    platform::dispatchApply(work.size(), [&](std::size_t k) { work[k](); });
    for (const auto& item : visibleItems) item->becameVisible();
  }
  showLeftMoreIndicator(cutLeft);
  showRightMoreIndicator(cutRight);
}

void TabRow::presentItemsAnimated(bool animated) {
  if (provider_) provider_->itemsWillBeDisplayed();
  float delay = kFadeInStep;
  int i = 0;
  // The loop iterates a copy of items_, so changes to items_ during the loop don't affect it.
  for (const auto& item : std::vector(items_)) {
    const float alpha = item->intrinsicAlphaValue();
    // Only the first kLastFadedItem + 1 items fade in, staggered kFadeInStep apart starting one
    // step in; the rest take their alpha at once.
    if (animated && i <= kLastFadedItem) {
      std::weak_ptr<Item> weakItem = item;
      executeBlockOnMainThread(
          [weakItem, alpha] {
            auto item = weakItem.lock();
            if (auto view = item ? item->view() : nullptr)
              platform::animator(view).setAlphaValue(alpha);
          },
          static_cast<double>(delay));
      delay += kFadeInStep;
    } else if (auto view = item->view()) {
      view->setAlphaValue(alpha);
    }
    ++i;
  }
}

void TabRow::scrollItemsBy(std::int64_t steps) {
  // A positive step moves the items right, bringing ones from the left edge into view.
  indexScrollOffset_ += steps;
  placeItemViews(false);
  adjustItemsVisibility();
}

// ------------------------------------------------------------ more indicators

void TabRow::showMoreIndicator(bool left, bool show) {
  auto& view = left ? leftMoreIndicatorView_ : rightMoreIndicatorView_;
  if (show) {
    // The indicator is created on first need, transparent, then placed and faded in.
    if (!view) {
      auto image = platform::Bundle::main().imageNamed(left ? "LeftIndicator" : "RightIndicator");
      auto imageView = std::make_shared<platform::ImageView>(image);
      imageView->setAlphaValue(0);
      view = imageView;
      addSubview(view);
      arrangeMoreIndicators();
    }
    // The fade is skipped when the indicator is already fully shown, so repeated calls don't
    // restart it.
    if (view->alphaValue() != 1.0) platform::animator(view).setAlphaValue(1.0);
  } else {
    if (view && view->alphaValue() != 0) platform::animator(view).setAlphaValue(0);
    // Hiding an indicator also stops any hover scrolling on that side.
    if (left)
      exitLeftMoreIndicatorHoverState();
    else
      exitRightMoreIndicatorHoverState();
  }
  (left ? leftMoreIndicatorIsVisible_ : rightMoreIndicatorIsVisible_) = show;
}

void TabRow::showLeftMoreIndicator(bool show) {
  showMoreIndicator(true, show);
}
void TabRow::showRightMoreIndicator(bool show) {
  showMoreIndicator(false, show);
}

void TabRow::arrangeMoreIndicators() {
  const double h = selfBounds_.height();
  if (leftMoreIndicatorView_) {
    auto size = leftMoreIndicatorView_->frame().size;
    // Both indicators are centred vertically: the left one at x = 2, the right one at the row
    // width minus 14.
    leftMoreIndicatorView_->setFrameOrigin({kIndicatorInset, h / 2 - size.height / 2});
  }
  if (rightMoreIndicatorView_) {
    auto size = rightMoreIndicatorView_->frame().size;
    rightMoreIndicatorView_->setFrameOrigin(
        {selfBounds_.width() - kRightIndicatorOffset, h / 2 - size.height / 2});
  }
}

void TabRow::enterLeftMoreIndicatorHoverState() {
  // Entering twice keeps a single timer. Entry clears the selection and scrolls one step at once,
  // then once per kHoverScrollInterval.
  if (leftMoreIndicatorTimer_) return;
  auto weak = weakSelf();
  leftMoreIndicatorTimer_ =
      Timer::timerWithName("Left More Indicator", kHoverScrollInterval, [weak](const std::any&) {
        if (auto row = weak.lock()) row->invokeLeftMoreIndicator();
      });
  setSelectedItem(nullptr, kSelectionMethodMouse);
  invokeLeftMoreIndicator();
}

void TabRow::enterRightMoreIndicatorHoverState() {
  if (rightMoreIndicatorTimer_) return;
  auto weak = weakSelf();
  rightMoreIndicatorTimer_ =
      Timer::timerWithName("Right More Indicator", kHoverScrollInterval, [weak](const std::any&) {
        if (auto row = weak.lock()) row->invokeRightMoreIndicator();
      });
  setSelectedItem(nullptr, kSelectionMethodMouse);
  invokeRightMoreIndicator();
}

void TabRow::exitLeftMoreIndicatorHoverState() {
  if (leftMoreIndicatorTimer_) leftMoreIndicatorTimer_ = leftMoreIndicatorTimer_->done();
}

void TabRow::exitRightMoreIndicatorHoverState() {
  if (rightMoreIndicatorTimer_) rightMoreIndicatorTimer_ = rightMoreIndicatorTimer_->done();
}

void TabRow::exitMoreIndicatorHoverStates() {
  exitLeftMoreIndicatorHoverState();
  exitRightMoreIndicatorHoverState();
}

void TabRow::invokeLeftMoreIndicator() {
  scrollItemsBy(1);
}
void TabRow::invokeRightMoreIndicator() {
  scrollItemsBy(-1);
}

// ------------------------------------------------------------ provider

void TabRow::setProvider(const std::shared_ptr<TabRowProvider>& provider) {
  // Holds the row alive for the whole swap and hands the same pointer to the provider, the
  // selector and the host.
  auto keep = self();
  keptStateEntry_.reset();
  // The old provider is told of the dismissal, its views leave the row, its items are deleted, it
  // gives up active status and it is told to clean up, in that order.
  if (auto old = provider_) {
    old->itemsWillBeDismissed();
    releaseItems();
    haveProviderDeleteItems();
    if (hasActiveStatus_) old->relinquishActiveStatus();
    old->prepareForDeallocation();
  } else {
    releaseItems();
  }
  provider_.reset();
  itemsHaveBeenCreated_ = false;
  hideInstructionalMessage();
  provider_ = provider;
  if (provider_) provider_->setTabRow(keep);
  if (providerSelector_) providerSelector_->setProvider(provider_);
  if (auto host = hostView()) host->tabRowItemsHaveChanged(keep);
  arrangeProviderSelector();
  // Creation comes before getItems, which reads items from the provider using the cached count.
  haveProviderCreateItems();
  getItems();
  arrangeItemsWithMaintainScrollOffset(false, false);
  presentItemsAnimated(true);
  // Active status goes to the new provider only if the row already had it.
  if (hasActiveStatus_ && provider_) provider_->gainActiveStatus();
}

void TabRow::informProviderItsItemsWillBeDisplayed() {
  if (provider_) provider_->itemsWillBeDisplayed();
}

void TabRow::informProviderItsItemsWillBeDismissed() {
  if (provider_) provider_->itemsWillBeDismissed();
}

void TabRow::createProviderSelector() {
  providerSelector_ = ProviderSelector::initWithTabRow(
      self(), platform::Rect(0, 0, selfBounds_.width(), 20), provider_);
  addSubview(providerSelector_);
  arrangeProviderSelector();
}

void TabRow::arrangeProviderSelector() {
  if (!providerSelector_) return;
  const double w = providerSelector_->naturalWidth();
  // The selector is centred at its natural width, 2 points from the top: a 600 row with 36 points
  // of text (80 natural) puts it at x = 260.
  providerSelector_->setFrame(platform::Rect(selfBounds_.width() / 2 - w / 2, 2, w, 20));
}

void TabRow::updateProviderName() {
  if (!providerSelector_) return;
  providerSelector_->setProviderName(provider_ ? provider_->name() : "Select Contents:");
  providerSelector_->setNeedsDisplay();
  arrangeProviderSelector();
}

void TabRow::showInstructionalMessage(const std::string& message) {
  // The label is made on first need and kept until hideInstructionalMessage drops it.
  if (!instructionalMessageLabel_) {
    auto label = std::make_shared<LabelView>(selfBounds_);
    label->setRenderBackground(false);
    label->setShadowed(true);
    label->setTextColor(platform::Color{254.0 / 255, 156.0 / 255, 28.0 / 255, 0.8});
    label->setAlphaValue(1.0);
    instructionalMessageLabel_ = label;
    addSubview(label);
  }
  instructionalMessageLabel_->setText(tabrow::displayableMessage(message));
  std::optional<platform::Rect> last;
  if (!items_.empty()) last = frameAtPosition(static_cast<std::int64_t>(items_.size()) - 1);
  // Placed the same way as in arrangeItemsWithMaintainScrollOffset, beside the last item.
  placeMessage(*instructionalMessageLabel_, selfBounds_, last);
}

void TabRow::hideInstructionalMessage() {
  if (!instructionalMessageLabel_) return;
  instructionalMessageLabel_->removeFromSuperview();
  instructionalMessageLabel_.reset();
}

void TabRow::setHilited(bool hilited) {
  hilited_ = hilited;
  const platform::Color c = tabrow::tabRowColor();
  if (hilited) {
    setRenderBorder(true);
    // Each colour channel is halved (c - c/2) and alpha is kept: a red of 0.6 becomes 0.3.
    setBackgroundColor(
        platform::Color{c.red - c.red / 2, c.green - c.green / 2, c.blue - c.blue / 2, c.alpha});
  } else {
    setRenderBorder(false);
    setBackgroundColor(c);
  }
  setNeedsDisplay();
}

void TabRow::settingsChanged() {
  // A highlighted row keeps its half tone of the new colour.
  setHilited(hilited_);
  if (provider_) provider_->settingsChanged();
  // The items are refreshed after the provider has taken the new settings.
  itemsHaveChangedWithMaintainSelection(false, false);
}

void TabRow::idle() {
  if (provider_) provider_->idle();
}
