#pragma once
// A column of radio cells: at most one is selected. A click on a cell
// (pressed and released over it) selects it and then sends the action.
// Each cell carries a tag, which callers use as the value it stands for.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/View.h"

namespace platform {

class Matrix : public View {
 public:
  struct Cell {
    std::string title;
    long tag = 0;
  };
  using Action = std::function<void(const std::shared_ptr<Matrix>& sender)>;

  // Cells are laid out top down, each `cellHeight` tall.
  explicit Matrix(Rect frame = {}, double cellHeight = 20) : View(frame), cellHeight_(cellHeight) {}

  void addCell(const std::string& title, long tag);
  const std::vector<Cell>& cells() const { return cells_; }
  // The selected cell; null when none is.
  const Cell* selectedCell() const;
  // Selects the first cell with the tag; false (and nothing changed) when no
  // cell has it.
  bool selectCellWithTag(long tag);
  void selectCellAtIndex(std::size_t index);
  Rect cellFrameAtIndex(std::size_t index) const;
  // Names the control for scripts and assistive tools.
  const std::string& accessibilityLabel() const { return label_; }
  void setAccessibilityLabel(const std::string& label) { label_ = label; }

  // The target is held weakly; without it (once set) the action is not sent.
  void setTarget(std::weak_ptr<void> target) {
    target_ = std::move(target);
    hasTarget_ = true;
  }
  void setAction(Action action) { action_ = std::move(action); }
  // A click on the cell as the user makes it: selects it, sends the action.
  void performClickOnCellAtIndex(std::size_t index);

  bool isFlipped() const override { return true; }
  void mouseDown(const Event& event) override;
  void mouseUp(const Event& event) override;
  void drawRect(GraphicsContext& context, Rect dirtyRect) override;

 private:
  std::optional<std::size_t> cellAtPoint(Point point) const;

  std::vector<Cell> cells_;
  std::optional<std::size_t> selected_;
  std::optional<std::size_t> pressed_;
  double cellHeight_;
  std::string label_;
  std::weak_ptr<void> target_;
  bool hasTarget_ = false;
  Action action_;
};

}  // namespace platform
