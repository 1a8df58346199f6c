/*
 * Tests of TabRow layout, scrolling, animation and lifecycle. advance() moves the simulated clock,
 * which steps animations and deferred work. Most cases use makeRow's geometry: halo 85, item 77,
 * row height 137. In that geometry item k's left edge is 27 + 85·k and its top is 30, and the
 * expected frames, overhangs and indicator states below are worked out from those numbers.
 * ManyItemsRowTest builds a 200-item row and checks which item views the row keeps as subviews as
 * it scrolls, and after it is dismissed and shown again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TabRow/ProviderSelector.h"
#include "TabRowFixture.h"
#include "common/Settings.h"
#include "platform/Animation.h"
#include "platform/Bundle.h"

namespace tab_row_layout_tests {

// Item 1 is one halo further than item 0, at 27 + 85 = 112; y 30 = (137 − 77) / 2, which centres
// the item vertically.
TEST_F(TabRowTest, ItemsSitInCellsOfTheHaloCentredVertically) {
  makeRow({"a", "b", "c"});
  EXPECT_EQ(row->itemSize().width, 77);
  EXPECT_EQ(row->distanceBetweenItems(), 85);
  EXPECT_EQ(item(0)->view()->frame(), platform::Rect(27, 30, 77, 77));
  EXPECT_EQ(item(1)->view()->frame(), platform::Rect(112, 30, 77, 77));
  EXPECT_EQ(row->indexOfLeftMostVisibleItem(), 0);
  EXPECT_EQ(row->indexOfRightMostVisibleItem(), 2);
  EXPECT_FALSE(row->leftMoreIndicatorIsVisible());
  EXPECT_FALSE(row->rightMoreIndicatorIsVisible());
}

TEST_F(TabRowTest, HaloBorderFollowsTheHaloHeightWithExclusiveLowerBounds) {
  struct Case {
    double h, border, radius;
  };
  // The pairs straddle two bounds: 50 gives 2.67/9 but 50.5 gives 3/10, and 40 gives 2.34/7 but
  // 40.5 gives 2.67/9, so a height equal to a bound falls into the lower band; streaming c.h names
  // the failing height.
  for (auto c : {Case{50, 2.67, 9}, Case{50.5, 3, 10}, Case{40, 2.34, 7}, Case{40.5, 2.67, 9}}) {
    auto r = TabRow::initWithHostView(host, platform::Rect(), provider);
    r->setFrame(platform::Rect(0, 0, 500, 100), platform::Size{c.h, c.h}, false);
    EXPECT_EQ(r->selectedItemHalo()->borderWidth(), c.border) << c.h;
    EXPECT_EQ(r->selectedItemHalo()->cornerRadius(), c.radius) << c.h;
  }
}

TEST_F(TabRowTest, AFrameOfTheSameSizeKeepsTheHaloSize) {
  makeRow({"a"});
  // Only the origin moves and the frame's size stays the same, so the new halo size of 60 is not
  // applied and the halo stays 85.
  row->setFrame(platform::Rect(0, 50, 600, 137), platform::Size{60, 60}, false);
  EXPECT_EQ(row->haloSize().width, 85);
}

TEST_F(TabRowTest, EmptyRowHasNoVisibleIndexesAndNoIndicator) {
  makeRow({});
  EXPECT_TRUE(row->items().empty());
  // -1 on both sides means no item is visible.
  EXPECT_EQ(row->indexOfLeftMostVisibleItem(), -1);
  EXPECT_EQ(row->indexOfRightMostVisibleItem(), -1);
  EXPECT_FALSE(row->rightMoreIndicatorIsVisible());
}

TEST_F(TabRowTest, HalfAPointOfOverhangShowsTheRightIndicator) {
  // Two items end at 27 + 85 + 77 = 189; a row of 188.5 cuts the second.
  makeRow({"a", "b"}, 188.5);
  EXPECT_TRUE(row->rightMoreIndicatorIsVisible());
  EXPECT_TRUE(item(1)->view()->isHidden());
  EXPECT_EQ(row->indexOfRightMostVisibleItem(), 0);
  ASSERT_TRUE(row->rightMoreIndicatorView());
  // The indicator sits 14 points in from the row's right edge.
  EXPECT_EQ(row->rightMoreIndicatorView()->frame().minX(), 188.5 - 14);
}

TEST_F(TabRowTest, HoverScrollingStopsAtTheLastItem) {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back("item" + std::to_string(i));
  // At width 400, item 3 ends at 27 + 255 + 77 = 359 and item 4 would end at 444, so only items 0
  // to 3 fit.
  makeRow(names, 400);  // items 0..3 visible
  ASSERT_TRUE(row->rightMoreIndicatorIsVisible());
  auto indicator = row->rightMoreIndicatorView()->frame();
  // Moving the pointer onto the right indicator starts hover scrolling, and the offset changes at
  // once; a negative offset moves toward later items.
  row->mouseMovedWithinViewFromLocation({0, 0}, {indicator.midX(), indicator.midY()});
  EXPECT_EQ(row->indexScrollOffset(), -1);
  advance(1.0);
  EXPECT_EQ(row->indexOfRightMostVisibleItem(), 9);
  EXPECT_FALSE(row->rightMoreIndicatorIsVisible());
  // Once the last item is in view, further time leaves the offset unchanged and the left indicator
  // appears.
  const auto offset = row->indexScrollOffset();
  advance(1.0);
  EXPECT_EQ(row->indexScrollOffset(), offset);
  EXPECT_TRUE(row->leftMoreIndicatorIsVisible());
}

TEST_F(TabRowTest, SixtyItemsFadeInOneAfterAnotherThenTheRestAtOnce) {
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) names.push_back("i" + std::to_string(i));
  makeRow(names, 6000);
  for (auto& i : row->items()) i->view()->setAlphaValue(0);
  // Items from 51 on get alpha 1 at once, before any time passes; items 0 to 50 appear one every
  // 0.05 s, item k by 0.05·(k + 1): item 49 by 2.50 s and item 50 at 2.55 s.
  row->presentItemsAnimated(true);
  EXPECT_EQ(item(0)->view()->alphaValue(), 0);
  EXPECT_EQ(item(51)->view()->alphaValue(), 1);
  EXPECT_EQ(item(59)->view()->alphaValue(), 1);
  advance(0.051);
  EXPECT_EQ(item(0)->view()->alphaValue(), 1);
  EXPECT_EQ(item(1)->view()->alphaValue(), 0);
  advance(2.45);
  EXPECT_EQ(item(49)->view()->alphaValue(), 1);
  EXPECT_EQ(item(50)->view()->alphaValue(), 0);
  advance(0.05);  // the 51st starts at 2.55 s
  EXPECT_EQ(item(50)->view()->alphaValue(), 1);
}

TEST_F(TabRowTest, ScrollOffsetIsKeptOnlyWhenAskedAndNeverStrandsTheLastItem) {
  std::vector<std::string> names(10, "x");
  makeRow(names, 400);
  row->scrollItemsBy(-3);
  row->arrangeItemsWithMaintainScrollOffset(true, false);
  // An offset of −3 with the offset kept moves item 0 to 27 − 255 = −228.
  EXPECT_EQ(item(0)->view()->frame().minX(), 27 - 3 * 85);
  row->arrangeItemsWithMaintainScrollOffset(false, false);
  // Arranging without keeping the offset resets it to 0, so keeping it afterwards keeps 0.
  EXPECT_EQ(row->indexScrollOffset(), 0);
  row->arrangeItemsWithMaintainScrollOffset(true, false);
  EXPECT_EQ(item(0)->view()->frame().minX(), 27);

  // Six steps left, then the row shrinks to five items: the offset comes
  // back so that the last item is not left short of the row's end.
  row->scrollItemsBy(-6);
  provider->names = {"a", "b", "c", "d", "e"};
  // The refresh steps are run by hand here: create, count, fetch, then arrange. An offset of −6 on
  // five items would leave the last one short of the row's end, so the arrangement pulls it back
  // to at least −1.
  row->haveProviderCreateItems();
  row->numberOfItems();
  row->getItems();
  row->arrangeItemsWithMaintainScrollOffset(true, false);
  EXPECT_EQ(row->indexOfRightMostVisibleItem(), 4);
  EXPECT_GE(row->indexScrollOffset(), -1);
}

TEST_F(TabRowTest, AnimatedFramesChangeTheModelAtOnceAndTheDrawingLater) {
  makeRow({"a"});
  auto view = item(0)->view();
  // The model frame jumps to 100 at once, while the presentation frame starts at 27, lies between
  // the two at 0.1 s and reaches 100 by 0.3 s.
  provider->setItem(item(0), platform::Rect(100, 30, 77, 77), true);
  EXPECT_EQ(view->frame().minX(), 100);
  EXPECT_EQ(view->presentationFrame().minX(), 27);
  advance(0.1);
  EXPECT_GT(view->presentationFrame().minX(), 27);
  EXPECT_LT(view->presentationFrame().minX(), 100);
  advance(0.2);
  EXPECT_EQ(view->presentationFrame().minX(), 100);

  bool completed = false;
  // A 0.5 s group: its completion has not run at 0.3 s and has run by 0.6 s.
  platform::AnimationContext::runAnimationGroup(
      [&](platform::AnimationContext& context) {
        context.setDuration(0.5);
        platform::animator(view).setAlphaValue(0.2);
      },
      [&] { completed = true; });
  advance(0.3);
  EXPECT_FALSE(completed);
  advance(0.3);
  EXPECT_TRUE(completed);
  EXPECT_DOUBLE_EQ(view->presentationAlphaValue(), 0.2);
}

TEST_F(TabRowTest, AProviderChangeRunsInOrderAndCountsBeforeItemsExist) {
  makeRow({"a"});
  row->gainActiveStatusAsDefault(true);
  auto next = std::make_shared<RecordingProvider>();
  next->names = {"x", "y"};
  recording().clear();
  // The old provider is dismissed, emptied, relinquished and prepared before the new one gets the
  // row. "host changed" comes before "create", so the host reads a count taken from names. The row
  // was made active first, and the sequence ends with "gain".
  row->setProvider(next);
  const std::vector<std::string> expected = {"dismissed", "delete",    "relinquish",
                                             "prepare",   "setTabRow", "host changed",
                                             "create",    "displayed", "gain"};
  EXPECT_EQ(recording(), expected);
  EXPECT_EQ(row->items().size(), 2u);
  EXPECT_EQ(row->providerSelector()->text(), "Unnamed");
  // With no provider the selector shows its prompt text and the count is 0.
  row->setProvider(nullptr);
  EXPECT_EQ(row->providerSelector()->text(), "Select Contents:");
  EXPECT_EQ(row->numberOfItems(), 0);
}

TEST_F(TabRowTest, ARowReleasedWithStepsPendingLeavesThemHarmless) {
  makeRow({"a", "b"});
  row->presentItemsAnimated(true);
  row->itemsHaveChangedWithMaintainSelection(true, true);
  row->arrangeItemsWithMaintainScrollOffset(false, true);
  // Releases row and provider while a presentation, a refresh and an arrangement are still queued;
  // advancing the clock then runs whatever is pending, and reaching SUCCEED means nothing failed.
  row.reset();
  provider.reset();
  advance(1);
  SUCCEED();
}

TEST_F(TabRowTest, CountsAboveTheItemsOnlySkipMissingOnes) {
  provider = std::make_shared<RecordingProvider>();
  provider->names = {"a", "b"};
  // The count is 5 but only two items exist; the row skips the three missing ones.
  provider->extraCount = 3;
  row = TabRow::initWithHostView(host, platform::Rect(), provider);
  row->setFrame(platform::Rect(0, 0, 900, 137), platform::Size{85, 85}, false);
  row->numberOfItems();
  row->hostViewWillBeDisplayed();
  EXPECT_EQ(row->items().size(), 2u);
  // Index 4 has no item to select, and the test expects "a" to be selected.
  row->selectItemAtIndexOrNearest(4);
  EXPECT_EQ(selectedName(), "a");
}

TEST_F(TabRowTest, RowRegistersItsDraggedTypesInOrderAndHasItsImages) {
  makeRow({});
  const auto& types = row->registeredDraggedTypes();
  ASSERT_EQ(types.size(), 18u);  // the second URL type is the same type
  EXPECT_EQ(types.front(), "NSTIFFPboardType");
  EXPECT_EQ(types[4], "NSHTMLPboardType");
  EXPECT_EQ(types.back(), "com.velmora.quorvant.preferencepane");
  for (const char* name :
       {"LeftIndicator", "RightIndicator", "DeleteItemButton", "ConfigureItemButton",
        "DeleteTabRowButton", "AddTabRowButton", "AddTabRowButtonYosemite", "DragTabRowButton"})
    EXPECT_TRUE(platform::Bundle::hasImageNamed(name)) << name;
}

TEST_F(TabRowTest, HiliteHalvesTheRowColourAndSettingsRepaintAndRefresh) {
  makeRow({"a"});
  ASSERT_TRUE(quorvant->settings());
  quorvant->settings()->setTabRowColor(platform::Color{0.4, 0.6, 0.8, 0.7});
  row->settingsChanged();
  // Settings changes are applied by settingsChanged, which also starts a response to changed
  // items.
  EXPECT_EQ(row->backgroundColor(), (platform::Color{0.4, 0.6, 0.8, 0.7}));
  EXPECT_TRUE(row->respondingToChangedItems());
  row->setHilited(true);
  EXPECT_TRUE(row->renderBorder());
  EXPECT_EQ(row->borderWidth(), 3);
  // Highlighting halves red, green and blue and keeps alpha, (0.4, 0.6, 0.8) becoming (0.2, 0.3,
  // 0.4), and turns on a border 3 wide.
  EXPECT_EQ(row->backgroundColor(), (platform::Color{0.2, 0.3, 0.4, 0.7}));
  // A new colour while highlighted: the half tone of the new one, border kept.
  quorvant->settings()->setTabRowColor(platform::Color{0.8, 0.2, 0.6, 0.5});
  row->settingsChanged();
  EXPECT_TRUE(row->renderBorder());
  EXPECT_EQ(row->backgroundColor(), (platform::Color{0.4, 0.1, 0.3, 0.5}));
  row->setHilited(false);
  EXPECT_FALSE(row->renderBorder());
  // Unhighlighting restores the full colour and removes the border.
  EXPECT_EQ(row->backgroundColor(), (platform::Color{0.8, 0.2, 0.6, 0.5}));
}

// 200 items in a row of 600: six on screen, the views of those within a
// row's width either side in the row, every other one outside it, hidden.
class ManyItemsRowTest : public TabRowTest {
 protected:
  void SetUp() override {
    TabRowTest::SetUp();
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("i" + std::to_string(i));
    makeRow(names);
  }
  // An item view is placed when its superview is the row itself.
  bool inRow(std::size_t k) const { return item(k)->view()->superview() == row; }
  // Positions of the item views that are in the row.
  std::vector<std::size_t> placed() const {
    std::vector<std::size_t> list;
    for (std::size_t k = 0; k < row->items().size(); ++k)
      if (inRow(k)) list.push_back(k);
    return list;
  }
  // Half-open: range(0, 14) is 0 to 13.
  static std::vector<std::size_t> range(std::size_t from, std::size_t to) {
    std::vector<std::size_t> list;
    for (std::size_t k = from; k < to; ++k) list.push_back(k);
    return list;
  }
};

TEST_F(ManyItemsRowTest, OnlyViewsNearTheVisiblePartAreInTheRowAndFollowItsScrolling) {
  // Item 13 starts at 27 + 13 * 85 = 1132, short of twice the row's width.
  EXPECT_EQ(placed(), range(0, 14));
  // placedItems agrees with the subviews the test counted.
  EXPECT_EQ(row->placedItems().size(), 14u);
  EXPECT_EQ(row->indexOfLeftMostVisibleItem(), 0);
  EXPECT_EQ(row->indexOfRightMostVisibleItem(), 5);
  EXPECT_TRUE(row->rightMoreIndicatorIsVisible());
  EXPECT_FALSE(row->leftMoreIndicatorIsVisible());
  // Item 6 is placed but hidden: it runs from 27 + 6·85 = 537 to 614, past the row's 600.
  EXPECT_TRUE(item(6)->view()->isHidden());
  EXPECT_EQ(item(13)->view()->frame(), platform::Rect(1132, 30, 77, 77));
  EXPECT_TRUE(item(14)->view()->isHidden());
  // Every item is presented, placed or not: what dims or shows is the same.
  EXPECT_EQ(item(150)->view()->alphaValue(), 1);
  // The item views lie under the selection's views.
  const auto& subviews = row->subviews();
  const auto capture =
      std::find(subviews.begin(), subviews.end(),
                std::static_pointer_cast<platform::View>(row->selectedItemEventCaptureView()));
  // The last placed item's view comes directly before the capture view in the subview order.
  EXPECT_EQ(std::find(subviews.begin(), subviews.end(), item(13)->view()) + 1, capture);

  row->scrollItemsBy(-100);
  // Scrolling by −100 puts item 100 at x 27, with six visible.
  EXPECT_EQ(row->indexOfLeftMostVisibleItem(), 100);
  EXPECT_EQ(row->indexOfRightMostVisibleItem(), 105);
  EXPECT_TRUE(row->leftMoreIndicatorIsVisible());
  EXPECT_TRUE(row->rightMoreIndicatorIsVisible());
  // 92 ends at 27 - 8 * 85 + 77 = -576, inside a row's width to the left.
  EXPECT_EQ(placed(), range(92, 114));
  EXPECT_EQ(item(100)->view()->frame(), platform::Rect(27, 30, 77, 77));
  EXPECT_FALSE(item(100)->view()->isHidden());
  // Item 92 is in the row but hidden off the left edge; item 0 is neither placed nor shown.
  EXPECT_TRUE(item(92)->view()->isHidden());
  EXPECT_TRUE(item(0)->view()->isHidden());

  // Scrolling back to the end shows the last six and no right indicator.
  row->scrollItemsBy(-94);
  EXPECT_EQ(row->indexOfRightMostVisibleItem(), 199);
  EXPECT_FALSE(row->rightMoreIndicatorIsVisible());
  EXPECT_EQ(placed(), range(186, 200));

  // Dismissed, the row keeps no item view; shown again, the first ones.
  row->hostViewWillBeDismissed();
  row->hostViewWasDismissed();
  EXPECT_TRUE(placed().empty());
  row->hostViewWillBeDisplayed();
  // Shown again, the row starts at offset 0.
  EXPECT_EQ(placed(), range(0, 14));
}

TEST_F(ManyItemsRowTest, SelectionAndThePointerFindItemsWhereverTheRowShowsThem) {
  // The keyboard reaches the last item: the row scrolls it into view.
  row->selectItemAtIndexOrNearest(199, 0, kSelectionMethodKeyboard);
  EXPECT_EQ(selectedName(), "i199");
  EXPECT_EQ(row->indexOfRightMostVisibleItem(), 199);
  EXPECT_TRUE(inRow(199));
  // The halo is 4 points left of the item, (85 − 77) / 2, so it is centred on it.
  EXPECT_EQ(row->selectedItemHalo()->frame().minX(), item(199)->view()->frame().minX() - 4);

  // The pointer over item 196 selects it.
  const auto f = item(196)->view()->frame();
  row->mouseMovedWithinViewFromLocation({0, 0}, {f.midX(), f.midY()});
  EXPECT_EQ(selectedName(), "i196");

  // An item selected where the row does not show it gets its halo where it
  // lies, out of sight, as an item laid out there would.
  row->scrollItemsBy(194);
  row->setSelectedItem(item(150), kSelectionMethodNone);
  EXPECT_EQ(row->selectedItemHalo()->frame().minX(), 27 + 150 * 85 - 4);
}

// While the content waits to fade in, the newly seen items draw away from
// the main thread and show their images once drawn; otherwise before the
// arrangement returns.
TEST_F(TabRowTest, NewlySeenItemsDrawInTheBackgroundOnlyWhileTheContentWaits) {
  // Each pass replaces row, releasing the previous one.
  for (bool inBackground : {false, true}) {
    SCOPED_TRACE(inBackground);
    auto drawing = std::make_shared<DrawingProvider>();
    drawing->names = {"a", "b", "c"};
    row = TabRow::initWithHostView(host, platform::Rect(0, 0, 10, 10), drawing);
    row->setFrame(platform::Rect(0, 0, 600, 137), platform::Size{85, 85}, false);
    row->numberOfItems();
    // Set before hostViewWillBeDisplayed, because that call is where the items are first seen.
    row->setDrawsNewlySeenItemsInBackground(inBackground);
    row->hostViewWillBeDisplayed();
    ASSERT_EQ(row->items().size(), 3u);
    auto items = std::vector<std::shared_ptr<DrawingItem>>();
    for (const auto& i : row->items()) items.push_back(std::dynamic_pointer_cast<DrawingItem>(i));
    // Without background drawing every item has been shown by the time the display call returns;
    // with it none has yet.
    for (const auto& i : items) EXPECT_EQ(i->shown, inBackground ? 0 : 1);
    settle();
    // settle and advance(0) let the background jobs and their main-thread follow-up run.
    advance(0);
    for (const auto& i : items) {
      EXPECT_EQ(i->shown, 1);
      if (inBackground) EXPECT_FALSE(i->drawnOnMainThread);
    }
  }
}

}  // namespace tab_row_layout_tests
