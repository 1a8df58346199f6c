// The row's own buttons, the pointer's moves and clicks, and the two
// provider menus.
#include <gtest/gtest.h>

#include "TabRow/ProviderSelector.h"
#include "TabRowFixture.h"
#include "TabRowProvider/TabRowProviderInformation.h"
#include "Views/EventCaptureView.h"
#include "platform/Animation.h"
#include "platform/KeyCodes.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimMenus.h"

namespace tab_row_buttons_tests {

using namespace platform;

namespace {

// Flattens a menu into its titles, with "-" for each separator, so a whole menu can be compared in
// one expectation.
std::vector<std::string> titles(const Menu& menu) {
  std::vector<std::string> out;
  for (const auto& entry : menu.items())
    out.push_back(entry->isSeparatorItem() ? "-" : entry->title());
  return out;
}

// A host that logs the row management the row asks for and offers a
// catalogue of three, the middle one not for the selector.
class ManagingHost : public RecordingHost {
 public:
  // Three catalogue entries, named and titled alike. "Hidden" is marked not to appear in the
  // selector, so the selector menu should list only Alpha and Gamma.
  ManagingHost() {
    for (auto [name, offered] : {std::pair{"Alpha", true}, {"Hidden", false}, {"Gamma", true}}) {
      auto information = std::make_shared<TabRowProviderInformation>(name, name);
      information->setShouldAppearInProviderSelector(offered);
      catalogue.push_back(information);
    }
  }
  void deleteTabRow(const std::shared_ptr<TabRow>&) override {
    recording().push_back("delete row");
  }
  // Only logs the placement it was asked for, and returns no row.
  std::shared_ptr<TabRow> addTabRowRelativeToTabRow(const std::shared_ptr<TabRow>&,
                                                    int placement) override {
    recording().push_back("add row " + std::to_string(placement));
    return nullptr;
  }
  void beginMovingTabRow(const std::shared_ptr<TabRow>&, const Event&) override {
    recording().push_back("begin move");
  }
  void endMovingTabRow(const std::shared_ptr<TabRow>&, const Event&) override {
    recording().push_back("end move");
  }
  std::vector<std::shared_ptr<TabRowProviderInformation>> tabRowProviderInformations()
      const override {
    return catalogue;
  }
  std::shared_ptr<TabRowProvider> createTabRowProviderWithInformation(
      const std::shared_ptr<TabRowProviderInformation>& information) override {
    // The new provider's single item is named after the picked entry, for example "Gamma item", so
    // a test can see which entry was used.
    auto made = std::make_shared<RecordingProvider>();
    made->names = {information->name() + " item"};
    return made;
  }
  // Appends a separator and "Host's", which the tests expect after the catalogue and provider
  // entries.
  void augmentProviderSelectorMenu(const std::shared_ptr<Menu>& menu,
                                   const std::shared_ptr<TabRow>&, const Event&) override {
    menu->addItem(MenuItem::separatorItem());
    menu->addItem(MenuItem::make("Host's"));
  }
  std::vector<std::shared_ptr<TabRowProviderInformation>> catalogue;
};

// One flag, agrees, answers both the deletion and the provider-change confirmations, and each
// question is logged. The consumes flags make the provider claim pointer moves or clicks, so the
// row's own handling is skipped.
class ButtonsProvider : public RecordingProvider {
 public:
  std::string name() const override { return "Buttons"; }
  bool confirmDeletion() override {
    recording().push_back("confirm deletion");
    return agrees;
  }
  bool confirmProviderChange() override {
    recording().push_back("confirm change");
    return agrees;
  }
  MenuItems menuItemsForProviderMenu() override { return providerEntries; }
  MenuItems menuItemsForConfigure() override { return {MenuItem::make("Setting")}; }
  bool mouseMovedFromLocation(Point, Point) override { return consumesMoves; }
  bool mouseDown(const Event&) override { return consumesClicks; }
  bool mouseUp(const Event&) override { return consumesClicks; }
  bool agrees = true, consumesMoves = false, consumesClicks = false;
  MenuItems providerEntries;
};

class TabRowButtonsTest : public TabRowTest {
 protected:
  // The host is swapped for the managing one before any row is made. The territory count is static
  // and shared by all rows, so it is reset here to keep earlier tests from leaking into this one.
  void SetUp() override {
    TabRowTest::SetUp();
    managing = std::make_shared<ManagingHost>();
    host = managing;
    TabRow::setMouseWithinShownTerritoryCount(0);
  }
  // The row is made small, then given its 600×137 frame with 85×85 items and put through the
  // display calls as a shown panel would. The log is then cleared, so each test sees only the
  // calls it causes.
  std::shared_ptr<TabRow> makeButtonsRow(std::vector<std::string> names = {"a", "b", "c"}) {
    buttons = std::make_shared<ButtonsProvider>();
    buttons->names = std::move(names);
    provider = buttons;
    row = TabRow::initWithHostView(host, Rect(0, 0, 10, 10), provider);
    row->setFrame(Rect(0, 0, 600, 137), Size{85, 85}, false);
    row->numberOfItems();
    row->hostViewWillBeDisplayed();
    row->hostViewWasDisplayed();
    recording().clear();
    return row;
  }
  // Passes the same point as both old and new location, so the row sees a move that lands there.
  void moveTo(double y, double x = 300) { row->mouseMovedWithinViewFromLocation({x, y}, {x, y}); }
  // The menu the row pops up, taken while it is open and then closed.
  std::shared_ptr<Menu> openedMenu(const std::function<void()>& open) {
    // Stays null if no menu opens. Otherwise the scripted step keeps the menu and its window frame
    // while the menu is open, then closes it with Escape.
    std::shared_ptr<Menu> seen;
    play({[&] {
      auto menus = sim::SimMenus::shared().openMenus();
      if (!menus.empty()) {
        seen = menus.front();
        menuFrame = sim::SimMenus::shared().windowOfMenu(*seen)->frame();
      }
      key(kVK_Escape);
    }});
    open();
    return seen;
  }
  std::shared_ptr<ManagingHost> managing;
  std::shared_ptr<ButtonsProvider> buttons;
  Rect menuFrame;
};

TEST_F(TabRowButtonsTest,
       TheAddButtonShowsFromTheSecondMoveInTheBottomStripAndGoesAtTheFirstAbove) {
  // The strip starts at the add button's top edge, 106, and runs to the row's top.
  makeButtonsRow();
  // The add button's top edge is 137 - 3 - 28 = 106.
  ASSERT_EQ(row->addButton()->frame().minY(), 106);
  struct Step {
    double y;
    std::int64_t count;
    bool shown;
  };
  // In the strip, each move raises the count. The button shows from the second move, so 106 gives
  // a count of 1 and stays hidden, while 130 gives 2 and shows. A move to 105.5, just below the
  // strip, resets the count to 0 and hides the button. Returning to 110 starts again at 1, still
  // hidden.
  for (const Step& step : {Step{50, 0, false}, Step{106, 1, false}, Step{130, 2, true},
                           Step{120, 3, true}, Step{105.5, 0, false}, Step{110, 1, false}}) {
    SCOPED_TRACE(step.y);
    moveTo(step.y, 20);
    EXPECT_EQ(TabRow::mouseWithinShownTerritoryCount(), step.count);
    EXPECT_EQ(row->addButtonShown(), step.shown);
    EXPECT_EQ(row->addButton()->alphaValue(), step.shown ? 1.0 : 0.0);
  }
}

// The count is shared. The first row's move makes it 1, and the second row's move makes it 2, so
// only the second row reaches the showing threshold.
TEST_F(TabRowButtonsTest, TheTerritoryCountIsOneForAllRows) {
  makeButtonsRow();
  auto first = row;
  moveTo(120);
  auto second = makeButtonsRow();
  moveTo(120);
  EXPECT_TRUE(second->addButtonShown());
  EXPECT_FALSE(first->addButtonShown());
}

// With a single row, neither the delete nor the drag button is allowed, so entering shows neither.
TEST_F(TabRowButtonsTest, EnteringFadesInOnlyWhatTheRowAllowsInATenthOfASecond) {
  makeButtonsRow();
  // The only row: neither can be deleted nor moved.
  row->mouseEntered(Event{});
  EXPECT_FALSE(row->deleteButtonShown());
  EXPECT_FALSE(row->dragButtonShown());
  EXPECT_EQ(row->dragButton()->alphaValue(), 0);

  row->setCanBeDeleted(true);
  row->setCanBeMoved(true);
  // Earlier animations end first, so the fade's frames start with it.
  RunLoop::main().advanceBy(1);
  // The fade sets the target alpha to 1 at once, while the drawn alpha is about halfway at 0.05 s.
  row->mouseEntered(Event{});
  EXPECT_TRUE(row->deleteButtonShown());
  EXPECT_TRUE(row->dragButtonShown());
  EXPECT_EQ(row->deleteButton()->alphaValue(), 1);
  RunLoop::main().advanceBy(0.05);
  EXPECT_NEAR(row->dragButton()->presentationAlphaValue(), 0.5, 0.01);
  // The single-precision tenth is a hair longer than 0.1 s: the fade is
  // not over at the sixth frame.
  RunLoop::main().advanceBy(0.05 + 1e-9);
  const double alpha = row->dragButton()->presentationAlphaValue();
  EXPECT_GT(alpha, 0.9999);
  EXPECT_LT(alpha, 1 - 1e-9);
  RunLoop::main().advanceBy(0.02);
  EXPECT_EQ(row->dragButton()->presentationAlphaValue(), 1);

  row->mouseExited(Event{});
  EXPECT_FALSE(row->deleteButtonShown());
  EXPECT_FALSE(row->dragButtonShown());
  EXPECT_EQ(row->deleteButton()->alphaValue(), 0);
  EXPECT_FALSE(row->deleteButton()->isHidden());
}

// While the drag query says a drag is registered, entering shows neither button, and two strip
// moves still leave the add button hidden. Leaving still hides the buttons. Once the query turns
// false, entering shows them again.
TEST_F(TabRowButtonsTest, NothingFadesInWhileADragIsRegisteredButButtonsStillFadeOut) {
  makeButtonsRow();
  row->setCanBeDeleted(true);
  row->setCanBeMoved(true);
  row->mouseEntered(Event{});
  bool dragging = true;
  tabrow::setDragOperationQuery([&] { return dragging; });
  row->mouseExited(Event{});
  EXPECT_FALSE(row->deleteButtonShown());
  row->mouseEntered(Event{});
  moveTo(120);
  moveTo(120);
  EXPECT_FALSE(row->deleteButtonShown());
  EXPECT_FALSE(row->dragButtonShown());
  EXPECT_FALSE(row->addButtonShown());
  EXPECT_EQ(row->deleteButton()->alphaValue(), 0);
  dragging = false;
  row->mouseEntered(Event{});
  EXPECT_TRUE(row->deleteButtonShown());
}

// A declined deletion logs only the question and leaves the buttons up.
TEST_F(TabRowButtonsTest, DeleteAsksTheProviderAndARowBeingDeletedIgnoresItsButtons) {
  makeButtonsRow();
  row->setCanBeDeleted(true);
  row->mouseEntered(Event{});
  buttons->agrees = false;
  ASSERT_TRUE(row->deleteButton()->sendAction());
  EXPECT_EQ(recording(), std::vector<std::string>{"confirm deletion"});
  EXPECT_TRUE(row->deleteButtonShown());

  recording().clear();
  buttons->agrees = true;
  // An agreed deletion asks, then tells the host, then hides the buttons and the add button.
  row->deleteTabButtonPressed();
  EXPECT_EQ(recording(), (std::vector<std::string>{"confirm deletion", "delete row"}));
  EXPECT_FALSE(row->deleteButtonShown());
  EXPECT_EQ(row->deleteButton()->alphaValue(), 0);
  EXPECT_TRUE(row->addButton()->isHidden());

  // During the host's wait the row is still on screen: its buttons are inert.
  recording().clear();
  row->deleteTabButtonPressed();
  row->addButtonPressed();
  row->dragButton()->mouseDown(Event{});
  row->dragButton()->mouseUp(Event{});
  EXPECT_TRUE(recording().empty());
}

// Without a provider there is no one to confirm, so delete goes straight to the host. Add asks the
// host for a row with placement 1.
TEST_F(TabRowButtonsTest, ARowWithoutProviderIsDeletedWithoutAQuestionAndAddAsksForARowBelow) {
  makeButtonsRow();
  row->setProvider(nullptr);
  row->mouseEntered(Event{});
  recording().clear();
  row->addButtonPressed();
  EXPECT_EQ(recording(), std::vector<std::string>{"add row 1"});
  recording().clear();
  row->deleteTabButtonPressed();
  EXPECT_EQ(recording(), std::vector<std::string>{"delete row"});
}

// Twelve items overflow the row, so the right indicator is shown and the pointer is placed over
// it. Pressing the handle must hold the scroll offset for the 0.3 s, and the handle's press and
// release become the host's begin and end of the move.
TEST_F(TabRowButtonsTest, TheHandleStartsAndEndsTheMoveAndStopsIndicatorScrolling) {
  makeButtonsRow(std::vector<std::string>(12, "x"));
  ASSERT_TRUE(row->rightMoreIndicatorIsVisible());
  moveTo(row->rightMoreIndicatorView()->frame().midY(),
         row->rightMoreIndicatorView()->frame().midX());
  const auto offset = row->indexScrollOffset();
  row->dragButton()->mouseDown(Event{});
  RunLoop::main().advanceBy(0.3);
  EXPECT_EQ(row->indexScrollOffset(), offset);
  row->dragButton()->mouseUp(Event{});
  EXPECT_EQ(recording(), (std::vector<std::string>{"begin move", "end move"}));
}

// When the provider claims the moves, the row neither selects the item under the pointer nor
// counts strip moves.
TEST_F(TabRowButtonsTest, AProviderTakingTheMoveLeavesTheRowAlone) {
  makeButtonsRow();
  buttons->consumesMoves = true;
  moveTo(row->items()[0]->view()->frame().midY(), row->items()[0]->view()->frame().midX());
  moveTo(120);
  moveTo(120);
  EXPECT_EQ(row->selectedItem(), nullptr);
  EXPECT_EQ(TabRow::mouseWithinShownTerritoryCount(), 0);
}

TEST_F(TabRowButtonsTest, AMoveOfEightPointsOnEitherAxisFromTheMouseDownStartsADrag) {
  makeButtonsRow();
  const auto a = row->items()[0];
  a->setDragability(kDragabilityTakeOut);
  const Point at{a->view()->frame().midX(), a->view()->frame().midY()};
  moveTo(at.y, at.x);
  ASSERT_EQ(row->selectedItem(), a);
  Event down;
  down.type = kEventLeftMouseDown;
  row->mouseDown(down, *row->selectedItemEventCaptureView());
  EXPECT_TRUE(row->handlingMouseDownEvent());
  EXPECT_EQ(row->itemUnderMouseDownEvent(), a);
  const Point origin = row->convertPointFromWindow(down.locationInWindow());
  struct Case {
    double dx, dy;
    bool drags;
  };
  // The threshold is per axis, not by distance. (-7, 7) lies about 9.9 away yet does not drag,
  // because neither axis reaches 8. Any single axis at 8 or more does drag, whatever the sign.
  for (const Case& c : {Case{7, 0, false}, Case{0, 7, false}, Case{-7, 7, false}, Case{8, 0, true},
                        Case{0, 8, true}, Case{0, -8, true}, Case{-8, 3, true}}) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
    EXPECT_EQ(row->mouseHasMovedFarEnoughToDragItem({origin.x + c.dx, origin.y + c.dy}), c.drags);
  }
  // A move far enough starts the drag and does nothing else: no add
  // territory.
  moveTo(120, 20);
  moveTo(120, 20);
  ASSERT_TRUE(row->draggingSession());
  EXPECT_EQ(row->draggingSession(), platform::DraggingSession::current());
  EXPECT_FALSE(row->addButtonShown());
  platform::DraggingSession::current()->cancel();
}

TEST_F(TabRowButtonsTest, AReleaseBeforeTheDragDistanceEndsThePress) {
  makeButtonsRow();
  const auto a = row->items()[0];
  a->setDragability(kDragabilityTakeOut);
  moveTo(a->view()->frame().midY(), a->view()->frame().midX());
  ASSERT_EQ(row->selectedItem(), a);
  // A release before the distance is reached clears the press. After the loop turns, moves are
  // hover moves again.
  row->mouseDown(Event{}, *row->selectedItemEventCaptureView());
  row->mouseUp(Event{}, *row->selectedItemEventCaptureView());
  EXPECT_FALSE(row->handlingMouseDownEvent());
  EXPECT_FALSE(row->mouseDownEvent());
  RunLoop::main().advanceBy(0.01);
  // Moves are hover moves again: the bare row clears the selection.
  moveTo(120, 20);
  EXPECT_EQ(row->selectedItem(), nullptr);
  EXPECT_FALSE(platform::DraggingSession::current());
}

TEST_F(TabRowButtonsTest, LeavingTheRowEndsThePressSoComingBackDoesNotDrag) {
  makeButtonsRow();
  const auto a = row->items()[0];
  a->setDragability(kDragabilityTakeOut);
  moveTo(a->view()->frame().midY(), a->view()->frame().midX());
  row->mouseDown(Event{}, *row->selectedItemEventCaptureView());
  ASSERT_TRUE(row->handlingMouseDownEvent());
  // Leaving the row ends the press, so coming back and moving does not start a drag from the old
  // press.
  row->mouseExited(Event{});
  EXPECT_FALSE(row->handlingMouseDownEvent());
  row->mouseEntered(Event{});
  moveTo(120, 20);
  EXPECT_FALSE(platform::DraggingSession::current());
  EXPECT_EQ(row->selectedItem(), nullptr) << "a plain hover move again";
  if (auto session = platform::DraggingSession::current()) session->cancel();
}

// The item is not made draggable, so the press starts no drag, and a move off the item clears the
// selection as a hover move does.
TEST_F(TabRowButtonsTest, AnItemThatCannotBeDraggedIsHoveredAsUsual) {
  makeButtonsRow();
  const auto a = row->items()[0];
  moveTo(a->view()->frame().midY(), a->view()->frame().midX());
  row->mouseDown(Event{}, *row->selectedItemEventCaptureView());
  moveTo(120, 20);
  EXPECT_EQ(row->selectedItem(), nullptr);
}

// When the provider claims the press, the row keeps no press or item, and the release must not
// invoke item "a".
TEST_F(TabRowButtonsTest, AProviderTakingTheMouseDownKeepsThePressFromTheRow) {
  makeButtonsRow();
  buttons->consumesClicks = true;
  const auto a = row->items()[0];
  moveTo(a->view()->frame().midY(), a->view()->frame().midX());
  row->mouseDown(Event{}, *row->selectedItemEventCaptureView());
  EXPECT_FALSE(row->handlingMouseDownEvent());
  EXPECT_EQ(row->itemUnderMouseDownEvent(), nullptr);
  row->mouseUp(Event{}, *row->selectedItemEventCaptureView());
  RunLoop::main().advanceBy(0.01);
  EXPECT_TRUE(std::find(recording().begin(), recording().end(), "invoke a") == recording().end());
}

// Moves over the title mark the pointer as within it, and moves elsewhere clear that. Leaving the
// row also clears both flags, even when the pointer was last over the title.
TEST_F(TabRowButtonsTest, TheTitleHearsThePointerEnterAndLeave) {
  makeButtonsRow();
  const Rect title = row->providerSelector()->frame();
  moveTo(title.midY(), title.midX());
  EXPECT_TRUE(row->mouseWithinProviderSelector());
  EXPECT_TRUE(row->providerSelector()->mouseIsWithinView());
  moveTo(60, 20);
  EXPECT_FALSE(row->providerSelector()->mouseIsWithinView());
  moveTo(title.midY(), title.midX());
  row->mouseExited(Event{});
  EXPECT_FALSE(row->mouseWithinProviderSelector());
  EXPECT_FALSE(row->providerSelector()->mouseIsWithinView());
}

TEST_F(TabRowButtonsTest, ASecondaryOrControlClickOnTheBareRowOpensTheProviderSettingsBelowLeft) {
  makeButtonsRow();
  auto window = Window::make(Rect(100, 100, 800, 300));
  window->contentView()->addSubview(row);
  window->orderFront();
  Event click;
  click.type = kEventLeftMouseUp;
  click.windowNumber = window->windowNumber();
  // The click is on the row at window point (300, 100). Only the control flag or a secondary
  // release turns it into the settings menu.
  click.location = displayPointFromGlobal(window->convertPointToScreen({300, 100}));

  // A plain click does nothing.
  EXPECT_EQ(openedMenu([&] { row->mouseUp(click); }), nullptr);
  click.flags = kModifierControl;
  auto menu = openedMenu([&] { row->mouseUp(click); });
  ASSERT_TRUE(menu);
  // The menu holds the provider's configure entries and does not auto-enable them. Its left edge
  // and top edge meet window point (240, 85).
  EXPECT_EQ(titles(*menu), std::vector<std::string>{"Setting"});
  EXPECT_FALSE(menu->autoenablesItems());
  const Rect frame = menuFrame;
  const Point expected = window->convertPointToScreen({240, 85});
  EXPECT_NEAR(frame.minX(), expected.x, 0.5);
  EXPECT_NEAR(frame.maxY(), expected.y, 0.5);

  // With a selection, or without provider, there is no menu.
  moveTo(row->items()[0]->view()->frame().midY(), row->items()[0]->view()->frame().midX());
  EXPECT_EQ(openedMenu([&] { row->rightMouseUp(click); }), nullptr);
  row->setSelectedItem(nullptr, kSelectionMethodNone);
  row->setProvider(nullptr);
  EXPECT_EQ(openedMenu([&] { row->rightMouseUp(click); }), nullptr);
  row->removeFromSuperview();
}

TEST_F(TabRowButtonsTest, TheSelectorMenuOffersTheCatalogueThenProviderThenHostEntries) {
  makeButtonsRow();
  // The menu is titled "Selector". It lists the offered catalogue entries, then the provider's own
  // entries between separators, then the host's additions.
  auto menu = row->createProviderSelectorMenuWithEvent(Event{});
  EXPECT_EQ(menu->title(), "Selector");
  EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Alpha", "Gamma", "-", "Host's"}));
  // Each catalogue entry carries tag 92738, is enabled, and holds its information object as the
  // represented object, with the object's name equal to the title.
  for (long i : {0L, 1L}) {
    const auto& entry = menu->items()[static_cast<std::size_t>(i)];
    EXPECT_EQ(entry->tag(), 92738);
    EXPECT_TRUE(entry->isEnabled());
    const auto* information =
        std::any_cast<std::shared_ptr<TabRowProviderInformation>>(&entry->representedObject());
    ASSERT_TRUE(information);
    EXPECT_EQ((*information)->name(), entry->title());
  }
  buttons->providerEntries = {MenuItem::make("Sort"), MenuItem::make("Order")};
  menu = row->createProviderSelectorMenuWithEvent(Event{});
  EXPECT_EQ(titles(*menu),
            (std::vector<std::string>{"Alpha", "Gamma", "-", "Sort", "Order", "-", "Host's"}));
}

TEST_F(TabRowButtonsTest, APickReplacesTheProviderUnlessTheOldOneDeclines) {
  makeButtonsRow();
  auto pick = [&](const std::string& title) {
    auto menu = row->createProviderSelectorMenuWithEvent(Event{});
    menu->performActionForItemAtIndex(menu->indexOfItem(menu->itemWithTitle(title)));
  };
  // A decline logs only the change question and keeps the old provider.
  buttons->agrees = false;
  pick("Gamma");
  EXPECT_EQ(row->provider(), buttons);
  EXPECT_EQ(recording(), std::vector<std::string>{"confirm change"});
  buttons->agrees = true;
  // After agreeing, the pick builds a new provider through the host, and the row reloads its
  // single "Gamma item".
  pick("Gamma");
  ASSERT_NE(row->provider(), buttons);
  EXPECT_EQ(row->providerSelector()->text(), "Unnamed");
  ASSERT_EQ(row->items().size(), 1u);
  EXPECT_EQ(row->items()[0]->name(), "Gamma item");
}

TEST_F(TabRowButtonsTest, ClickingTheTitleHangsTheSelectorMenuUnderIt) {
  makeButtonsRow();
  auto window = Window::make(Rect(100, 100, 800, 300));
  window->contentView()->addSubview(row);
  auto selector = row->providerSelector();
  // A secondary press on the title opens the selector menu. It is centred under the title, with
  // its top edge 6 points below the title's bottom edge in screen coordinates.
  auto menu = openedMenu([&] { selector->rightMouseDown(Event{}); });
  ASSERT_TRUE(menu);
  EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Alpha", "Gamma", "-", "Host's"}));
  const Rect frame = menuFrame;
  const Rect title = window->convertRectToScreen(selector->convertRectToWindow(selector->bounds()));
  EXPECT_NEAR(frame.midX(), title.midX(), 1);
  EXPECT_NEAR(frame.maxY(), title.minY() - 6, 0.5);
  row->removeFromSuperview();
}

}  // namespace

}  // namespace tab_row_buttons_tests
