// `expect row N item M color "#RRGGBB"`: the colour in the middle of what an
// item shows (a page image beneath the name drawn over it, a built-in icon),
// within 2 of each channel.
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstdlib>

#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "Item/Item.h"
#include "Item/Custom/WebPageItem.h"
#include "TabRow/TabRow.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "driver/RowExpectations.h"

namespace driver {

namespace {

constexpr int kChannelTolerance = 2;

// "#RRGGBB" as three channels of 0...255; none for any other text.
std::optional<std::array<int, 3>> channelsOf(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::array<int, 3> channels{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string pair = text.substr(1 + 2 * i, 2);
    if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
        !std::isxdigit(static_cast<unsigned char>(pair[1])))
      return std::nullopt;
    channels[i] = static_cast<int>(std::strtol(pair.c_str(), nullptr, 16));
  }
  return channels;
}

std::string hexOf(const std::array<int, 3>& channels) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", channels[0], channels[1], channels[2]);
  return text;
}

}  // namespace

bool isRowColorForm(const ScriptCommand& c) {
  const auto& w = c.words;
  return w.size() == 7 && w[3] == "item" && w[5] == "color" && ordinal(w[2]) > 0 &&
         ordinal(w[4]) > 0;
}

std::string checkRowColor(const ScriptCommand& c) {
  if (!channelsOf(c.words[6])) return "usage: expect row N item M color \"#RRGGBB\"";
  return {};
}

ExpectOutcome expectRowItemColor(Driver& driver, const ScriptCommand& c) {
  ExpectOutcome o;
  const std::string prefix = "row " + c.words[2] + " item " + c.words[4] + " color ";
  const auto wanted = *channelsOf(c.words[6]);
  o.expected = prefix + "\"" + hexOf(wanted) + "\"";
  const auto rows = rowsOf(driver);
  const std::size_t n = ordinal(c.words[2]), m = ordinal(c.words[4]);
  if (n > rows.size()) {
    o.found = "only " + std::to_string(rows.size()) + " rows";
    return o;
  }
  const auto& items = rows[n - 1]->items();
  if (m > items.size()) {
    o.found = "row " + c.words[2] + " has " + std::to_string(items.size()) + " items";
    return o;
  }
  // A page's image as given: the name drawn over it covers the middle.
  const auto& item = items[m - 1];
  auto image = item->image();
  if (auto page = std::dynamic_pointer_cast<WebPageItem>(item); image && page && page->pageImage())
    image = page->pageImage();
  if (!image) {
    o.found = prefix + "none (no image)";
    return o;
  }
  const platform::Size size = image->size();
  const platform::Color color = image->colorAt({size.width / 2, size.height / 2});
  const std::array<int, 3> found{static_cast<int>(std::lround(color.red * 255)),
                                 static_cast<int>(std::lround(color.green * 255)),
                                 static_cast<int>(std::lround(color.blue * 255))};
  o.found = prefix + "\"" + hexOf(found) + "\"";
  o.held = true;
  for (std::size_t i = 0; i < 3; ++i)
    o.held = o.held && std::abs(found[i] - wanted[i]) <= kChannelTolerance;
  return o;
}

}  // namespace driver
