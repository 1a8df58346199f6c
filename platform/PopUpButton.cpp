/*
 * Implements a pop-up button over a Menu it owns. Entries added through it call chooseItem when
 * picked, which selects the entry and sends the action. The selection is held as a weak reference
 * and checked against the menu on each read, so an entry that was removed or destroyed reads as no
 * selection. mouseDown and mouseUp track a press and open the menu placed on the selected entry.
 * drawRect paints the frame, the arrows' well and the selected entry's image and title.
 */
#include "platform/PopUpButton.h"

#include <algorithm>

#include "platform/Color.h"
#include "platform/Font.h"

namespace platform {

namespace {
// kTitleInset is the left gap before the image or title; kArrowsWidth is the strip on the right
// kept for the arrows and clipped out of the title area.
constexpr double kTitleInset = 9;
constexpr double kArrowsWidth = 20;
}  // namespace

PopUpButton::PopUpButton(Rect frame) : Button(frame), menu_(Menu::make()) {
  setButtonType(ButtonType::MomentaryPushIn);
}

std::shared_ptr<MenuItem> PopUpButton::addItemWithTitle(const std::string& title) {
  // A weak capture: a strong one would form a cycle through menu_, its entries and their handlers.
  // A handler that outlives the button then does nothing.
  std::weak_ptr<View> weak = weak_from_this();
  auto item = MenuItem::make(title, [weak](const std::shared_ptr<MenuItem>& sender) {
    if (auto self = std::static_pointer_cast<PopUpButton>(weak.lock())) self->chooseItem(sender);
  });
  menu_->addItem(item);
  // This asks selectedItem rather than selected_, so a selection that was removed or destroyed
  // also gives way to the new entry.
  if (!selectedItem()) selected_ = item;
  setNeedsDisplay();
  return item;
}

void PopUpButton::addSeparator() {
  // A separator leaves the selection alone and needs no redraw, since only the selected title is
  // drawn.
  menu_->addItem(MenuItem::separatorItem());
}

void PopUpButton::removeAllItems() {
  menu_->removeAllItems();
  selected_.reset();
  setNeedsDisplay();
}

std::vector<std::string> PopUpButton::itemTitles() const {
  std::vector<std::string> titles;
  for (const auto& item : menu_->items())
    if (!item->isSeparatorItem()) titles.push_back(item->title());
  return titles;
}

void PopUpButton::selectItem(const std::shared_ptr<MenuItem>& item) {
  // A null item reaches the else branch and clears the selection just the same.
  if (item && (item->isSeparatorItem() || menu_->indexOfItem(item) < 0))
    selected_.reset();
  else
    selected_ = item;
  setNeedsDisplay();
}

void PopUpButton::selectItemAtIndex(long index) {
  selectItem(menu_->itemAtIndex(index));
}

bool PopUpButton::selectItemWithTag(long tag) {
  // With repeated tags, the first non-separator in menu order wins; selectItemWithTitle picks the
  // same way.
  for (const auto& item : menu_->items())
    if (!item->isSeparatorItem() && item->tag() == tag) {
      selectItem(item);
      return true;
    }
  return false;
}

bool PopUpButton::selectItemWithTitle(const std::string& title) {
  for (const auto& item : menu_->items())
    if (!item->isSeparatorItem() && item->title() == title) {
      selectItem(item);
      return true;
    }
  return false;
}

std::shared_ptr<MenuItem> PopUpButton::selectedItem() const {
  auto item = selected_.lock();
  // An entry taken out of the menu is no longer selected.
  return item && menu_->indexOfItem(item) >= 0 ? item : nullptr;
}

long PopUpButton::indexOfSelectedItem() const {
  auto item = selectedItem();
  return item ? menu_->indexOfItem(item) : -1;
}

long PopUpButton::selectedTag() const {
  auto item = selectedItem();
  return item ? item->tag() : -1;
}

std::string PopUpButton::titleOfSelectedItem() const {
  auto item = selectedItem();
  return item ? item->title() : std::string();
}

void PopUpButton::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

void PopUpButton::chooseItem(const std::shared_ptr<MenuItem>& item) {
  // Entries no longer in this menu are ignored, so a late handler neither selects nor sends the
  // action.
  if (!item || item->isSeparatorItem() || menu_->indexOfItem(item) < 0) return;
  selectItem(item);
  sendAction();
}

void PopUpButton::mouseDown(const Event&) {
  // A press on a disabled button is not recorded, so its mouseUp opens nothing.
  pressed_ = enabled_;
}

void PopUpButton::mouseUp(const Event& event) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  // pressed_ is cleared before the checks, so each press opens the menu at most once. The release
  // must fall inside the bounds.
  if (!wasPressed || !bounds().contains(convertPointFromWindow(event.locationInWindow()))) return;
  if (menu_->numberOfItems() == 0) return;
  // Keeps us alive while the menu tracks, whatever its entries do.
  auto self = shared_from_this();
  // The selected entry's title lies over ours.
  menu_->popUpMenuPositioningItem(selectedItem(), Point{0, 0}, self);
}

