#pragma once
// The script's row and selection expectations, answered from the panel's
// rows (top row first):
//   expect row N "TITLE"        the row's title
//   expect row N items COUNT    how many items the row shows
//   expect row N item M "NAME"  the name of the row's M-th item
//   expect row N item M dimmed  the item shows dimmed (undimmed: at full
//                               opacity), as a drag it cannot take leaves it
//   expect row N default commandtab|optiontab|none
//                               the row carries that activation's default
//                               (a row carrying both answers to either)
//   expect selected "NAME"      the active row's selected item
//   expect selected none        the active row has no selection
//   expect popup "NAME"         the item whose pop-up shows
//   expect popup none           no item's pop-up shows
//   expect popup size W H       the selected item's pop-up, as the item made
//                               it (before the panel fitted it), is W x H
// N and M count from 1.
#include <memory>
#include <string>
#include <vector>

class TabRow;

namespace driver {

class Driver;

// The panel's rows, top row first; none while there is no panel.
std::vector<std::shared_ptr<TabRow>> rowsOf(Driver& driver);

struct RowExpectation {
  bool ok = false;
  std::string expected;
  std::string found;
  // Set when the line itself is malformed; the script stops with it.
  std::string error;
};

// `words` is the whole line: {"expect", "row", ...}; with `lastWordQuoted`
// a last word "dimmed" or "undimmed" is an item's name.
// A count from 1 in a script word; 0 when the word is not a whole positive number.
std::size_t ordinal(const std::string& word);

RowExpectation expectRow(const std::vector<std::shared_ptr<TabRow>>& rows,
                         const std::vector<std::string>& words, bool lastWordQuoted = true);
// `words` is the whole line: {"expect", "selected", ...}.
RowExpectation expectSelected(const std::vector<std::shared_ptr<TabRow>>& rows,
                              const std::vector<std::string>& words);

// `words` is the whole line: {"expect", "hilited", "row", N|none}. A row
// shows its hilite (a drag over it) as a border around it.
RowExpectation expectHilitedRow(const std::vector<std::shared_ptr<TabRow>>& rows,
                                const std::vector<std::string>& words);

// `words` is the whole line: {"expect", "popup", ...}.
RowExpectation expectPopup(const std::vector<std::shared_ptr<TabRow>>& rows,
                           const std::vector<std::string>& words);

}  // namespace driver
