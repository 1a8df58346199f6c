#pragma once
// The view that shows an item's image in its row. It never changes the image
// it is given: it scales it while drawing.
#include <memory>

#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/View.h"

class Item;

class ItemView : public platform::View {
 public:
  explicit ItemView(platform::Rect frame = {}) : View(frame) {}

  // The item the view shows; held weakly.
  std::shared_ptr<Item> item() const { return item_.lock(); }
  void setItem(const std::shared_ptr<Item>& item) { item_ = item; }

  std::shared_ptr<platform::Image> image() const { return image_; }
  void setImage(std::shared_ptr<platform::Image> image);
  platform::ImageScaling imageScaling() const { return imageScaling_; }
  void setImageScaling(platform::ImageScaling scaling);

  // A drop target only once its item registers it for dragged types: every
  // drag that enters is registered with the controller, a drop goes to the
  // item, and the drag ends when it is concluded or ended here.
  platform::DragOperation draggingEntered(platform::DraggingInfo& drag) override;
  void draggingExited(platform::DraggingInfo&) override {}
  bool prepareForDragOperation(platform::DraggingInfo&) override { return true; }
  bool performDragOperation(platform::DraggingInfo& drag) override;
  void concludeDragOperation(platform::DraggingInfo& drag) override;
  void draggingEnded(platform::DraggingInfo& drag) override;
  bool wantsPeriodicDraggingUpdates() const override { return false; }
  void updateDraggingItemsForDrag(platform::DraggingInfo&) override {}
  bool isInterestedInDragOperation(platform::DraggingInfo&) const { return true; }

  void drawRect(platform::GraphicsContext& context, platform::Rect dirtyRect) override;

 private:
  std::weak_ptr<Item> item_;
  std::shared_ptr<platform::Image> image_;
  platform::ImageScaling imageScaling_ = platform::ImageScaling::ProportionallyUpOrDown;
};
