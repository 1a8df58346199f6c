/*
 * Drives activation and dismissal through the delegate's input monitor poll with simulated keys,
 * pointer moves and applications: the Command double tap, Command-Tab and Option-Tab, the screen
 * corners and the Present method. PollingTest installs TextEdit and Safari and launches Safari and
 * then TextEdit, so TextEdit is in front when the panel comes up. anotherApplicationComesForward
 * brings Safari forward while the panel is up, and frontAfterAWhile reads the front application
 * 0.3 s later, so a dismissal that returns to the previous application shows as TextEdit. Each
 * step advances the simulated clock; the poll interval is 0.25 s, or 0.05 s with the double tap
 * on, and checks are made after at least one interval.
 */
#include <gtest/gtest.h>

#include "platform/Mouse.h"

#include "application/AppDelegate/InputFixture.h"
#include "platform/Workspace.h"

namespace polling_tests {

using namespace platform;

namespace {

const std::string kTextEdit = "com.apple.TextEdit";
const std::string kSafari = "com.apple.Safari";

// TextEdit is in front when the panel comes up; Safari comes forward while it
// is up, so a dismissal that brings the previous application back shows as
// TextEdit in front 0.25 s later.
class PollingTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    installApplication(kTextEdit, "TextEdit");
    installApplication(kSafari, "Safari");
  }
  // Launching TextEdit last leaves it in front; the zero advance lets the workspace change be seen
  // before the test goes on.
  void launchWithFrontApplication() {
    launchAndAllow();
    ASSERT_TRUE(sim::SimWorkspace::shared().launch(kSafari));
    ASSERT_TRUE(sim::SimWorkspace::shared().launch(kTextEdit));
    advance(0);
  }
  void anotherApplicationComesForward() {
    ASSERT_TRUE(sim::SimWorkspace::shared().activate(kSafari));
    advance(0);
  }
  std::string frontAfterAWhile() {
    // 0.3 s is longer than one 0.25 s poll, so a pending return has had its chance; the empty
    // string stands for no front application.
    advance(0.3);
    auto front = Workspace::shared().frontmostApplication();
    return front ? front->bundleIdentifier() : std::string();
  }
  // A tap of 0.1 s by default; longer holds test the limit on a tap.
  void tapCommand(double held = 0.1) {
    down(kVK_Command);
    advance(held);
    up(kVK_Command);
  }
  void useTopLeftCorner() { settings().setApplicationActivatesViaTopLeftCorner(true); }
};

TEST_F(PollingTest, DoubleTapActivatesAtTheSecondReleaseAndANewPressEndsIt) {
  launchWithFrontApplication();
  settings().setApplicationActivatesOnCommandKeyDoubleTap(true);
  // With the double tap on, the poll runs every 0.05 s.
  EXPECT_DOUBLE_EQ(delegate->inputMonitorFrequency(), 0.05);
  tapCommand();
  advance(0.2);
  // One tap and 0.2 s later, nothing shows.
  EXPECT_EQ(delegate->state(), 0);
  down(kVK_Command);
  advance(0.1);
  // The second press alone does not activate; the release does, at the next 0.05 s poll.
  EXPECT_EQ(delegate->state(), 0);
  up(kVK_Command);
  advance(0.05);
  ASSERT_EQ(delegate->state(), 1);
  EXPECT_EQ(delegate->activationMethod(), kActivationMethodCommandDoubleTap);
  EXPECT_EQ(delegate->allowableDismissalMethods(), 7);
  // Activating uses up the taps, so the count is back to 0.
  EXPECT_EQ(delegate->activationKeyTapCount(), 0);

  anotherApplicationComesForward();
  advance(1.0);  // releasing was not a gesture; time alone does nothing
  EXPECT_EQ(delegate->state(), 1);
  // A new Command press ends the panel within one poll, without invoking anything, and TextEdit
  // comes back.
  down(kVK_Command);
  advance(0.05);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_TRUE(actions().empty());  // not invoked
  EXPECT_EQ(frontAfterAWhile(), kTextEdit);
}

