/*
 * Tests modal sessions on the simulated desktop, whose clock moves only when a run loop waits for
 * its next timer. The tests cover four areas: blocking runs with runModalForWindow, the codes that
 * stop and abort answer, the error event logged when a session can never end, and pass-by-pass
 * sessions driven through beginModalSessionForWindow, runModalSession and endModalSession. Timers
 * scheduled with the fixture's at helper drive each case. A timer in the modal panel mode fires
 * inside a session, while one in the default mode waits for the session to end. Nested sessions
 * and a menu's tracking loop show that an ending request takes effect only when the loop on top
 * returns.
 */
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "support/SimDesktopTest.h"

namespace modal_tests {

using namespace platform;

namespace {

// Each test gets a fresh titled window to run its sessions for.
class ModalTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    SimDesktopTest::SetUp();
    window = Window::make(Rect(500, 400, 300, 200), kTitledWindowMask);
  }
  // A one-shot timer in the given mode.
  static std::shared_ptr<RunLoopTimer> at(double seconds, std::function<void()> action,
                                          const RunLoopMode& mode = kRunLoopCommonModes) {
    // The timer does not repeat, and the wrapper drops the timer argument so callers write plain
    // actions; the action is captured by value, so it outlives this call.
    auto timer = RunLoopTimer::make(seconds, false, [action](RunLoopTimer&) { action(); });
    // With the default common modes, a timer fires both inside a session and outside one.
    RunLoop::main().addTimer(timer, mode);
    return timer;
  }
  std::shared_ptr<Window> window;
};

TEST_F(ModalTest, StopWithCodeEndsTheSessionAndDefaultModeTimersWait) {
  auto& app = Application::shared();
  bool defaultFired = false, sawSession = false;
  // This default-mode timer must not fire while the session runs its loop in the modal panel mode.
  at(
      1, [&] { defaultFired = true; }, kDefaultRunLoopMode);
  at(
      2,
      [&] {
        // These checks run from inside the session: the window is shown, is key and is the modal
        // window, and the loop runs in the modal panel mode.
        sawSession = app.isRunningModal() && app.modalWindow() == window && window->isVisible() &&
                     window->isKeyWindow() &&
                     RunLoop::main().currentMode() == kModalPanelRunLoopMode;
        app.stopModalWithCode(42);
      },
      kModalPanelRunLoopMode);

  // The run answers the code given to stopModalWithCode; the clock moved straight to 2, past the
  // skipped default-mode timer due at 1.
  EXPECT_EQ(app.runModalForWindow(window), 42);
  EXPECT_TRUE(sawSession);
  EXPECT_FALSE(defaultFired);
  EXPECT_DOUBLE_EQ(now(), 2);
  EXPECT_FALSE(app.isRunningModal());
  EXPECT_EQ(app.modalWindow(), nullptr);
  // Once the session is over, running the loop without moving time fires the default-mode timer
  // that came due at 1 and waited.
  advance(0);
  EXPECT_TRUE(defaultFired);
}

TEST_F(ModalTest, StopAndAbortAnswerThePlatformCodes) {
  auto& app = Application::shared();
  at(1, [&] { app.stopModal(); });
  // Without a code, stopModal answers kModalResponseStop.
  EXPECT_EQ(app.runModalForWindow(window), kModalResponseStop);
  at(1, [&] { app.abortModal(); });
  EXPECT_EQ(app.runModalForWindow(window), kModalResponseAbort);
  EXPECT_EQ(kModalResponseAbort, -1001);
  // Outside a session they do nothing.
  app.stopModalWithCode(3);
  // Outside a session these calls change nothing, so isRunningModal stays false.
  app.abortModal();
  EXPECT_FALSE(app.isRunningModal());
}

TEST_F(ModalTest, ASessionThatCanNeverEndIsAbortedNotSpun) {
  // Nothing due, no input to come on the manual clock: the loop would wait forever.
  EXPECT_EQ(Application::shared().runModalForWindow(window), kModalResponseAbort);
  // The clock never moved: the session was given up at once and logged exactly one error, instead
  // of blocking.
  EXPECT_DOUBLE_EQ(now(), 0);
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("error").size(), 1u);
}

