/*
 * Tests Timer against a clock that the fixture's advance() moves forward and now() reads, so every
 * expected firing is an exact time in seconds. One-shot triggers, repeating timers, interval
 * resets, self-stopping blocks and run-loop modes are each checked for when the block runs and
 * whether the timer outlives its last owner. captureLog() must be called before the code under
 * test if log lines are to be checked; TearDown undoes it.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "common/Timer.h"
#include "platform/Log.h"
#include "support/TestEnvironment.h"

namespace timer_test {

namespace {

class TimerTest : public QuorvantTest {
 protected:
  // A token of 0 means captureLog() was never called, so there is no observer to remove.
  void TearDown() override {
    if (logToken_) platform::removeLogObserver(logToken_);
    QuorvantTest::TearDown();
  }
  void captureLog() {
    // Each log line is appended under logMutex_ and kept in the order the log delivers it.
    logToken_ = platform::addLogObserver([this](platform::LogLevel, const std::string& line) {
      std::lock_guard lock(logMutex_);
      logLines.push_back(line);
    });
  }
  // The user info is ignored; each firing appends the current clock time to fires, which is what
  // the tests compare.
  Timer::Block recorder() {
    return [this](const std::any&) { fires.push_back(now()); };
  }
  std::vector<double> fires;
  std::vector<std::string> logLines;

 private:
  int logToken_ = 0;
  std::mutex logMutex_;
};

// The trigger fires only once the whole 0.5 s has passed, carries its user info 42, and then drops
// its block and user info and stops, so releasing the last pointer frees it.
TEST_F(TimerTest, ATriggerFiresOnceAndThenHoldsNoBlockOrUserData) {
  std::vector<int> seen;
  auto trigger = Timer::initWithName(
      "Trigger", 0.5, [&](const std::any& info) { seen.push_back(std::any_cast<int>(info)); }, 42,
      false);
  std::weak_ptr<Timer> watch = trigger;
  EXPECT_EQ(trigger->name(), "Trigger");
  EXPECT_DOUBLE_EQ(trigger->timeInterval(), 0.5);
  advance(0.49);
  EXPECT_TRUE(seen.empty());
  advance(3);
  EXPECT_EQ(seen, std::vector<int>{42});
  EXPECT_FALSE(trigger->hasBlock());
  EXPECT_FALSE(trigger->userInfo().has_value());
  EXPECT_FALSE(trigger->isRunning());
  trigger.reset();
  EXPECT_TRUE(watch.expired());  // a fired trigger needs no owner and goes away
}

// Only a weak_ptr is kept, so the running timer must hold itself alive; at 3.5 s it has fired at
// 1, 2 and 3. After done() it stops firing, and 3.5 + 5 gives the 8.5 s since inception.
TEST_F(TimerTest, ARepeatingTimerWithoutAnOwnerRunsUntilDone) {
  std::weak_ptr<Timer> watch = Timer::timerWithName("Poll", 1.0, recorder());
  EXPECT_FALSE(watch.expired());
  advance(3.5);
  EXPECT_EQ(fires, (std::vector<double>{1, 2, 3}));
  auto timer = watch.lock();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->done(), nullptr);
  EXPECT_EQ(timer->done(), nullptr);  // harmless
  advance(5);
  EXPECT_EQ(fires.size(), 3u);
  EXPECT_EQ(timer->name(), "Poll");
  EXPECT_DOUBLE_EQ(timer->secondsSinceInception(), 8.5);
  timer.reset();
  EXPECT_TRUE(watch.expired());
}

// With no block, each expiry logs the error instead; by 2.5 s expiries at 1 and 2 give two lines,
// and the timer keeps running.
TEST_F(TimerTest, ATimerWithoutABlockLogsEachExpiry) {
  captureLog();
  auto timer = Timer::timerWithName("Folder Management", 1.0, nullptr);
  advance(2.5);
  const std::string message =
      "ERROR: Timer 'Folder Management' IS RUNNING WITH NO CODE BLOCK TO EXECUTE!";
  EXPECT_EQ(logLines, (std::vector<std::string>{message, message}));
  EXPECT_TRUE(timer->isRunning());
  timer->done();
}

// The reset at 1.5 s restarts the period from that moment, so the fires are at 1, then 1.5 + 2 =
// 3.5 and 5.5; the run ends at 6.5.
TEST_F(TimerTest, ResettingTheIntervalRestartsThePeriodNow) {
  auto timer = Timer::timerWithName("Poll", 1.0, recorder());
  advance(1.5);
  timer->resetTimeInterval(2.0);
  EXPECT_DOUBLE_EQ(timer->timeInterval(), 2.0);
  advance(5);
  EXPECT_EQ(fires, (std::vector<double>{1, 3.5, 5.5}));
  timer->done();

  // A trigger that is reset fires once more, after the new interval, then ends.
  fires.clear();
  auto trigger = Timer::triggerWithName("Once", 1.0, recorder());
  trigger->resetTimeInterval(3.0);
  advance(10);
  ASSERT_EQ(fires.size(), 1u);
  // The trigger was made at 6.5 s, so a reset to 3 s puts its single firing at 9.5.
  EXPECT_DOUBLE_EQ(fires[0] - 6.5, 3.0);
}

// The block assigns done()'s nullptr result to timer, so one call is made in 5 s and the test's
// pointer ends up null.
TEST_F(TimerTest, ABlockThatCallsDoneIsNotCalledAgain) {
  int calls = 0;
  std::shared_ptr<Timer> timer;
  timer = Timer::timerWithName("Self-stopping", 1.0, [&](const std::any&) {
    ++calls;
    timer = timer->done();
  });
  advance(5);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(timer, nullptr);
}

// Only the timer added to the additional run loops fires while the loop runs in the modal-panel or
// event-tracking mode; the plain timer's -1 never appears.
TEST_F(TimerTest, AdditionalRunLoopModesLetATimerFireDuringModalSessions) {
  auto plain = Timer::timerWithName("Plain", 1.0, [this](const std::any&) { fires.push_back(-1); });
  auto everywhere = Timer::timerWithName("Clipboard Manager Pasteboard Poll", 1.0, recorder());
  everywhere->addToAdditionalRunLoops();
  auto& loop = platform::RunLoop::main();
  loop.runUntil(2.5, platform::kModalPanelRunLoopMode);
  EXPECT_EQ(fires, (std::vector<double>{1, 2}));
  loop.runUntil(4.5, platform::kEventTrackingRunLoopMode);
  EXPECT_EQ(fires, (std::vector<double>{1, 2, 3, 4}));
  // After a reset the timer is in the default mode only.
  everywhere->resetTimeInterval(1.0);
  fires.clear();
  loop.runUntil(now() + 2.5, platform::kModalPanelRunLoopMode);
  EXPECT_TRUE(fires.empty());
  plain->done();
  everywhere->done();
}

}  // namespace

}  // namespace timer_test
