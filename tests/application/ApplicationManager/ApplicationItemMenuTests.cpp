/*
 * Checks the context menu that an ApplicationItem builds with configureMenuItems, running against
 * a simulated workspace and desktop. The fixture installs six applications and launches only
 * Finder and Alpha, so Beta is the one that is installed but not running. Each test builds an
 * item, finds entries by title, and fires their actions through choose. It then checks the
 * simulated event log, the settings stored by the ApplicationManager, or which applications are
 * running. Many actions take effect a moment later, so tests call advance and settle on the
 * simulated clock before looking for the effect.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ApplicationManager/ApplicationManager.h"
#include "Item/Applications/ApplicationItem.h"
#include "WindowManager/Window.h"
#include "WindowManager/WindowManager.h"
#include "application/Item/ItemFixture.h"
#include "platform/KeyCodes.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"

namespace application_item_menu_tests {

using platform::MenuItem;
using platform::RunningApplication;
using platform::sim::SimEvents;
using platform::sim::SimWorkspace;

namespace {

using Entries = std::vector<std::shared_ptr<MenuItem>>;

// Fixture shared by every menu test; ItemTest supplies the simulated home folder, kFrame, the
// quorvant instance and the clock helpers used here.
class ApplicationItemMenuTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    // Each installed application exercises a special menu below: Finder's folders, iTunes' song
    // commands, Skype's hang-up and System Preferences' panes.
    for (auto [id, name] : {std::pair{"com.apple.finder", "Finder"},
                            {"com.example.a", "Alpha"},
                            {"com.example.b", "Beta"},
                            {"com.apple.iTunes", "iTunes"},
                            {"com.skype.skype", "Skype"},
                            {"com.apple.systempreferences", "System Preferences"}})
      installApplication(id, name);
    (void)SimWorkspace::shared().launch("com.apple.finder");
    (void)SimWorkspace::shared().launch("com.example.a");
    // Lets the launch notifications reach the program before any test builds an item, so Finder
    // and Alpha already count as running.
    settle();
  }
  // The bundle path is built from the display name, e.g. "Beta" gives "/Applications/Beta.app",
  // which matches where installApplication placed it.
  std::shared_ptr<ApplicationItem> itemFor(const std::string& id, const std::string& name) {
    return ApplicationItem::itemWithFrame(kFrame, id, name, "/Applications/" + name + ".app");
  }
  // Separators become "-" so that whole menu layouts can be compared as string lists, as the
  // ensure-running submenu check does.
  static std::vector<std::string> titles(const Entries& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries)
      out.push_back(entry->isSeparatorItem() ? "-" : entry->title());
    return out;
  }
  // Returns the first non-separator entry whose title matches exactly, or nullptr, which choose
  // and the ASSERTs then report as a failure.
  static std::shared_ptr<MenuItem> find(const Entries& entries, const std::string& title) {
    for (const auto& entry : entries)
      if (!entry->isSeparatorItem() && entry->title() == title) return entry;
    return nullptr;
  }
  // The ASSERTs inside this void helper return only from the helper, so the test goes on after a
  // failure. The action receives the entry itself as its sender.
  static void choose(const std::shared_ptr<MenuItem>& entry) {
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->action());
    entry->action()(entry);
  }
  // The checked entry of a parent's submenu.
  static std::string checkedChoice(const std::shared_ptr<MenuItem>& parent) {
    // Concatenates the titles of every entry in the on state. Comparing the result with one title
    // therefore also proves that exactly that one is checked; an unchecked submenu gives "".
    std::string checked;
    for (const auto& entry : parent->submenu()->items())
      if (entry->state() == platform::kOnState) checked += entry->title();
    return checked;
  }
  // True when at least one instance with this bundle identifier runs.
  static bool running(const std::string& id) {
    return !RunningApplication::runningApplicationsWithBundleIdentifier(id).empty();
  }
};

// Plain linear search over a list of titles.
bool contains(const std::vector<std::string>& list, const std::string& title) {
  return std::find(list.begin(), list.end(), title) != list.end();
}

// Finder gets the folder shortcuts and a Relaunch entry in place of Quit. Because Finder is always
// running, the automation entries for ensure-running and auto-quit are left out.
TEST_F(ApplicationItemMenuTest, TheFindersMenuHasFoldersAndRelaunchButNoQuitOrAutoRunning) {
  // Creates Documents under the fixture's home folder; the entry's represented object must be that
  // path.
  makeFolder("Documents");
  auto finder = itemFor("com.apple.finder", "Finder");
  auto entries = finder->configureMenuItems();
  auto list = titles(entries);
  for (const char* title :
       {"Hide", "Hide Others", "Applications", "Documents", "Downloads", "Desktop", "Movies",
        "Music", "Pictures", "Utilities", "Go To Folder...", "Connect To Server...",
        "Auto Hide When in Background", "Bring Windows Forward Together",
        "Prevent Sleep When in Front", "Relaunch..."})
    EXPECT_TRUE(contains(list, title)) << title;
  for (const char* title :
       {"Auto Ensure is Running", "Auto Quit When Idle", "Quit", "Show in Finder..."})
    EXPECT_FALSE(contains(list, title)) << title;
  // Relaunch carries the force-quit tag. The force-quit test below shows that choosing it brings
  // up the Force Quit question.
  EXPECT_EQ(find(entries, "Relaunch...")->tag(), kForceQuitMenuItemTag);
  EXPECT_EQ(std::any_cast<std::string>(find(entries, "Documents")->representedObject()),
            home + "/Documents");
  // Utilities points into /Applications, not into the home folder.
  EXPECT_EQ(std::any_cast<std::string>(find(entries, "Utilities")->representedObject()),
            "/Applications/Utilities");

  // Cleared so that only the reveal caused by this choice is counted.
  SimEvents::shared().clear();
  // Choosing a folder entry reveals its represented path.
  choose(find(entries, "Documents"));
  EXPECT_EQ(SimEvents::shared().textsOfKind("reveal"),
            std::vector<std::string>{home + "/Documents"});
}

// Beta is installed but not running, so it gets no running-only entries.
TEST_F(ApplicationItemMenuTest,
       ANotRunningApplicationHasOnlyTheAutomationEntriesWithTheirDefaults) {
  auto entries = itemFor("com.example.b", "Beta")->configureMenuItems();
  auto list = titles(entries);
  for (const char* title : {"Hide", "Hide Others", "Quit", "Force Quit..."})
    EXPECT_FALSE(contains(list, title)) << title;
  EXPECT_TRUE(contains(list, "Show in Finder..."));
  struct Parent {
    const char* title;
    const char* checked;
  };
  // Each automation parent starts off, and its submenu checks the default choice.
  for (auto [title, checked] :
       {Parent{"Auto Ensure is Running", "Do Not Ensure Running"},
        Parent{"Auto Hide When in Background", "Never"}, Parent{"Auto Quit When Idle", "Never"}}) {
    auto parent = find(entries, title);
    ASSERT_TRUE(parent) << title;
    EXPECT_EQ(parent->state(), platform::kOffState) << title;
    // All three submenus carry the same fixed title.
    EXPECT_EQ(parent->submenu()->title(), "QuorvantSubMenu");
    EXPECT_EQ(checkedChoice(parent), checked) << title;
  }
  // The toggle entry is off by default as well.
  EXPECT_EQ(find(entries, "Bring Windows Forward Together")->state(), platform::kOffState);
}

// Each choice is stored by the manager and shows as checked in a freshly built menu.
TEST_F(ApplicationItemMenuTest, ChoicesAreStoredAndCheckedWhenTheMenuOpensAgain) {
  auto item = itemFor("com.example.b", "Beta");
  auto manager = quorvant->applicationManager();
  struct Case {
    const char* parent;
    const char* choice;
    int stored;
    // A pointer to a getter, so that one loop can check all three settings.
    int (ApplicationManager::*get)(const std::string&);
  };
  // The stored numbers imply the units: auto-hide "After 2 Minutes" is stored as 120 seconds,
  // while auto-quit "After 1 Hour" is stored as 60 minutes.
  for (auto c :
       {Case{"Auto Ensure is Running", "Weekend Days", 4,
             &ApplicationManager::getEnsureRunningSettingForApplicationWithBundleIdentifier},
        Case{"Auto Hide When in Background", "After 2 Minutes", 120,
             &ApplicationManager::getAutoHideDurationForApplicationWithBundleIdentifier},
        Case{"Auto Quit When Idle", "After 1 Hour", 60,
             &ApplicationManager::getAutoQuitDurationForApplicationWithBundleIdentifier}}) {
    // The menu is rebuilt for every check, so the state comes from the manager and not from
    // entries that were already chosen.
    auto parent = find(item->configureMenuItems(), c.parent);
    choose(find(parent->submenu()->items(), c.choice));
    EXPECT_EQ(((*manager).*c.get)("com.example.b"), c.stored) << c.choice;
    parent = find(item->configureMenuItems(), c.parent);
    // Once a non-default choice is made, the parent entry turns on.
    EXPECT_EQ(parent->state(), platform::kOnState) << c.parent;
    EXPECT_EQ(checkedChoice(parent), c.choice);
  }
  // "Weekend Days" (4) comes after "Week Day Evenings" (5).
  auto ensure =
      titles(find(item->configureMenuItems(), "Auto Ensure is Running")->submenu()->items());
  // Separators set "Always" and "Do Not Ensure Running" apart from the schedule choices.
  EXPECT_EQ(ensure, (std::vector<std::string>{"Always", "-", "Work Day Hours (8 to 6)", "Week Days",
                                              "Week Day Evenings (6 to Midnight)", "Weekend Days",
                                              "-", "Do Not Ensure Running"}));

  choose(find(find(item->configureMenuItems(), "Auto Hide When in Background")->submenu()->items(),
              "Never"));
  // "Never" stores -1, which is the same value as the no-record default.
  EXPECT_EQ(manager->getAutoHideDurationForApplicationWithBundleIdentifier("com.example.b"), -1);

  // Prevent Sleep is a toggle entry with no submenu; choosing it flips the stored flag.
  choose(find(item->configureMenuItems(), "Prevent Sleep When in Front"));
  EXPECT_TRUE(
      manager->getPreventSleepWhenInFrontForApplicationWithBundleIdentifier("com.example.b"));
  EXPECT_EQ(find(item->configureMenuItems(), "Prevent Sleep When in Front")->state(),
            platform::kOnState);
  // Stored at once, for the next start.
  EXPECT_TRUE(std::filesystem::exists(ApplicationManager::savedStatePath()));
}

// One window gets a snapshot up to 178 points on its long side, seven windows get up to 48. Each
// side must fall in (side-1, side].
TEST_F(ApplicationItemMenuTest, WindowEntriesShowSnapshotsSizedByTheirNumberAndRaiseTheWindow) {
  auto& ws = SimWorkspace::shared();
  auto item = itemFor("com.example.a", "Alpha");
  struct Case {
    int windows;
    double side;
  };
  int made = 0;
  for (auto [count, side] : {Case{1, 178}, Case{7, 48}}) {
    // The made counter persists across cases, so the second pass only adds windows 2 to 7 to the
    // existing one.
    while (made < count) {
      ++made;
      // Each window is shifted 40 points further right, giving every window a distinct frame.
      ASSERT_TRUE(ws.addWindow("com.example.a", "Window " + std::to_string(made),
                               platform::Rect(40.0 * made, 100, 400, 300)));
    }
    // The window manager must learn of the new windows before the menu is built, or no window
    // entries appear.
    quorvant->windowManager()->updateWindows();
    settle();
    auto entries = item->configureMenuItems();
    int shown = 0;
    for (const auto& entry : entries) {
      // rfind with position 0 is a prefix test, so only the "Window N" entries are counted.
      if (entry->isSeparatorItem() || entry->title().rfind("Window ", 0) != 0) continue;
      ++shown;
      ASSERT_TRUE(entry->image());
      const auto size = entry->image()->size();
      EXPECT_LE(std::max(size.width, size.height), side);
      // The lower bound shows the snapshot is scaled up to fill the side, not only capped by it.
      EXPECT_GT(std::max(size.width, size.height), side - 1) << count;
    }
    EXPECT_EQ(shown, count);
  }

  // The back window comes forward a moment after the panel goes.
  auto entries = item->configureMenuItems();
  auto back = find(entries, "Window 1");
  (void)SimWorkspace::shared().activate("com.apple.finder");
  SimEvents::shared().clear();
  choose(back);
  // Nothing is raised within the action itself.
  EXPECT_TRUE(SimEvents::shared().ofKind("raise").empty());
  advance(0.1);
  settle();
  // The raise event names the bundle identifier and the quoted window title.
  EXPECT_EQ(SimEvents::shared().textsOfKind("raise"),
            std::vector<std::string>{"com.example.a \"Window 1\""});
}

// Holding Option while the menu is open retitles the entries tagged Quit and Force Quit; releasing
// it turns them back.
TEST_F(ApplicationItemMenuTest, OptionRetitlesTheQuitEntriesWhileTheMenuIsOpen) {
  auto item = itemFor("com.example.a", "Alpha");
  auto menu = platform::Menu::make();
  for (const auto& entry : item->configureMenuItems()) menu->addItem(entry);
  // A leftover option flag is cleared when tracking begins.
  item->setOptionKeyMenuItemAlterationInProgress(true);
  item->menuTrackingWillBegin(menu);
  EXPECT_FALSE(item->optionKeyMenuItemAlterationInProgress());

  auto& input = platform::sim::SimInput::shared();
  // Lookups by tag still work after the titles change.
  auto quitTitle = [&] { return menu->itemWithTag(kQuitMenuItemTag)->title(); };
  auto forceTitle = [&] { return menu->itemWithTag(kForceQuitMenuItemTag)->title(); };
  EXPECT_EQ(quitTitle(), "Quit");
  input.postKey(platform::kVK_Option, true);
  item->menuTrackingIsContinuing(menu);
  EXPECT_EQ(quitTitle(), "Quit and Re-Open");
  EXPECT_EQ(forceTitle(), "Force Quit and Re-Open...");
  EXPECT_TRUE(item->optionKeyMenuItemAlterationInProgress());
  input.postKey(platform::kVK_Option, false);
  item->menuTrackingIsContinuing(menu);
  // After release the quit entry reads "Quit...", not the "Quit" it showed before Option was first
  // pressed.
  EXPECT_EQ(quitTitle(), "Quit...");
  EXPECT_EQ(forceTitle(), "Force Quit...");
  EXPECT_FALSE(item->optionKeyMenuItemAlterationInProgress());
}

// Force quit asks first, naming the application. With Option held, it relaunches the application
// two seconds later.
TEST_F(ApplicationItemMenuTest, ForceQuitAsksWithTheApplicationsNameAndReopensWithOption) {
  auto& input = platform::sim::SimInput::shared();
  auto finder = itemFor("com.apple.finder", "Finder");
  std::string message, informative;
  // The block can only see the alert if running the alert spins the main run loop. It records the
  // texts and answers Cancel.
  platform::RunLoop::main().enqueue([&] {
    auto alerts = platform::sim::SimAlerts::shared().runningAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    message = alerts[0]->messageText();
    informative = alerts[0]->informativeText();
    input.queueAnswer("Cancel");
  });
  choose(find(finder->configureMenuItems(), "Relaunch..."));
  EXPECT_EQ(message, "Force Quit");
  EXPECT_EQ(informative, "Are you sure you want to Force Quit Finder?");
  // Cancel leaves Finder running.
  EXPECT_TRUE(running("com.apple.finder"));

  auto alpha = itemFor("com.example.a", "Alpha");
  auto entries = alpha->configureMenuItems();
  // The option flag is set after the entries were built, so the action reads it at the moment of
  // the choice.
  alpha->setOptionKeyMenuItemAlterationInProgress(true);
  // Here the answer is queued before the choice, so the alert is answered as soon as it appears.
  input.queueAnswer("Force Quit");
  choose(find(entries, "Force Quit..."));
  EXPECT_FALSE(running("com.example.a"));
  // The relaunch is due at two seconds: it has not happened at 1.9 s, and it has happened at 2.0
  // s.
  advance(1.9);
  EXPECT_FALSE(running("com.example.a"));
  advance(0.1);
  EXPECT_TRUE(running("com.example.a"));

  // Gone before the choice: nothing to ask about.
  settle();
  auto stale = alpha->configureMenuItems();
  ASSERT_TRUE(SimWorkspace::shared().quit("com.example.a"));
  settle();
  SimEvents::shared().clear();
  // These entries were built while Alpha ran, and Alpha has quit since then.
  choose(find(stale, "Force Quit..."));
  EXPECT_TRUE(SimEvents::shared().ofKind("alert").empty());
}

// Hide Others brings Alpha forward and hides every other running application.
TEST_F(ApplicationItemMenuTest, HideOthersHidesEveryOtherApplication) {
  (void)SimWorkspace::shared().launch("com.example.b");
  settle();
  auto alpha = itemFor("com.example.a", "Alpha");
  choose(find(alpha->configureMenuItems(), "Hide Others"));
  settle();
  EXPECT_EQ(platform::Workspace::shared().frontmostApplication()->bundleIdentifier(),
            "com.example.a");
  // Beta and Finder end up hidden; Alpha, now in front, does not.
  for (auto [id, hidden] :
       {std::pair{"com.example.a", false}, {"com.example.b", true}, {"com.apple.finder", true}})
    EXPECT_EQ(RunningApplication::runningApplicationsWithBundleIdentifier(id)[0]->isHidden(),
              hidden)
        << id;
}

// Application-specific entries run scripts: some at once, some after a delay, and some bring their
// application forward only briefly.
TEST_F(ApplicationItemMenuTest, ApplicationCommandsRunTheirScripts) {
  (void)SimWorkspace::shared().launch("com.apple.iTunes");
  (void)SimWorkspace::shared().launch("com.skype.skype");
  (void)SimWorkspace::shared().activate("com.example.a");
  settle();
  // Re-reads the event log on every call.
  auto scripts = [] { return SimEvents::shared().textsOfKind("script"); };

  SimEvents::shared().clear();
  auto finder = itemFor("com.apple.finder", "Finder");
  choose(find(finder->configureMenuItems(), "Go To Folder..."));
  // Go To Folder is deferred; its script appears only after half a second.
  EXPECT_TRUE(scripts().empty());
  advance(0.5);
  ASSERT_EQ(scripts().size(), 1u);
  // The script clicks the menu item titled with the ellipsis character U+2026, not with three
  // dots.
  EXPECT_NE(scripts()[0].find("click menu item \"Go To Folder\u2026\" of menu 1 of menu bar item "
                              "\"Go\" of menu bar 1"),
            std::string::npos);

  SimEvents::shared().clear();
  auto music = itemFor("com.apple.iTunes", "iTunes");
  choose(find(music->configureMenuItems(), "Next Song"));
  // iTunes runs both scripts within the action.
  ASSERT_EQ(scripts().size(), 2u);  // at once: can it play, then the command
  EXPECT_NE(scripts()[0].find("set savedPlayState to player state"), std::string::npos);
  EXPECT_NE(scripts()[1].find("next track"), std::string::npos);

  // The application in front before the call comes back.
  ASSERT_TRUE(SimWorkspace::shared().activate("com.example.a"));
  settle();
  SimEvents::shared().clear();
  auto skype = itemFor("com.skype.skype", "Skype");
  // Hang Up brings Skype forward at once; Alpha returns to the front 0.1 s later.
  choose(find(skype->configureMenuItems(), "Hang Up"));
  ASSERT_EQ(scripts().size(), 1u);
  EXPECT_EQ(platform::Workspace::shared().frontmostApplication()->bundleIdentifier(),
            "com.skype.skype");
  advance(0.1);
  settle();
  EXPECT_EQ(platform::Workspace::shared().frontmostApplication()->bundleIdentifier(),
            "com.example.a");
}

// System Preferences lists the panes from the home Library in a Preferences submenu, directly
// followed by the Finder tags entry.
TEST_F(ApplicationItemMenuTest, SystemPreferencesListsPanesBeforeTheTagsEntry) {
  (void)SimWorkspace::shared().launch("com.apple.systempreferences");
  settle();
  // The .DS_Store file must not show up as a pane, and no pane may have an empty title.
  makeFolder("Library/PreferencePanes/Sound.prefPane");
  makeFile("Library/PreferencePanes/.DS_Store");
  auto entries = itemFor("com.apple.systempreferences", "System Preferences")->configureMenuItems();
  auto list = titles(entries);
  auto preferences = std::find(list.begin(), list.end(), "Preferences");
  ASSERT_NE(preferences, list.end());
  const auto index = static_cast<std::size_t>(preferences - list.begin());
  ASSERT_LT(index + 1, entries.size());
  // The entry right after Preferences carries the Finder tags tag.
  EXPECT_EQ(entries[index + 1]->tag(), kFinderTagsMenuItemTag);
  auto panes = titles(entries[index]->submenu()->items());
  ASSERT_FALSE(panes.empty());
  // The home pane, Sound, comes last.
  EXPECT_EQ(panes.back(), "Sound");
  EXPECT_FALSE(contains(panes, ".DS_Store"));
  EXPECT_FALSE(contains(panes, ""));

  // No such entry for other applications.
  EXPECT_FALSE(
      contains(titles(itemFor("com.example.a", "Alpha")->configureMenuItems()), "Preferences"));
}

}  // namespace

}  // namespace application_item_menu_tests
