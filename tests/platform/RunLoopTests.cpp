#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/RunLoop.h"
#include "platform/testing/TestControls.h"
#include "support/TestEnvironment.h"

namespace run_loop_tests {

using namespace platform;

class RunLoopTest : public QuorvantTest {
 protected:
  RunLoop& loop = RunLoop::main();
  PerformToken token;
  std::vector<std::string> log;
  std::function<void()> note(std::string s) {
    return [this, s] { log.push_back(s + "@" + std::to_string(int(now() * 1000 + 0.5))); };
  }
};

TEST_F(RunLoopTest, ItemsOfEveryKindRunInDueOrder) {
  auto t = RunLoopTimer::make(1.0, false, [this](RunLoopTimer&) { note("timer")(); });
  loop.addTimer(t, kDefaultRunLoopMode);
  loop.enqueue(note("block"), 0.5);
  loop.performAfterDelay(token, "p", note("perform"), 0.7);
  loop.enqueue(note("first"), 0);
  loop.enqueue(note("second"), 0);
  advance(2);
  EXPECT_EQ(log, (std::vector<std::string>{"first@0", "second@0", "block@500", "perform@700",
                                           "timer@1000"}));
  EXPECT_FALSE(t->isValid());
  EXPECT_DOUBLE_EQ(now(), 2.0);
}

TEST_F(RunLoopTest, ZeroDelayRunsAfterTheCurrentEvent) {
  bool ran = false;
  loop.enqueue([&] {
    dispatchMainAsync([&] { ran = true; });
    EXPECT_FALSE(ran);
  });
  advance(0);
  EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, DefaultModeTimerStaysQuietDuringNestedTrackingRun) {
  int defaultFires = 0, commonFires = 0;
  auto quiet = RunLoopTimer::make(0.5, true, [&](RunLoopTimer&) { ++defaultFires; });
  auto busy = RunLoopTimer::make(0.5, true, [&](RunLoopTimer&) { ++commonFires; });
  loop.addTimer(quiet, kDefaultRunLoopMode);
  loop.addTimer(busy, kRunLoopCommonModes);
  int defaultDuringTracking = -1, commonDuringTracking = -1;
  loop.performAfterDelay(
      token, "track",
      [&] {
        int d0 = defaultFires, c0 = commonFires;
        EXPECT_EQ(loop.currentMode(), kDefaultRunLoopMode);
        bool stopped = loop.runUntil(now() + 2.0, kEventTrackingRunLoopMode);
        EXPECT_FALSE(stopped);
        defaultDuringTracking = defaultFires - d0;
        commonDuringTracking = commonFires - c0;
      },
      0.1);
  advance(2.2);
  EXPECT_EQ(defaultDuringTracking, 0);
  EXPECT_EQ(commonDuringTracking, 4);
  // After the nested run the default timer catches up once, skipping missed periods.
  EXPECT_EQ(defaultFires, 1);
  quiet->invalidate();
  busy->invalidate();
}

TEST_F(RunLoopTest, PerformRequestsAreDefaultModeOnlyAndCancellablePerSelector) {
  int a = 0, b = 0, c = 0;
  PerformToken other;
  loop.performAfterDelay(
      token, "a", [&] { ++a; }, 0.2);
  loop.performAfterDelay(
      token, "b", [&] { ++b; }, 0.2);
  loop.performAfterDelay(
      other, "a", [&] { ++c; }, 0.2);
  loop.cancelPerformRequests(token, "a");
  int bAfterModal = -1;
  loop.enqueue([&] {
    loop.runUntil(now() + 1.0, kModalPanelRunLoopMode);
    bAfterModal = b;
  });
  advance(1.5);
  EXPECT_EQ(bAfterModal, 0) << "a perform request ran in the modal panel mode";
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 1);
}

