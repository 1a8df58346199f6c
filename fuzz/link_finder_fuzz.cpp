// Notes of calendar events are other people's text: the link finder must
// take any bytes and give links of the forms it promises.
#include <cstddef>
#include <cstdint>
#include <cctype>
#include <string>
#include <string_view>

#include "FuzzHome.h"
#include "platform/LinkDetector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& link : platform::linksInText(text)) {
    std::string lower(link.substr(0, 8));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    fuzzing::check(lower.starts_with("http://") || lower.starts_with("https://") ||
                   lower.starts_with("mailto:"));
    fuzzing::check(link.find_first_of(" \t\r\n<>\"") == std::string_view::npos);
    if (link.starts_with("mailto:")) fuzzing::check(link.find('@') != std::string_view::npos);
  }
  return 0;
}
