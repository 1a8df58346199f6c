// The automation step pass by pass: hiding and quitting in the background,
// the global hide-all and held keys, keeping an application running with
// its delayed, hidden launch, and the activity report while in front.
#include <gtest/gtest.h>

#include "ApplicationManager/Application.h"
#include "ApplicationManager/ApplicationManager.h"
#include "Services/Notices.h"
#include "application/Item/ItemFixture.h"
#include "common/Settings.h"
#include "platform/KeyCodes.h"
#include "platform/RunLoop.h"
#include "platform/UserActivity.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"

namespace application_automation_step_tests {

using platform::sim::SimEvents;
using platform::sim::SimWorkspace;

namespace {

const std::string kId = "com.example.a";

class AutomationStepTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    platform::sim::InstalledApplication app;
    app.bundleIdentifier = kId;
    app.name = "Alpha";
    SimWorkspace::shared().addInstalledApplication(app);
    (void)SimWorkspace::shared().launch(kId);
    SimEvents::shared().clear();
    // The shared settings outlive a test: each pass here starts from the
    // default (no hide-all), whatever an earlier test turned on.
    auto settings = quorvant->settings();
    hideAllBefore = settings->activeApplicationsProviderHidesAllBackgroundApplications();
    settings->setActiveApplicationsProviderHidesAllBackgroundApplications(false);
  }
  void TearDown() override {
    platform::sim::SimInput::shared().reset();
    quorvant->settings()->setActiveApplicationsProviderHidesAllBackgroundApplications(
        hideAllBefore);
    ItemTest::TearDown();
  }
  bool hideAllBefore = false;
  // `n` passes with the application in the background; the pass numbers
  // (from 1) at which it was hidden or quit.
  std::vector<std::string> background(Application& record, int n) {
    std::vector<std::string> seen;
    for (int pass = 1; pass <= n; ++pass) {
      const std::size_t before = SimEvents::shared().count();
      record.idleWithIsEffectivelyInFront(false, false);
      for (const auto& e : SimEvents::shared().since(before))
        if (e.kind == "hide" || e.kind == "quit")
          seen.push_back(e.kind + " " + std::to_string(pass));
      // An application shown again by the user, so each hide is seen.
      if (SimWorkspace::shared().hide(kId); true) (void)SimWorkspace::shared().unhide(kId);
    }
    return seen;
  }
  static std::shared_ptr<Application> record(int hide, int quit, int keepRunning = 0) {
    auto r = Application::applicationWithBundleIdentifier(kId);
    // What its manager would hand it: the settings and the notices.
    const auto settings = Settings::sharedSettings();
    r->setServices(ManagerServices{settings, std::make_shared<Notices>(settings)});
    r->setAutoHideDuration(hide);
    r->setAutoQuitDuration(quit);
    r->setEnsureRunningSetting(keepRunning);
    return r;
  }
};

