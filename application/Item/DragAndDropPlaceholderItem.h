#pragma once
// The inert item a row puts where a dragged item left or will land.
#include <memory>

#include "Item/Item.h"

inline const std::string kDragAndDropPlaceholderItemName = "DragAndDropPlaceholderItem";

class DragAndDropPlaceholderItem : public Item {
 public:
  static std::shared_ptr<DragAndDropPlaceholderItem> itemWithFrame(platform::Rect frame);
  bool initWithFrame(platform::Rect frame);

  // Never shows an image.
  bool setImage(const std::shared_ptr<platform::Image>&) override { return true; }
  std::shared_ptr<platform::Image> getBaseIconImage() override { return nullptr; }
  std::shared_ptr<platform::Image> image() const override { return nullptr; }
  std::int32_t type() const override { return kItemTypeDragAndDropPlaceholder; }
  bool isInterestedInDragOperation() const { return false; }
};
