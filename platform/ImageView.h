#pragma once
// A view that shows one image scaled to its bounds.
#include <memory>

#include "platform/Image.h"
#include "platform/View.h"

namespace platform {

class ImageView : public View {
 public:
  // A view of the image's own size at the origin.
  explicit ImageView(std::shared_ptr<Image> image)
      : View(Rect(0, 0, image ? image->size().width : 0, image ? image->size().height : 0)),
        image_(std::move(image)) {}

  std::shared_ptr<Image> image() const { return image_; }
  void setImage(std::shared_ptr<Image> image) {
    image_ = std::move(image);
    setNeedsDisplay();
  }

  void drawRect(GraphicsContext& context, Rect) override {
    if (image_) context.drawImage(*image_, bounds());
  }

 private:
  std::shared_ptr<Image> image_;
};

}  // namespace platform