TEST_F(PollingTest, TooSlowOrInterruptedDoubleTapsDoNotActivate) {
  struct Case {
    const char* name;
    std::function<void()> gesture;
  };
  // Each case breaks the double tap one way: a first press held 0.6 s, taps 0.6 s apart, or
  // another key pressed in between.
  const std::vector<Case> cases = {
      {"a long press, then a tap",
       [this] {
         tapCommand(0.6);
         advance(0.1);
         tapCommand();
       }},
      {"two taps 0.6 s apart",
       [this] {
         tapCommand();
         advance(0.6);
         tapCommand();
       }},
      {"a tap, then Command-S",
       [this] {
         tapCommand();
         advance(0.1);
         down(kVK_Command);
         advance(0.05);
         press(kVK_ANSI_S);
         advance(0.05);
         up(kVK_Command);
       }},
  };
  launchWithFrontApplication();
  settings().setApplicationActivatesOnCommandKeyDoubleTap(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.gesture();
    advance(0.1);
    EXPECT_EQ(delegate->state(), 0);
    advance(1.0);  // every pending tap expires
  }
}

TEST_F(PollingTest, CommandTabReleaseInvokesAndAQuickOneNeverShowsTheContent) {
  launchWithFrontApplication();
  // Without the double tap the poll interval is 0.25 s.
  EXPECT_DOUBLE_EQ(delegate->inputMonitorFrequency(), 0.25);
  // Released 0.1 s after Tab: the dismissal comes at the next poll, before
  // the 0.3 s are up.
  down(kVK_Command);
  press(kVK_Tab);
  ASSERT_EQ(delegate->state(), 1);
  EXPECT_FALSE(delegate->contentViewIsVisible());
  advance(0.1);
  up(kVK_Command);
  for (int i = 0; i < 10; ++i) {
    advance(0.05);
    EXPECT_FALSE(delegate->contentViewIsVisible());
  }
  EXPECT_EQ(delegate->state(), 0);
  // Tab selected the next item and the release invoked it.
  EXPECT_EQ(actions(), (std::vector<int>{kActionSelectNextItem, kActionInvokeItem}));
  // The invoked item decides, not us: the running applications row's second
  // item, the application in front before.
  EXPECT_EQ(frontAfterAWhile(), kSafari);

  // Held 0.4 s: the content shows.
  down(kVK_Command);
  press(kVK_Tab);
  // Held 0.4 s, past the delay, the content shows; the release then ends the panel within one
  // poll.
  advance(0.4);
  EXPECT_TRUE(delegate->contentViewIsVisible());
  anotherApplicationComesForward();
  up(kVK_Command);
  advance(0.25);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_EQ(actions().back(), kActionInvokeItem);
  // No return to the previous application: the selected item comes forward.
  EXPECT_EQ(frontAfterAWhile(), kTextEdit);
}

TEST_F(PollingTest, OptionTabEndsWithTheOptionReleaseAndIgnoresCommand) {
  launchWithFrontApplication();
  down(kVK_Option);
  press(kVK_Tab);
  // Option-Tab gives this mask, and a Command tap 0.5 s long leaves the panel up.
  ASSERT_EQ(delegate->allowableDismissalMethods(), 17);
  tapCommand();
  advance(0.5);
  EXPECT_EQ(delegate->state(), 1);
  // The Option release ends it within one poll and invokes the item.
  up(kVK_Option);
  advance(0.25);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_EQ(actions().back(), kActionInvokeItem);
}

TEST_F(PollingTest, KeepActiveSettingsGiveTabActivationsTheCornerMask) {
  struct Case {
    std::uint16_t modifier;
    void (Settings::*keep)(bool);
  };
  launchWithFrontApplication();
  for (const Case& c :
       {Case{kVK_Command, &Settings::setKeepQuorvantActiveUponCommandTabActivation},
        Case{kVK_Option, &Settings::setKeepQuorvantActiveUponOptionTabActivation}}) {
    SCOPED_TRACE(c.modifier);
    (settings().*c.keep)(true);
    down(c.modifier);
    press(kVK_Tab);
    // With the keep setting on, either Tab activation gets mask 5, the value a corner activation
    // gets.
    ASSERT_EQ(delegate->allowableDismissalMethods(), 5);
    up(c.modifier);
    // The modifier's release no longer dismisses; Escape does, and adds no invoke after the Tab's
    // select action.
    advance(0.5);
    EXPECT_EQ(delegate->state(), 1);
    press(kVK_Escape);
    EXPECT_EQ(delegate->state(), 0);
    EXPECT_EQ(actions().back(), kActionSelectNextItem);  // nothing invoked
  }
}

