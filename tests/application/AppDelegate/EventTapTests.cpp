/*
 * Drives the delegate's event tap through the simulated input pipeline and checks where each event
 * ends up. An event can become an activation, an action handed to the host view, an entry in a
 * registered monitor, or an event that got past the tap into frontEvents once
 * watchFrontApplication is called. Every test calls launchAndAllow from InputFixture. The later
 * tests cover the utility timer that re-enables or reinstalls the tap within half a second,
 * accessibility trust being granted or revoked, teardown in applicationWillTerminate, and
 * malformed events.
 */
#include <gtest/gtest.h>

#include "AppDelegate/EventMonitorProtocol.h"
#include "application/AppDelegate/InputFixture.h"

namespace event_tap_tests {

using namespace platform;

namespace {

// Monitor that logs every key event it is shown and counts mouse-downs. Each method returns its
// swallow flag, and a true return keeps the event from the front application; a swallowed click
// while active also does not dismiss the panel.
class RecordingMonitor : public EventMonitorProtocol {
 public:
  bool monitorKeyEvent(const Event&, EventType type, std::uint16_t keyCode,
                       std::uint64_t) override {
    keys.push_back({type, keyCode});
    return swallowKeys;
  }
  bool monitorMouseEvent(const Event&) override {
    ++clicks;
    return swallowClicks;
  }
  std::vector<std::pair<EventType, std::uint16_t>> keys;
  int clicks = 0;
  bool swallowKeys = false;
  bool swallowClicks = false;
};

TEST_F(InputTest, CommandTabActivatesAndItsTabKeysNeverReachTheFrontApplication) {
  launchAndAllow();
  watchFrontApplication();
  down(kVK_Command);
  press(kVK_Tab);
  EXPECT_EQ(delegate->state(), 1);
  EXPECT_EQ(delegate->activationMethod(), kActivationMethodCommandTab);
  EXPECT_EQ(delegate->hostView()->applicationActivationMethod(), kActivationMethodCommandTab);
  EXPECT_EQ(delegate->allowableDismissalMethods(), 33);
  // The Tab press that activates is also the first navigation step, and that action is marked as
  // the activating one. Neither Tab event leaks past the tap.
  ASSERT_EQ(actions(), std::vector<int>{kActionSelectNextItem});
  EXPECT_TRUE(lastAction()->activatedApplication());
  EXPECT_TRUE(frontEvents.empty());

  // A second Command-Tab is the next item, not a second activation.
  press(kVK_Tab);
  EXPECT_EQ(actions(), (std::vector<int>{kActionSelectNextItem, kActionSelectNextItem}));
  EXPECT_FALSE(lastAction()->activatedApplication());
  EXPECT_TRUE(frontEvents.empty());
}

TEST_F(InputTest, TabTestsCatchOnlyTheirModifierSets) {
  struct Case {
    std::vector<std::uint16_t> modifiers;
    int state;   // after the Tab press
    int method;  // when active
    int action;  // the action handed to the host view, 0 none
  };
  // Only Command-Shift and Option-Shift activate, selecting the previous item. Command-Option,
  // Control-Command and Command-Option-Shift leave the panel down, and the Tab press reaches the
  // front application.
  const std::vector<Case> cases = {
      {{kVK_Command, kVK_Shift}, 1, kActivationMethodCommandTab, kActionSelectPreviousItem},
      {{kVK_Option, kVK_Shift}, 1, kActivationMethodOptionTab, kActionSelectPreviousItem},
      {{kVK_Command, kVK_Option}, 0, 0, 0},
      {{kVK_Control, kVK_Command}, 0, 0, 0},
      {{kVK_Command, kVK_Option, kVK_Shift}, 0, 0, 0},
  };
  launchAndAllow();
  for (const auto& c : cases) {
    // Every case lists at least two modifiers, so modifiers[1] is always in range for the trace.
    SCOPED_TRACE(testing::Message() << "modifiers " << c.modifiers.size() << " first "
                                    << c.modifiers.front() << " second " << c.modifiers[1]);
    // Reset and re-watch for each case so that the expected frontEvents count of 2 belongs to this
    // case's Tab press alone.
    frontEvents.clear();
    watchFrontApplication();
    const auto before = actions().size();
    for (auto m : c.modifiers) down(m);
    press(kVK_Tab);
    EXPECT_EQ(delegate->state(), c.state);
    if (c.state) {
      EXPECT_EQ(delegate->activationMethod(), c.method);
      ASSERT_EQ(actions().size(), before + 1);
      EXPECT_EQ(actions().back(), c.action);
      EXPECT_TRUE(frontEvents.empty());
    } else {
      EXPECT_EQ(actions().size(), before);
      EXPECT_EQ(frontEvents.size(), 2u);  // Tab down and up reached the system
    }
    // Release, wait and dismiss so that the next case starts at state 0 with no modifier held. For
    // the non-activating cases the dismissal arrives with no panel up.
    for (auto m : c.modifiers) up(m);
    advance(0.5);  // the release ends what was activated
    delegate->dismissApplicationWithInvocation(false, false);
  }
}

TEST_F(InputTest, WhileActiveEveryKeyGoesToThePanelAndNotTheFrontApplication) {
  launchAndAllow();
  watchFrontApplication();
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  press(kVK_ANSI_Q);
  press(kVK_Return);
  EXPECT_TRUE(frontEvents.empty());
  // Q is forwarded as a raw key code, while Return becomes kActionInvokeItem and is not among the
  // received key codes.
  EXPECT_EQ(delegate->hostView()->receivedKeyCodes(), std::vector<int>{kVK_ANSI_Q});
  EXPECT_EQ(actions(), std::vector<int>{kActionInvokeItem});
}

TEST_F(InputTest, KeyMonitorsAreAskedFirstAndMaySwallow) {
  launchAndAllow();
  watchFrontApplication();
  auto monitor = std::make_shared<RecordingMonitor>();
  delegate->addKeyEventMonitor(monitor);
  press(kVK_ANSI_T);
  // Each press is a down and an up, so the monitor logs two entries per press: 2 here, then 4.
  EXPECT_EQ(monitor->keys.size(), 2u);
  EXPECT_EQ(frontEvents.size(), 2u);

  monitor->swallowKeys = true;
  press(kVK_ANSI_T);
  EXPECT_EQ(monitor->keys.size(), 4u);
  // Still 2, because both swallowed events stopped at the monitor.
  EXPECT_EQ(frontEvents.size(), 2u);

  // Even Command-Tab is seen by the monitor before the tap acts on it.
  monitor->swallowKeys = false;
  chord({kVK_Command}, kVK_Tab);
  EXPECT_EQ(monitor->keys.back().second, kVK_Tab);
  EXPECT_EQ(delegate->state(), 1);
  advance(0.25);
  EXPECT_EQ(delegate->state(), 0);  // Command was released

  // A monitor that has gone away is skipped.
  monitor.reset();
  press(kVK_ANSI_T);
  // The count goes from 2 to 4: the press after the reset passes through, and the Command-Tab
  // chord before it added nothing to frontEvents.
  EXPECT_EQ(frontEvents.size(), 4u);
}

TEST_F(InputTest, WhileADialogIsOpenKeysAndClicksPassAndOnlyMouseMonitorsAreAsked) {
  launchAndAllow();
  watchFrontApplication();
  auto monitor = std::make_shared<RecordingMonitor>();
  delegate->addKeyEventMonitor(monitor);
  delegate->addMouseEventMonitor(monitor);
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  delegate->beginUserInteraction();
  frontEvents.clear();

  auto q = Event::keyEvent(kEventKeyDown, {}, 0, 0, 0, "", "", false, kVK_ANSI_Q);
  // During a user interaction the tap returns the key event without consulting the key monitor.
  // The mouse monitor is still asked, and the click does not dismiss the panel.
  EXPECT_TRUE(delegate->processTappedKeyEvent(q, kEventKeyDown).has_value());
  EXPECT_TRUE(monitor->keys.empty());
  Event click;
  click.type = kEventLeftMouseDown;
  click.location = Point{700, 400};
  EXPECT_TRUE(delegate->processTappedMouseDownEvent(click).has_value());
  EXPECT_EQ(monitor->clicks, 1);
  advance(0.2);
  EXPECT_EQ(delegate->state(), 1);

  delegate->endUserInteraction();
  monitor->swallowClicks = true;
  // With the interaction over, a swallowing mouse monitor makes processTappedMouseDownEvent return
  // no value, and the panel stays up.
  EXPECT_FALSE(delegate->processTappedMouseDownEvent(click).has_value());
  advance(0.2);
  EXPECT_EQ(delegate->state(), 1);  // the monitor took the click
}

TEST_F(InputTest, ClicksOutsideTheRowsAndInTheMenuBarDismissWithoutInvoking) {
  launchAndAllow();
  watchFrontApplication();
  for (int method : {kActivationMethodCommandDoubleTap, kActivationMethodPresent}) {
    // Left of every row: the first start's example row is wide.
    for (Point p : {Point{300, 10}, Point{10, 500}}) {
      SCOPED_TRACE(testing::Message() << "method " << method << " at " << p.x << "," << p.y);
      frontEvents.clear();
      delegate->activateApplicationWithActivationMethod(method);
      ASSERT_EQ(delegate->state(), 1);
      clickAt(p.x, p.y);
      EXPECT_EQ(delegate->state(), 0);
      EXPECT_FALSE(delegate->window()->isVisible());
      EXPECT_TRUE(frontEvents.empty());  // the click opened nothing elsewhere
      EXPECT_TRUE(actions().empty());
    }
  }
  // Inactive, a click is the front application's.
  clickAt(700, 500);
  EXPECT_EQ(frontEvents.size(), 1u);
}

TEST_F(InputTest, ScrollingOverThePanelGoesToTheHostView) {
  launchAndAllow();
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  moveTo(700, 400);
  sim::SimInput::shared().postScroll(0, -2);
  advance(0);
  EXPECT_EQ(delegate->hostView()->scrollWheelEventCount(), 1);
  delegate->beginUserInteraction();
  Event scroll;
  scroll.type = kEventScrollWheel;
  // Within a user interaction scrollWheel returns false for a scroll event.
  EXPECT_FALSE(delegate->scrollWheel(scroll));
  delegate->endUserInteraction();
}

TEST_F(InputTest, OnlyALeftMouseUpOnThePanelReachesTheHostView) {
  launchAndAllow();
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  // With the tap off the clicks on the panel reach the application itself.
  sim::SimEventPipeline::shared().disableTapsByTimeout();
  // With the tap timed out, the click goes through the application's own event path and counts one
  // left mouse-up at the host view. The click posted directly with postClick leaves the count at 1
  // and the panel up.
  clickAt(700, 500);
  EXPECT_EQ(delegate->hostView()->mouseUpEventCount(), 1);
  sim::SimInput::shared().postClick(globalPointFromDisplay(Point{700, 500}), true);
  advance(0);
  EXPECT_EQ(delegate->hostView()->mouseUpEventCount(), 1);
  EXPECT_EQ(delegate->state(), 1);
}

TEST_F(InputTest, UtilityTimerRepairsATimedOutTapWithinHalfASecond) {
  launchAndAllow();
  auto tap = delegate->eventTap();
  ASSERT_TRUE(tap);
  // The tap's run-loop source must be in every mode that runLoopModesToTap lists.
  for (const auto& mode : delegate->runLoopModesToTap())
    EXPECT_TRUE(RunLoop::main().containsSource(delegate->eventTapSource(), mode)) << mode;

  sim::SimEventPipeline::shared().disableTapsByTimeout();
  chord({kVK_Command}, kVK_Tab);  // the system's switcher has it now
  EXPECT_EQ(delegate->state(), 0);
  advance(0.5);
  // Within 0.5 s the utility timer re-enabled the same tap object rather than creating a new one.
  EXPECT_EQ(delegate->eventTap(), tap);
  EXPECT_TRUE(tap->isEnabled());
  down(kVK_Command);
  press(kVK_Tab);
  EXPECT_EQ(delegate->state(), 1);
}

TEST_F(InputTest, UtilityTimerReinstallsATapWhoseSourceLeftAMode) {
  launchAndAllow();
  auto tap = delegate->eventTap();
  // Taking the source out of a single mode is enough for the timer to discard the tap, as the
  // invalid old tap and the different new one show.
  RunLoop::main().removeSource(delegate->eventTapSource(), "EventOnlyMode");
  advance(0.5);
  ASSERT_TRUE(delegate->eventTap());
  EXPECT_NE(delegate->eventTap(), tap);
  EXPECT_FALSE(tap->isValid());
  for (const auto& mode : delegate->runLoopModesToTap())
    EXPECT_TRUE(RunLoop::main().containsSource(delegate->eventTapSource(), mode)) << mode;
}

TEST_F(InputTest, TrustGrantedLaterInstallsTheTapAtTheNextTick) {
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  launchAndAllow();
  // Without trust no tap is created, so Command-Tab is not caught. Trust granted later yields an
  // enabled tap after one 0.5 s tick.
  EXPECT_FALSE(delegate->eventTap());
  chord({kVK_Command}, kVK_Tab);
  EXPECT_EQ(delegate->state(), 0);

  sim::SimWorkspace::shared().setAccessibilityTrusted(true);
  advance(0.5);
  ASSERT_TRUE(delegate->eventTap());
  EXPECT_TRUE(delegate->eventTap()->isEnabled());
  down(kVK_Command);
  press(kVK_Tab);
  EXPECT_EQ(delegate->state(), 1);
}

TEST_F(InputTest, RevokedTrustLeavesOptionTabToItsHotKey) {
  launchAndAllow();
  sim::SimWorkspace::shared().setAccessibilityTrusted(false);
  advance(0.5);
  // Revoking trust disables the tap but keeps it, so eventTap() is still non-null and Option-Tab
  // activates through its hot key instead.
  EXPECT_FALSE(delegate->eventTap()->isEnabled());
  chord({kVK_Command}, kVK_Tab);
  EXPECT_EQ(delegate->state(), 0);
  down(kVK_Option);
  press(kVK_Tab);
  EXPECT_EQ(delegate->state(), 1);
  EXPECT_EQ(delegate->activationMethod(), kActivationMethodOptionTab);
}

TEST_F(InputTest, TerminationRemovesTheTapTheHideHotKeyAndThePolling) {
  launchAndAllow();
  settings().setApplicationActivatesOnCommandKeyDoubleTap(true);  // something to poll for
  ASSERT_TRUE(delegate->eventTap());
  EXPECT_TRUE(delegate->inputMonitorIsRunning());
  // Termination frees Command-H, which the registration below can then take, but Option-Tab stays
  // held.
  delegate->applicationWillTerminate();
  EXPECT_FALSE(delegate->eventTap());
  EXPECT_FALSE(delegate->inputMonitorIsRunning());
  EXPECT_FALSE(delegate->primaryHotKeysInstalled());
  EXPECT_TRUE(registerEventHotKey(kVK_ANSI_H, cmdKey, {1, 1}));
  // The Option-Tab pair stays until the process ends.
  EXPECT_FALSE(registerEventHotKey(kVK_Tab, optionKey, {1, 2}));
}

}  // namespace

namespace {

TEST_F(InputTest, OddEventsNeitherCrashNorActivate) {
  launchAndAllow();
  settings().setApplicationActivatesViaTopLeftCorner(true);
  auto post = [this](EventType type, std::uint16_t keyCode, std::uint64_t flags, Point location) {
    Event event;
    event.type = type;
    event.keyCode = keyCode;
    event.flags = flags;
    event.location = location;
    sim::SimEventPipeline::shared().postEvent(event);
    advance(0);
  };
  // All 64 flag bits are set, so every modifier is down at once.
  const std::uint64_t everyFlag = ~std::uint64_t{0};
  post(kEventKeyDown, kVK_Tab, everyFlag, {});
  post(kEventKeyDown, 65535, everyFlag, {});
  post(kEventKeyUp, 65535, 0, {});
  post(kEventLeftMouseDown, 0, everyFlag, {-1e9, 1e9});
  post(kEventScrollWheel, 0, 0, {1e300, -1e300});
  // A type value with no named EventType, carrying Command and Tab.
  post(static_cast<EventType>(77), kVK_Tab, kModifierCommand, {});
  // Top-left corner activation is on, so this also checks that an off-screen point does not count
  // as the corner.
  moveTo(-50000, 99999);  // outside every screen
  advance(1);
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_TRUE(actions().empty());

  // While active an odd key is just a key; a click outside every screen ends the panel.
  delegate->activateApplicationWithActivationMethod(kActivationMethodPresent);
  post(kEventKeyDown, 65535, everyFlag, {});
  // The key code 65535 reaches the host view unchanged.
  EXPECT_EQ(delegate->hostView()->receivedKeyCodes(), std::vector<int>{65535});
  post(kEventRightMouseDown, 0, 0, {-1e9, 1e9});
  EXPECT_EQ(delegate->state(), 0);
  EXPECT_TRUE(actions().empty());
}

}  // namespace

}  // namespace event_tap_tests