TEST_F(RunLoopTest, StopEndsTheInnermostRun) {
  bool stopped = false;
  double endedAt = -1;
  loop.enqueue([&] { loop.enqueue([&] { loop.stop(); }, 0.3); });
  loop.enqueue(
      [&] {
        stopped = loop.runUntil(100, kModalPanelRunLoopMode);
        endedAt = now();
      },
      0.1);
  advance(1);
  EXPECT_TRUE(stopped);
  EXPECT_NEAR(endedAt, 0.3, 1e-9);
}

TEST_F(RunLoopTest, IdleHandlerDrivesNestedRunsOnTheManualClock) {
  int calls = 0;
  loop.setIdleHandler([&](double) {
    if (++calls == 2) loop.stop();
    return true;
  });
  bool stopped = false;
  loop.enqueue([&] { stopped = loop.runUntil(1e9, kModalPanelRunLoopMode); });
  advance(0);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(calls, 2);
}

TEST_F(RunLoopTest, RepeatingTimerInvalidatedInsideItsActionFiresNoMore) {
  int fires = 0;
  auto t = RunLoopTimer::make(1.0, true, [&](RunLoopTimer& self) {
    if (++fires == 2) self.invalidate();
  });
  loop.addTimer(t, kDefaultRunLoopMode);
  t.reset();  // the loop keeps it alive
  advance(5);
  EXPECT_EQ(fires, 2);
}

TEST_F(RunLoopTest, BackgroundWorkReturnsThroughTheMainQueue) {
  std::atomic<int> worked{0};
  int delivered = 0;
  for (int i = 0; i < 20; ++i) {
    dispatchGlobalAsync([&] {
      EXPECT_FALSE(isMainThread());
      ++worked;
      dispatchMainAsync([&] {
        EXPECT_TRUE(isMainThread());
        ++delivered;
      });
    });
  }
  settle();
  EXPECT_EQ(worked.load(), 20);
  EXPECT_EQ(delivered, 20);
}

TEST_F(RunLoopTest, DelayedBackgroundWorkFollowsTheManualClock) {
  std::atomic<bool> ran{false};
  dispatchGlobalAsync([&] { ran = true; }, 2.0);
  advance(1.9);
  settle();
  EXPECT_FALSE(ran.load());
  advance(0.1);
  settle();
  EXPECT_TRUE(ran.load());
}

// Background work that a timer starts is held back until the loop is about
// to wait for it (or, were the loop not to wait, until a later timer): its
// answer must still arrive at the timer's clock time, in both manual-clock
// runs.
TEST_F(RunLoopTest, TimeStandsStillWhileBackgroundWorkStartedByATimerRuns) {
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested run" : "advanceBy");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool opened = false;
    auto open = [&] {
      if (!std::exchange(opened, true)) release.set_value();
    };
    TestControls::setBackgroundWaitObserver(open);
    const double start = now();
    double answeredAt = -1;
    auto job = RunLoopTimer::make(1.0, false, [&, released](RunLoopTimer&) {
      dispatchGlobalAsync([&, released] {
        released.wait();
        dispatchMainAsync([&] { answeredAt = now(); });
      });
    });
    auto gate = RunLoopTimer::make(1.5, false, [&](RunLoopTimer&) { open(); });
    loop.addTimer(job, kRunLoopCommonModes);
    loop.addTimer(gate, kRunLoopCommonModes);
    if (nested)
      loop.runUntil(start + 2.0, kModalPanelRunLoopMode);
    else
      advance(2.0);
    TestControls::setBackgroundWaitObserver(nullptr);
    settle();
    EXPECT_NEAR(answeredAt - start, 1.0, 1e-9);
  }
}

TEST_F(RunLoopTest, ApplyCallsEveryIndexOnceAndReturnsWhenAllHaveEnded) {
  for (std::size_t count : {0u, 1u, 64u}) {
    std::vector<std::atomic<int>> calls(count);
    dispatchApply(count, [&](std::size_t i) { ++calls[i]; });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << i;
  }
  // With every worker of the pool held up, the caller does all of it.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < 8; ++i) dispatchGlobalAsync([released] { released.wait(); });
  std::atomic<int> done{0};
  dispatchApply(16, [&](std::size_t) { ++done; });
  EXPECT_EQ(done.load(), 16);
  release.set_value();
  settle();
}

