/*
 * Answers the script's row, selection, hilite and pop-up expectations by reading the panel's rows.
 * Each check first tests the line's shape by its word count and key words, and on a bad shape
 * fills only `error` with the usage text. Otherwise it builds `expected` from the script's words
 * and `found` from the rows in the same wording, then sets `ok` by comparing the two, with a few
 * set cases where different texts still pass. The words are the whole line, so arguments start at
 * w[2].
 */
#include "driver/RowExpectations.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "Item/Item.h"
#include "TabRow/ProviderSelector.h"
#include "TabRow/TabRow.h"
#include "TabRow/TabRowServices.h"
#include "Views/RoundedRectangleView.h"
#include "driver/Driver.h"

namespace driver {

// Without a host view the list is empty, so every row lookup then reports "only 0 rows" instead of
// failing.
std::vector<std::shared_ptr<TabRow>> rowsOf(Driver& driver) {
  auto host = driver.delegate().hostView();
  return host ? host->tabRows() : std::vector<std::shared_ptr<TabRow>>{};
}

// The whole word must parse: "3x", "-1", "" and numbers too large for size_t all give 0, as does
// "0" itself, so callers can use 0 alone as the rejection.
std::size_t ordinal(const std::string& word) {
  std::size_t value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && end == word.data() + word.size() ? value : 0;
}

namespace {

// Inner quotes are not escaped; the same wrapping is used for both sides, so comparisons stay
// consistent.
std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// An item without a name is shown under whatever displayableName makes of the empty string.
std::string itemName(const std::shared_ptr<Item>& item) {
  return tabrow::displayableName(item->name().value_or(""));
}

}  // namespace

// The form is picked by word count: 4 words is a title, 5 is "items" or "default", 6 is an item.
// For example {"expect","row","2","item","3","dimmed"} with lastWordQuoted false asks about
// dimming, while the same words with the last word quoted ask for an item named "dimmed".
RowExpectation expectRow(const std::vector<std::shared_ptr<TabRow>>& rows,
                         const std::vector<std::string>& w, bool lastWordQuoted) {
  RowExpectation r;
  const std::size_t n = w.size() > 2 ? ordinal(w[2]) : 0;
  const bool title = w.size() == 4;
  const bool count = w.size() == 5 && w[3] == "items";
  const bool named = w.size() == 6 && w[3] == "item" && ordinal(w[4]) > 0;
  const bool dimming = named && !lastWordQuoted && (w[5] == "dimmed" || w[5] == "undimmed");
  const bool defaults = w.size() == 5 && w[3] == "default" &&
                        (w[4] == "commandtab" || w[4] == "optiontab" || w[4] == "none");
  if (n == 0 || !(title || count || named || defaults)) {
    r.error =
        "expect row N \"TITLE\", expect row N items COUNT, expect row N item M "
        "\"NAME\"|dimmed|undimmed or expect row N default commandtab|optiontab|none";
    return r;
  }
  // The row number keeps its spelling from the script, so both texts show the same "row 2 "
  // prefix.
  const std::string prefix = "row " + w[2] + " ";
  if (defaults)
    r.expected = prefix + "default " + w[4];
  else if (title)
    r.expected = prefix + quoted(w[3]);
  else if (count)
    r.expected = prefix + "items " + w[4];
  else if (dimming)
    r.expected = prefix + "item " + w[4] + " " + w[5];
  else
    r.expected = prefix + "item " + w[4] + " " + quoted(w[5]);
  // Past the last row, `ok` stays false and `found` gives the number of rows there are.
  if (n > rows.size()) {
    r.found = "only " + std::to_string(rows.size()) + " rows";
    return r;
  }
  // The earlier check guarantees n >= 1, so n - 1 cannot wrap around.
  const auto& row = rows[n - 1];
  if (defaults) {
    // Example: a row with both defaults gives "default commandtab and optiontab", which never
    // equals the expected text; the next check still passes it for commandtab or optiontab, but
    // not for none.
    const bool commandTab = row->isDefaultCommandTabRow(), optionTab = row->isDefaultOptionTabRow();
    r.found = prefix + "default " +
              (commandTab && optionTab ? "commandtab and optiontab"
               : commandTab            ? "commandtab"
               : optionTab             ? "optiontab"
                                       : "none");
    // A row carrying both defaults answers to either.
    r.ok = r.found == r.expected || (commandTab && optionTab && w[4] != "none");
    return r;
  }
  if (title) {
    // A row without a selector reads as an empty title, "".
    auto selector = row->providerSelector();
    r.found = prefix + quoted(selector ? selector->text() : std::string());
  } else if (count) {
    r.found = prefix + "items " + std::to_string(row->items().size());
  } else {
    const std::size_t m = ordinal(w[4]);
    // The shape check requires M >= 1, so only an M past the end needs to be caught here.
    if (m > row->items().size()) {
      r.found = prefix + "has " + std::to_string(row->items().size()) + " items";
      return r;
    }
    const auto& item = row->items()[m - 1];
    if (dimming) {
      // What is shown: a dimmed item coming back is dimmed until it is back.
      const auto& view = item->view();
      // Any alpha below 1, even partway through a fade, counts as dimmed; an item without a view
      // counts as undimmed.
      const bool dimmed = view && view->presentationAlphaValue() < 1.0;
      r.found = prefix + "item " + w[4] + " " + (dimmed ? "dimmed" : "undimmed");
    } else {
      r.found = prefix + "item " + w[4] + " " + quoted(itemName(item));
    }
  }
  r.ok = r.found == r.expected;
  return r;
}

// The loop keeps the last active row it finds, so if several rows are active, the lowest of them
// decides the result.
RowExpectation expectSelected(const std::vector<std::shared_ptr<TabRow>>& rows,
                              const std::vector<std::string>& w) {
  RowExpectation r;
  if (w.size() != 3) {
    r.error = "expect selected \"NAME\" or expect selected none";
    return r;
  }
  // Quotes are gone by now: `none` also matches an item named "none".
  r.expected = w[2] == "none" ? "selected none" : "selected " + quoted(w[2]);
  std::shared_ptr<Item> selection;
  for (const auto& row : rows)
    if (row->hasActiveStatus()) selection = row->selectedItem();
  r.found = selection ? "selected " + quoted(itemName(selection)) : "selected none";
  r.ok = r.found == r.expected || (w[2] == "none" && selection && itemName(selection) == "none");
  return r;
}

// Every bordered row is listed, counting from 1. For example, with rows 2 and 4 bordered, found is
// "hilited rows 2, 4", and "expect hilited row 4" passes because only membership in that list is
// checked.
RowExpectation expectHilitedRow(const std::vector<std::shared_ptr<TabRow>>& rows,
                                const std::vector<std::string>& w) {
  RowExpectation r;
  if (w.size() != 4 || w[2] != "row" || (w[3] != "none" && ordinal(w[3]) == 0)) {
    r.error = "expect hilited row N or expect hilited row none";
    return r;
  }
  r.expected = "hilited row " + w[3];
  std::string hilited;
  bool named = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // What the user sees of the hilite: the border drawn around the row.
    if (!rows[i]->renderBorder()) continue;
    hilited += (hilited.empty() ? "" : ", ") + std::to_string(i + 1);
    named = named || std::to_string(i + 1) == w[3];
  }
  r.found =
      hilited.empty()
          ? "hilited row none"
          : (hilited.find(',') == std::string::npos ? "hilited row " : "hilited rows ") + hilited;
  // "none" passes only when no row has a border; N passes when row N is bordered, even if other
  // rows are too.
  r.ok = w[3] == "none" ? hilited.empty() : named;
  return r;
}