TEST_F(ModalTest, ASessionOnlyTimersKeepGoingEndsAfterAnHourWithoutInput) {
  // A repeating timer moves time on for ever, but nobody is left to answer.
  auto tick = RunLoopTimer::make(0.5, true, [](RunLoopTimer&) {});
  RunLoop::main().addTimer(tick, kRunLoopCommonModes);
  bool openAfterAnAct = false;
  // The key at 3000 counts as input. A session still open at 5000 shows the hour is measured from
  // the last input, so the abort comes at 3000 + 3600 = 6600 or later.
  at(3000, [] { sim::SimInput::shared().postKey(0, true); });
  at(5000, [&] { openAfterAnAct = Application::shared().isRunningModal(); });
  EXPECT_EQ(Application::shared().runModalForWindow(window), kModalResponseAbort);
  // The repeating timer is invalidated so it does not outlive the test.
  tick->invalidate();
  EXPECT_TRUE(openAfterAnAct);
  EXPECT_GE(now(), 3000 + 3600);
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("error").size(), 1u);
}

TEST_F(ModalTest, TheIdleHandlerPlaysInputWhileASessionWaits) {
  // The script player's way: each idle turn plays one more line.
  int turns = 0;
  // The handler runs on each idle turn and returns true. With it in place, a session with nothing
  // due is not aborted, and the third turn ends the session with 7.
  RunLoop::main().setIdleHandler([&](double) {
    if (++turns == 3) Application::shared().stopModalWithCode(7);
    return true;
  });
  EXPECT_EQ(Application::shared().runModalForWindow(window), 7);
  EXPECT_EQ(turns, 3);
}

TEST_F(ModalTest, NestedSessionsEndInnermostFirst) {
  auto& app = Application::shared();
  auto inner = Window::make(Rect(0, 0, 100, 100), kTitledWindowMask);
  long innerCode = 0;
  at(1, [&] {
    // This timer is scheduled at time 1, so it is due at 2 and fires in the inner session's loop.
    at(1, [&] { app.stopModalWithCode(7); });  // due at 2: the inner session
    innerCode = app.runModalForWindow(inner);
    // When the inner session ends, the outer window is modal again.
    EXPECT_EQ(app.modalWindow(), window);
  });
  at(3, [&] { app.stopModalWithCode(8); });
  // The outer session ends at 3 with 8, after the inner one ended at 2 with 7.
  EXPECT_EQ(app.runModalForWindow(window), 8);
  EXPECT_EQ(innerCode, 7);
  EXPECT_DOUBLE_EQ(now(), 3);
}

TEST_F(ModalTest, AnAbortWhileAMenuTracksEndsTheSessionWhenTheMenuCloses) {
  auto& app = Application::shared();
  auto menu = Menu::make();
  menu->addItem(MenuItem::make("Only", [](const std::shared_ptr<MenuItem>&) {}));
  double menuClosedAt = -1;
  at(1, [&] {
    // The pop-up blocks in the menu's own tracking loop until it is cancelled at 3.
    menu->popUpMenuPositioningItem(nullptr, {600, 600}, nullptr);
    menuClosedAt = now();
  });
  // The session cannot end until control comes back from the menu's loop.
  at(2, [&] { app.abortModal(); });  // the menu's loop is on top
  at(3, [&] { menu->cancelTracking(); });
  EXPECT_EQ(app.runModalForWindow(window), kModalResponseAbort);
  // The menu closed at 3, and the session ended then rather than at 2.
  EXPECT_DOUBLE_EQ(menuClosedAt, 3);
  EXPECT_DOUBLE_EQ(now(), 3);
}

// ---------------------------------------------------------------- pass by pass

TEST_F(ModalTest, EachPassRunsWhatIsDueOrMovesTheClockToItAndNoFurther) {
  auto& app = Application::shared();
  int fired = 0;
  bool defaultFired = false;
  at(
      1, [&] { defaultFired = true; }, kDefaultRunLoopMode);
  at(
      2, [&] { ++fired; }, kModalPanelRunLoopMode);
  at(
      5, [&] { app.stopModalWithCode(9); }, kModalPanelRunLoopMode);
  // Beginning a session shows the window, makes it key and registers it as modal, without running
  // the loop.
  auto session = app.beginModalSessionForWindow(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(app.modalWindow(), window);

  std::string modeInside;
  // The enqueued block runs on the next pass and records the mode it ran in.
  RunLoop::main().enqueue([&] { modeInside = RunLoop::main().currentMode(); });
  // The first pass runs only what is already due, the enqueued block, and returns Continue with
  // the clock still at 0.
  EXPECT_EQ(app.runModalSession(session), kModalResponseContinue);  // what is due now
  EXPECT_EQ(modeInside, kModalPanelRunLoopMode);
  EXPECT_DOUBLE_EQ(now(), 0);
  // With nothing due, this pass moves the clock to the next modal-mode timer at 2, skipping the
  // default-mode one at 1, and stops there.
  EXPECT_EQ(app.runModalSession(session), kModalResponseContinue);  // waits for the timer at 2
  EXPECT_DOUBLE_EQ(now(), 2);
  EXPECT_EQ(fired, 1);
  // The third pass moves to 5, where the timer stops the session, so the pass returns 9.
  EXPECT_EQ(app.runModalSession(session), 9);
  EXPECT_DOUBLE_EQ(now(), 5);
  EXPECT_EQ(app.runModalSession(session), 9);  // ended: the same answer, no more passes
  EXPECT_DOUBLE_EQ(now(), 5);
  EXPECT_FALSE(defaultFired);
  // Stopping ended the passes, but the session stays registered until endModalSession.
  EXPECT_TRUE(app.isRunningModal());
  app.endModalSession(session);
  EXPECT_FALSE(app.isRunningModal());
  EXPECT_EQ(app.modalWindow(), nullptr);
  // No error is logged, because the session ended by a stop rather than being given up.
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("error").size(), 0u);
}

