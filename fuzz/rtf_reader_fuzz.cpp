// RTF text files from the user's folders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto text = platform::readRTF(std::string_view(reinterpret_cast<const char*>(data), size));
  // A parse may fail; any text it does give must be valid UTF-8, or the run aborts.
  if (text && !platform::isValidUTF8(text->string())) std::abort();
  return 0;
}
