// Rows added, deleted and moved from the panel, and the panel-wide entries of
// a row's provider selector menu with what they do.
#include <gtest/gtest.h>

#include <functional>

#include "../AppFixture.h"
#include "../TabRow/TabRowFixture.h"
#include "HostView/HostView.h"
#include "common/Settings.h"
#include "platform/Alert.h"
#include "platform/Animation.h"
#include "platform/Paths.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimInput.h"

namespace host_view_rows_tests {

using platform::Menu;
using platform::MenuItem;
using platform::PlistArray;
using platform::PlistDictionary;
using platform::Point;
using platform::Rect;

namespace {

// A provider with a name and a state that tells its rows apart in the file.
class NamedProvider : public RecordingProvider {
 public:
  // The name serves both as the row's display name and, through state(), as the tag savedOrder()
  // reads back. The flag alone decides whether this row counts as a running applications row, for
  // the tests that hand a default back to that row.
  NamedProvider(std::string name, bool active) : name_(std::move(name)), active_(active) {}
  std::string name() const override { return name_; }
  bool isActiveApplicationsProvider() const override { return active_; }
  // The single "Name" entry is what savedOrder() looks up inside each saved row's state. This lets
  // a test read the saved row order as a string such as "A-BC".
  PlistDictionary state() const override { return {{"Name", name_}}; }

 private:
  std::string name_;
  bool active_;
};

// What the user saw of one alert.
struct SeenAlert {
  // Filled by answerNextAlert while the alert is still running, so a test can check the text and
  // buttons after the call that raised the alert has returned.
  std::string message, informative;
  std::vector<std::string> buttons;
};

// Every test builds its panel with make(). Each test that loops over cases resets view and window
// at the end of each case, so the next make() starts from a fresh state file and view.
class HostViewRowsTest : public TabRowTest {
 protected:
  // The preferences directory must exist before make() writes the state file. Both activation
  // settings start on and accessibility starts trusted, so choosing a default raises no alert and
  // the entry titles have no trailing "..." unless a test changes these.
  void SetUp() override {
    TabRowTest::SetUp();
    ASSERT_TRUE(platform::ensureDirectory(platform::preferencesDirectory()));
    settings = quorvant->settings();
    settings->setApplicationActivatesOnCommandTab(true);
    settings->setApplicationActivatesOnOptionTab(true);
    platform::sim::SimWorkspace::shared().setAccessibilityTrusted(true);
  }
  // The view and window are released before the base fixture tears down, so no row outlives the
  // environment it was built in.
  void TearDown() override {
    view.reset();
    window.reset();
    TabRowTest::TearDown();
  }
  // Rows named A, B, C, ... (the first of the running applications when
  // `activeFirst`) in a view of `height` points in a window of its own. The
  // rows come from a state file of rows without provider, so they are saved.
  void make(std::size_t count, double height = 860, bool activeFirst = false) {
    // One entry per row with no provider and neither default flag. This makes
    // createInitialTabRows() build exactly `count` rows and count them as saved.
    PlistArray entries;
    for (std::size_t i = 0; i < count; ++i)
      entries.emplace_back(
          PlistDictionary{{kTabRowProviderClassNameKey, kUnspecifiedProviderClassName},
                          {kTabRowProviderIsCommandTabDefaultKey, false},
                          {kTabRowProviderIsOptionTabDefaultKey, false}});
    // The file has to be written before the view exists, because createInitialTabRows() reads the
    // saved state when it builds the rows.
    ASSERT_TRUE(platform::writePlistFile(HostView::savedStatePath(),
                                         PlistDictionary{{kTabRowProviderStatesKey, entries}}));
    // The window is 40 points taller than the view, and the view sits at (20, 20). The view's own
    // height is what the movement limits later measure against.
    window = platform::Window::make(Rect(0, 0, 1440, height + 40));
    view = std::make_shared<HostView>(Rect(20, 20, 1400, height));
    window->contentView()->addSubview(view);
    view->createInitialTabRows();
    ASSERT_EQ(view->tabRows().size(), count);
    // Each row's provider is replaced by a NamedProvider 'A', 'B', ... with the names {"x", "y"}.
    // Both default flags are then cleared, so no row starts as a default.
    for (std::size_t i = 0; i < count; ++i) {
      auto row = view->tabRows()[i];
      auto named = std::make_shared<NamedProvider>(std::string(1, static_cast<char>('A' + i)),
                                                   activeFirst && i == 0);
      named->names = {"x", "y"};
      row->setProvider(named);
      row->setIsDefaultCommandTabRow(false);
      row->setIsDefaultOptionTabRow(false);
    }
    // advance(1) lets queued work from the set-up run out first. The arrangement without animation
    // then puts every row at its final frame, so frames compared right after make() are settled
    // values.
    advance(1);
    view->arrangeTabRowsWithAnimate(false);
  }
  // at() throws rather than reading past the end when a test asks for a row that no longer exists.
  std::shared_ptr<TabRow> rowAt(std::size_t i) const { return view->tabRows().at(i); }
  std::string nameOf(const std::shared_ptr<TabRow>& row) const {
    // "-" stands for a row without a provider, and also for a null row, so order() and
    // savedOrder() use the same alphabet.
    return row && row->provider() ? row->provider()->name() : "-";
  }
  // The rows top to bottom by provider name ("-" without one).
  std::string order() const {
    std::string names;
    for (const auto& row : view->tabRows()) names += nameOf(row);
    return names;
  }
  // Names of the rows as the state file lists them.
  std::string savedOrder() const {
    // A missing file fails the current test through EXPECT_TRUE and yields an empty string, so the
    // comparison that follows fails as well.
    auto root = platform::readPlistDictionaryFile(HostView::savedStatePath());
    EXPECT_TRUE(root);
    std::string names;
    if (!root) return names;
    const auto* rows = platform::find(*root, kTabRowProviderStatesKey);
    for (const auto& value : *rows->array()) {
      // A saved row without a provider state, or whose state has no "Name", is written as "-".
      // This matches how a newly added empty row shows up in order().
      const auto* state = platform::find(*value.dictionary(), kTabRowProviderStateKey);
      const auto* name = state ? platform::find(*state->dictionary(), "Name") : nullptr;
      names += name ? *name->string() : "-";
    }
    return names;
  }
  // Returns an empty array when the file or its rows key is missing, so the callers index only
  // rows that were actually saved.
  PlistArray savedRows() const {
    auto root = platform::readPlistDictionaryFile(HostView::savedStatePath());
    const auto* rows = root ? platform::find(*root, kTabRowProviderStatesKey) : nullptr;
    return rows && rows->array() ? *rows->array() : PlistArray{};
  }
  // Each row's index() must equal its position in tabRows(). Adding, deleting and moving rows all
  // have to renumber the rows to keep this true.
  void expectIndexesInOrder() const {
    for (std::size_t i = 0; i < view->tabRows().size(); ++i) EXPECT_EQ(rowAt(i)->index(), i);
  }
  // The next alert is looked at and answered with `button`.
  void answerNextAlert(const std::string& button, double after = 0.01) {
    // The closure is queued to run `after` seconds later. It is called before the action that
    // shows the alert, so it runs while that alert is waiting for an answer. It records what the
    // alert showed and then queues the button press that closes it.
    platform::RunLoop::main().enqueue(
        [this, button] {
          auto alerts = platform::sim::SimAlerts::shared().runningAlerts();
          ASSERT_FALSE(alerts.empty()) << "no alert to answer with " << button;
          // back() takes the alert shown most recently, in case another alert is still open
          // beneath it.
          auto alert = alerts.back();
          seen.push_back({alert->messageText(), alert->informativeText(), alert->buttonTitles()});
          platform::sim::SimInput::shared().queueAnswer(button);
        },
        after);
  }
  // The row's selector menu as built from a click of that kind.
  std::shared_ptr<Menu> menuFor(const std::shared_ptr<TabRow>& row,
                                platform::EventType type = platform::kEventLeftMouseDown,
                                std::uint64_t flags = 0, bool withCatalogue = true) {
    // The optional "Active Applications" item stands in for the provider list that normally starts
    // the menu. It changes whether the view puts a separator before its own entries.
    auto menu = Menu::make("Selector");
    if (withCatalogue) menu->addItem(MenuItem::make("Active Applications"));
    platform::Event event;
    event.type = type;
    event.flags = flags;
    // The event type and modifier flags decide which extra entries the view appends, as
    // TheMenuExtrasDependOnTheClickAndTheProvider traces case by case.
    view->augmentProviderSelectorMenu(menu, row, event);
    return menu;
  }
  // Separators become "---" so a whole menu can be compared as one vector of strings.
  static std::vector<std::string> titles(const Menu& menu) {
    std::vector<std::string> all;
    for (const auto& item : menu.items())
      all.push_back(item->isSeparatorItem() ? "---" : item->visibleTitle());
    return all;
  }
  // Performs the first entry whose visible title matches. Reaching the end without a match marks
  // the test failed but does not stop it.
  static void choose(const std::shared_ptr<Menu>& menu, const std::string& title) {
    for (long i = 0; i < menu->numberOfItems(); ++i)
      if (menu->itemAtIndex(i)->visibleTitle() == title)
        return menu->performActionForItemAtIndex(i);
    ADD_FAILURE() << "no entry " << title;
  }
  // Each step goes to moveTabRowBy() separately. Splitting one distance into several steps must
  // give the same result as one step, which one of the move cases checks.
  void moveBy(std::vector<double> steps) {
    for (double dy : steps) view->moveTabRowBy(dy);
  }

