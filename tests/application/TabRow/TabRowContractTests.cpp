// What the row asks of its provider and keeps of its selection: the backward
// search, leaving the row, the removals, the rebuild and the idle ticks.
#include <gtest/gtest.h>

#include <algorithm>

#include "QuorvantAction/QuorvantAction.h"
#include "TabRowFixture.h"
#include "Views/RoundedRectangleView.h"

namespace tab_row_contract_tests {

namespace {

// Builds an action from the bare code and passes it to the row's handleAction, so each test step
// reads as a single action.
void act(TabRow& row, int code) {
  row.handleAction(QuorvantAction::actionWithCode(code));
}

// Answers the trash and folder moves as it is told, without touching files.
class MovingProvider : public RecordingProvider {
 public:
  // One switch for both overrides below: true lets the row's trash and folder moves succeed, false
  // makes both report failure. The tests flip it together with the inherited accepts flag so that
  // every kind of removal is refused at once.
  bool moves = true;
  bool moveItemToTrash(const std::shared_ptr<Item>&) override { return moves; }
  bool moveItem(const std::shared_ptr<Item>&, const std::string&) override { return moves; }
};

// An item that only counts its idle calls; its wish for idle ticks is set at creation and can be
// changed afterwards.
class IdleItem : public Item {
 public:
  static std::shared_ptr<IdleItem> named(const std::string& name, bool wantsIdles) {
    // A 77 by 77 frame with no image; the initializer lambda gives make the named item to build.
    auto item = make<IdleItem>(
        [&](IdleItem& i) { return i.initWithFrame(platform::Rect(0, 0, 77, 77), nullptr, name); });
    item->setWantsIdlesDuringActivation(wantsIdles);
    return item;
  }
  // Bumped on every tick the row passes on, so the counts below show exactly which items the row
  // reached.
  void idle() override { ++idles; }
  int idles = 0;
};

}  // namespace

// Trace on a, b, c: with nothing selected the first step lands on item 0, a; from b (1) it goes to
// a (0); from a it wraps to c (2); from c it goes back to b (1).
TEST_F(TabRowTest, TheBackwardSearchReachesTheFirstItemThenWraps) {
  makeRow({"a", "b", "c"});
  act(*row, kActionSelectPreviousItem);  // nothing selected: item 0
  EXPECT_EQ(selectedName(), "a");
  row->setSelectedItem(item(1), kSelectionMethodNone);
  act(*row, kActionSelectPreviousItem);
  EXPECT_EQ(selectedName(), "a");
  act(*row, kActionSelectPreviousItem);
  EXPECT_EQ(selectedName(), "c");
  act(*row, kActionSelectPreviousItem);
  EXPECT_EQ(selectedName(), "b");
  // Nothing selected and item 0 not invokable: on backwards from the end.
  makeRow({"-", "b", "c"});
  act(*row, kActionSelectPreviousItem);
  EXPECT_EQ(selectedName(), "c");
}

// The row must first be made active, because the second half shows that relinquishing an inactive
// row neither clears its selection nor tells the provider.
TEST_F(TabRowTest, LeavingTheRowClearsItsSelectionAndHidesItsHalo) {
  makeRow({"a", "b"});
  row->gainActiveStatusAsDefault(false);
  row->setSelectedItem(item(1), kSelectionMethodKeyboard);
  // A keyboard selection shows the halo. Without it, the hidden check after leaving the row would
  // prove nothing.
  ASSERT_FALSE(row->selectedItemHalo()->isHidden());
  // Cleared so that only what relinquishing does reaches the provider's log.
  recording().clear();
  row->relinquishActiveStatus();
  EXPECT_EQ(selectedName(), "none");
  EXPECT_FALSE(provider->selectedItem());
  EXPECT_TRUE(row->selectedItemHalo()->isHidden());
  EXPECT_FALSE(row->hasActiveStatus());
  EXPECT_EQ(recording(), std::vector<std::string>{"relinquish"});
  // An inactive row is not told again.
  recording().clear();
  // A selection made while inactive survives the second relinquish, and the provider hears
  // nothing.
  row->setSelectedItem(item(0), kSelectionMethodNone);
  row->relinquishActiveStatus();
  EXPECT_EQ(selectedName(), "a");
  EXPECT_TRUE(recording().empty());
}

TEST_F(TabRowTest, WhatEachRemovalKeepsOfTheSelection) {
  enum Kind { kRemoveQuickly, kRemoveAsked, kTrash, kMove };
  struct Case {
    Kind kind;
    bool selectionKept;
  } cases[] = {{kRemoveQuickly, true}, {kRemoveAsked, false}, {kTrash, false}, {kMove, false}};
  for (const Case& c : cases) {
    // Each case gets a fresh provider and row, so earlier removals never carry over.
    auto moving = std::make_shared<MovingProvider>();
    moving->names = {"a", "b", "c"};
    provider = moving;
    // Builds and shows the row by hand over the moving provider: a 600 by 137 frame with 85 by 85
    // items, a load through numberOfItems, then the will and was displayed pair.
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
    row->setFrame(platform::Rect(0, 0, 600, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    row->setSelectedItem(item(1), kSelectionMethodNone);
    bool done = false;
    switch (c.kind) {
      case kRemoveQuickly:
        done = row->removeItemFromTabRow(item(0), false);
        break;
      case kRemoveAsked:
        done = row->removeItemFromTabRow(item(0), true);
        break;
      case kTrash:
        done = row->trashItem(item(0));
        break;
      case kMove:
        done = row->moveItem(item(0), home);
        break;
    }
    // Streaming c.kind prints the enum's number, so a failure names its case.
    ASSERT_TRUE(done) << c.kind;
    EXPECT_EQ(selectedName(), "b") << c.kind;  // another item: untouched until the refresh
    // Lets the pending refresh run. Only after it does the selection change, and the row stops
    // responding to changed items.
    advance(0.06);
    EXPECT_EQ(selectedName(), c.selectionKept ? "b" : "none") << c.kind;
    EXPECT_FALSE(row->respondingToChangedItems()) << c.kind;
  }
}

// The item's removable and trashable flags are set against what the provider answers, to show that
// only the provider's answer counts.
TEST_F(TabRowTest, TheProviderDecidesARemovalNotTheItemsFlag) {
  auto moving = std::make_shared<MovingProvider>();
  moving->names = {"a", "b"};
  provider = moving;
  row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), provider);
  row->setFrame(platform::Rect(0, 0, 600, 137), platform::Size{85, 85}, false);
  row->numberOfItems();
  row->hostViewWillBeDisplayed();
  row->hostViewWasDisplayed();
  recording().clear();
  // Not removable, not trashable, but the provider lets it go.
  item(0)->setRemovable(false);
  item(0)->setTrashable(false);
  EXPECT_TRUE(row->removeItemFromTabRow(item(0), true));
  EXPECT_TRUE(row->trashItem(item(0)));
  EXPECT_TRUE(row->moveItem(item(0), home));
  // Each of the three calls reaches the provider and logs its own "removed a".
  EXPECT_EQ(std::count(recording().begin(), recording().end(), "removed a"), 3);
  // Lets the refreshes from the three removals settle before the refusals are tried.
  advance(0.06);
  // Removable and trashable, but the provider refuses.
  recording().clear();
  item(1)->setRemovable(true);
  item(1)->setTrashable(true);
  // accepts is inherited from RecordingProvider, and moves is MovingProvider's own. Together they
  // refuse removal, trash and move.
  moving->accepts = false;
  moving->moves = false;
  EXPECT_FALSE(row->removeItemFromTabRow(item(1), false));
  EXPECT_FALSE(row->trashItem(item(1)));
  EXPECT_FALSE(row->moveItem(item(1), home));
  // A refused call records nothing and leaves no refresh pending.
  EXPECT_TRUE(recording().empty());
  EXPECT_FALSE(row->respondingToChangedItems());
}

// Runs both kinds of rebuild, discarding the selection and keeping it, on the same shown row.
TEST_F(TabRowTest, EveryRebuildDismissesTheOldItemsFirst) {
  makeRow({"a", "b"});
  row->setSelectedItem(item(0), kSelectionMethodNone);
  for (bool keep : {false, true}) {
    recording().clear();
    row->itemsHaveChangedWithMaintainSelection(keep, false);
    advance(0.06);
    const auto& log = recording();
    // Positions in the log: the old items must be dismissed before anything is deleted, and
    // deleted before the new items are displayed.
    auto dismissed = std::find(log.begin(), log.end(), "dismissed");
    auto deleted = std::find(log.begin(), log.end(), "delete");
    auto displayed = std::find(log.begin(), log.end(), "displayed");
    ASSERT_NE(dismissed, log.end()) << keep;
    EXPECT_LT(dismissed, deleted) << keep;
    EXPECT_LT(deleted, displayed) << keep;
    // Exactly one dismissal per rebuild, and the provider is left with its items displayed.
    EXPECT_EQ(std::count(log.begin(), log.end(), "dismissed"), 1) << keep;
    EXPECT_TRUE(provider->itemsAreDisplayed());
  }
}

// Items are added to the provider after an empty row is built, and the row's idle still reaches
// them.
TEST_F(TabRowTest, IdleTicksReachOnlyItemsThatWantThem) {
  makeRow({});
  auto wants = IdleItem::named("wants", true);
  auto quiet = IdleItem::named("quiet", false);
  provider->addItem(wants);
  provider->addItem(quiet);
  row->idle();
  row->idle();
  EXPECT_EQ(wants->idles, 2);
  EXPECT_EQ(quiet->idles, 0);
  // The flags are swapped to show that each tick reads an item's current wish, not the one it had
  // when it was added.
  quiet->setWantsIdlesDuringActivation(true);
  wants->setWantsIdlesDuringActivation(false);
  row->idle();
  EXPECT_EQ(wants->idles, 2);
  EXPECT_EQ(quiet->idles, 1);
}

}  // namespace tab_row_contract_tests