void PopUpButton::drawRect(GraphicsContext& context, Rect) {
  const Rect frame = bounds();
  // An edge inset by half a point would have no size here: a width of 1 gives an edge 0 wide.
  if (frame.width() <= 1 || frame.height() <= 1) return;
  // The half-point inset keeps the 1-point stroke wholly inside the bounds.
  const Rect edge = frame.insetBy(0.5, 0.5);
  context.save();
  context.addRoundedRect(edge, 4);
  context.setColor(Color::white());
  context.fillPath();
  context.addRoundedRect(edge, 4);
  context.setColor({0, 0, 0, 0.28});
  context.setLineWidth(1);
  context.strokePath();
  // The arrows' well on the right.
  const Rect well(edge.maxX() - kArrowsWidth + 2, edge.minY() + 2, kArrowsWidth - 4,
                  edge.height() - 4);
  context.addRoundedRect(well, 3);
  // A disabled button shows a grey well instead of the selection colour.
  context.setColor(enabled_ ? selectedMenuItemColor() : Color{0.7, 0.7, 0.72, 1});
  context.fillPath();
  // Two chevrons, each 6 points wide and 3 tall, one 2 points above the well's centre and one 2
  // points below.
  const double cx = well.midX(), cy = well.midY();
  context.setColor(Color::white());
  context.setLineWidth(1.5);
  context.beginPath();
  context.moveTo({cx - 3, cy - 2});
  context.lineTo({cx, cy - 5});
  context.lineTo({cx + 3, cy - 2});
  context.strokePath();
  context.beginPath();
  context.moveTo({cx - 3, cy + 2});
  context.lineTo({cx, cy + 5});
  context.lineTo({cx + 3, cy + 2});
  context.strokePath();

  const Font font = Font::systemFontOfSize(13);
  const std::string title = titleOfSelectedItem();
  const Size size = measureText(title, font);
  // The clip leaves out the arrows' strip, so a long title or a wide image never draws over the
  // well.
  context.clipToRect(
      Rect(frame.minX(), frame.minY(), frame.width() - kArrowsWidth, frame.height()));
  // The selected entry's image goes before its title, as in its menu.
  double inset = kTitleInset;
  if (auto item = selectedItem(); item && item->image()) {
    const auto image = item->image();
    const Size imageSize = image->size();
    context.drawImage(*image, Rect(frame.minX() + kTitleInset, frame.midY() - imageSize.height / 2,
                                   imageSize.width, imageSize.height));
    // A 16-point-wide image moves the title's left edge to 9 + 16 + 5 = 30.
    inset += imageSize.width + 5;
  }
  // The width is clamped at zero: a 30-point button with no image gives 30 - 9 - 20 - 2 = -1, so
  // 0.
  const Rect box(frame.minX() + inset, frame.midY() - size.height / 2,
                 std::max(0.0, frame.width() - inset - kArrowsWidth - 2), size.height);
  context.drawText(title, box, font, enabled_ ? Color{0.1, 0.1, 0.1, 1} : Color{0.6, 0.6, 0.6, 1},
                   kTextAlignmentLeft);
  // Undoes the clip and the colours set above.
  context.restore();
}

}  // namespace platform
