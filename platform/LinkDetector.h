#pragma once
// Finds the links in a text as a calendar's notes hold them: web addresses
// ("http://...", "https://...", and "www...." read as "http://www....") and
// e-mail addresses (as "mailto:ADDRESS"), in the order they appear, repeats
// kept. Trailing sentence punctuation and unmatched closing brackets are not
// part of a link.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::vector<std::string> linksInText(std::string_view text);

}  // namespace platform