TEST_F(PollingTest, PointerMovedFarKeepsTheCommandTabPanelUp) {
  launchWithFrontApplication();
  down(kVK_Command);
  press(kVK_Tab);
  advance(0.5);
  // The host view's pointer poll: 19 points is no movement, 20 is.
  platform::Point start = platform::mouseLocation();
  moveTo(start.x + 19, start.y);
  advance(0.1);
  // 19 points leaves the Command-Tab mask as it was; 20 points changes it and requires Command to
  // be lifted before it can dismiss.
  EXPECT_EQ(delegate->allowableDismissalMethods(), 33);
  moveTo(start.x + 20, start.y);
  advance(0.1);
  EXPECT_EQ(delegate->allowableDismissalMethods(), 7);
  EXPECT_TRUE(delegate->commandKeyMustBeLiftedBeforeItCanDismissQuorvant());
  advance(0.5);
  EXPECT_EQ(delegate->state(), 1);  // Command still held from Command-Tab
  up(kVK_Command);
  advance(0.5);
  // The held Command and then its release both leave the panel up.
  EXPECT_EQ(delegate->state(), 1);  // the release no longer invokes
  EXPECT_TRUE(panelVisible());
  anotherApplicationComesForward();
  // The next Command press ends it without invoking, and TextEdit returns.
  down(kVK_Command);
  advance(0.25);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_EQ(actions(), std::vector<int>{kActionSelectNextItem});
  EXPECT_EQ(frontAfterAWhile(), kTextEdit);
}

TEST_F(PollingTest, PointerMovedFarWithItsSettingOffLeavesTheReleaseToInvoke) {
  struct Case {
    std::uint16_t modifier;
    void (Settings::*keep)(bool);
    int mask;
  };
  launchWithFrontApplication();
  // With the setting off, a 40-point move changes nothing: each modifier keeps its own Tab mask
  // and its release invokes.
  for (const Case& c :
       {Case{kVK_Command, &Settings::setKeepQuorvantActiveWhenMouseMovedWithCommandTabActivation,
             33},
        Case{kVK_Option, &Settings::setKeepQuorvantActiveWhenMouseMovedWithOptionTabActivation,
             17}}) {
    SCOPED_TRACE(c.modifier);
    (settings().*c.keep)(false);
    down(c.modifier);
    press(kVK_Tab);
    advance(0.5);
    platform::Point start = platform::mouseLocation();
    moveTo(start.x + 40, start.y);
    advance(0.1);
    EXPECT_EQ(delegate->allowableDismissalMethods(), c.mask);
    up(c.modifier);
    advance(0.25);
    EXPECT_EQ(delegate->state(), 0);
    EXPECT_EQ(actions().back(), kActionInvokeItem);
    (settings().*c.keep)(true);
  }
}

TEST_F(PollingTest, CornerActivationEndsWhenThePointerLeavesAndComesBack) {
  launchWithFrontApplication();
  useTopLeftCorner();
  // The top-left corner activates within one poll with mask 5.
  moveTo(0.5, 899.5);
  advance(0.25);
  ASSERT_EQ(delegate->state(), 1);
  EXPECT_EQ(delegate->activationMethod(), kActivationMethodMouseCorner);
  EXPECT_EQ(delegate->allowableDismissalMethods(), 5);
  EXPECT_TRUE(panelVisible());

  // Along the top edge and back: never away on both axes.
  moveTo(3, 899.5);
  advance(0.25);
  moveTo(0.5, 899.5);
  advance(0.25);
  EXPECT_EQ(delegate->state(), 1);

  anotherApplicationComesForward();
  // (10, 890) is 10 points away on both axes; returning to the corner then dismisses, and TextEdit
  // comes back.
  moveTo(10, 890);
  advance(0.25);
  moveTo(0.2, 899.8);
  advance(0.25);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_EQ(frontAfterAWhile(), kTextEdit);

  // Resting in the corner does not call the panel up again...
  advance(1.0);
  EXPECT_EQ(delegate->state(), 0);
  // ...until the pointer has been 5 points away on both axes.
  moveTo(6, 893);
  advance(0.25);
  moveTo(0.5, 899.5);
  advance(0.25);
  EXPECT_EQ(delegate->state(), 1);

  // Escape with the pointer still in the corner: the panel stays away.
  press(kVK_Escape);
  ASSERT_EQ(delegate->state(), 0);
  advance(1.0);
  EXPECT_EQ(delegate->state(), 0);
}

