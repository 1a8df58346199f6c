/*
 * Tests the free functions that run blocks on the main queue and in the background, and the Thread
 * objects built on them. These include the shared main and background instances, the delayed and
 * repeating copies that after and every make, serial queues made by createQueue, and runInline.
 * Time comes from the test environment's manual clock. Blocks run only when a test calls advance
 * or settle, so each test can assert exact run times and order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "maker-common/BackgroundThread.h"
#include "maker-common/MainThread.h"
#include "maker-common/Queue.h"
#include "maker-common/Thread.h"
#include "maker-common/Threads.h"
#include "support/TestEnvironment.h"

namespace threads_test {

namespace {

class ThreadsTest : public QuorvantTest {};

TEST_F(ThreadsTest, MainThreadBlockWithDelayZeroRunsAfterTheCurrentEvent) {
  std::vector<std::string> order;
  // The "current event" is itself a main-queue block.
  executeBlockOnMainThread(
      [&] {
        // Both inner blocks are queued while the outer block runs, so they run after it, in the
        // order queued; the negative delay behaves like zero.
        executeBlockOnMainThread([&] { order.push_back("deferred"); }, 0);
        executeBlockOnMainThread([&] { order.push_back("negative"); }, -5);
        order.push_back("event");
      },
      0);
  // Nothing has run yet; the outer block waits for the clock to be advanced.
  EXPECT_TRUE(order.empty());
  advance(0);
  EXPECT_EQ(order, (std::vector<std::string>{"event", "deferred", "negative"}));
}

TEST_F(ThreadsTest, MainThreadBlocksRunInDueOrderAtTheirTimes) {
  std::vector<std::pair<int, double>> runs;
  executeBlockOnMainThread([&] { runs.push_back({1, now()}); }, 0.5);
  // Blocks 2 and 3 share due time 0.1 and run in the order queued, both before block 1 at 0.5.
  executeBlockOnMainThread([&] { runs.push_back({2, now()}); }, 0.1);
  executeBlockOnMainThread([&] { runs.push_back({3, now()}); }, 0.1);
  advance(0.09);
  EXPECT_TRUE(runs.empty());
  advance(1);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].first, 2);
  EXPECT_EQ(runs[1].first, 3);
  EXPECT_EQ(runs[2].first, 1);
  EXPECT_DOUBLE_EQ(runs[0].second, 0.1);
  EXPECT_DOUBLE_EQ(runs[2].second, 0.5);
}

TEST_F(ThreadsTest, ForegroundRunsInlineOnMainAndLaterFromBackground) {
  bool ranInline = false;
  // Called on the main thread, the block runs before the call returns.
  executeBlockInForeground([&] { ranInline = true; });
  EXPECT_TRUE(ranInline);

  std::atomic<bool> returnedBeforeRun{false};
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> ran{false};
  executeBlockInBackground([&] {
    executeBlockInForeground([&] {
      ranOnMain = platform::isMainThread();
      ran = true;
    });
    // Called from a background block, the foreground call only queues onto main, so ran is still
    // false when it returns.
    returnedBeforeRun = !ran;
  });
  settle();
  EXPECT_TRUE(returnedBeforeRun);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ranOnMain);
}

TEST_F(ThreadsTest, BackgroundBlocksRunOffTheMainThreadAfterTheirDelay) {
  std::atomic<int> offMain{0};
  std::atomic<int> count{0};
  executeBlockInBackground([&] {
    offMain += !platform::isMainThread();
    ++count;
  });
  // Due after 2.0 seconds: count stays 1 at 1.9 and becomes 2 at 2.0, and both blocks run off the
  // main thread.
  executeBlockInBackground(
      [&] {
        offMain += !platform::isMainThread();
        ++count;
      },
      2.0);
  settle();
  EXPECT_EQ(count, 1);
  advance(1.9);
  settle();
  EXPECT_EQ(count, 1);
  advance(0.1);
  settle();
  EXPECT_EQ(count, 2);
  EXPECT_EQ(offMain, 2);
}

TEST_F(ThreadsTest, MainAndBackgroundInstancesAreMadeOnce) {
  auto main = Thread::main();
  EXPECT_EQ(main, Thread::main());
  EXPECT_NE(std::dynamic_pointer_cast<MainThread>(main), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<BackgroundThread>(Thread::background()), nullptr);
  EXPECT_EQ(Thread::background(), Thread::background());
}

TEST_F(ThreadsTest, RunOnTheMainInstanceRunsAtOnceAndReturnsIt) {
  bool ran = false;
  auto returned = Thread::main()->run()([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(returned, Thread::main());
}

TEST_F(ThreadsTest, AfterMakesAFreshDelayedInstance) {
  auto main = Thread::main();
  // after() returns a factory; each call makes a new MainThread with the given delay and leaves
  // the shared instance's delay at 0.
  auto later = main->after()(1.5);
  ASSERT_NE(later, nullptr);
  EXPECT_NE(later, main);
  EXPECT_NE(std::dynamic_pointer_cast<MainThread>(later), nullptr);
  EXPECT_DOUBLE_EQ(later->delay(), 1.5);
  EXPECT_FALSE(later->repeats());
  EXPECT_DOUBLE_EQ(main->delay(), 0);

  double ranAt = -1;
  // run on the delayed copy returns that copy and holds the block until the clock reaches 1.5.
  EXPECT_EQ(later->run()([&] { ranAt = now(); }), later);
  EXPECT_EQ(ranAt, -1);
  advance(2);
  EXPECT_DOUBLE_EQ(ranAt, 1.5);
}

TEST_F(ThreadsTest, EveryZeroRunsOnceAndNeverRepeats) {
  // every(0) marks the instance as repeating, yet with period 0 it runs the block inline once and
  // schedules no further runs.
  auto instance = Thread::main()->every()(0);
  EXPECT_TRUE(instance->repeats());
  int runs = 0;
  instance->run()([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  advance(10);
  EXPECT_EQ(runs, 1);
}

TEST_F(ThreadsTest, RepeatingInstanceRunsEachPeriodUntilCancelled) {
  auto instance = Thread::main()->every()(2);
  std::vector<double> runs;
  // With period 2 the first run comes at 2, not at once; the cancel at 3 stops the run that would
  // fall at 4.
  instance->run()([&] { runs.push_back(now()); });
  advance(3);
  instance->cancel()();
  EXPECT_TRUE(instance->cancelled());
  advance(10);
  EXPECT_EQ(runs, std::vector<double>{2});

  auto another = Thread::main()->every()(1);
  int count = 0;
  another->run()([&] { ++count; });
  // Period 1 over 3.5 seconds gives runs at 1, 2 and 3.
  advance(3.5);
  EXPECT_EQ(count, 3);
  another->cancel()();
}

TEST_F(ThreadsTest, BaseThreadHasNoKindToMimic) {
  // A plain Thread has no kind, so mimic and after both give null and run drops the block unrun.
  auto base = std::make_shared<Thread>();
  EXPECT_EQ(base->mimic(), nullptr);
  EXPECT_EQ(base->after()(1), nullptr);
  bool ran = false;
  base->run()([&] { ran = true; });
  EXPECT_FALSE(ran);
}

TEST_F(ThreadsTest, QueuesRunTheirBlocksInOrderOffTheMainThread) {
  // createQueue returns a factory; each call builds a distinct queue object.
  auto make = Thread::createQueue();
  auto queue = make();
  EXPECT_NE(queue, make());
  EXPECT_EQ(queue->queue().label(), "com.velmora.queue");

  std::mutex mutex;
  std::vector<int> order;
  std::atomic<bool> onMain{false};
  for (int i = 0; i < 50; ++i) {
    // Fifty blocks go on one queue; run returns the queue each time, and the checks below need the
    // blocks to run in submission order and never on main.
    auto returned = queue->run()([&, i] {
      if (platform::isMainThread()) onMain = true;
      std::lock_guard lock(mutex);
      order.push_back(i);
    });
    EXPECT_EQ(returned, queue);
  }
  settle();
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(onMain);
}

TEST_F(ThreadsTest, RunInlineBlocksUntilTheCompletionIsCalled) {
  std::atomic<bool> workDone{false};
  // runInline returns only after the completion is called, here from a background block, so
  // workDone is already true when it returns.
  Thread::runInline()([&](Thread::Completion completion) {
    executeBlockInBackground([&workDone, completion] {
      workDone = true;
      completion();
    });
  });
  EXPECT_TRUE(workDone);
}

}  // namespace

}  // namespace threads_test
