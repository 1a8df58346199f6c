#pragma once
// The images of downloads in progress, drawn for the bundle's registry.
#include <functional>
#include <string>

#include "platform/Bundle.h"

namespace platform {

using NamedImageAdder =
    std::function<void(const std::string& name, Size size, Bundle::ImageDrawing drawing)>;
// "Spinner": a download whose progress is not known.
void registerDownloadImages(const NamedImageAdder& add);

}  // namespace platform