  // The application's shared settings object. Changes made through it are saved and read back with
  // a separate Settings instance.
  std::shared_ptr<Settings> settings;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<HostView> view;
  // Alerts recorded by answerNextAlert, in the order they were answered.
  std::vector<SeenAlert> seen;
};

// --- adding

TEST_F(HostViewRowsTest, AddingPutsANewEmptyRowBelowOrAboveAndSavesIt) {
  // placement 1 puts the new row below the given row. Any other value, including 7, puts it above,
  // as the last case shows.
  struct Case {
    std::size_t relativeTo;
    int placement;
    std::string order;
  };
  // Examples: a row below C (index 2) gives "ABC-". A row above B gives "A-BC". A row above A
  // gives "-ABC". Placement 7 relative to B behaves like 0 and gives "A-BC".
  for (const Case& c : {Case{2, 1, "ABC-"}, Case{1, 0, "A-BC"}, Case{0, 0, "-ABC"},
                        Case{0, 1, "A-BC"}, Case{1, 7, "A-BC"}}) {
    SCOPED_TRACE(c.order);
    make(3);
    // When the new row goes above, the given row moves to index relativeTo + 1. Its larger minY
    // afterwards means it was pushed further down this view.
    const Rect pushedBefore = rowAt(c.relativeTo)->frame();
    auto added = view->addTabRowRelativeToTabRow(rowAt(c.relativeTo), c.placement);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->provider(), nullptr);
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(view->numberOfTabRows(), 4);
    expectIndexesInOrder();
    EXPECT_EQ(savedOrder(), c.order);
    // The add call returns only after the new row has faded in fully.
    EXPECT_EQ(added->alphaValue(), 1.0);
    if (c.placement != 1)
      EXPECT_GT(rowAt(c.relativeTo + 1)->frame().minY(), pushedBefore.minY())
          << "the given row was pushed down";
    // Releasing the view and window lets the next case's make() rebuild the panel from a new state
    // file.
    view.reset();
    window.reset();
  }
}

// The add call runs the run loop for 0.25 s before it returns. Work queued for 0.1 s therefore
// sees the new row already in tabRows() but still fully transparent.
TEST_F(HostViewRowsTest, TheNewRowFadesInOnlyAfterTheOthersMadeRoom) {
  make(2);
  std::vector<double> alphas;
  // Halfway through the wait: the row is in place but still transparent.
  platform::RunLoop::main().enqueue(
      [&] {
        alphas.push_back(view->tabRows().back()->presentationAlphaValue());
        // The row count is stored in the same vector as a double, after the alpha value, so both
        // readings can be checked through one vector.
        alphas.push_back(static_cast<double>(view->tabRows().size()));
      },
      0.1);
  const double start = platform::clock().now();
  auto added = view->addTabRowRelativeToTabRow(rowAt(1), 1);
  // The clock is simulated, so the call's 0.25 s wait shows up as an exact advance of the clock.
  EXPECT_NEAR(platform::clock().now() - start, 0.25, 1e-9) << "returns after its wait";
  ASSERT_EQ(alphas.size(), 2u);
  EXPECT_EQ(alphas[0], 0.0);
  EXPECT_EQ(alphas[1], 3.0);
  // The fade starts only after that wait. 0.125 s later it is partway done, and by 0.325 s it has
  // finished.
  advance(0.125);
  EXPECT_GT(added->presentationAlphaValue(), 0.2);
  EXPECT_LT(added->presentationAlphaValue(), 0.8);
  advance(0.2);
  EXPECT_EQ(added->presentationAlphaValue(), 1.0);
}

TEST_F(HostViewRowsTest, AnEighthRowWhereSevenFitIsRefusedWithAMessage) {
  // 900 points hold seven rows of the smallest cells.
  make(6, 900);
  EXPECT_EQ(view->calculateMaximumTabRowsSupportedByMainScreen(), 7);
  ASSERT_NE(view->addTabRowRelativeToTabRow(rowAt(5), 1), nullptr);
  EXPECT_TRUE(seen.empty());

  // The answer is queued before the refused call, because that call raises the alert and returns
  // nullptr only after the alert is answered.
  answerNextAlert("OK");
  EXPECT_EQ(view->addTabRowRelativeToTabRow(rowAt(6), 1), nullptr);
  EXPECT_EQ(order(), "ABCDEF-");
  EXPECT_EQ(view->numberOfTabRows(), 7);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, "Maximum Tab Rows");
  EXPECT_EQ(seen[0].informative,
            "You have reached the maximum number of Tab Rows that can currently fit your "
            "screen.\r\rYou may be able to fit more Tab Rows if you reduce the minimum icon size "
            "in the Quorvant Settings.");
  EXPECT_EQ(seen[0].buttons, std::vector<std::string>{"OK"});
}

// --- deleting

