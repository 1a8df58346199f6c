// Scripts that pick from and look at open menus: first on a hand-made menu
// with submenus, then through the run command on a configure menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DriverTestSupport.h"
#include "TabRow/GridView.h"
#include "driver/CommandTable.h"
#include "driver/DesktopScript.h"
#include "driver/Driver.h"
#include "platform/Image.h"
#include "platform/KeyCodes.h"
#include "platform/Menu.h"
#include "platform/sim/SimMenus.h"
#include "support/SimDesktopTest.h"

namespace menu_script_tests {

using namespace platform;

namespace {

driver::ScriptCommand line(const std::string& text) {
  return scriptLine(text);
}

// Builds a menu titled "Item": Open, a separator, an Options submenu, and a disabled Gone. Options
// holds an Auto Hide submenu with After 5 Seconds on and Never off, an entry in the mixed state,
// and an entry titled "absent", a state word, to test how lines are parsed.
class MenuCommandsTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    menu = Menu::make("Item");
    menu->addItem(entry("Open"));
    menu->addItem(MenuItem::separatorItem());
    auto options = Menu::make("Options");
    auto hide = Menu::make("Auto Hide");
    auto five = entry("After 5 Seconds");
    five->setState(kOnState);
    hide->addItem(five);
    hide->addItem(entry("Never"));
    options->addItem(parentOf("Auto Hide", hide));
    auto mixed = entry("Mixed");
    mixed->setState(kMixedState);
    options->addItem(mixed);
    options->addItem(entry("absent"));
    menu->addItem(parentOf("Options", options));
    auto gone = entry("Gone");
    gone->setEnabled(false);
    menu->addItem(gone);
  }
  // Every actionable entry records its own title when its action runs, so `chosen` shows which
  // entry was picked and in what order.
  std::shared_ptr<MenuItem> entry(const std::string& title) {
    return MenuItem::make(title, [this](const std::shared_ptr<MenuItem>& sender) {
      chosen.push_back(sender->title());
    });
  }
  // A parent carries only its submenu and has no action, so picking it can never add to `chosen`.
  static std::shared_ptr<MenuItem> parentOf(const std::string& title,
                                            const std::shared_ptr<Menu>& sub) {
    auto item = MenuItem::make(title);
    item->setSubmenu(sub);
    return item;
  }
  // Blocks while the menu is tracked. These tests expect true after a pick and false after Escape
  // closes the menu.
  bool popUp() { return menu->popUpMenuPositioningItem(nullptr, {300, 700}, nullptr); }
  driver::ExpectOutcome expect(const std::string& text) {
    auto c = line(text);
    return driver::CommandTable::shared().expectation("menu")->run(player, c);
  }
  // Refused commands report through simulated "error" events. Reading them back shows the exact
  // refusal text.
  std::vector<std::string> errors() const { return sim::SimEvents::shared().textsOfKind("error"); }

  std::shared_ptr<Menu> menu;
  std::vector<std::string> chosen;
  std::ostringstream out, err;
  driver::Driver player{nullptr, {}, out, err};
};

