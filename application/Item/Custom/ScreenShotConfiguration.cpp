/*
 * Maps the integer codes stored in a screen shot configuration to display names, icon image names
 * and file extensions. Each lookup is guarded, so a code read from saved state can never index
 * past a table.
 */
#include "Item/Custom/ScreenShotConfiguration.h"

#include <array>

namespace {

struct MethodEntry {
  const char* name;
  const char* iconImageName;
};

// Indexed by method code, so its order must match ScreenShotMethod: index 6 is the delayed
// selection.
constexpr std::array<MethodEntry, 8> kMethods{{
    {"Screen", "Screen"},
    {"Screen After Delay", "DelayedScreen"},
    {"Selection", "Selection"},
    {"Front Window", "FrontWindow"},
    {"Selected Window", "SelectedWindow"},
    {"My Choice", "AskMe"},
    {"Selection After Delay", "SelectionDelayed"},
    {"Selected Window After Delay", "SelectedWidnowDelayed"},
}};

// Indexed by output format code; 3 gives "pdf".
constexpr std::array<const char*, 5> kExtensions{"jpg", "png", "tiff", "pdf", "bmp"};

bool inMethodTable(std::int32_t method) {
  // Covers negative codes as well as those past the end: -1 and 8 are both outside.
  return method >= 0 && method < static_cast<std::int32_t>(kMethods.size());
}

}  // namespace

std::string screenShotMethodName(std::int32_t method) {
  return inMethodTable(method) ? kMethods[method].name : "Unknown";
}

std::optional<std::string> screenShotMethodIconImageName(std::int32_t method) {
  if (!inMethodTable(method)) return std::nullopt;
  return std::string(kMethods[method].iconImageName);
}

std::string screenShotOutputFormatExtension(std::int32_t format) {
  // An unknown code still yields a usable extension rather than an empty one.
  if (format < 0 || format >= static_cast<std::int32_t>(kExtensions.size())) return "jpg";
  return kExtensions[format];
}

std::shared_ptr<ScreenShotConfiguration> ScreenShotConfiguration::configuration() {
  return std::make_shared<ScreenShotConfiguration>();
}

std::shared_ptr<ScreenShotConfiguration> ScreenShotConfiguration::copy() const {
  // A member-wise copy held in its own shared object, so editing it leaves the original unchanged.
  return std::make_shared<ScreenShotConfiguration>(*this);
}