TEST_F(RunLoopTest, SerialQueueRunsInSubmissionOrderOneAtATime) {
  SerialQueue q("com.velmora.queue");
  std::vector<int> order;
  std::mutex m;
  std::atomic<int> inFlight{0}, maxInFlight{0};
  for (int i = 0; i < 50; ++i) {
    q.async([&, i] {
      int n = ++inFlight;
      maxInFlight = std::max(maxInFlight.load(), n);
      {
        std::lock_guard lock(m);
        order.push_back(i);
      }
      --inFlight;
    });
  }
  settle();
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(maxInFlight.load(), 1);
}

// Each mode keeps its own queue: a timer scheduled in several modes, or in
// the common modes, is due in each, fires once, and rescheduling moves it.
TEST_F(RunLoopTest, TimersInSeveralModesFireOnceInDueOrderOfTheMode) {
  auto timer = [&](const std::string& name, double delay) {
    return RunLoopTimer::make(delay, false, [this, name](RunLoopTimer&) { note(name)(); });
  };
  auto tracking = timer("tracking", 0.1);
  auto common = timer("common", 0.3);
  auto both = timer("both", 0.2);
  auto moved = timer("moved", 0.9);
  loop.addTimer(tracking, kEventTrackingRunLoopMode);
  loop.addTimer(common, kRunLoopCommonModes);
  loop.addTimer(both, kDefaultRunLoopMode);
  loop.addTimer(both, kEventTrackingRunLoopMode);
  loop.addTimer(moved, kDefaultRunLoopMode);
  moved->setFireTime(now() + 0.25);
  advance(1);
  EXPECT_EQ(log, (std::vector<std::string>{"both@200", "moved@250", "common@300"}));
  EXPECT_TRUE(tracking->isValid());
  EXPECT_FALSE(both->isValid());

  // The tracking timer, overdue, runs in its own mode only.
  log.clear();
  loop.performAfterDelay(
      token, "track", [&] { loop.runUntil(now() + 0.5, kEventTrackingRunLoopMode); }, 0);
  advance(1);
  EXPECT_EQ(log, (std::vector<std::string>{"tracking@1000"}));
  EXPECT_FALSE(tracking->isValid());
}

TEST_F(RunLoopTest, TimerInvalidatedBeforeItIsDueNeverFiresInAnyMode) {
  int fired = 0;
  auto t = RunLoopTimer::make(0.1, true, [&](RunLoopTimer&) { ++fired; });
  loop.addTimer(t, kDefaultRunLoopMode);
  loop.addTimer(t, kRunLoopCommonModes);
  auto other = RunLoopTimer::make(0.05, false, [&](RunLoopTimer&) { t->invalidate(); });
  loop.addTimer(other, kDefaultRunLoopMode);
  advance(1);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(loop.nextDueTime(kDefaultRunLoopMode), std::numeric_limits<double>::infinity());
}