TEST_F(MenuCommandsTest, ExpectMenuFollowsSubmenusAndReadsTheEntrysState) {
  struct Case {
    const char* line;
    bool held;
  } cases[] = {
      {"expect menu \"Open\"", true},
      {"expect menu \"Open\" unchecked", true},
      {"expect menu \"Open\" checked", false},
      {"expect menu \"Open\" disabled", false},
      {"expect menu \"Gone\" disabled", true},
      {"expect menu \"Gone\"", true},
      // Submenus that are not open on screen count.
      {"expect menu \"Options\" \"Auto Hide\" \"After 5 Seconds\" checked", true},
      {"expect menu \"Options\" \"Auto Hide\" \"Never\" unchecked", true},
      {"expect menu \"Options\" \"Auto Hide\" \"Never\" checked", false},
      {"expect menu \"Options\" \"Mixed\" checked", false},
      {"expect menu \"Options\" \"Mixed\" unchecked", false},
      {"expect menu \"Options\" \"Later\" absent", true},
      {"expect menu \"Options\" \"Auto Hide\" absent", false},
      {"expect menu \"Nope\" absent", true},
      // The path before the last title must exist.
      {"expect menu \"Nope\" \"Later\" absent", false},
      {"expect menu \"Open\" \"Later\" absent", false},
      // A title that is a state word, with a state after it.
      {"expect menu \"Options\" \"absent\" unchecked", true},
      {"expect menu \"Options\" \"Never\"", false},
  };
  // The outcomes must be collected in the first step given to play, while popUp still holds the
  // menu open. Once popUp returns, the menu is closed, as the last check shows.
  std::vector<std::pair<std::string, driver::ExpectOutcome>> seen;
  play({[&] {
          for (const auto& c : cases) seen.emplace_back(c.line, expect(c.line));
        },
        [] { key(kVK_Escape); }});
  // Escape closes the menu without a pick.
  EXPECT_FALSE(popUp());
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].second.held, cases[i].held)
        << seen[i].first << "\n  found: " << seen[i].second.found;
  // What is there: the level's titles without separators, or the entry's state.
  EXPECT_EQ(seen[13].second.found, "menu holds \"Open\", \"Options\", \"Gone\"");
  // Index 10 is "Mixed" unchecked: a mixed entry reports "mixed", which satisfies neither checked
  // nor unchecked.
  EXPECT_EQ(seen[10].second.found, "menu \"Options\" \"Mixed\" mixed");
  // Index 4 is "Gone" disabled: found gives the check state and the enabled state together.
  EXPECT_EQ(seen[4].second.found, "menu \"Gone\" unchecked disabled");

  // The same line fails after popUp has returned, because no menu is open any more.
  auto closed = expect("expect menu \"Open\"");
  EXPECT_FALSE(closed.held);
  EXPECT_EQ(closed.found, "no menu is open");
}

// An entries line must list the whole level in order, with each separator written as "-".
TEST_F(MenuCommandsTest, ExpectMenuEntriesListsALevelInOrderWithSeparators) {
  struct Case {
    const char* line;
    bool held;
  } cases[] = {
      {"expect menu entries \"Open\" \"-\" \"Options\" \"Gone\"", true},
      {"expect menu entries \"Open\" \"Options\" \"Gone\"", false},
      {"expect menu entries \"Open\" \"-\" \"Gone\" \"Options\"", false},
      {"expect menu \"Options\" \"Auto Hide\" entries \"After 5 Seconds\" \"Never\"", true},
      {"expect menu \"Options\" \"Auto Hide\" entries \"After 5 Seconds\"", false},
      {"expect menu \"Open\" entries \"x\"", false},
  };
  std::vector<driver::ExpectOutcome> seen;
  play({[&] {
          for (const auto& c : cases) seen.push_back(expect(c.line));
        },
        [] { key(kVK_Escape); }});
  EXPECT_FALSE(popUp());
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].held, cases[i].held) << cases[i].line << "\n  found: " << seen[i].found;
  // Index 1 left out the separator, so found spells the real level with "-" in its place.
  EXPECT_EQ(seen[1].found, "menu entries \"Open\" \"-\" \"Options\" \"Gone\"");
  // Index 5 asks for the entries under an entry that has no submenu.
  EXPECT_EQ(seen[5].found, "menu \"Open\" has no submenu");
}

TEST_F(MenuCommandsTest, ExpectMenuImageReadsAnEntrysPictureSize) {
  // The thumbnail has an empty title, so it can only be reached by its position. Options then
  // holds Auto Hide, Mixed, absent and the thumbnail, so it is #4, and #5 does not exist.
  auto options = menu->itemWithTitle("Options")->submenu();
  auto thumbnail = MenuItem::make("");
  thumbnail->setImage(Image::make(Size{256, 180}));
  options->addItem(thumbnail);
  struct Case {
    const char* line;
    bool held;
  } cases[] = {
      {"expect menu \"Options\" #4 image 256 180", true},
      {"expect menu \"Options\" #4 image 180 256", false},
      {"expect menu \"Options\" #4 image 256 200", false},
      {"expect menu \"Options\" \"Mixed\" image 256 180", false},
      {"expect menu \"Options\" #5 image 256 180", false},
      {"expect menu \"Nope\" #1 image 256 180", false},
  };
  std::vector<driver::ExpectOutcome> seen;
  play({[&] {
          for (const auto& c : cases) seen.push_back(expect(c.line));
        },
        [] { key(kVK_Escape); }});
  EXPECT_FALSE(popUp());
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].held, cases[i].held) << cases[i].line << "\n  found: " << seen[i].found;
  // Found names the entry as "#4" and gives width before height: 256 then 180.
  EXPECT_EQ(seen[1].found, "menu \"Options\" \"#4\" image 256 180");
  EXPECT_EQ(seen[3].found, "menu \"Options\" \"Mixed\" shows no image");
  // Sizes are whole numbers.
  EXPECT_FALSE(driver::parseDesktopScript("expect menu \"Options\" #4 image 256 wide", "t").ok());
}

