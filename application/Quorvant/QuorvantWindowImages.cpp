/*
 * Renders a window's picture at a requested size and falls back to the default image scaled to
 * that size when WindowImages returns none. The fixed-size overload centres the picture and
 * applies ImageManager's icon shadow; the maximum-size overload fits it within maximumSize.size.
 */
#include "ImageManager/ImageManager.h"
#include "Quorvant/Quorvant.h"
#include "Services/WindowImages.h"

using platform::Image;
using platform::Size;

std::shared_ptr<Image> Quorvant::generateWindowImageWithID(
    std::uint32_t windowID, const std::shared_ptr<platform::RunningApplication>&, Size size,
    double margin, const std::shared_ptr<Image>& defaultImage) {
  if (auto image = WindowImages::centredImageOfWindow(windowID, size, margin,
                                                      &ImageManager::setIconShadow))
    return image;
  return ImageManager::scaleImage(defaultImage, size, 0);
}

std::shared_ptr<Image> Quorvant::generateWindowImageWithID(
    std::uint32_t windowID, const std::shared_ptr<platform::RunningApplication>&,
    WindowImageMaximumSize maximumSize, double margin, const std::shared_ptr<Image>& defaultImage) {
  if (auto image = WindowImages::fittedImageOfWindow(windowID, maximumSize.size, margin))
    return image;
  return ImageManager::scaleImage(defaultImage, maximumSize.size, 0);
}
