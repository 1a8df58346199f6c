/*
 * Checks the ApplicationManager against a simulated desktop. It covers the pending-execution queue
 * that idle passes work through, the tick's wake time, tracking of the effective front application
 * and the recent list, hiding, bring-forward scripts, saving and reloading the settings file,
 * damaged files, and recent applications. The fixture installs five applications, one with a
 * quoted name and one UI-element agent, and launches Finder, Alpha and Beta, so Beta is in front.
 * A test creates the manager with make() only once its own setup is done. TearDown releases the
 * manager before the simulated desktop is torn down.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ApplicationManager/ApplicationManager.h"
#include "platform/KeyCodes.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/RunLoop.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimWorkspace.h"
#include "platform/testing/TestControls.h"
#include "support/SimDesktopTest.h"

namespace application_manager_tests {

using namespace platform;

namespace {

// Fixture with its own install helper, so background-only and UI-element flags can be set.
class ApplicationManagerTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    sim::resetDesktop();
    install("com.apple.finder", "Finder");
    install("com.example.a", "Alpha");
    install("com.example.b", "Beta");
    install("com.example.c", "Gamma \"Quoted\"");
    // Agent is a UI element, which the record test below relies on.
    install("com.example.agent", "Agent", false, true);
    auto& ws = sim::SimWorkspace::shared();
    (void)ws.launch("com.apple.finder");
    (void)ws.launch("com.example.a");
    (void)ws.launch("com.example.b");
    settle();
    // Cleared so that the setup launches do not show up in any test's events.
    sim::SimEvents::shared().clear();
  }
  void TearDown() override {
    // The manager is released first, while the simulated desktop still exists.
    manager.reset();
    SimDesktopTest::TearDown();
  }
  static void install(const std::string& id, const std::string& name, bool backgroundOnly = false,
                      bool uiElement = false) {
    sim::InstalledApplication app;
    app.bundleIdentifier = id;
    app.name = name;
    app.backgroundOnly = backgroundOnly;
    app.uiElement = uiElement;
    sim::SimWorkspace::shared().addInstalledApplication(app);
  }
  // settle lets the manager's initial work finish before the test acts.
  void make() {
    manager = ApplicationManager::applicationManager();
    settle();
  }
  // Queues a marker for the front application: it runs at the next pass.
  void queueMarker(const std::string& id, int& runs, std::int32_t flags = 0, double after = 15) {
    // runs is captured by reference, so it must stay alive until the manager runs or drops the
    // entry. after is the deadline in seconds, 15 by default.
    manager->executeBlockOnMainThread([&runs] { ++runs; }, id, after, flags);
  }
  std::vector<std::string> scripts() const {
    std::vector<std::string> out;
    for (auto& e : sim::SimEvents::shared().ofKind("script")) out.push_back(e.text);
    return out;
  }
  std::shared_ptr<ApplicationManager> manager;
};

// A termination skips the pass it triggers and the next three idle passes; the fourth runs the
// queued marker.
TEST_F(ApplicationManagerTest, ATerminationPausesItsCallAndTheThreeAfter) {
  make();
  int runs = 0;
  queueMarker("com.example.b", runs);
  ASSERT_TRUE(sim::SimWorkspace::shared().quit("com.example.a"));
  settle();  // the termination's own update is the shrinking call
  EXPECT_EQ(runs, 0);
  for (int i = 0; i < 3; ++i) manager->idle();
  EXPECT_EQ(runs, 0);
  manager->idle();
  EXPECT_EQ(runs, 1);
}

// On the real clock the tick may wait a tenth of its second for other work,
// no longer, and keeps its one-a-second grid.
TEST_F(ApplicationManagerTest, TheTickMayWaitATenthOfASecondForOtherWork) {
  // t0 is taken before make, so the wake times are measured from the manager's start: 1.1 s, then
  // 2.1 s after one second.
  const double t0 = now();
  make();
  const auto wake = [t0] {
    return platform::TestControls::mainRunLoopWakeTime(platform::kDefaultRunLoopMode) - t0;
  };
  EXPECT_DOUBLE_EQ(wake(), 1.1);
  advance(1);
  EXPECT_DOUBLE_EQ(wake(), 2.1);
}

// A launch triggers a pass at once, so Beta's marker runs while Beta is still in front.
TEST_F(ApplicationManagerTest, LaunchAddsAPassAtOnce) {
  make();
  int runs = 0;
  queueMarker("com.example.b", runs);
  (void)sim::SimWorkspace::shared().launch("com.example.c", false);
  settle();
  EXPECT_EQ(runs, 1);
}

TEST_F(ApplicationManagerTest, EffectiveFrontApplication) {
  make();
  auto& ws = sim::SimWorkspace::shared();
  // Beta was launched last, so it is in front.
  EXPECT_EQ(manager->getEffectiveFrontApplicationBundleIdentifier(), "com.example.b");
  ASSERT_TRUE(ws.activate("com.example.a"));
  EXPECT_EQ(manager->getEffectiveFrontApplicationBundleIdentifier(), "com.example.a");
  // The recent list puts the most recent application first.
  EXPECT_EQ(manager->recentFrontMostApplicationBundleIdentifiers(),
            (std::vector<std::string>{"com.example.a", "com.example.b"}));
  // This program in front: the one before stays effective while it runs.
  ASSERT_TRUE(RunningApplication::currentApplication()->activateWithOptions(0));
  EXPECT_EQ(manager->getEffectiveFrontApplicationBundleIdentifier(), "com.example.a");
  // With this program in front and Alpha gone, the effective front application falls back to Beta.
  ASSERT_TRUE(ws.quit("com.example.a"));
  ASSERT_TRUE(RunningApplication::currentApplication()->activateWithOptions(0));
  settle();
  EXPECT_EQ(manager->getEffectiveFrontApplicationBundleIdentifier(), "com.example.b");
  ASSERT_TRUE(ws.quit("com.example.b"));
  ASSERT_TRUE(RunningApplication::currentApplication()->activateWithOptions(0));
  settle();
  // Finder still runs, yet once Alpha and Beta are gone the result is nullopt and the recent list
  // is empty.
  EXPECT_EQ(manager->getEffectiveFrontApplicationBundleIdentifier(), std::nullopt);
  EXPECT_TRUE(manager->recentFrontMostApplicationBundleIdentifiers().empty());
}

// Twelve ids, each added twice. Duplicates collapse and the list keeps ten, id11 down to id2.
// Re-adding id5 moves it to the front, giving id5, id11, id10 and onward, still ten long.
TEST_F(ApplicationManagerTest, RecentFrontListHoldsTenDistinct) {
  make();
  for (int i = 0; i < 12; ++i) {
    manager->addMostRecentEffectiveFrontMostApplicationBundleIdentifier("id" + std::to_string(i));
    manager->addMostRecentEffectiveFrontMostApplicationBundleIdentifier("id" + std::to_string(i));
  }
  manager->addMostRecentEffectiveFrontMostApplicationBundleIdentifier("id5");
  const auto& list = manager->recentFrontMostApplicationBundleIdentifiers();
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list[0], "id5");
  EXPECT_EQ(std::count(list.begin(), list.end(), "id5"), 1);
  EXPECT_EQ(list[1], "id11");
}

// Neither the agent nor this program itself gets a record.
TEST_F(ApplicationManagerTest, OnlyUserFacingApplicationsGetRecords) {
  (void)sim::SimWorkspace::shared().launch("com.example.agent", false);
  make();
  EXPECT_TRUE(manager->applicationWithBundleIdentifier("com.example.a"));
  EXPECT_FALSE(manager->applicationWithBundleIdentifier("com.example.agent"));
  EXPECT_FALSE(manager->applicationWithBundleIdentifier(sim::kOwnBundleIdentifier));
}

// Caps Lock is held, so the modifier-waiting marker is not run. Alpha's marker waits because Alpha
// is not in front. Beta's two plain entries run last-queued first (2, then 1), and the entry
// queued from inside a callback waits for a later pass. That leaves three pending entries. After
// 3.5 s, the entries due at 1 s and 3 s are dropped unrun. The third entry runs once Beta is in
// front again.
TEST_F(ApplicationManagerTest, PendingExecutions) {
  make();
  auto& input = sim::SimInput::shared();
  int plain = 0, waiting = 0, late = 0;
  std::vector<int> order;
  queueMarker("com.example.b", waiting, kPendingExecutionWaitForModifiers, 3);
  queueMarker("com.example.a", late, 0, 1);
  manager->executeBlockOnMainThread([&] { order.push_back(1); }, "com.example.b", 15, 0);
  manager->executeBlockOnMainThread(
      [&] {
        order.push_back(2);
        // Queued from a callback: kept for a later pass.
        manager->executeBlockOnMainThread([&] { ++plain; }, "com.example.b", 15, 0);
      },
      "com.example.b", 15, 0);
  input.postKey(kVK_CapsLock, true);
  manager->idle();
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_EQ(waiting, 0);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(manager->pendingExecutionCount(), 3u);
  advance(3.5);  // a's entry passed its deadline before a came forward
  ASSERT_TRUE(sim::SimWorkspace::shared().activate("com.example.a"));
  manager->idle();
  EXPECT_EQ(late, 0);
  EXPECT_EQ(waiting, 0);  // still held at its deadline: dropped unrun
  input.postKey(kVK_CapsLock, false);
  ASSERT_TRUE(sim::SimWorkspace::shared().activate("com.example.b"));
  manager->idle();
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(waiting, 0);
  EXPECT_EQ(manager->pendingExecutionCount(), 0u);
}

// Launch and activate flags launch Gamma and bring it forward. The marker itself runs only at the
// next idle pass.
TEST_F(ApplicationManagerTest, LaunchAndActivateFlagsAct) {
  make();
  int runs = 0;
  queueMarker("com.example.c", runs, kPendingExecutionLaunch | kPendingExecutionActivate);
  EXPECT_EQ(runs, 0);  // never within the call
  settle();
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.example.c");
  manager->idle();
  EXPECT_EQ(runs, 1);
}

// Hiding the front application raises a flag that stays set until the hide has happened, about
// 0.15 s later.
TEST_F(ApplicationManagerTest, HideFrontmostApplication) {
  make();
  manager->hideFrontmostApplication();
  EXPECT_TRUE(manager->hidingFrontMostApplication());
  advance(0.15);
  EXPECT_FALSE(manager->hidingFrontMostApplication());
  auto beta = RunningApplication::runningApplicationsWithBundleIdentifier("com.example.b");
  ASSERT_EQ(beta.size(), 1u);
  EXPECT_TRUE(beta[0]->isHidden());

  // One that is still visible at the check: Finder forward, hidden 0.1 s later.
  auto alpha = RunningApplication::runningApplicationsWithBundleIdentifier("com.example.a")[0];
  // For a still-visible application, Finder is brought forward at once and the hide follows
  // afterwards.
  manager->ensureApplicationIsHidden(alpha);
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.apple.finder");
  EXPECT_FALSE(alpha->isHidden());
  advance(0.15);
  EXPECT_TRUE(alpha->isHidden());
  EXPECT_FALSE(manager->hidingFrontMostApplication());

  // Gone by the check: nothing to hide, the pause still ends.
  auto gamma = *sim::SimWorkspace::shared().launch("com.example.c");
  ASSERT_TRUE(sim::SimWorkspace::shared().quit("com.example.c"));
  // Gamma has already quit, so nothing is hidden and the flag clears at once.
  manager->ensureApplicationIsHidden(gamma);
  EXPECT_FALSE(manager->hidingFrontMostApplication());
}

// Two requests 0.1 s apart run only the later one. In the script the quotes are backslash-escaped
// and the lines are joined with \r.
TEST_F(ApplicationManagerTest, BringForwardRunsOnceForTheLaterRequestWithTheNameEscaped) {
  make();
  (void)sim::SimWorkspace::shared().launch("com.example.c");
  settle();
  auto a = manager->applicationWithBundleIdentifier("com.example.a", true);
  auto c = manager->applicationWithBundleIdentifier("com.example.c", true);
  ApplicationManager::bringForwardWindowsOfApplication(a);
  advance(0.1);
  ApplicationManager::bringForwardWindowsOfApplication(c);
  advance(0.25);
  auto run = scripts();
  ASSERT_EQ(run.size(), 1u);
  EXPECT_EQ(run[0],
            "tell application \"System Events\"\rset frontmost of process \"Gamma \\\"Quoted\\\"\" "
            "to true\rset frontmost to true\rend tell");
  EXPECT_EQ(Workspace::shared().frontmostApplication()->bundleIdentifier(), "com.example.c");

  // Command-H withdraws a pending request; a quit application gets no script.
  sim::SimEvents::shared().clear();
  // The pending request for Alpha is withdrawn by the hide. The request for Gamma finds Gamma
  // quit, so no script runs.
  ApplicationManager::bringForwardWindowsOfApplication(a);
  manager->hideFrontmostApplication();
  advance(0.5);
  ApplicationManager::bringForwardWindowsOfApplication(c);
  ASSERT_TRUE(sim::SimWorkspace::shared().quit("com.example.c"));
  advance(0.5);
  EXPECT_TRUE(scripts().empty());
}

// Without a record the defaults are: ensure-running 0, durations -1, bring-forward false.
TEST_F(ApplicationManagerTest, SettingsFileListsEveryRecordAndDefaultsWithoutARecord) {
  make();
  EXPECT_EQ(manager->getEnsureRunningSettingForApplicationWithBundleIdentifier("x.none"), 0);
  EXPECT_EQ(manager->getAutoHideDurationForApplicationWithBundleIdentifier("x.none"), -1);
  EXPECT_EQ(manager->getAutoQuitDurationForApplicationWithBundleIdentifier("x.none"), -1);
  EXPECT_EQ(manager->getAutoSaveFrequencyForApplicationWithBundleIdentifier("x.none"), -1);
  EXPECT_FALSE(manager->getBringWindowsForwardTogetherForApplicationWithBundleIdentifier("x.none"));
  EXPECT_FALSE(manager->applicationWithBundleIdentifier("x.none"));
  // Toggling for an unknown identifier creates a record and saves at once. The file then holds one
  // seven-key dictionary per record.
  manager->toggleBringWindowsForwardTogetherForApplicationWithBundleIdentifier("x.new");
  auto root = readPlistDictionaryFile(ApplicationManager::savedStatePath());
  ASSERT_TRUE(root);
  auto* states = find(*root, "ApplicationStatesArrayKey");
  ASSERT_TRUE(states && states->array());
  ASSERT_EQ(states->array()->size(), manager->applications().size());
  const auto& last = *states->array()->back().dictionary();
  EXPECT_EQ(last.size(), 7u);
  EXPECT_EQ(*find(last, "BringWindowsForwardTogetherKey"), PlistValue(true));
  EXPECT_EQ(*find(last, "AutoHideDurationKey"), PlistValue(-1));

  // Reread: records in file order; a missing key reads as 0, a wrong type too.
  PlistDictionary odd{{"BundleIdentifierKey", PlistValue("x.odd")},
                      {"AutoQuitDurationKey", PlistValue("ten")}};
  // Appends a record with a wrong-typed value and an entry that is not a record at all, then
  // reloads from this file.
  PlistArray withOdd = *states->array();
  withOdd.push_back(PlistValue(odd));
  withOdd.push_back(PlistValue("not a record"));
  ASSERT_TRUE(writePlistFile(
      ApplicationManager::savedStatePath(),
      PlistValue(PlistDictionary{{"ApplicationStatesArrayKey", PlistValue(withOdd)}})));
  manager.reset();
  make();
  EXPECT_TRUE(manager->getBringWindowsForwardTogetherForApplicationWithBundleIdentifier("x.new"));
  // The missing auto-hide key reads 0, not the -1 default that applies when there is no record.
  EXPECT_EQ(manager->getAutoHideDurationForApplicationWithBundleIdentifier("x.odd"), 0);
  EXPECT_EQ(manager->getAutoQuitDurationForApplicationWithBundleIdentifier("x.odd"), 0);
}

// Each damaged file is copied byte for byte to ".damaged" when the next choice is saved, and a
// readable file takes its place. The copy is removed between cases, so each case checks only its
// own bytes.
TEST_F(ApplicationManagerTest, AFileNotReadWholeIsKeptAsideBeforeTheNextChoiceIsSaved) {
  const std::string path = ApplicationManager::savedStatePath();
  ASSERT_TRUE(platform::ensureDirectory(std::filesystem::path(path).parent_path().string()));
  const PlistDictionary kept{{"BundleIdentifierKey", PlistValue("x.kept")},
                             {"EnsureRunningSettingKey", PlistValue(2)}};
  const std::vector<std::pair<std::string, std::string>> cases{
      {"garbage", "<plist><dict><key>ApplicationStatesArrayKey</key><array><dict>"},
      {"no list", *plistToXML(PlistValue(PlistDictionary{{"States", PlistArray{kept}}}))},
      {"a record without identifier",
       *plistToXML(PlistValue(PlistDictionary{
           {"ApplicationStatesArrayKey",
            PlistArray{kept, PlistDictionary{{"AutoHideDurationKey", PlistValue(5)}}}}}))},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    // The temporary stream writes and closes at the end of the statement, before make reads the
    // file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    manager.reset();
    make();
    manager->setAutoHideDuration(5, "x.new");
    EXPECT_EQ(platform::readFileContents(path + ".damaged").valueOr(""), bytes);
    EXPECT_TRUE(readPlistDictionaryFile(path)) << "the choice is saved";
    std::filesystem::remove(path + ".damaged");
  }
}

// Recent applications resolve to name, path and identifier. Once Finder has quit, the list starts
// with a Finder entry that has an icon but an empty identifier, followed by Beta.
TEST_F(ApplicationManagerTest, RecentApplicationsDropAppAndStartWithAKnownFinder) {
  make();
  auto& ws = sim::SimWorkspace::shared();
  ws.setRecentApplications({"com.example.a", "com.example.b"});
  settle();
  ASSERT_EQ(manager->recentApplications().size(), 2u);
  EXPECT_EQ(manager->recentApplications()[0]->name, "Alpha");
  EXPECT_EQ(manager->recentApplications()[0]->bundlePath, "/Applications/Alpha.app");
  EXPECT_EQ(manager->recentApplications()[0]->bundleIdentifier, "com.example.a");
  ASSERT_TRUE(ws.quit("com.apple.finder"));
  settle();
  ws.setRecentApplications({"com.example.b"});
  settle();
  ASSERT_EQ(manager->recentApplications().size(), 2u);
  EXPECT_EQ(manager->recentApplications()[0]->name, "Finder");
  // An empty identifier means the Finder entry was not taken from a running record.
  EXPECT_TRUE(manager->recentApplications()[0]->bundleIdentifier.empty());
  EXPECT_TRUE(manager->recentApplications()[0]->iconImage);
}

}  // namespace

}  // namespace application_manager_tests