TEST_F(ModalTest, APassWithNothingDuePlaysOneActAndNeverSpins) {
  auto& app = Application::shared();
  int turns = 0;
  RunLoop::main().setIdleHandler([&](double) {
    ++turns;
    if (turns == 3) app.abortModal();
    return true;
  });
  auto session = app.beginModalSessionForWindow(window);
  // Each pass with nothing due makes exactly one idle turn, and time stays at 0.
  EXPECT_EQ(app.runModalSession(session), kModalResponseContinue);
  EXPECT_EQ(turns, 1);
  EXPECT_EQ(app.runModalSession(session), kModalResponseContinue);
  EXPECT_EQ(turns, 2);
  EXPECT_EQ(app.runModalSession(session), kModalResponseAbort);
  EXPECT_EQ(turns, 3);
  app.endModalSession(session);
  EXPECT_DOUBLE_EQ(now(), 0);
}

TEST_F(ModalTest, APassThatCouldWaitForeverAbortsTheSession) {
  auto& app = Application::shared();
  auto session = app.beginModalSessionForWindow(window);
  // With no timers and no idle handler, the first pass aborts and logs the error; the second pass
  // repeats the answer without logging again.
  EXPECT_EQ(app.runModalSession(session), kModalResponseAbort);
  EXPECT_EQ(app.runModalSession(session), kModalResponseAbort);
  EXPECT_DOUBLE_EQ(now(), 0);
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("error").size(), 1u);
  app.endModalSession(session);
  app.endModalSession(session);  // harmless twice
  EXPECT_FALSE(app.isRunningModal());
}

TEST_F(ModalTest, PassesOnlyTimersKeepGoingEndAfterAnHourWithoutInput) {
  auto& app = Application::shared();
  // Each pass moves time by at most one 60-second tick.
  auto tick = RunLoopTimer::make(60, true, [](RunLoopTimer&) {});
  RunLoop::main().addTimer(tick, kRunLoopCommonModes);
  at(600, [] { sim::SimInput::shared().postKey(0, true); });
  auto session = app.beginModalSessionForWindow(window);
  long code = kModalResponseContinue;
  int passes = 0;
  // Capping the loop at 1000 passes makes a session that never ends fail instead of hang; about 70
  // ticks reach 4200.
  while (code == kModalResponseContinue && passes < 1000) {
    code = app.runModalSession(session);
    ++passes;
  }
  app.endModalSession(session);
  tick->invalidate();
  EXPECT_EQ(code, kModalResponseAbort);
  // The abort lands one hour after the key at 600, within one tick: between 4200 and 4260.
  EXPECT_GE(now(), 600 + 3600);
  EXPECT_LE(now(), 600 + 3600 + 60);
  EXPECT_EQ(sim::SimEvents::shared().textsOfKind("error").size(), 1u);
}

TEST_F(ModalTest, AStopInsideADeeperRunEndsThePassWhenThatRunReturns) {
  auto& app = Application::shared();
  auto inner = Window::make(Rect(0, 0, 100, 100), kTitledWindowMask);
  auto session = app.beginModalSessionForWindow(window);
  long innerCode = 0;
  bool outerStillOpen = false;
  at(1, [&] {
    // This timer is due at 2 and fires inside the inner session.
    at(1, [&] { app.stopModalWithCode(7); });  // the inner session's
    innerCode = app.runModalForWindow(inner);
    outerStillOpen = app.modalWindow() == window;
    // This request ends the outer pass, which returns 8 once this timer action returns.
    app.stopModalWithCode(8);
  });
  EXPECT_EQ(app.runModalSession(session), 8);
  EXPECT_EQ(innerCode, 7);
  EXPECT_TRUE(outerStillOpen);
  app.endModalSession(session);
  // The pass ended when the inner run returned at 2, with no further waiting.
  EXPECT_DOUBLE_EQ(now(), 2);
}

}  // namespace

}  // namespace modal_tests
