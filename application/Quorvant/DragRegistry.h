#pragma once
// The one drag the panel knows about: registered by whichever row or item
// view it enters first, classified into a drag type mask and handed to every
// row to prepare, decoded into drag items on a drop, and ended once, at
// which point every row is restored and the row an item was dragged from
// learns who took it. Main thread only.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DragAndDrop/DragAndDrop.h"
#include "platform/Dragging.h"
#include "platform/Geometry.h"

class DragItem;
class Item;
class TabRow;

class DragRegistry {
 public:
  using RowsQuery = std::function<std::vector<std::shared_ptr<TabRow>>()>;
  using FrameQuery = std::function<platform::Rect()>;
  // `rows` answers the panel's rows top to bottom; `itemFrame` the frame of
  // items made from dragged saved states.
  DragRegistry(RowsQuery rows, FrameQuery itemFrame);

  void startDragWithItem(const std::shared_ptr<Item>& item,
                         const std::shared_ptr<DragAndDropSource>& source);
  // Every operation, always; a drag already registered is not set up again.
  platform::DragOperation registerDragOperation(
      const std::shared_ptr<platform::DraggingInfo>& drag);
  static std::int32_t determineDragTypes(const std::vector<std::string>& types);
  std::int32_t getCurrentDragTypes() const { return currentDragTypes_; }
  bool dragOperationIsInProgress() const { return currentDragOperation_ != nullptr; }
  std::shared_ptr<platform::DraggingInfo> currentDragOperation() const {
    return currentDragOperation_;
  }
  std::vector<std::shared_ptr<DragItem>> getDragItemsOfDragOperation(
      const platform::DraggingInfo& drag) const;
  std::map<std::string, std::any> dragContentsOfPasteboardItem(
      const platform::PasteboardItem& pasteboardItem) const;
  void setDragAndDropReceiver(const std::shared_ptr<DragAndDropReceiver>& receiver) {
    dragAndDropReceiver_ = receiver;
  }
  void deregisterDragOperation();
  // The session `source` began ended before any view registered it (no
  // view takes its type): the record goes, and with `putBack` the source
  // hears that nobody received the item.
  void endDragNoViewRegistered(const DragAndDropSource& source, bool putBack);

  std::shared_ptr<Item> dragAndDropItem() const { return dragAndDropItem_; }
  // The item `source` is dragging while no receiver has taken it: what is
  // saved meanwhile keeps it in its source's place. Null otherwise.
  std::shared_ptr<Item> itemOnItsWayFrom(const DragAndDropSource& source) const;
  std::shared_ptr<DragAndDropSource> dragAndDropSource() const { return dragAndDropSource_.lock(); }
  std::shared_ptr<DragAndDropReceiver> dragAndDropReceiver() const {
    return dragAndDropReceiver_.lock();
  }

 private:
  // The source hears who took the recorded item; the record goes.
  void endItemDrag();

  RowsQuery rows_;
  FrameQuery itemFrame_;
  std::shared_ptr<platform::DraggingInfo> currentDragOperation_;
  std::int32_t currentDragTypes_ = 0;
  // Held until the drag's end is settled: its row has let go of it, and an
  // item no receiver took goes back to the row from here.
  std::shared_ptr<Item> dragAndDropItem_;
  std::weak_ptr<DragAndDropSource> dragAndDropSource_;
  std::weak_ptr<DragAndDropReceiver> dragAndDropReceiver_;
};

// The shared handle of a drag the platform hands over by reference; null
// for information that is not a running drag of the platform.
std::shared_ptr<platform::DraggingInfo> sharedDraggingInfo(platform::DraggingInfo& drag);
