/*
 * Tests the Operation base class through ManualOperation, a subclass whose description, progress
 * and finish the test body drives directly. OperationTest::observe installs every callback the
 * operation offers and sends each one through record. record logs the event text and the simulated
 * time, and clears allOnMain if any callback runs off the main thread. The tests step the
 * environment's manual clock with advance and settle, then compare the logged sequence. They check
 * that a finish reports progress 1 at once and the finished callback 0.25 later, that a cancel
 * stops a pending finish, and that an unobserved operation still updates its stored fields.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "maker-common/Operation.h"
#include "platform/Dispatch.h"
#include "support/TestEnvironment.h"

namespace operation_test {

namespace {

// An operation whose work the test drives from outside.
class ManualOperation : public Operation {
 public:
  // Called inside startOperating after the base start, so a test can describe, progress or finish
  // from whichever thread the operation started on; when empty, the operation starts and does
  // nothing more.
  std::function<void(ManualOperation&)> work;
  // Set before the base cancel runs, so a test can see that cancel reached the subclass.
  bool cancelledWork = false;

  void progressTo(float value) { setProgress(value); }
  void describe(const std::string& text) { setOperationDescription(text); }
  void finish(std::any results, std::optional<platform::Error> error) {
    noteOperationFinishedWithResults(std::move(results), std::move(error));
  }

 protected:
  // The base start runs first, so the started report is queued ahead of anything the work reports,
  // as the first test's trace requires.
  void startOperating() override {
    Operation::startOperating();
    if (work) work(*this);
  }
  void cancelOperating() override {
    cancelledWork = true;
    Operation::cancelOperating();
  }
};

class OperationTest : public QuorvantTest {
 protected:
  void observe(Operation& op) {
    op.setStartedBlock([this] { record("started"); });
    op.setProgressBlock([this](float p) { record("progress " + std::to_string(p)); });
    op.setDescriptionBlock([this](const std::string& d) { record("description " + d); });
    op.setCancelledBlock([this] { record("cancelled"); });
    op.setFinishedBlock(
        [this](bool success, const std::any& results, const std::optional<platform::Error>& error) {
          std::string text = success ? "finished YES" : "finished NO";
          if (auto* s = std::any_cast<std::string>(&results)) text += " " + *s;
          if (error) text += " error " + std::to_string(error->code);
          record(text);
        });
  }
  // allOnMain only ever goes from true to false, so one callback off the main thread fails the
  // check even if every later one runs on main.
  void record(const std::string& event) {
    events.push_back(event);
    times.push_back(now());
    allOnMain = allOnMain && platform::isMainThread();
  }
  std::vector<std::string> events;
  // Parallel to events: times[i] is the clock reading when events[i] was recorded.
  std::vector<double> times;
  bool allOnMain = true;
};

TEST_F(OperationTest, BackgroundWorkReportsStartProgressAndFinishOnTheMainThread) {
  auto op = std::make_shared<ManualOperation>();
  observe(*op);
  op->work = [](ManualOperation& self) {
    self.describe("linking");
    self.finish(std::string("https://example.invalid/s/abc"), std::nullopt);
  };
  op->startOnBackgroundThread();
  // A background start reads 2 here; the main-thread start in the next test reads 1.
  EXPECT_EQ(op->threadType(), 2);
  // The weak pointer lets the end of the test check that the operation was freed once its queued
  // callbacks had run.
  std::weak_ptr<ManualOperation> held = op;
  op.reset();  // pending deliveries keep it alive
  settle();
  // Finishing posts progress 1 at once but holds the finished callback back, so only three events
  // exist after settling.
  EXPECT_EQ(events,
            (std::vector<std::string>{"started", "description linking", "progress 1.000000"}));
  // The finish is due 0.25 after the progress report: nothing has arrived at 0.24, and the fourth
  // event appears at 0.25.
  advance(0.24);
  EXPECT_EQ(events.size(), 3u);
  advance(0.01);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[3], "finished YES https://example.invalid/s/abc");
  EXPECT_NEAR(times[3] - times[2], 0.25, 1e-9);
  EXPECT_TRUE(allOnMain);
  EXPECT_TRUE(held.expired());
}

TEST_F(OperationTest, FinishingWithAnErrorReportsNoProgressAndFailure) {
  auto op = std::make_shared<ManualOperation>();
  observe(*op);
  op->work = [](ManualOperation& self) {
    self.finish(std::string("partial"), platform::makeError("Quorvant", 7, "failed"));
  };
  op->startOnMainThread();
  EXPECT_EQ(op->threadType(), 1);
  EXPECT_TRUE(events.empty());  // starts after the current event
  advance(1);
  EXPECT_EQ(events, (std::vector<std::string>{"started", "finished NO partial error 7"}));
  // A failed finish posts no progress 1, so progress stays at its initial 0 and the description
  // stays unset because the work never set one.
  EXPECT_EQ(op->progress(), 0.0f);
  EXPECT_EQ(op->operationDescription(), std::nullopt);
}

TEST_F(OperationTest, CancellingBeforeTheEndReportsCancelOnceAndNeverAFinish) {
  auto op = std::make_shared<ManualOperation>();
  observe(*op);
  op->startOnMainThread();
  // advance(0) lets the queued start run, so the cancel reaches a started operation and reports
  // cancelled.
  advance(0);
  op->cancel();
  EXPECT_TRUE(op->cancelledWork);
  advance(0);
  // A finish after the cancel still reports progress 1, but the expected trace holds no finished
  // callback.
  op->finish(std::string("late"), std::nullopt);
  advance(1);
  EXPECT_EQ(events, (std::vector<std::string>{"started", "cancelled", "progress 1.000000"}));
  op->cancel();  // the finish dropped the cancelled callback
  advance(1);
  EXPECT_EQ(events.size(), 3u);
}

TEST_F(OperationTest, ACancelWhileTheFinishIsPendingPreventsIt) {
  auto op = std::make_shared<ManualOperation>();
  observe(*op);
  // A finish without a start still reports progress 1; the cancel at 0.1 falls inside the 0.25
  // wait, so neither cancelled nor finished follows.
  op->finish(std::any(), std::nullopt);
  advance(0.1);
  op->cancel();
  advance(1);
  EXPECT_EQ(events, (std::vector<std::string>{"progress 1.000000"}));
}

TEST_F(OperationTest, ProgressIsComparedWithTheStoredValueOnTheCallingThread) {
  auto op = std::make_shared<ManualOperation>();
  observe(*op);
  op->progressTo(0);  // the stored value: nothing
  op->progressTo(0.5f);
  op->progressTo(0.5f);  // the first has not been stored yet
  advance(0);
  // Each 0.5 call is compared with the stored 0 before the first store lands, so both report; the
  // call with 0 matches and reports nothing.
  EXPECT_EQ(events, (std::vector<std::string>{"progress 0.500000", "progress 0.500000"}));
  EXPECT_EQ(op->progress(), 0.5f);
  // 0.5 is stored by now, so repeating it reports nothing, and only the new description adds an
  // event.
  op->progressTo(0.5f);
  op->describe("step");
  advance(0);
  EXPECT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2], "description step");
  EXPECT_EQ(op->operationDescription(), "step");
}

TEST_F(OperationTest, AnOperationWithoutCallbacksStillKeepsItsFields) {
  auto op = std::make_shared<ManualOperation>();
  op->work = [](ManualOperation& self) { self.finish(std::any(), std::nullopt); };
  op->startOnBackgroundThread();
  // With no callbacks, the start, cancel and finish only change fields: progress still ends at 1
  // and threadType still reads 2.
  op->cancel();
  settle();
  advance(1);
  EXPECT_EQ(op->threadType(), 2);
  EXPECT_EQ(op->progress(), 1.0f);
}

}  // namespace

}  // namespace operation_test
