// Flat RTFD from other programs' pasteboards: the entries read within their
// bounds or not at all, and a text that reads is written again as one
// "TXT.rtf" entry that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/FlatRtfd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto entries = platform::flatRTFDEntries(bytes);
  if (entries) {
    if (entries->size() > platform::kMaxFlatRTFDEntries) std::abort();
    std::size_t total = 0;
    for (const auto& [name, contents] : *entries) total += name.size() + contents.size();
    if (total > size) std::abort();
  }
  auto text = platform::readFlatRTFD(bytes);
  if (text && !entries) std::abort();
  if (text) {
    auto again = platform::readFlatRTFD(platform::writeFlatRTFD(*text));
    if (!again || again->string() != text->string()) std::abort();
  }
  return 0;
}
