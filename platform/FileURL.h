#pragma once
// File URLs: "file://" and an absolute path, every byte but the unreserved
// ones and "/" percent-escaped, as the desktop writes them.
#include <optional>
#include <string>

namespace platform {

// A folder's URL ends in "/".
std::string fileURLWithPath(const std::string& path, bool directory = false);
// The path of "file:///p" or "file://localhost/p" with escapes decoded;
// nullopt for anything else, a broken escape or an escaped NUL.
std::optional<std::string> pathOfFileURL(const std::string& url);

// Whether text is an absolute URL as the desktop takes one: a scheme (a
// letter, then letters, digits, "+", "-" or "."), a colon, something after
// it, and no blanks or control characters anywhere.
bool isAbsoluteURLString(const std::string& text);

}  // namespace platform
