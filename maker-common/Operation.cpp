/*
 * Callbacks and description live under mutex_, and every delivery is posted to the main thread,
 * where the block is read only when the delivery runs. A start records its thread type and runs
 * startOperating on that thread. Finishing clears the cancelled block, and cancelling clears the
 * finished block. Because deliveries read their block late, such a later call can also silence an
 * earlier delivery that has not yet run. Every method that posts calls shared_from_this, so the
 * operation must be owned by a shared_ptr; each posted block keeps it alive until it has run.
 */
#include "maker-common/Operation.h"

#include <utility>

#include "maker-common/Threads.h"

namespace {
// Later than the zero-delay progress post that noteOperationFinishedWithResults makes first, so
// the progress callback can see 1.0 before the finished callback.
constexpr double kFinishedDeliveryDelay = 0.25;
}

std::optional<std::string> Operation::operationDescription() const {
  std::lock_guard lock(mutex_);
  return operationDescription_;
}

Operation::StartedBlock Operation::startedBlock() const {
  std::lock_guard lock(mutex_);
  return startedBlock_;
}
void Operation::setStartedBlock(StartedBlock block) {
  std::lock_guard lock(mutex_);
  startedBlock_ = std::move(block);
}
Operation::ProgressBlock Operation::progressBlock() const {
  std::lock_guard lock(mutex_);
  return progressBlock_;
}
void Operation::setProgressBlock(ProgressBlock block) {
  std::lock_guard lock(mutex_);
  progressBlock_ = std::move(block);
}
Operation::DescriptionBlock Operation::descriptionBlock() const {
  std::lock_guard lock(mutex_);
  return descriptionBlock_;
}
void Operation::setDescriptionBlock(DescriptionBlock block) {
  std::lock_guard lock(mutex_);
  descriptionBlock_ = std::move(block);
}
Operation::CancelledBlock Operation::cancelledBlock() const {
  std::lock_guard lock(mutex_);
  return cancelledBlock_;
}
void Operation::setCancelledBlock(CancelledBlock block) {
  std::lock_guard lock(mutex_);
  cancelledBlock_ = std::move(block);
}
Operation::FinishedBlock Operation::finishedBlock() const {
  std::lock_guard lock(mutex_);
  return finishedBlock_;
}
void Operation::setFinishedBlock(FinishedBlock block) {
  std::lock_guard lock(mutex_);
  finishedBlock_ = std::move(block);
}

void Operation::startOnMainThread() {
  threadType_ = kThreadTypeMain;
  auto self = shared_from_this();
  executeBlockOnMainThread([self] { self->startOperating(); }, 0);
}

void Operation::startOnBackgroundThread() {
  threadType_ = kThreadTypeBackground;
  auto self = shared_from_this();
  executeBlockInBackground([self] { self->startOperating(); });
}

void Operation::cancel() {
  cancelOperating();
}

void Operation::startOperating() {
  // Nothing is posted if no started block is set now, even if one is set before the main thread
  // would have run.
  if (!startedBlock()) return;
  auto self = shared_from_this();
  executeBlockOnMainThread(
      [self] {
        // The callback set when the step runs, if any.
        if (auto block = self->startedBlock()) block();
      },
      0);
}

void Operation::cancelOperating() {
  bool hasCancelled;
  {
    std::lock_guard lock(mutex_);
    // Dropping the finished block means a later noteOperationFinishedWithResults delivers nothing.
    finishedBlock_ = nullptr;
    hasCancelled = static_cast<bool>(cancelledBlock_);
  }
  if (!hasCancelled) return;
  auto self = shared_from_this();
  executeBlockOnMainThread(
      [self] {
        if (auto block = self->cancelledBlock()) block();
      },
      0);
}

void Operation::setProgress(float progress) {
  // progress_ changes only when a posted update runs on the main thread, so two calls with 0.5
  // made before the first is delivered both post, and the callback sees 0.5 twice.
  if (progress == progress_) return;
  auto self = shared_from_this();
  executeBlockOnMainThread(
      [self, progress] {
        self->progress_ = progress;
        if (auto block = self->progressBlock()) block(progress);
      },
      0);
}

void Operation::setOperationDescription(const std::string& description) {
  auto self = shared_from_this();
  executeBlockOnMainThread(
      [self, description] {
        {
          std::lock_guard lock(self->mutex_);
          // Stored under the lock so operationDescription, read from any thread, sees it once
          // delivered.
          self->operationDescription_ = description;
        }
        if (auto block = self->descriptionBlock()) block(description);
      },
      0);
}

void Operation::noteOperationFinishedWithResults(std::any results,
                                                 std::optional<platform::Error> error) {
  bool hasFinished;
  {
    std::lock_guard lock(mutex_);
    cancelledBlock_ = nullptr;
    hasFinished = static_cast<bool>(finishedBlock_);
  }
  // Progress reaches 1.0 only on success; a failure leaves it where it was.
  if (!error) setProgress(1.0f);
  if (!hasFinished) return;
  auto self = shared_from_this();
  executeBlockOnMainThread(
      [self, results = std::move(results), error = std::move(error)] {
        // Success means no error; the callback gets the results moved in at finish time, after the
        // 0.25 s delay.
        if (auto block = self->finishedBlock()) block(!error.has_value(), results, error);
      },
      kFinishedDeliveryDelay);
}