TEST_F(HostViewRowsTest, DeletingTheActiveRowLeavesNoRowActiveAndNoFieldNamingIt) {
  make(3);
  // The panel has to be displayed in its window before rows can be made active.
  view->windowWillBeDisplayed(window, {}, 6);
  // A is made active before B, so lastActiveTabRow() has a row other than B to fall back to once B
  // is deleted.
  view->setActiveTabRow(rowAt(0), false);
  auto doomed = rowAt(1);
  view->setActiveTabRow(doomed, false);
  const double start = platform::clock().now();
  view->deleteTabRow(doomed);
  // The deletion returns only after its 0.25 s fade.
  EXPECT_NEAR(platform::clock().now() - start, 0.25, 1e-9);
  EXPECT_EQ(view->activeTabRow(), nullptr);
  EXPECT_NE(view->lastActiveTabRow(), doomed);
  EXPECT_EQ(doomed->superview(), nullptr);
  EXPECT_EQ(order(), "AC");
  EXPECT_EQ(view->numberOfTabRows(), 2);
  expectIndexesInOrder();
  EXPECT_EQ(savedOrder(), "AC");
  // The remaining rows close up to the usual 155-point spacing between row tops.
  EXPECT_EQ(rowAt(1)->frame().minY(), rowAt(0)->frame().minY() + 155) << "the others close up";
}

TEST_F(HostViewRowsTest, TheDeletedDefaultRowLeavesNoDefaultUntilTheNextStart) {
  make(3);
  rowAt(1)->setIsDefaultCommandTabRow(true);
  rowAt(1)->setIsDefaultOptionTabRow(true);
  // The state file records B as the default before the deletion, so the check below shows that the
  // deletion itself rewrote those flags.
  view->saveState();
  view->deleteTabRow(rowAt(1));
  for (const auto& row : view->tabRows()) {
    EXPECT_FALSE(row->isDefaultCommandTabRow());
    EXPECT_FALSE(row->isDefaultOptionTabRow());
  }
  for (const auto& saved : savedRows())
    EXPECT_EQ(platform::find(*saved.dictionary(), kTabRowProviderIsCommandTabDefaultKey)->asBool(),
              false);

  // A new view reads the same file. With no default recorded, its first row takes both defaults
  // when it loads and the others take none.
  auto restarted = std::make_shared<HostView>(Rect(20, 20, 1400, 860));
  restarted->createInitialTabRows();
  ASSERT_EQ(restarted->tabRows().size(), 2u);
  EXPECT_TRUE(restarted->tabRows()[0]->isDefaultCommandTabRow());
  EXPECT_TRUE(restarted->tabRows()[0]->isDefaultOptionTabRow());
  EXPECT_FALSE(restarted->tabRows()[1]->isDefaultCommandTabRow());
}

// Deleting a row that is already gone, a null row, or the last remaining row changes nothing: the
// row count, the saved order and the row's opacity all stay as they were.
TEST_F(HostViewRowsTest, DeletingARowThatIsGoneOrTheOnlyRowDoesNothing) {
  make(2);
  auto doomed = rowAt(0);
  view->deleteTabRow(doomed);
  ASSERT_EQ(order(), "B");
  view->deleteTabRow(doomed);
  view->deleteTabRow(nullptr);
  view->deleteTabRow(rowAt(0));
  EXPECT_EQ(order(), "B");
  EXPECT_EQ(view->numberOfTabRows(), 1);
  // With one row left, the row reports that it can be neither deleted nor moved.
  EXPECT_FALSE(rowAt(0)->canBeDeleted());
  EXPECT_FALSE(rowAt(0)->canBeMoved());
  EXPECT_EQ(rowAt(0)->alphaValue(), 1.0);
  EXPECT_EQ(savedOrder(), "B");
}

TEST_F(HostViewRowsTest, DeletionsThatOverlapRemoveEachRowOnceAndKeepOneRow) {
  make(3);
  auto doomed = rowAt(1);
  // The same row deleted again while it fades out.
  platform::RunLoop::main().enqueue([&] { view->deleteTabRow(doomed); }, 0.1);
  view->deleteTabRow(doomed);
  EXPECT_EQ(order(), "AC");
  EXPECT_EQ(view->numberOfTabRows(), 2);

  // Both remaining rows deleted at once: the one whose fade ends last stays.
  auto first = rowAt(0), second = rowAt(1);
  // The deletion of the second row runs at 0.1 s inside the first call's wait. At most one row may
  // remain, and that row is brought back to full opacity.
  platform::RunLoop::main().enqueue([&] { view->deleteTabRow(second); }, 0.1);
  view->deleteTabRow(first);
  EXPECT_EQ(order(), "A");
  EXPECT_EQ(rowAt(0)->alphaValue(), 1.0) << "the row that stays is shown again";
  EXPECT_EQ(savedOrder(), "A");
}

TEST_F(HostViewRowsTest, TheRowKeptAfterTwoQuickDeletionsHasWorkingButtonsAgain) {
  make(2);
  auto first = rowAt(0), second = rowAt(1);
  // The user deletes the other row too while the first one still fades.
  platform::RunLoop::main().enqueue([&] { second->deleteTabButtonPressed(); }, 0.1);
  first->deleteTabButtonPressed();
  ASSERT_EQ(order(), "A");
  // The row that stays must no longer be marked as being deleted. Otherwise its buttons would stay
  // in their deleting state.
  EXPECT_FALSE(first->isBeingDeleted());
  // Its add button works again: a new row below it.
  first->addButtonPressed();
  EXPECT_EQ(order(), "A-");
  // And so does its move handle.
  first->mouseDownInButton(platform::Event{});
  EXPECT_EQ(view->tabRowBeingMoved(), first);
  first->mouseUpForButton(platform::Event{});
  EXPECT_EQ(view->tabRowBeingMoved(), nullptr);

  // The only row's delete button pressed anyway: the row stays and works.
  view->deleteTabRow(rowAt(1));
  ASSERT_EQ(order(), "A");
  first->deleteTabButtonPressed();
  EXPECT_EQ(order(), "A");
  EXPECT_FALSE(first->isBeingDeleted());
}

TEST_F(HostViewRowsTest, DeletingTheRowUnderThePointerOrTheMovingRowForgetsIt) {
  make(3);
  view->windowWillBeDisplayed(window, {}, 3);
  // Converts a row's centre from row coordinates to window coordinates and then to screen
  // coordinates, which is where the simulated pointer lives.
  auto middle = [&](std::size_t i) {
    auto r = rowAt(i);
    return window->convertPointToScreen(
        r->convertPointToWindow(Point{r->bounds().width() / 2, r->bounds().height() / 2}));
  };
  // From the bare panel onto the middle row.
  platform::sim::SimInput::shared().postMouseMove(Point{30, 30});
  advance(0.05);
  platform::sim::SimInput::shared().postMouseMove(middle(1));
  advance(0.05);
  auto under = rowAt(1);
  // The polling both records the row under the pointer and makes it the active row.
  ASSERT_EQ(view->tabRowUnderMouse(), under);
  EXPECT_EQ(view->activeTabRow(), under);
  view->deleteTabRow(under);
  EXPECT_EQ(view->tabRowUnderMouse(), nullptr);
  EXPECT_EQ(view->activeTabRow(), nullptr);
  EXPECT_NE(view->lastActiveTabRow(), under);

  auto moving = rowAt(0);
  // A row that is being moved is deleted. The move ends with it, so a later moveTabRowBy() call
  // leaves the remaining rows in place.
  view->beginMovingTabRow(moving, platform::Event{});
  ASSERT_EQ(view->tabRowBeingMoved(), moving);
  view->deleteTabRow(moving);
  EXPECT_EQ(view->tabRowBeingMoved(), nullptr) << "the move ended";
  const Rect left = rowAt(0)->frame();
  view->moveTabRowBy(200);
  EXPECT_EQ(rowAt(0)->frame(), left);
  // The window is dismissed to end the presentation started above.
  view->windowWillBeDismissed(window);
  view->windowWasDismissed(window);
}

