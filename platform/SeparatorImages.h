#pragma once
// The separator styles "Separator0" to "Separator8"; style 8 is the empty
// face of the analog clock.
#include <functional>
#include <string>

#include "platform/Bundle.h"
#include "platform/Geometry.h"

namespace platform {

// The number of separator styles: "Separator0" up to one below it.
inline constexpr int kSeparatorStyleCount = 9;

// Hands each style image's name, size and drawing to `add`.
void registerSeparatorImages(const std::function<void(const std::string& name, Size size,
                                                      Bundle::ImageDrawing drawing)>& add);

}  // namespace platform
