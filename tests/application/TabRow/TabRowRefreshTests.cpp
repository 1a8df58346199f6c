#include <gtest/gtest.h>

#include <algorithm>

#include "TabRowFixture.h"

namespace tab_row_refresh_tests {

namespace {
int count(const std::string& entry) {
  return static_cast<int>(std::count(recording().begin(), recording().end(), entry));
}
}  // namespace

TEST_F(TabRowTest, ThreeQuickRequestsGiveTwoRebuildsWithTheFirstFlags) {
  makeRow({"a", "b", "c"});
  row->setSelectedItem(item(1), kSelectionMethodNone);
  row->itemsHaveChangedWithMaintainSelection(true, false);
  advance(0.005);
  row->itemsHaveChangedWithMaintainSelection(false, false);
  row->itemsHaveChangedWithMaintainSelection(false, false);
  advance(0.024);
  EXPECT_EQ(count("create"), 1);
  advance(0.025);  // re-selection of the first rebuild
  EXPECT_EQ(selectedName(), "b");
  advance(0.025);  // the folded request: keep-selection YES, from the first
  EXPECT_EQ(count("create"), 2);
  advance(0.025);
  EXPECT_EQ(selectedName(), "b");
  EXPECT_FALSE(row->respondingToChangedItems());
  advance(1);
  EXPECT_EQ(count("create"), 2);
}

TEST_F(TabRowTest, ReselectionPrefersThisRowsItemByIdentifierThenNameThenIndex) {
  makeRow({"a", "b", "c"});
  // The same identifier lives in another row: this row must not select it.
  auto elsewhere = TestItem::named("elsewhere");
  row->setSelectedItem(item(1), kSelectionMethodNone);
  elsewhere->setUniqueID(item(1)->uniqueID());
  quorvant->registerItem(elsewhere);
  row->itemsHaveChangedWithMaintainSelection(true, false);
  advance(0.06);
  EXPECT_EQ(selectedName(), "b");  // by name; the new items have new identifiers

  provider->names = {"x", "-", "z"};
  row->setSelectedItem(item(1), kSelectionMethodNone);
  row->itemsHaveChangedWithMaintainSelection(true, false);
  advance(0.06);
  EXPECT_EQ(selectedName(), "z");  // index 1 is a separator: forwards

  row->setSelectedItem(nullptr, kSelectionMethodNone);
  row->itemsHaveChangedWithMaintainSelection(true, false);
  advance(0.06);
  EXPECT_EQ(selectedName(), "x");

  // Items without a name (a calendar's day headers) are found again by their
  // place, not taken for the last unnamed one.
  provider->names = {"", "", "c"};
  row->itemsHaveChangedWithMaintainSelection(false, false);
  advance(0.06);
  row->setSelectedItem(item(0), kSelectionMethodNone);
  row->itemsHaveChangedWithMaintainSelection(true, false);
  advance(0.06);
  ASSERT_TRUE(row->selectedItem());
  EXPECT_EQ(row->selectedItem()->index(), 0);
}

// The host lays the shrunken rows out again with animation, which locks
// selection for 0.25 s: the re-selection waits for the lock instead of being
// lost, and takes the next invokable item from the remembered index.
TEST_F(TabRowTest, ReselectionWaitsForAnAnimatedLayoutsSelectionLock) {
  makeRow({"a", "b", "-", "d", "e"});
  row->setSelectedItem(item(1), kSelectionMethodNone);
  provider->names = {"a", "-", "d", "e"};
  host->onChange = [](const std::shared_ptr<TabRow>& changed) {
    changed->setFrame(platform::Rect(0, 0, 500, 137), platform::Size{85, 85}, true);
  };
  row->itemsHaveChangedWithMaintainSelection(true, false);
  advance(0.03);  // rebuilt; the animation locks selection until 0.275
  host->onChange = nullptr;
  advance(0.2);
  EXPECT_EQ(selectedName(), "none");
  EXPECT_TRUE(row->respondingToChangedItems());
  row->itemsHaveChangedWithMaintainSelection(false, false);  // folded meanwhile
  advance(0.05);
  EXPECT_EQ(selectedName(), "d");
  EXPECT_EQ(count("create"), 1);
  advance(0.05);  // the folded request ran with the first request's flags
  EXPECT_EQ(count("create"), 2);
  EXPECT_EQ(selectedName(), "d");
  EXPECT_FALSE(row->respondingToChangedItems());
}

TEST_F(TabRowTest, RefreshKeepsTheOffsetOnlyWhenAsked) {
  std::vector<std::string> names(10, "n");
  makeRow(names, 400);
  row->scrollItemsBy(-2);
  row->itemsHaveChangedWithMaintainSelection(false, true);
  advance(0.03);
  EXPECT_EQ(item(0)->view()->frame().minX(), 27 - 2 * 85);
  row->itemsHaveChangedWithMaintainSelection(false, false);
  advance(0.03);
  EXPECT_EQ(item(0)->view()->frame().minX(), 27);
}

TEST_F(TabRowTest, RequestsDuringADragWaitForItsEnd) {
  makeRow({"a"});
  bool dragging = true;
  tabrow::setDragOperationQuery([&] { return dragging; });
  row->itemsHaveChangedWithMaintainSelection(true, true);
  row->itemsHaveChangedWithMaintainSelection(false, false);
  advance(0.1);
  EXPECT_EQ(count("create"), 0);
  // Ignore-drag requests run at once and keep that through a nested fold.
  row->itemsHaveChangedWithMaintainSelection(false, false, true);
  row->itemsHaveChangedWithMaintainSelection(false, false, true);
  advance(0.03);
  EXPECT_EQ(count("create"), 1);
  advance(0.03);
  EXPECT_EQ(count("create"), 2);
  dragging = false;
  row->dragOperationDidEnd();
  advance(0.1);
  EXPECT_EQ(count("create"), 3);
  row->dragOperationDidEnd();
  advance(0.1);
  EXPECT_EQ(count("create"), 3);
}

TEST_F(TabRowTest, VoicePhrasesComeFromFetchedItemsThenTheProvider) {
  makeRow({"Mail", "Notes"});
  auto groups = row->getSpeechRecognitionDetails();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]->scope(), "Mail");
  EXPECT_EQ(groups[0]->phrases(), (std::vector<std::string>{"Open Mail", "Select Mail"}));
  EXPECT_EQ(groups[1]->responder(), item(1));
  row->hostViewWasDismissed();
  EXPECT_TRUE(row->getSpeechRecognitionDetails().empty());
}

TEST_F(TabRowTest, ShowAndDismissStepsKeepTheProvidersItems) {
  makeRow({"a", "b"});
  row->setCanBeDeleted(false);
  row->setSelectedItem(item(0), kSelectionMethodNone);
  row->hostViewWillBeDismissed();
  row->hostViewWasDismissed();
  EXPECT_EQ(selectedName(), "none");
  EXPECT_TRUE(row->items().empty());
  EXPECT_EQ(provider->items().size(), 2u);
  recording().clear();
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  EXPECT_EQ(count("create"), 0);
  EXPECT_EQ(row->items().size(), 2u);
  EXPECT_TRUE(row->deleteButton()->isHidden());
  EXPECT_FALSE(row->addButton()->isHidden());
  EXPECT_EQ(row->addButton()->alphaValue(), 0);
}

}  // namespace tab_row_refresh_tests
