#pragma once
// Base of work that runs on its own and reports to its client. Every
// callback is delivered on the main thread, whatever thread the work runs on.
// Operations are owned by std::shared_ptr: pending deliveries hold them.
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Error.h"

class Operation : public std::enable_shared_from_this<Operation> {
 public:
  using StartedBlock = std::function<void()>;
  using ProgressBlock = std::function<void(float progress)>;
  using DescriptionBlock = std::function<void(const std::string& description)>;
  using CancelledBlock = std::function<void()>;
  using FinishedBlock = std::function<void(bool success, const std::any& results,
                                           const std::optional<platform::Error>& error)>;

  // 0 not started, 1 on the main thread, 2 in the background.
  static constexpr std::int32_t kThreadTypeNotStarted = 0;
  static constexpr std::int32_t kThreadTypeMain = 1;
  static constexpr std::int32_t kThreadTypeBackground = 2;

  Operation() = default;
  virtual ~Operation() = default;
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  float progress() const { return progress_; }
  std::int32_t threadType() const { return threadType_; }
  std::optional<std::string> operationDescription() const;

  StartedBlock startedBlock() const;
  void setStartedBlock(StartedBlock block);
  ProgressBlock progressBlock() const;
  void setProgressBlock(ProgressBlock block);
  DescriptionBlock descriptionBlock() const;
  void setDescriptionBlock(DescriptionBlock block);
  CancelledBlock cancelledBlock() const;
  void setCancelledBlock(CancelledBlock block);
  FinishedBlock finishedBlock() const;
  void setFinishedBlock(FinishedBlock block);

  // For clients.
  void startOnMainThread();
  void startOnBackgroundThread();
  void cancel();

 protected:
  // The subclass's work begins here; an override calls the base first.
  virtual void startOperating();
  // An override that stops the subclass's work calls the base.
  virtual void cancelOperating();

  // Any thread.
  void setProgress(float progress);
  void setOperationDescription(const std::string& description);
  // Called once when the work has ended, from any thread.
  void noteOperationFinishedWithResults(std::any results, std::optional<platform::Error> error);

 private:
  std::atomic<float> progress_{0};
  std::atomic<std::int32_t> threadType_{kThreadTypeNotStarted};

  mutable std::mutex mutex_;
  std::optional<std::string> operationDescription_;
  StartedBlock startedBlock_;
  ProgressBlock progressBlock_;
  DescriptionBlock descriptionBlock_;
  CancelledBlock cancelledBlock_;
  FinishedBlock finishedBlock_;
};