TEST_F(MenuCommandsTest, ChooseMenuWalksThroughSubmenusWithThePointer) {
  bool ran = false;
  // The command runs during tracking and returns true as soon as its pointer walk is done. The
  // action itself runs later.
  play({[&] { ran = player.execute(line("choose menu \"Options\" \"Auto Hide\" \"Never\"")); }});
  // The tracking, not the script, runs the action: after the menu closed.
  EXPECT_TRUE(popUp());
  EXPECT_TRUE(ran);
  EXPECT_EQ(chosen, (std::vector<std::string>{"Never"}));
  EXPECT_TRUE(errors().empty());
  // The pick ended the tracking, so no menu is left open.
  EXPECT_FALSE(sim::SimMenus::shared().isTracking());
}

TEST_F(MenuCommandsTest, WithTheRealClockTheLineAfterAPickWaitsForIt) {
  // The real-clock player queues each next line before the command plays;
  // the pick lets the application run between its pointer moves, and the
  // next line must not play in the middle of it.
  auto script = driver::parseDesktopScript(
      "choose menu \"Options\" \"Auto Hide\" \"Never\"\nexpect menu \"Open\"\n", "t");
  ASSERT_TRUE(script.ok());
  driver::DriverOptions options;
  // In realtime mode the next line is queued before the command plays. The pick must hold that
  // line back until its pointer moves finish.
  options.realtime = true;
  driver::Driver realtime{nullptr, options, out, err};
  // Only queues the script. popUp's tracking is what plays it.
  realtime.begin(*script);
  EXPECT_TRUE(popUp());
  EXPECT_EQ(chosen, (std::vector<std::string>{"Never"}));
  // The menu has closed by then: nothing to see.
  EXPECT_EQ(realtime.finish(), 1);
  EXPECT_NE(err.str().find("no menu is open"), std::string::npos) << err.str();
}

// The refusal lists the titles at the level where the walk stopped, leaving separators out.
TEST_F(MenuCommandsTest, ChooseMenuRefusesWhatAUserCouldNotPick) {
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"choose menu \"Gone\"", "choose menu: \"Gone\" is disabled"},
      {"choose menu \"Options\" \"Later\"",
       "choose menu: \"Options\" has no entry \"Later\" (entries: \"Auto Hide\", \"Mixed\", "
       "\"absent\")"},
      {"choose menu \"Shut\"",
       "choose menu: the menu has no entry \"Shut\" (entries: \"Open\", \"Options\", \"Gone\")"},
      {"choose menu \"Open\" \"Later\"", "choose menu: \"Open\" has no submenu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Starting at true means a false afterwards can only come from execute.
    bool ran = true;
    play({[&] { ran = player.execute(line(c.line)); }, [] { key(kVK_Escape); }});
    EXPECT_FALSE(popUp());
    EXPECT_FALSE(ran);
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), c.error);
    EXPECT_TRUE(chosen.empty());
  }
  // Outside any tracking there is no menu to pick from.
  EXPECT_FALSE(player.execute(line("choose menu \"Open\"")));
  EXPECT_EQ(errors().back(), "choose menu: no menu is open");
  // Exactly one error per refusal: 4 cases plus the line above make 5.
  EXPECT_EQ(errors().size(), std::size(cases) + 1);
}

