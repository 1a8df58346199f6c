// Image bytes come from any file the user has: each must read or not, never
// crash, and nothing read may exceed the size limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Image.h"
#include "platform/ImageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto image = platform::readImageData(bytes, size % 2 ? std::optional(platform::Size{64, 64})
                                                       : std::nullopt);
  if (image && !platform::imageSizeIsAllowed(image->pixelsWide(), image->pixelsHigh())) std::abort();
  return 0;
}
