#include "Item/ItemView.h"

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
  if (!image_) return;
  context.drawImage(*image_, platform::scaledImageRect(image_->size(), bounds(), imageScaling_));
}
