/*
 * Builds the placeholder item from a frame alone, then switches off removing, trashing, arranging
 * and invoking and gives it the placeholder name.
 */
#include "Item/DragAndDropPlaceholderItem.h"

std::shared_ptr<DragAndDropPlaceholderItem> DragAndDropPlaceholderItem::itemWithFrame(
    platform::Rect frame) {
  return make<DragAndDropPlaceholderItem>(
      [&](DragAndDropPlaceholderItem& item) { return item.initWithFrame(frame); });
}

bool DragAndDropPlaceholderItem::initWithFrame(platform::Rect frame) {
  // Stops before any flag is set when the base setup fails.
  if (!Item::initWithFrame(frame, nullptr, std::string())) return false;
  setRemovable(false);
  setTrashable(false);
  setArrangeable(false);
  setInvokable(false);
  setName(kDragAndDropPlaceholderItemName);
  return true;
}
