#pragma once
// A fluent layer over the scheduling operations: pick a target (main or
// background), optionally a delay or a repetition, then hand over the work.
//
//   Thread::main()->run()(block);                 // at once on the main thread
//   auto t = Thread::background()->every()(2.0);  // a fresh repeating instance
//   t->run()(block);  ...  t->cancel()();
//
// Instances are always owned by std::shared_ptr (the callables hold them).
#include <atomic>
#include <functional>
#include <memory>

#include "platform/Dispatch.h"

class Queue;

class Thread : public std::enable_shared_from_this<Thread> {
 public:
  // Submits a block to run after a delay in seconds.
  using DelayedDispatch = std::function<void(platform::Block, double)>;
  using Completion = std::function<void()>;
  using InlineWork = std::function<void(Completion)>;

  Thread() = default;
  virtual ~Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // The one MainThread and the one BackgroundThread of the process.
  static std::shared_ptr<Thread> main();
  static std::shared_ptr<Thread> background();
  // Each call of the returned callable makes a new Queue with its own serial queue.
  static std::function<std::shared_ptr<Queue>()> createQueue();
  // The returned callable runs the work at once on the calling thread and
  // blocks that thread, without a time-out, until the work calls its completion.
  static std::function<void(InlineWork)> runInline();

  // A fresh instance of this kind with the given delay; the receiver is unchanged.
  std::function<std::shared_ptr<Thread>(double)> after();
  // The same, repeating every `delay` seconds.
  std::function<std::shared_ptr<Thread>(double)> every();
  // Stops pending delayed steps of this instance (read when a step falls due).
  std::function<void()> cancel();
  // Runs a block as this instance says and returns the instance.
  std::function<std::shared_ptr<Thread>(platform::Block)> run();

  bool repeats() const { return repeats_; }
  bool cancelled() const { return cancelled_; }
  double delay() const { return delay_; }

  // Overridden by the kinds.
  virtual std::shared_ptr<Thread> mimic();
  virtual DelayedDispatch queue();
  virtual void executeBlock(platform::Block block);

 private:
  void runBlock(const platform::Block& block);
  std::shared_ptr<Thread> derived(double delay, bool repeats);

  std::atomic<bool> repeats_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<double> delay_{0};
};
