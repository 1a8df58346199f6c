/*
 * Checks the driver's row expectations against rows built with the TabRow fixture. Each
 * expectation takes the words of an expect line and compares them with a list of rows. It returns
 * whether the line held, what it found in the script's own words, and an error only when the line
 * itself is malformed. The cases cover rows and items counted from 1, the selection read from the
 * active row, a pop-up counted only while placed in its row, hilites listed across rows, and the
 * two activation defaults. ok false with an empty error is a failed check; a non-empty error is a
 * bad line.
 */
#include <gtest/gtest.h>

#include "../application/TabRow/TabRowFixture.h"
#include "Item/DragAndDropPlaceholderItem.h"
#include "driver/RowExpectations.h"

namespace row_expectations_tests {

namespace {
// Builds the words an expect line splits into, so that cases can be written inline.
std::vector<std::string> line(std::initializer_list<std::string> words) {
  return words;
}
}  // namespace

TEST_F(TabRowTest, RowExpectationsAnswerFromTheRowsTopFirst) {
  makeRow({"Mail", "Notes\nApp"});
  // A second row with no items, so the cases can see "items 0" and the title of a row without
  // contents.
  auto empty = TabRow::initWithHostView(host, platform::Rect(), nullptr);
  const std::vector<std::shared_ptr<TabRow>> rows = {row, empty};
  struct Case {
    std::vector<std::string> words;
    bool ok;
    std::string found;
  };
  // An item name with a line break matches with a space: "Notes\nApp" reads as "Notes App". A row
  // or item that is not there is a failed check whose found text tells what is there, for example
  // "row 1 has 2 items".
  const Case cases[] = {
      {line({"expect", "row", "1", "Unnamed"}), true, "row 1 \"Unnamed\""},
      {line({"expect", "row", "2", "Select Contents:"}), true, "row 2 \"Select Contents:\""},
      {line({"expect", "row", "1", "items", "2"}), true, "row 1 items 2"},
      {line({"expect", "row", "2", "items", "1"}), false, "row 2 items 0"},
      {line({"expect", "row", "1", "item", "2", "Notes App"}), true, "row 1 item 2 \"Notes App\""},
      {line({"expect", "row", "1", "item", "3", "X"}), false, "row 1 has 2 items"},
      {line({"expect", "row", "3", "X"}), false, "only 2 rows"},
  };
  for (const auto& c : cases) {
    auto r = driver::expectRow(rows, c.words);
    EXPECT_EQ(r.ok, c.ok) << c.found;
    EXPECT_EQ(r.found, c.found);
    // No line here is malformed, so the error stays empty even where ok is false.
    EXPECT_TRUE(r.error.empty());
  }
  // Row 0, a row given as a word, an extra number after items, and a negative item number are each
  // bad lines.
  for (auto bad : {line({"expect", "row", "0", "X"}), line({"expect", "row", "one", "X"}),
                   line({"expect", "row", "1", "items", "2", "3"}),
                   line({"expect", "row", "1", "item", "-1", "X"})})
    EXPECT_FALSE(driver::expectRow(rows, bad).error.empty());
}

TEST_F(TabRowTest, SelectedExpectationReadsTheActiveRow) {
  makeRow({"Mail", "Notes"});
  const std::vector<std::shared_ptr<TabRow>> rows = {row};
  // The row is not yet the active one, so a selection in it does not count and "selected none"
  // holds.
  row->setSelectedItem(item(1), kSelectionMethodNone);
  EXPECT_TRUE(driver::expectSelected(rows, line({"expect", "selected", "none"})).ok);
  // Once the row is active, the same selection is read.
  row->gainActiveStatusAsDefault(true);
  row->setSelectedItem(item(1), kSelectionMethodNone);
  EXPECT_TRUE(driver::expectSelected(rows, line({"expect", "selected", "Notes"})).ok);
  auto r = driver::expectSelected(rows, line({"expect", "selected", "Mail"}));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.found, "selected \"Notes\"");
  EXPECT_FALSE(driver::expectSelected(rows, line({"expect", "selected"})).error.empty());
}

// The pop-up that counts is the one placed in the panel: one taken down (or
// never placed) is none.
TEST_F(TabRowTest, PopupExpectationNamesTheItemWhosePopUpShows) {
  makeRow({"Mail", "Notes"});
  const std::vector<std::shared_ptr<TabRow>> rows = {row};
  EXPECT_TRUE(driver::expectPopup(rows, line({"expect", "popup", "none"})).ok);
  auto panel = std::make_shared<RoundedRectangleView>(platform::Rect(0, 0, 50, 50));
  item(1)->setPopUpView(panel);
  // Given to the item but not yet placed in the row, the pop-up still counts as none.
  EXPECT_TRUE(driver::expectPopup(rows, line({"expect", "popup", "none"})).ok);
  row->addSubview(panel);
  EXPECT_TRUE(driver::expectPopup(rows, line({"expect", "popup", "Notes"})).ok);
  auto r = driver::expectPopup(rows, line({"expect", "popup", "none"}));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.found, "popup \"Notes\"");
  // Once taken down again, it no longer counts.
  panel->removeFromSuperview();
  EXPECT_TRUE(driver::expectPopup(rows, line({"expect", "popup", "none"})).ok);
  EXPECT_FALSE(driver::expectPopup(rows, line({"expect", "popup"})).error.empty());
}

