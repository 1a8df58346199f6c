#pragma once
// The tag selector button's picture: a grey price tag with three coloured
// dots.
#include <functional>
#include <string>

#include "platform/Bundle.h"
#include "platform/Geometry.h"

namespace platform {

// Hands each image's name, size and drawing to `add`.
void registerTagImages(const std::function<void(const std::string& name, Size size,
                                                Bundle::ImageDrawing drawing)>& add);

}  // namespace platform
