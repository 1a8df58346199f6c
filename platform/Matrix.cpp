/*
 * Keeps the cells in a vector and the selection as an optional index. Cell frames come from the
 * index times cellHeight_ in this flipped view, so cell i spans y from i·h to (i+1)·h. A mouse
 * down records the cell under the pointer, and a mouse up clicks it only if the pointer is still
 * over that cell. A click selects before the action runs. drawRect paints each cell as a circle,
 * with a white center dot when selected, and its title to the right.
 */
#include "platform/Matrix.h"

#include <algorithm>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/GraphicsContext.h"
#include "platform/Menu.h"

namespace platform {

namespace {
constexpr double kDotSize = 14;
constexpr double kTitleGap = 6;
}  // namespace

void Matrix::addCell(const std::string& title, long tag) {
  cells_.push_back({title, tag});
  setNeedsDisplay();
}

const Matrix::Cell* Matrix::selectedCell() const {
  // An index at or past the end reads as no selection.
  return selected_ && *selected_ < cells_.size() ? &cells_[*selected_] : nullptr;
}

bool Matrix::selectCellWithTag(long tag) {
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i].tag == tag) {
      selectCellAtIndex(i);
      return true;
    }
  return false;
}

void Matrix::selectCellAtIndex(std::size_t index) {
  // An index out of range is ignored, and the selection stays as it was.
  if (index >= cells_.size()) return;
  selected_ = index;
  setNeedsDisplay();
}

Rect Matrix::cellFrameAtIndex(std::size_t index) const {
  // With cellHeight 20, index 3 gives y 60, height 20 and the view's full width.
  return Rect(0, cellHeight_ * static_cast<double>(index), bounds().width(), cellHeight_);
}

std::optional<std::size_t> Matrix::cellAtPoint(Point point) const {
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (cellFrameAtIndex(i).contains(point)) return i;
  return std::nullopt;
}

void Matrix::performClickOnCellAtIndex(std::size_t index) {
  if (index >= cells_.size()) return;
  selectCellAtIndex(index);
  if (!action_) return;
  // Once setTarget has been called, a target that has since gone away stops the action; if no
  // target was ever set, the action is sent whenever one is set.
  if (hasTarget_ && target_.expired()) return;
  Action action = action_;  // the action may replace itself
  // shared_from_this needs the matrix to be owned by a shared_ptr.
  action(std::static_pointer_cast<Matrix>(shared_from_this()));
}

void Matrix::mouseDown(const Event& event) {
  pressed_ = cellAtPoint(convertPointFromWindow(event.locationInWindow()));
}

void Matrix::mouseUp(const Event& event) {
  const auto pressed = pressed_;
  // Cleared before the action runs, so any event the action causes does not see the old press.
  pressed_.reset();
  if (pressed && cellAtPoint(convertPointFromWindow(event.locationInWindow())) == pressed)
    performClickOnCellAtIndex(*pressed);
}

void Matrix::drawRect(GraphicsContext& context, Rect) {
  const Font font = Font::systemFontOfSize(13);
  context.save();
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const Rect cell = cellFrameAtIndex(i);
    // A circle one point smaller than kDotSize, inset from the left edge and centred vertically on
    // the cell.
    const Rect dot(cell.minX() + 1.5, cell.midY() - kDotSize / 2 + 0.5, kDotSize - 1, kDotSize - 1);
    const bool on = selected_ == i;
    context.addRoundedRect(dot, dot.width() / 2);
    context.setColor(on ? selectedMenuItemColor() : Color::white());
    context.fillPath();
    context.addRoundedRect(dot, dot.width() / 2);
    context.setColor({0, 0, 0, 0.3});
    context.setLineWidth(1);
    context.strokePath();
    if (on) {
      const Rect inner(dot.midX() - 3, dot.midY() - 3, 6, 6);
      context.addRoundedRect(inner, 3);
      context.setColor(Color::white());
      context.fillPath();
    }
    const Size size = measureText(cells_[i].title, font);
    // The title starts 20 points right of the cell's left edge (dot 14 plus gap 6).
    const double left = cell.minX() + kDotSize + kTitleGap;
    // The width is clamped to zero when the cell is narrower than the dot and gap.
    context.drawText(
        cells_[i].title,
        Rect(left, cell.midY() - size.height / 2, std::max(0.0, cell.maxX() - left), size.height),
        font, Color{0.1, 0.1, 0.1, 1}, kTextAlignmentLeft);
  }
  context.restore();
}

}  // namespace platform