TEST_F(PollingTest, EachCornerSettingArmsOnlyItsOwnCorner) {
  launchWithFrontApplication();
  const Point corners[4] = {{0.5, 899.5}, {1439.5, 899.5}, {0.5, 0.5}, {1439.5, 0.5}};
  void (Settings::*const setters[4])(bool) = {
      &Settings::setApplicationActivatesViaTopLeftCorner,
      &Settings::setApplicationActivatesViaTopRightCorner,
      &Settings::setApplicationActivatesViaBottomLeftCorner,
      &Settings::setApplicationActivatesViaBottomRightCorner};
  for (int on = 0; on < 4; ++on) {
    // Exactly one corner setting is on per pass, and the pointer tries all four corners.
    for (int s = 0; s < 4; ++s) (settings().*setters[s])(s == on);
    for (int at = 0; at < 4; ++at) {
      SCOPED_TRACE(testing::Message() << "corner " << on + 1 << " armed, pointer in " << at + 1);
      // Moving to the centre first arms the corners again before each try.
      moveTo(700, 450);
      advance(0.25);
      moveTo(corners[at].x, corners[at].y);
      advance(0.25);
      EXPECT_EQ(delegate->state(), at == on ? 1 : 0);
      if (delegate->state() != 1) continue;
      // The reported corner is 1 to 4, in the same order as corners and setters.
      EXPECT_EQ(delegate->activationCorner(), on + 1);
      delegate->dismissApplicationWithInvocation(false, false);
    }
  }
}

TEST_F(PollingTest, ANewActivationCancelsThePendingReturnToThePreviousApplication) {
  launchWithFrontApplication();
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  // Dismissing with the second argument true starts a return to TextEdit; activating again 0.1 s
  // later cancels it, so Safari stays in front.
  delegate->dismissApplicationWithInvocation(false, true);
  advance(0.1);
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  ASSERT_EQ(delegate->state(), 1);
  anotherApplicationComesForward();
  EXPECT_EQ(frontAfterAWhile(), kSafari);
}

TEST_F(PollingTest, AnActivationForgetsAHalfDoneDoubleTap) {
  launchWithFrontApplication();
  settings().setApplicationActivatesOnCommandKeyDoubleTap(true);
  tapCommand();
  advance(0.05);
  // One tap is counted before the activation clears it.
  ASSERT_EQ(delegate->activationKeyTapCount(), 1);
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  EXPECT_EQ(delegate->activationKeyTapCount(), 0);
  delegate->dismissApplicationWithInvocation(false, false);
  tapCommand();
  advance(0.05);
  // After the dismissal a single tap starts counting from zero, so it cannot complete the earlier
  // tap.
  EXPECT_EQ(delegate->state(), 0) << "one tap after the activation is no double tap";
}

