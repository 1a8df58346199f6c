/*
 * Converts between absolute paths and file URLs and tests whether text has the shape of an
 * absolute URL. fileURLWithPath copies the unreserved bytes and '/' and writes every other byte as
 * %XX with upper-case hex; pathOfFileURL undoes that, taking either case of hex digit.
 * isAbsoluteURLString checks only the scheme's characters, that something follows the colon, and
 * that no byte is a blank or control character.
 */
#include "platform/FileURL.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

const std::string kScheme = "file://";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isPlain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
         c == '-' || c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string fileURLWithPath(const std::string& path, bool directory) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = kScheme;
  for (unsigned char c : path) {
    if (isPlain(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      // High nibble then low: a space (0x20) becomes "%20".
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  if (directory && !url.ends_with("/")) url += '/';
  return url;
}

std::optional<std::string> pathOfFileURL(const std::string& url) {
  if (!url.starts_with(kScheme)) return std::nullopt;
  std::string rest = url.substr(kScheme.size());
  if (rest.starts_with("localhost/")) rest.erase(0, 9);
  if (!rest.starts_with("/")) return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // A '%' needs two more characters after it; "%4" at the end fails.
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = hexValue(rest[i + 1]), low = hexValue(rest[i + 2]);
    // "%00" is refused so a decoded path never holds a NUL.
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

bool isAbsoluteURLString(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(text[0])))
    return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = text[i];
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  // The colon must not be the last character: "mailto:" is not taken.
  if (colon + 1 >= text.size()) return false;
  return std::none_of(text.begin(), text.end(),
                      [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

}  // namespace platform
