#pragma once
// What items need of the icon cache and the image utilities, in one place.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

namespace ItemImagery {

using UpdateBlock =
    std::function<void(const std::shared_ptr<platform::Image>& image, const std::string& key)>;

std::shared_ptr<platform::Image> iconForFile(const std::string& path);
std::shared_ptr<platform::Image> iconForFile(const std::string& path, const UpdateBlock& block);
void freeIconForFile(const std::string& path);
// A new image; the one given is left as it is.
std::shared_ptr<platform::Image> decoratedImage(const std::shared_ptr<platform::Image>& image,
                                                platform::Size size,
                                                const std::optional<platform::Color>& tint,
                                                const std::shared_ptr<platform::Image>& badge,
                                                const std::optional<std::string>& label,
                                                int labelStyle,
                                                const std::optional<std::string>& statusLabel);

}  // namespace ItemImagery
