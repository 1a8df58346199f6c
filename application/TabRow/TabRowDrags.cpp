// The row as the destination of drags: registration with the controller's
// drag registry, and the preparation and restoring of the row and its items
// around a registered drag.
#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "TabRow/DragItem.h"
#include "TabRow/TabRow.h"
#include "TabRowProvider/TabRowProvider.h"
#include "platform/Animation.h"

platform::DragOperation TabRow::draggingEntered(platform::DraggingInfo& drag) {
  return quorvant ? quorvant->registerDragOperation(drag) : platform::kDragOperationEvery;
}

void TabRow::draggingExited(platform::DraggingInfo& drag) {
  if (!handlingCurrentDragOperation_) return;
  if (provider_) provider_->dragDidExitHostTabRow(drag);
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
  setSelectedItem(nullptr, kSelectionMethodNone);
  for (const auto& button :
       {deleteButton_, addButton_, std::static_pointer_cast<platform::Button>(dragButton_)})
    if (button && button->alphaValue() != 0) platform::animator(button).setAlphaValue(0);
  deleteButtonShown_ = addButtonShown_ = dragButtonShown_ = false;
  const auto items = items_;
  for (const auto& item : items)
    if (item) item->setupForDragOperation(drag, dragTypes);
}

void TabRow::tearDownAfterDragOperation(platform::DraggingInfo& drag) {
  setHilited(false);
  const auto items = items_;
  for (const auto& item : items)
    if (item) item->tearDownAfterDragOperation(drag);
}

bool TabRow::receiveDragOperation(platform::DraggingInfo&,
                                  const std::vector<std::shared_ptr<DragItem>>&) {
  // Rows take no drops yet: what a drop adds is their provider's to decide.
  return false;
}

void TabRow::dragItem(const std::shared_ptr<Item>&) {
  // Items are not dragged out of rows yet.
}
