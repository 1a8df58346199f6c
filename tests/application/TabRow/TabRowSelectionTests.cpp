/*
 * Drives a TabRow built by the TabRowTest fixture through action codes, direct selection calls and
 * simulated mouse moves. Each test then checks which item ends up selected, how the row scrolls,
 * where the selection label and item buttons sit, and what the recording and host window show.
 * makeRow names the items, and entries named "-" are passed over by next and previous selection.
 * item(i), selectedName(), recording(), provider and advance() come from the fixture. Delayed
 * effects, such as deferred invokes and button reveals, are only observed after advance moves the
 * simulated clock.
 */
#include <gtest/gtest.h>

#include "Item/ButtonItem.h"
#include "QuorvantAction/QuorvantAction.h"
#include "TabRowFixture.h"
#include "platform/KeyCodes.h"
#include "platform/sim/SimInput.h"

namespace tab_row_selection_tests {

namespace {
// Builds an action for the code and hands it to the row, returning whether the row handled it. The
// activating flag marks the action as the one that opened the application; the provider's wantsTab
// decides whether such an action counts.
bool act(TabRow& row, int code, bool activating = false) {
  auto action = QuorvantAction::actionWithCode(code);
  action->setActivatedApplication(activating);
  return row.handleAction(action);
}
}  // namespace

TEST_F(TabRowTest, NextAndPreviousWrapAndSkipWhatCannotBeInvoked) {
  // The "-" entries sit at indices 3 and 4. From c, next jumps over both to f and then wraps to a.
  // Previous from a wraps to f, then skips back over both to c.
  makeRow({"a", "b", "c", "-", "-", "f"});
  row->setSelectedItem(item(2), kSelectionMethodNone);
  act(*row, kActionSelectNextItem);
  EXPECT_EQ(selectedName(), "f");
  act(*row, kActionSelectNextItem);
  EXPECT_EQ(selectedName(), "a");
  act(*row, kActionSelectPreviousItem);
  EXPECT_EQ(selectedName(), "f");
  act(*row, kActionSelectPreviousItem);
  EXPECT_EQ(selectedName(), "c");
}

TEST_F(TabRowTest, NothingInvokableOrPastTheEndLeavesOrFindsTheSelection) {
  // With only "-" entries, neither direction finds anything to select, and the index scroll offset
  // stays at 0.
  makeRow({"-", "-"});
  act(*row, kActionSelectNextItem);
  act(*row, kActionSelectPreviousItem);
  EXPECT_EQ(selectedName(), "none");
  EXPECT_EQ(row->indexScrollOffset(), 0);

  makeRow({"a", "b", "c"});
  // Out-of-range indices clamp: 99 lands on the last item c, and -5 on the first item a.
  row->selectItemAtIndexOrNearest(99);
  EXPECT_EQ(selectedName(), "c");
  row->selectItemAtIndexOrNearest(-5);
  EXPECT_EQ(selectedName(), "a");
}

TEST_F(TabRowTest, KeyboardSelectionScrollsTheItemIntoViewInTwoSteps) {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back("i" + std::to_string(i));
  // Keyboard-selecting 5 while 3 is selected moves the index scroll offset to -2, making 5 the
  // rightmost visible item. Selecting 0 afterwards scrolls back to offset 0, with 0 leftmost.
  makeRow(names, 400);  // 0..3 visible
  row->setSelectedItem(item(3), kSelectionMethodNone);
  row->selectItemAtIndexOrNearest(5, 0, kSelectionMethodKeyboard);
  EXPECT_EQ(row->indexScrollOffset(), -2);
  EXPECT_EQ(row->indexOfRightMostVisibleItem(), 5);
  row->selectItemAtIndexOrNearest(0, 0, kSelectionMethodKeyboard);
  EXPECT_EQ(row->indexScrollOffset(), 0);
  EXPECT_EQ(row->indexOfLeftMostVisibleItem(), 0);
}

TEST_F(TabRowTest, WithNothingWhollyVisibleTheItemIsBroughtToTheFront) {
  makeRow({"a", "b", "c", "d", "e"}, 100);  // narrower than 27 + 77 + 0
  // No item fits wholly, so the leftmost visible index is -1. The keyboard selection then brings
  // item 3's view to x 27.
  ASSERT_EQ(row->indexOfLeftMostVisibleItem(), -1);
  row->selectItemAtIndexOrNearest(3, 0, kSelectionMethodKeyboard);
  EXPECT_EQ(item(3)->view()->frame().minX(), 27);
  EXPECT_EQ(selectedName(), "d");
}

TEST_F(TabRowTest, LabelKeepsFifteenPointsFromBothEndsAndShowsNamesAsOneLine) {
  // The three names cover a short name, a 400-character name far wider than the 600-point row, and
  // a name holding a carriage return and a stray 0xff byte.
  makeRow({"wwwwwwwwwwwwwww", std::string(400, 'w'), "line\rbreak\xff"});
  row->setSelectedItem(item(0), kSelectionMethodNone);
  auto label = row->selectedItemLabel();
  EXPECT_FALSE(label->isHidden());
  // The label's top is 22 points above 137, its height is 19, and it is 20 points wider than its
  // text.
  EXPECT_EQ(label->frame().minY(), 137 - 22);
  EXPECT_EQ(label->frame().height(), 19);
  EXPECT_EQ(label->frame().width(), label->textWidth() + 20);
  // Centred under the first item it would start left of 15.
  EXPECT_EQ(label->frame().minX(), 15);
  row->setSelectedItem(item(1), kSelectionMethodNone);
  // With the very long name, the right edge is pinned at 600 - 15 = 585, so the left edge is what
  // gives way and falls below 15.
  EXPECT_DOUBLE_EQ(label->frame().maxX(), 600 - 15);
  EXPECT_LT(label->frame().minX(), 15);
  row->setSelectedItem(item(2), kSelectionMethodNone);
  // The carriage return becomes a space, and the stray byte comes back as the three bytes shown.
  EXPECT_EQ(label->text(), "line break\xEF\xBF\xBD");
  item(0)->setName(std::string());
  row->setSelectedItem(item(0), kSelectionMethodNone);
  // An empty name hides the label altogether.
  EXPECT_TRUE(label->isHidden());
}

// A row's message is cleaned like a name but keeps its lines: a two-line
// message is drawn on two lines, an item name on one.
TEST_F(TabRowTest, TheInstructionalMessageKeepsItsLineBreaks) {
  makeRow({"a"});
  row->showInstructionalMessage("First line\r\nSecond line\n\xff");
  ASSERT_TRUE(row->instructionalMessageLabel());
  auto label = row->instructionalMessageLabel();
  // The message keeps both \r\n and \n, while its stray byte is converted the same way as in a
  // name.
  EXPECT_EQ(label->text(), "First line\r\nSecond line\n\xEF\xBF\xBD");
  const double twoLines = label->textHeight();
  row->showInstructionalMessage("First line Second line");
  // The one-line version must measure well under two thirds of the two-line height, which shows
  // the breaks were really drawn.
  EXPECT_GT(twoLines, 1.5 * label->textHeight());
  // displayableName turns \r and \n each into a space, so the pair \r\n becomes two spaces.
  EXPECT_EQ(tabrow::displayableName("First line\r\nSecond line"), "First line  Second line");
}

TEST_F(TabRowTest, ItemButtonsAppearHalfASecondAfterAMouseSelectionOnly) {
  makeRow({"a", "b"});
  item(0)->setRemovable(true);
  auto f = item(0)->view()->frame();
  // Moving the pointer to item a's centre selects it by mouse, which starts the timer for the item
  // buttons.
  row->mouseMovedWithinViewFromLocation({0, 0}, {f.midX(), f.midY()});
  EXPECT_EQ(selectedName(), "a");
  advance(0.49);
  // At 0.49 seconds the remove button is still hidden; 0.02 seconds later it shows. Only removable
  // was set, and the configure button stays hidden.
  EXPECT_TRUE(row->selectedItemRemoveButton()->isHidden());
  advance(0.02);
  EXPECT_FALSE(row->selectedItemRemoveButton()->isHidden());
  EXPECT_TRUE(row->selectedItemConfigureButton()->isHidden());

  // Keyboard selections never start the reveal, even one that returns to the same item, so a full
  // second later the button is still hidden.
  row->setSelectedItem(item(1), kSelectionMethodKeyboard);
  row->setSelectedItem(item(0), kSelectionMethodKeyboard);
  advance(1);
  EXPECT_TRUE(row->selectedItemRemoveButton()->isHidden());
  // Pointing at the bare row clears the selection.
  row->mouseMovedWithinViewFromLocation({0, 0}, {590, 5});
  EXPECT_EQ(selectedName(), "none");
}

TEST_F(TabRowTest, ActionCodesReachTheSelection) {
  makeRow({"a"});
  row->setSelectedItem(item(0), kSelectionMethodNone);
  struct Case {
    int code;
    const char* recorded;
    bool result;
  };
  // Each of the six item actions reaches the selected TestItem, which records one word, and the
  // row reports false for each.
  for (auto c :
       {Case{kActionPreviewItem, "preview", false}, Case{kActionCycleItemData, "cycle", false},
        Case{kActionCloseItem, "close", false}, Case{kActionCopyItem, "copy", false},
        Case{kActionPasteToItem, "paste", false}, Case{kActionCutItem, "cut", false}}) {
    recording().clear();
    EXPECT_EQ(act(*row, c.code), c.result);
    EXPECT_EQ(recording(), std::vector<std::string>{c.recorded}) << c.code;
  }
  recording().clear();
  // Switching tab rows and the unknown code 99 go unhandled and reach no item.
  EXPECT_FALSE(act(*row, kActionSelectNextTabRow));
  EXPECT_FALSE(act(*row, 99));
  EXPECT_TRUE(recording().empty());
}

TEST_F(TabRowTest, TheOpeningKeyPressCountsOnlyForProvidersThatWantIt) {
  makeRow({"a", "b"});
  row->setSelectedItem(item(0), kSelectionMethodNone);
  // wantsTab is unset, so the activating next-item action is ignored and a stays selected. Once
  // the provider sets wantsTab, the same action moves the selection to b.
  act(*row, kActionSelectNextItem, true);
  EXPECT_EQ(selectedName(), "a");
  provider->wantsTab = true;
  act(*row, kActionSelectNextItem, true);
  EXPECT_EQ(selectedName(), "b");
}

TEST_F(TabRowTest, InvokeDismissesUnlessShiftCodeSevenOrTheItemKeepsThePanel) {
  makeRow({"a", "b"});
  host->window = platform::Window::make(platform::Rect(0, 0, 100, 100));
  host->window->orderFront();
  row->setSelectedItem(item(0), kSelectionMethodNone);
  // Invoke reports the action handled and hides the window at once, while the item's own invoke is
  // deferred.
  EXPECT_TRUE(act(*row, kActionInvokeItem));
  EXPECT_FALSE(host->window->isVisible());
  // Moving the selection before the invoke does not change what is invoked.
  row->setSelectedItem(item(1), kSelectionMethodNone);
  EXPECT_TRUE(recording().empty());
  // The deferred invoke runs within 0.002 seconds and goes to a, the item selected when the action
  // arrived.
  advance(0.002);
  EXPECT_EQ(recording(), std::vector<std::string>{"invoke a"});

  struct Case {
    int code;
    bool shift;
    bool keeps;
  };
  // Three ways the window must stay up: the without-dismissal code, invoke with Shift held, and an
  // item whose dismisses flag is false. Each still records invoke b after the delay.
  for (auto c : {Case{kActionInvokeItemWithoutDismissal, false, false},
                 Case{kActionInvokeItem, true, false}, Case{kActionInvokeItem, false, true}}) {
    host->window->orderFront();
    recording().clear();
    std::static_pointer_cast<TestItem>(item(1))->dismisses = !c.keeps;
    // Shift is posted down before the action and up after it, so the row has to read the modifier
    // while it handles the action.
    if (c.shift) platform::sim::SimInput::shared().postKey(platform::kVK_Shift, true);
    act(*row, c.code);
    if (c.shift) platform::sim::SimInput::shared().postKey(platform::kVK_Shift, false);
    EXPECT_TRUE(host->window->isVisible());
    advance(0.002);
    EXPECT_EQ(recording(), std::vector<std::string>{"invoke b"});
  }
}

TEST_F(TabRowTest, InvokingAButtonItemSendsItsActionAtOnce) {
  makeRow({});
  int pressed = 0;
  auto target = std::make_shared<int>(0);
  auto button = ButtonItem::itemWithFrame(platform::Rect(0, 0, 77, 77), nullptr, std::string("b"),
                                          target, [&](const auto&) { ++pressed; });
  provider->addItem(button);
  // The row is asked for its count and items and then rearranged, so that it takes in the button
  // added after makeRow.
  row->numberOfItems();
  row->getItems();
  row->arrangeItemsWithMaintainScrollOffset(false, false);
  row->setSelectedItem(button, kSelectionMethodNone);
  // A ButtonItem's event capture view stays hidden. Invoking it calls the button's handler at
  // once, with no advance needed.
  EXPECT_TRUE(row->selectedItemEventCaptureView()->isHidden());
  act(*row, kActionInvokeItem);
  EXPECT_EQ(pressed, 1);
}

TEST_F(TabRowTest, RemovalIsFinishedOnlyForItemsOfTheRowTheProviderLetsGo) {
  makeRow({"a", "b"});
  int hotKeysCleared = 0;
  // The lambda captures the local counter by reference, so the handler is set back to nullptr at
  // the end of the test.
  tabrow::setClearItemHotKeyHandler([&](const auto&) { ++hotKeysCleared; });
  row->setSelectedItem(item(0), kSelectionMethodNone);

  provider->accepts = false;
  // While the provider refuses, removal is not handled, and both the selection and the recording
  // stay as they were.
  EXPECT_FALSE(act(*row, kActionRemoveItem));
  EXPECT_EQ(selectedName(), "a");
  EXPECT_TRUE(recording().empty());

  auto stranger = TestItem::named("stranger");
  provider->accepts = true;
  // An item the row does not hold is refused even with consent, and no hot key is cleared.
  EXPECT_FALSE(row->removeItemFromTabRow(stranger, false));
  EXPECT_EQ(hotKeysCleared, 0);

  item(0)->setRemovable(true);
  // A removable item a is removed: one hot key is cleared, "removed a" is recorded, the selection
  // is dropped and the row starts responding to changed items.
  act(*row, kActionRemoveItem);
  EXPECT_EQ(selectedName(), "none");
  EXPECT_EQ(hotKeysCleared, 1);
  EXPECT_EQ(recording(), std::vector<std::string>{"removed a"});
  EXPECT_TRUE(row->respondingToChangedItems());
  tabrow::setClearItemHotKeyHandler(nullptr);
}

}  // namespace tab_row_selection_tests
