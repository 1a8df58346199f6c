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

  // Drops the view's drag registration (the drag work registers it).
  void unregisterDraggedTypes() {}

  void drawRect(platform::GraphicsContext& context, platform::Rect dirtyRect) override;

 private:
  std::weak_ptr<Item> item_;
  std::shared_ptr<platform::Image> image_;
  platform::ImageScaling imageScaling_ = platform::ImageScaling::ProportionallyUpOrDown;
};