namespace {

// The whole word must parse as a number. `!(value >= 0)` rejects both negative values and NaN.
std::optional<double> sizeWord(const std::string& word) {
  double value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || !(value >= 0)) return std::nullopt;
  return value;
}

// Whole points unless the size has a fraction: "1066.7".
std::string sizeText(double value) {
  char buffer[32];
  const double rounded = std::round(value * 10) / 10;
  std::snprintf(buffer, sizeof buffer, rounded == std::floor(rounded) ? "%.0f" : "%.1f", rounded);
  return buffer;
}

// `expect popup size W H`: the selected item's pop-up as the item made it,
// before the panel fitted it in.
RowExpectation expectPopupSize(const std::vector<std::shared_ptr<TabRow>>& rows,
                               const std::vector<std::string>& w) {
  // This is only reached from expectPopup with exactly five words, so w[3] and w[4] exist.
  RowExpectation r;
  const auto width = sizeWord(w[3]), height = sizeWord(w[4]);
  if (!width || !height) {
    r.error = "expect popup size W H (W and H in points)";
    return r;
  }
  // The sizes keep their spelling from the script, while `found` is printed through sizeText, so
  // the pass test below compares numbers and not text.
  r.expected = "popup size " + w[3] + " " + w[4];
  std::shared_ptr<Item> selection;
  for (const auto& row : rows)
    if (row->hasActiveStatus()) selection = row->selectedItem();
  auto popUp = selection ? selection->popUpView() : nullptr;
  // A pop-up counts only while it has a superview; otherwise `found` names the selected item
  // without a pop-up, or says nothing is selected.
  if (!popUp || !popUp->superview()) {
    r.found = selection ? "no pop-up of " + quoted(itemName(selection)) : "selected none";
    return r;
  }
  const platform::Size size = selection->popUpContentSize();
  r.found = "popup size " + sizeText(size.width) + " " + sizeText(size.height);
  // Within half a point: sizes that follow a picture's proportions are fractions.
  r.ok = std::abs(size.width - *width) <= 0.5 && std::abs(size.height - *height) <= 0.5;
  return r;
}

}  // namespace

RowExpectation expectPopup(const std::vector<std::shared_ptr<TabRow>>& rows,
                           const std::vector<std::string>& w) {
  RowExpectation r;
  // The size form is sent on first because it is the only five-word form; every other form must
  // have exactly three words.
  if (w.size() == 5 && w[2] == "size") return expectPopupSize(rows, w);
  if (w.size() != 3) {
    r.error = "expect popup \"NAME\", expect popup none or expect popup size W H";
    return r;
  }
  r.expected = w[2] == "none" ? "popup none" : "popup " + quoted(w[2]);
  // A pop-up shows while it is placed in the panel.
  std::shared_ptr<Item> shown;
  // Rows are searched top to bottom and each row's items in order, and the first placed pop-up
  // wins; any later ones are ignored.
  for (const auto& row : rows)
    for (const auto& item : row->items())
      if (auto popUp = item->popUpView(); !shown && popUp && popUp->superview()) shown = item;
  r.found = shown ? "popup " + quoted(itemName(shown)) : "popup none";
  // As with the selection, an item whose name is "none" also satisfies "expect popup none".
  r.ok = r.found == r.expected || (w[2] == "none" && shown && itemName(shown) == "none");
  return r;
}

}  // namespace driver