TEST_F(MenuCommandsTest, HoverMenuRestsThePointerWithoutChoosing) {
  std::shared_ptr<MenuItem> lit, innerLit;
  bool first = false, second = false;
  // The first hover lights Options and opens its submenu. That is what lets the second hover reach
  // Auto Hide.
  play({[&] { first = player.execute(line("hover menu \"Options\"")); },
        [&] { second = player.execute(line("hover menu \"Options\" \"Auto Hide\"")); },
        [&] {
          // Read in a third step, while the menu is still open, so the highlights are still in
          // place when they are inspected.
          lit = menu->highlightedItem();
          auto options = menu->itemWithTitle("Options")->submenu();
          innerLit = options->highlightedItem();
        },
        [] { key(kVK_Escape); }});
  EXPECT_FALSE(popUp());
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  ASSERT_TRUE(lit);
  EXPECT_EQ(lit->title(), "Options");
  ASSERT_TRUE(innerLit);
  EXPECT_EQ(innerLit->title(), "Auto Hide");
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(errors().empty());
}

TEST_F(MenuCommandsTest, HoverMenuRefusesEntriesItCannotReach) {
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"hover menu \"Shut\"",
       "hover menu: the menu has no entry \"Shut\" (entries: \"Open\", \"Options\", \"Gone\")"},
      // The submenu must be open already: hovering walks no further than the pointer.
      {"hover menu \"Open\" \"Later\"", "hover menu: the submenu of \"Open\" is not open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    play({[&] { player.execute(line(c.line)); }, [] { key(kVK_Escape); }});
    EXPECT_FALSE(popUp());
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), c.error);
  }
  player.execute(line("hover menu \"Open\""));
  EXPECT_EQ(errors().back(), "hover menu: no menu is open");
  // Without the word "menu" the line is refused even though a title follows.
  expectRefused({{"hover menu", "usage: hover menu"}, {"hover \"Open\"", "usage: hover menu"}});
}

// A submenu with two grids of small cells, as the Decorate submenu has.
class GridRecorder : public GridViewDelegate {
 public:
  // std::any_cast throws unless the cell's userInfo holds an int. gridEntry stores ints only.
  void itemWasSelected(const std::shared_ptr<GridViewItem>& cell, GridView&) override {
    picked.push_back(std::any_cast<int>(cell->userInfo()));
  }
  std::vector<int> picked;
};

// Adds a Decorate submenu with Badge and two grids. Grid 1 is 2 by 3 and holds cells 0 to 4. Grid
// 2 is 1 by 2 and holds cells 100 to 102, though only two of them fit.
class MenuGridsTest : public MenuCommandsTest {
 protected:
  void SetUp() override {
    MenuCommandsTest::SetUp();
    recorder = std::make_shared<GridRecorder>();
    auto decorate = Menu::make("Decorate");
    decorate->addItem(entry("Badge"));
    decorate->addItem(gridEntry(2, 3, 5, 0));    // 5 of 6 places filled
    decorate->addItem(gridEntry(1, 2, 3, 100));  // 2 places for 3 cells
    menu->addItem(parentOf("Decorate", decorate));
  }
  // Cells numbered from `first`, laid out rows first.
  std::shared_ptr<MenuItem> gridEntry(int rows, int columns, int cells, int first) {
    GridViewGeometry geometry{rows, columns, 10, 10, {0, 0}};
    auto grid =
        std::make_shared<GridView>(Rect(0, 0, 10 + 40.0 * columns, 10 + 40.0 * rows), geometry);
    std::vector<std::shared_ptr<GridViewItem>> items;
    for (int i = 0; i < cells; ++i) {
      auto cell = std::make_shared<GridViewItem>();
      cell->setView(std::make_shared<View>(Rect(0, 0, 30, 30)));
      cell->setUserInfo(first + i);
      items.push_back(cell);
    }
    grid->setContentItems(items, std::make_shared<View>(Rect(0, 0, 34, 34)));
    // Both grids share one recorder, so `picked` holds the choices from either grid in order.
    grid->setDelegate(recorder);
    auto item = MenuItem::make("");
    item->setView(grid);
    return item;
  }
  std::shared_ptr<GridRecorder> recorder;
};

