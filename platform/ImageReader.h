#pragma once
// The one reader of outside image bytes. The format is chosen by the
// bytes' signature from a short allow-list and decoded only by the decoder
// named for it; declared sizes are checked before any pixel is allocated.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Geometry.h"

namespace platform {

class Image;

enum class ImageFormat { Unknown, PNG, JPEG, GIF, TIFF, BMP, ICO, ICNS };

inline constexpr int kMaxImageSide = 16384;
inline constexpr long long kMaxImagePixels = 64LL * 1000 * 1000;
// Files larger than this are not read at all.
inline constexpr std::size_t kMaxImageFileBytes = 256u * 1024 * 1024;

ImageFormat imageFormatOfData(std::string_view bytes);
bool imageSizeIsAllowed(long long width, long long height);

// None for a format outside the list, damaged data or an oversized image.
// With `fitting`, the answer is no smaller than fits the size and keeps that
// size: JPEG decodes smaller and PNG shrinks row by row as it is read, so
// neither ever holds the whole picture; other formats (and interlaced PNG)
// are shrunk once decoded. `naturalSize` then tells the picture's own size.
// A picture that would be decoded whole is refused when it has more than
// `wholeDecodeLimit` pixels; any picture with more than `pixelLimit`, as
// even shrinking it row by row costs every row.
std::shared_ptr<Image> readImageData(std::string_view bytes,
                                     std::optional<Size> fitting = std::nullopt,
                                     Size* naturalSize = nullptr,
                                     long long wholeDecodeLimit = kMaxImagePixels,
                                     long long pixelLimit = kMaxImagePixels);
std::shared_ptr<Image> readImageFile(const std::string& path,
                                     std::optional<Size> fitting = std::nullopt);

// The whole file, or none when it cannot be read or exceeds `maxBytes`.
std::optional<std::string> readFileUpTo(const std::string& path, std::size_t maxBytes);

}  // namespace platform
