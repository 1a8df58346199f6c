// The keep-running rules by day and hour, the words the quit confirmation is
// built from, the automation choices as stored in the applications file, the
// effective front application's fallbacks, and the application menu's layout
// and scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "ApplicationManager/Application.h"
#include "ApplicationManager/ApplicationManager.h"
#include "Item/Applications/ApplicationItem.h"
#include "WindowManager/WindowManager.h"
#include "application/Item/ItemFixture.h"
#include "platform/Clock.h"
#include "platform/TimeZone.h"
#include "platform/Menu.h"
#include "platform/ProcessManager.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"

namespace application_automation_tests {

using platform::RunningApplication;
using platform::sim::SimEvents;
using platform::sim::SimWorkspace;

namespace {

// Monday is 0, so setWallClock's `day * 86400` counts whole days from the Monday midnight. The
// order must match `names` in dayName and the Monday-to-Sunday columns of the phrase table.
enum Day { Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday };

// Local days and hours, read in UTC so that the table holds on any machine.
class AutomationTest : public ItemTest {
 protected:
  // TZ is switched to UTC before the base SetUp, so everything the fixture starts already reads
  // local time as UTC; tzset makes the C library take the new value.
  void SetUp() override {
    // An unset TZ leaves savedTimeZone_ empty, so TearDown removes TZ instead of setting it to an
    // empty value.
    if (const char* tz = std::getenv("TZ")) savedTimeZone_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
    ItemTest::SetUp();
    // All six are installed, but only the Finder and Alpha are launched here; Beta and the
    // calendar, mail and music applications are launched by the tests that need them.
    for (auto [id, name] : {std::pair{"com.apple.finder", "Finder"},
                            {"com.example.a", "Alpha"},
                            {"com.example.b", "Beta"},
                            {"com.apple.iCal", "Calendar"},
                            {"com.apple.mail", "Mail"},
                            {"com.apple.iTunes", "iTunes"}})
      installApplication(id, name);
    (void)SimWorkspace::shared().launch("com.apple.finder");
    (void)SimWorkspace::shared().launch("com.example.a");
    // Lets the launches above be seen before any test runs.
    settle();
  }
  // The base teardown runs while TZ still reads UTC; the saved zone is put back only afterwards.
  void TearDown() override {
    ItemTest::TearDown();
    if (savedTimeZone_)
      setenv("TZ", savedTimeZone_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // Puts the wall clock at a day of the week of 5-11 January 2026 (Monday to
  // Sunday) and a time, leaving the run loop's own time where it is.
  static void setWallClock(Day day, int hour, int minute) {
    constexpr double kMondayMidnight = 1767571200.0;  // 2026-01-05 00:00 UTC
    // A worked case: Friday 17:59 is 4*86400 + 17*3600 + 59*60 = 410340 seconds after the Monday
    // midnight.
    const double wall =
        kMondayMidnight + static_cast<int>(day) * 86400.0 + hour * 3600.0 + minute * 60.0;
    // The new clock is built from the gap between the wanted wall time and the current reading,
    // then set to that current reading, so now() does not jump while the wall time lands on
    // `wall`.
    const double monotonic = platform::clock().now();
    auto clock = std::make_shared<platform::ManualClock>(wall - monotonic);
    clock->setNow(monotonic);
    // Each call installs a fresh clock for the whole process, so repeated calls in a loop do not
    // add up.
    platform::setClock(clock);
  }
  // Each call builds a new item; the path comes from the name, so "Alpha" gives
  // "/Applications/Alpha.app".
  std::shared_ptr<ApplicationItem> itemFor(const std::string& id, const std::string& name) {
    return ApplicationItem::itemWithFrame(kFrame, id, name, "/Applications/" + name + ".app");
  }
  using Entries = std::vector<std::shared_ptr<platform::MenuItem>>;
  // Separators become "-" so that a menu's layout can be compared as a plain list of strings.
  static std::vector<std::string> titles(const Entries& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries)
      out.push_back(entry->isSeparatorItem() ? "-" : entry->title());
    return out;
  }
  // Returns the first non-separator entry whose title matches exactly, or null; choose asserts on
  // that null.
  static std::shared_ptr<platform::MenuItem> find(const Entries& entries,
                                                  const std::string& title) {
    for (const auto& entry : entries)
      if (!entry->isSeparatorItem() && entry->title() == title) return entry;
    return nullptr;
  }
  // A failed ASSERT here returns only from this helper, not from the calling test. The action is
  // called with the entry itself as its argument.
  static void choose(const std::shared_ptr<platform::MenuItem>& entry) {
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->action());
    entry->action()(entry);
  }