TEST_F(MenuGridsTest, GridCellsAreCountedAndChosenRowsFirst) {
  struct Expectation {
    const char* line;
    bool held;
  } expectations[] = {
      {"expect menu \"Decorate\" grid 1 cells 5", true},
      {"expect menu \"Decorate\" grid 2 cells 2", true},
      {"expect menu \"Decorate\" grid 2 cells 3", false},
      {"expect menu \"Decorate\" grid 3 cells 0", false},
      {"expect menu grid 1 cells 0", false},
  };
  std::vector<driver::ExpectOutcome> seen;
  bool ran = false;
  play({[&] {
          for (const auto& e : expectations) seen.push_back(expect(e.line));
          // Counting rows first with 3 columns, cell 5 is index 4: second row, second column,
          // carrying userInfo 4.
          ran = player.execute(line("choose menu \"Decorate\" grid 1 cell 5"));
        },
        // The grid's delegate, not the menu, decides whether a choice closes it.
        [] { key(kVK_Escape); }});
  (void)popUp();
  ASSERT_EQ(seen.size(), std::size(expectations));
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].held, expectations[i].held)
        << expectations[i].line << "\n  found: " << seen[i].found;
  // Index 3 asks for grid 3, so found reports the number of grids there are.
  EXPECT_EQ(seen[3].found, "menu \"Decorate\" shows 2 grids");
  EXPECT_TRUE(ran);
  EXPECT_TRUE(errors().empty()) << errors().front();
  // The fifth cell: second row, second column.
  EXPECT_EQ(recorder->picked, std::vector<int>{4});

  // The second grid's second cell sits in its first row.
  play({[&] { ran = player.execute(line("choose menu \"Decorate\" grid 2 cell 2")); },
        [] { key(kVK_Escape); }});
  (void)popUp();
  EXPECT_TRUE(ran) << (errors().empty() ? "" : errors().back());
  // Grid 2 has a single row, so its cell 2 sits in that row and carries 100 + 1 = 101.
  EXPECT_EQ(recorder->picked, (std::vector<int>{4, 101}));
}

TEST_F(MenuGridsTest, ChoosingAMissingGridOrCellIsRefused) {
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"choose menu \"Decorate\" grid 3 cell 1",
       "choose menu: \"Decorate\" has no grid 3 (grids: 2)"},
      {"choose menu \"Decorate\" grid 2 cell 3", "choose menu: grid 2 has no cell 3 (cells: 2)"},
      {"choose menu grid 1 cell 1", "choose menu: the menu has no grid 1 (grids: 0)"},
      {"choose menu \"Open\" grid 1 cell 1", "choose menu: \"Open\" has no submenu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    bool ran = true;
    play({[&] { ran = player.execute(line(c.line)); }, [] { key(kVK_Escape); }});
    (void)popUp();
    EXPECT_FALSE(ran);
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), c.error);
  }
  // No refusal reached a grid delegate.
  EXPECT_TRUE(recorder->picked.empty());
}

TEST(MenuScript, FormsParseAndBadOnesNameTheProblem) {
  for (const char* good : {"choose menu \"A\"", "choose menu \"A\" \"B\" \"C\"",
                           "choose row 1 \"Application Windows\"", "expect menu \"A\"",
                           "expect menu \"A\" \"B\" absent", "expect menu \"checked\" checked",
                           "choose menu \"A\" grid 1 cell 2", "expect menu grid 2 cells 0",
                           "expect dock \"/A\"", "expect dock \"~/A\" absent"})
    EXPECT_TRUE(driver::parseDesktopScript(good, "s").ok()) << good;
  // Each pair is a line and a piece of the error its parse must report.
  expectRefused({
      {"choose menu", "usage: choose menu \"TITLE\" [\"TITLE\"...]"},
      {"choose", "usage: choose row N \"NAME\""},
      {"choose row 0 \"X\"", "usage: choose row N \"NAME\" (a row number from 1)"},
      {"choose rows 1 \"X\"", "usage: choose row N \"NAME\""},
      {"expect menu", "usage: expect menu \"TITLE\"... [checked|unchecked|disabled|absent]"},
      // A lone state word is the state, not a title.
      {"expect menu \"checked\"", "usage: expect menu"},
      {"expect menu absent", "usage: expect menu"},
      {"choose menu \"A\" grid 0 cell 1", "(N and M are numbers from 1)"},
      {"choose menu grid 1 cell x", "(N and M are numbers from 1)"},
      {"expect menu \"A\" grid 1 cells -1", "(N a number from 1, COUNT from 0)"},
      {"expect dock", "usage: expect dock \"PATH\" [absent]"},
      {"expect dock \"/A\" gone", "usage: expect dock"},
      {"expect dock \"A\"", "expect dock takes an absolute path or one beginning with ~/"},
  });
}

