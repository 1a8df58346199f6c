/*
 * Draws an item's image scaled to the view's bounds and passes drops to the item. While a drag is
 * over the view, the controller tracks it: the drag is registered on entry and deregistered on
 * conclude or end. A drop asks the controller for the dragged items, and the shown item receives
 * them. When no controller or item is present, each method answers with a fixed value.
 */
#include "Item/ItemView.h"

#include "Item/Item.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragItem.h"
#include "platform/GraphicsContext.h"

void ItemView::setImage(std::shared_ptr<platform::Image> image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void ItemView::setImageScaling(platform::ImageScaling scaling) {
  imageScaling_ = scaling;
  setNeedsDisplay();
}

void ItemView::drawRect(platform::GraphicsContext& context, platform::Rect) {
  // An item that makes its image when first shown makes it now at the latest.
  if (!image_)
    if (auto shown = item()) shown->image();
  if (!image_) return;
  // scaledImageRect fits the image's size into the bounds with imageScaling_, which defaults to
  // proportional scaling up or down.
  context.drawImage(*image_, platform::scaledImageRect(image_->size(), bounds(), imageScaling_));
}

platform::DragOperation ItemView::draggingEntered(platform::DraggingInfo& drag) {
  // With no controller every operation is offered, so the drop still reaches performDragOperation.
  return quorvant ? quorvant->registerDragOperation(drag) : platform::kDragOperationEvery;
}

bool ItemView::performDragOperation(platform::DraggingInfo& drag) {
  auto shown = item();
  if (!shown || !quorvant) return true;
  const auto dragItems = quorvant->getDragItemsOfDragOperation(drag);
  // The controller is dismissed only when the item reports that it took the drop.
  if (shown->receiveDragOperation(drag, dragItems)) quorvant->dismissQuorvant();
  // The system hears of a drop done, whatever the item took.
  return true;
}

void ItemView::concludeDragOperation(platform::DraggingInfo&) {
  // Both conclude and end deregister, so whichever path the drag takes clears it.
  if (quorvant) quorvant->deregisterDragOperation();
}

void ItemView::draggingEnded(platform::DraggingInfo&) {
  if (quorvant) quorvant->deregisterDragOperation();
}
