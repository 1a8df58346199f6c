/*
 * Finds links in two passes over the text. The first pass looks for web addresses that start at a
 * word start and records each one's byte range. The second pass looks for e-mail addresses around
 * each '@' and drops any '@' that lies inside a recorded web range. Both passes add (start, link)
 * pairs to one list, and a stable sort by start then puts the links in text order. linkEnd cuts a
 * web link where a blank, quote or angle bracket appears, then trims trailing punctuation and
 * closing brackets that have no opener.
 */
#include "platform/LinkDetector.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform {

namespace {

bool isAlnum(unsigned char c) { return std::isalnum(c) != 0; }

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  // Callers pass at no greater than text.size(), so the subtraction cannot wrap. Only the text
  // side is lowered, so prefix must already be lower case.
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[at + k])) != prefix[k]) return false;
  return true;
}

// A link never holds blanks, control characters, quotes or angle brackets.
bool endsLink(unsigned char c) {
  return c <= ' ' || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '`';
}

// The end of a link that starts at `from`, its trailing punctuation and
// unmatched closing brackets left out.
std::size_t linkEnd(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && !endsLink(static_cast<unsigned char>(text[end]))) ++end;
  // Open minus closed brackets of each kind within the link so far.
  const std::string_view opens = "([{", closes = ")]}";
  // The counts are signed, so a closer with no opener drives its kind negative; only negative
  // kinds are trimmed below.
  long balance[3] = {0, 0, 0};
  for (std::size_t k = from; k < end; ++k) {
    if (auto o = opens.find(text[k]); o != std::string_view::npos) ++balance[o];
    if (auto c = closes.find(text[k]); c != std::string_view::npos) --balance[c];
  }
  while (end > from) {
    const char last = text[end - 1];
    if (std::string_view(".,;:!?'").find(last) != std::string_view::npos) {
      --end;
      continue;
    }
    if (auto c = closes.find(last); c != std::string_view::npos && balance[c] < 0) {
      ++balance[c];
      --end;
      continue;
    }
    break;
  }
  return end;
}

bool isLocalPart(unsigned char c) {
  return isAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool isDomainPart(unsigned char c) { return isAlnum(c) || c == '.' || c == '-'; }

}  // namespace

std::vector<std::string> linksInText(std::string_view text) {
  std::vector<std::pair<std::size_t, std::string>> found;  // by start
  std::vector<std::pair<std::size_t, std::size_t>> taken;  // web links' ranges
  // Web addresses, each starting where a word starts.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && (isAlnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '.' ||
                  text[i - 1] == '@' || text[i - 1] == '/'))
      continue;
    std::size_t prefix = 0;
    bool www = false;
    if (startsWithNoCase(text, i, "https://"))
      prefix = 8;
    else if (startsWithNoCase(text, i, "http://"))
      prefix = 7;
    else if (startsWithNoCase(text, i, "www."))
      prefix = 4, www = true;
    else
      continue;
    const std::size_t end = linkEnd(text, i + prefix);
    if (end <= i + prefix || !isAlnum(static_cast<unsigned char>(text[i + prefix]))) continue;
    std::string link(text.substr(i, end - i));
    // Only the returned string gets the scheme; the recorded start and range still refer to the
    // text as written.
    found.emplace_back(i, www ? "http://" + link : link);
    taken.emplace_back(i, end);
    // Setting i to end - 1 lets the loop's increment resume at end, past the link's own
    // characters.
    i = end - 1;
  }
  // E-mail addresses outside them.
  std::size_t lastEnd = 0;
  // taken is in ascending order and each '@' lies after the last, so next only moves forward
  // across the whole scan.
  std::size_t next = 0;  // the first web link not wholly before the '@'
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    // The backward scan stops at lastEnd, so a local part never reaches into the previous address.
    std::size_t start = at;
    while (start > lastEnd && isLocalPart(static_cast<unsigned char>(text[start - 1]))) --start;
    while (start < at && text[start] == '.') ++start;
    if (start == at) continue;
    std::size_t end = at + 1;
    while (end < text.size() && isDomainPart(static_cast<unsigned char>(text[end]))) ++end;
    while (end > at + 1 && (text[end - 1] == '.' || text[end - 1] == '-')) --end;
    const std::string_view domain = text.substr(at + 1, end - at - 1);
    const std::size_t dot = domain.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || domain.size() - dot - 1 < 2 ||
        domain.find("..") != std::string_view::npos)
      continue;
    bool letters = true;
    for (char c : domain.substr(dot + 1)) letters = letters && std::isalpha(static_cast<unsigned char>(c));
    if (!letters) continue;
    while (next < taken.size() && taken[next].second <= at) ++next;
    if (next < taken.size() && taken[next].first <= at) continue;
    found.emplace_back(start, "mailto:" + std::string(text.substr(start, end - start)));
    lastEnd = end;
  }
  // All web links were added before any e-mail, so sorting by start is what merges the two passes
  // into text order.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> links;
  links.reserve(found.size());
  for (auto& [start, link] : found) links.push_back(std::move(link));
  return links;
}

}  // namespace platform