// The run command on a desktop whose second running application lies in the
// home folder, so "Show in Finder..." has something to show.
class MenuRunTest : public QuorvantTest {
 protected:
  using Outcome = RunOutcome;
  // The application folder lies in the test's home, so "Show in Finder..." reveals a real path.
  std::string appPath() const { return home + "/Applications/Notes.app"; }
  // `extra`: more keys of the desktop file; `settings`: more settings.
  Outcome play(const std::string& script, const std::string& extra = "",
               const std::string& settings = "") {
    std::filesystem::create_directories(appPath());
    const std::string desktop = home + "/menus.json";
    // `extra` is spliced in just before "settings" and must end with a comma. `settings` follows
    // HasPerformedOneTimeStartUp and must begin with one.
    std::ofstream(desktop) << R"({"screens": [{"frame": [0, 0, 1440, 900]}],
      "applications": [
        {"bundleIdentifier": "com.apple.finder", "name": "Finder",
         "path": "/System/Library/CoreServices/Finder.app", "running": true},
        {"bundleIdentifier": "com.example.Notes", "name": "Notes", "path": ")" +
                                  appPath() + R"(", "running": true}],
      "front": "com.apple.finder",)" +
                                  extra + R"(
      "settings": {"HasPerformedOneTimeStartUp": true)" +
                                  settings + R"(},
      "home": {"files": [{"path": "Library/Preferences/com.velmora.quorvant.plist",
        "contents": "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>1.0</key><string>Welcomed</string></dict></plist>"}]}})";
    const std::string scriptPath = home + "/menus.script";
    std::ofstream(scriptPath) << script;
    const std::string command = std::string(QUORVANT_EXECUTABLE) + " --home " + home +
                                "/run-home --out " + home + "/out --script " + scriptPath +
                                " --desktop " + desktop + " 2>&1";
    // runCommandLine gives the exit status and, because of the 2>&1 redirect, stdout and stderr as
    // one text.
    Outcome outcome = runCommandLine(command);
    return outcome;
  }
};

// After the hint notice has gone: Command-Tab selects Notes, and a right
// click on it opens its configure menu.
const std::string kOpenTheMenu =
    "wait 7\n"
    "key down command\n"
    "tap tab\n"
    "wait 0.5\n"
    "expect selected \"Notes\"\n"
    "click row 1 item 2 right\n";

TEST_F(MenuRunTest, AConfigureMenuIsCheckedAndChosenFromByTitle) {
  auto outcome = play(kOpenTheMenu +
                      "expect menu \"Show in Finder...\"\n"
                      "expect menu \"Show in Finder...\" unchecked\n"
                      "expect menu \"Finder Tags\"\n"
                      "expect menu \"Move to Dropbox\" absent\n"
                      "choose menu \"Show in Finder...\"\n"
                      "key up command\n");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  // The pick shows up in the output as a "reveal" line for the application's path.
  EXPECT_NE(outcome.output.find("reveal " + appPath()), std::string::npos) << outcome.output;
}

TEST_F(MenuRunTest, FailuresEndTheRunWithOneAndMalformedLinesWithTwo) {
  struct Case {
    std::string script;
    int status;
    const char* output;
  } cases[] = {
      {kOpenTheMenu + "expect menu \"Finder Tags\" absent\n", 1,
       "found:    menu \"Finder Tags\" unchecked"},
      {kOpenTheMenu + "choose menu \"Show\"\n", 1,
       "error choose menu: the menu has no entry \"Show\" (entries: \"Show in Finder...\", "
       "\"Get Info in Finder...\", \"Finder Tags\""},
      {kOpenTheMenu + "choose menu \"Show in Finder...\" \"Now\"\n", 1,
       "error choose menu: \"Show in Finder...\" has no submenu"},
      {"wait 1\nchoose menu \"Show in Finder...\"\n", 1, "error choose menu: no menu is open"},
      {"wait 1\nchoose menu\n", 2, "menus.script:2: usage: choose menu"},
  };
  // Each case also checks that no "reveal" appears: a failed or refused line must not run the Show
  // in Finder action.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto outcome = play(c.script);
    EXPECT_EQ(outcome.status, c.status) << outcome.output;
    EXPECT_NE(outcome.output.find(c.output), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("reveal"), std::string::npos) << outcome.output;
  }
}