// --- highlighting

TEST_F(HostViewRowsTest, HilitingExclusivelyClearsTheOthersFirst) {
  make(3);
  // A row whose renderBorder() is true is written as "1", so the state of all rows reads as one
  // string top to bottom.
  auto lit = [&] {
    std::string s;
    for (const auto& row : view->tabRows()) s += row->renderBorder() ? "1" : "0";
    return s;
  };
  // Highlighting without exclusivity adds to the rows already lit.
  view->hiliteTabRow(rowAt(0), false);
  view->hiliteTabRow(rowAt(2), false);
  EXPECT_EQ(lit(), "101");
  view->hiliteTabRow(rowAt(1), true);
  EXPECT_EQ(lit(), "010");
  // A null row with exclusivity off changes nothing. With exclusivity on, it clears every
  // highlight.
  view->hiliteTabRow(nullptr, false);
  EXPECT_EQ(lit(), "010");
  view->hiliteTabRow(nullptr, true);
  EXPECT_EQ(lit(), "000");
}

// --- moving

TEST_F(HostViewRowsTest, AMoveTakesItsLimitsAndSpacingFromTheTopTwoRows) {
  // When a move starts, the spacing is taken from the top two rows (155) and the limits from the
  // view: 0 at the top and 860 minus a row's height at the bottom. The moved row is also brought
  // to the front of the drawing order.
  make(3);
  view->beginMovingTabRow(rowAt(2), platform::Event{});
  EXPECT_EQ(view->tabRowBeingMoved(), rowAt(2));
  EXPECT_EQ(view->verticalSpacingBetweenTabRows(), 155);
  EXPECT_EQ(view->verticalLowerLimit(), 0);
  EXPECT_EQ(view->verticalUpperLimit(), 860 - rowAt(0)->frame().height());
  EXPECT_EQ(view->subviews().back(), rowAt(2)) << "drawn in front of the other rows";
  // A second handle pressed during the move is ignored.
  view->beginMovingTabRow(rowAt(0), platform::Event{});
  EXPECT_EQ(view->tabRowBeingMoved(), rowAt(2));
}