// On the real clock a loop sleeps until its wake time. A timer without a
// tolerance of its own is due then, whatever its interval and whether it
// repeats: a watchdog of 90 s or an idle quit of 20 s is not put off.
TEST_F(RunLoopTest, OnTheRealClockATimerWithoutToleranceWakesTheLoopWhenDue) {
  struct Case {
    double interval;
    bool repeats;
    RunLoopMode mode;
  };
  const std::vector<Case> cases = {
      {0.2, false, kDefaultRunLoopMode},  {0.2, true, kDefaultRunLoopMode},
      {1.0, false, kDefaultRunLoopMode},  {1.0, true, kDefaultRunLoopMode},
      {1.0, true, kRunLoopCommonModes},   {15.0, true, kDefaultRunLoopMode},
      {20.0, true, kDefaultRunLoopMode},  {90.0, false, kDefaultRunLoopMode},
      {90.0, true, kDefaultRunLoopMode},  {300.0, false, kRunLoopCommonModes},
      {300.0, true, kRunLoopCommonModes},
  };
  const auto wake = [] { return TestControls::mainRunLoopWakeTime(kDefaultRunLoopMode); };
  EXPECT_EQ(wake(), std::numeric_limits<double>::infinity());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.interval) + (c.repeats ? " repeating in " : " once in ") +
                 c.mode);
    const double t0 = now();
    int fired = 0;
    auto timer = RunLoopTimer::make(c.interval, c.repeats, [&](RunLoopTimer&) { ++fired; });
    EXPECT_EQ(timer->tolerance(), 0.0);
    loop.addTimer(timer, c.mode);
    EXPECT_DOUBLE_EQ(wake() - t0, c.interval);
    advance(c.interval);
    EXPECT_EQ(fired, 1);
    if (c.repeats)
      EXPECT_DOUBLE_EQ(wake() - t0, 2 * c.interval);
    else
      EXPECT_EQ(wake(), std::numeric_limits<double>::infinity());
    timer->invalidate();
  }
}

// A timer given a tolerance may fire up to that much late: the loop waits
// for other work falling due within it and runs the timer with that work,
// but never longer; the timer keeps its schedule.
TEST_F(RunLoopTest, ATimerWithAToleranceWaitsForOtherWorkWithinItAndNoLonger) {
  const double t0 = now();
  const auto wake = [t0] { return TestControls::mainRunLoopWakeTime(kDefaultRunLoopMode) - t0; };
  const auto wakeUpAt = [this, t0](double t) { manualClock->setNow(t0 + t); };
  auto first = RunLoopTimer::make(1.0, true, [](RunLoopTimer&) {});
  first->setTolerance(0.1);
  EXPECT_EQ(first->tolerance(), 0.1);
  loop.addTimer(first, kDefaultRunLoopMode);
  EXPECT_DOUBLE_EQ(wake(), 1.1);
  advance(0.05);
  auto second = RunLoopTimer::make(1.0, true, [](RunLoopTimer&) {});
  second->setTolerance(0.1);
  loop.addTimer(second, kDefaultRunLoopMode);
  // Due at 1.0 and 1.05: one wake at 1.1 runs both.
  EXPECT_DOUBLE_EQ(wake(), 1.1);
  wakeUpAt(1.1);
  EXPECT_EQ(loop.runDueItems(), 2);
  // Fired late, each is due again a whole interval after it was due.
  EXPECT_DOUBLE_EQ(first->fireTime() - t0, 2.0);
  EXPECT_DOUBLE_EQ(wake(), 2.1);
  // Other work within the tolerance takes the first one along.
  loop.enqueue([] {}, 2.03 - 1.1);
  EXPECT_DOUBLE_EQ(wake(), 2.03);
  wakeUpAt(2.03);
  EXPECT_EQ(loop.runDueItems(), 2);
  EXPECT_DOUBLE_EQ(wake(), 2.15);
  // A one-shot timer waits no longer than its own tolerance.
  auto once = RunLoopTimer::make(0.08, false, [](RunLoopTimer&) {});
  once->setTolerance(0.01);
  loop.addTimer(once, kDefaultRunLoopMode);
  EXPECT_DOUBLE_EQ(wake(), 2.12);
  once->invalidate();
  // Taken back, or not a length of time: on time again.
  second->setTolerance(0);
  EXPECT_DOUBLE_EQ(wake(), 2.05);
  second->setTolerance(-1);
  EXPECT_EQ(second->tolerance(), 0.0);
  second->setTolerance(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(second->tolerance(), 0.0);
  first->invalidate();
  second->invalidate();
}

}  // namespace run_loop_tests