 private:
  std::optional<std::string> savedTimeZone_;
};

const char* dayName(Day day) {
  static const char* names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                "Friday", "Saturday", "Sunday"};
  return names[day];
}

// The settings run 0 to 6 as in the phrase list of the next test; 6 and -1 never apply.
TEST_F(AutomationTest, KeepRunningAppliesOnItsDaysAndHours) {
  struct Case {
    int setting;
    Day day;
    int hour, minute;
    bool applies;
  };
  // Edges: setting 2 holds from 8:00 up to but not including 18:00 on Monday to Friday. Setting 5
  // holds from 18:00 to the end of a work day. Setting 3 holds on all of Monday to Friday, and
  // setting 4 on all of Saturday and Sunday.
  const Case cases[] = {
      {2, Friday, 17, 59, true},   {2, Friday, 18, 0, false},    {2, Monday, 8, 0, true},
      {2, Monday, 7, 59, false},   {2, Saturday, 12, 0, false},  {2, Sunday, 12, 0, false},
      {5, Wednesday, 18, 0, true}, {5, Wednesday, 23, 59, true}, {5, Wednesday, 17, 59, false},
      {5, Saturday, 20, 0, false}, {5, Sunday, 20, 0, false},    {3, Monday, 0, 0, true},
      {3, Friday, 23, 59, true},   {3, Saturday, 12, 0, false},  {3, Sunday, 12, 0, false},
      {4, Saturday, 0, 0, true},   {4, Sunday, 23, 59, true},    {4, Monday, 12, 0, false},
      {4, Friday, 23, 59, false},  {1, Sunday, 3, 0, true},      {1, Wednesday, 12, 0, true},
      {0, Monday, 12, 0, false},   {6, Monday, 12, 0, false},    {-1, Saturday, 12, 0, false},
  };
  // The clock is set before the record is made, and each case gets a new record.
  for (const Case& c : cases) {
    setWallClock(c.day, c.hour, c.minute);
    auto record = Application::applicationWithBundleIdentifier("com.example.a");
    record->setEnsureRunningSetting(c.setting);
    EXPECT_EQ(record->shouldBeEnsuredToBeRunning(), c.applies)
        << "setting " << c.setting << " on " << dayName(c.day) << " at " << c.hour << ":"
        << c.minute;
  }
}

TEST_F(AutomationTest, KeepRunningReadsTheDaysOfTheDesktopsZone) {
  // Friday 23:30 in UTC is already Saturday in Berlin.
  setWallClock(Friday, 23, 30);
  // The wall clock stays fixed and only the zone moves: Friday 23:30 UTC is Saturday 00:30 in
  // Berlin in January. So the weekend setting (4) holds and the week-day setting (3) does not.
  ASSERT_TRUE(platform::setLocalTimeZone("Europe/Berlin"));
  auto record = Application::applicationWithBundleIdentifier("com.example.a");
  record->setEnsureRunningSetting(4);
  EXPECT_TRUE(record->shouldBeEnsuredToBeRunning());
  record->setEnsureRunningSetting(3);
  EXPECT_FALSE(record->shouldBeEnsuredToBeRunning());
  // Puts the zone back so that later tests read days in UTC again.
  ASSERT_TRUE(platform::setLocalTimeZone("UTC"));
}

TEST_F(AutomationTest, PhrasesAndTheNextEligibleDay) {
  // Indexed by the setting; setting 6 has no phrase at all.
  const std::optional<std::string> phrases[] = {
      "never",        "at all times",    "during work days (8 to 6)",
      "on week days", "on weekend days", "on work day evenings",
      std::nullopt};
  // Columns Monday to Sunday.
  struct Row {
    int setting;
    const char* days[7];
  };
  // Each day is read at noon. Setting 4 gives "tomorrow" on Friday (Saturday comes next) and
  // "Saturday" on Sunday. Setting 2 gives "Monday" on Friday and Saturday. Setting 0 reads "never"
  // but 6 reads "Never", and the test holds both spellings.
  const Row table[] = {
      {0, {"never", "never", "never", "never", "never", "never", "never"}},
      {1, {"tomorrow", "tomorrow", "tomorrow", "tomorrow", "tomorrow", "tomorrow", "tomorrow"}},
      {2, {"tomorrow", "tomorrow", "tomorrow", "tomorrow", "Monday", "Monday", "tomorrow"}},
      {3, {"tomorrow", "tomorrow", "tomorrow", "tomorrow", "Monday", "Monday", "tomorrow"}},
      {4, {"Saturday", "Saturday", "Saturday", "Saturday", "tomorrow", "tomorrow", "Saturday"}},
      {5, {"tomorrow", "tomorrow", "tomorrow", "tomorrow", "Monday", "Monday", "tomorrow"}},
      {6, {"Never", "Never", "Never", "Never", "Never", "Never", "Never"}},
  };
  // One record per row; only the wall clock changes between the day columns.
  for (const Row& row : table) {
    auto record = Application::applicationWithBundleIdentifier("com.example.a");
    record->setEnsureRunningSetting(row.setting);
    EXPECT_EQ(record->ensureRunningSettingQualifierText(), phrases[row.setting])
        << "setting " << row.setting;
    for (int day = Monday; day <= Sunday; ++day) {
      setWallClock(static_cast<Day>(day), 12, 0);
      EXPECT_EQ(record->dayAtWhichNextEligibleToAutoRun(), row.days[day])
          << "setting " << row.setting << " on " << dayName(static_cast<Day>(day));
    }
  }
}

TEST_F(AutomationTest, TheQuitConfirmationNamesTheRuleAndTheNextDay) {
  struct Case {
    int setting;
    Day day;
    int hour;
    const char* informative;  // null: no confirmation, the application quits
  };
  // Sunday 10:00 with the weekend rule and Friday 10:00 with the work-day rule both fall inside
  // their rule, so quitting asks first. Friday 18:00 is past the work-day hours, so the quit goes
  // ahead without a question.
  const Case cases[] = {
      {4, Sunday, 10,
       "Alpha is configured to be automatically running on weekend days.  If you quit it now, it "
       "will stay quit until Saturday (when it becomes elligible again to auto-run) or until you "
       "open it yourself."},
      {2, Friday, 10,
       "Alpha is configured to be automatically running during work days (8 to 6).  If you quit "
       "it now, it will stay quit until Monday (when it becomes elligible again to auto-run) or "
       "until you open it yourself."},
      {2, Friday, 18, nullptr},
  };
  auto manager = quorvant->applicationManager();
  for (const Case& c : cases) {
    // Relaunches Alpha only when an earlier case left it quit.
    if (RunningApplication::runningApplicationsWithBundleIdentifier("com.example.a").empty()) {
      (void)SimWorkspace::shared().launch("com.example.a");
      settle();
    }
    setWallClock(c.day, c.hour, 0);
    // Set through the manager, as the menu would set it, rather than on a separate record.
    manager->setEnsureRunningSetting(c.setting, "com.example.a");
    std::string message, informative;
    // Queued before quit() so that it runs while a confirmation is up. It reads the alert's texts
    // and then answers it.
    platform::RunLoop::main().enqueue([&] {
      auto alerts = platform::sim::SimAlerts::shared().runningAlerts();
      if (alerts.size() != 1u) return;  // no question asked
      message = alerts[0]->messageText();
      informative = alerts[0]->informativeText();
      // Cancel is the answer, so a case that asks must leave Alpha running.
      platform::sim::SimInput::shared().queueAnswer("Cancel");
    });
    itemFor("com.example.a", "Alpha")->quit();
    const bool quit =
        RunningApplication::runningApplicationsWithBundleIdentifier("com.example.a").empty();
    if (c.informative) {
      EXPECT_EQ(message, "Quit Application");
      EXPECT_EQ(informative, c.informative);
      EXPECT_FALSE(quit);
    } else {
      EXPECT_TRUE(message.empty()) << informative;
      EXPECT_TRUE(quit);
    }
    platform::RunLoop::main().advanceBy(0);  // lets a watcher that found no alert go
  }
}

// The applications file as stored now, read without the manager.
std::optional<platform::PlistDictionary> storedRecord(const std::string& id) {
  // The file is read straight from disk, so the checks see what was written and not what the
  // manager holds in memory.
  auto root = platform::readPlistDictionaryFile(ApplicationManager::savedStatePath());
  if (!root) return std::nullopt;
  const auto* states = platform::find(*root, "ApplicationStatesArrayKey");
  // A missing file, a missing array or no matching entry all give nullopt; entries that are not
  // dictionaries are skipped, and the first match wins.
  if (!states || !states->array()) return std::nullopt;
  for (const auto& state : *states->array()) {
    const auto* dictionary = state.dictionary();
    if (!dictionary) continue;
    const auto* identifier = platform::find(*dictionary, "BundleIdentifierKey");
    if (identifier && identifier->string() && *identifier->string() == id) return *dictionary;
  }
  return std::nullopt;
}

TEST_F(AutomationTest, EachAutomationChoiceIsStoredAtOnceAndReadBackAtTheNextStart) {
  struct Case {
    const char* parent;  // null: a toggle at the top level
    const char* choice;
    const char* key;
    platform::PlistValue stored;
  };
  // The stored numbers follow the choices: "Week Days" is setting 3, "Immediately" is a hide
  // duration of 0, and "After 30 Minutes" is 30.
  const Case cases[] = {
      {"Auto Ensure is Running", "Week Days", "EnsureRunningSettingKey", platform::PlistValue(3)},
      {"Auto Hide When in Background", "Immediately", "AutoHideDurationKey",
       platform::PlistValue(0)},
      {"Auto Quit When Idle", "After 30 Minutes", "AutoQuitDurationKey", platform::PlistValue(30)},
      {nullptr, "Bring Windows Forward Together", "BringWindowsForwardTogetherKey",
       platform::PlistValue(true)},
      {nullptr, "Prevent Sleep When in Front", "PreventSleepWhenInFrontKey",
       platform::PlistValue(true)},
  };
  auto item = itemFor("com.example.b", "Beta");
  for (const Case& c : cases) {
    // The menu is rebuilt for each case, so each choice starts from a freshly built menu.
    auto entries = item->configureMenuItems();
    if (c.parent) {
      auto parent = find(entries, c.parent);
      ASSERT_TRUE(parent) << c.parent;
      choose(find(parent->submenu()->items(), c.choice));
    } else {
      choose(find(entries, c.choice));
    }
    // Read right after the choice, with no run-loop turn in between, so the save has to happen at
    // once.
    auto record = storedRecord("com.example.b");
    ASSERT_TRUE(record) << c.choice;
    const auto* value = platform::find(*record, c.key);
    ASSERT_TRUE(value) << c.key;
    EXPECT_EQ(*value, c.stored) << c.choice;
  }

  // A new start reads them back: every choice checked again.
  quorvant.reset();
  quorvant = Quorvant::quorvantWithAppDelegate(nullptr);
  auto entries = itemFor("com.example.b", "Beta")->configureMenuItems();
  for (const Case& c : cases) {
    if (!c.parent) {
      // Top-level toggles carry their own check mark; for a submenu choice, both the parent and
      // the choice must be on.
      EXPECT_EQ(find(entries, c.choice)->state(), platform::kOnState) << c.choice;
      continue;
    }
    auto parent = find(entries, c.parent);
    EXPECT_EQ(parent->state(), platform::kOnState) << c.parent;
    EXPECT_EQ(find(parent->submenu()->items(), c.choice)->state(), platform::kOnState) << c.choice;
  }
}

TEST_F(AutomationTest, AnUnknownFrontProcessAndPassedOverEntries) {
  auto manager = quorvant->applicationManager();
  // No information about a process: it counts under a name no record has.
  EXPECT_EQ(manager->bundleIdentifierFromProcessSerialNumber(
                platform::ProcessSerialNumber{0x7fff, 0x7fff}),
            "????");

  // With this program in front, entries that no longer run are passed over
  // for the first one that does, and stay in the list.
  (void)SimWorkspace::shared().launch("com.example.b");
  settle();
  ASSERT_TRUE(SimWorkspace::shared().activate("com.example.a"));
  ASSERT_EQ(manager->getEffectiveFrontApplicationBundleIdentifier(), "com.example.a");
  // An identifier that is not running is put at the head of the recent list.
  manager->addMostRecentEffectiveFrontMostApplicationBundleIdentifier("com.example.gone");
  // With this program in front, the manager falls back through the recent list past the entry that
  // no longer runs.
  ASSERT_TRUE(RunningApplication::currentApplication()->activateWithOptions(0));
  EXPECT_EQ(manager->getEffectiveFrontApplicationBundleIdentifier(), "com.example.a");
  const auto& list = manager->recentFrontMostApplicationBundleIdentifiers();
  ASSERT_FALSE(list.empty());
  // The passed-over entry stays at the head, and the fallback does not add Alpha a second time.
  EXPECT_EQ(list.front(), "com.example.gone");
  EXPECT_EQ(std::count(list.begin(), list.end(), "com.example.a"), 1);
}

TEST_F(AutomationTest, TheMenuOfARunningApplicationInOrder) {
  ASSERT_TRUE(SimWorkspace::shared().addWindow("com.example.a", "Report",
                                               platform::Rect(100, 100, 400, 300)));
  // Makes the window manager know the new window, so that "Report" shows up as the last entry.
  quorvant->windowManager()->updateWindows();
  settle();
  auto entries = itemFor("com.example.a", "Alpha")->configureMenuItems();
  auto list = titles(entries);
  // The file system item's own entries come first, up to its last one.
  auto hide = std::find(list.begin(), list.end(), "Hide");
  ASSERT_NE(hide, list.end());
  ASSERT_NE(hide, list.begin());
  EXPECT_EQ(*(hide - 1), "-");
  EXPECT_EQ(
      std::vector<std::string>(hide, list.end()),
      (std::vector<std::string>{"Hide", "Hide Others", "-", "Auto Ensure is Running",
                                "Auto Hide When in Background", "Auto Quit When Idle", "-",
                                "Bring Windows Forward Together", "Prevent Sleep When in Front",
                                "-", "Quit", "Force Quit...", "-", "Report"}));
  // The tags tell the two quit entries apart.
  EXPECT_EQ(find(entries, "Quit")->tag(), 1);
  EXPECT_EQ(find(entries, "Force Quit...")->tag(), 2);
}

TEST_F(AutomationTest, CalendarMailAndMusicCommandsSendTheirScripts) {
  for (const char* id : {"com.apple.iCal", "com.apple.mail", "com.apple.iTunes"})
    (void)SimWorkspace::shared().launch(id);
  settle();
  struct Case {
    const char* id;
    const char* name;
    const char* entry;
    // The calendar and mail entries send their scripts only after 0.5 seconds; the music entry
    // sends at once.
    double delay;
    std::vector<std::string> scripts;
  };
  const std::string canPlay =
      "tell application \"iTunes\"\nset savedPlayState to player state\nplay\n"
      "if player state is not playing then\nset view of browser window 1 to user playlist "
      "\"Music\"\nend if\nif savedPlayState is stopped then\nstop\nend if\n"
      "if savedPlayState is paused then\npause\nend if\nend tell";
  // "Previous Song" sends two scripts in order: first canPlay, then the one that steps back.
  const Case cases[] = {
      {"com.apple.iCal",
       "Calendar",
       "New Event...",
       0.5,
       {"tell application \"Calendar\" to activate\ntell application \"System Events\"\n"
        "tell process \"Calendar\"\nclick menu item \"New Event\" of menu 1 of menu bar item "
        "\"File\" of menu bar 1\nend tell\nend tell"}},
      {"com.apple.mail",
       "Mail",
       "New Mail Message...",
       0.5,
       {"tell application \"Mail\" to activate\ntell application \"System Events\"\n"
        "tell process \"Mail\"\nclick menu item \"New Message\" of menu 1 of menu bar item "
        "\"File\" of menu bar 1\nend tell\nend tell"}},
      {"com.apple.iTunes",
       "iTunes",
       "Previous Song",
       0,
       {canPlay,
        "tell application \"iTunes\"\nset savedPlayState to player state\nback track\nback "
        "track\nif savedPlayState is playing and player state is not playing then\nplay\n"
        "end if\nend tell"}},
  };
  for (const Case& c : cases) {
    auto item = itemFor(c.id, c.name);
    auto entries = item->configureMenuItems();
    auto list = titles(entries);
    auto at = std::find(list.begin(), list.end(), c.entry);
    ASSERT_NE(at, list.end()) << c.entry;
    // Each command entry starts a group after a separator.
    EXPECT_EQ(*(at - 1), "-") << c.entry;
    SimEvents::shared().clear();
    choose(find(entries, c.entry));
    // Nothing may be sent 0.01 seconds before the delay ends; the advance after this block
    // completes the delay. For a delay of 0, that advance alone is enough.
    if (c.delay > 0) {
      EXPECT_TRUE(SimEvents::shared().textsOfKind("script").empty()) << c.entry;
      advance(c.delay - 0.01);
      EXPECT_TRUE(SimEvents::shared().textsOfKind("script").empty()) << c.entry;
    }
    advance(0.01);
    EXPECT_EQ(SimEvents::shared().textsOfKind("script"), c.scripts) << c.entry;
  }
}

}  // namespace

}  // namespace application_automation_tests