// The hilite a drag gives a row is what the user sees: its border.
TEST_F(TabRowTest, HilitedRowExpectationListsTheRowsShowingTheHilite) {
  makeRow({"Mail"});
  // Two rows without items, so that hilites on rows 2 and 3 can be told apart.
  auto second = TabRow::initWithHostView(host, platform::Rect(), nullptr);
  auto third = TabRow::initWithHostView(host, platform::Rect(), nullptr);
  const std::vector<std::shared_ptr<TabRow>> rows = {row, second, third};
  auto expect = [&](const std::string& which) {
    return driver::expectHilitedRow(rows, line({"expect", "hilited", "row", which}));
  };
  EXPECT_TRUE(expect("none").ok);
  EXPECT_FALSE(expect("2").ok);
  // While no row is hilited, the found text reads "hilited row none".
  EXPECT_EQ(expect("2").found, "hilited row none");
  second->setHilited(true);
  EXPECT_TRUE(expect("2").ok);
  EXPECT_FALSE(expect("1").ok);
  EXPECT_FALSE(expect("none").ok);
  EXPECT_EQ(expect("none").found, "hilited row 2");
  third->setHilited(true);
  EXPECT_TRUE(expect("3").ok);
  // With rows 2 and 3 both hilited, "3" holds and the found text lists both rows.
  EXPECT_EQ(expect("1").found, "hilited rows 2, 3");
  second->setHilited(false);
  third->setHilited(false);
  EXPECT_TRUE(expect("none").ok);
  for (auto bad : {line({"expect", "hilited", "row"}), line({"expect", "hilited", "row", "0"}),
                   line({"expect", "hilited", "1"})})
    EXPECT_FALSE(driver::expectHilitedRow(rows, bad).error.empty());
}

TEST_F(TabRowTest, DefaultExpectationReadsTheRowsActivationDefaults) {
  makeRow({"Mail"});
  const std::vector<std::shared_ptr<TabRow>> rows = {row};
  // Each case sets both defaults and checks one word. A row with both defaults answers commandtab
  // or optiontab but not none, and its found text joins the two with "and".
  struct Case {
    bool commandTab, optionTab;
    std::string word;
    bool ok;
    std::string found;
  } cases[] = {
      {false, false, "none", true, "row 1 default none"},
      {false, false, "commandtab", false, "row 1 default none"},
      {true, false, "commandtab", true, "row 1 default commandtab"},
      {true, false, "optiontab", false, "row 1 default commandtab"},
      {true, false, "none", false, "row 1 default commandtab"},
      {false, true, "optiontab", true, "row 1 default optiontab"},
      {false, true, "commandtab", false, "row 1 default optiontab"},
      {true, true, "commandtab", true, "row 1 default commandtab and optiontab"},
      {true, true, "optiontab", true, "row 1 default commandtab and optiontab"},
      {true, true, "none", false, "row 1 default commandtab and optiontab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.found + " / " + c.word);
    row->setIsDefaultCommandTabRow(c.commandTab);
    row->setIsDefaultOptionTabRow(c.optionTab);
    auto r = driver::expectRow(rows, line({"expect", "row", "1", "default", c.word}));
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.found, c.found);
    // expected repeats the line's own words, whatever the row holds.
    EXPECT_EQ(r.expected, "row 1 default " + c.word);
  }
  // "both" is not a word the line takes, so this is an error rather than a failed check.
  EXPECT_FALSE(
      driver::expectRow(rows, line({"expect", "row", "1", "default", "both"})).error.empty());
}

// The gap a drag opens in a row reads as an item of its own name.
TEST_F(TabRowTest, ADragPlaceholderShowsAsItsOwnItemName) {
  makeRow({"Mail", "Notes"});
  auto items = row->items();
  // A placeholder 32 wide put in at index 1 shifts Notes from item 2 to item 3.
  items.insert(items.begin() + 1,
               DragAndDropPlaceholderItem::itemWithFrame(platform::Rect(0, 0, 32, 1)));
  row->setItems(items);
  const std::vector<std::shared_ptr<TabRow>> rows = {row};
  EXPECT_TRUE(driver::expectRow(
                  rows, line({"expect", "row", "1", "item", "2", "DragAndDropPlaceholderItem"}))
                  .ok);
  EXPECT_TRUE(driver::expectRow(rows, line({"expect", "row", "1", "item", "3", "Notes"})).ok);
}

}  // namespace row_expectations_tests
