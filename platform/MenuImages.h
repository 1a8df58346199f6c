#pragma once
// The small pictures of the add-item menus: a file, a folder, an application,
// settings, a saved search, typed text, a selection, a meta folder, an empty
// clipboard and a display. Menus show them scaled down (16 to 22 points).
#include <functional>
#include <string>

#include "platform/Bundle.h"
#include "platform/Geometry.h"

namespace platform {

// Hands each image's name, size and drawing to `add`.
void registerMenuImages(const std::function<void(const std::string& name, Size size,
                                                 Bundle::ImageDrawing drawing)>& add);

}  // namespace platform
