// Cell size, row frames and how many rows the view holds.
#include <algorithm>
#include <cmath>

#include "HostView/HostView.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/TabRow.h"
#include "common/Settings.h"
#include "platform/Animation.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

namespace {

// Row height is the halo plus this.
constexpr double kRowExtraHeight = 52;
// Vertical gap between adjacent rows; n rows have n-1 gaps.
constexpr double kRowSpacing = 20;
// Subtracted from both width and height in the fit tests.
constexpr double kFitMargin = 40;
// Horizontal space added to the cells of a row's frame.
constexpr double kRowSideSpace = 36;
constexpr double kFitNoticeRecheckInterval = 0.5;
// Key of the pending recheck, so cancelling it leaves at most one scheduled.
const std::string kManageTabRowFitIssues = "manageTabRowFitIssues";
// The fit notice shows only while System Preferences owns the menu bar.
const std::string kPreferencesBundleIdentifier = "com.apple.systempreferences";

std::int64_t upperHalo() {
  return quorvant && quorvant->settings() ? quorvant->settings()->upperTabRowItemHaloHeight() : 85;
}
std::int64_t lowerHalo() {
  return quorvant && quorvant->settings() ? quorvant->settings()->lowerTabRowItemHaloHeight() : 50;
}

// Rounds outward to whole points: (1.5, 2.2, 3, 4) becomes (1, 2, 4, 5); an empty rect becomes the
// zero rect.
platform::Rect integralUnlessEmpty(platform::Rect r) {
  if (r.isEmpty()) return platform::Rect();
  double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
  double x1 = std::ceil(r.maxX()), y1 = std::ceil(r.maxY());
  return platform::Rect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

// Every frame change relays out the rows without animation.
void HostView::setFrame(platform::Rect frame) {
  platform::View::setFrame(frame);
  arrangeTabRowsWithAnimate(false);
  setNeedsDisplay();
}

// For example, 3 rows of height 100 take 300 + 2 × 20 = 340.
double HostView::heightOfAllTabRowsWithTabRowHeight(double height) const {
  return height * numberOfTabRows_ + kRowSpacing * (numberOfTabRows_ - 1);
}

// Starts at upperHalo + 50 and, when the block overflows, shrinks each row by its share: 4 rows of
// 135 take 600, so in a 500-high view each drops by 25 to 110, and 440 + 60 fits exactly.
std::int64_t HostView::naturalFrameHeightOfTabRows() const {
  std::int64_t n = upperHalo() + 50;
  auto overflow = static_cast<std::int64_t>(
      heightOfAllTabRowsWithTabRowHeight(static_cast<double>(n)) - bounds().height());
  if (overflow > 0 && numberOfTabRows_ > 0)
    n = static_cast<std::int64_t>(static_cast<float>(n) -
                                  static_cast<float>(overflow) / static_cast<float>(numberOfTabRows_));
  return n;
}

// Shrinks the halo a point at a time until the widest row and all rows fit inside the margins, but
// never below the lower halo, which it settles on even when the rows still do not fit.
void HostView::arrangeTabRowsWithAnimate(bool animate) {
  std::int64_t halo = naturalHaloHeight();
  const std::int64_t lower = lowerHalo();
  const auto w = static_cast<std::int64_t>(bounds().width() - kFitMargin);
  const auto h = static_cast<std::int64_t>(bounds().height() - kFitMargin);
  const auto n = static_cast<std::int64_t>(tabRows_.size());
  for (;;) {
    // For example, in 960 × 560 usable with 5 rows, (85 + 72) × 5 = 785 is too tall and would need
    // a halo under 40, so the loop stops at a lower halo of 50.
    bool fits = halo * largestNumberOfTabRowItems_ < w &&
                (halo + static_cast<std::int64_t>(kRowExtraHeight + kRowSpacing)) * n < h;
    if (fits) break;
    if (halo > lower) {
      --halo;
    } else {
      halo = lower;
      break;
    }
  }
  // The halo is square.
  haloSize_ = platform::Size{static_cast<double>(halo), static_cast<double>(halo)};
  tabRowHeight_ = halo + static_cast<std::int64_t>(kRowExtraHeight);
  // A new size or count may have moved the active row off the view.
  std::optional<std::size_t> active;
  // The active row's index lets the clamp keep that row on screen.
  if (auto at = std::find(tabRows_.begin(), tabRows_.end(), activeTabRow_); at != tabRows_.end())
    active = static_cast<std::size_t>(at - tabRows_.begin());
  tabRowScrollOffset_ = clampedTabRowScrollOffset(tabRowScrollOffset_, active);
  placeTabRowsWithAnimate(animate);
}

void HostView::placeTabRowsWithAnimate(bool animate) {
  for (std::size_t k = 0; k < tabRows_.size(); ++k)
    tabRows_[k]->setFrame(frameForTabRowAtIndex(k, haloSize_), haloSize_, animate);
}

// Top of a row when the vertically centred block is not scrolled: in a 600-high view with 3 rows
// of 137 (451 in all), row 1 starts at 300 − 225.5 + 157 = 231.5.
double HostView::unshiftedTabRowTop(std::uint64_t index) const {
  const double rowHeight = static_cast<double>(tabRowHeight_);
  return bounds().height() / 2 - heightOfAllTabRowsWithTabRowHeight(rowHeight) / 2 +
         static_cast<double>(
             static_cast<float>((rowHeight + kRowSpacing) * static_cast<double>(index)));
}

// Keeps the shown row wholly inside the view by moving it just to the nearest edge, then limits
// the offset to the overflow at either end.
double HostView::clampedTabRowScrollOffset(double offset,
                                           std::optional<std::size_t> shownIndex) const {
  const double height = bounds().height();
  const double rowHeight = static_cast<double>(tabRowHeight_);
  // The block of rows is centred: it overflows the same amount at each end.
  const double overflow = (heightOfAllTabRowsWithTabRowHeight(rowHeight) - height) / 2;
  // A block that fits always sits centred, with no offset.
  if (overflow <= 0) return 0;
  if (shownIndex) {
    const double top = unshiftedTabRowTop(*shownIndex) + offset;
    if (top < 0)
      offset -= top;
    else if (top + rowHeight > height)
      offset -= top + rowHeight - height;
  }
  return std::clamp(offset, -overflow, overflow);
}

void HostView::scrollTabRowIntoView(const std::shared_ptr<TabRow>& row, bool animate) {
  auto at = std::find(tabRows_.begin(), tabRows_.end(), row);
  if (!row || at == tabRows_.end()) return;
  const double offset = clampedTabRowScrollOffset(tabRowScrollOffset_,
                                                  static_cast<std::size_t>(at - tabRows_.begin()));
  // An unchanged offset leaves the frames alone.
  if (offset == tabRowScrollOffset_) return;
  tabRowScrollOffset_ = offset;
  placeTabRowsWithAnimate(animate);
}

// Width fits the widest row's cells, cut to the most whole cells that fit across the frame, but
// never fewer than five cells.
platform::Rect HostView::frameForTabRowAtIndex(std::uint64_t index, platform::Size haloSize) const {
  const double c = haloSize.width;
  const double minimumWidth = std::trunc(5 * c + kRowSideSpace);
  const double available = frame().width();
  // The widest run of at most `largest` cells that fits across the view,
  // found directly so a huge count costs nothing.
  double width = std::trunc(static_cast<double>(largestNumberOfTabRowItems_) * c + kRowSideSpace);
  if (width > available) {
    // For example, a halo of 85 with 20 items in a 1000-wide frame wants 1736; k = floor(964 / 85)
    // = 11 gives 971, and 12 cells (1056) no longer fit.
    double k = c > 0 ? std::floor((available - kRowSideSpace) / c) : 0;
    width = std::trunc(k * c + kRowSideSpace);
    while (width > available && c > 0) width = std::trunc(--k * c + kRowSideSpace);
    while (c > 0 && k + 1 <= static_cast<double>(largestNumberOfTabRowItems_) &&
           std::trunc((k + 1) * c + kRowSideSpace) <= available)
      width = std::trunc(++k * c + kRowSideSpace);
  }
  if (width < minimumWidth) width = minimumWidth;
  // Centred on half the whole-number width, rounded down.
  const double x = bounds().width() / 2 - static_cast<double>(static_cast<std::int64_t>(width) / 2);
  const double y = unshiftedTabRowTop(index) + tabRowScrollOffset_;
  return integralUnlessEmpty(platform::Rect(x, y, width, static_cast<double>(tabRowHeight_)));
}

void HostView::arrangeTabRowsAccordingToLargestNumberOfTabRowItemsWithAnimate(bool animate) {
  std::int64_t largest = 0;
  for (const auto& row : tabRows_) largest = std::max(largest, row->numberOfItems());
  // Only a change in the largest item count triggers a relayout.
  if (largest == largestNumberOfTabRowItems_) return;
  largestNumberOfTabRowItems_ = largest;
  arrangeTabRowsWithAnimate(animate);
}

// Lays out first, then counts the rows that fit at the lower halo; never returns fewer than 2.
std::int64_t HostView::calculateMaximumTabRowsSupportedByMainScreen() {
  arrangeTabRowsWithAnimate(false);
  const auto h = static_cast<std::int64_t>(bounds().height() - kFitMargin);
  const std::int64_t r = lowerHalo() + static_cast<std::int64_t>(kRowExtraHeight);
  const auto spacing = static_cast<std::int64_t>(kRowSpacing);
  std::int64_t k = 2;
  while (r * (k + 1) + spacing * k <= h) ++k;
  return k;
}

void HostView::manageTabRowFitIssues() {
  auto owner = platform::Workspace::shared().menuBarOwningApplication();
  // The maximum is computed first, and that computation itself relays out the rows.
  const bool condition =
      static_cast<std::int64_t>(tabRows_.size()) > calculateMaximumTabRowsSupportedByMainScreen() &&
      owner && owner->bundleIdentifier() == kPreferencesBundleIdentifier;
  if (!condition && fitNotice_) {
    fitNotice_->orderOut();
    fitNotice_.reset();
  }
  if (condition && !fitNotice_ && quorvant) {
    fitNotice_ = quorvant->createQuorvantNotification(kTabRowFitNoticeText);
    if (fitNotice_) fitNotice_->makeKeyAndOrderFront();
  }
  auto& loop = platform::RunLoop::main();
  // Any pending recheck is cancelled before a new one is scheduled.
  loop.cancelPerformRequests(performToken_, kManageTabRowFitIssues);
  // While the notice shows, the check repeats every half second, so the notice disappears once
  // either condition ends.
  if (fitNotice_) {
    std::weak_ptr<HostView> weak = weakSelf();
    loop.performAfterDelay(
        performToken_, kManageTabRowFitIssues,
        [weak] {
          // A view gone by the time the delay ends is skipped.
          if (auto view = weak.lock()) view->manageTabRowFitIssues();
        },
        kFitNoticeRecheckInterval);
  }
}