TEST_F(AutomationStepTest, HideAndQuitByTheirDurations) {
  struct Case {
    const char* what;
    std::shared_ptr<Application> record;
    int passes;
    std::vector<std::string> seen;
  };
  auto withoutHideKey = Application::initWithBundleIdentifier(kId);
  const Case cases[] = {
      {"hide 0", record(0, -1), 2, {"hide 1", "hide 2"}},
      {"hide 5", record(5, -1), 6, {"hide 5", "hide 6"}},
      {"never", record(-1, -1), 10, {}},
      // Its missing quit duration reads 0 as well.
      {"no hide key reads 0", withoutHideKey, 1, {"hide 1", "quit 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(background(*c.record, c.passes), c.seen);
  }
}

TEST_F(AutomationStepTest, APassInFrontStartsTheCountAgain) {
  auto r = record(5, -1);
  EXPECT_TRUE(background(*r, 4).empty());
  r->idleWithIsEffectivelyInFront(true, false);  // in front, the panel over it
  EXPECT_TRUE(background(*r, 4).empty());
  EXPECT_EQ(background(*r, 1), std::vector<std::string>{"hide 1"});
}

TEST_F(AutomationStepTest, QuitAfterQTimesSixtyPassesUnlessKeptRunning) {
  auto r = record(-1, 5);
  EXPECT_TRUE(background(*r, 299).empty());
  EXPECT_EQ(background(*r, 1), std::vector<std::string>{"quit 1"});
  EXPECT_TRUE(r->wasQuitWithinQuorvant());

  (void)SimWorkspace::shared().launch(kId);
  auto kept = record(-1, 5, 1);
  EXPECT_TRUE(background(*kept, 301).empty()) << "kept running at all times";
}

TEST_F(AutomationStepTest, HideAllWaitsForEveryKeyToBeReleased) {
  quorvant->settings()->setActiveApplicationsProviderHidesAllBackgroundApplications(true);
  auto r = record(-1, -1);
  // The manager steps its own record of the application on the run loop's
  // timer as well, so every hide since the key changed counts, whoever's
  // pass made it.
  auto hidesSince = [](std::size_t before) {
    int n = 0;
    for (const auto& e : SimEvents::shared().since(before)) n += e.kind == "hide";
    return n;
  };
  auto& input = platform::sim::SimInput::shared();
  for (std::uint16_t key : {platform::kVK_Shift, platform::kVK_CapsLock}) {
    SCOPED_TRACE(key);
    std::size_t before = SimEvents::shared().count();
    input.postKey(key, true);
    platform::RunLoop::main().advanceBy(0);
    (void)background(*r, 3);
    platform::RunLoop::main().advanceBy(1);
    EXPECT_EQ(hidesSince(before), 0) << "held";
    before = SimEvents::shared().count();
    input.postKey(key, false);
    if (key == platform::kVK_CapsLock) {  // a second press turns it off
      input.postKey(key, true);
      input.postKey(key, false);
    }
    platform::RunLoop::main().advanceBy(0);
    (void)background(*r, 1);
    EXPECT_EQ(hidesSince(before), 1) << "released";
    // Shown again by the user: the next pass hides it again.
    EXPECT_EQ(background(*r, 1), std::vector<std::string>{"hide 1"});
  }
}

TEST_F(AutomationStepTest, KeptRunningIsLaunchedHiddenFiveSecondsLaterAgainAndAgain) {
  auto r = record(-1, -1, 1);
  (void)SimWorkspace::shared().quit(kId);
  SimEvents::shared().clear();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    r->idleWithIsEffectivelyInFront(false, false);
    EXPECT_TRUE(r->hasPendingDelayedLaunch());
    platform::RunLoop::main().advanceBy(4.9);
    r->idleWithIsEffectivelyInFront(false, false);  // one timer, not a second
    EXPECT_TRUE(SimEvents::shared().ofKind("launch").empty());
    platform::RunLoop::main().advanceBy(0.1);
    EXPECT_EQ(SimEvents::shared().textsOfKind("launch"),
              std::vector<std::string>{kId + " (hidden)"});
    const auto notes = SimEvents::shared().textsOfKind("notify");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("Ensuring that Alpha is running (at all times)."), std::string::npos)
        << notes[0];
    EXPECT_FALSE(r->hasPendingDelayedLaunch());
    // Quit from its own menu: started again.
    (void)SimWorkspace::shared().quit(kId);
    SimEvents::shared().clear();
  }
}

TEST_F(AutomationStepTest, QuitThroughThisProgramStaysQuitUntilItRunsAgain) {
  auto r = record(-1, -1, 1);
  (void)r->dayOfWeek();  // today is seen: only a change of day ends an exemption
  r->quit();
  r->idleWithIsEffectivelyInFront(false, false);
  EXPECT_TRUE(r->isExemptFromBeingLaunched());
  EXPECT_FALSE(r->hasPendingDelayedLaunch());
  (void)SimWorkspace::shared().launch(kId);
  r->idleWithIsEffectivelyInFront(false, false);
  EXPECT_FALSE(r->isExemptFromBeingLaunched());
}

TEST_F(AutomationStepTest, ActivityIsReportedAtEveryPassInFront) {
  auto r = record(-1, -1);
  r->setPreventsSleepWhenInFront(true);
  const auto before = platform::userActivityReportCount();
  r->idleWithIsEffectivelyInFront(true, true);
  r->idleWithIsEffectivelyInFront(true, false);
  r->idleWithIsEffectivelyInFront(false, false);
  EXPECT_EQ(platform::userActivityReportCount() - before, 2u);
}

}  // namespace

}  // namespace application_automation_step_tests