TEST_F(PollingTest, CornersOfASecondScreenFollowTheMouseActivationMode) {
  // The second screen to the right of the primary, 1280 x 800.
  sim::SimScreens::shared().setScreens({Rect(0, 0, 1440, 900), Rect(1440, 0, 1280, 800)});
  launchWithFrontApplication();
  settings().setApplicationActivatesViaTopRightCorner(true);
  struct Case {
    int mode;
    bool secondScreen;
    bool primary;
  };
  // Mode 0 arms the corners of both screens, mode 1 only those of the primary screen, mode 2 none.
  for (const Case& c : {Case{0, true, true}, Case{1, false, true}, Case{2, false, false}}) {
    SCOPED_TRACE(c.mode);
    settings().setMouseActivationMode(c.mode);
    const struct {
      Point corner;
      bool activates;
      long screen;
      Rect frame;
    } corners[] = {{{2719.5, 799.5}, c.secondScreen, 1, Rect(1440, 0, 1280, 800)},
                   {{1439.5, 899.5}, c.primary, 0, Rect(0, 0, 1440, 900)}};
    for (const auto& corner : corners) {
      moveTo(700, 450);  // away from every corner first
      advance(0.25);
      moveTo(corner.corner.x, corner.corner.y);
      advance(0.25);
      EXPECT_EQ(delegate->state(), corner.activates ? 1 : 0);
      if (!corner.activates) continue;
      EXPECT_EQ(delegate->activationScreenIndex(), corner.screen);
      EXPECT_EQ(delegate->window()->frame(), corner.frame);
      delegate->dismissApplicationWithInvocation(false, false);
    }
  }
}

TEST_F(PollingTest, PresentEndsByEscapeOrCornerButNotByCommand) {
  launchWithFrontApplication();
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  // Present gets mask 5, and a Command tap does not dismiss it; Escape does.
  ASSERT_EQ(delegate->allowableDismissalMethods(), 5);
  tapCommand();
  advance(0.5);
  EXPECT_EQ(delegate->state(), 1);
  press(kVK_Escape);
  EXPECT_EQ(delegate->state(), 0);
  // An activation while active changes nothing.
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  // With a Present activation already up, the Command-Tab changes neither the method nor the mask.
  delegate->activateApplicationWithActivationMethod(kActivationMethodCommandTab);
  EXPECT_EQ(delegate->activationMethod(), kActivationMethodPresent);
  EXPECT_EQ(delegate->allowableDismissalMethods(), 5);
}

TEST_F(PollingTest, NoActivationOfAnyKindBeforeStartUpAllowsIt) {
  launch();
  // Without advance(2.5) start-up has not allowed activations, so the Tab, the two taps and the
  // corner all do nothing.
  application->setDelegate(delegate);
  ASSERT_TRUE(sim::SimWorkspace::shared().launch(kTextEdit));
  settings().setApplicationActivatesOnCommandKeyDoubleTap(true);
  useTopLeftCorner();
  chord({kVK_Command}, kVK_Tab);
  tapCommand();
  advance(0.1);
  tapCommand();
  moveTo(0.5, 899.5);
  advance(0.25);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_FALSE(delegate->window()->isVisible());
}

// With nothing to watch the poll does not run, so an idle program sleeps; it
// runs while the panel is up and while the double tap or a corner is on.
TEST_F(PollingTest, PollRunsOnlyWhileThereIsSomethingToWatch) {
  launchWithFrontApplication();
  // Idle, with no setting to watch, the poll does not run.
  EXPECT_FALSE(delegate->inputMonitorIsRunning());

  down(kVK_Command);
  press(kVK_Tab);
  ASSERT_EQ(delegate->state(), 1);
  // The poll starts with the panel and stops once the release has dismissed it.
  EXPECT_TRUE(delegate->inputMonitorIsRunning());
  up(kVK_Command);
  advance(0.25);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_FALSE(delegate->inputMonitorIsRunning());

  settings().setApplicationActivatesOnCommandKeyDoubleTap(true);
  // The double tap and corner settings start and stop the poll as soon as they change, before any
  // clock advance.
  EXPECT_TRUE(delegate->inputMonitorIsRunning());
  settings().setApplicationActivatesOnCommandKeyDoubleTap(false);
  EXPECT_FALSE(delegate->inputMonitorIsRunning());
  useTopLeftCorner();
  EXPECT_TRUE(delegate->inputMonitorIsRunning());
  EXPECT_DOUBLE_EQ(delegate->inputMonitorFrequency(), 0.25);

  // A corner activation and its dismissal keep the corner watched.
  moveTo(300, 300);
  advance(0.25);
  moveTo(0.5, 899.5);
  advance(0.25);
  ASSERT_EQ(delegate->state(), 1);
  moveTo(300, 300);
  advance(0.25);
  moveTo(0.5, 899.5);
  advance(0.25);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_TRUE(delegate->inputMonitorIsRunning());
}

}  // namespace

}  // namespace polling_tests
