// The controller's drag operations forward to its drag registry.
#include "Quorvant/DragRegistry.h"
#include "Quorvant/Quorvant.h"
#include "DragAndDrop/DragItem.h"

// Every drag call in this file forwards to dragRegistry(), so the drag state they read and change
// belongs to the registry.
void Quorvant::startDragWithItem(const std::shared_ptr<Item>& item,
                                 const std::shared_ptr<DragAndDropSource>& source) {
  dragRegistry().startDragWithItem(item, source);
}

// Wraps the platform drag info in a shared handle before registering it. The returned number is
// whatever the registry assigns.
std::uint64_t Quorvant::registerDragOperation(platform::DraggingInfo& drag) {
  return dragRegistry().registerDragOperation(sharedDraggingInfo(drag));
}

// Calls a static registry method, so it classifies the type strings without consulting any current
// drag.
std::int32_t Quorvant::determineDragTypes(const std::vector<std::string>& types) {
  return DragRegistry::determineDragTypes(types);
}

std::int32_t Quorvant::getCurrentDragTypes() const {
  return dragRegistry().getCurrentDragTypes();
}

bool Quorvant::dragOperationIsInProgress() const {
  return dragRegistry().dragOperationIsInProgress();
}

std::shared_ptr<platform::DraggingInfo> Quorvant::currentDragOperation() const {
  return dragRegistry().currentDragOperation();
}

std::vector<std::shared_ptr<DragItem>> Quorvant::getDragItemsOfDragOperation(
    const platform::DraggingInfo& drag) const {
  return dragRegistry().getDragItemsOfDragOperation(drag);
}

std::map<std::string, std::any> Quorvant::dragContentsOfPasteboardItem(
    const platform::PasteboardItem& pasteboardItem) const {
  return dragRegistry().dragContentsOfPasteboardItem(pasteboardItem);
}

void Quorvant::setDragAndDropReceiver(const std::shared_ptr<DragAndDropReceiver>& receiver) {
  dragRegistry().setDragAndDropReceiver(receiver);
}

// Counterpart of registerDragOperation on the same registry.
void Quorvant::deregisterDragOperation() {
  dragRegistry().deregisterDragOperation();
}