// "Remove From Dock" on an application in the Dock: the Dock restarts without
// its tile, and the menu offers "Add to Dock" the next time.
TEST_F(MenuRunTest, RemoveFromDockTakesTheTileOutOfTheDock) {
  // Both "~/Downloads/" and "~/Downloads" pass, with and without the trailing slash. After the
  // removal the menu is opened again to show the other entry.
  auto outcome = play(kOpenTheMenu + "expect dock \"" + appPath() +
                          "\"\n"
                          "expect dock \"~/Downloads/\"\n"
                          "expect menu \"Add to Dock\" absent\n"
                          "choose menu \"Remove From Dock\"\n"
                          "expect dock \"" +
                          appPath() +
                          "\" absent\n"
                          "expect dock \"~/Downloads\"\n"
                          "expect script \"tell application \\\"Dock\\\" to quit\"\n"
                          "click row 1 item 2 right\n"
                          "expect menu \"Add to Dock\"\n"
                          "expect menu \"Remove From Dock\" absent\n"
                          "tap escape\n"
                          "key up command\n",
                      R"("dock": {"items": ["com.apple.finder", "com.example.Notes",
                                           {"path": "~/Downloads"}]},)",
                      R"(, "IncludeDockConfigureMenuOptions": true)");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  // The restart shows up as a quit of the Dock in the output.
  EXPECT_NE(outcome.output.find("quit com.apple.dock"), std::string::npos) << outcome.output;
}

}  // namespace

namespace {

// The styled entry is found and chosen by the text it shows. Its plain title is not found, but the
// action still receives the plain title.
TEST_F(MenuCommandsTest, AnEntryWithPlainAndBoldTextIsPickedByItsWholeText) {
  auto styled = entry("Set 'Stuff' as Default");
  AttributedString title;
  title.append("Make Command-Tab activate ", Font::systemFontOfSize(14));
  title.append("Stuff", Font::boldSystemFontOfSize(14));
  styled->setAttributedTitle(title);
  // Inserted at 0, it heads the titles that found lists.
  menu->insertItem(styled, 0);
  std::vector<driver::ExpectOutcome> seen;
  bool ran = false;
  play({[&] {
    seen.push_back(expect("expect menu \"Make Command-Tab activate Stuff\""));
    seen.push_back(expect("expect menu \"Set 'Stuff' as Default\" absent"));
    seen.push_back(expect("expect menu \"Nope\" absent"));
    ran = player.execute(line("choose menu \"Make Command-Tab activate Stuff\""));
  }});
  EXPECT_TRUE(popUp());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].held) << seen[0].found;
  EXPECT_TRUE(seen[1].held) << seen[1].found;
  // Index 2 lists the level by shown text, so the styled entry appears first, ahead of "Open".
  EXPECT_NE(seen[2].found.find("\"Make Command-Tab activate Stuff\", \"Open\""), std::string::npos)
      << seen[2].found;
  EXPECT_TRUE(ran);
  EXPECT_EQ(chosen, std::vector<std::string>{"Set 'Stuff' as Default"});
  EXPECT_TRUE(errors().empty());
  // Laid out by the text it shows, not by its plain title.
  auto plain = Menu::make();
  plain->addItem(MenuItem::make("Set 'Stuff' as Default"));
  auto shown = Menu::make();
  auto copy = MenuItem::make("Set 'Stuff' as Default");
  copy->setAttributedTitle(title);
  shown->addItem(copy);
  // Width follows the attributed text, which is longer than the plain title and partly bold.
  EXPECT_GT(shown->size().width, plain->size().width);
}

}  // namespace

}  // namespace menu_script_tests
