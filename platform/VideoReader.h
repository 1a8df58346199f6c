#pragma once
// Frames of video files, through FFmpeg.
#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"

namespace platform {

class Image;

// The natural size of the file's last video track; none without one (or
// when the file cannot be opened).
std::optional<Size> videoNaturalSize(const std::string& path);
// The first frame at or after `seconds`, scaled to `size`; none when there
// is no such frame.
std::shared_ptr<Image> videoFrameAtTime(const std::string& path, double seconds, Size size);

}  // namespace platform
