#pragma once
// The named images of file items' menus: "WebPage" (a browser history
// entry) and "EmailIcon" (a mail message).
#include <functional>
#include <string>

#include "platform/Bundle.h"

namespace platform {

using NamedImageAdder =
    std::function<void(const std::string& name, Size size, Bundle::ImageDrawing drawing)>;
void registerFileItemImages(const NamedImageAdder& add);

}  // namespace platform
