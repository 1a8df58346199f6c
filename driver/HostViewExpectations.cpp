// The `expect` forms about the panel's rows: how many, which is active, what
// they show, and the files the rows are kept in.
#include <charconv>
#include <filesystem>

#include "AppDelegate/AppDelegate.h"
#include "HostView/HostView.h"
#include "TabRow/TabRow.h"
#include "driver/CommandTable.h"
#include "driver/Driver.h"
#include "driver/RowExpectations.h"
#include "platform/Paths.h"

namespace driver {

namespace {

// True only when the whole word is decimal digits that fit a size_t. from_chars takes no sign,
// space or trailing text, so "-1", " 3" and "3x" all fail, and overflow sets ec. "0" passes, so
// callers that need a row number from 1 must refuse it themselves.
bool isCount(const std::string& word) {
  std::size_t value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return !word.empty() && ec == std::errc() && end == word.data() + word.size();
}

// `expect row N tip [none]`, told from a title "tip" by its missing quotes.
bool isRowTipForm(const ScriptCommand& c) {
  // The words start with "expect" and "row", so w[2] is the row number and w[3] is "tip". Only
  // four or five words can fit this form, and row "0" is refused here.
  const auto& w = c.words;
  if (w.size() < 4 || w.size() > 5 || w[3] != "tip" || !isCount(w[2]) || w[2] == "0") return false;
  // Words lose their quotes, so `expect row 2 "tip"` would also read as four words. The quote test
  // leaves that command to the title form.
  if (w.size() == 4) return !lastScriptWordIsQuoted(c.text);
  // The five-word form must end in an unquoted `none`, which asks that the tip does not show.
  return w[4] == "none" && !lastScriptWordIsQuoted(c.text);
}

// The words of a row form answered by the rows' own checker.
ExpectOutcome fromRowExpectation(const RowExpectation& r) {
  // When the checker reports an error, that error stands in the found text instead of what was
  // found, so a failed lookup such as a missing row explains itself.
  return ExpectOutcome{r.ok, r.expected, r.error.empty() ? r.found : r.error};
}

}  // namespace

// Each entry pairs a checker, which sees only the command's words, with a runner, which is given
// the driver. The `row`, `hilited`, `selected` and `popup` entries reuse one row function for
// both, passing an empty row list while checking.
void addRowExpectations(CommandTable& table) {
  table.add(ExpectEntry{
      "rows", "COUNT", "the panel has that many tab rows",
      [](const ScriptCommand& c) {
        // `expect rows` takes exactly one word, which must be a count. "0" is allowed because a
        // panel may have no rows.
        if (auto e = checkWordCount(c, 1, 1); !e.empty()) return e;
        return isCount(c.words[2]) ? std::string() : usageOf(c);
      },
      [](Driver& driver, const ScriptCommand& c) {
        // Both sides are built as text, so a failure reads, for example, "rows 3" expected against
        // "rows 2" found.
        std::string found = "rows " + std::to_string(rowsOf(driver).size());
        return ExpectOutcome{found == "rows " + c.words[2], "rows " + c.words[2], found};
      }});
  table.add(ExpectEntry{"active", "row N|row none",
                        "that row (from 1 at the top) takes keys and actions, or none",
                        [](const ScriptCommand& c) {
                          // The form takes two words: `row`, then `none` or a row number from 1.
                          if (auto e = checkWordCount(c, 2, 2); !e.empty()) return e;
                          if (c.words[2] != "row" ||
                              (c.words[3] != "none" && (!isCount(c.words[3]) || c.words[3] == "0")))
                            return usageOf(c);
                          return std::string();
                        },
                        [](Driver& driver, const ScriptCommand& c) {
                          // With no host view, or an active row that is not among rowsOf's rows,
                          // found stays "active row none".
                          auto host = driver.delegate().hostView();
                          auto active = host ? host->activeTabRow() : nullptr;
                          std::string found = "active row none";
                          const auto rows = rowsOf(driver);
                          // Rows count from 1 at the top, so index 0 reports "active row 1".
                          for (std::size_t i = 0; i < rows.size(); ++i)
                            if (rows[i] == active) found = "active row " + std::to_string(i + 1);
                          // The expected text is built from the word as written, so `none`
                          // compares with the default found text directly.
                          std::string expected = "active row " + c.words[3];
                          return ExpectOutcome{found == expected, expected, found};
                        }});
  table.add(ExpectEntry{
      "row",
      "N \"TITLE\"|N items COUNT|N item M \"NAME\"|N item M dimmed|undimmed|N default "
      "commandtab|optiontab|none|N tip [none]|N message \"TEXT\"|none|N item M clip "
      "\"TEXT\"|image W H|N headers \"TEXT\"...|N item M shows \"TEXT\"|N item M color "
      "\"#RRGGBB\"",
      "a row's title, its number of items, the name of one of its items, whether it shows "
      "dimmed, which activation's default it carries, or whether the tip pointing at the "
      "title's gear shows, or the message the row shows in place of items; a calendar row's day "
      "headers, or the text a card or header shows, or the colour in the middle of an item's "
      "image",
      [](const ScriptCommand& c) {
        // The special forms are tried before the general row reader, and in the same order the
        // runner uses, so each command is checked as the form it will run as.
        if (isRowTipForm(c)) return std::string();
        if (isRowMessageForm(c)) return std::string();
        if (isRowClipForm(c)) return checkRowClip(c);
        if (isRowHeadersForm(c) || isRowShowsForm(c)) return std::string();
        if (isRowColorForm(c)) return checkRowColor(c);
        // No rows are passed, so only expectRow's reading of the words counts; any error it
        // reports becomes the usage message.
        auto r = expectRow({}, c.words, lastScriptWordIsQuoted(c.text));
        return r.error.empty() ? std::string() : "usage: " + r.error;
      },
      [](Driver& driver, const ScriptCommand& c) {
        // The runner tests the forms in the checker's order, so a command accepted as one form is
        // never run as another.
        if (isRowTipForm(c)) return expectRowTip(driver, c);
        if (isRowMessageForm(c)) return expectRowMessage(driver, c);
        if (isRowClipForm(c)) return expectRowClip(driver, c);
        if (isRowHeadersForm(c)) return expectRowHeaders(driver, c);
        if (isRowShowsForm(c)) return expectRowItemShows(driver, c);
        if (isRowColorForm(c)) return expectRowItemColor(driver, c);
        // The quote flag tells a quoted title from an unquoted keyword in the last word, which the
        // words alone no longer show.
        return fromRowExpectation(
            expectRow(rowsOf(driver), c.words, lastScriptWordIsQuoted(c.text)));
      }});
  table.add(ExpectEntry{"hilited", "row N|row none",
                        "that row shows the hilite of a drag over it, or no row does",
                        [](const ScriptCommand& c) {
                          // The checker passes an empty row list so that only the word syntax is
                          // judged.
                          auto r = expectHilitedRow({}, c.words);
                          return r.error.empty() ? std::string() : "usage: " + r.error;
                        },
                        [](Driver& driver, const ScriptCommand& c) {
                          return fromRowExpectation(expectHilitedRow(rowsOf(driver), c.words));
                        }});
  table.add(ExpectEntry{"selected", "\"NAME\"|none",
                        "the active row's selected item, or no selection",
                        [](const ScriptCommand& c) {
                          auto r = expectSelected({}, c.words);
                          return r.error.empty() ? std::string() : "usage: " + r.error;
                        },
                        [](Driver& driver, const ScriptCommand& c) {
                          return fromRowExpectation(expectSelected(rowsOf(driver), c.words));
                        }});
  table.add(
      ExpectEntry{"popup", "\"NAME\"|none|size W H|text \"TEXT\" | button \"LABEL\" \"ENTRY\"|entries \"ENTRY\"...",
                  "the item whose pop-up shows (a window chosen by cycling, a preview), or none; "
                  "or the size of the selected item's pop-up as the item made it, or that the shown pop-up's "
                  "text holds TEXT; `popup button`: "
                  "the selected entry (or all entries) of a pop-up button in this program's front "
                  "dialog",
                  [](const ScriptCommand& c) {
                    // The pop-up button form is tested first. The text form needs no check beyond
                    // its shape, so it is accepted as soon as it is recognised.
                    if (isPopUpButtonForm(c)) return checkExpectPopUpButton(c);
                    if (isPopupTextForm(c)) return std::string();
                    auto r = expectPopup({}, c.words);
                    return r.error.empty() ? std::string() : "usage: " + r.error;
                  },
                  [](Driver& driver, const ScriptCommand& c) {
                    if (isPopUpButtonForm(c)) return expectPopUpButton(driver, c);
                    if (isPopupTextForm(c)) return expectPopupText(driver, c);
                    return fromRowExpectation(expectPopup(rowsOf(driver), c.words));
                  }});
  table.add(ExpectEntry{"file", "\"PATH\" [absent|image W H]",
                        "a file exists at that path inside the home folder (or nothing is there, "
                        "or it is a picture of that size)",
                        [](const ScriptCommand& c) {
                          // Four words mean `expect file "PATH" absent` and six mean `... image W
                          // H`. Any other count must be exactly one word after `file`, the bare
                          // path.
                          if (c.words.size() == 4) return checkExpectFileOrFolder(c);
                          if (c.words.size() == 6) return checkExpectFileImage(c);
                          return checkWordCount(c, 1, 1);
                        },
                        [](Driver& driver, const ScriptCommand& c) {
                          // The runner dispatches on the same word counts as the checker. Only the
                          // bare three-word form is handled inline below.
                          if (c.words.size() == 4) return expectFileOrAbsent(driver, c);
                          if (c.words.size() == 6) return expectFileImage(driver, c);
                          const std::string home = platform::homeDirectory();
                          // The path word is joined to the home folder with a slash, so
                          // "Notes/a.txt" names that file beneath home.
                          const std::string path = home + "/" + c.words[2];
                          std::error_code ec;
                          // Only what lies inside the home folder is looked at.
                          bool exists = platform::isPathInside(home, path) &&
                                        std::filesystem::is_regular_file(path, ec);
                          // A directory, or a file-system error (reported through ec rather than
                          // thrown), counts as no file. On success, found repeats the expected
                          // text exactly.
                          return ExpectOutcome{
                              exists, "file \"" + c.words[2] + "\"",
                              exists ? "file \"" + c.words[2] + "\""
                                     : std::string("no such file in the home folder")};
                        }});
}

}  // namespace driver