TEST_F(HostViewRowsTest, MovesSwapRowsAsTheirCentresArePassed) {
  // The order field is read right after the steps, before the release. passedShifts gives the
  // change in minY of the two other rows, in their order before the move.
  struct Case {
    const char* what;
    std::size_t moved;
    std::vector<double> steps;
    std::string order;                 // at once, before the release
    std::vector<double> passedShifts;  // of the other rows, top to bottom in the old order
  };
  // Example: A moved 155 down reaches B's centre, so B moves up into A's slot (-155) and C stays
  // put. At 154 the centre is not reached. C moved up 310 passes both B and A, which each drop
  // 155. A moved down 320 passes B at 155 and C at 310.
  const Case cases[] = {
      {"one spacing down swaps", 0, {155}, "BAC", {-155, 0}},
      {"short of the centre nothing moves", 0, {154}, "ABC", {0, 0}},
      {"in small steps the same", 0, {100, 55}, "BAC", {-155, 0}},
      {"two centres upward in one step", 2, {-310}, "CAB", {155, 155}},
      {"two centres downward in one step", 0, {320}, "BCA", {-155, -155}},
      {"up then back down", 1, {-155, 155}, "ABC", {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(3);
    auto moved = rowAt(c.moved);
    std::vector<std::shared_ptr<TabRow>> others;
    std::vector<double> before;
    for (const auto& row : view->tabRows())
      if (row != moved) {
        others.push_back(row);
        before.push_back(row->frame().minY());
      }
    // The moved row's top before the move. The row must end exactly `sum` points away from it,
    // because none of these cases reaches a limit.
    const double top = moved->frame().minY();
    view->beginMovingTabRow(moved, platform::Event{});
    moveBy(c.steps);
    double sum = 0;
    for (double s : c.steps) sum += s;
    EXPECT_EQ(moved->frame().minY(), top + sum) << "the moved row follows at once";
    EXPECT_EQ(order(), c.order);
    expectIndexesInOrder();
    for (std::size_t k = 0; k < others.size(); ++k)
      EXPECT_EQ(others[k]->frame().minY() - before[k], c.passedShifts[k]) << "row " << k;
    // The passed rows slide within 0.2 s.
    if (c.passedShifts[0] != 0 || c.passedShifts[1] != 0) {
      auto passed = c.passedShifts[0] != 0 ? others[0] : others[1];
      EXPECT_NE(passed->presentationFrame(), passed->frame());
      advance(0.2);
      EXPECT_NEAR(passed->presentationFrame().minY(), passed->frame().minY(), 1e-6);
    }
    // Read before the release. The state file must still say "ABC", so only the release saves the
    // new order.
    const std::string savedBefore = savedOrder();
    view->endMovingTabRow(moved, platform::Event{});
    EXPECT_EQ(view->tabRowBeingMoved(), nullptr);
    EXPECT_EQ(savedOrder(), c.order);
    EXPECT_EQ(savedBefore, "ABC") << "saved only at the release";
    // After the release every row, the moved one included, settles at 155-point intervals from the
    // top row.
    advance(0.3);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(rowAt(i)->presentationFrame().minY(), rowAt(0)->frame().minY() + 155.0 * i, 1e-6);
    view.reset();
    window.reset();
  }
}

TEST_F(HostViewRowsTest, AMovedRowStaysBetweenTheTopAndTheBottomOfTheView) {
  make(3);
  const double height = rowAt(0)->frame().height();
  view->beginMovingTabRow(rowAt(1), platform::Event{});
  // The move is clamped at minY 0. On the way up it passes A's centre, which gives "BAC".
  view->moveTabRowBy(-1000);
  EXPECT_EQ(view->tabRowBeingMoved()->frame().minY(), 0);
  EXPECT_EQ(order(), "BAC");
  // The move is clamped at 860 minus a row's height. On the way down it passes the centres of A
  // and C, which gives "ACB".
  view->moveTabRowBy(5000);
  EXPECT_EQ(view->tabRowBeingMoved()->frame().minY(), 860 - height);
  EXPECT_EQ(order(), "ACB");
}

TEST_F(HostViewRowsTest, ASingleRowCannotBeMoved) {
  make(1);
  const Rect before = rowAt(0)->frame();
  // With one row, beginMovingTabRow() starts nothing, and moveTabRowBy() then has no row to move.
  view->beginMovingTabRow(rowAt(0), platform::Event{});
  EXPECT_EQ(view->tabRowBeingMoved(), nullptr);
  view->moveTabRowBy(100);
  EXPECT_EQ(rowAt(0)->frame(), before);
}

TEST_F(HostViewRowsTest, ThePointerMovesTheRowAndDismissalEndsTheMove) {
  make(3);
  auto middle = [&](std::size_t i) {
    auto r = rowAt(i);
    return window->convertPointToScreen(
        r->convertPointToWindow(Point{r->bounds().width() / 2, r->bounds().height() / 2}));
  };
  // The pointer sits on row 0's centre before the panel is shown and the move begins. Later
  // pointer moves are therefore measured from there.
  Point p = middle(0);
  platform::sim::SimInput::shared().postMouseMove(p);
  view->windowWillBeDisplayed(window, {}, 6);
  auto moved = rowAt(0);
  const double top = moved->frame().minY();
  view->beginMovingTabRow(moved, platform::Event{});
  // Downward on the screen is y down in global coordinates.
  p.y -= 155;
  platform::sim::SimInput::shared().postMouseMove(p);
  advance(0.05);
  EXPECT_EQ(moved->frame().minY(), top + 155);
  EXPECT_EQ(order(), "BAC");
  EXPECT_EQ(view->tabRowUnderMouse(), nullptr) << "the poll tracks no row during a move";
  EXPECT_EQ(view->activeTabRow(), moved) << "the active row stays as it was";
  // Moving the pointer 30 back up moves the row 30 back up. The row follows the pointer's change
  // in position, not its absolute place.
  p.y += 30;
  platform::sim::SimInput::shared().postMouseMove(p);
  advance(0.05);
  EXPECT_EQ(moved->frame().minY(), top + 125);

  // Dismissing the window ends the move as a release would, and it saves the new order.
  view->windowWillBeDismissed(window);
  EXPECT_EQ(view->tabRowBeingMoved(), nullptr);
  EXPECT_EQ(savedOrder(), "BAC");
  advance(0.3);
  EXPECT_EQ(moved->presentationFrame().minY(), rowAt(0)->frame().minY() + 155)
      << "settled into its slot";
  view->windowWasDismissed(window);
}

// --- the menu's extras

TEST_F(HostViewRowsTest, TheMenuExtrasDependOnTheClickAndTheProvider) {
  make(2);
  // These entries follow the default entries in every menu.
  const std::vector<std::string> common = {"Quorvant Settings...", "Quorvant QuickStart Guide...",
                                           "---", "About Quorvant..."};
  // These are added only for a right mouse press, or a left press carrying the 0x1 flag.
  const std::vector<std::string> extras = {"---", "Begin Logging Capture...", "Restart Quorvant",
                                           "Quit Quorvant"};
  // With a catalogue item and a provider, the menu begins with the catalogue item, a separator,
  // the two default entries naming the row, and a separator.
  auto defaults =
      std::vector<std::string>{"Active Applications", "---", "Make Command-Tab activate A",
                               "Make Option-Tab activate A", "---"};
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  EXPECT_EQ(titles(*menuFor(rowAt(0))), join(defaults, common));
  EXPECT_EQ(titles(*menuFor(rowAt(0), platform::kEventRightMouseDown)),
            join(join(defaults, common), extras));
  EXPECT_EQ(titles(*menuFor(rowAt(0), platform::kEventLeftMouseDown, 0x1)),
            join(join(defaults, common), extras));
  // Control without the left Control key's device bit is a plain click.
  EXPECT_EQ(titles(*menuFor(rowAt(0), platform::kEventLeftMouseDown, 0x40000)),
            join(defaults, common));
  // Only a press counts. A right mouse release gives the plain entries.
  EXPECT_EQ(titles(*menuFor(rowAt(0), platform::kEventRightMouseUp)), join(defaults, common));

  // Without a provider: no default entries; an empty menu gets no separator first.
  rowAt(1)->setProvider(nullptr);
  EXPECT_EQ(titles(*menuFor(rowAt(1), platform::kEventLeftMouseDown, 0, false)), common);
  // A null row is treated like a row without a provider.
  EXPECT_EQ(titles(*menuFor(nullptr, platform::kEventRightMouseDown, 0, false)),
            join(common, extras));

  quorvant->beginCapturingLogging();
  const auto capturing = titles(*menuFor(rowAt(1), platform::kEventRightMouseDown, 0, false));
  quorvant->endCapturingLogging();
  // While logging is captured the menu still has 4 common and 4 extra entries. Index 5 is the
  // entry right after the separator that starts the extras, and it now offers to end the capture.
  ASSERT_EQ(capturing.size(), 8u);
  EXPECT_EQ(capturing[5], "End Logging Capture");
}

TEST_F(HostViewRowsTest, TheDefaultEntriesNameTheRowInBoldAndMarkTheDefault) {
  make(2);
  rowAt(1)->setIsDefaultCommandTabRow(true);
  // commandTabState is the Command-Tab entry's check state: 1 for B, which is the default
  // Command-Tab row, and 0 for A.
  struct Case {
    std::size_t row;
    bool access;
    std::string commandTab, optionTab;
    int commandTabState;
  };
  // Without accessibility access the Command-Tab entry ends with "..." because choosing it leads
  // to an alert. The Option-Tab entry never depends on access.
  for (const Case& c :
       {Case{0, true, "Make Command-Tab activate A", "Make Option-Tab activate A", 0},
        Case{0, false, "Make Command-Tab activate A...", "Make Option-Tab activate A", 0},
        Case{1, true, "Command-Tab activates B", "Make Option-Tab activate B", 1},
        Case{1, false, "Command-Tab activates B...", "Make Option-Tab activate B", 1}}) {
    SCOPED_TRACE(c.commandTab);
    platform::sim::SimWorkspace::shared().setAccessibilityTrusted(c.access);
    auto menu = menuFor(rowAt(c.row), platform::kEventLeftMouseDown, 0, false);
    // Without a catalogue item the first two entries are the Command-Tab and Option-Tab entries.
    auto commandTab = menu->itemAtIndex(0), optionTab = menu->itemAtIndex(1);
    EXPECT_EQ(commandTab->visibleTitle(), c.commandTab);
    EXPECT_EQ(optionTab->visibleTitle(), c.optionTab);
    const std::string name = nameOf(rowAt(c.row));
    // title() keeps a plain description of the action, while visibleTitle() is the styled text the
    // user sees.
    EXPECT_EQ(commandTab->title(), "Set '" + name + "' as Command-Tab Default");
    EXPECT_EQ(optionTab->title(), "Set '" + name + "' as Option-Tab Default");
    EXPECT_EQ(commandTab->state(), c.commandTabState);
    EXPECT_EQ(optionTab->state(), platform::kOffState);
    // Beginning plain, name bold, ending plain, all at 14 points.
    const auto& text = *commandTab->attributedTitle();
    const std::size_t at = text.string().find(name);
    EXPECT_FALSE(text.fontAt(0)->isBold());
    EXPECT_TRUE(text.fontAt(at)->isBold());
    EXPECT_EQ(text.fontAt(at)->pointSize(), 14);
    EXPECT_EQ(text.fontAt(0)->pointSize(), 14);
    // Only with the "..." suffix does the title go on past the name. Without it the last character
    // belongs to the bold name, so the plain ending is checked only in the no-access cases.
    if (!c.access) EXPECT_FALSE(text.fontAt(text.length() - 1)->isBold());
  }
  // In a right-click menu every entry the view added is enabled, has no key equivalent, targets
  // the view and has an action. The catalogue item is skipped because the test added it.
  auto menu = menuFor(rowAt(1), platform::kEventRightMouseDown);
  for (const auto& entry : menu->items()) {
    if (entry->isSeparatorItem() || entry->title() == "Active Applications") continue;
    SCOPED_TRACE(entry->title());
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(entry->keyEquivalent().empty());
    EXPECT_EQ(entry->target().lock().get(), static_cast<platform::MenuItemTarget*>(view.get()));
    ASSERT_TRUE(entry->action());
  }
  // Item 2 comes after the catalogue item and its separator, so it is the Command-Tab entry. It
  // carries the row it acts on.
  const auto* represented =
      std::any_cast<std::shared_ptr<TabRow>>(&menu->itemAtIndex(2)->representedObject());
  ASSERT_NE(represented, nullptr);
  EXPECT_EQ(*represented, rowAt(1));
}

TEST_F(HostViewRowsTest, AProviderNameShowsAsTextOnOneLine) {
  make(1);
  // The name contains '%', "%@" and a carriage return. It must reach the titles as literal text on
  // one line.
  rowAt(0)->setProvider(std::make_shared<NamedProvider>("100% %@\rnew", false));
  auto menu = menuFor(rowAt(0), platform::kEventLeftMouseDown, 0, false);
  // The carriage return becomes a space, and the percent signs stay as they are.
  EXPECT_EQ(menu->itemAtIndex(0)->title(), "Set '100% %@ new' as Command-Tab Default");
  EXPECT_EQ(menu->itemAtIndex(1)->visibleTitle(), "Make Option-Tab activate 100% %@ new");
}

// --- choosing the default rows

TEST_F(HostViewRowsTest, ChoosingACommandTabDefaultAsksByAccessAndSetting) {
  struct Case {
    const char* what;
    bool access, setting;
    // An empty answer means no alert is expected and none is queued.
    std::string answer;  // empty: no alert
    std::string alert;
    bool settingAfter;
  };
  // With access, the setting decides: on means no alert, off means the activation alert, and its
  // answer sets the setting. Without access the access alert comes regardless of the setting, and
  // the setting stays as it was.
  const Case cases[] = {
      {"access, setting on", true, true, "", "", true},
      {"access, setting off, enabled", true, false, "Enable Command-Tab", "Command-Tab Activation",
       true},
      {"access, setting off, not now", true, false, "Not Now", "Command-Tab Activation", false},
      {"no access, not now", false, true, "Not Now", "Quorvant Access", true},
      {"no access, setting off", false, false, "Not Now", "Quorvant Access", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(3);
    // A is the default beforehand, so choosing C must move the default away from A.
    rowAt(0)->setIsDefaultCommandTabRow(true);
    platform::sim::SimWorkspace::shared().setAccessibilityTrusted(c.access);
    settings->setApplicationActivatesOnCommandTab(c.setting);
    // Saved so that the Settings loaded from disk below starts from the state of this case.
    settings->save();
    seen.clear();
    if (!c.answer.empty()) answerNextAlert(c.answer);
    // Without access the title carries "...", so the entry is looked up under that form.
    choose(menuFor(rowAt(2)),
           c.access ? "Make Command-Tab activate C" : "Make Command-Tab activate C...");
    // The new default is kept even when the alert is declined.
    EXPECT_TRUE(rowAt(2)->isDefaultCommandTabRow()) << "the new default is kept";
    EXPECT_FALSE(rowAt(0)->isDefaultCommandTabRow());
    EXPECT_FALSE(rowAt(2)->isDefaultOptionTabRow());
    auto saved = savedRows();
    EXPECT_EQ(
        platform::find(*saved[2].dictionary(), kTabRowProviderIsCommandTabDefaultKey)->asBool(),
        true);
    EXPECT_EQ(
        platform::find(*saved[0].dictionary(), kTabRowProviderIsCommandTabDefaultKey)->asBool(),
        false);
    EXPECT_EQ(settings->applicationActivatesOnCommandTab(), c.settingAfter);
    // A separate instance read from disk shows that the setting was also saved.
    Settings stored;
    stored.load();
    EXPECT_EQ(stored.applicationActivatesOnCommandTab(), c.settingAfter) << "saved";
    ASSERT_EQ(seen.size(), c.answer.empty() ? 0u : 1u);
    if (c.answer.empty()) continue;
    EXPECT_EQ(seen[0].message, c.alert);
    if (c.access) {
      EXPECT_EQ(seen[0].informative,
                "Quorvant is not currently configured to activate upon pressing Command-Tab.  "
                "Would you like to enable Command-Tab Activation now?");
      EXPECT_EQ(seen[0].buttons, (std::vector<std::string>{"Enable Command-Tab", "Not Now"}));
    } else {
      EXPECT_EQ(seen[0].informative,
                "Command-Tab activation of Quorvant requires that you grant Quorvant "
                "accessibility access in System Preferences.  Would you like to grant access now?");
      EXPECT_EQ(seen[0].buttons,
                (std::vector<std::string>{"Open System Preferences...", "Not Now"}));
    }
    view.reset();
    window.reset();
  }
}

// Choosing the access settings button in the access alert brings up a help alert 0.25 s later.
TEST_F(HostViewRowsTest, OpeningTheAccessSettingsExplainsHowToGrantAccess) {
  make(2);
  platform::sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  answerNextAlert("Open System Preferences...");
  choose(menuFor(rowAt(1)), "Make Command-Tab activate B...");
  EXPECT_TRUE(rowAt(1)->isDefaultCommandTabRow());
  ASSERT_EQ(seen.size(), 1u);
  // The settings open 0.25 s later with the help alert.
  answerNextAlert("OK", 0.3);
  advance(0.2);
  EXPECT_EQ(seen.size(), 1u);
  advance(0.2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].message, "Enable Access");
}

// Option-Tab never asks about accessibility. Only a setting that is off leads to an alert, whose
// answer sets it.
TEST_F(HostViewRowsTest, ChoosingAnOptionTabDefaultAsksOnlyByTheSetting) {
  struct Case {
    bool access, setting;
    std::string answer;
    bool settingAfter;
  };
  for (const Case& c : {Case{false, true, "", true}, Case{false, false, "Not Now", false},
                        Case{true, false, "Enable Option-Tab", true}}) {
    SCOPED_TRACE(c.answer);
    make(2);
    platform::sim::SimWorkspace::shared().setAccessibilityTrusted(c.access);
    settings->setApplicationActivatesOnOptionTab(c.setting);
    settings->save();
    seen.clear();
    if (!c.answer.empty()) answerNextAlert(c.answer);
    choose(menuFor(rowAt(1)), "Make Option-Tab activate B");
    EXPECT_TRUE(rowAt(1)->isDefaultOptionTabRow());
    EXPECT_FALSE(rowAt(0)->isDefaultOptionTabRow());
    EXPECT_FALSE(rowAt(1)->isDefaultCommandTabRow());
    EXPECT_EQ(settings->applicationActivatesOnOptionTab(), c.settingAfter);
    Settings stored;
    stored.load();
    EXPECT_EQ(stored.applicationActivatesOnOptionTab(), c.settingAfter) << "saved";
    ASSERT_EQ(seen.size(), c.answer.empty() ? 0u : 1u);
    if (!c.answer.empty()) {
      EXPECT_EQ(seen[0].message, "Option-Tab Activation");
      EXPECT_EQ(seen[0].informative,
                "Quorvant is not currently configured to activate upon pressing Option-Tab.  "
                "Would you like to enable Option-Tab Activation now?");
      EXPECT_EQ(seen[0].buttons, (std::vector<std::string>{"Enable Option-Tab", "Not Now"}));
    }
    view.reset();
    window.reset();
  }
}

TEST_F(HostViewRowsTest, TakingADefaultAwayGivesItBackToTheRunningApplicationsRow) {
  // activeFirst makes A a running applications row, which can take a default back.
  make(3, 860, true);
  rowAt(2)->setIsDefaultCommandTabRow(true);
  rowAt(2)->setIsDefaultOptionTabRow(true);
  // Choosing the checked Command-Tab entry of the default row C gives that default to A. C's
  // Option-Tab default is left as it was.
  choose(menuFor(rowAt(2)), "Command-Tab activates C");
  EXPECT_TRUE(rowAt(0)->isDefaultCommandTabRow());
  EXPECT_FALSE(rowAt(2)->isDefaultCommandTabRow());
  EXPECT_TRUE(rowAt(2)->isDefaultOptionTabRow());
  choose(menuFor(rowAt(2)), "Option-Tab activates C");
  EXPECT_TRUE(rowAt(0)->isDefaultOptionTabRow());
  EXPECT_FALSE(rowAt(2)->isDefaultOptionTabRow());
  // The handed-back Option-Tab default is also written to A's saved entry.
  EXPECT_EQ(
      platform::find(*savedRows()[0].dictionary(), kTabRowProviderIsOptionTabDefaultKey)->asBool(),
      true);
  // The running applications row itself stays the default.
  choose(menuFor(rowAt(0)), "Command-Tab activates A");
  EXPECT_TRUE(rowAt(0)->isDefaultCommandTabRow());
  EXPECT_TRUE(seen.empty());
}

TEST_F(HostViewRowsTest, WithoutARunningApplicationsRowTheDefaultCannotBeTakenAway) {
  make(2);
  rowAt(1)->setIsDefaultCommandTabRow(true);
  rowAt(1)->setIsDefaultOptionTabRow(true);
  // Each refused change raises its own alert, so an answer is queued before each choice.
  answerNextAlert("OK");
  choose(menuFor(rowAt(1)), "Command-Tab activates B");
  answerNextAlert("OK");
  choose(menuFor(rowAt(1)), "Option-Tab activates B");
  EXPECT_TRUE(rowAt(1)->isDefaultCommandTabRow());
  EXPECT_TRUE(rowAt(1)->isDefaultOptionTabRow());
  EXPECT_FALSE(rowAt(0)->isDefaultCommandTabRow());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message, "Unable to Change");
  EXPECT_EQ(seen[0].informative,
            "This Tab Row cannot be de-selected as the default Command-Tab Tab Row because you "
            "have no Active Applications Tab Row to set the default back to.");
  EXPECT_EQ(seen[1].message, "Unable to Change");
  EXPECT_EQ(seen[1].informative,
            "This Tab Row cannot be de-selected as the default Option-Tab Tab Row because you "
            "have no Active Applications Tab Row to set the default back to.");
}

// --- the application-wide entries, in the running application

class RowMenuActionsTest : public AppTest {
 protected:
  // The application is launched with rows and the panel is presented, which makes state() 1. The
  // tests then expect 0 once the panel has been dismissed. Events recorded so far are cleared, so
  // only the action under test shows up in them.
  void SetUp() override {
    AppTest::SetUp();
    view = launchWithRows();
    ASSERT_NE(view, nullptr);
    delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
    ASSERT_EQ(delegate->state(), 1);
    platform::sim::SimEvents::shared().clear();
  }
  void TearDown() override {
    view.reset();
    AppTest::TearDown();
  }
  // Always a right press on the first row, so the application-wide extras are in the menu.
  void choose(const std::string& title) {
    auto menu = Menu::make("Selector");
    platform::Event event;
    event.type = platform::kEventRightMouseDown;
    view->augmentProviderSelectorMenu(menu, view->tabRows().front(), event);
    for (long i = 0; i < menu->numberOfItems(); ++i)
      if (menu->itemAtIndex(i)->visibleTitle() == title)
        return menu->performActionForItemAtIndex(i);
    ADD_FAILURE() << "no entry " << title;
  }
  // Texts of the simulated events of one kind, such as "open", "notice" or "launch", in the order
  // they were recorded.
  static std::vector<std::string> events(const std::string& kind) {
    return platform::sim::SimEvents::shared().textsOfKind(kind);
  }
  std::shared_ptr<HostView> view;
};

TEST_F(RowMenuActionsTest, TheControllerForwardsAddingARow) {
  const auto before = view->tabRows();
  // Placement 0 puts the new row above the first row, so the added row becomes the front of
  // tabRows().
  auto added = quorvant->addTabRowRelativeToTabRow(before.front(), 0);
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(view->tabRows().size(), before.size() + 1);
  EXPECT_EQ(view->tabRows().front(), added);
}

TEST_F(RowMenuActionsTest, SettingsOpenHalfASecondAfterThePanelWasDismissed) {
  const std::string pane =
      platform::homeDirectory() + "/Library/PreferencePanes/QuorvantPrefrences.prefPane";
  // The settings pane's directory is created so that the opening has a target that exists.
  ASSERT_TRUE(platform::ensureDirectory(pane));
  choose("Quorvant Settings...");
  // The panel is dismissed at once, but nothing has been opened yet.
  advance(0.01);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_TRUE(events("open").empty()) << ::testing::PrintToString(events("open"));
  // The opening follows once 0.5 s have passed.
  advance(0.5);
  EXPECT_EQ(events("open"), std::vector<std::string>{pane});
}

TEST_F(RowMenuActionsTest, GrantingAccessFromTheRowMenuDismissesThePanelBeforeTheSettingsOpen) {
  const auto rows = view->tabRows();
  ASSERT_GE(rows.size(), 2u);
  platform::sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  auto menu = Menu::make("Selector");
  platform::Event event;
  event.type = platform::kEventLeftMouseDown;
  view->augmentProviderSelectorMenu(menu, rows[1], event);
  long entry = -1;
  for (long i = 0; i < menu->numberOfItems(); ++i)
    if (menu->itemAtIndex(i)->visibleTitle().rfind("Make Command-Tab activate", 0) == 0) entry = i;
  ASSERT_GE(entry, 0);
  int stateAtHelp = -1;
  std::string help;
  auto& loop = platform::RunLoop::main();
  // The answer for the access alert is queued for 0.01 s. This closes the alert raised by the
  // entry chosen below.
  loop.enqueue([] { platform::sim::SimInput::shared().queueAnswer("Open System Preferences..."); },
               0.01);
  menu->performActionForItemAtIndex(entry);
  // The panel goes at once; the help on granting access comes 0.25 s later.
  loop.enqueue(
      [&] {
        stateAtHelp = delegate->state();
        auto alerts = platform::sim::SimAlerts::shared().runningAlerts();
        if (!alerts.empty()) help = alerts.back()->messageText();
        platform::sim::SimInput::shared().queueAnswer("OK");
      },
      0.3);
  // The panel is already gone 0.02 s after the choice, before the help appears.
  advance(0.02);
  EXPECT_EQ(delegate->state(), 0);
  advance(0.5);
  EXPECT_EQ(help, "Enable Access");
  EXPECT_EQ(stateAtHelp, 0);
}

// The guide opens as a web page, and the panel is dismissed as well.
TEST_F(RowMenuActionsTest, TheGuideOpensOnTheProductSite) {
  choose("Quorvant QuickStart Guide...");
  EXPECT_EQ(events("open"),
            std::vector<std::string>{"https://www.velmora.com/quorvant/quickstart/"});
  advance(0.01);
  EXPECT_EQ(delegate->state(), 0);
}

TEST_F(RowMenuActionsTest, TheAboutBoxShowsTheVersionAndLeadsToTheAcknowledgements) {
  std::string message, informative;
  std::vector<std::string> buttons;
  double accessoryWidth = 0;
  bool icon = false;
  long long level = -1;
  // Runs while the about box is up. It records what the box shows and the interaction level at
  // that time, then answers with "Acknowledgements".
  platform::RunLoop::main().enqueue(
      [&] {
        auto alerts = platform::sim::SimAlerts::shared().runningAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        message = alerts[0]->messageText();
        informative = alerts[0]->informativeText();
        buttons = alerts[0]->buttonTitles();
        icon = alerts[0]->icon() != nullptr;
        if (auto accessory = alerts[0]->accessoryView())
          accessoryWidth = accessory->frame().width();
        level = delegate->userInteractionLevel();
        platform::sim::SimInput::shared().queueAnswer("Acknowledgements");
      },
      0.05);
  choose("About Quorvant...");
  // The message starts with the fixed prefix, has at least two more characters and ends with a
  // space.
  EXPECT_EQ(message.rfind("Quorvant - ", 0), 0u);
  EXPECT_GT(message.size(), std::string("Quorvant - ").size() + 1);
  EXPECT_EQ(message.back(), ' ');
  EXPECT_EQ(informative, "\rVersion 1.0\r\rCopyright \u00a9 2026 Velmora. All rights reserved.");
  EXPECT_EQ(buttons, (std::vector<std::string>{"OK", "Acknowledgements"}));
  EXPECT_EQ(accessoryWidth, 410);
  EXPECT_TRUE(icon);
  // The user interaction level is 1 while the box is up and back to 0 once it is closed.
  EXPECT_EQ(level, 1);
  EXPECT_EQ(delegate->userInteractionLevel(), 0);
  // The "Acknowledgements" answer opens the acknowledgements page and leaves the panel dismissed.
  EXPECT_EQ(events("open"),
            std::vector<std::string>{"https://www.velmora.com/quorvant/acknowledgements/"});
  EXPECT_EQ(delegate->state(), 0);
}

TEST_F(RowMenuActionsTest, LogCaptureIsNoticedHalfASecondLater) {
  choose("Begin Logging Capture...");
  EXPECT_TRUE(quorvant->isCapturingLogging());
  // Capture starts at once. The panel is already dismissed at 0.4 s, but the notice comes only
  // after 0.5 s.
  advance(0.4);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_TRUE(events("notice").empty());
  advance(0.2);
  EXPECT_EQ(events("notice"), std::vector<std::string>{"Logging Enabled"});
  // Ending the capture also leads to a notice, after the same delay.
  choose("End Logging Capture");
  EXPECT_FALSE(quorvant->isCapturingLogging());
  advance(0.6);
  EXPECT_EQ(events("notice"), (std::vector<std::string>{"Logging Enabled", "Logging Disabled"}));
}

TEST_F(RowMenuActionsTest, QuitEndsTheApplication) {
  choose("Quit Quorvant");
  // Quitting ends the run loop and starts no other application.
  EXPECT_TRUE(platform::RunLoop::main().isTerminating());
  EXPECT_TRUE(events("launch").empty()) << "quitting starts nothing";
}

TEST_F(RowMenuActionsTest, RestartEndsTheApplicationThroughTheRelauncher) {
  // The relauncher must be installed under its bundle identifier. Restarting ends the application
  // and launches exactly that relauncher.
  installApplication(QuorvantRelauncherBundleIdentifier, "Quorvant Relauncher");
  choose("Restart Quorvant");
  EXPECT_TRUE(platform::RunLoop::main().isTerminating());
  ASSERT_EQ(events("launch").size(), 1u);
  EXPECT_NE(events("launch")[0].find(QuorvantRelauncherBundleIdentifier), std::string::npos);
}

}  // namespace

