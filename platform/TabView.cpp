/*
 * Draws a segmented strip of tabs centred across the top edge of a rounded box, and keeps only the
 * selected item's view inside that box. Each tab's width comes from its measured label.
 * tabRectAtIndex, which mouseDown uses for hit testing and drawRect for painting, measures the
 * whole row again on every call. Selecting, resizing and adding the first item all relay out the
 * box.
 */
#include "platform/TabView.h"

#include <algorithm>
#include <cmath>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Menu.h"

namespace platform {

namespace {
constexpr double kTabPadding = 14;

Font tabFont() {
  return Font::systemFontOfSize(13);
}

// The label's width is rounded up and padded on both sides: a label 40.3 points wide gives 41 + 2
// × 14 = 69.
double tabWidth(const TabViewItem& item) {
  return std::ceil(measureText(item.label(), tabFont()).width) + 2 * kTabPadding;
}
}  // namespace

void TabView::addTabViewItem(const std::shared_ptr<TabViewItem>& item) {
  if (!item || std::find(items_.begin(), items_.end(), item) != items_.end()) return;
  item->tabView_ = std::static_pointer_cast<TabView>(shared_from_this());
  items_.push_back(item);
  // The first item added becomes selected directly rather than through selectTabViewItem, so the
  // delegate is not told of it.
  if (!selected_) {
    selected_ = item;
    layOutSelectedView();
  }
  setNeedsDisplay();
}

long TabView::indexOfTabViewItemWithIdentifier(const std::string& identifier) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->identifier() == identifier) return static_cast<long>(i);
  return -1;
}

void TabView::selectTabViewItem(const std::shared_ptr<TabViewItem>& item) {
  if (!item || item == selected_ || std::find(items_.begin(), items_.end(), item) == items_.end())
    return;
  selected_ = item;
  layOutSelectedView();
  setNeedsDisplay();
  // The delegate is told last, after the new view is in place and a redraw is requested; a
  // delegate that has been released is skipped.
  if (auto delegate = delegate_.lock()) delegate->tabView(*this, item);
}

void TabView::selectTabViewItemAtIndex(long index) {
  if (index >= 0 && index < numberOfTabViewItems())
    selectTabViewItem(items_[static_cast<std::size_t>(index)]);
}

bool TabView::selectTabViewItemWithIdentifier(const std::string& identifier) {
  const long index = indexOfTabViewItemWithIdentifier(identifier);
  // With repeated identifiers the first match wins, and true is returned even when that tab was
  // already selected.
  if (index < 0) return false;
  selectTabViewItemAtIndex(index);
  return true;
}

Rect TabView::contentRect() const {
  const Rect b = bounds();
  // The view is flipped, so minY is the top: bounds 0,0,300,100 give a content box of 0,24,300,76,
  // and a height under 24 gives zero.
  return Rect(b.minX(), b.minY() + kTabHeight, b.width(), std::max(0.0, b.height() - kTabHeight));
}

Rect TabView::tabRectAtIndex(long index) const {
  if (index < 0 || index >= numberOfTabViewItems()) return Rect();
  double total = 0;
  for (const auto& item : items_) total += tabWidth(*item);
  // The row is centred: three tabs of 69, 80 and 90 (239 in all) in bounds whose midX is 200 start
  // at 80.5.
  double x = bounds().midX() - total / 2;
  for (long i = 0; i < index; ++i) x += tabWidth(*items_[static_cast<std::size_t>(i)]);
  return Rect(x, bounds().minY(), tabWidth(*items_[static_cast<std::size_t>(index)]), kTabHeight);
}

void TabView::setFrame(Rect frame) {
  View::setFrame(frame);
  layOutSelectedView();
}

void TabView::layOutSelectedView() {
  // Only the selected tab's view is in the tree, so only it draws and takes clicks.
  for (const auto& item : items_)
    if (item != selected_ && item->view() && item->view()->superview().get() == this)
      item->view()->removeFromSuperview();
  if (!selected_ || !selected_->view()) return;
  const Rect box = contentRect().insetBy(1, 1);
  selected_->view()->setFrame(box);
  if (selected_->view()->superview().get() != this) addSubview(selected_->view());
}

void TabView::mouseDown(const Event& event) {
  const Point p = convertPointFromWindow(event.locationInWindow());
  for (long i = 0; i < numberOfTabViewItems(); ++i)
    if (tabRectAtIndex(i).contains(p)) {
      selectTabViewItemAtIndex(i);
      return;
    }
}

void TabView::drawRect(GraphicsContext& context, Rect) {
  context.save();
  // The box, its top edge under the middle of the tabs.
  const Rect b = bounds();
  // The box starts half a tab height (12) down, so the strip straddles its top edge; the
  // half-point offsets let the one-point stroke cover whole pixels.
  const Rect box(b.minX() + 0.5, b.minY() + kTabHeight / 2 + 0.5, b.width() - 1,
                 std::max(0.0, b.height() - kTabHeight / 2 - 1));
  context.addRoundedRect(box, 6);
  context.setColor({0, 0, 0, 0.045});
  context.fillPath();
  context.addRoundedRect(box, 6);
  context.setColor({0, 0, 0, 0.18});
  context.setLineWidth(1);
  context.strokePath();
  if (items_.empty()) {
    context.restore();
    return;
  }
  // The tabs: one segmented strip.
  const Rect first = tabRectAtIndex(0);
  const Rect last = tabRectAtIndex(numberOfTabViewItems() - 1);
  // The strip runs from the first tab's left edge to the last tab's right edge, one point inside
  // the tab row's top and bottom, inset half a point for its stroke.
  const Rect strip =
      Rect(first.minX(), first.minY() + 1, last.maxX() - first.minX(), kTabHeight - 2)
          .insetBy(0.5, 0.5);
  context.addRoundedRect(strip, 5);
  context.setColor(Color::white());
  context.fillPath();
  const Font font = tabFont();
  for (long i = 0; i < numberOfTabViewItems(); ++i) {
    const auto& item = items_[static_cast<std::size_t>(i)];
    const Rect tab = tabRectAtIndex(i);
    const bool selected = item == selected_;
    if (selected) {
      context.save();
      // Clipping the rounded strip to this tab gives an end tab rounded outer corners and a middle
      // tab square ones.
      context.clipToRect(tab);
      context.addRoundedRect(strip, 5);
      context.setColor(selectedMenuItemColor());
      context.fillPath();
      context.restore();
    } else if (i > 0 && items_[static_cast<std::size_t>(i - 1)] != selected_) {
      context.setColor({0, 0, 0, 0.2});
      context.fillRect(Rect(tab.minX(), strip.minY() + 4, 1, strip.height() - 8));
    }
    const Size size = measureText(item->label(), font);
    context.drawText(item->label(),
                     Rect(tab.minX(), tab.midY() - size.height / 2, tab.width(), size.height), font,
                     selected ? Color::white() : Color{0.1, 0.1, 0.1, 1}, kTextAlignmentCenter);
  }
  context.addRoundedRect(strip, 5);
  context.setColor({0, 0, 0, 0.28});
  context.setLineWidth(1);
  context.strokePath();
  context.restore();
}

}  // namespace platform
