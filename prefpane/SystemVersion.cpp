/*
 * Reads major, minor and revision numbers from version text and answers two range questions about
 * them. systemVersionFromString takes the first blank-separated piece that contains a dot, splits
 * it on dots, and converts up to three parts with leadingNumber. systemVersion runs this on the
 * running system's text.
 */
#include "prefpane/SystemVersion.h"

#include <vector>

#include "platform/Bundle.h"

namespace {

// Empty pieces are kept: "10..2" gives "10", "", "2", and empty text gives one empty piece.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  while (true) {
    auto end = text.find(separator, start);
    pieces.push_back(
        text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

std::uint16_t leadingNumber(const std::string& text) {
  std::uint32_t value = 0;
  for (char c : text) {
    // Stops at the first non-digit, so "6abc" gives 6 and "" gives 0.
    if (c < '0' || c > '9') break;
    // Saturating at each step keeps the product within 32 bits: 65535*10 + 9 still fits.
    value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(c - '0'), 65535);
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

void systemVersionFromString(const std::string& text, std::uint16_t* major, std::uint16_t* minor,
                             std::uint16_t* revision) {
  for (const auto& piece : split(text, ' ')) {
    if (piece.find('.') == std::string::npos) continue;
    auto parts = split(piece, '.');
    std::uint16_t* outputs[] = {major, minor, revision};
    // Parts beyond the third are ignored.
    for (std::size_t i = 0; i < 3 && i < parts.size(); ++i)
      if (outputs[i]) *outputs[i] = leadingNumber(parts[i]);
    return;
  }
  if (major) *major = 10;
  if (minor) *minor = 8;
  if (revision) *revision = 0;
}

void systemVersion(std::uint16_t* major, std::uint16_t* minor, std::uint16_t* revision) {
  systemVersionFromString(platform::operatingSystemVersionString(), major, minor, revision);
}

bool isMountainLionOrEarlierVersion(std::uint16_t major, std::uint16_t minor) {
  // True only when both parts are small enough, for example 10.8 but not 10.9.
  return major <= 10 && minor <= 8;
}

bool isYosemiteOrLaterVersion(std::uint16_t major, std::uint16_t minor) {
  return major > 10 || (major == 10 && minor >= 10);
}
