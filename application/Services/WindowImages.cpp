#include "Services/WindowImages.h"

#include "platform/GraphicsContext.h"
#include "platform/Window.h"

using platform::Image;
using platform::Rect;
using platform::Size;

namespace {

constexpr double kMinimumSnapshotSide = 20;

// The window's image fitted within `size` (by height, then by width); none
// when there is no usable image.
std::shared_ptr<Image> fittedSnapshot(std::uint32_t windowID, Size size, Size& fitted) {
  // Captured at about the fitted size: a reduction of the full image would
  // give the same picture at many times the cost.
  Size full;
  auto window = platform::windowImageOfWindow(static_cast<long>(windowID), size, full);
  if (!window) return nullptr;
  double w = full.width;
  double h = full.height;
  if (!(h > kMinimumSnapshotSide && w > kMinimumSnapshotSide)) return nullptr;
  if (h > size.height) {
    const double factor = size.height / h;
    w *= factor;
    h *= factor;
  }
  if (w > size.width) {
    const double factor = size.width / w;
    w *= factor;
    h *= factor;
  }
  fitted = Size{w, h};
  return window;
}

}  // namespace

std::shared_ptr<Image> WindowImages::centredImageOfWindow(
    std::uint32_t windowID, Size size, double margin,
    const std::function<void(platform::GraphicsContext&)>& shadow) {
  Size fitted;
  auto snapshot = fittedSnapshot(windowID, size, fitted);
  if (!snapshot) return nullptr;
  auto canvas = Image::make(size);
  const Rect rect{
      {margin + (size.width - fitted.width) / 2, margin + (size.height - fitted.height) / 2},
      {fitted.width - 2 * margin, fitted.height - 2 * margin}};
  // A margin wider than the snapshot leaves nothing to draw.
  if (rect.width() > 0 && rect.height() > 0) {
    canvas->draw(
        [&](platform::GraphicsContext& context) {
          if (shadow) shadow(context);
          context.setCompositingOperation(platform::CompositingOperation::Copy);
          context.drawImage(*snapshot, rect);
        },
        false);
  }
  return canvas;
}

std::shared_ptr<Image> WindowImages::fittedImageOfWindow(std::uint32_t windowID,
                                                         Size maximumSize, double margin) {
  Size fitted;
  auto snapshot = fittedSnapshot(windowID, maximumSize, fitted);
  if (!snapshot) return nullptr;
  auto canvas = Image::make(fitted);
  const Rect rect{{margin, margin}, {fitted.width - 2 * margin, fitted.height - 2 * margin}};
  if (rect.width() > 0 && rect.height() > 0) {
    canvas->draw(
        [&](platform::GraphicsContext& context) {
          context.setCompositingOperation(platform::CompositingOperation::Copy);
          context.drawImage(*snapshot, rect);
        },
        false);
  }
  return canvas;
}
