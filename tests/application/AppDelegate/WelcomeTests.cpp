/*
 * Tests the alerts and notices the app shows as it starts: the install welcome on a fresh copy,
 * the upgrade welcome and access requests for a new version, the alerts raised when accessibility
 * trust is granted or revoked while running, and the one-time introduction tips. Each test scripts
 * the user's answers before the alerts appear. answerAlerts stores them, and poll, running on the
 * main run loop, answers the newest open alert and records what it showed in shown. Timings are
 * then checked against the simulator's event log through timeOf and against the answer times.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "application/AppFixture.h"
#include "common/Settings.h"
#include "platform/LoginItems.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimAlerts.h"
#include "platform/testing/TestControls.h"

namespace welcome_tests {

using namespace platform;
namespace fs = std::filesystem;

namespace {

// One alert as poll found it. answeredAt is the simulated time the answer was queued. operator==
// compares only the message text.
struct ShownAlert {
  std::string message, informative, answer;
  std::vector<std::string> buttons;
  Size accessory;
  double answeredAt = 0;
  bool operator==(const std::string& m) const { return message == m; }
};

class WelcomeTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // A fixture flag that the tests clear before launch when they want a copy that has already
    // been set up; this default makes every test start as a fresh install.
    freshInstall = true;
    // A settings file as a new copy writes it (the shared settings keep what
    // they last read when there is no file).
    Settings().save();
    // The relauncher must be installed so the fully-functional test can expect a launch event
    // naming its bundle identifier.
    sim::InstalledApplication relauncher;
    relauncher.bundleIdentifier = QuorvantRelauncherBundleIdentifier;
    relauncher.name = "Quorvant Relauncher";
    sim::SimWorkspace::shared().addInstalledApplication(relauncher);
    sim::InstalledApplication preferences;
    preferences.bundleIdentifier = "com.apple.systempreferences";
    preferences.name = "System Preferences";
    sim::SimWorkspace::shared().addInstalledApplication(preferences);
    // Tests compare open events verbatim with this path, spelled as it stands here.
    fs::create_directories(preferencePane());
  }
  static std::string preferencePane() {
    return homeDirectory() + "/Library/PreferencePanes/QuorvantPrefrences.prefPane";
  }

  // The user answers the alerts as they come, each after it has been open a
  // while, one answer each in order.
  void answerAlerts(std::vector<std::string> answers, double after = 1.0) {
    // Replaces, not appends: answers left over from an earlier call are dropped.
    pending = std::move(answers);
    poll(after);
  }
  // Each round answers at most one alert and then re-enqueues itself after the same delay while
  // answers remain. An alert is therefore answered on the first round after it opens. Example:
  // answerAlerts({"OK"}, 5.0) before launch makes the first round run at 5 s, so an alert opened
  // at 0 is answered at 5.0.
  void poll(double after) {
    RunLoop::main().enqueue(
        [this, after] {
          auto running = sim::SimAlerts::shared().runningAlerts();
          // An answered alert can still be listed on the next round before it reads its queued
          // answer. Checking it against lastAnswered keeps it from taking a second answer. An
          // alert that has since gone leaves the weak pointer expired, so it never matches a live
          // one.
          if (!running.empty() && running.back() != lastAnswered.lock()) {
            auto alert = running.back();
            lastAnswered = alert;
            ShownAlert s;
            s.message = alert->messageText();
            s.informative = alert->informativeText();
            s.buttons = alert->buttonTitles();
            if (auto view = alert->accessoryView()) s.accessory = view->frame().size;
            s.answer = pending.front();
            s.answeredAt = platform::clock().now();
            shown.push_back(s);
            pending.erase(pending.begin());
            sim::SimInput::shared().queueAnswer(s.answer);
          }
          if (!pending.empty()) poll(after);
        },
        after);
  }
  // Quits and starts again; the answers are for the alerts of the new start-up.
  void relaunch(std::vector<std::string> answers = {}) {
    // Discarding the run loop drops callbacks left from the old launch, including an old poll.
    // Reloading the defaults makes the new launch read what the old one saved. The answers must be
    // scheduled after the discard and before launch, because the new alerts open during launch.
    quitApplication(delegate);
    TestControls::discardMainRunLoop();
    TestControls::reloadStandardUserDefaults();
    if (!answers.empty()) answerAlerts(std::move(answers));
    launch();
  }
  // The first matching event wins. A result of -1 means none and is kept apart from a real time of
  // 0.
  static double timeOf(const std::string& kind, const std::string& text) {
    for (const auto& e : sim::SimEvents::shared().all())
      if (e.kind == kind && e.text == text) return e.time;
    return -1;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& s : shown) out.push_back(s.message);
    return out;
  }
  static std::vector<std::string> loginItemPaths() {
    std::vector<std::string> out;
    auto list = LoginItemsList::sessionLoginItems();
    // An item without a path shows as "?", so it still counts in the comparison.
    for (const auto& item : list->snapshot()) out.push_back(item.path().value_or("?"));
    return out;
  }

  std::vector<std::string> pending;
  std::weak_ptr<Alert> lastAnswered;
  std::vector<ShownAlert> shown;
};

// Matches the "1.0" key the app marks as welcomed in these tests.
const std::string kRunning = "Quorvant 1.0 is Running";
const std::string kHint = "Press Option-Tab (Keep Option Pressed)";

TEST_F(WelcomeTest, FirstLaunchShowsTheAlertThenTheRunningNoticeThenTheHint) {
  // An older copy left two entries; someone else's stays.
  std::string bundle = Bundle::main().bundlePath();
  // One app and two copies of this bundle. After the first launch, only the other app and a single
  // bundle entry at the end remain.
  auto list = LoginItemsList::sessionLoginItems();
  ASSERT_TRUE(list->insertItemAtEnd(bundle));
  ASSERT_TRUE(list->insertItemAtEnd("/Applications/Other.app"));
  ASSERT_TRUE(list->insertItemAtEnd(bundle));

  // The alert stays open 5 s, so the running notice comes at 5.0 and the hint 3 s later at 8.0.
  answerAlerts({"OK"}, 5.0);
  launch();
  ASSERT_EQ(messages(), std::vector<std::string>{"Quorvant Installed"});
  const ShownAlert& installed = shown[0];
  EXPECT_EQ(installed.buttons, (std::vector<std::string>{"OK", "Open Quorvant Preferences"}));
  EXPECT_EQ(
      installed.informative.rfind("Welcome to Quorvant!\r\rYou will now be able to Invoke", 0), 0u);
  EXPECT_EQ(installed.accessory, (Size{380, 20}));
  EXPECT_EQ(timeOf("alert", "Quorvant Installed"), 0);
  EXPECT_DOUBLE_EQ(installed.answeredAt, 5.0);

  advance(7);
  EXPECT_DOUBLE_EQ(timeOf("notice", kRunning), 5.0) << "the notice follows the closed alert";
  EXPECT_DOUBLE_EQ(timeOf("notice", kHint), 8.0) << "3 s after the alert closed";
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("open").empty()) << "OK opens nothing";

  // The one-time flag is held both in the live settings and in the saved file. Rereading a fresh
  // Settings proves it was written.
  EXPECT_TRUE(quorvant->settings()->applicationHasPerformedOneTimeStartUp());
  Settings reread;
  reread.load();
  EXPECT_TRUE(reread.applicationHasPerformedOneTimeStartUp());
  EXPECT_EQ(UserDefaults::standard().stringForKey("1.0"), "Welcomed");
  EXPECT_TRUE(delegate->showUserTipsPending());
  EXPECT_EQ(loginItemPaths(), (std::vector<std::string>{"/Applications/Other.app", bundle}));

  // The second launch of the same version shows only the running notice.
  sim::SimEvents::shared().clear();
  shown.clear();
  relaunch();
  advance(7);
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("alert").empty());
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("notice"), std::vector<std::string>{kRunning});
  EXPECT_FALSE(delegate->showUserTipsPending());
  EXPECT_EQ(loginItemPaths(), (std::vector<std::string>{"/Applications/Other.app", bundle}));
}

TEST_F(WelcomeTest, TheAlternateButtonOpensThePreferencePaneHalfASecondLater) {
  // Runs twice in one test. The first pass launches fresh because delegate is null. The second
  // resets both marks of a first launch, the saved settings and the "1.0" key, and then
  // relaunches. The alternate button's title and the informative text both depend on trust.
  for (bool trusted : {true, false}) {
    SCOPED_TRACE(trusted);
    sim::SimWorkspace::shared().setAccessibilityTrusted(trusted);
    std::string alternate = trusted ? "Open Quorvant Preferences" : "Grant Quorvant Access";
    shown.clear();
    sim::SimEvents::shared().clear();
    if (delegate) {
      // Back to a copy that has not done its one-time start-up.
      Settings().save();
      UserDefaults::standard().removeObject("1.0");
      relaunch({alternate});
    } else {
      answerAlerts({alternate});
      launch();
    }
    ASSERT_EQ(messages(), std::vector<std::string>{"Quorvant Installed"});
    EXPECT_EQ(shown[0].buttons.back(), alternate);
    EXPECT_NE(shown[0].informative.find(trusted ? "pressing Command-Tab or Option-Tab"
                                                : "you need to grant Quorvant certain access"),
              std::string::npos);
    double closed = shown[0].answeredAt;
    // The two steps bracket the 0.5 s delay between the answer and the pane opening.
    advance(0.4);
    EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("open").empty());
    advance(0.1);
    EXPECT_EQ(sim::SimEvents::shared().textsOfKind("open"), std::vector<std::string>{preferencePane()});
    EXPECT_DOUBLE_EQ(timeOf("open", preferencePane()), closed + 0.5);
    advance(3);
    EXPECT_EQ(sim::SimEvents::shared().textsOfKind("alert"), std::vector<std::string>{"Quorvant Installed"})
        << "no upgrade welcome in the same launch";
  }
}

TEST_F(WelcomeTest, ANewVersionIsWelcomedOnceAndAskedToRegrantAccess) {
  answerAlerts({"OK"});
  launch();
  advance(3);

  // Changing the short version string makes the relaunch an upgrade. The three answers take, in
  // order, the upgrade welcome, the regrant request and the enable-access alert. The grant answer
  // opens the security pane's privacy anchor.
  sim::SimWorkspace::shared().setInfoDictionaryValue("CFBundleShortVersionString", PlistValue("1.1"));
  shown.clear();
  relaunch({"OK", "Grant Quorvant Access", "OK"});
  advance(3);
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"Quorvant Upgrade", "IMPORTANT: Quorvant System Access",
                                      "Enable Access"}));
  EXPECT_EQ(shown[0].informative,
            "Thank you for upgrading Quorvant to version 1.1.\r\rThis version contains several "
            "fixes and enhancements that make Quorvant better than ever.\r\rTo learn more "
            "visit:\r\rhttps://www.velmora.com/quorvant/releases/.");
  EXPECT_EQ(shown[1].buttons, (std::vector<std::string>{"Grant Quorvant Access", "Not Now"}));
  EXPECT_EQ(shown[1].accessory, (Size{460, 20}));
  EXPECT_EQ(shown[1].informative.rfind("\rIf you previously granted System access", 0), 0u);
  EXPECT_NE(shown[2].informative.find("UN-check the box"), std::string::npos);
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("open"),
            std::vector<std::string>{"pane com.apple.preference.security anchor Privacy"});
  EXPECT_EQ(UserDefaults::standard().stringForKey("1.1"), "Welcomed");

  shown.clear();
  sim::SimEvents::shared().clear();
  relaunch();
  advance(3);
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("alert").empty()) << "welcomed once";
}

TEST_F(WelcomeTest, OnMountainLionAnUpgradeShowsOnlyTheWelcome) {
  // With this system version set, the upgrade skips both access alerts that the 1.1 test expects.
  sim::SimWorkspace::shared().setOperatingSystemVersionString("Version 10.8.5 (Build 12F45)");
  freshInstall = false;
  launch();
  sim::SimWorkspace::shared().setInfoDictionaryValue("CFBundleShortVersionString", PlistValue("2.0"));
  freshInstall = true;  // the state stays as the first launch left it
  relaunch({"OK"});
  advance(3);
  EXPECT_EQ(messages(), std::vector<std::string>{"Quorvant Upgrade"});
}

TEST_F(WelcomeTest, GrantingAccessWhileRunningBringsTheFullyFunctionalAlertAndARelaunch) {
  freshInstall = false;
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  launch();
  // Trust is granted at 1.2, so the next tick at 1.5 raises the alert and the poll answers it at
  // 1.75. The OK answer opens the pane, launches the relauncher hidden and starts terminating the
  // run loop.
  advance(1.2);
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("alert").empty()) << "the first tick shows nothing";
  sim::SimEvents::shared().clear();
  sim::SimWorkspace::shared().setAccessibilityTrusted(true);
  answerAlerts({"OK"}, 0.25);
  advance(1);
  ASSERT_EQ(messages(), std::vector<std::string>{"Quorvant Fully Functional"});
  EXPECT_EQ(shown[0].informative,
            "Thank you for granting access to Quorvant.  As a result, all of Quorvant's features "
            "are now functional.");
  EXPECT_DOUBLE_EQ(timeOf("alert", "Quorvant Fully Functional"), 1.5) << "the next tick";
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("open"), std::vector<std::string>{preferencePane()});
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("launch"),
            std::vector<std::string>{QuorvantRelauncherBundleIdentifier + " (hidden)"});
  EXPECT_TRUE(RunLoop::main().isTerminating());
  EXPECT_FALSE(delegate->fullyFunctionalAlert());
}

TEST_F(WelcomeTest, RevokingAccessWhileTheFullyFunctionalAlertIsOpenClosesItAndRaisesTheLoss) {
  freshInstall = false;
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  launch();
  advance(1.2);
  sim::SimWorkspace::shared().setAccessibilityTrusted(true);
  // Nobody answers; 2 s later the user takes the access back.
  RunLoop::main().enqueue([] { sim::SimWorkspace::shared().setAccessibilityTrusted(false); }, 1.7);
  sim::SimEvents::shared().clear();
  advance(0.3);
  EXPECT_DOUBLE_EQ(now(), 3.0) << "the alert ran until the tick that aborted it";
  auto alerts = sim::SimEvents::shared().ofKind("alert");
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].text, "Quorvant Fully Functional");
  EXPECT_DOUBLE_EQ(alerts[0].time, 1.5);
  EXPECT_EQ(alerts[1].text, "Quorvant Loss in Functionality");
  EXPECT_DOUBLE_EQ(alerts[1].time, 3.0) << "raised by the same tick that closed the first";
  // The aborted alert's steps still ran: the pane opened and the relaunch began.
  EXPECT_DOUBLE_EQ(timeOf("open", preferencePane()), 3.0);
  EXPECT_TRUE(RunLoop::main().isTerminating());
}

TEST_F(WelcomeTest, TheLossAlertClosesWhenAccessComesBack) {
  freshInstall = false;
  sim::SimWorkspace::shared().setOperatingSystemVersionString("Version 10.8.5 (Build 12F45)");
  launch();
  advance(1.2);
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  // Trust returns at 3.2, and the 3.5 tick closes the loss alert and opens the fully-functional
  // one. The first poll round runs at 4.2, once the loss alert has already gone, so only the
  // fully-functional alert gets the answer.
  RunLoop::main().enqueue([] { sim::SimWorkspace::shared().setAccessibilityTrusted(true); }, 2.0);
  answerAlerts({"OK"}, 3.0);  // for the fully-functional alert that follows
  sim::SimEvents::shared().clear();
  advance(4);
  auto alerts = sim::SimEvents::shared().ofKind("alert");
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].text, "Quorvant Loss in Functionality");
  EXPECT_EQ(alerts[1].text, "Quorvant Fully Functional");
  EXPECT_DOUBLE_EQ(alerts[1].time, 3.5) << "the loss alert was closed by the tick at 3.5";
  ASSERT_EQ(messages(), std::vector<std::string>{"Quorvant Fully Functional"});
  EXPECT_NE(shown[0].informative.find("enabling access to assistive devices"), std::string::npos);
  EXPECT_FALSE(RunLoop::main().isTerminating()) << "no relaunch before 10.9";
}

TEST_F(WelcomeTest, TheIntroductionTipsFollowTheFirstActivationOfAFirstLaunchOnly) {
  answerAlerts({"OK"});
  launch();
  advance(3);
  ASSERT_TRUE(delegate->showUserTipsPending());
  shown.clear();
  // The tips open 0.5 s after the activation. The 0.4 s check falls before them and the 0.7 s
  // check after, and the 0.1 s poll rounds answer them in between.
  answerAlerts({"OK"}, 0.1);
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  ASSERT_EQ(delegate->state(), 1);
  advance(0.4);
  EXPECT_TRUE(messages().empty()) << "the tips wait half a second after the activation";
  advance(0.3);
  EXPECT_EQ(messages(), std::vector<std::string>{"Quorvant Introduction"});
  EXPECT_FALSE(delegate->showUserTipsPending());

  // Later activations, and those of later launches, show no tips.
  delegate->dismissApplicationWithInvocation(false, false);
  sim::SimEvents::shared().clear();
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  advance(1);
  relaunch();
  advance(3);
  EXPECT_FALSE(delegate->showUserTipsPending());
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  ASSERT_EQ(delegate->state(), 1);
  advance(1);
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("alert").empty());
}

TEST_F(WelcomeTest, TheIntroductionTipsShowOnceAndCanOpenTheGuide) {
  answerAlerts({"OK"});
  launch();
  advance(3);
  ASSERT_TRUE(delegate->showUserTipsPending());
  shown.clear();
  answerAlerts({"Show QuickStart Guide"});
  // Called directly, without an activation. The accessory is the intro image widened by 80, and
  // the guide button opens the quick-start page.
  delegate->showUserTips();
  ASSERT_EQ(messages(), std::vector<std::string>{"Quorvant Introduction"});
  Size intro = quorvant->imageNamed("Quintro")->size();
  EXPECT_EQ(shown[0].accessory, (Size{intro.width + 80, intro.height}));
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"OK", "Show QuickStart Guide"}));
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("open"),
            std::vector<std::string>{"https://www.velmora.com/quorvant/quickstart/"});
  EXPECT_FALSE(delegate->showUserTipsPending());
  sim::SimEvents::shared().clear();
  // A second call shows nothing once the pending flag is cleared.
  delegate->showUserTips();
  EXPECT_TRUE(sim::SimEvents::shared().textsOfKind("alert").empty());
}

}  // namespace

}  // namespace welcome_tests
