#pragma once
// How pictures and texts go onto a pasteboard: a picture as PNG and TIFF, a
// text as RTF and as plain UTF-8 text. Each answers whether every type was
// written; the caller clears the pasteboard first.
#include <optional>
#include <string>

#include "platform/AttributedString.h"

namespace platform {

class Image;
class Pasteboard;

bool writeImageToPasteboard(Pasteboard& pasteboard, const Image& image);
bool writeAttributedStringToPasteboard(Pasteboard& pasteboard, const AttributedString& text);

// The picture as an RGBA TIFF; none when it cannot be encoded. `compressed`:
// Deflate, lossless, for pictures sent to other processes.
std::optional<std::string> tiffDataOfImage(const Image& image, bool compressed = false);
// The picture as a JPEG over white; none when it cannot be encoded.
std::optional<std::string> jpegDataOfImage(const Image& image);
// The picture as a 24-bit BMP over white; none when it cannot be encoded.
std::optional<std::string> bmpDataOfImage(const Image& image);

}  // namespace platform
