// Any program may write the information pasteboard, and the version text is
// the desktop's: the reader answers only for a plain dictionary with a
// number entry, and any text parses to a version (10.8.0 without a dot).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzHome.h"
#include "common/QuorvantInformation.h"
#include "platform/KeyedArchive.h"
#include "prefpane/SystemVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto access = accessibilityAccessFromInformationData(bytes)) {
    // Only ever from a dictionary that a plain unarchiving gives back.
    auto root = platform::unarchiveObjectWithData(data, size, {});
    fuzzing::check(size <= kQuorvantInformationMaximumSize && root && root->dictionary());
  }

  const std::string text(bytes);
  std::uint16_t major = 1, minor = 1, revision = 1;
  systemVersionFromString(text, &major, &minor, &revision);
  std::uint16_t onlyMinor = 1;
  systemVersionFromString(text, nullptr, &onlyMinor, nullptr);
  fuzzing::check(onlyMinor == minor);
  bool dotted = false;
  for (std::size_t start = 0; start <= text.size() && !dotted;) {
    auto end = text.find(' ', start);
    if (text.substr(start, end - start).find('.') != std::string::npos) dotted = true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!dotted) fuzzing::check(major == 10 && minor == 8 && revision == 0);
  return 0;
}
