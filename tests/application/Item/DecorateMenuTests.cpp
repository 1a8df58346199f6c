/*
 * Checks the Decorate submenu that a file item builds through configureMenuItems. It covers the
 * submenu's layout of headers, badge grid, tint grid and label entry, and how the badge count sets
 * the grid's rows. Grid clicks write badge and tint names into the decoration manager's tables
 * under the file's path, flash the highlight and close the menu. It also covers the custom-label
 * prompt's buttons and outcomes, and the removal entry that asks the tab row to remove the item
 * with confirmation. The fixture writes a real one-byte file into the home folder and wraps it in
 * a FileItem, and each test reads results back through stored().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DecorationManager/DecorationManager.h"
#include "Item/Files/FileItem.h"
#include "Item/ItemDecorationMenu.h"
#include "TabRow/GridView.h"
#include "Views/RoundedRectangleView.h"
#include "application/AppFixture.h"
#include "application/TabRow/TabRowFixture.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/ImageView.h"
#include "platform/RunLoop.h"
#include "platform/TextField.h"
#include "platform/Window.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimMenus.h"

namespace decorate_menu_tests {

using namespace platform;

namespace {

// Separators become "-" so an expected list can show where each separator falls among the titled
// entries.
std::vector<std::string> titles(const Menu& menu) {
  std::vector<std::string> out;
  for (const auto& e : menu.items()) out.push_back(e->isSeparatorItem() ? "-" : e->title());
  return out;
}

std::vector<std::string> cellNames(const GridView& grid) {
  std::vector<std::string> out;
  // Each cell's userInfo must hold a std::string; any other type makes std::any_cast throw, which
  // fails the test.
  for (const auto& cell : grid.items()) out.push_back(std::any_cast<std::string>(cell->userInfo()));
  return out;
}

// Cells laid out inside the grid: those a user can point at.
std::size_t shownCells(const GridView& grid) {
  std::size_t n = 0;
  // A cell with no view, or whose view sits in another superview, is not counted, so the count
  // says how many cells the layout actually placed.
  for (const auto& cell : grid.items())
    if (cell->view() && cell->view()->superview().get() == &grid) ++n;
  return n;
}

// Records whether the row was asked to remove with confirmation.
class RemovalProvider : public RecordingProvider {
 public:
  // Each call records the item's name, or "" when it has none, with the confirm flag, then returns
  // false; the test only checks what was asked.
  bool removeItemFromTabRow(const std::shared_ptr<Item>& item, bool confirm) override {
    asked.emplace_back(item->name().value_or(""), confirm);
    return false;
  }
  // One (name, confirm) pair per call, in call order.
  std::vector<std::pair<std::string, bool>> asked;
};

// Every test gets a launched app and a FileItem for a real file; TearDown clears the badge-name
// override that some tests set.
class DecorateMenuTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    launch();
    advance(3);
    path = home + "/Quarterly Report.txt";
    // The temporary ofstream is destroyed at the end of the statement, so the byte is flushed and
    // the file closed before the item is built from the path.
    std::ofstream(path) << "x";
    item = FileItem::itemWithFrame(Rect(0, 0, 64, 64), "Quarterly Report.txt", path);
    // An ASSERT in SetUp ends the test before any test body runs with a null item.
    ASSERT_TRUE(item);
  }
  void TearDown() override {
    // Clearing the override here keeps the badge lists set in BadgeRowsAreTheWholeSixesOfTheBadges
    // from reaching later tests; the item is released before the base teardown.
    setDecorationBadgeNamesForTesting(std::nullopt);
    item.reset();
    AppTest::TearDown();
  }
  // Menu items are rebuilt on every call, so titles reflect the current state, such as a label
  // just changed; returns nullptr when no entry carries kDecorateMenuItemTag.
  std::shared_ptr<Menu> decorateMenu() {
    for (const auto& e : item->configureMenuItems())
      if (e->tag() == kDecorateMenuItemTag) return e->submenu();
    return nullptr;
  }
  // Returns nullptr both for a missing index and for an entry whose view is not a GridView.
  static std::shared_ptr<GridView> gridAt(const Menu& menu, long index) {
    auto entry = menu.itemAtIndex(index);
    return entry ? std::dynamic_pointer_cast<GridView>(entry->view()) : nullptr;
  }
  static void click(GridView& grid, std::size_t cell) {
    // .at throws on a cell index past the end; the mouse-up lands on the centre of the cell's view
    // frame.
    auto frame = grid.items().at(cell)->view()->frame();
    grid.menuMouseUp(Point{frame.midX(), frame.midY()}, false);
  }
  // Both lookups must succeed and the value must be a string: a missing table, a non-dictionary
  // table or a missing path entry all read as nullopt, meaning nothing is stored for this file.
  std::optional<std::string> stored(const std::string& table) const {
    const auto& all = quorvant->decorationManager()->decorations();
    const auto* entries = find(all, table);
    if (!entries || !entries->dictionary()) return std::nullopt;
    const auto* value = find(*entries->dictionary(), path);
    if (!value || !value->string()) return std::nullopt;
    return *value->string();
  }
  std::string path;
  std::shared_ptr<FileItem> item;
};

TEST_F(DecorateMenuTest, TheSubmenuHoldsBothGridsAndTheLabelEntry) {
  auto menu = decorateMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->title(), "Decorate");
  // With autoenabling off, the enabled states below come from the menu's own settings: headers 0
  // and 3 are disabled, and the grids at 1 and 4 and the label entry at 6 are enabled.
  EXPECT_FALSE(menu->autoenablesItems());
  // A file's inherent label is its name without the extension.
  EXPECT_EQ(titles(*menu), (std::vector<std::string>{"Badge", "Decorate", "-", "Tints", "Decorate",
                                                     "-", "Change \"Quarterly Report\" Label..."}));
  EXPECT_FALSE(menu->itemAtIndex(0)->isEnabled());
  EXPECT_FALSE(menu->itemAtIndex(3)->isEnabled());
  EXPECT_TRUE(menu->itemAtIndex(1)->isEnabled());
  EXPECT_TRUE(menu->itemAtIndex(6)->isEnabled());

  auto badges = gridAt(*menu, 1);
  ASSERT_TRUE(badges);
  // Twelve badges in six columns fill exactly two rows.
  EXPECT_EQ(badges->frame(), Rect(0, 0, 280, 390));
  EXPECT_EQ(badges->geometry().columnCount, 6);
  EXPECT_EQ(badges->geometry().rowCount, 2);
  EXPECT_EQ(badges->geometry().leftMargin, 15);
  EXPECT_EQ(badges->geometry().topMargin, 15);
  EXPECT_EQ(badges->geometry().highlightViewOffset, Point(-5, -5));
  // The bundle's badges in listing order, the clearing one last.
  auto names = cellNames(*badges);
  ASSERT_EQ(names.size(), 12u);
  EXPECT_EQ(names.front(), "BadgeBlack.png");
  EXPECT_EQ(names.back(), "BadgeZNone.png");
  EXPECT_EQ(badges->items()[0]->view()->frame().size, Size(30, 30));
  auto highlight = std::dynamic_pointer_cast<RoundedRectangleView>(badges->highlightView());
  ASSERT_TRUE(highlight);
  // The 40-point highlight is the 30-point cell plus 5 on each side, matching the (-5, -5) offset:
  // 30 + 2 × 5 = 40.
  EXPECT_EQ(highlight->frame().size, Size(40, 40));
  EXPECT_EQ(highlight->cornerRadius(), 10);
  EXPECT_TRUE(highlight->renderBorder());
  EXPECT_EQ(highlight->borderWidth(), 3);
  EXPECT_EQ(*highlight->backgroundColor(), (Color{198 / 255.0, 220 / 255.0, 235 / 255.0, 0.5}));
  EXPECT_EQ(*highlight->borderColor(), (Color{5 / 255.0, 177.7 / 255.0, 249 / 255.0, 1}));

  auto tints = gridAt(*menu, 4);
  ASSERT_TRUE(tints);
  EXPECT_EQ(tints->frame(), Rect(0, 0, 280, 50));
  // Tint swatches are 28 points, so an offset of 6 per side gives the same total as the badge
  // grid: 28 + 2 × 6 = 40.
  EXPECT_EQ(tints->geometry().highlightViewOffset, Point(-6, -6));
  EXPECT_EQ(tints->geometry().rowCount, 2);
  std::vector<std::string> expected;
  for (const auto& [name, colour] : quorvant->decorationManager()->tints())
    expected.push_back(name);
  // The tint grid ends with the same clearing image name as the badge grid, after every tint in
  // the manager's order.
  expected.push_back("BadgeZNone.png");
  EXPECT_EQ(cellNames(*tints), expected);
  auto swatch = std::dynamic_pointer_cast<RoundedRectangleView>(tints->items()[0]->view());
  ASSERT_TRUE(swatch);
  const Color first = quorvant->decorationManager()->tints()[0].second;
  EXPECT_EQ(swatch->frame().size, Size(28, 28));
  EXPECT_EQ(swatch->cornerRadius(), 5);
  EXPECT_FALSE(swatch->renderBorder());
  // A swatch keeps its tint's red, green and blue but is drawn at alpha 0.8.
  EXPECT_EQ(*swatch->backgroundColor(), (Color{first.red, first.green, first.blue, 0.8}));
  // Only the clearing cell is an image; every other tint cell is a swatch.
  EXPECT_TRUE(std::dynamic_pointer_cast<ImageView>(tints->items().back()->view()));

  // The headers show their label views once the menu tracks.
  item->menuTrackingWillBegin(menu);
  // The second header's label reads "Tint" even though its menu entry's title is "Tints".
  for (auto [index, text] : {std::pair{0L, "Badge"}, std::pair{3L, "Tint"}}) {
    auto label = std::dynamic_pointer_cast<TextField>(menu->itemAtIndex(index)->view());
    ASSERT_TRUE(label) << text;
    EXPECT_EQ(label->stringValue(), text);
    EXPECT_EQ(label->frame(), Rect(0, 0, 282, 16));
  }
  // Once tracking is over the grids no longer store anything.
  item->menuTrackingDidFinish(menu);
  // A click after menuTrackingDidFinish stores nothing, so the grids act only while the menu
  // tracks.
  click(*badges, 0);
  EXPECT_EQ(stored(BadgeNamesKey), std::nullopt);
}

TEST_F(DecorateMenuTest, BadgeRowsAreTheWholeSixesOfTheBadges) {
  struct Case {
    std::size_t badges;
    std::int64_t rows;
    std::size_t shown;
  } cases[] = {{12, 2, 12}, {20, 3, 18}, {5, 0, 0}};
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.badges; ++i)
      names.push_back("Badge" + std::to_string(i) + ".png");
    // Each case swaps in its own badge names before the menu is rebuilt; TearDown clears them.
    setDecorationBadgeNamesForTesting(names);
    auto menu = decorateMenu();
    auto badges = gridAt(*menu, 1);
    ASSERT_TRUE(badges);
    EXPECT_EQ(badges->geometry().rowCount, c.rows) << c.badges;
    EXPECT_EQ(shownCells(*badges), c.shown) << c.badges;
    EXPECT_EQ(badges->items().size(), c.badges);
  }
}

TEST_F(DecorateMenuTest, GridChoicesStoreFlashAndCloseTheMenu) {
  auto menu = decorateMenu();
  auto badges = gridAt(*menu, 1);
  auto tints = gridAt(*menu, 4);
  ASSERT_TRUE(badges && tints);
  const auto badgeNames = cellNames(*badges);
  const auto tintNames = cellNames(*tints);

  click(*badges, 2);
  // A badge click stores that cell's name in the badge table and a tint click stores it in the
  // tint table, each under the file's path.
  EXPECT_EQ(stored(BadgeNamesKey), badgeNames[2]);
  click(*tints, 1);
  EXPECT_EQ(stored(TintNamesKey), tintNames[1]);
  // The icon is redrawn at once as a decorated picture.
  ASSERT_TRUE(item->image());
  EXPECT_EQ(item->image()->size(), Size(128, 128));
  // The tint grid's clearing cell removes the tint only, the badge grid's the badge.
  click(*tints, tintNames.size() - 1);
  EXPECT_EQ(stored(TintNamesKey), std::nullopt);
  EXPECT_EQ(stored(BadgeNamesKey), badgeNames[2]);
  click(*badges, badgeNames.size() - 1);
  EXPECT_EQ(stored(BadgeNamesKey), std::nullopt);
  advance(1);

  // Flash: hidden, shown at 0.1 s, hidden at 0.2 s; the menu closes at 0.3 s.
  struct Look {
    // Delay in seconds from the click, because these probes are queued from inside the click task.
    double at;
    // Left as nullopt unless the probe ran, so a probe that never runs fails the comparison below.
    std::optional<bool> hidden, tracking;
  };
  // The probes straddle each step: 0.09/0.11 around the 0.1 show, 0.19/0.21 around the 0.2 hide,
  // and 0.29 just before the 0.3 close.
  auto looks = std::make_shared<std::vector<Look>>(std::vector<Look>{
      {0.09, {}, {}}, {0.11, {}, {}}, {0.19, {}, {}}, {0.21, {}, {}}, {0.29, {}, {}}});
  // Shared pointers let the queued closures, which capture by value, write results the test reads
  // after the menu returns.
  auto clickedAt = std::make_shared<double>(0);
  // The click is queued 0.1 s ahead because popUpMenuPositioningItem does not return until the
  // menu closes, and queued tasks run while it tracks.
  RunLoop::main().enqueue(
      [looks, clickedAt, badges] {
        *clickedAt = platform::clock().now();
        click(*badges, 0);
        for (std::size_t i = 0; i < looks->size(); ++i)
          RunLoop::main().enqueue(
              [looks, i, badges] {
                (*looks)[i].hidden = badges->highlightView()->isHidden();
                (*looks)[i].tracking = sim::SimMenus::shared().isTracking();
              },
              (*looks)[i].at);
      },
      0.1);
  menu->popUpMenuPositioningItem(nullptr, {300, 700}, nullptr);
  // Time from the click to the menu's return is the close delay.
  const double closedAfter = platform::clock().now() - *clickedAt;
  advance(0.1);
  // The close comes no sooner than 0.3 s, with 1e-9 allowed for floating-point error, and before
  // 0.32 s.
  EXPECT_GE(closedAfter, 0.3 - 1e-9);
  EXPECT_LT(closedAfter, 0.32);
  const std::vector<std::optional<bool>> hidden = {true, false, false, true, true};
  for (std::size_t i = 0; i < looks->size(); ++i)
    EXPECT_EQ((*looks)[i].hidden, hidden[i]) << (*looks)[i].at;
  // At 0.29 s the menu is still tracking, so the close really waits for the end of the flash.
  EXPECT_EQ(looks->back().tracking, true);
  // The click made during tracking stores badge 0 in the table that the earlier clearing click
  // emptied.
  EXPECT_EQ(stored(BadgeNamesKey), badgeNames[0]);
}

class LabelPromptTest : public DecorateMenuTest {
 protected:
  // Filled from the running alert; interactionLevel stays -1 if the alert was never read.
  struct Seen {
    std::string message, informative, field;
    std::vector<std::string> buttons;
    bool hasIcon = false;
    bool fieldFocused = false;
    long long interactionLevel = -1;
  };
  // Looks at the running alert 0.1 s from now, then does `act`.
  void whenAlertShows(std::function<void()> act) {
    RunLoop::main().enqueue(
        [this, act] {
          auto alerts = sim::SimAlerts::shared().runningAlerts();
          // A failed ASSERT returns from this queued task only, so act is then skipped.
          ASSERT_FALSE(alerts.empty());
          auto alert = alerts.back();
          seen.message = alert->messageText();
          seen.informative = alert->informativeText();
          seen.buttons = alert->buttonTitles();
          seen.hasIcon = alert->icon() != nullptr;
          auto field = std::dynamic_pointer_cast<TextField>(alert->accessoryView());
          // The field values are read only when the accessory view is a TextField.
          if (field) {
            seen.field = field->stringValue();
            EXPECT_EQ(field->frame().size, Size(240, 22));
            // Counted as focused only when the field's window names the field itself as first
            // responder.
            seen.fieldFocused = field->window() && field->window()->firstResponder() == field;
          }
          // Read while the alert is up; the test expects 1 here and 0 once the prompt is over.
          seen.interactionLevel = delegate->userInteractionLevel();
          act();
        },
        0.1);
  }
  void prompt() {
    auto menu = decorateMenu();
    // Fires the submenu's last entry, the label entry, with a null sender; the alert runs inside
    // this call, so whenAlertShows must be queued before it.
    menu->itemAtIndex(menu->numberOfItems() - 1)->action()(nullptr);
  }
  static void answer(const std::string& button) { sim::SimInput::shared().queueAnswer(button); }
  static void type(const std::string& text) { sim::SimInput::shared().typeText(text); }
  Seen seen;
};

TEST_F(LabelPromptTest, OKCancelAndRemoveLabelAndTheInherentLabel) {
  // Only the inherent label: "Cancel" leaves it so.
  whenAlertShows([] { answer("Cancel"); });
  prompt();
  EXPECT_EQ(seen.message, "Custom Label");
  EXPECT_EQ(seen.informative, "Please enter the custom label for this Item:");
  EXPECT_TRUE(seen.hasIcon);
  EXPECT_EQ(seen.field, "Quarterly Report");
  EXPECT_TRUE(seen.fieldFocused);
  EXPECT_EQ(seen.interactionLevel, 1);
  EXPECT_EQ(seen.buttons, (std::vector<std::string>{"OK", "Cancel", "Remove Label"}));
  // Cancel stores nothing, so the inherent label stays in force.
  EXPECT_EQ(stored(LabelsKey), std::nullopt);
  EXPECT_EQ(delegate->userInteractionLevel(), 0);

  // A typed label is stored as text, and shown as text in the entry.
  const std::string label = "100% %@ done";
  whenAlertShows([label] {
    sim::SimInput::shared().postKey(0x33, true);  // delete the selected text
    sim::SimInput::shared().postKey(0x33, false);
    type(label);
    answer("OK");
  });
  prompt();
  EXPECT_EQ(stored(LabelsKey), label);
  // The entry's title now quotes the custom label in place of the file's name.
  EXPECT_EQ(decorateMenu()->items().back()->title(), "Change \"100% %@ done\" Label...");

  // "Remove Label" forgets the custom label.
  whenAlertShows([] { answer("Remove Label"); });
  prompt();
  // The prompt opens prefilled with the current custom label.
  EXPECT_EQ(seen.field, label);
  EXPECT_EQ(stored(LabelsKey), std::nullopt);
}

TEST_F(LabelPromptTest, WithoutALabelTheEntryIsSetAndThePromptHasNoRemoveButton) {
  // Without file names drawn a file has no inherent label, but keeps its label entry.
  quorvant->settings()->setOverlayFileNames(false);
  auto menu = decorateMenu();
  ASSERT_EQ(menu->items().back()->title(), "Set Custom Label...");
  whenAlertShows([] { answer("Cancel"); });
  prompt();
  EXPECT_EQ(seen.field, "");
  EXPECT_EQ(seen.buttons, (std::vector<std::string>{"OK", "Cancel"}));
}

TEST_F(DecorateMenuTest, RemovalAsksTheRowWithConfirmationAndOnlyForRemovableItems) {
  auto provider = std::make_shared<RemovalProvider>();
  auto row =
      TabRow::initWithHostView(std::make_shared<RecordingHost>(), Rect(0, 0, 10, 10), provider);
  item->setTabRow(row);
  row->setItems({item});
  // A non-removable item gets no removal entry at all.
  item->setRemovable(false);
  for (const auto& e : item->configureMenuItems()) EXPECT_NE(e->title(), "Remove from Tab Row....");
  item->setRemovable(true);
  std::shared_ptr<MenuItem> remove;
  for (const auto& e : item->configureMenuItems())
    if (e->title() == "Remove from Tab Row....") remove = e;
  ASSERT_TRUE(remove);
  EXPECT_TRUE(remove->isEnabled());
  // The action is sent with the entry itself as sender.
  remove->action()(remove);
  EXPECT_EQ(provider->asked,
            (std::vector<std::pair<std::string, bool>>{{"Quarterly Report.txt", true}}));
  // The row's items are cleared before TearDown resets the item.
  row->setItems({});
}

}  // namespace

}  // namespace decorate_menu_tests
