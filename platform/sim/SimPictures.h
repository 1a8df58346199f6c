#pragma once
// Plain one-colour pictures that a desktop file asks for as home files, in
// the format the file's extension names.
#include <string>

#include "platform/Color.h"
#include "platform/Error.h"
#include "platform/Geometry.h"

namespace platform::sim {

inline constexpr double kMaxPictureSide = 4096;

// "png", "jpg", "jpeg", "tiff", "tif", "bmp", "ico", "pdf", "snagproj"
// (case-insensitive); an error for any other extension.
Result<std::string> encodePicture(const std::string& extension, Size size, Color color);

}  // namespace platform::sim