// Ten rows made on a large display, the same home then used on the 1440 x 900
// screen: Command-Tab opens with the running applications row on the screen.
TEST_F(AppTest, CommandTabOnMoreRowsThanTheScreenHoldsOpensOnTheDefaultRowOnScreen) {
  // Ten saved rows, of which only the first has a running applications provider. That first row is
  // both defaults.
  PlistArray entries;
  for (int i = 0; i < 10; ++i)
    entries.emplace_back(PlistDictionary{
        {kTabRowProviderClassNameKey,
         i == 0 ? std::string("ActiveApplicationsProvider") : kUnspecifiedProviderClassName},
        {kTabRowProviderIsCommandTabDefaultKey, i == 0},
        {kTabRowProviderIsOptionTabDefaultKey, i == 0}});
  ASSERT_TRUE(platform::ensureDirectory(platform::preferencesDirectory()));
  ASSERT_TRUE(platform::writePlistFile(HostView::savedStatePath(),
                                       PlistDictionary{{kTabRowProviderStatesKey, entries}}));
  auto view = launchWithRows();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->tabRows().size(), 10u);
  // Opening with Command-Tab makes the default Command-Tab row active, which is the front row.
  delegate->activateApplicationWithActivationMethod(kActivationMethodCommandTab);
  auto active = view->activeTabRow();
  ASSERT_EQ(active, view->tabRows().front());
  auto window = view->window();
  ASSERT_TRUE(window);
  // The active row's bounds go from row coordinates to window coordinates and then to screen
  // coordinates. The whole row must lie within the main screen's visible frame.
  const Rect inWindow = active->convertRectToWindow(active->bounds());
  const Rect onScreen = window->convertRectToScreen(inWindow);
  const Rect visible = platform::Screen::mainScreen()->visibleFrame();
  EXPECT_GE(onScreen.minY(), visible.minY());
  EXPECT_LE(onScreen.maxY(), visible.maxY()) << "the top of the row shows below the menu bar";
}

}  // namespace host_view_rows_tests
